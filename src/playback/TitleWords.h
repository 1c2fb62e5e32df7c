#pragma once
// The word-level helpers the title matchers share: number and ordinal words, the characters a
// key keeps, case-folded comparisons, and the words of a title that tell nothing apart.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <string>

namespace TitleWords {

// The words of the later seasons ("second season" is 2), and the numerals 2 to 9.
inline constexpr QStringView OrdinalWords[] = {u"second", u"third", u"fourth", u"fifth", u"sixth",
                                        u"seventh", u"eighth", u"ninth", u"tenth"};

inline constexpr QStringView Romans[] = {u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix"};

// True when `w` is one of `words`.
template <std::size_t N> bool isOneOf(QStringView w, const QStringView (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words), [&](QStringView m) { return w == m; });
}

// The number of "2nd", "3rd", "4th", "21st" whose digits `number` reads (0 when it reads none).
template <typename Number>
inline int ordinalOf(QStringView w, const Number& number) {
    if (w.size() < 3) return 0;
    const QStringView end = w.right(2);
    if (end != u"st" && end != u"nd" && end != u"rd" && end != u"th") return 0;
    return number(w.chopped(2));
}

inline bool allDigits(QStringView w) {
    return !w.isEmpty() && std::all_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number of a title's traits that reads as a year ("2011").
inline bool isYearNumber(const QString& n) { return n.size() == 4 && (n.startsWith(u"19") || n.startsWith(u"20")); }

inline bool isAlphaNumeric(char16_t u) {
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// A character the blank-free comparison keeps: a letter or a digit of any script (a character
// beyond the basic plane, kept as its two halves, counts as one).
inline bool isKeptChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128) return isAlphaNumeric(u);
    return c.isSurrogate() || c.isLetterOrNumber();
}

// True when `key` with only its blanks, letters and digits kept (reducedTitle), and without its
// blanks too when `dropBlanks`, equals `target`; compares without building the text.
inline bool reducesTo(QStringView key, QStringView target, bool dropBlanks) {
    qsizetype j = 0;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!(isKeptChar(c) || (u == u' ' && !dropBlanks))) continue;
        if (j >= target.size() || target[j] != c) return false;
        ++j;
    }
    return j == target.size();
}

// QStringView::startsWith, inline: most keys differ from `start` in their first character.
inline bool startsWithText(QStringView s, QStringView start) {
    const qsizetype n = start.size();
    return n <= s.size() &&
           (n == 0 || (s[0] == start[0] && std::char_traits<char16_t>::compare(s.utf16(), start.utf16(), size_t(n)) == 0));
}

// True when `key` reduced as above (blanks kept) starts with `start`.
inline bool reducedStartsWith(QStringView key, QStringView start) {
    qsizetype j = 0;
    for (const QChar c : key) {
        if (j == start.size()) return true;
        if (!(isKeptChar(c) || c == u' ')) continue;
        if (start[j] != c) return false;
        ++j;
    }
    return j == start.size();
}

inline char16_t foldAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// QStringView::compare(b, Qt::CaseInsensitive) == 0, with the ASCII characters compared inline:
// two ASCII characters that differ in more than case differ in every case folding, and most keys
// differ from a name in their first characters.
inline bool sameIgnoringCase(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype k = 0; k < a.size(); ++k) {
        const char16_t x = a[k].unicode(), y = b[k].unicode();
        if (x >= 128 || y >= 128) return a.mid(k).compare(b.mid(k), Qt::CaseInsensitive) == 0;
        if (foldAsciiLetter(x) != foldAsciiLetter(y)) return false;
    }
    return true;
}

QString numberText(QStringView digits);
// `text` as QString::toLower gives it. ASCII and the CJK and Hangul blocks, which have no case,
// are read here a character at a time; a text holding anything else is left to Qt's case tables,
// which cost far more a character (a long title is lower-cased by every matcher).
QString lowerCased(const QString& text);
QString reducedTitle(const QString& s);
bool hasLetter(QStringView s);
bool isParticle(QStringView w);
bool isMinorWord(QStringView w);
bool isMinorWordAt(QStringView w, bool last);
bool isTagWordAt(const QList<QStringView>& words, qsizetype i);
bool holdsWord(const QList<QStringView>& words, QStringView w);
bool coversDistinctiveWords(const QList<QStringView>& nameWords, QStringView key, bool shortOnly = false);
bool isOrdinalWord(QStringView w);
bool isEditionWord(QStringView w);
bool beyondLatin(QStringView w);
QString withoutYears(const QString& name);

} // namespace TitleWords
