#include "UrlOpener.h"

#include <QDesktopServices>

namespace UrlOpener {
namespace {
Handler& currentHandler() {
    static Handler handler;
    return handler;
}
} // namespace

bool open(const QUrl& url) {
    const Handler& h = currentHandler();
    return h ? h(url) : QDesktopServices::openUrl(url);
}

Handler setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace UrlOpener
