#pragma once
// System-wide hot keys: a key with a set of modifiers that reaches the program whatever window has
// the focus. A press is posted to the application as message 786 (WM_HOTKEY) through
// PostedMessages, with wParam the hot key's id and lParam the modifier bits in the low word and
// the virtual-key code in the high word. The real layer grabs the key on the X root window
// through its own connection; tests install a fake.
#include <QList>
#include <QtGlobal>

class GlobalHotKeys {
public:
    // Modifier bits of a hot key.
    enum Modifier : unsigned { ModAlt = 1, ModControl = 2, ModShift = 4, ModWin = 8 };
    static constexpr int WM_HOTKEY = 786;

    virtual ~GlobalHotKeys() = default;
    // Registers hot key `id`: the key of virtual-key code `virtualKey` ("A"-"Z" and "0"-"9" are
    // their character codes, F1 is 0x70) pressed with exactly `modifiers` (Num Lock and Caps Lock
    // do not matter). False when the id is taken, the key is unknown, there is no display, or
    // another program holds the combination.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    // Releases hot key `id`; false when it was not registered.
    virtual bool unregisterHotKey(int id) = 0;
};

// The layer in use: the X11 one unless a test installed another.
GlobalHotKeys& globalHotKeys();
// Installs `replacement` (nullptr restores X11) and returns the one installed before.
GlobalHotKeys* setGlobalHotKeys(GlobalHotKeys* replacement);

// The X keysym of a virtual-key code: letters (as their lower-case keysyms), digits, the
// function keys, the number pad, space and a few editing keys; 0 for a code without one.
quint32 keysymForVirtualKey(unsigned virtualKey);
// The X modifier mask of hot-key modifier bits: Alt is Mod1, Ctrl is Control, Shift is Shift,
// Win is Mod4 (Super).
quint16 xModifiersFor(unsigned modifiers);
// The masks a grab of `base` needs so that it works whatever the state of Caps Lock and of the
// Num Lock modifier `numLockMask` (0 when no modifier holds Num Lock): each once.
QList<quint16> lockStateVariants(quint16 base, quint16 numLockMask);
