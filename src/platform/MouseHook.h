#pragma once
// A watch over the mouse buttons of the whole desktop, whatever window is under the pointer: the
// program learns of each release of the middle button. The real layer selects the X Input 2 raw
// button events on the root window through its own connection (they reach every client that asks,
// without taking the button from anyone); tests install a fake.
#include <QString>
#include <QtGlobal>

#include <functional>

class MouseHook {
public:
    // A release of the middle button; `time` is the event's time in milliseconds (a clock that
    // wraps around after 2^32 ms), so two releases are compared by the difference of their times.
    using MiddleButtonUp = std::function<void(quint32 time)>;

    virtual ~MouseHook() = default;
    // Starts the watch with `handler`. False with `error` set when it cannot be started (no
    // display, no X Input 2, already installed).
    virtual bool install(MiddleButtonUp handler, QString& error) = 0;
    // Ends the watch. False with `error` set when none was installed or it cannot be ended.
    virtual bool remove(QString& error) = 0;
    virtual bool installed() const = 0;
};

// The layer in use: the X11 one unless a test installed another.
MouseHook& mouseHook();
// Installs `replacement` (nullptr restores X11) and returns the one installed before.
MouseHook* setMouseHook(MouseHook* replacement);
