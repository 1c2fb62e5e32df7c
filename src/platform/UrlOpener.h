#pragma once
// Opens a link in the user's browser (or a folder in the file manager). Tests replace the
// opener with one that records the URL or plays the browser.
#include <QUrl>
#include <functional>

namespace UrlOpener {

// Takes a URL to open; false when nothing could open it.
using Handler = std::function<bool(const QUrl&)>;

// Hands the URL to the desktop (QDesktopServices) unless a handler is installed.
bool open(const QUrl& url);

// Hands a web address to the user's browser and learns whether one opened: `notOpened` is called
// later, from the event loop, when none could be (the desktop's opener, xdg-open, ended with a
// failure such as "no method available", or there is no opener and no browser to be found). An
// opener still running after a few seconds has started a browser: it counts as opened. The
// address reaches no output of the program's (the opener's complaints, which name it, go nowhere).
void openInBrowser(const QUrl& url, std::function<void()> notOpened);

// Replaces the handler (an empty one restores the desktop); returns the previous one.
Handler setHandler(Handler handler);

} // namespace UrlOpener
