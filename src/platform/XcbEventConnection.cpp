/*
 * Keeps a separate xcb connection of its own, opened lazily by connection(). A socket notifier on
 * its descriptor calls drain from the event loop, and each event is passed to the handler. A
 * connection in error is dropped and replaced at the next connection() call.
 */
#include "XcbEventConnection.h"

#include <QCoreApplication>

#include <cstdlib>

XcbEventConnection::XcbEventConnection(EventHandler handler) : handler_(std::move(handler)) {}

XcbEventConnection::~XcbEventConnection() {
    disconnect();
}

void XcbEventConnection::disconnect() {
    // The notifier goes first, since it watches the descriptor that xcb_disconnect closes.
    delete notifier_.data();
    if (conn_) xcb_disconnect(conn_);
    conn_ = nullptr;
    root_ = 0;
}

xcb_connection_t* XcbEventConnection::connection() {
    if (conn_ && !xcb_connection_has_error(conn_)) return conn_;
    disconnect();
    QCoreApplication* app = QCoreApplication::instance();
    const char* display = std::getenv("DISPLAY");
    // The notifier needs the application as parent, and xcb needs a display name.
    if (!app || !display || !*display) return nullptr;
    int screenNumber = 0;
    conn_ = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    // xcb_connect fills in screenNumber from the display name; the loop walks to that screen's
    // root.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data ? it.data->root : 0;
    if (!root_) {
        disconnect();
        return nullptr;
    }
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(conn_), QSocketNotifier::Read, app);
    QObject::connect(notifier_.data(), &QSocketNotifier::activated, notifier_.data(), [this] { drain(); });
    return conn_;
}

void XcbEventConnection::drain() {
    // draining_ stops a handler that re-enters the event loop from starting a nested drain.
    if (!conn_ || draining_) return;
    draining_ = true;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        // An error of a request sent without a check arrives as an event with type 0.
        if (event->response_type != 0 && handler_) handler_(*event);
        std::free(event);
    }
    draining_ = false;
    // The server went away: stop listening; the next request opens a fresh connection.
    if (xcb_connection_has_error(conn_) && notifier_) notifier_->setEnabled(false);
}
