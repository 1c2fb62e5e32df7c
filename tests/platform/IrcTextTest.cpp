// Received IRC text as it is shown: one line, IRC's formatting codes gone with their numbers,
// bidirectional controls gone, every other control and line separator a visible mark.
#include <gtest/gtest.h>

#include "platform/IrcText.h"

namespace {

// M is the visible mark that stands in for each control and line separator.
const QString M = QString(QChar(IrcText::Mark));

struct Case {
    const char* what;
    QString received;
    QString shown;
};

} // namespace

// Each case is checked twice: oneLine must give the shown text, and isOneLine must be true exactly
// when that text equals the received one. So "a\tb", which becomes "a b", is not one line.
TEST(IrcText, EveryReceivedTextIsOneLineOfVisibleCharacters) {
    // CR LF gives two marks, one per character. A colour code takes at most two digits on each
    // side of the comma, so "\x03123" keeps "3" and "\x037,x" keeps ",x". A hex colour takes six
    // hex digits on each side.
    const Case cases[] = {
        {"plain text stays", "hello, <b>world</b> & ümlaut 日本", "hello, <b>world</b> & ümlaut 日本"},
        {"CR inside", "one\rtwo", "one" + M + "two"},
        {"LF and CR LF", "one\ntwo\r\nthree", "one" + M + "two" + M + M + "three"},
        {"NUL, BEL, ESC, DEL", QString("a") + QChar(0) + "b\x07" "c\x1b[2Jd\x7f", "a" + M + "b" + M + "c" + M + "[2Jd" + M},
        {"C1 with NEL", QString("a") + QChar(0x85) + "b" + QChar(0x9B) + "c", "a" + M + "b" + M + "c"},
        {"line and paragraph separators", QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c",
         "a" + M + "b" + M + "c"},
        {"bidi overrides and isolates removed",
         QString("x") + QChar(0x202E) + "olleh" + QChar(0x202C) + QChar(0x2066) + "y" + QChar(0x2069) + QChar(0x202A) +
             "z" + QChar(0x202B) + QChar(0x202D) + QChar(0x2067) + QChar(0x2068),
         "xollehyz"},
        {"tab is a blank", "a\tb", "a b"},
        {"bold, plain, italic, underline, reverse, strike, monospace",
         "\x02" "b\x0F" "o\x1D" "i\x1F" "u\x16" "r\x1E" "s\x11" "m", "boiurs" "m"},
        {"colour with its numbers", "\x03" "4red\x03" "12,01blue\x03" "text\x03" "7,x", "redbluetext,x"},
        {"a colour's numbers are two digits at most", "\x03" "123", "3"},
        {"hex colour with its six digits", "\x04" "FF00AA,00ff00green\x04" "face\x04" "plain", "greenfaceplain"},
        {"CTCP marker", "\x01" "ACTION waves\x01", "ACTION waves"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IrcText::oneLine(c.received), c.shown);
        EXPECT_EQ(IrcText::isOneLine(c.received), c.received == c.shown);
    }
}
