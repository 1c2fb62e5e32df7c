#pragma once
// Opens a link in the user's browser (or a folder in the file manager). Tests replace the
// opener with one that records the URL or plays the browser.
#include <QUrl>
#include <functional>

namespace UrlOpener {

using Handler = std::function<bool(const QUrl&)>;

// Hands the URL to the desktop (QDesktopServices) unless a handler is installed.
bool open(const QUrl& url);

// Replaces the handler (an empty one restores the desktop); returns the previous one.
Handler setHandler(Handler handler);

} // namespace UrlOpener
