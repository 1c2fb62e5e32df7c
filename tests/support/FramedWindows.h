#pragma once
// Windows as a user sees them on an X server with a window manager: this test program run again
// as a child on a private X screen with openbox (Qt's X11 platform), and where the X server has a
// native window and the frame the window manager drew around it.
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

namespace FramedWindows {

// Whether xvfb-run, openbox, xwininfo and xprop are installed (scripts/setup-deps.sh installs them).
bool available();

// Runs this test program again with `--gtest_filter=<filter>` on a new X screen of `size` with a
// window manager, on Qt's X11 platform, in `env`. True when the child's tests passed; its output
// goes to `output`.
bool runChild(const QString& filter, QSize size, const QProcessEnvironment& env, QString* output);

// The inside of X window `window` (its id as xwininfo takes it, e.g. "0x1a00007") on the screen of
// `env`'s display, and its frame: the inside with the window manager's _NET_FRAME_EXTENTS around it
// (the inside where the window has none). Empty when the window is unknown.
QRect inside(const QString& window, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
QRect frame(const QString& window, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

} // namespace FramedWindows
