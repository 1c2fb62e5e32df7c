#pragma once
// The window manager's close of a window reaches Qt as a WM_DELETE_WINDOW message, and Qt drops
// it while a modal window (a message box, a prompt, a modal dialog) blocks that window. For the
// program's main window such a close is how the desktop asks the program to end, so it must not
// be lost: this layer takes that message off Qt's X connection first and hands it to the
// program from the event loop. Without an X11 platform (offscreen tests) it does nothing.
#include <functional>

class QWidget;

namespace WindowCloseRequests {

// From now on, a window manager's close of `window` that a modal window would block runs
// `onClose` from the event loop instead (an unblocked close reaches the window's closeEvent as
// usual). One window at a time; nullptr stops it.
void routeBlockedClose(QWidget* window, std::function<void()> onClose);

// From now on, every window manager's close of `window`'s native window runs `onClose` from the
// event loop, however late the message is read: while a modal window blocks it, after the window
// was hidden, even after it was freed. For a window that stands for another while it shows (the
// start's splash for the main window): a close sent to it in its last moments is not lost with it.
// Several windows may be routed so; without an X11 platform it does nothing.
void routeEveryClose(QWidget* window, std::function<void()> onClose);

// Whether the close message Qt would drop for `window` now, because a modal window blocks it.
bool blockedByModal(const QWidget* window);

} // namespace WindowCloseRequests
