/*
 * Implements hot keys on X11 by grabbing each combination on the root window through an
 * XcbEventConnection, whose event callback turns matching key presses into posted WM_HOTKEY
 * messages. Registration maps the virtual key to a keysym, that keysym to every keycode producing
 * it, and the modifiers to an X mask. It then grabs each keycode under every Caps/Num Lock variant
 * and keeps the Grab by id only when all grabs succeed. globalHotKeys returns an installed
 * replacement when set, else one static X11 instance.
 */
#include "GlobalHotKeys.h"

#include "PostedMessages.h"
#include "XcbEventConnection.h"

#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <vector>

namespace {

// Keysyms the table below needs (X11 keysym numbers).
constexpr quint32 XK_Home = 0xff50, XK_Prior = 0xff55, XK_Next = 0xff56, XK_End = 0xff57, XK_Insert = 0xff63,
                  XK_Delete = 0xffff, XK_Num_Lock = 0xff7f, XK_KP_Multiply = 0xffaa, XK_KP_0 = 0xffb0,
                  XK_F1 = 0xffbe, XK_Left = 0xff51;

constexpr quint16 kControlMask = XCB_MOD_MASK_CONTROL, kShiftMask = XCB_MOD_MASK_SHIFT,
                  kLockMask = XCB_MOD_MASK_LOCK, kMod1Mask = XCB_MOD_MASK_1, kMod4Mask = XCB_MOD_MASK_4;

// One grabbed combination: all keycodes of the key, each with every lock-state variant.
struct Grab {
    // Kept as registered, to rebuild the message's lParam.
    unsigned modifiers = 0;
    unsigned virtualKey = 0;
    quint16 mask = 0; // the X modifiers, without lock states
    std::vector<xcb_keycode_t> keycodes;
    std::vector<quint16> variants;
};

class XcbGlobalHotKeys final : public GlobalHotKeys {
public:
    XcbGlobalHotKeys() : x_([this](const xcb_generic_event_t& e) { onEvent(e); }) {}

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override {
        if (grabs_.count(id)) return false;
        const quint32 keysym = keysymForVirtualKey(virtualKey);
        xcb_connection_t* c = x_.connection();
        if (!keysym || !c) return false;
        Grab g;
        g.modifiers = modifiers;
        g.virtualKey = virtualKey;
        g.mask = xModifiersFor(modifiers);
        g.keycodes = keycodesOf(c, keysym);
        // The Num Lock modifier is read from the server's modifier map at each registration.
        const QList<quint16> variants = lockStateVariants(g.mask, numLockMask(c));
        g.variants.assign(variants.begin(), variants.end());
        // A keysym that no key of the current keymap produces fails here, before anything is
        // grabbed.
        if (g.keycodes.empty()) return false;

        // Every variant is checked: a combination that another client grabbed gives an access
        // error, and then nothing of this key stays grabbed.
        std::vector<xcb_void_cookie_t> cookies;
        // All grab requests are sent before the first check, so they travel together rather than
        // one round trip each.
        for (const xcb_keycode_t code : g.keycodes)
            for (const quint16 m : g.variants)
                cookies.push_back(
                    xcb_grab_key_checked(c, 1, x_.root(), m, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool ok = true;
        for (const xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                ok = false;
                std::free(error);
            }
        // A partial grab is undone for every variant, including ones that failed; errors from that
        // are ignored.
        if (!ok) ungrab(c, g);
        x_.drain();
        if (ok) grabs_[id] = g;
        return ok;
    }

    bool unregisterHotKey(int id) override {
        const auto it = grabs_.find(id);
        if (it == grabs_.end()) return false;
        xcb_connection_t* c = x_.connection();
        bool ok = c != nullptr;
        // The id is forgotten even when ungrabbing fails or there is no connection; only the
        // result reports it.
        if (c) ok = ungrab(c, it->second);
        grabs_.erase(it);
        x_.drain();
        return ok;
    }

private:
    static std::vector<xcb_keycode_t> keycodesOf(xcb_connection_t* c, quint32 keysym) {
        std::vector<xcb_keycode_t> codes;
        xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
        if (!syms) return codes;
        if (xcb_keycode_t* list = xcb_key_symbols_get_keycode(syms, keysym)) {
            // The list ends at XCB_NO_SYMBOL and belongs to the caller.
            for (xcb_keycode_t* k = list; *k != XCB_NO_SYMBOL; ++k)
                codes.push_back(*k);
            std::free(list);
        }
        xcb_key_symbols_free(syms);
        return codes;
    }

    // The modifier that holds the Num Lock key (usually Mod2); 0 when none does.
    static quint16 numLockMask(xcb_connection_t* c) {
        const std::vector<xcb_keycode_t> numLock = keycodesOf(c, XK_Num_Lock);
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
        quint16 mask = 0;
        if (reply) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            // The map holds keycodes_per_modifier codes for each of 8 modifiers (Shift, Lock,
            // Control, Mod1 to Mod5). Num Lock's keycode at index 4 gives 1<<4, Mod2. Code 0 fills
            // unused slots, and the first modifier found wins.
            for (int mod = 0; mod < 8 && !mask; ++mod)
                for (int k = 0; k < perModifier; ++k) {
                    const xcb_keycode_t code = codes[mod * perModifier + k];
                    for (const xcb_keycode_t n : numLock)
                        if (code != 0 && code == n) mask = quint16(1u << mod);
                }
            std::free(reply);
        }
        return mask;
    }

    bool ungrab(xcb_connection_t* c, const Grab& g) {
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_keycode_t code : g.keycodes)
            for (const quint16 m : g.variants)
                cookies.push_back(xcb_ungrab_key_checked(c, code, x_.root(), m));
        bool ok = true;
        for (const xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                ok = false;
                std::free(error);
            }
        return ok;
    }

    // The filter over the connection's events: a key press of a grabbed combination becomes the
    // hot-key message; everything else is dropped.
    void onEvent(const xcb_generic_event_t& e) {
        // The top bit marks events sent by another client; masking it lets those key presses match
        // too.
        if ((e.response_type & 0x7f) != XCB_KEY_PRESS) return;
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(e);
        for (const auto& [id, g] : grabs_) {
            bool code = false;
            for (const xcb_keycode_t k : g.keycodes)
                code = code || k == press.detail;
            bool state = false;
            for (const quint16 m : g.variants)
                state = state || (press.state & 0xff) == m;
            if (code && state) {
                // Virtual key in the high word, modifiers in the low: VK 0x70 with Ctrl (2) gives
                // 0x00700002. The first matching id takes the press.
                PostedMessages::post(WM_HOTKEY, id, qintptr((g.virtualKey << 16) | (g.modifiers & 0xffff)));
                return;
            }
        }
    }

    XcbEventConnection x_;
    std::map<int, Grab> grabs_;
};

GlobalHotKeys*& installed() {
    static GlobalHotKeys* current = nullptr;
    return current;
}

} // namespace

GlobalHotKeys& globalHotKeys() {
    // Constructed on the first call even while a replacement is installed.
    static XcbGlobalHotKeys x11;
    GlobalHotKeys* current = installed();
    return current ? *current : x11;
}

GlobalHotKeys* setGlobalHotKeys(GlobalHotKeys* replacement) {
    GlobalHotKeys* previous = installed();
    installed() = replacement;
    return previous;
}

quint32 keysymForVirtualKey(unsigned vk) {
    // Digits and lower-case letters share their codes with their keysyms: 'A' (0x41) gives 'a'
    // (0x61).
    if ((vk >= '0' && vk <= '9')) return vk;
    if (vk >= 'A' && vk <= 'Z') return vk + ('a' - 'A');
    if (vk >= 0x70 && vk <= 0x87) // F1 to F24
        return XK_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69) // number pad 0 to 9
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x6a && vk <= 0x6f) // number pad * + separator - . /
        return XK_KP_Multiply + (vk - 0x6a);
    switch (vk) {
    case 0x20:
        return 0x20; // space
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x28:
        return XK_Left + (vk - 0x25); // left, up, right, down
    case 0x2d:
        return XK_Insert;
    case 0x2e:
        return XK_Delete;
    default:
        // Any other code, such as a lone modifier key, gives 0, and registration then fails.
        return 0;
    }
}

quint16 xModifiersFor(unsigned modifiers) {
    quint16 mask = 0;
    if (modifiers & GlobalHotKeys::ModAlt) mask |= kMod1Mask;
    if (modifiers & GlobalHotKeys::ModControl) mask |= kControlMask;
    if (modifiers & GlobalHotKeys::ModShift) mask |= kShiftMask;
    if (modifiers & GlobalHotKeys::ModWin) mask |= kMod4Mask;
    return mask;
}

QList<quint16> lockStateVariants(quint16 base, quint16 numLockMask) {
    QList<quint16> out;
    // Order is none, Lock, Num Lock, both, with duplicates skipped: Control (4) with Mod2 (16)
    // gives 4, 6, 20, 22; with no Num Lock modifier only base and base|Lock remain.
    for (const quint16 extra : {quint16(0), kLockMask, numLockMask, quint16(kLockMask | numLockMask)})
        if (!out.contains(quint16(base | extra))) out.append(quint16(base | extra));
    return out;
}
