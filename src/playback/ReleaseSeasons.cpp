#include "playback/ReleaseSeasons.h"

#include <array>
#include <string_view>

#include "playback/ReleaseScripts.h"

using namespace ReleaseRules;

namespace {

inline char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

inline bool asciiAlnum(char16_t c) {
    const char16_t f = fold(c);
    return (c >= u'0' && c <= u'9') || (f >= u'a' && f <= u'z');
}

// `w` is the lower-case ASCII word `t`, case ignored.
bool is(QStringView w, std::u16string_view t) {
    if (w.size() != qsizetype(t.size()))
        return false;
    for (qsizetype i = 0; i < w.size(); ++i)
        if (fold(w[i].unicode()) != t[size_t(i)])
            return false;
    return true;
}

bool startsWith(QStringView w, std::u16string_view t) {
    return w.size() >= qsizetype(t.size()) && is(w.left(qsizetype(t.size())), t);
}

bool allDigits(QStringView w) {
    return !w.isEmpty() && std::all_of(w.begin(), w.end(), isDigit);
}

bool allDigitsOrNone(QStringView w) { return std::all_of(w.begin(), w.end(), isDigit); }

// A season's or a part's number of one or two digits ("2", "02"); 0 for any other word.
int smallNumber(QStringView w) {
    if (w.size() > 2 || !allDigits(w))
        return 0;
    return valueOf(w);
}

int romanNumber(QStringView w) {
    static constexpr std::u16string_view romans[] = {u"i", u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix", u"x"};
    // (most words are too long, or start with another letter)
    if (w.size() > 4 || (fold(w[0].unicode()) != u'i' && fold(w[0].unicode()) != u'v' && fold(w[0].unicode()) != u'x'))
        return 0;
    for (size_t k = 0; k < std::size(romans); ++k)
        if (is(w, romans[k]))
            return int(k) + 1;
    return 0;
}

// "2nd", "3rd", "21st", "Second": the number an ordinal gives, 0 for any other word.
int ordinalNumber(QStringView w) {
    if (w.size() >= 3 && w.size() <= 4 && isDigit(w[0])) {
        const qsizetype lead = isDigit(w[1]) ? 2 : 1;
        const QStringView end = w.mid(lead);
        if (is(end, u"st") || is(end, u"nd") || is(end, u"rd") || is(end, u"th"))
            return smallNumber(w.left(lead));
        return 0;
    }
    static constexpr std::u16string_view words[] = {u"first",   u"second", u"third", u"fourth", u"fifth",
                                                    u"sixth",   u"seventh", u"eighth", u"ninth", u"tenth"};
    if (w.size() < 5 || w.size() > 7)
        return 0;
    for (size_t k = 0; k < std::size(words); ++k)
        if (is(w, words[k]))
            return int(k) + 1;
    return 0;
}

// The words that name a season or a part before its number ("Season 2", "Staffel 2", "Part 2"), in
// every language the reader knows: the one place a new spelling goes. Marks are looked for
// (`mayHoldSeasonMark`) and read (`takeSeasonMarks`) by these words alone, and a word glued to its
// number counts as well ("Season2", "Saison02"). (A new word's first letter goes into
// `MarkFirstLetters`; "S2" and the ordinals are read apart.)
struct MarkWord {
    std::u16string_view word;
    bool part; // a part's or a cour's, else a season's
};
constexpr MarkWord MarkWords[] = {
    {u"season", false},    {u"saison", false}, {u"staffel", false}, {u"temporada", false}, {u"stagione", false},
    {u"sezon", false},     {u"series", false}, {u"part", true},     {u"cour", true},
};
constexpr char16_t MarkFirstLetters[] = {u's', u't', u'p', u'c'};
static_assert(std::all_of(std::begin(MarkWords), std::end(MarkWords), [](const MarkWord& m) {
    return std::find(std::begin(MarkFirstLetters), std::end(MarkFirstLetters), m.word[0]) != std::end(MarkFirstLetters);
}));

// The mark word that begins `w` (a word of ASCII letters and digits) and is followed in it by
// digits only, or null: "Season", "staffel02".
const MarkWord* markWordOf(QStringView w) {
    for (const MarkWord& m : MarkWords)
        if (startsWith(w, m.word) && allDigitsOrNone(w.mid(qsizetype(m.word.size()))))
            return &m;
    return nullptr;
}

// A word that numbers the episode ("Ep05", "E05", "Episode6", "S01E05", "2x05"), or that names it
// before its number ("Ep", "Episode").
bool episodeWord(QStringView w, bool numberFollows) {
    if ((is(w, u"ep") || is(w, u"eps") || is(w, u"episode")) && numberFollows)
        return true;
    for (const std::u16string_view prefix : {std::u16string_view(u"episode"), std::u16string_view(u"ep"),
                                             std::u16string_view(u"e")})
        if (w.size() > qsizetype(prefix.size()) && startsWith(w, prefix) && w.size() - qsizetype(prefix.size()) <= 4 &&
            allDigits(w.mid(qsizetype(prefix.size()))))
            return true;
    if (fold(w[0].unicode()) == u's') {
        qsizetype e = 1;
        while (e < w.size() && isDigit(w[e]))
            ++e;
        return e > 1 && e <= 3 && e + 1 < w.size() && fold(w[e].unicode()) == u'e' && allDigits(w.mid(e + 1));
    }
    if (isDigit(w[0])) {
        const qsizetype x = isDigit(w.size() > 1 ? w[1] : QChar()) ? 2 : 1;
        return x < w.size() && fold(w[x].unicode()) == u'x' && w.size() - x - 1 >= 2 && w.size() - x - 1 <= 4 &&
               allDigits(w.mid(x + 1));
    }
    return false;
}

// A CJK count of seasons or parts in `v` whose last character stands at `at` ("第2期", "2期", "第二季",
// "第2部", "第2クール", "第2シーズン"), or that starts there ("シーズン2"): the mark's start in `from`, its
// end in `to`, and its number in `season` or `part`. "季" and "部" need their "第" ("四季", "全部"); "2期"
// is a season as "第2期" is, and so is "二期" standing as a word of its own (not "一期一会").
bool cjkMarkAt(QStringView v, qsizetype at, qsizetype& from, qsizetype& to, int& season, int& part) {
    static constexpr std::u16string_view cour = u"\u30AF\u30FC\u30EB", seasonWord = u"\u30B7\u30FC\u30BA\u30F3";
    const qsizetype n = v.size();
    const char16_t c = v[at].unicode();
    qsizetype end = at + 1;
    if (c == cour[0] || c == seasonWord[0]) {
        const std::u16string_view word = c == cour[0] ? cour : seasonWord;
        if (v.mid(at, qsizetype(word.size())) != QStringView(word))
            return false;
        end = at + qsizetype(word.size());
    } else if (c != 0x671F && c != 0x5B63 && c != 0x90E8) { // 期, 季, 部
        return false;
    }
    qsizetype k = at;
    while (k > 0 && isCjkNumeralChar(v[k - 1]))
        --k;
    const bool counted = k > 0 && v[k - 1] == QChar(0x7B2C); // 第
    if (k == at && c == seasonWord[0] && !counted) { // "シーズン2"
        qsizetype b = end;
        while (b < n && v[b] == Blank)
            ++b;
        qsizetype e = b;
        while (e < n && isCjkNumeralChar(v[e]) && v[e].unicode() < 0x4E00)
            ++e;
        const int number = cjkNumeralValue(v.mid(b, e - b));
        if (number < 1 || number > 99)
            return false;
        from = at;
        to = e;
        season = number;
        return true;
    }
    if (k == at)
        return false;
    const QStringView number = v.mid(k, at - k);
    const bool digits = std::all_of(number.begin(), number.end(), [](QChar d) { return d.unicode() < 0x4E00; });
    if (!counted && (c == 0x5B63 || c == 0x90E8 || c == seasonWord[0]))
        return false;
    if (!counted && !digits &&
        !((k == 0 || !v[k - 1].isLetterOrNumber()) && (end == n || !v[end].isLetterOrNumber())))
        return false;
    const int value = cjkNumeralValue(number);
    if (value < 1 || value > 99)
        return false;
    from = counted ? k - 1 : k;
    to = end;
    (c == 0x90E8 || c == cour[0] ? part : season) = value;
    return true;
}

} // namespace

namespace ReleaseRules {

int titleWordNumber(QStringView w) {
    if (w.isEmpty())
        return 0;
    if (allDigits(w))
        return w[0] == u'0' || w.size() > 2 ? 0 : valueOf(w);
    if (const int r = romanNumber(w))
        return r;
    return ordinalNumber(w);
}

// True when the text may hold a mark: a word "S2" or "S02", or one of `MarkWords` starting a word
// (any case), or a character a CJK mark ends or starts with. Most names hold none, and only the
// places holding a mark word's first letter or a character beyond ASCII are read.
static bool mayHoldSeasonMark(QStringView v) {
    const char16_t* const p = v.utf16();
    const qsizetype n = v.size();
    return anyLetterAt(v, MarkFirstLetters, 0x3000, [&](qsizetype i) {
        const char16_t c = p[i];
        if (c >= 0x3000)
            return c == 0x671F || c == 0x5B63 || c == 0x90E8 || c == 0x30AF || c == 0x30B7; // 期 季 部 ク シ
        if (i > 0 && asciiAlnum(p[i - 1]))
            return false; // not a word's start
        qsizetype e = i + 1;
        while (e < n && asciiAlnum(p[e]) && e - i <= 12)
            ++e;
        const QStringView w = v.mid(i, e - i);
        return (fold(c) == u's' && w.size() >= 2 && w.size() <= 3 && allDigits(w.mid(1))) || markWordOf(w);
    });
}

void takeSeasonMarks(QString& s, SeasonMarks& marks, bool alone) {
    if (!mayHoldSeasonMark(s))
        return;
    const qsizetype n = s.size();
    QStringView v(s); // (taken again after a mark is blanked: the text may then be copied)
    const auto blank = [&](qsizetype from, qsizetype to) {
        QChar* const d = s.data();
        for (qsizetype k = from; k < to; ++k)
            d[k] = Blank;
        v = QStringView(s);
    };
    const auto skipBlanksAndDots = [&](qsizetype k) {
        while (k < n && (v[k] == Blank || v[k] == u'.'))
            ++k;
        return k;
    };
    // The word that starts at `k`: its end, or `k` when no ASCII word starts there.
    const auto wordEnd = [&](qsizetype k) {
        while (k < n && asciiAlnum(v[k].unicode()))
            ++k;
        return k;
    };
    // The season's or part's number in the word after `from` (digits or a Roman numeral; "0" or
    // "00" too), with its end in `to`; -1 when none follows, or when a count goes on from it ("Part
    // 1 of 2").
    const auto numberAfter = [&](qsizetype from, qsizetype& to) {
        const qsizetype b = skipBlanksAndDots(from);
        if (b == from || b >= n)
            return -1;
        const qsizetype e = wordEnd(b);
        if (e == b)
            return -1;
        const QStringView w = v.mid(b, e - b);
        const int number = isDigit(w[0]) ? (w.size() <= 2 && allDigits(w) ? valueOf(w) : -1) : romanNumber(w);
        if (number < 0 || (number == 0 && !isDigit(w[0])))
            return -1;
        if (const qsizetype next = skipBlanksAndDots(e); next > e && is(v.mid(next, wordEnd(next) - next), u"of"))
            return -1;
        to = e;
        return number;
    };
    const auto take = [&](int season, int part) {
        if (season > 0 && marks.season == 0)
            marks.season = season;
        if (part > 0 && marks.part == 0)
            marks.part = part;
    };
    // A CJK count of episodes ends at `at` ("第6話", "06集").
    const auto cjkEpisode = [&](qsizetype at) {
        const char16_t c = v[at].unicode();
        return (c == 0x8A71 || c == 0x8BDD || c == 0x96C6 || c == 0x56DE) && at > 0 && isCjkNumeralChar(v[at - 1]);
    };
    bool letterSeen = false;                 // a word of letters stands before (an "S2" after it is a season)
    qsizetype previous = -1, previousEnd = -1; // the last ASCII word
    bool previousAfterPart = false;          // it follows a " - " ("Show - 05 Season 2": the episode)
    bool afterPart = false;
    bool afterEpisode = false;               // an episode's number after a " - " stands before
    for (qsizetype i = 0; i < n;) {
        const char16_t c = v[i].unicode();
        if (c >= 0x2E80) {
            qsizetype from = 0, to = 0;
            int season = 0, part = 0;
            // (a mark ends with "期", "季" or "部", or starts "ク" or "シ")
            const bool markChar = c == 0x671F || c == 0x5B63 || c == 0x90E8 || c == 0x30AF || c == 0x30B7;
            if (markChar && cjkMarkAt(v, i, from, to, season, part)) {
                marks.cjkSeason = marks.cjkSeason || (season > 0 && marks.season == 0 && !afterEpisode);
                if (!afterEpisode)
                    take(season, part);
                blank(from, to);
                previous = -1;
                i = to;
                continue;
            }
            if (cjkEpisode(i))
                return; // later marks are the episode's
            letterSeen = letterSeen || v[i].isLetter();
            ++i;
            continue;
        }
        if (!asciiAlnum(c)) {
            if (c == PartMark) {
                // "Title - 06 - Level 2": an episode between two marks, followed by its own title
                qsizetype k = i + 1;
                while (k < n && v[k] == Blank)
                    ++k;
                const qsizetype digits = k;
                while (k < n && isDigit(v[k]))
                    ++k;
                const qsizetype e = k;
                while (k < n && v[k] == Blank)
                    ++k;
                const bool number = e > digits && e - digits <= 4 && (e == n || !asciiAlnum(v[e].unicode()));
                if (number && k < n && v[k] == QChar(PartMark))
                    return;
                // "Show - 14 Forever Part 2": the words after the episode are the episode's
                afterEpisode = afterEpisode || number;
                afterPart = true;
            } else if (c != Blank) {
                afterPart = false;
            }
            ++i;
            continue;
        }
        const qsizetype b = i, e = wordEnd(i);
        const QStringView w = v.mid(b, e - b);
        const char16_t f = fold(c);
        // (a word that is no mark: the next one is read after it)
        const auto passWord = [&] {
            previous = b;
            previousEnd = e;
            previousAfterPart = afterPart;
            afterPart = false;
            i = e;
        };
        // (a mark, an ordinal or an episode's word starts with one of these; most words do not)
        if (!isDigit(c) && f != u'e' && f != u'f' && f != u'n' &&
            std::find(std::begin(MarkFirstLetters), std::end(MarkFirstLetters), f) == std::end(MarkFirstLetters)) {
            letterSeen = true;
            passWord();
            continue;
        }
        int season = 0, part = 0;
        qsizetype end = e;
        bool zero = false; // a season numbered 0: the show's specials ("S00", "Season 0")
        if (f == u's' && w.size() >= 2 && w.size() <= 3 && allDigits(w.mid(1)) && (letterSeen || alone)) {
            season = smallNumber(w.mid(1));
            zero = season == 0;
        } else if (const MarkWord* m = markWordOf(w)) {
            const qsizetype glued = w.size() - qsizetype(m->word.size());
            const int number = glued == 0 ? numberAfter(e, end) : glued <= 2 ? valueOf(w.mid(w.size() - glued)) : -1;
            zero = number == 0 && !m->part;
            (m->part ? part : season) = std::max(number, 0);
        }
        if (zero) {
            marks.specials = marks.specials || !afterEpisode;
            blank(b, end);
            previous = -1;
            afterPart = false;
            i = end;
            continue;
        }
        // ("2nd Season", "Second Season 19": its episode 19; "Second Cour", but not "Third Part 6",
        // whose part is 6)
        if (season == 0 && part == 0 && w.size() >= 3)
            if (const int o = ordinalNumber(w); o > 0) {
                const qsizetype nb = skipBlanksAndDots(e);
                const QStringView next = v.mid(nb, wordEnd(nb) - nb);
                qsizetype numberEnd = 0;
                if (nb > e && is(next, u"season"))
                    season = o, end = nb + next.size();
                else if (nb > e && (is(next, u"part") || is(next, u"cour")) && numberAfter(nb + next.size(), numberEnd) < 0)
                    part = o, end = nb + next.size();
            }
        if (season == 0 && part == 0) {
            // (a word numbering the episode starts with "e", "s" or a digit)
            if (f == u'e' || f == u's' || isDigit(c)) {
                const qsizetype nb = skipBlanksAndDots(e);
                const qsizetype hash = nb < n && v[nb] == u'#' ? nb + 1 : nb;
                if (episodeWord(w, hash < n && isDigit(v[hash])))
                    return; // later marks are the episode's
            }
            letterSeen = letterSeen || !allDigits(w);
            passWord();
            continue;
        }
        // The word before, when only blanks or dots part it from the mark: a number of the title
        // ("Show 100 S01").
        if (previous >= 0 && skipBlanksAndDots(previousEnd) == b && !afterEpisode) {
            const QStringView before = v.mid(previous, previousEnd - previous);
            if (allDigits(before) && before.size() <= 4 && !previousAfterPart)
                keepDigits(s, previous, previousEnd);
        }
        if (!afterEpisode)
            take(season, part);
        blank(b, end);
        previous = -1;
        afterPart = false;
        i = end;
    }
}

QString SpacedSeasonMarks(const QString& text) {
    // (most titles hold no CJK character)
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; }))
        return text;
    QString out;
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype from = 0, to = 0;
        int season = 0, part = 0;
        if (text[i].unicode() < 0x2E80 || !cjkMarkAt(text, i, from, to, season, part) || from < at)
            continue;
        if (out.isNull())
            out.reserve(text.size() + 8);
        out += QStringView(text).mid(at, from - at);
        out += Blank;
        out += QStringView(text).mid(from, to - from);
        out += Blank;
        at = to;
        i = to - 1;
    }
    if (out.isNull())
        return text;
    out += QStringView(text).mid(at);
    return out;
}

} // namespace ReleaseRules
