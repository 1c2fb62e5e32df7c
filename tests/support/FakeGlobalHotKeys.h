#pragma once
// A hot-key layer that keeps registrations in a table, installed for the fake's lifetime.
// Combinations in `heldElsewhere` fail as if another program held them; press() posts the
// hot-key message as the real layer does.
#include <QList>
#include <QPair>

#include "platform/GlobalHotKeys.h"

class FakeGlobalHotKeys : public GlobalHotKeys {
public:
    struct Registration {
        int id;
        unsigned modifiers;
        unsigned virtualKey;
    };
    FakeGlobalHotKeys();
    ~FakeGlobalHotKeys() override;

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(int id) override;

    // Posts the message of a press of registered hot key `id`; false when it is not registered.
    bool press(int id) const;

    QList<Registration> registered;
    QList<QPair<unsigned, unsigned>> heldElsewhere; // (modifiers, virtual key)
    int registerCalls = 0;
    int unregisterCalls = 0;
    bool failUnregister = false;

private:
    GlobalHotKeys* previous_;
};
