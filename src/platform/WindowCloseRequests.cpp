/*
 * Puts a single CloseFilter, created on first use and never removed, on Qt's X connection. It
 * watches for WM_PROTOCOLS client messages that carry WM_DELETE_WINDOW. A window routed with
 * routeEveryClose is looked up by native id first, and its callback is queued whatever the modal
 * state. Otherwise, only the one window given to routeBlockedClose is taken, and only while a
 * modal window blocks it. Every other message goes on to Qt.
 */
#include "WindowCloseRequests.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <map>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    // On failure the atom is XCB_ATOM_NONE, which turns the filter off.
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

class CloseFilter : public QAbstractNativeEventFilter {
public:
    // QPointer goes null when the widget is freed, and the single-window route then stops
    // matching.
    QPointer<QWidget> window;
    std::function<void()> onClose;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
    // Native windows whose every close is routed, by id: the id outlives its widget.
    std::map<xcb_window_t, std::function<void()>> everyClose;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // With no delete atom there is nothing to match, so Qt gets every event.
        if (type != "xcb_generic_event_t" || deleteWindow == XCB_ATOM_NONE) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The 0x7f mask drops the bit set on events sent by another client, which is how window
        // manager messages arrive.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32 || m->type != protocols || m->data.data32[0] != deleteWindow) return false;
        // Checked before the modal test, so these windows get every close, blocked or not.
        if (const auto routed = everyClose.find(m->window); routed != everyClose.end()) {
            QMetaObject::invokeMethod(qApp, routed->second, Qt::QueuedConnection);
            return true;
        }
        if (!window || !onClose) return false;
        // internalWinId is 0 before the widget has a native window.
        if (!window->internalWinId() || m->window != xcb_window_t(window->internalWinId())) return false;
        // An unblocked close is left to Qt, which hands it to closeEvent.
        if (!WindowCloseRequests::blockedByModal(window)) return false;
        // Run from the loop, as any close is, never inside the platform's event reading.
        QMetaObject::invokeMethod(qApp, onClose, Qt::QueuedConnection);
        return true;
    }
};

CloseFilter* filter = nullptr;

} // namespace

namespace WindowCloseRequests {

bool blockedByModal(const QWidget* window) {
    const QWindow* modal = QGuiApplication::modalWindow();
    // With no modal window, or when the modal window is this window itself, nothing blocks it.
    return window && modal && modal != window->windowHandle();
}

namespace {

// The filter on Qt's X connection, installed at the first use; nullptr without X11.
CloseFilter* installedFilter() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return nullptr;
    if (!filter) {
        filter = new CloseFilter;
        // Atoms are interned once, when the filter is made.
        filter->protocols = internAtom(c, "WM_PROTOCOLS");
        filter->deleteWindow = internAtom(c, "WM_DELETE_WINDOW");
        qApp->installNativeEventFilter(filter);
    }
    return filter;
}

} // namespace

void routeBlockedClose(QWidget* window, std::function<void()> onClose) {
    CloseFilter* f = installedFilter();
    if (!f) return;
    f->window = window;
    f->onClose = std::move(onClose);
}

void routeEveryClose(QWidget* window, std::function<void()> onClose) {
    CloseFilter* f = installedFilter();
    if (!f || !window) return;
    // winId() gives the widget a native window if it has none; entries stay in the map after the
    // window is gone.
    f->everyClose[xcb_window_t(window->winId())] = std::move(onClose);
}

} // namespace WindowCloseRequests
