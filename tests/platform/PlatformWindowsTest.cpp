// Window titles as the window layer reads them: WM_NAME of a window without _NET_WM_NAME is decoded
// as its property type says (STRING Latin-1, UTF8_STRING UTF-8, COMPOUND_TEXT compound text),
// checked on real windows of the test's X server; the compound-text decoder over its escape
// sequences.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/PlatformWindows.h"
#include "platform/TextProperty.h"
#include "support/TestUtil.h"

namespace {

// Each case pairs compound-text bytes with the text they must decode to. The rows cover switching
// character sets by escape sequences, a UTF-8 segment, and an extended segment that names its own
// encoding. They also cover direction marks that add no text and a two-byte character cut short,
// which gives one replacement character.
TEST(CompoundText, EscapeSequencesSwitchTheCharacterSets) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Latin-1 at the start", "Caf\xe9 \xc9pisode 05", QString::fromUtf8("Café Épisode 05")},
        {"Cyrillic right half", "\x1b-L\xc1\xd5\xd7\xde\xdd 2", QString::fromUtf8("Сезон 2")},
        {"JIS X 0208 in the right half, Latin-1 back", "Kuro \x1b$)B\xa5\xa2\xa5\xcb\xa5\xe1\x1b-A \xe9",
         QString::fromUtf8("Kuro アニメ é")},
        {"JIS X 0208 in the left half", "\x1b$(B%\"%K%a\x1b(B 05", QString::fromUtf8("アニメ 05")},
        {"GB 2312 in the right half", "\x1b$)A\xd6\xd0\xce\xc4", QString::fromUtf8("中文")},
        {"KS C 5601 in the right half", "\x1b$)C\xc7\xd1\xb1\xdb", QString::fromUtf8("한글")},
        {"half-width katakana", "\x1b)I\xb1\xc6\xd2", QString::fromUtf8("ｱﾆﾒ")},
        {"UTF-8 segment", "a \x1b%G\xe2\x82\xac\xf0\x9f\x8e\xac\x1b%@ b", QString::fromUtf8("a €🎬 b")},
        {"extended segment named iso8859-15", "x \x1b%/1\x80\x8ciso8859-15\x02\xa4 y",
         QString::fromUtf8("x € y")},
        {"direction marks carry no text", "ab\x9b" "1]cd\x9b]", "abcd"},
        {"a cut two-byte character", "\x1b$)B\xa5", QString(QChar::ReplacementCharacter)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as std::string, which gtest prints as readable text when they
        // differ.
        EXPECT_EQ(decodeCompoundText(c.bytes).toStdString(), c.text.toStdString());
    }
}

// A window of the test's own on its X server, with WM_CLASS and a WM_NAME of a given type.
class TitledWindow {
public:
    // Connects to the display DISPLAY names and creates an 80 by 60 top-level window on that
    // screen's root, with WM_CLASS set. If the connection has an error, id_ stays 0 and ok() is
    // false.
    TitledWindow() {
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(conn_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        // xcb_connect reports the default screen's number, and the roots iterator is advanced that
        // many times to reach it.
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        id_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id_, it.data->root, 0, 0, 80, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
        // WM_CLASS holds two NUL-terminated strings, instance then class. sizeof counts the
        // array's final NUL, so the second string is terminated too.
        static const char cls[] = "titletest\0TitleTest";
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(cls),
                            cls);
    }
    ~TitledWindow() {
        if (id_) xcb_destroy_window(conn_, id_);
        xcb_disconnect(conn_);
    }
    bool ok() const { return id_ != 0; }
    quint32 id() const { return id_; }
    // WM_NAME is set before the window is mapped, so a window manager that manages it on mapping
    // finds the title already there. sync() then waits until the server has both requests.
    void setName(const char* type, const QByteArray& bytes) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, atom(type), 8,
                            uint32_t(bytes.size()), bytes.constData());
        xcb_map_window(conn_, id_);
        sync();
    }

private:
    // Interns the type name, creating the atom if it does not exist yet because only_if_exists is
    // 0. A failed reply gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    // A round trip: every request sent before it has reached the server.
    void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t id_ = 0;
};

// Each type gets a fresh window with only WM_NAME set, so the title can come only from decoding
// WM_NAME by its type. STRING and UTF8_STRING must give the same words, and COMPOUND_TEXT adds a
// segment in another character set.
TEST(WindowTitles, WmNameIsDecodedAsItsTypeSays) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    const QString cafe = QString::fromUtf8("Café Épisode 05");
    const struct {
        const char* type;
        QByteArray bytes;
        QString title;
    } cases[] = {
        {"STRING", "Caf\xe9 \xc9pisode 05", cafe},
        {"UTF8_STRING", cafe.toUtf8(), cafe},
        {"COMPOUND_TEXT", "Caf\xe9 \xc9pisode 05 \x1b$)B\xa5\xa2\xa5\xcb\xa5\xe1",
         cafe + QString::fromUtf8(" アニメ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TitledWindow w;
        ASSERT_TRUE(w.ok());
        w.setName(c.type, c.bytes);
        QString title;
        // The window manager lists the window once it manages it.
        const bool seen = TestUtil::waitUntil([&] {
            for (const WindowEntry& e : platformWindows().windows())
                if (e.id == w.id()) {
                    title = e.title;
                    return true;
                }
            return false;
        });
        ASSERT_TRUE(seen);
        EXPECT_EQ(title.toStdString(), c.title.toStdString());
    }
}

} // namespace
