#pragma once
// Messages that parts of the program post to the application: they are delivered later, from
// the event loop, to the one receiver the core installs. Every message carries the marker
// 71421 in `lParam`; the receiver ignores messages without it.
#include <QtGlobal>
#include <functional>

namespace PostedMessages {

constexpr qintptr Marker = 71421;
using Receiver = std::function<void(int msg, qintptr wParam, qintptr lParam)>;

// Queues the message; it reaches the receiver once control is back in the event loop.
void post(int msg, qintptr wParam, qintptr lParam = Marker);
// Installs the receiver (an empty one drops messages); returns the previous one.
Receiver setReceiver(Receiver receiver);

} // namespace PostedMessages
