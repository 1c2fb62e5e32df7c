#include "playback/TitleComparison.h"

#include <QVarLengthArray>

#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "core/Settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using namespace ReleaseRules;

namespace {

// The base letter of an accented Latin-1 letter ("è" -> "e"), 0 for any other character from
// 0xC0 to 0xFF: "Lumière" compares as "Lumiere" (a name often drops the accent), not as "Lumi re".
char16_t latinBaseLetter(char16_t u) {
    static const std::array<char16_t, 64> bases = [] {
        std::array<char16_t, 64> t{};
        for (char16_t c = 0xC0; c <= 0xFF; ++c) {
            const QString d = QChar(c).decomposition();
            if (!d.isEmpty() && d[0].unicode() < 128 && d[0].isLetter())
                t[c - 0xC0] = d[0].unicode();
        }
        return t;
    }();
    return u >= 0xC0 && u <= 0xFF ? bases[u - 0xC0] : 0;
}

} // namespace

namespace ReleaseRules {

QString cleanTitleChars(QStringView text) {
    // One pass: a character outside the kept set becomes a blank, blanks at both ends go and a
    // run of blanks becomes one.
    // An apostrophe inside a word joins it ("Kobayashi's", "Shin'ichi" read as "Kobayashis",
    // "Shinichi": names drop it as often as they keep it); elsewhere it is a quote.
    const auto apostrophe = [](char16_t u) { return u == u'\'' || u == 0x2019 || u == 0x02BC || u == u'`'; };
    const auto letter = [](QChar c) { return c.isLetter(); };
    QString out(text.size() + 2 * std::count(text.begin(), text.end(), QChar(0xD7)), Qt::Uninitialized);
    QChar* const o = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (apostrophe(u) || u == 0x2018) {
            const bool joins = apostrophe(u) && n > 0 && letter(o[n - 1]) && i + 1 < text.size() && letter(text[i + 1]);
            if (!joins && n > 0 && o[n - 1] != Blank)
                o[n++] = Blank;
            continue;
        }
        const bool kept = u >= 256 || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                          (u >= u'A' && u <= u'Z') || u == u'&' || u == u'!';
        if (u == 0xD7) { // "SPY×FAMILY" reads "SPY x FAMILY"
            if (n > 0 && o[n - 1] != Blank)
                o[n++] = Blank;
            o[n++] = QChar(u'x');
            o[n++] = Blank;
            continue;
        }
        if (kept)
            o[n++] = c;
        else if (const char16_t base = u >= 0xC0 ? latinBaseLetter(u) : 0)
            o[n++] = QChar(base);
        else if (n > 0 && o[n - 1] != Blank)
            o[n++] = Blank;
    }
    if (n > 0 && o[n - 1] == Blank)
        --n;
    out.truncate(n);
    return out;
}

} // namespace ReleaseRules

namespace {
// True when cleaning leaves `text` as it is: every character one that is kept as it stands, and
// each blank a single one between two of them (most names the matchers are given were cleaned
// already, and a long one costs much to clean again).
bool isCleanTitleText(QStringView text) {
    if (text.isEmpty()) return true;
    if (text.front() == Blank || text.back() == Blank) return false;
    const char16_t* const d = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = d[i];
        if (u >= 256) {
            if (u == 0x2019 || u == 0x02BC || u == 0x2018) return false;
        } else if (u == u' ') {
            if (d[i - 1] == u' ') return false;
        } else if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'&' ||
                     u == u'!')) {
            return false;
        }
    }
    return true;
}
} // namespace

QString CleanTitleChars(const QString& text) {
    if (isCleanTitleText(text)) return text;
    return cleanTitleChars(text);
}

namespace {

qsizetype joinedSize(const QStringList& words) {
    qsizetype n = 0;
    for (const QString& w : words)
        n += w.size();
    return n;
}

// The words joined without separators, on the stack for the usual short titles.
void joinInto(QVarLengthArray<QChar, 128>& out, const QStringList& words) {
    for (const QString& w : words)
        out.append(w.constData(), w.size());
}

// The two lists' words joined without separators are the same text (compared in place: the
// matchers call this for every entry of the list). The caller has compared the joined sizes.
bool joinedEqual(const QStringList& a, const QStringList& b) {
    qsizetype ia = 0, ib = 0, pa = 0, pb = 0;
    while (true) {
        while (ia < a.size() && pa == a[ia].size()) {
            ++ia;
            pa = 0;
        }
        while (ib < b.size() && pb == b[ib].size()) {
            ++ib;
            pb = 0;
        }
        if (ia == a.size() || ib == b.size())
            return ia == a.size() && ib == b.size();
        if (a[ia][pa++] != b[ib][pb++])
            return false;
    }
}

// QStringList::contains for the short word lists of titles: most words differ in length or in
// their first letter, which is checked before any character comparison.
bool hasWord(const QStringList& words, const QString& w) {
    const qsizetype n = w.size();
    for (const QString& x : words)
        if (x.size() == n && (n == 0 || (x.front() == w.front() && QStringView(x) == QStringView(w))))
            return true;
    return false;
}

} // namespace

// A word list as the comparison below reads it: its joined size, and its joined text when the
// caller made it beforehand (otherwise it is made on the stack when needed).
struct Words {
    const QStringList& list;
    qsizetype joinedSize;
    QStringView joined;
    const PreparedWords* prepared = nullptr;
    explicit Words(const QStringList& l) : list(l), joinedSize(::joinedSize(l)) {}
    Words(const QStringList& l, const WordListMarks& m) : list(l), joinedSize(m.joinedSize()) {}
    explicit Words(const PreparedWords& p)
        : list(p.words()), joinedSize(p.joinedSize()), joined(p.joined()), prepared(&p) {}
};

namespace {

// How many words of `counted` occur in `other`, found from the side of `other`: a word that no
// counted word can be (by its mark) is passed over at once, and each distinct word of `other`
// adds the counted words equal to it (the same sum as looking up each counted word).
qint32 countPresent(const PreparedWords& counted, const QStringList& other) {
    qint32 same = 0;
    for (qsizetype i = 0; i < other.size(); ++i) {
        const QString& x = other[i];
        if (!counted.mayHold(x))
            continue;
        bool repeated = false;
        for (qsizetype j = 0; j < i && !repeated; ++j)
            repeated = other[j] == x;
        if (repeated)
            continue;
        for (const QString& w : counted.words())
            same += w == x ? 1 : 0;
    }
    return same;
}

// Steps shared by both comparisons; `countFirst` counts the items of `a` that occur in `b`,
// otherwise the items of `b` that occur in `a`.
bool compareWords(const Words& wa, const Words& wb, qint32& count, bool countFirst) {
    const QStringList& a = wa.list;
    const QStringList& b = wb.list;
    if (a.size() == 1 && b.size() == 1) {
        if (a[0] != b[0])
            return false;
        count = 1;
        return true;
    }
    if (a.size() > 1 && b.size() > 1) {
        const Words& counted = countFirst ? wa : wb;
        const QStringList& other = countFirst ? b : a;
        qint32 same = 0;
        if (counted.prepared) {
            same = countPresent(*counted.prepared, other);
        } else {
            for (const QString& w : counted.list)
                same += hasWord(other, w) ? 1 : 0;
        }
        if (same > 1) {
            count = same;
            return true;
        }
        if (a.size() != b.size() || wa.joinedSize < 10 || wb.joinedSize < 10)
            return false;
        QVarLengthArray<QChar, 128> ja, jb;
        QStringView va = wa.joined, vb = wb.joined;
        if (va.isNull()) {
            joinInto(ja, a);
            va = QStringView(ja.data(), ja.size());
        }
        if (vb.isNull()) {
            joinInto(jb, b);
            vb = QStringView(jb.data(), jb.size());
        }
        return InStrNoCase(vb, va) || InStrNoCase(va, vb);
    }
    if (wa.joinedSize != wb.joinedSize || !joinedEqual(a, b))
        return false;
    count = static_cast<qint32>(std::max(a.size(), b.size()));
    return true;
}

QStringList wordsOf(const QString& s) {
    QStringList words;
    SplitToList(words, Blank, asciiLower(s));
    return words;
}

// Marks that tell two titles of one show apart where their words are the same ("Gintama'",
// "Gintama.", "Gintama°", "Himitsu*", "Kokurasetai?", "Days!!"): the comparison keys drop most of
// them.
bool isTitleMark(QChar c, bool dotted) {
    switch (c.unicode()) {
    case u'.':
        return !dotted;
    case u'\'':
    case u'\u2019':
    case u'\u00B0':
    case u'*':
    case u'?':
    case u'!':
    case u'#':
    // the notes, stars and hearts some titles carry as their own spelling ("Title♪♪")
    case u'\u2605':
    case u'\u2606':
    case u'\u2661':
    case u'\u2665':
    case u'\u266A':
    case u'\u266B':
        return true;
    default:
        return false;
    }
}

// A dotted name joins its words by dots ("Show.Name.S01E05", "[G].Show.~name~.01"): two dots or
// more between a word and what follows, and no fewer than its blanks.
bool isDottedName(QStringView t) {
    qsizetype dots = 0, blanks = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == Blank)
            ++blanks;
        if (t[i] != u'.' || i == 0 || i + 1 >= t.size() || !t[i - 1].isLetterOrNumber())
            continue;
        const QChar next = t[i + 1];
        if ((next.isLetterOrNumber() && !(isDigit(t[i - 1]) && isDigit(next))) || next == u'~' || next == u'-' ||
            next == u'[' || next == u'(')
            ++dots;
    }
    return dots >= 2 && dots >= blanks;
}

} // namespace

bool IsTitleMark(QChar c) { return isTitleMark(c, false); }

MarkedWords MarkedWordsOf(const QString& text) {
    MarkedWords out;
    const QString t = text.toLower();
    const bool dotted = isDottedName(t);
    const auto mark = [dotted](QChar c) { return isTitleMark(c, dotted); };
    const qsizetype n = t.size();
    quint64 key = 0xCBF29CE484222325ull;
    for (qsizetype i = 0; i < n;) {
        if (!t[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && t[i].isLetterOrNumber())
            ++i;
        out.words << t.mid(start, i - start);
        out.wordMarks |= wordMark(QStringView(t).mid(start, i - start));
        for (qsizetype k = start; k < i; ++k)
            key = (key ^ t[k].unicode()) * 0x100000001B3ull;
        key = (key ^ 0x20) * 0x100000001B3ull;
        qsizetype j = i;
        while (j < n && mark(t[j]))
            ++j;
        // ("!" stays the word's even before the next one: "Durarara!!x2")
        const bool ends = j > i && (j == n || !t[j].isLetterOrNumber() ||
                                    std::all_of(t.begin() + i, t.begin() + j, [](QChar c) { return c == u'!'; }));
        // a mark standing alone after the word, as a word of the title ("Doremi # - 12"), not
        // one that leads a number ("Show # 12", "Show #12")
        if (j == i) {
            qsizetype b = i;
            while (b < n && t[b] == Blank)
                ++b;
            qsizetype m = b;
            while (m < n && mark(t[m]))
                ++m;
            qsizetype after = m;
            while (after < n && t[after] == Blank)
                ++after;
            if (b > i && m > b && (after == n || !t[after].isLetterOrNumber())) {
                out.marks << t.mid(b, m - b);
                i = m;
                continue;
            }
        }
        out.marks << (ends ? t.mid(i, j - i) : QString());
        if (ends)
            i = j;
    }
    out.key = key;
    return out;
}

QString FoldedTitleKey(QStringView key) {
    QString out;
    out.reserve(key.size());
    const auto vowel = [](QChar c) {
        return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
    };
    for (QStringView w : key.tokenize(Blank, Qt::SkipEmptyParts)) {
        if (w == u"wo")
            w = u"o";
        // (a numeral stays as it is: "II" is not "III")
        if (std::all_of(w.begin(), w.end(), [](QChar c) { return c == u'i' || c == u'v' || c == u'x'; })) {
            out += w;
            continue;
        }
        for (qsizetype i = 0; i < w.size(); ++i) {
            const QChar c = w[i];
            if (c == u'!')
                continue;
            const QChar before = out.isEmpty() ? QChar() : out.back();
            // a vowel doubled, "ou"; an "h" lengthening an "o" before a consonant or the end
            if ((vowel(c) && c == before) || (c == u'u' && before == u'o') ||
                (c == u'h' && before == u'o' && (i + 1 == w.size() || !vowel(w[i + 1]))))
                continue;
            out += c;
        }
    }
    return out;
}

bool MatchWords(const QString& a, const QString& b, qint32& count) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QStringList wa = wordsOf(a);
    const QStringList wb = wordsOf(b);
    if (wa.isEmpty() || wb.isEmpty())
        return false;
    return compareWords(Words(wa), Words(wb), count, true);
}

bool MatchWordLists(const QStringList& a, const QStringList& b, qint32& count) {
    const Words wa(a), wb(b);
    if (wa.joinedSize == 0 || wb.joinedSize == 0)
        return false;
    return compareWords(wa, wb, count, false);
}

quint64 charMarks(QStringView text) {
    // ASCII letters (either case) and digits each have a bit of their own; the rest share the
    // remaining bits.
    static constexpr auto bits = [] {
        std::array<quint8, 128> t{};
        for (unsigned c = 0; c < 128; ++c)
            t[c] = quint8(36 + c % 28);
        for (unsigned c = 0; c < 26; ++c)
            t['a' + c] = t['A' + c] = quint8(c);
        for (unsigned c = 0; c < 10; ++c)
            t['0' + c] = quint8(26 + c);
        return t;
    }();
    quint64 m = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        m |= quint64(1) << (c < 128 ? bits[c] : 36 + c % 28);
    }
    return m;
}

PreparedWords::PreparedWords(const QStringList& words) : words_(words) {
    joined_.reserve(::joinedSize(words));
    for (const QString& w : words) {
        joined_ += w;
        const quint64 m = wordMark(w);
        repeatedMarks_ |= marks_ & m;
        marks_ |= m;
    }
    chars_ = charMarks(joined_);
}

WordListMarks::WordListMarks(const QStringList& words) : source_(words) {
    for (const QString& w : words) {
        joinedSize_ += w.size();
        marks_ |= wordMark(w);
        chars_ |= charMarks(w);
    }
}

bool MatchWordLists(const QStringList& a, const PreparedWords& b, qint32& count) {
    const Words wa(a), wb(b);
    if (wa.joinedSize == 0 || wb.joinedSize == 0)
        return false;
    return compareWords(wa, wb, count, false);
}

bool MatchWordLists(const QStringList& a, const WordListMarks& marksOfA, const PreparedWords& b, qint32& count) {
    if (!marksOfA.describes(a))
        return MatchWordLists(a, b, count);
    // What compareWords needs for a match, read from the marks alone: most lists fail it, and
    // compareWords leaves the count as it was when it answers false.
    const qsizetype na = a.size(), nb = b.words().size();
    const qsizetype ja = marksOfA.joinedSize(), jb = b.joinedSize();
    if (ja == 0 || jb == 0)
        return false;
    if (na > 1 && nb > 1) {
        // Two or more shared words, or else the joined texts within each other (for lists of
        // as many words): the shorter text has no character mark that the longer one lacks.
        const bool containable = na == nb && ja >= 10 && jb >= 10 &&
                                 ((ja <= jb && (marksOfA.chars() & ~b.chars()) == 0) ||
                                  (jb <= ja && (b.chars() & ~marksOfA.chars()) == 0));
        if (!containable && !b.maySharePair(marksOfA.marks()))
            return false;
    } else if (na == 1 && nb == 1) {
        if ((marksOfA.marks() & b.marks()) == 0)
            return false;
    } else if (ja != jb || marksOfA.chars() != b.chars()) {
        return false; // the joined texts are the same text
    }
    return compareWords(Words(a, marksOfA), Words(b), count, false);
}
