#pragma once
// An X connection of the platform layer's own that listens for events: opened on first use on
// $DISPLAY (independent of Qt's platform plug-in, which may run offscreen), its events read from
// the event loop through a socket notifier on the connection's descriptor and handed to one
// handler. Used by the layers that take input from the whole desktop (hot key, mouse buttons).
#include <QPointer>
#include <QSocketNotifier>

#include <functional>

#include <xcb/xcb.h>

class XcbEventConnection {
public:
    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    explicit XcbEventConnection(EventHandler handler);
    ~XcbEventConnection();
    XcbEventConnection(const XcbEventConnection&) = delete;
    XcbEventConnection& operator=(const XcbEventConnection&) = delete;

    // The connection, opened (again, after the server went away) when needed; nullptr without a
    // display or an event loop.
    xcb_connection_t* connection();
    // The root window of the display's screen; 0 while not connected.
    xcb_window_t root() const { return root_; }
    // Hands every event that has already arrived to the handler. Requests that wait for a reply
    // may read events into the connection's queue, where the socket notifier does not see them:
    // their callers drain afterwards.
    void drain();

private:
    void disconnect();

    EventHandler handler_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    // Owned by the application object, so it goes with it even when this object lives longer.
    QPointer<QSocketNotifier> notifier_;
    bool draining_ = false;
};
