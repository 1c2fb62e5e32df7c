/*
 * Checks for a compositing manager by opening a short-lived X connection on each call and asking
 * whether the current screen's _NET_WM_CM_S<n> selection has an owner; setOverride replaces that
 * check with a fixed answer.
 */
#include "Compositor.h"

#include <QByteArray>
#include <xcb/xcb.h>

namespace {
// Negative means no override; otherwise 1 answers true and any other value false.
int overrideValue = -1;
}

namespace Compositor {

bool running() {
    if (overrideValue >= 0) return overrideValue == 1;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool owned = false;
    if (c && !xcb_connection_has_error(c)) {
        // The screen number comes from xcb_connect, so screen 0 gives _NET_WM_CM_S0.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            free(owner);
            free(atom);
        }
    }
    if (c) xcb_disconnect(c);
    return owned;
}

void setOverride(int value) { overrideValue = value; }

} // namespace Compositor
