/*
 * Installs itself as the global hot-key layer in the constructor and puts back the layer it
 * replaced in the destructor, so nested fakes must be destroyed in reverse order. Registrations
 * live in a list keyed by id, and press() turns a registered id into a posted WM_HOTKEY message.
 */
#include "support/FakeGlobalHotKeys.h"

#include "platform/PostedMessages.h"

FakeGlobalHotKeys::FakeGlobalHotKeys() : previous_(setGlobalHotKeys(this)) {}

FakeGlobalHotKeys::~FakeGlobalHotKeys() {
    setGlobalHotKeys(previous_);
}

bool FakeGlobalHotKeys::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    ++registerCalls;
    for (const Registration& r : registered)
        if (r.id == id) return false;
    // A combination listed in heldElsewhere is refused without being recorded, although
    // registerCalls still counts the attempt.
    if (heldElsewhere.contains(qMakePair(modifiers, virtualKey))) return false;
    registered.append({id, modifiers, virtualKey});
    return true;
}

bool FakeGlobalHotKeys::unregisterHotKey(int id) {
    ++unregisterCalls;
    for (qsizetype i = 0; i < registered.size(); ++i)
        if (registered[i].id == id) {
            // With failUnregister set, a registered id is refused and stays in the list; an
            // unknown id is refused either way.
            if (failUnregister) return false;
            registered.removeAt(i);
            return true;
        }
    return false;
}

bool FakeGlobalHotKeys::press(int id) const {
    for (const Registration& r : registered)
        if (r.id == id) {
            // lParam carries the virtual key in the high 16 bits and the modifiers in the low
            // bits, so key 0x41 with modifiers 2 gives 0x00410002.
            PostedMessages::post(WM_HOTKEY, id, qintptr((r.virtualKey << 16) | r.modifiers));
            return true;
        }
    return false;
}
