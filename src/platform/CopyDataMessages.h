#pragma once
// Copy-data records for other programs' windows: a number, and a block of bytes, sent to every
// top-level window of a class in turn. The desktop programs that took such records (a chat
// client's "now playing" line) have no counterpart here, so a send finds no window and reaches
// nothing. Tests install a receiver that stands for one window of every class.
#include <QByteArray>
#include <QString>
#include <functional>

namespace CopyDataMessages {

using Receiver = std::function<void(const QString& windowClass, quint32 dwData, const QByteArray& data)>;

// Hands the record to every window of `windowClass`; returns how many got it.
int send(const QString& windowClass, quint32 dwData, const QByteArray& data);
// Installs a receiver (an empty one restores "no window"); returns the previous one.
Receiver setReceiver(Receiver receiver);

} // namespace CopyDataMessages
