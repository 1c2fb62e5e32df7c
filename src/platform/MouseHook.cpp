/*
 * Reports each release of the middle button anywhere on the desktop by selecting X Input 2 raw
 * button-release events on the root window through its own XcbEventConnection, which passes every
 * event it delivers to onEvent. install checks the extension version, records the extension's
 * major opcode so onEvent can recognise its events, selects the events, and only then stores the
 * handler. remove clears the handler before deselecting. mouseHook hands out the lazily built X11
 * hook unless setMouseHook has stored a replacement in the function-local pointer behind
 * current().
 */
#include "MouseHook.h"

#include "XcbEventConnection.h"

#include <xcb/xinput.h>

#include <cstdlib>

namespace {

constexpr quint32 kMiddleButton = 2;

class XcbMouseHook final : public MouseHook {
public:
    // The connection's callback passes every event on; onEvent does all the filtering by
    // installed_, opcode and button.
    XcbMouseHook() : x_([this](const xcb_generic_event_t& e) { onEvent(e); }) {}

    bool install(MiddleButtonUp handler, QString& error) override {
        if (installed_) {
            error = QStringLiteral("The mouse hook is already installed.");
            return false;
        }
        xcb_connection_t* c = x_.connection();
        if (!c) {
            error = QStringLiteral("Cannot connect to the X display.");
            return false;
        }
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
        // A missing extension or a failed query leaves version null, and usable then comes out
        // false below.
        xcb_input_xi_query_version_reply_t* version =
            ext && ext->present
                ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)
                : nullptr;
        // Raw events reach every client that selects them on the root window from version 2.1 on.
        const bool usable = version && (version->major_version > 2 ||
                                        (version->major_version == 2 && version->minor_version >= 1));
        std::free(version);
        if (!usable) {
            error = QStringLiteral("The X server does not support the X Input extension 2.1.");
            x_.drain();
            return false;
        }
        // onEvent matches incoming events against this opcode, so it is stored before the
        // selection makes events arrive.
        opcode_ = ext->major_opcode;
        if (!select(c, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE)) {
            error = QStringLiteral("The X server refused the mouse button events.");
            return false;
        }
        // The handler is kept only after the server accepted the selection; on any failure
        // installed_ stays false.
        handler_ = std::move(handler);
        installed_ = true;
        return true;
    }

    bool remove(QString& error) override {
        if (!installed_) {
            error = QStringLiteral("The mouse hook is not installed.");
            return false;
        }
        // Clearing the state first makes onEvent ignore releases still queued, and the hook
        // reports itself removed even when the deselection below fails.
        installed_ = false;
        handler_ = nullptr;
        xcb_connection_t* c = x_.connection();
        if (!c || !select(c, 0)) {
            error = QStringLiteral("Cannot reach the X display to remove the mouse hook.");
            return false;
        }
        return true;
    }

    bool installed() const override { return installed_; }

private:
    // Selects the raw events of `mask` for the master devices (a slave's raw events would come
    // a second time through its master).
    bool select(xcb_connection_t* c, quint32 mask) {
        // The header is followed directly by its mask words; a mask_len of 1 says one 32-bit word
        // follows, and a mask of 0 deselects everything.
        struct {
            xcb_input_event_mask_t head;
            quint32 mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_input_xi_select_events_checked(c, x_.root(), 1, &selection.head));
        const bool ok = error == nullptr;
        std::free(error);
        x_.drain();
        return ok;
    }

    void onEvent(const xcb_generic_event_t& e) {
        // Masking with 0x7f drops the bit that marks events sent by another client; all XI2 events
        // arrive as generic events.
        if (!installed_ || (e.response_type & 0x7f) != XCB_GE_GENERIC) return;
        const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(e);
        if (ge.extension != opcode_ || ge.event_type != XCB_INPUT_RAW_BUTTON_RELEASE) return;
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_release_event_t&>(e);
        if (raw.detail == kMiddleButton && handler_) {
            const MiddleButtonUp handler = handler_; // the handler may remove the hook
            handler(raw.time);
        }
    }

    XcbEventConnection x_;
    MiddleButtonUp handler_;
    quint8 opcode_ = 0;
    bool installed_ = false;
};

// Null means no replacement is set and mouseHook falls back to the X11 hook.
MouseHook*& current() {
    static MouseHook* hook = nullptr;
    return hook;
}

} // namespace

MouseHook& mouseHook() {
    // Built on the first call and kept for the rest of the program, even while a replacement is in
    // use.
    static XcbMouseHook x11;
    MouseHook* hook = current();
    return hook ? *hook : x11;
}

// Returning the previous hook lets a test put it back when it is done.
MouseHook* setMouseHook(MouseHook* replacement) {
    MouseHook* previous = current();
    current() = replacement;
    return previous;
}
