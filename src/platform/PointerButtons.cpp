/*
 * Answers whether any pointer button is down by asking the X server for the pointer state over one
 * lazily opened xcb connection, unless a test override decides the answer first. The Display
 * holder connects on the first real query and is reused afterwards, with usable() gating every
 * query.
 */
#include "PointerButtons.h"

#include <QtGlobal>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// -1 asks the server; 1 and 0 force held or not held, -2 forces no answer, and any other value
// also reaches the real query.
int overrideValue = -1;

// One connection for the program's life, opened on first use (the state is asked for every
// tenth of a second while the window is dragged).
struct Display {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    Display() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (!c || xcb_connection_has_error(c)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) root = it.data->root;
    }
    ~Display() {
        if (c) xcb_disconnect(c);
    }
    bool usable() const { return c && !xcb_connection_has_error(c) && root != XCB_NONE; }
};

} // namespace

namespace PointerButtons {

std::optional<bool> anyHeld() {
    if (overrideValue == 0 || overrideValue == 1) return overrideValue == 1;
    if (overrideValue == -2) return std::nullopt;
    // Built only on the first real query, so forced answers never open a connection.
    static Display display;
    if (!display.usable()) return std::nullopt;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(display.c, xcb_query_pointer(display.c, display.root), nullptr);
    if (!reply) return std::nullopt;
    // Only buttons 1 to 5 are tested, because the reply's mask also carries modifier bits such as
    // Shift.
    constexpr quint16 buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                                XCB_BUTTON_MASK_5;
    const bool held = (reply->mask & buttons) != 0;
    std::free(reply);
    return held;
}

void setOverride(int value) { overrideValue = value; }

} // namespace PointerButtons
