// The common text helpers: 1-based answers, blanks that are U+0020 only, case folding of ASCII
// letters only, and the marker helpers the page and answer readers chain together.
#include <QListView>
#include <QStringListModel>
#include <limits>
#include <gtest/gtest.h>

#include "core/MyStrStuff.h"

namespace {

const QString eAcute = QString::fromUtf8("\xC3\xA9");
const QString eAcuteCapital = QString::fromUtf8("\xC3\x89");

// InStr is case-sensitive and finds no empty text; the NoCase forms fold ASCII letters only, so
// eAcuteCapital is not found in eAcute.
TEST(TextHelpers, SearchingIgnoresCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(InStr(u"bc", u"abcd"));
    EXPECT_FALSE(InStr(u"BC", u"abcd"));
    EXPECT_FALSE(InStr(u"", u"abcd"));
    EXPECT_TRUE(InStrNoCase(u"BC", u"abcd"));
    EXPECT_FALSE(InStrNoCase(eAcuteCapital, eAcute));
    EXPECT_FALSE(InStrNoCase(u"", u"abcd"));
    // PosNoCase answers the first match, 1-based: "CD" occurs at 3 and 5 in "abcdcd", and 3 comes
    // back; no match gives 0.
    EXPECT_EQ(PosNoCase(u"CD", u"abcdcd"), 3);
    EXPECT_EQ(PosNoCase(u"x", u"abc"), 0);
    // An empty word list passes any text, since no word can be missing; otherwise each word must
    // occur somewhere, in any order and case.
    EXPECT_TRUE(InStrAllNoCase({}, u"anything"));
    EXPECT_TRUE(InStrAllNoCase({"NARUTO", "shippuden"}, u"Naruto Shippuden 12"));
    EXPECT_FALSE(InStrAllNoCase({"naruto", "boruto"}, u"Naruto Shippuden 12"));
}

TEST(TextHelpers, LastCharPosWantsExactlyOneCharacter) {
    // The answer is 1-based and taken from the end: in "C:\a\b.mkv" the backslashes sit at 3 and
    // 5, so 5.
    EXPECT_EQ(LastCharPos(u"\\", u"C:\\a\\b.mkv"), 5);
    // A search text of other than exactly one character, or an empty text to search, answers 0.
    EXPECT_EQ(LastCharPos(u"ab", u"abab"), 0);
    EXPECT_EQ(LastCharPos(u"", u"abab"), 0);
    EXPECT_EQ(LastCharPos(u"x", u""), 0);
    EXPECT_FALSE(HasWideChar(QString::fromUtf8("\xC3\xBF plain")));
    EXPECT_TRUE(HasWideChar(QString::fromUtf8("x\xC4\x80")));
}

TEST(TextHelpers, IndexOfTextInListAndListView) {
    const QStringList list = {"One Piece", "Bleach", "bleach"};
    struct Case {
        QString text;
        bool exact, ignoreCase;
        int expected;
    };
    // Answers are 0-based list indexes, -1 for none. Exact compares whole entries, otherwise an
    // entry need only contain the text: "bleach" exact and case-sensitive skips "Bleach" and finds
    // index 2, while ignoring case stops at the first, 1. An empty text matches nothing even as a
    // substring.
    const Case cases[] = {{"bleach", true, false, 2},  {"BLEACH", true, true, 1}, {"Piece", false, false, 0},
                          {"PIECE", false, false, -1}, {"PIECE", false, true, 0}, {"", false, true, -1},
                          {"Bleac", true, true, -1}};
    QStringListModel model(list);
    QListView view;
    view.setModel(&model);
    // The view form reads the same strings back through its model, so each case must give both
    // helpers the same index.
    for (const Case& c : cases) {
        EXPECT_EQ(IndexOfTextInList(list, c.text, c.exact, c.ignoreCase), c.expected) << c.text.toStdString();
        EXPECT_EQ(IndexOfTextInListView(&view, c.text, c.exact, c.ignoreCase), c.expected)
            << c.text.toStdString();
    }
    EXPECT_EQ(IndexOfTextInList({}, "x", true, true), -1);
    // An empty list and a null view both answer -1 rather than failing.
    EXPECT_EQ(IndexOfTextInListView(nullptr, "x", true, true), -1);
}

TEST(TextHelpers, NumberAndTruthTexts) {
    for (const char* yes : {"0", "0123456789"})
        EXPECT_TRUE(IsNumeric(QString(yes))) << yes;
    // Only plain digits count: no sign, decimal point, surrounding blank or empty text.
    for (const char* no : {"", "-1", "+1", " 1", "1 ", "1.5", "x"})
        EXPECT_FALSE(IsNumeric(QString(no))) << no;
    EXPECT_FALSE(IsNumeric(QString::fromUtf8("\xD9\xA3"))); // an Arabic-Indic digit is not 0-9
    // The default answers only the empty text; a word such as "true" is not read as true, while
    // "1" is.
    EXPECT_TRUE(BitToBool(u"", true));
    EXPECT_FALSE(BitToBool(u"true", true));
    EXPECT_TRUE(BitToBool(u"1", false));
    // Zero is shown as unknown, but a negative count is printed as it is.
    EXPECT_EQ(NumberOrUnknown(0), "?");
    EXPECT_EQ(NumberOrUnknown(-3), "-3");
    // The count 0 takes the singular word here, like 1; only the 2 gives a plural.
    EXPECT_EQ(MinuteWord(1) + SecondWord(2) + HourWord(0), "minutesecondshour");
}

TEST(TextHelpers, IntegerTextsAtTheLimitsOf64Bits) {
    struct Case {
        const char* text;
        std::optional<qint64> value;
    };
    // The bounds span all of qint64, so each rejection below comes from overflow or bad syntax,
    // not from a narrower range.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min(), highest = std::numeric_limits<qint64>::max();
    // The negative limit parses although its digits exceed the positive one, so each sign is held
    // to its own bound; 2^64 and ten times it, which would wrap a 64-bit accumulator, still fail.
    // Hex may start with "$" or "0x", leading zeros do not count toward overflow, a leading blank
    // and "+" are allowed, and a lone sign or a trailing "x" rejects the whole text.
    const Case cases[] = {{"9223372036854775807", highest},  {"9223372036854775808", std::nullopt},
                          {"-9223372036854775808", lowest},  {"-9223372036854775809", std::nullopt},
                          {"18446744073709551616", std::nullopt}, {"184467440737095516160", std::nullopt},
                          {"$7FFFFFFFFFFFFFFF", highest},    {"$8000000000000000", std::nullopt},
                          {"-0x8000000000000000", lowest},   {"0x10000000000000000", std::nullopt},
                          {"-$8000000000000001", std::nullopt}, {"00000000000000000000000042", 42},
                          {" +7", 7},                        {"-", std::nullopt},
                          {"999999999999999999", 999999999999999999}, {"-999999999999999999", -999999999999999999},
                          {"9999999999999999999", std::nullopt}, {"12345678901234567x", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseInteger(QString(c.text), lowest, highest), c.value) << c.text;
}

TEST(TextHelpers, SplitToListEdges) {
    struct Case {
        QString text;
        QChar delim;
        QStringList expected;
    };
    // Pieces are trimmed of U+0020 blanks only, so tabs stay, and empty pieces are dropped; a NUL
    // delimiter adds nothing at all.
    const Case cases[] = {{"a,,b", ',', {"a", "b"}},
                          {"  lone word  ", ',', {"lone word"}},
                          {",a , b,", ',', {"a", "b"}},
                          {" , ,  ,", ',', {}},
                          {"", ',', {}},
                          {"a,b", QChar(0), {}},
                          {"x;y", ';', {"x", "y"}},
                          {"tab\t,\tkept", ',', {"tab\t", "\tkept"}}};
    for (const Case& c : cases) {
        // Starting from a non-empty list shows that pieces are appended and the old entries stay.
        QStringList list = {"old"};
        SplitToList(list, c.delim, c.text);
        EXPECT_EQ(list, QStringList{"old"} + c.expected) << c.text.toStdString();
    }
    QStringList list = {"X"};
    SplitToList(list, ',', "a, x ,b,X", "x", true); // removal ignores case and covers the whole list
    EXPECT_EQ(list, (QStringList{"a", "b"}));
    // The separator goes only between entries: none after a single entry, and an empty text for no
    // entries.
    EXPECT_EQ(JoinList(list, ';'), "a;b");
    EXPECT_EQ(JoinList({"one"}, ';'), "one");
    EXPECT_EQ(JoinList({}, ';'), "");
}

TEST(TextHelpers, LongWordsKeepLongOrWideWords) {
    // Words under four characters go ("ab", "xyz"), a quoted group counts as one word and loses
    // its quotes, tabs and line breaks separate words, the non-ASCII word stays although short,
    // and the kept words are joined by single spaces.
    EXPECT_EQ(
        LongWordsOf(QString::fromUtf8("ab abcd \"two words\" \xE6\x97\xA5\xE6\x9C\xAC xyz\ttabbed\r\nend!")),
        QString::fromUtf8("abcd two words \xE6\x97\xA5\xE6\x9C\xAC tabbed end!"));
    QString s = "a bb ccc";
    // With every word shorter than four characters the text ends empty, with no separators left
    // over.
    KeepLongWords(s);
    EXPECT_EQ(s, "");
}

TEST(TextHelpers, TrimmingAndRemoving) {
    QString s = " \t x  y \t ";
    TrimBlanks(s);
    EXPECT_EQ(s, "\t x  y \t"); // a tab is not a blank
    // The control-character trim strips the tabs and, with them, the blanks they had been
    // shielding, giving "x  y".
    TrimControlChars(s);
    EXPECT_EQ(s, "x  y");
    // Each run of blanks becomes one.
    CollapseBlanks(s);
    EXPECT_EQ(s, "x y");
    s = "  left  ";
    TrimLeftBlanks(s);
    EXPECT_EQ(s, "left  ");
    // The Of form returns the trimmed text, here "left".
    EXPECT_EQ(TrimRightBlanksOf(s), "left");
    EXPECT_EQ(WithoutBlanks(" a b "), "ab");

    s = "AbcaBA";
    // Ignoring case removes both 'a' and 'A', leaving the other letters in their own case.
    RemoveChar(s, 'a', true);
    EXPECT_EQ(s, "bcB");
    s = "xaabby";
    RemoveText(s, "ab", false); // removing one occurrence forms the next
    EXPECT_EQ(s, "xy");
    s = "xAaBby";
    // Case-insensitively, "xAaBby" loses "aB" and then the "Ab" that this forms, ending as "xy".
    RemoveText(s, "ab", true);
    EXPECT_EQ(s, "xy");
    s = "a-b-c";
    // Only the first occurrence goes.
    DeleteFirst(s, "-");
    EXPECT_EQ(s, "ab-c");

    // Punctuation is dropped while the spaces around it stay, so removing the character between
    // two spaces leaves a double space.
    EXPECT_EQ(KeepAlphaNumeric(QString::fromUtf8("Re:Zero \xE2\x80\x93 2nd (TV)")), "ReZero  2nd TV");
    EXPECT_EQ(CleanFileName("  a\\b/c:d*e?f\"g<h>i|j  "), "a b c d e f g h i j");
    // A replaced character beside a blank does not leave two blanks, and one at the end leaves
    // none.
    EXPECT_EQ(CleanFileName("Who? What?"), "Who What");

    s = "0123456789";
    // The result holds at most 8 characters counting the dots: 5 kept plus "...".
    Ellipsize(s, 8);
    EXPECT_EQ(s, "01234...");
    s = "short";
    // A text already within the limit is left as it is, without dots.
    Ellipsize(s, 5);
    EXPECT_EQ(s, "short");
}

TEST(TextHelpers, MarkersAndPieces) {
    EXPECT_EQ(CopyBefore("key=value", "="), "key");
    EXPECT_EQ(CopyBefore("key=value", "#"), ""); // absent marker: nothing, not the whole text

    QString s = "<b>Name:</b> Foo";
    // Everything up to and including the marker goes, leaving " Foo"; a missing marker empties the
    // text instead.
    DeleteThrough(s, "</b>");
    EXPECT_EQ(s, " Foo");
    DeleteThrough(s, "missing");
    EXPECT_EQ(s, "");
    s = "abc:def";
    // Six of the seven characters go, through the marker at 4 and then 2 more, leaving "f";
    // without a marker the text is kept, unlike with DeleteThrough.
    DeleteToMarker(s, ":", 2);
    EXPECT_EQ(s, "f");
    s = "abc";
    DeleteToMarker(s, ":", 2);
    EXPECT_EQ(s, "abc");

    // The text between the first marker and the next second marker comes back; a missing first
    // marker gives an empty text.
    EXPECT_EQ(CopyBetween("x?error=invalid_grant&state=1", "error=", "&"), "invalid_grant");
    EXPECT_EQ(CopyBetween("x?state=1", "error=", "&"), "");

    struct Case {
        QString text, afterDeleteBetween, afterRemoveEnclosed;
    };
    // DeleteBetween empties only the first pair and keeps its markers; RemoveEnclosed takes out
    // every pair with its markers. Both leave an empty pair, a close before its open and a text
    // without markers untouched.
    const Case cases[] = {{"Title (TV) [720p]", "Title () [720p]", "Title  [720p]"},
                          {"a () b", "a () b", "a () b"},
                          {"a (x) b (y) c", "a () b (y) c", "a  b  c"},
                          {"a )x( b", "a )x( b", "a )x( b"},
                          {"no markers", "no markers", "no markers"}};
    for (const Case& c : cases) {
        QString d = c.text, r = c.text;
        DeleteBetween(d, "(", ")");
        RemoveEnclosed(r, "(", ")");
        EXPECT_EQ(d, c.afterDeleteBetween) << c.text.toStdString();
        EXPECT_EQ(r, c.afterRemoveEnclosed) << c.text.toStdString();
    }
}

// The removal in the text's own place against the plain one (a new text built from the parts
// kept), over every short text of the markers' characters, for one- and two-character markers.
TEST(TextHelpers, RemoveEnclosedAgreesWithThePlainRemovalOnEveryShortText) {
    // The reference removal gives up unless both markers exist and the first close lies at least
    // two places after the first open, then copies the text between pairs, searching each next
    // open and close from just past the last close; only the first pair must hold something. For
    // "a (x) b (y) c" it keeps "a ", " b " and " c", giving "a  b  c".
    const auto plain = [](const QString& s, const QString& open, const QString& close) {
        const qsizetype o = s.indexOf(open), c = s.indexOf(close);
        if (open.isEmpty() || close.isEmpty() || o < 0 || c < 0 || c < o + 2) return s;
        QString out;
        qsizetype from = 0, at = o, end = c;
        while (at >= 0 && end > at) {
            out += s.mid(from, at - from);
            from = end + close.size();
            at = s.indexOf(open, from);
            end = s.indexOf(close, from);
        }
        return out + s.mid(from);
    };
    const struct {
        QString alphabet, open, close;
        int longest;
    } kinds[] = {{"()a ", "(", ")", 7}, {"<>a", "<<", ">>", 8}};
    for (const auto& k : kinds)
        for (int length = 0; length <= k.longest; ++length) {
            int total = 1;
            // total is the alphabet size raised to the length; for length 0 it stays 1, the empty
            // text.
            for (int i = 0; i < length; ++i) total *= int(k.alphabet.size());
            for (int code = 0; code < total; ++code) {
                QString text;
                // code is read as a number in base alphabet size, lowest digit first, so each code
                // from 0 to total-1 gives a distinct text.
                for (int i = 0, c = code; i < length; ++i, c /= int(k.alphabet.size()))
                    text += k.alphabet[c % k.alphabet.size()];
                QString got = text;
                RemoveEnclosed(got, k.open, k.close);
                // ASSERT stops at the first disagreement, printing the quoted text that caused it.
                ASSERT_EQ(got, plain(text, k.open, k.close)) << '"' << text.toStdString() << '"';
            }
        }
}

TEST(TextHelpers, EnclosingGroupAndJsonValue) {
    const QString t = "a [b c] d [e]";
    // Positions are 1-based: 4 is the 'b' inside the first group, whose text including brackets
    // comes back.
    EXPECT_EQ(GetEnclosingGroup(t, '[', 4, ']'), "[b c]");
    EXPECT_EQ(GetEnclosingGroup(t, '[', 3, ']'), ""); // at the first open
    EXPECT_EQ(GetEnclosingGroup(t, '[', 0, ']'), "");
    EXPECT_EQ(GetEnclosingGroup(t, '[', 12, ']'), "");             // after the first close
    EXPECT_EQ(GetEnclosingGroup("x (y) z", 'X', 4, ')'), "x (y)"); // the open character ignores case
    // The close character ignores case too: 'y' ends the group at 'Y'.
    EXPECT_EQ(GetEnclosingGroup("aXbYc", 'x', 3, 'y'), "XbY");

    const QString json = R"({"Error":"Bad Token","id":5,"message":"x"})";
    // Ignoring case lowers the returned value as well as matching the key; matching case needs the
    // key's own case and keeps the value's.
    EXPECT_EQ(GetJSONValue(json, "error", false), "bad token");
    EXPECT_EQ(GetJSONValue(json, "Error", true), "Bad Token");
    EXPECT_EQ(GetJSONValue(json, "error", true), "");
    EXPECT_EQ(GetJSONValue(json, "id", false), ""); // a number is not a quoted member
    EXPECT_EQ(GetJSONValue(json, "absent", false), "");
}

TEST(TextHelpers, ReplacingRunsAgainOnItsOutputButNeverHangs) {
    struct Case {
        QString text, search, replacement, expected;
    };
    // Replacement repeats on its own output: "aaa" becomes "ba", and each pass over the ampersand
    // text unwraps one level until "&" is left. An empty search leaves the text.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"&amp;amp;amp;", "&amp;", "&", "&"},
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"xaabby", "ab", "", "xy"},
        {"none", "", "x", "none"},
        // a replacement holding its search text is applied once instead of forever
        {"a-b", "-", "--", "a--b"},
        {"aXa", "a", "ab", "abXab"},
        {"aa", "a", "a", "aa"},
    };
    for (const Case& c : cases) {
        QString s = c.text;
        ReplaceAll(s, c.search, c.replacement);
        EXPECT_EQ(s, c.expected) << c.text.toStdString() << " / " << c.search.toStdString();
        // The copying form must agree with the in-place one on every case.
        EXPECT_EQ(ReplacedAll(c.text, c.search, c.replacement), c.expected);
    }
    QString s = "a-b-c";
    // Only the first occurrence is replaced.
    ReplaceFirst(s, "-", "+");
    EXPECT_EQ(s, "a+b-c");

    struct CharCase {
        QString text, search, replacement, expected;
    };
    // Only the first character of each text is used: "/x" puts "/", and "ab" by "b" turns each 'a'
    // into 'b'; an empty search or replacement leaves the text as it is.
    const CharCase charCases[] = {{"a\\b\\c", "\\", "/x", "a/b/c"},
                                  {"aab", "ab", "b", "bbb"},
                                  {"same", "a", "a", "same"},
                                  {"keep", "e", "", "keep"},
                                  {"keep", "", "x", "keep"}};
    for (const CharCase& c : charCases) {
        QString t = c.text;
        ReplaceChar(t, c.search, c.replacement);
        EXPECT_EQ(t, c.expected) << c.text.toStdString();
    }
}

} // namespace

namespace {

// Callers write plain "" literals, u"" literals and QStrings alike.
TEST(TextHelpers, AcceptEveryKindOfTextArgument) {
    const QString s = "Episode 12";
    // Pos is 1-based: "12" starts at 9 in "Episode 12".
    EXPECT_EQ(Pos("12", s), 9);
    EXPECT_EQ(Pos(u"12", s), 9);
    EXPECT_TRUE(InStr("Ep", s) && InStrNoCase("EP", s) && InStrNoCase(u"EP", u"ep"));
    // PosNoCase finds "EPI" at 1 and the only blank is at 8, so the sum is 9.
    EXPECT_EQ(PosNoCase("EPI", s) + LastCharPos(" ", s), 1 + 8);
    // s.mid(8) is "12" as a QString, so each argument kind meets IsNumeric.
    EXPECT_TRUE(IsNumeric("12") && IsNumeric(u"12") && IsNumeric(s.mid(8)));
    EXPECT_TRUE(BitToBool("1", false));
    // strToIntDef reads "$" as hex, giving 16, and falls back to its default -1 for "x": 16 - 1 =
    // 15.
    EXPECT_EQ(strToIntDef("$10", -1) + strToIntDef(u"x", -1), 15);
}

} // namespace
