// The X11 layers that take input from the whole desktop: the hot-key grab and the middle-button
// watch. The tables run anywhere; the grabs run against the test's X server, where a second
// client of the test's own plays "another program".
#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/GlobalHotKeys.h"
#include "platform/MouseHook.h"

namespace {

// Each pair maps a virtual key code to the X keysym the grab would use, and a keysym of 0 means
// the table has none for that code, so registering that key must fail.
TEST(GlobalHotKeyTables, VirtualKeysModifiersAndLockStates) {
    const struct {
        unsigned vk;
        quint32 keysym;
    } keys[] = {
        {'N', 'n'},     {'A', 'a'},     {'Z', 'z'},     {'0', '0'},     {'9', '9'},
        {0x70, 0xffbe}, {0x87, 0xffd5}, {0x60, 0xffb0}, {0x6f, 0xffaf}, {0x20, 0x20},
        {0x25, 0xff51}, {0x28, 0xff54}, {0x2e, 0xffff}, {'n', 0xffae}, // "n" is the number pad's "."
        {'@', 0},       {0, 0},         {0x88, 0},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.vk);
        EXPECT_EQ(keysymForVirtualKey(k.vk), k.keysym);
    }
    EXPECT_EQ(xModifiersFor(GlobalHotKeys::ModAlt), XCB_MOD_MASK_1);
    EXPECT_EQ(xModifiersFor(GlobalHotKeys::ModControl), XCB_MOD_MASK_CONTROL);
    EXPECT_EQ(xModifiersFor(GlobalHotKeys::ModShift), XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(xModifiersFor(GlobalHotKeys::ModWin), XCB_MOD_MASK_4);
    // A mask holding two of the program's modifier flags maps to the union of their X masks, and
    // no flags map to no X mask.
    EXPECT_EQ(xModifiersFor(3), XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL);
    EXPECT_EQ(xModifiersFor(0), 0);
    // lockStateVariants adds every mix of Caps Lock and the given Num Lock mask to the base mask,
    // in this order: base, with lock, with num, with both. With a Num Lock mask of 0 only the two
    // Caps Lock variants remain.
    const quint16 ctrl = XCB_MOD_MASK_CONTROL, lock = XCB_MOD_MASK_LOCK, num = XCB_MOD_MASK_2;
    EXPECT_EQ(lockStateVariants(ctrl, num),
              QList<quint16>({ctrl, quint16(ctrl | lock), quint16(ctrl | num), quint16(ctrl | lock | num)}));
    EXPECT_EQ(lockStateVariants(ctrl, 0), QList<quint16>({ctrl, quint16(ctrl | lock)}));
}

// Another X client of the test: it tries to grab one key on the root window.
class OtherClient {
public:
    OtherClient() {
        int screen = 0;
        // xcb_connect reads DISPLAY and reports the default screen number, and the loop steps the
        // root iterator to that screen to find its root window.
        conn_ = xcb_connect(nullptr, &screen);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        xcb_key_symbols_t* syms = xcb_key_symbols_alloc(conn_);
        // Only the first keycode bound to the keysym is grabbed; with no binding keycode_ stays 0
        // and usable() turns false.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 0xffc9); // F12
        keycode_ = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(syms);
    }
    ~OtherClient() { xcb_disconnect(conn_); }
    // True when the grab succeeded (the combination was free).
    bool grab(quint16 modifiers) {
        // xcb_request_check waits for the server's answer, so a grab already held by another
        // client shows up here as an error, which is then freed.
        xcb_generic_error_t* e =
            xcb_request_check(conn_, xcb_grab_key_checked(conn_, 1, root_, modifiers, keycode_,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool ok = e == nullptr;
        std::free(e);
        return ok;
    }
    void ungrab(quint16 modifiers) {
        // Any ungrab error is discarded; only the wait for the answer matters, so the next grab
        // sees the released state.
        std::free(xcb_request_check(conn_, xcb_ungrab_key_checked(conn_, keycode_, root_, modifiers)));
    }
    bool usable() const { return keycode_ != 0; }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_keycode_t keycode_ = 0;
};

class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables test above needs no display, but these tests connect to one and are skipped
        // without it.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    }
};

TEST_F(X11Input, AGrabbedKeyIsHeldAgainstOtherProgramsInEveryLockState) {
    OtherClient other;
    ASSERT_TRUE(other.usable());
    constexpr unsigned F12 = 0x7b;
    const unsigned mods = GlobalHotKeys::ModControl | GlobalHotKeys::ModShift;
    const quint16 x = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

    // The registration grabs every lock-state variant, so the other client fails with Caps Lock
    // both off and on.
    ASSERT_TRUE(globalHotKeys().registerHotKey(41, mods, F12));
    EXPECT_FALSE(globalHotKeys().registerHotKey(41, mods, F12)) << "an id is registered once";
    EXPECT_FALSE(other.grab(x));
    EXPECT_FALSE(other.grab(x | XCB_MOD_MASK_LOCK)) << "Caps Lock on";
    EXPECT_TRUE(globalHotKeys().unregisterHotKey(41));
    EXPECT_FALSE(globalHotKeys().unregisterHotKey(41));

    // Now the other program holds the combination: registering fails and grabs nothing.
    ASSERT_TRUE(other.grab(x));
    // Registration fails because one variant is already taken. The grab with Caps Lock succeeding
    // afterwards shows that grabs made before the failure were released.
    EXPECT_FALSE(globalHotKeys().registerHotKey(42, mods, F12));
    other.ungrab(x);
    EXPECT_TRUE(other.grab(x | XCB_MOD_MASK_LOCK)) << "a partial grab was left behind";
    other.ungrab(x | XCB_MOD_MASK_LOCK);

    EXPECT_FALSE(globalHotKeys().registerHotKey(43, mods, '@')) << "a key without a keysym";
}

TEST_F(X11Input, TheMiddleButtonWatchInstallsOnce) {
    QString error;
    // A second install while the watch is in place fails and leaves error text. A second remove
    // fails the same way.
    ASSERT_TRUE(mouseHook().install([](quint32) {}, error)) << error.toStdString();
    EXPECT_TRUE(mouseHook().installed());
    EXPECT_FALSE(mouseHook().install([](quint32) {}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(mouseHook().remove(error));
    EXPECT_FALSE(mouseHook().installed());
    error.clear();
    EXPECT_FALSE(mouseHook().remove(error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
