#include "playback/PluginRecognition.h"

#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/MALApi.Vars.h"
#include "listservice/MalSearch.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/PluginMangaList.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginNowPlaying.h"
#include "playback/players.h"

void ParseMalTagId(const QString& name, NameEpSet& r) {
    r.Ep = QStringLiteral("-1");
    const qsizetype close = Pos(u"#]", name);
    if (!InStrNoCase(u"[MID#", name) || close == 0 || Pos(u"[MID#", name) > close) return;
    QString t = CopyFrom(name, PosNoCase(u"[mid#", name) + 1); // from "MID#" on
    const qsizetype end = Pos(u"#]", t);
    r.TagID = QLatin1Char('[') + Copy(t, 1, end + 1);
    t = Copy(t, 5, end - 4); // "<id>#<episode>#"
    const qsizetype idEnd = Pos(u"#", t);
    const QString idText = Copy(t, 1, idEnd - 1);
    const std::optional<qint64> id =
        IsNumeric(idText) ? parseInteger(idText, 0, std::numeric_limits<qint32>::max()) : std::nullopt;
    if (!id) return;
    r.AnimeID = static_cast<qint32>(*id);
    t.remove(0, idEnd);
    const QString ep = Copy(t, 1, Pos(u"#", t) - 1);
    r.Ep = IsNumeric(ep) ? ep : QStringLiteral("-1");
}

bool RemoveMalTag(QString& Name) {
    NameEpSet tag;
    ParseMalTagId(Name, tag);
    if (tag.Ep == QLatin1String("-1") || tag.TagID.isEmpty() || !InStrNoCase(tag.TagID, Name)) return false;
    RemoveText(Name, tag.TagID, true);
    return true;
}

bool NextSeasonVariant(QString& s) {
    static const QString k2nd = QStringLiteral(" 2nd"), kS2 = QStringLiteral(" s2"),
                         k2ndSeason = QStringLiteral(" 2nd season"), kSeason2 = QStringLiteral(" season 2"),
                         kSecondSeason = QStringLiteral(" second season");
    if (s.size() > 3 && s.endsWith(k2nd)) {
        s.replace(k2nd, kS2);
    } else if (s.contains(kS2, Qt::CaseInsensitive)) {
        s.replace(kS2, k2ndSeason);
    } else if (s.contains(k2ndSeason)) {
        s.replace(k2ndSeason, kSeason2);
    } else if (s.contains(kSeason2)) {
        s.replace(kSeason2, kSecondSeason);
    } else {
        return false;
    }
    return true;
}

namespace {
// The words of the later seasons ("second season" is 2), and the numerals 2 to 9.
constexpr QStringView OrdinalWords[] = {u"second", u"third", u"fourth", u"fifth", u"sixth",
                                        u"seventh", u"eighth", u"ninth", u"tenth"};
constexpr QStringView Romans[] = {u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix"};

// True when `w` is one of `words`.
template <std::size_t N> bool isOneOf(QStringView w, const QStringView (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words), [&](QStringView m) { return w == m; });
}

// The number of "2nd", "3rd", "4th", "21st" whose digits `number` reads (0 when it reads none).
template <typename Number>
int ordinalOf(QStringView w, const Number& number) {
    if (w.size() < 3) return 0;
    const QStringView end = w.right(2);
    if (end != u"st" && end != u"nd" && end != u"rd" && end != u"th") return 0;
    return number(w.chopped(2));
}
} // namespace

int NamedSeason(QStringView lower) {
    QList<QStringView> words;
    for (QStringView w : lower.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    const auto number = [](QStringView w) {
        if (w.isEmpty() || w.size() > 3) return 0;
        for (QChar c : w)
            if (c < u'0' || c > u'9') return 0;
        return w.toInt();
    };
    // "2nd", "3rd", "4th", "21st": the number, else 0.
    const auto ordinal = [&](QStringView w) { return ordinalOf(w, number); };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        const bool seasonFollows = i + 1 < words.size() && words[i + 1] == u"season";
        if (w.size() >= 2 && w.front() == u's' && number(w.mid(1)) > 0) return number(w.mid(1));
        if (w == u"season" && i + 1 < words.size() && number(words[i + 1]) > 0) return number(words[i + 1]);
        if (ordinal(w) > 0 && (seasonFollows || i + 1 == words.size()) && i > 0) return ordinal(w);
        if (seasonFollows)
            for (int k = 0; k < 9; ++k)
                if (w == OrdinalWords[k]) return k + 2;
        if (i > 0 && (w == u"ii" || w == u"iii" || w == u"iv")) return w == u"ii" ? 2 : w == u"iii" ? 3 : 4;
        if (const int cjk = CjkSeasonNumber(w); cjk > 1) return cjk;
    }
    return 0;
}

namespace {
// Kind marks of a title word, one bit each; 0 for any other word.
quint32 KindOf(QStringView w) {
    // (most words are no kind: their first letter or their length tells at once)
    if (w.size() < 2 || w.size() > 11) return 0;
    switch (w[0].unicode()) {
    case u'o': case u's': case u'p': case u'm': case u'f': case u'g': case u'r': case u'z': case u'n': case u'c':
        break;
    default:
        return 0;
    }
    static constexpr struct {
        QStringView word;
        quint32 kind;
    } kinds[] = {
        {u"ova", TitleTraits::Ova},         {u"oav", TitleTraits::Ova},        {u"oad", TitleTraits::Ova},
        {u"ovas", TitleTraits::Ova},        {u"ona", TitleTraits::Ona},        {u"sp", TitleTraits::Special},
        {u"sps", TitleTraits::Special},     {u"special", TitleTraits::Special}, {u"specials", TitleTraits::Special},
        {u"pv", TitleTraits::Preview},      {u"pilot", TitleTraits::Pilot},    {u"movie", TitleTraits::Movie},
        {u"film", TitleTraits::Movie},      {u"gekijouban", TitleTraits::Movie}, {u"recap", TitleTraits::Recap},
        {u"zoku", TitleTraits::Sequel},     {u"shin", TitleTraits::NewSeries},    {u"gaiden", TitleTraits::SideStory},
        {u"nikki", TitleTraits::SideStory}, {u"petit", TitleTraits::SideStory}, {u"chibi", TitleTraits::SideStory},
        {u"soushuuhen", TitleTraits::Recap},
    };
    for (const auto& k : kinds)
        if (w == k.word) return k.kind;
    return 0;
}

// The kind an entry's media type tells (its word in the list service's type table): a film, an
// OVA, a special, a web series; 0 for a TV series. (The table is read once per type.)
quint32 entryKindOf(const TAnime& e) {
    static const std::array<quint32, 16> kinds = [] {
        std::array<quint32, 16> k{};
        for (int type = 0; type < 16; ++type)
            k[type] = KindOf(MALAnimeTypes.toWord(type));
        return k;
    }();
    return e.series_type >= 0 && e.series_type < 16 ? kinds[e.series_type] : KindOf(MALAnimeTypes.toWord(e.series_type));
}

// The key's traits with the entry's kind where its title names none and the name names that
// one: "Show OVA" is the list's OVA "Show: Night of the Turning", "Show Movie" its film.
TitleTraits withEntryKind(TitleTraits key, const TAnime& e, quint32 nameKinds) {
    const quint32 entryKind = entryKindOf(e);
    if (key.kinds == 0 && nameKinds != 0 && entryKind == nameKinds)
        key.kinds = nameKinds;
    // A one-episode film whose title says it is one ("Show (Movie)", "Show Movie: Subtitle") is
    // named by a film's file as often without the word.
    else if (nameKinds == 0 && key.kinds == TitleTraits::Movie && entryKind == TitleTraits::Movie &&
             e.series_episodes == 1)
        key.kinds = 0;
    return key;
}

bool allDigits(QStringView w) {
    return !w.isEmpty() && std::all_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number word without its leading zeros ("08" is 8, "00" is 0).
QString numberText(QStringView digits) {
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == u'0')
        ++i;
    return digits.mid(i).toString();
}
} // namespace

TitleTraits TitleTraitsOf(QStringView lower) {
    TitleTraits t;
    // Words: runs of ASCII letters and digits and of characters beyond ASCII.
    QVarLengthArray<QStringView, 16> words;
    for (qsizetype i = 0; i < lower.size();) {
        const auto inWord = [&](qsizetype k) {
            const char16_t u = lower[k].unicode();
            return u >= 128 || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z');
        };
        while (i < lower.size() && !inWord(i))
            ++i;
        const qsizetype start = i;
        while (i < lower.size() && inWord(i))
            ++i;
        if (i > start) words.append(lower.mid(start, i - start));
    }
    // The numbers given by a season mark ("s2", "season 2", "2nd season") and by other words of
    // the title ("Major 2nd", "Show 2"); a numeral ("II") is a season's own name, and two names
    // may give it twice ("Show II | Show Season 2").
    enum class By { SeasonMark, TitleWord, Numeral };
    QStringList seasonMarked, titleWords;
    const auto add = [&](const QString& n, By by = By::TitleWord) {
        if (!t.numbers.contains(n)) t.numbers.append(n);
        if (by == By::Numeral) return;
        QStringList& into = by == By::SeasonMark ? seasonMarked : titleWords;
        if (!into.contains(n)) into.append(n);
    };
    const auto seasonIf = [](bool mark) { return mark ? By::SeasonMark : By::TitleWord; };
    // A season number; the first season is no number of the title ("s1", "1st season").
    const auto addSeason = [&](QStringView digits, bool seasonMark) {
        const QString n = numberText(digits);
        if (n != u"1" && n != u"0") add(n, seasonIf(seasonMark));
    };
    const auto addPart = [&](QStringView digits) {
        const QString n = numberText(digits);
        if (n != u"1" && n != u"0") add(QLatin1Char('p') + n);
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        const bool seasonBefore = i > 0 && words[i - 1] == u"season";
        const bool seasonAfter = i + 1 < words.size() && words[i + 1] == u"season";
        if (const quint32 kind = KindOf(w)) {
            t.kinds |= kind;
            continue;
        }
        if (const int cjkSeason = CjkSeasonNumber(w); cjkSeason > 0) { // "第2期", "第二季"
            addSeason(QString::number(cjkSeason), true);
            continue;
        }
        if (allDigits(w)) {
            if (w.size() > 9) continue; // no number a title carries
            // "part 2", "cour 2": a part of a season, "p2" (the first part is none, as the
            // first season is)
            if (i > 0 && (words[i - 1] == u"part" || words[i - 1] == u"cour")) {
                addPart(w);
                continue;
            }
            if (seasonBefore)
                addSeason(w, true);
            else
                add(numberText(w));
            continue;
        }
        if (w == u"zero") {
            add(QStringLiteral("0"));
            continue;
        }
        // "s2", "s03": a season
        if (w.size() >= 2 && w.size() <= 3 && w[0] == u's' && allDigits(w.mid(1))) {
            addSeason(w.mid(1), true);
            continue;
        }
        // "2nd", "3rd", "21st": an ordinal, the first is no number
        if (w.size() >= 3 && w.size() <= 5 && allDigits(w.chopped(2))) {
            const QStringView end = w.right(2);
            if (end == u"st" || end == u"nd" || end == u"rd" || end == u"th") {
                if (i + 1 < words.size() && words[i + 1] == u"cour")
                    addPart(w.chopped(2));
                else
                    addSeason(w.chopped(2), seasonAfter);
                continue;
            }
        }
        // "ver2": a version of the title ("Ver2.0" and "Ver3.0" are two entries; a lone "v2" may
        // be the release's)
        if (w.size() > 3 && w.startsWith(u"ver") && allDigits(w.mid(3))) {
            add(QLatin1Char('v') + numberText(w.mid(3)));
            continue;
        }
        // "OVA2", "SP03": the kind and its number
        if (w.size() > 2) {
            qsizetype lead = 0;
            while (lead < w.size() && !(w[lead] >= u'0' && w[lead] <= u'9'))
                ++lead;
            if (lead >= 2 && lead < w.size() && allDigits(w.mid(lead))) {
                if (const quint32 kind = KindOf(w.left(lead))) {
                    t.kinds |= kind;
                    add(numberText(w.mid(lead)));
                    continue;
                }
            }
        }
        // any other word holding a digit ("r2", "x2", "lv3"): the title's own mark; a lone "v2"
        // may be the release's version
        if (w.size() <= 6 && std::any_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
            !(w[0] == u'v' && allDigits(w.mid(1)))) {
            add(w.toString());
            continue;
        }
        // "Second Season", and an ordinal naming any other stage of the title ("Fifth Stage")
        if (seasonAfter || (i > 0 && i + 1 < words.size())) {
            bool ordinal = false;
            for (int k = 0; k < 9; ++k)
                if (w == OrdinalWords[k]) {
                    // (an ordinal word naming a stage of the title, "Fifth Plate", numbers it as a
                    // season does: a season mark giving it again repeats nothing)
                    add(QString::number(k + 2), seasonAfter ? By::SeasonMark : By::Numeral);
                    ordinal = true;
                }
            if (seasonAfter || ordinal) continue;
        }
        // "II", "III", "IV" after the first word; the later numerals only at the end (a lone "v"
        // or "x" inside a title is a word: "Spy x Family")
        for (int k = 0; k < 8; ++k)
            if (i > 0 && w == Romans[k] && (k < 3 || i + 1 == words.size() || seasonAfter)) {
                if (i > 0 && (words[i - 1] == u"part" || words[i - 1] == u"cour"))
                    add(QLatin1Char('p') + QString::number(k + 2));
                else
                    add(QString::number(k + 2), seasonAfter ? By::SeasonMark : By::Numeral);
            }
    }
    for (const QString& n : seasonMarked)
        if (titleWords.contains(n)) t.repeated.append(n);
    return t;
}

namespace {
// A number of a title's traits that reads as a year ("2011").
bool isYearNumber(const QString& n) { return n.size() == 4 && (n.startsWith(u"19") || n.startsWith(u"20")); }
} // namespace

bool TitleTraitsAgree(const TitleTraits& name, const TitleTraits& key, bool yearsOptional) {
    if (name.kinds != key.kinds) return false;
    // A name that names no part names the first: the entry's "part 1" may be missing from it, a
    // later part may not ("Show Season 2 - 05" is not "Show Season 2 Part 2", whose episodes are
    // counted on from the first part's or given with the part). A name that names a part needs
    // the entry's.
    const auto isPart = [](const QString& n) { return n.startsWith(u'p'); };
    const bool namePart = std::any_of(name.numbers.begin(), name.numbers.end(), isPart);
    for (const QString& n : key.numbers)
        if (!name.numbers.contains(n) && (namePart || n != u"p1")) return false;
    // A year the name adds ("Show (2020)") tells when it aired; a list title often leaves it out.
    for (const QString& n : name.numbers)
        if (!key.numbers.contains(n) && !(yearsOptional && isYearNumber(n))) return false;
    // A season mark that repeats a number of the name's title names a season of that title
    // ("Major 2nd 2nd Season" is not "Major 2nd"); a list title that does so may only say one
    // thing twice ("Show II 2nd Season").
    for (const QString& n : name.repeated)
        if (!key.repeated.contains(n)) return false;
    return true;
}

MatchStatusFilters MatchStatusFilters::fromSettings() {
    return {PlgOpt_Recognition_CheckWatching, PlgOpt_Recognition_CheckOnHold, PlgOpt_Recognition_CheckPtw,
            PlgOpt_Recognition_CheckCompleted};
}

// ---- TitleMatcher ------------------------------------------------------------------------

namespace {

bool isAlphaNumeric(char16_t u) {
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// A character the blank-free comparison keeps: a letter or a digit of any script (a character
// beyond the basic plane, kept as its two halves, counts as one).
bool isKeptChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128) return isAlphaNumeric(u);
    return c.isSurrogate() || c.isLetterOrNumber();
}

// A title reduced to its letters and digits of every script and its blanks.
QString reducedTitle(const QString& s) {
    QString r = s;
    r.removeIf([](QChar c) { return c != u' ' && !isKeptChar(c); });
    return r;
}

// True when `key` with only its blanks, letters and digits kept (reducedTitle), and without its
// blanks too when `dropBlanks`, equals `target`; compares without building the text.
bool reducesTo(QStringView key, QStringView target, bool dropBlanks) {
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
bool startsWithText(QStringView s, QStringView start) {
    const qsizetype n = start.size();
    return n <= s.size() &&
           (n == 0 || (s[0] == start[0] && std::char_traits<char16_t>::compare(s.utf16(), start.utf16(), size_t(n)) == 0));
}

// True when `key` reduced as above (blanks kept) starts with `start`.
bool reducedStartsWith(QStringView key, QStringView start) {
    qsizetype j = 0;
    for (const QChar c : key) {
        if (j == start.size()) return true;
        if (!(isKeptChar(c) || c == u' ')) continue;
        if (start[j] != c) return false;
        ++j;
    }
    return j == start.size();
}

char16_t foldAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// QStringView::compare(b, Qt::CaseInsensitive) == 0, with the ASCII characters compared inline:
// two ASCII characters that differ in more than case differ in every case folding, and most keys
// differ from a name in their first characters.
bool sameIgnoringCase(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype k = 0; k < a.size(); ++k) {
        const char16_t x = a[k].unicode(), y = b[k].unicode();
        if (x >= 128 || y >= 128) return a.mid(k).compare(b.mid(k), Qt::CaseInsensitive) == 0;
        if (foldAsciiLetter(x) != foldAsciiLetter(y)) return false;
    }
    return true;
}

// A reduced name without any letter (digits alone, "03") would equal every title that reduces to
// the same digits: it compares with nothing.
bool hasLetter(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 128 ? (isAlphaNumeric(u) && !(u >= u'0' && u <= u'9')) : (c.isSurrogate() || c.isLetter());
    });
}

// An article or a particle ("the", "of", "no").
bool isParticle(QStringView w) {
    static constexpr QStringView particles[] = {u"the", u"a",  u"an", u"of", u"no", u"to", u"wa",
                                                u"ga",  u"wo", u"o",  u"na", u"ni", u"de", u"e",
                                                u"and", u"in", u"on", u"at", u"&"};
    return isOneOf(w, particles);
}

// A word of a title that tells nothing apart: articles and particles, numbers, seasons and kind
// marks (compared as the title's traits).
bool isMinorWord(QStringView w) {
    static constexpr QStringView minor[] = {u"season", u"part", u"cour", u"the movie"};
    if (std::any_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) return true;
    if (KindOf(w) != 0) return true;
    return isParticle(w) || isOneOf(w, minor) || w == u"zero" || isOneOf(w, Romans);
}

// A minor word, unless it is an article or particle that ends the text: such a word links or
// precedes others, and where nothing follows it, it is a word of the title ("Tokyo Ghoul √A",
// "Matsuri no Yoru ni" is not "Matsuri no Yoru").
bool isMinorWordAt(QStringView w, bool last) {
    return isMinorWord(w) && !(last && isParticle(w));
}

// A release tag's word among a text's words, unless "the" precedes it: then it is a title's
// ("Fruits Basket The Final").
bool isTagWordAt(const QList<QStringView>& words, qsizetype i) {
    return IsReleaseTagWord(words[i]) && !(i > 0 && words[i - 1] == u"the");
}

bool holdsWord(const QList<QStringView>& words, QStringView w) {
    return std::any_of(words.begin(), words.end(), [&](QStringView n) { return n == w; });
}

// True when every distinctive word of an entry's cleaned, lower-case key is among the name's
// words (`shortOnly`: every such word of fewer than four characters, the words the key-word
// comparison leaves out).
bool coversDistinctiveWords(const QList<QStringView>& nameWords, QStringView key, bool shortOnly = false) {
    QList<QStringView> words;
    for (QStringView w : key.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        // (a release tag in a title, "Show (TV)", tells its entry's kind, not another show)
        if ((!shortOnly || w.size() < 4) && !isMinorWordAt(w, i + 1 == words.size()) && !isTagWordAt(words, i) &&
            !holdsWord(nameWords, w))
            return false;
    }
    return true;
}

// The traits of an entry's key: a word that marks a sequel, a new series or a spin-off counts only
// in the title's main part; in a subtitle it is a word of the subtitle ("Show IV: Shin Shou").
TitleTraits keyTitleTraits(const QString& key, const QString& title) {
    TitleTraits t = TitleTraitsOf(key);
    constexpr quint32 family = TitleTraits::Sequel | TitleTraits::NewSeries | TitleTraits::SideStory;
    if (t.kinds & family)
        if (const qsizetype colon = title.indexOf(QLatin1String(": ")); colon > 0)
            t.kinds = (t.kinds & ~family) | (TitleTraitsOf(CleanTitleChars(title.left(colon)).toLower()).kinds & family);
    return t;
}

// keyTitleTraits of an entry's key, the title's at `index` (0 the title, then each synonym), read
// from what was made of the entry's titles where the key is theirs (a name the user gave the
// entry is not).
TitleTraits cachedKeyTraits(const TAnime& e, qsizetype index, const QString& key, const QString& title) {
    const TitleFacts& facts = e.titleFacts();
    if (index < facts.keys().size() && facts.keys()[index] == key) return facts.keyTraits()[index];
    return keyTitleTraits(key, title);
}

// The key of a title's main part, before a subtitle (": " and what follows, "Movie 2: The Lost
// Key"); the whole key when the title has no subtitle. A name may leave the subtitle out.
QString mainPartKey(const QString& title, const QString& key) {
    const qsizetype colon = title.indexOf(QLatin1String(": "));
    return colon > 0 ? CleanTitleChars(title.left(colon)).toLower() : key;
}

bool isOrdinalWord(QStringView w) {
    return isOneOf(w, OrdinalWords);
}

// A word a name may add to a title without naming another show: it tells an edition of the same
// show ("Extended Edition", "Remake", "Director's Cut").
bool isEditionWord(QStringView w) {
    // (a director's cut of a series is an entry of its own, its episodes cut anew)
    static constexpr QStringView editions[] = {u"edition", u"extended", u"remake", u"remaster", u"remastered",
                                               u"collection", u"complete"};
    return isOneOf(w, editions);
}

// True when a title of the entry other than `key` gives the words the name adds to the key: as
// a run of its words when `asRun` (a name giving the title and its English one together:
// "shingeki no kyojin attack on titan"), or with every other word of the name, in the name's
// order (a name mixing two titles: "detective kurogane movie 5 requiem of the deep sea").
// Articles, particles, numbers and kinds aside. Words picked from here and there in another title
// are no title ("gurren lagann movie lagann hen" is not "gurren lagann movie 1: gurren-hen").
bool otherTitleGives(const TAnime& e, QStringView key, const QList<QStringView>& extra,
                     const QList<QStringView>& nameWords, bool asRun) {
    const auto gives = [&](QStringView other) {
        if (other == key) return false;
        QList<QStringView> words;
        for (QStringView w : other.tokenize(u' ', Qt::SkipEmptyParts))
            if (!isMinorWord(w) && !IsReleaseTagWord(w) && !isOrdinalWord(w)) words.push_back(w);
        for (qsizetype i = 0; asRun && i + extra.size() <= words.size(); ++i)
            if (std::equal(extra.begin(), extra.end(), words.begin() + i)) return true;
        qsizetype at = 0;
        for (qsizetype i = 0; i < nameWords.size(); ++i) {
            const QStringView w = nameWords[i];
            if (isMinorWord(w) || isTagWordAt(nameWords, i) || isOrdinalWord(w) || isEditionWord(w)) continue;
            while (at < words.size() && words[at] != w)
                ++at;
            if (at == words.size()) return false;
            ++at;
        }
        return true;
    };
    return gives(e.process_name_CleanW) ||
           std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(), gives);
}

// True for a text holding letters of another script than the Latin one: Cyrillic, or the CJK
// scripts (kana, hangul, ideographs). A Greek letter or a symbol ("Ω", "√A") marks a title.
bool beyondLatin(QStringView w) {
    return std::any_of(w.begin(), w.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return c.isSurrogate() || (((u >= 0x0400 && u < 0x0530) || u >= 0x2E80) && c.isLetter());
    });
}

// The entry's title and synonyms.
QStringList titles(const TAnime& e) {
    QStringList t{e.show_title};
    t += e.series_synonym;
    return t;
}

// The words of a name and of an entry's key tell the same title: the key's short words (those
// of its main part) stand in the name ("kuro hana s2" is not "kuro hana re 2nd season", "mugen
// jou hen" is not "mugen ressha hen"); the name holds no word that no title of the entry holds
// ("sora no oto" is not "sora", "iron legion dawn of steel" not "iron legion", "kamen sekai forte"
// not "kamen sekai"), release tags and words of an edition aside; and the words the name shares
// with the key stand in the key's order, each as often as the key has it ("kuro to shiro" is not
// "shiro to kuro"). The key may hold more words than the name (a name may shorten a long title).
// Words another title of the entry holds count as the entry's: a name may give the title and its
// English one together.
bool wordsAgree(const QList<QStringView>& nameWords, QStringView key, QStringView mainKey, const TAnime& e) {
    if (!coversDistinctiveWords(nameWords, mainKey, true)) return false;
    QList<QStringView> keyWords;
    for (QStringView w : key.tokenize(u' ', Qt::SkipEmptyParts))
        keyWords.push_back(w);
    qsizetype lastInKey = -1; // where the name's last word of the key stands in the key
    QList<QStringView> extra; // the name's words beyond the key's, in the name's order
    for (qsizetype i = 0; i < nameWords.size(); ++i) {
        const QStringView w = nameWords[i];
        if (isMinorWordAt(w, i + 1 == nameWords.size()) || isTagWordAt(nameWords, i) || isOrdinalWord(w))
            continue;
        qsizetype k = lastInKey + 1;
        while (k < keyWords.size() && keyWords[k] != w)
            ++k;
        if (k < keyWords.size()) {
            lastInKey = k;
            continue;
        }
        if (isEditionWord(w)) continue;
        // a name giving the title in two scripts ("漆黑之翼 Black Wing"): a word in a script none
        // of the entry's titles is written in cannot be compared
        if (beyondLatin(w)) {
            const QStringList all = titles(e);
            if (std::none_of(all.begin(), all.end(), [](const QString& t) { return beyondLatin(t); })) continue;
        }
        extra.push_back(w);
    }
    // Words of the key alone, that the name repeats or moves ("gurren lagann movie gurren hen"
    // against "... lagann hen"), are no run of another title that merely holds the show's name.
    const bool keyWordsOnly =
        std::all_of(extra.begin(), extra.end(), [&](QStringView w) { return holdsWord(keyWords, w); });
    return extra.isEmpty() || otherTitleGives(e, key, extra, nameWords, !keyWordsOnly);
}

// The key's traits without each later part the title names by a subtitle the name gives instead
// ("jojo no kimyou na bouken stardust crusaders" for "... part 3: stardust crusaders", "... the
// movie rebellion" for "... the movie part iii: rebellion"): the part's first distinctive word
// after its number stands in the name.
TitleTraits withoutPartsNamedBySubtitle(TitleTraits key, QStringView fullKey,
                                        const QList<QStringView>& nameWords) {
    if (std::none_of(key.numbers.begin(), key.numbers.end(), [](const QString& n) { return n.startsWith(u'p'); }))
        return key;
    QList<QStringView> words;
    for (QStringView w : fullKey.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        if (words[i] != u"part" && words[i] != u"cour") continue;
        const TitleTraits part = TitleTraitsOf(QString(words[i].toString() + u' ' + words[i + 1].toString()));
        if (part.numbers.size() != 1 || !part.numbers.front().startsWith(u'p')) continue;
        for (qsizetype k = i + 2; k < words.size(); ++k) {
            if (isMinorWordAt(words[k], k + 1 == words.size())) continue;
            if (holdsWord(nameWords, words[k])) key.numbers.removeAll(part.numbers.front());
            break;
        }
    }
    return key;
}

// The same for a film's or a chapter's number that ends the title's main part ("Kara no Kyoukai 3:
// Tsuukaku Zanryuu", "... Chapter 3: Remaining Sense of Pain"): a name giving the subtitle may
// leave it out.
TitleTraits withoutNumberNamedBySubtitle(TitleTraits key, const QString& title, const QList<QStringView>& nameWords) {
    if (!title.contains(u':')) return key;
    const qsizetype colon = title.indexOf(QLatin1String(": "));
    if (colon <= 0) return key;
    const QString main = CleanTitleChars(title.left(colon)).toLower();
    const QStringView last = QStringView(main).mid(main.lastIndexOf(u' ') + 1);
    if (!allDigits(last)) return key;
    const QString sub = CleanTitleChars(title.mid(colon + 2)).toLower();
    QList<QStringView> words;
    for (QStringView w : QStringView(sub).tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (isMinorWordAt(words[k], k + 1 == words.size())) continue;
        if (holdsWord(nameWords, words[k])) key.numbers.removeAll(numberText(last));
        break;
    }
    return key;
}

// Where the words of `title` stand together in `media`: their first index, -1 when they do not.
qsizetype indexOfWords(const MarkedWords& media, const MarkedWords& title) {
    const qsizetype n = title.words.size();
    if (n == 0) return -1;
    for (qsizetype i = 0; i + n <= media.words.size(); ++i) {
        qsizetype k = 0;
        while (k < n && media.words[i + k] == title.words[k])
            ++k;
        if (k == n) return i;
    }
    return -1;
}

// The marks of `media` on the words of `title` where the two hold the same letters but split
// them into words apart ("konna ni" for "konnani"): the first run of the media's words that
// spells the title's words gives each title word the mark the media puts where that word ends
// (none where no media word ends there). Empty when no run spells them.
QStringList marksByLetters(const MarkedWords& media, const MarkedWords& title) {
    const QString letters = title.words.join(QString());
    if (letters.isEmpty()) return {};
    for (qsizetype at = 0; at < media.words.size(); ++at) {
        QString run;
        std::map<qsizetype, QString> endMarks; // where a media word ends in the run -> its mark
        for (qsizetype k = at; k < media.words.size() && run.size() < letters.size(); ++k) {
            run += media.words[k];
            endMarks[run.size()] = media.marks.value(k);
        }
        if (run != letters) continue;
        QStringList marks;
        qsizetype end = 0;
        for (const QString& w : title.words) {
            end += w.size();
            const auto found = endMarks.find(end);
            marks << (found != endMarks.end() ? found->second : QString());
        }
        return marks;
    }
    return {};
}

} // namespace

bool TitleMatcher::passesStatus(const TAnime& e) const {
    switch (e.my_status) {
    case 1:
        return filters_.Watching;
    case 2:
        return filters_.Completed;
    case 3:
        return filters_.OnHold;
    case 6:
        return filters_.PlanToWatch;
    default:
        return true;
    }
}

namespace {
// True when a title of the entry holds the year as a word of its own ("Shinjuku 1999"): a name
// giving that year names the title, not when the show started.
bool titleHoldsYear(const TAnime& e, int year) {
    if (e.titleFacts().years().contains(year)) return true;
    if (e.pd_NameOverride.isEmpty()) return false;
    // (a name the user gave the entry)
    const QString y = QString::number(year);
    for (QStringView w : QStringView(e.process_name_CleanW).tokenize(u' ', Qt::SkipEmptyParts))
        if (w == y) return true;
    return false;
}
} // namespace

const std::vector<const TAnime*>& TitleMatcher::range(const Args& a) const {
    return rangeSlot(a).entries;
}

const TitleMatcher::RangeSlot& TitleMatcher::rangeSlot(const Args& a) const {
    // (the round's year is a filter of the range as well: the walks of a round share it)
    const RangeKey key = std::make_tuple(a.MaxEps, a.Limit1Ep, a.FolderMode, a.SingleIDCheck, a.SID,
                                         roundYear_.value_or(0), roundYearOnward_, yearTitlesOnly_);
    for (const RangeSlot& slot : ranges_)
        if (slot.key == key) return slot;
    RangeSlot& slot = ranges_[nextRange_];
    nextRange_ = (nextRange_ + 1) % ranges_.size();
    std::vector<const TAnime*>& range_ = slot.entries;
    range_.clear();
    slot.inRange.assign(entries_->size(), 0);
    if (!a.SingleIDCheck && !yearTitlesOnly_) range_.reserve(entries_->size());
    for (size_t at = 0; at < entries_->size(); ++at) {
        const TAnime& e = *(*entries_)[at];
        if (a.SingleIDCheck && e.series_animedb_id != a.SID) continue;
        if (yearTitlesOnly_ && !titleHoldsYear(e, roundYear_.value_or(0))) continue;
        if (!a.FolderMode) {
            if (!passesStatus(e) || e.series_airingstatus == 3) continue;
            // (a name without an episode names a film, though the list may count a film's parts)
            if (a.Limit1Ep && e.series_episodes != 1 &&
                entryKindOf(e) != TitleTraits::Movie)
                continue;
            if (a.MaxEps > -1 && e.series_episodes != a.MaxEps) continue;
        }
        if (startedInAnotherYear(e)) continue;
        range_.push_back(&e);
        slot.inRange[at] = 1;
        if (a.SingleIDCheck) break; // ids are unique: the one entry in range was found
    }
    slot.key = key;
    return slot;
}

const TAnime* TitleMatcher::entryOf(int id) const {
    if (id <= 0 || !entries_) return nullptr;
    const auto found = std::find_if(entries_->begin(), entries_->end(),
                                    [id](const auto& p) { return p->series_animedb_id == id; });
    return found != entries_->end() ? found->get() : nullptr;
}

bool TitleMatcher::mayTakeInstead(const TAnime& e) const {
    return passesStatus(e) && e.series_airingstatus != 3 && !startedInAnotherYear(e);
}

bool TitleMatcher::startedInAnotherYear(const TAnime& e) const {
    const int year = roundYear_.value_or(0);
    if (year == 0) return false;
    // A show that started within a few weeks of the year's bounds may be dated by either year; a
    // show of the year before or after is another series of the title ("Berserk (2017)" is not the
    // series of 2016). (The titles are read only for an entry that started away from the year.)
    // (looking at later seasons, only an entry known to have started after the year is one)
    // (the bounds as days, made once for the year)
    if (yearBoundsOf_ != year) {
        yearBoundsOf_ = year;
        yearFirstDay_ = QDate(year, 1, 1).addDays(-45).toJulianDay();
        yearLastDay_ = QDate(year, 12, 31).addDays(45).toJulianDay();
    }
    const qint64 start = e.series_start.isValid() ? e.series_start.toJulianDay() : 0;
    if (roundYearOnward_) return !(start != 0 ? start > yearLastDay_ : e.apiSeasonYear > year);
    const bool away = start != 0 ? start < yearFirstDay_ || start > yearLastDay_
                                 : e.apiSeasonYear > 0 && e.apiSeasonYear != year;
    return away && !titleHoldsYear(e, year);
}

TitleTraits TitleMatcher::keyTraitsFor(TitleTraits key, const TAnime& e, const TitleTraits& name) const {
    key = withEntryKind(std::move(key), e, name.kinds);
    // A year the title holds that dates the series ("Show (2011)", started then) may be missing
    // from a name that gives none; a title's other numbers may not ("SAC_2045", of 2020).
    const int started = e.series_start.isValid() ? e.series_start.year() : e.apiSeasonYear;
    if (started > 0 && roundYear_.value_or(0) == 0 &&
        std::none_of(name.numbers.begin(), name.numbers.end(), isYearNumber))
        key.numbers.removeIf([&](const QString& n) { return isYearNumber(n) && std::abs(n.toInt() - started) <= 1; });
    return key;
}

template <class Visit> void TitleMatcher::walk(const Args& a, Visit&& visit) const {
    for (const TAnime* e : range(a)) {
        if (visit(*e)) return;
    }
}

bool TitleMatcher::excludesEpisode(const TAnime& e, const Args& a) {
    return a.NPepcheck != -1 && a.NPepcheck > e.series_episodes && !e.data_UnknownEps;
}

int TitleMatcher::resultFor(const TAnime& e, const Args& a) const {
    if (a.TTepcheck != -1 && e.my_watched_episodes >= a.TTepcheck) return -2;
    if (excludesEpisode(e, a)) {
        outOfRange_ = true;
        outOfRangeId_ = e.series_animedb_id;
        return -1;
    }
    return e.series_animedb_id;
}

namespace {
// The season a lower-case name names, as its words: the season N (0 when none) and the words the
// spelling takes ("s3", "season 3", "3rd season", "third season", "3rd", "iii", or a trailing
// "3" after two words or more).
struct SeasonSpelling {
    int season = 0;
    qsizetype from = 0, to = 0; // the words [from, to)
};

SeasonSpelling seasonSpellingOf(const QList<QStringView>& words) {
    const auto number = [](QStringView w) {
        if (w.isEmpty() || w.size() > 2 || !allDigits(w)) return 0;
        return w.toInt();
    };
    const auto ordinal = [&](QStringView w) { return ordinalOf(w, number); };
    const qsizetype n = words.size();
    for (qsizetype i = 1; i < n; ++i) {
        const QStringView w = words[i];
        const bool seasonFollows = i + 1 < n && words[i + 1] == u"season";
        if (w.size() >= 2 && w.size() <= 3 && w.front() == u's' && number(w.mid(1)) > 1)
            return {number(w.mid(1)), i, i + 1};
        if (w == u"season" && i + 1 < n && number(words[i + 1]) > 1) return {number(words[i + 1]), i, i + 2};
        if (ordinal(w) > 1 && seasonFollows) return {ordinal(w), i, i + 2};
        if (seasonFollows)
            for (int k = 0; k < 9; ++k)
                if (w == OrdinalWords[k]) return {k + 2, i, i + 2};
        if (i + 1 == n) {
            if (ordinal(w) > 1) return {ordinal(w), i, i + 1};
            for (int k = 0; k < 8; ++k)
                if (w == Romans[k] && words[i - 1] != u"part" && words[i - 1] != u"cour")
                    return {k + 2, i, i + 1};
            if (i >= 2 && number(w) > 1 && number(w) <= 20 && w.front() != u'0' && words[i - 1] != u"part" &&
                words[i - 1] != u"cour")
                return {number(w), i, i + 1};
        }
    }
    return {};
}

// Other spellings of the season a lower-case name names ("show s3" is also "show season 3", "show
// 3rd season", "show third season", "show 3rd", "show iii", "show 3"), each once, none when it
// names no later season.
void addSeasonSpellings(const QString& name, std::vector<QString>& out) {
    QList<QStringView> words;
    for (QStringView w : QStringView(name).tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    const SeasonSpelling s = seasonSpellingOf(words);
    if (s.season < 2) return;
    const auto join = [&](qsizetype from, qsizetype to) {
        QString r;
        for (qsizetype i = from; i < to; ++i) {
            if (!r.isEmpty()) r += u' ';
            r += words[i];
        }
        return r;
    };
    const QString before = join(0, s.from), after = join(s.to, words.size());
    const int n = s.season;
    const QString num = QString::number(n);
    const QString ord = num + QLatin1String(n % 10 == 1 && n != 11   ? "st"
                                            : n % 10 == 2 && n != 12 ? "nd"
                                            : n % 10 == 3 && n != 13 ? "rd"
                                                                     : "th");
    QStringList forms{QLatin1Char('s') + num, QStringLiteral("season ") + num, ord + QStringLiteral(" season"), ord, num};
    if (n <= 10) forms << OrdinalWords[n - 2].toString() + QStringLiteral(" season");
    if (n <= 9) forms << Romans[n - 2].toString();
    for (const QString& f : forms) {
        QString v = before + u' ' + f;
        if (!after.isEmpty()) v += u' ' + after;
        if (v != name && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
}

// The name without the years it holds ("Mori Kaze 2024 S2" -> "Mori Kaze S2"); empty when it
// holds none, or nothing else.
QString withoutYears(const QString& name) {
    QString out;
    bool dropped = false;
    for (QStringView w : QStringView(name).tokenize(u' ', Qt::SkipEmptyParts)) {
        if (w.size() == 4 && allDigits(w) && (w.startsWith(u"19") || w.startsWith(u"20"))) {
            dropped = true;
            continue;
        }
        if (!out.isEmpty()) out += u' ';
        out += w;
    }
    return dropped && !out.isEmpty() ? out : QString();
}

} // namespace

template <class Prepare, class PreparePrefix>
int TitleMatcher::walkVariants(const QString& name, const Args& a, Prepare&& prepare,
                               PreparePrefix&& preparePrefix) const {
    outOfRange_ = false;
    if (name.isEmpty() || a.NPepcheck == 0 || !entries_) return -1;
    const QString given = name.toLower();
    // The later spellings of the chain (five in all; the bound only guards against a name that
    // keeps rewriting), and the text they all start with.
    std::vector<QString> later;
    for (QString variant = given; later.size() < 15;) {
        const QString before = variant;
        if (!NextSeasonVariant(variant) || variant == before) break;
        later.push_back(variant);
    }
    // The season the name names in every other spelling; then, since a year the name holds
    // ("show 2019 s2") may be missing from the list's title, the name without it and its season
    // spellings (a recognition round tries those after every matcher instead).
    addSeasonSpellings(given, later);
    if (!roundYear_) {
        if (const QString yearless = withoutYears(given); !yearless.isEmpty()) {
            if (std::find(later.begin(), later.end(), yearless) == later.end()) later.push_back(yearless);
            addSeasonSpellings(yearless, later);
        }
    }
    QStringView common;
    if (!later.empty()) {
        common = later.front();
        for (const QString& v : later) {
            qsizetype n = 0;
            while (n < common.size() && n < v.size() && common[n] == v[n])
                ++n;
            common.truncate(n);
        }
    }
    // The name as given walks the whole list. An entry that no later spelling can match (its key
    // does not start as they all start) is dropped on the way: the later spellings walk only the
    // rest, in list order, each in turn, so the answer is the one a walk per spelling gives.
    std::vector<const TAnime*> candidates;
    std::optional<int> result;
    {
        const auto matches = prepare(given, 0);
        const auto mayMatchLater = preparePrefix(common);
        walk(a, [&](const TAnime& e) {
            if (matches(e)) {
                result = resultFor(e, a);
                return true;
            }
            if (!later.empty() && mayMatchLater(e)) candidates.push_back(&e);
            return false;
        });
    }
    if (result) return *result;
    for (size_t i = 0; i < later.size() && !candidates.empty(); ++i) {
        const auto matches = prepare(later[i], int(i) + 1);
        for (const TAnime* e : candidates)
            if (matches(*e)) return resultFor(*e, a);
    }
    return -1;
}

int TitleMatcher::MatchID(const QString& name, int episodeCheck, int& tagEpisode) const {
    if (name.isEmpty() || episodeCheck == 0) return -1;
    NameEpSet tag;
    ParseMalTagId(name, tag);
    if (tag.Ep == QLatin1String("-1")) return -1;
    if (!entries_) return -2;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        if (!passesStatus(e) || e.series_airingstatus == 3 || e.series_animedb_id != tag.AnimeID) continue;
        if (episodeCheck != -1 && e.my_watched_episodes >= episodeCheck) return -2;
        tagEpisode = strToIntDef(tag.Ep, 0);
        return tag.AnimeID;
    }
    return -2;
}

int TitleMatcher::Match1(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    return walkVariants(
        name, a, [](const QString& n, int) { return [&n](const TAnime& e) { return e.process_name_CleanW == n; }; },
        [](QStringView p) { return [p](const TAnime& e) { return startsWithText(e.process_name_CleanW, p); }; });
}

int TitleMatcher::Match2(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    // Entries whose synonym keys were not built from all their synonyms. The boxes are shown
    // after the walk: a modal box runs the event loop, which must not happen over the range.
    QStringList mismatched;
    const int result = walkVariants(name, a, [&mismatched](const QString& n, int) {
        return [&n, &mismatched](const TAnime& e) {
            if (!e.data_hassynonym) return false;
            if (e.series_synonym.size() != e.process_series_synonym_CleanW.size() &&
                !mismatched.contains(e.show_title))
                mismatched << e.show_title;
            const qsizetype n2 = std::min(e.series_synonym.size(), e.process_series_synonym_CleanW.size());
            for (qsizetype i = 0; i < n2; ++i)
                if (e.process_series_synonym_CleanW[i] == n) return true;
            return false;
        };
    }, [](QStringView p) {
        return [p](const TAnime& e) {
            return e.data_hassynonym &&
                   std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                               [p](const QString& syn) { return startsWithText(syn, p); });
        };
    });
    if (!mismatched.isEmpty()) {
        for (const QString& title : mismatched)
            Dialogs::message(QStringLiteral("MisMatch: ") + title, QString());
        for (RangeSlot& slot : ranges_) // the list may have changed while a box was open
            slot.key.reset();
        keyIndex_.reset();
    }
    return result;
}

int TitleMatcher::Match5(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    // The blank-free form is made once from the name as given, before the season rounds.
    outOfRange_ = false;
    const QString noBlanks = WithoutBlanks(reducedTitle(name.toLower()));
    if (!hasLetter(noBlanks)) return -1;
    return walkVariants(name, a, [&noBlanks](const QString& n, int round) {
        // The blank-free comparison is the same in every round: only the first can succeed.
        return [reduced = reducedTitle(n), &noBlanks, round](const TAnime& e) {
            return reducesTo(e.process_name_CleanW, reduced, false) ||
                   (round == 0 && reducesTo(e.process_name_CleanW, noBlanks, true));
        };
    }, [](QStringView p) {
        return [start = reducedTitle(p.toString())](const TAnime& e) {
            return reducedStartsWith(e.process_name_CleanW, start);
        };
    });
}

int TitleMatcher::Match6(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    outOfRange_ = false;
    if (!hasLetter(reducedTitle(name.toLower()))) return -1;
    return walkVariants(name, a, [](const QString& n, int) {
        return [reduced = reducedTitle(n)](const TAnime& e) {
            return e.data_hassynonym &&
                   std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                               [&](const QString& syn) { return reducesTo(syn, reduced, false); });
        };
    }, [](QStringView p) {
        return [start = reducedTitle(p.toString())](const TAnime& e) {
            return e.data_hassynonym &&
                   std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                               [&](const QString& syn) { return reducedStartsWith(syn, start); });
        };
    });
}

int TitleMatcher::Match7(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    outOfRange_ = false;
    if (name.isEmpty() || NPepcheck == 0 || !entries_) return -1;
    QString n = name.toLower();
    TrimBlanks(n);
    if (!n.contains(QLatin1Char(' '))) return -1;
    // The rest of the title must not add a number or a kind the name lacks ("Show" is not
    // "Show 2.5", nor "Show OVA").
    const TitleTraits traits = TitleTraitsOf(n);
    QList<QStringView> nameWords;
    for (QStringView w : QStringView(n).tokenize(u' ', Qt::SkipEmptyParts))
        nameWords.push_back(w);
    std::optional<int> result;
    walk(a, [&](const TAnime& e) {
        const qsizetype shown = (e.pd_NameOverride.isEmpty() ? e.show_title : e.pd_NameOverride).size();
        if (!FolderMode && n.size() > shown) return false;
        const QStringView start = QStringView(e.process_name_CleanW).left(n.size());
        if (!sameIgnoringCase(start, n)) return false;
        if (!TitleTraitsAgree(traits,
                              keyTraitsFor(cachedKeyTraits(e, 0, e.process_name_CleanW, e.DisplayName()), e, traits),
                              !roundYear_))
            return false;
        // A name that ends where a word of the title ends is a whole title, not a cut one: the
        // short words it leaves out tell a sibling ("shiro kage" is not "shiro kage re").
        const QStringView key(e.process_name_CleanW);
        if (key.size() > n.size() && key[n.size()] == u' ' &&
            !coversDistinctiveWords(nameWords, mainPartKey(e.DisplayName(), e.process_name_CleanW), true))
            return false;
        result = resultFor(e, a);
        return true;
    });
    return result.value_or(-1);
}

// The list's title keys indexed for the word comparison of a name with each of them
// (MatchWordLists): a key of one word matches a name of one word equal to it; keys and names of
// more words match when they share two words, or, as many words each, when one's joined text
// holds the other's; a key and a name of one word against more match when their joined texts are
// the same. So the keys a name may match are those holding one of its words, those of its word
// count, and those of its joined text: the index finds them by word, by word count and by joined
// text, and a round compares only them. A key kept without its word list is compared as text: its
// entry is always a candidate. The index keeps shared copies of the key lists it was made from; a
// key list changed or replaced since then no longer shares their data, and the index is made
// anew (an entry added, removed, renamed or given other synonyms, or another list loaded).
class TitleKeyIndex {
public:
    using Entries = TitleMatcher::Entries;
    explicit TitleKeyIndex(const Entries& entries);
    // The index of the list's keys as they are now: the one made last for the list while it still
    // describes it, otherwise a new one.
    static std::shared_ptr<const TitleKeyIndex> of(const Entries& entries);
    bool describes(const Entries& entries) const;
    // The positions in the list, ascending, of the entries whose name key (with `synonyms`, one of
    // whose synonym keys) may match the name's words.
    void candidates(bool synonyms, const PreparedWords& name, std::vector<qsizetype>& out) const {
        (synonyms ? synonyms_ : names_).candidates(name, out);
    }

private:
    struct Key {
        qsizetype at, words, joined;
        quint64 chars, pairs;
    };
    struct Side {
        std::vector<Key> keys;
        QHash<QString, std::vector<qsizetype>> byWord;   // the keys holding the word, each once
        QHash<QString, std::vector<qsizetype>> byJoined; // the keys of the joined text
        std::vector<std::vector<qsizetype>> byCount;     // by word count, keys joined to 10 or more
        std::vector<qsizetype> always;                   // positions of keys compared as text
        size_t listSize = 0;
        void add(qsizetype at, const QStringList& words);
        void candidates(const PreparedWords& name, std::vector<qsizetype>& out) const;
    };
    Side names_, synonyms_;
    const Entries* list_;
    std::vector<QStringList> nameKeys_;
    std::vector<QList<QStringList>> synonymKeys_;
    std::vector<qsizetype> synonymCounts_;
};

namespace {
// A mark of each pair of neighbouring characters of a text, ASCII letters folded to lower case as
// the containment test of the word comparison folds them: a text within another has no pair mark
// that the other lacks.
quint64 pairMarks(QStringView text) {
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    quint64 m = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const quint64 pair = quint64(fold(text[i].unicode())) << 16 | fold(text[i + 1].unicode());
        m |= quint64(1) << ((pair * 0x9E3779B97F4A7C15ull) >> 58);
    }
    return m;
}
} // namespace

void TitleKeyIndex::Side::add(qsizetype at, const QStringList& words) {
    const qsizetype id = qsizetype(keys.size());
    const QString joined = words.join(QString());
    keys.push_back({at, words.size(), joined.size(), charMarks(joined), pairMarks(joined)});
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.indexOf(words[i]) < i) continue; // (a word the key holds twice is listed once)
        byWord[words[i]].push_back(id);
    }
    byJoined[joined].push_back(id);
    if (words.size() > 1 && joined.size() >= 10) {
        if (byCount.size() <= size_t(words.size())) byCount.resize(words.size() + 1);
        byCount[words.size()].push_back(id);
    }
}

void TitleKeyIndex::Side::candidates(const PreparedWords& name, std::vector<qsizetype>& out) const {
    out = always;
    const QStringList& words = name.words();
    const qsizetype nb = words.size(), jb = name.joinedSize();
    if (nb > 0 && jb > 0) {
        // The words the name shares with each key, a word the name holds twice counting twice
        // (two are enough).
        std::vector<quint8> shared(keys.size(), 0);
        std::vector<qsizetype> touched;
        for (qsizetype i = 0; i < nb; ++i) {
            if (words.indexOf(words[i]) < i) continue;
            const auto found = byWord.constFind(words[i]);
            if (found == byWord.cend()) continue;
            const int times = int(words.count(words[i]));
            for (qsizetype id : *found) {
                if (shared[id] == 0) touched.push_back(id);
                shared[id] = quint8(std::min(2, shared[id] + times));
            }
        }
        for (qsizetype id : touched) {
            const Key& k = keys[id];
            if ((k.words == 1 && nb == 1) || (k.words > 1 && nb > 1 && shared[id] >= 2)) out.push_back(k.at);
        }
        // (a joined text within another has no character or pair mark that the other lacks)
        if (nb > 1 && jb >= 10 && size_t(nb) < byCount.size()) {
            const quint64 chars = name.chars(), pairs = pairMarks(name.joined());
            const auto within = [](quint64 inner, quint64 outer) { return (inner & ~outer) == 0; };
            for (qsizetype id : byCount[nb]) {
                const Key& k = keys[id];
                if ((k.joined <= jb && within(k.chars, chars) && within(k.pairs, pairs)) ||
                    (jb <= k.joined && within(chars, k.chars) && within(pairs, k.pairs)))
                    out.push_back(k.at);
            }
        }
        if (const auto found = byJoined.constFind(name.joined().toString()); found != byJoined.cend())
            for (qsizetype id : *found) {
                const Key& k = keys[id];
                if (!(k.words > 1 && nb > 1) && !(k.words == 1 && nb == 1)) out.push_back(k.at);
            }
    }
    if (out.size() < 64) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return;
    }
    // (many: put in order by the list's positions)
    std::vector<char> taken(listSize, 0);
    for (const qsizetype at : out)
        taken[size_t(at)] = 1;
    out.clear();
    for (size_t at = 0; at < listSize; ++at)
        if (taken[at]) out.push_back(qsizetype(at));
}

TitleKeyIndex::TitleKeyIndex(const Entries& entries) : list_(&entries) {
    names_.listSize = synonyms_.listSize = entries.size();
    nameKeys_.reserve(entries.size());
    synonymKeys_.reserve(entries.size());
    synonymCounts_.reserve(entries.size());
    for (size_t at = 0; at < entries.size(); ++at) {
        const TAnime& e = *entries[at];
        nameKeys_.push_back(e.process_name_4chars_delimited);
        synonymKeys_.push_back(e.process_series_synonym_4chars_delimited);
        synonymCounts_.push_back(e.process_series_synonym_4chars.size());
        if (e.process_name_4chars_delimited.isEmpty()) names_.always.push_back(qsizetype(at));
        else names_.add(qsizetype(at), e.process_name_4chars_delimited);
        const QList<QStringList>& synonymWords = e.process_series_synonym_4chars_delimited;
        for (qsizetype i = 0; i < e.process_series_synonym_4chars.size(); ++i) {
            if (i >= synonymWords.size() || synonymWords[i].isEmpty()) synonyms_.always.push_back(qsizetype(at));
            else synonyms_.add(qsizetype(at), synonymWords[i]);
        }
    }
}

bool TitleKeyIndex::describes(const Entries& entries) const {
    if (list_ != &entries || entries.size() != nameKeys_.size()) return false;
    for (size_t at = 0; at < entries.size(); ++at) {
        const TAnime& e = *entries[at];
        if (e.process_name_4chars_delimited.constData() != nameKeys_[at].constData() ||
            e.process_name_4chars_delimited.size() != nameKeys_[at].size() ||
            e.process_series_synonym_4chars_delimited.constData() != synonymKeys_[at].constData() ||
            e.process_series_synonym_4chars_delimited.size() != synonymKeys_[at].size() ||
            e.process_series_synonym_4chars.size() != synonymCounts_[at])
            return false;
    }
    return true;
}

std::shared_ptr<const TitleKeyIndex> TitleKeyIndex::of(const Entries& entries) {
    // (the lists a session matches against: the anime list, its hidden entries, a test's lists)
    static QMutex lock;
    static std::array<std::shared_ptr<const TitleKeyIndex>, 4> made;
    static size_t next = 0;
    const QMutexLocker locked(&lock);
    for (auto& index : made) {
        if (!index || index->list_ != &entries) continue;
        if (!index->describes(entries)) index = std::make_shared<const TitleKeyIndex>(entries);
        return index;
    }
    auto& slot = made[next];
    next = (next + 1) % made.size();
    slot = std::make_shared<const TitleKeyIndex>(entries);
    return slot;
}

int TitleMatcher::matchWords(bool synonyms, const QString& name, const Args& a, const QStringList* PNList,
                             const QAbstractItemView* FIDs) const {
    outOfRange_ = false;
    if (name.isEmpty() || a.NPepcheck == 0 || !entries_) return -1;
    QString words;
    QStringList nameWords;
    if (!PNList) {
        words = name.toLower();
        if (words.size() < 4) return -1;
        KeepLongWords(words);
        TrimRightBlanks(words);
        if (words.size() < 4) return -1;
        // The name's words, split once: comparing them with an entry's ready word list is the
        // word comparison of the name with the entry's key.
        SplitToList(nameWords, QLatin1Char(' '), words);
    }
    // The name's side of every comparison below is the same: its joined text is made once.
    const PreparedWords preparedName(PNList ? *PNList : nameWords);
    // The key words leave out short words, and with them numbers and kind marks ("2", "s3",
    // "iii", "2.5", "OVA"): a name must not land on another season, part or kind of its show
    // (its first season's TV series, most often). An entry is taken only when its full key and
    // the name carry the same numbers and kinds.
    const QString lowerName = name.toLower();
    const std::optional<TitleTraits> traits =
        PNList ? std::nullopt : std::optional<TitleTraits>(TitleTraitsOf(lowerName));
    QList<QStringView> allNameWords;
    for (QStringView w : QStringView(lowerName).tokenize(u' ', Qt::SkipEmptyParts))
        allNameWords.push_back(w);
    struct Candidate {
        int id;
        int count;
        bool excluded; // its episode count excludes the episode
    };
    std::vector<Candidate> candidates; // a fresh table for every call
    bool watched = false;
    const auto visit = [&](const TAnime& e) {
        const auto tryKey = [&](const QString& key, const QStringList& keyWords, const WordListMarks& marks,
                                const QString& fullKey, const QString& title, qsizetype titleIndex) {
            // A match by containment leaves the count as it was: it starts at 0 for every key,
            // so such a candidate never outranks one that shares words. A key shorter than four
            // characters matches nothing; the word lists are compared first, since most entries
            // fail there on the marks beside the words, without reading the key.
            qint32 count = 0;
            bool hit;
            if (PNList || !keyWords.isEmpty())
                hit = MatchWordLists(keyWords, marks, preparedName, count) && key.size() >= 4;
            else
                hit = key.size() >= 4 && MatchWords(words, key, count);
            if (!hit) return false;
            if (traits) {
                const TitleTraits keyTraits = keyTraitsFor(cachedKeyTraits(e, titleIndex, fullKey, title), e, *traits);
                // (a key's number a subtitle the name gives stands for may be left out: that helps
                // only a name whose numbers are all the key's)
                const auto relaxable = [&] {
                    return std::all_of(traits->numbers.begin(), traits->numbers.end(), [&](const QString& n) {
                        return keyTraits.numbers.contains(n) || isYearNumber(n);
                    });
                };
                if (!TitleTraitsAgree(*traits, keyTraits, !roundYear_) &&
                    !(relaxable() &&
                      TitleTraitsAgree(*traits,
                                       withoutNumberNamedBySubtitle(
                                           withoutPartsNamedBySubtitle(keyTraits, fullKey, allNameWords), title,
                                           allNameWords),
                                       !roundYear_)))
                    return false;
            }
            // The entry's title says nothing the name leaves out: a name of one long word is not a
            // longer title that merely holds that word ("soraumi" is not "the end of soraumi"), and
            // short words tell siblings apart ("kuro hana s2" is not "kuro hana re 2nd season").
            if (!PNList && ((nameWords.size() == 1 && !coversDistinctiveWords(allNameWords, fullKey)) ||
                            !wordsAgree(allNameWords, fullKey, mainPartKey(title, fullKey), e)))
                return false;
            if (a.TTepcheck != -1 && e.my_watched_episodes >= a.TTepcheck) {
                watched = true;
                return true;
            }
            candidates.push_back({e.series_animedb_id, count, excludesEpisode(e, a)});
            return false;
        };
        if (!synonyms)
            return tryKey(e.process_name_4chars, e.process_name_4chars_delimited, e.nameKeyMarks,
                          e.process_name_CleanW, e.pd_NameOverride.isEmpty() ? e.show_title : e.pd_NameOverride, 0);
        if (!e.data_hassynonym) return false;
        for (qsizetype i = 0; i < e.process_series_synonym_4chars.size(); ++i) {
            static const QStringList none;
            static const WordListMarks noMarks;
            const QStringList& kw = i < e.process_series_synonym_4chars_delimited.size()
                                        ? e.process_series_synonym_4chars_delimited[i]
                                        : none;
            const WordListMarks& marks = i < e.synonymKeyMarks.size() ? e.synonymKeyMarks[i] : noMarks;
            static const QString noKey;
            const QString& full =
                i < e.process_series_synonym_CleanW.size() ? e.process_series_synonym_CleanW[i] : noKey;
            if (tryKey(e.process_series_synonym_4chars[i], kw, marks, full,
                       i < e.series_synonym.size() ? e.series_synonym[i] : noKey, i + 1))
                return true;
        }
        return false;
    };
    if (PNList || a.SingleIDCheck) {
        walk(a, visit);
    } else {
        // Only the entries whose keys may match the name's words are compared, in list order: an
        // entry whose keys cannot match adds no candidate.
        if (!keyIndex_) keyIndex_ = TitleKeyIndex::of(*entries_);
        const RangeSlot& slot = rangeSlot(a);
        std::vector<qsizetype> at;
        keyIndex_->candidates(synonyms, preparedName, at);
        for (const qsizetype i : at)
            if (slot.inRange[size_t(i)] && visit(*(*entries_)[size_t(i)])) break;
    }
    if (watched) return -2;
    if (candidates.empty()) return -1;
    const Candidate* picked = nullptr;
    for (const Candidate& c : candidates) {
        if (c.count <= 0 || (picked && c.count <= picked->count)) continue;
        if (a.FolderMode && FIDs &&
            IndexOfTextInListView(FIDs, QString::number(c.id), /*Exact=*/true, /*IgnoreCase=*/true) < 0)
            continue;
        picked = &c;
    }
    if (!picked) {
        if (a.FolderMode) return -1;
        picked = &candidates.front();
    }
    // The entry the name fits best cannot hold the episode: no other entry is taken instead.
    if (picked->excluded) {
        outOfRange_ = true;
        outOfRangeId_ = picked->id;
        return -1;
    }
    return picked->id;
}

bool TitleMatcher::HasSubtitledSibling(QStringView key) const {
    if (!entries_) return false;
    const auto goesOnWithWords = [key](QStringView other) {
        if (other.size() <= key.size() + 1 || other[key.size()] != u' ' || !startsWithText(other, key)) return false;
        for (QStringView w : other.mid(key.size() + 1).tokenize(u' ', Qt::SkipEmptyParts))
            if (!isMinorWord(w) && !isOrdinalWord(w)) return true;
        return false;
    };
    return std::any_of(entries_->begin(), entries_->end(), [&](const auto& p) {
        const TAnime& e = *p;
        return goesOnWithWords(e.process_name_CleanW) ||
               std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                           [&](const QString& syn) { return goesOnWithWords(syn); });
    });
}

namespace {
// The words of a media text's bracket groups but its first when the text starts with it (its
// release group's): a tag of a title that the text gives apart ("[Sub] [Yoru] Kage Neko - 03").
QStringList wordsOfLaterGroups(const QString& media) {
    QStringList words;
    const QString t = media.trimmed();
    bool first = true;
    for (qsizetype open = 0; open < t.size(); ++open) {
        const QChar o = t[open];
        if (o != u'[' && o != QChar(0x3010)) continue;
        const qsizetype close = t.indexOf(o == u'[' ? QChar(u']') : QChar(0x3011), open + 1);
        if (close < 0) break;
        if (!(first && open == 0)) words += MarkedWordsOf(t.mid(open + 1, close - open - 1)).words;
        first = false;
        open = close;
    }
    return words;
}
} // namespace

int TitleMatcher::TellApartByWords(int id, const QString& media, const QString& name, int episode) const {
    const TAnime* const found = entryOf(id);
    if (!found) return id;
    const QStringList nameWords = MarkedWordsOf(name).words;
    if (nameWords.isEmpty()) return id;
    // (a release group that spells a sibling's tag is taken for the tag)
    const QStringList textWords = MarkedWordsOf(media).words;
    // The words of a title that the name leaves out, when the title holds every word of the name.
    const auto leftOut = [&](const QStringList& words, QStringList& extra) {
        extra.clear();
        for (const QString& w : nameWords)
            if (!words.contains(w)) return false;
        for (const QString& w : words)
            if (!nameWords.contains(w)) extra << w;
        return true;
    };
    // Words that name a sibling: letters only, no release tag or kind ("Hakuchuu", not "2" or
    // "BD"), each among `in`.
    const auto named = [&](const QStringList& extra, const QStringList& in) {
        return !extra.isEmpty() && std::all_of(extra.begin(), extra.end(), [&](const QString& w) {
            return std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }) && !IsReleaseTagWord(w) &&
                   KindOf(w) == 0 && in.contains(w);
        });
    };
    bool shortened = false, whole = false;
    QStringList extra;
    for (const MarkedWords& t : found->titleFacts().marked()) {
        if (!leftOut(t.words, extra)) continue;
        if (named(extra, textWords)) return id; // the text names the entry's title with its tag
        (extra.isEmpty() ? whole : shortened) = true;
    }
    // Where the name is the entry's whole title, only a tag the text gives in a group of its own
    // picks the sibling that carries it ("[Sub] [Yoru] Kage Neko - 03" beside "Kage Neko").
    if (!shortened && !whole) return id;
    // (only words of letters may name a sibling; with none the list is not walked)
    QStringList tagWords = whole ? wordsOfLaterGroups(media) : textWords;
    tagWords.removeIf([&](const QString& w) {
        return nameWords.contains(w) || !std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }) ||
               IsReleaseTagWord(w) || KindOf(w) != 0;
    });
    if (tagWords.isEmpty()) return id;
    // (a title lacking a mark of the name's words lacks that word: most are passed over so)
    quint64 nameMarks = 0;
    for (const QString& w : nameWords)
        nameMarks |= wordMark(w);
    const TAnime* other = nullptr;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        if (&e == found) continue;
        for (const MarkedWords& t : e.titleFacts().marked())
            if ((t.wordMarks & nameMarks) == nameMarks && leftOut(t.words, extra) && named(extra, tagWords) &&
                mayTakeInstead(e) && !(e.series_episodes > 0 && episode > e.series_episodes)) {
                if (other && other != &e) return id; // two siblings: the text names neither
                other = &e;
            }
    }
    return other ? other->series_animedb_id : id;
}

int TitleMatcher::TellApartByMarks(int id, const QString& media, int episode) const {
    const TAnime* const found = entryOf(id);
    if (!found) return id;
    const TAnime& entry = *found;
    // The entry's title (or synonym) of the most words that the media text holds.
    const MarkedWords inMedia = MarkedWordsOf(media);
    const QList<MarkedWords>& entryTitles = entry.titleFacts().marked();
    MarkedWords title;
    qsizetype at = -1;
    for (const MarkedWords& words : entryTitles) {
        if (words.words.size() <= title.words.size()) continue;
        if (const qsizetype i = indexOfWords(inMedia, words); i >= 0) {
            title = words;
            at = i;
        }
    }
    QStringList marks;
    if (at >= 0) {
        marks = inMedia.marks.mid(at, title.words.size());
    } else {
        // the media splits or joins the title's words ("Konna ni" for "Konnani"): its marks are
        // placed by letters, on the longest title it spells
        for (const MarkedWords& words : entryTitles) {
            if (words.words.size() <= title.words.size()) continue;
            if (QStringList byLetters = marksByLetters(inMedia, words); !byLetters.isEmpty()) {
                title = words;
                marks = std::move(byLetters);
            }
        }
        if (marks.isEmpty()) return id;
    }
    if (marks == title.marks) return id;
    // "!" is compared by count, where the text has more than the title's word: "Days!!!" is
    // neither "Days!" nor "Days!!", but "K-On! S2" may be "K-On!!" spelled by its season. A name
    // may add one to a word without any ("Run, Kamome High Track Club!"); two or more mark another
    // title, as a sequel's "!!" does ("Honey Lemon Dash!!" is not "Honey Lemon Dash").
    const auto bangs = [](const QString& m) { return m.count(u'!'); };
    const auto rest = [](QString m) { return m.remove(u'!'); };
    const auto louder = [&](const QStringList& titleMarks) {
        for (qsizetype k = 0; k < marks.size(); ++k) {
            const qsizetype title = bangs(titleMarks.value(k)), text = bangs(marks[k]);
            if (text > title && (title > 0 || text >= 2)) return true;
        }
        return false;
    };
    // A mark the text leaves out may have been lost (file names drop some); a mark it carries
    // must be the title's.
    const auto agrees = [&](const QStringList& titleMarks) {
        if (louder(titleMarks)) return false;
        for (qsizetype k = 0; k < marks.size(); ++k)
            if (!rest(marks[k]).isEmpty() && rest(marks[k]) != rest(titleMarks.value(k))) return false;
        return true;
    };
    const auto same = [&](const QStringList& titleMarks) {
        for (qsizetype k = 0; k < marks.size(); ++k)
            if (rest(marks[k]) != rest(titleMarks.value(k))) return false;
        return !louder(titleMarks);
    };
    // (a text with more "!" than the title may name a sibling that has them: "Rizumu!!" beside
    // "Rizumu")
    const auto louderThanTitle = [&] {
        for (qsizetype k = 0; k < marks.size(); ++k)
            if (bangs(marks[k]) > bangs(title.marks.value(k))) return true;
        return false;
    };
    if (same(title.marks) && !louderThanTitle()) return id;
    // Another entry whose title has the same words and, best, the same marks as the text.
    const TAnime* other = nullptr;
    bool exact = false;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        if (&e == &entry || !mayTakeInstead(e)) continue;
        for (const MarkedWords& o : e.titleFacts().marked()) {
            if (o.key != title.key || o.words != title.words) continue;
            if (o.marks == marks && !exact) {
                other = &e;
                exact = true;
            } else if (!other && agrees(o.marks)) {
                other = &e;
            }
        }
    }
    if (!exact && agrees(title.marks)) return id;
    if (!other) return -1;
    if (episode > other->series_episodes && !other->data_UnknownEps) return -1;
    return other->series_animedb_id;
}

int TitleMatcher::SameTitleOfAnotherYear(int id, int episode) const {
    const TAnime* const found = entryOf(id);
    if (!found) return -1;
    const auto yearless = [](const QString& key) {
        const QString without = withoutYears(key);
        return without.isEmpty() ? key : without;
    };
    const QString title = yearless(found->process_name_CleanW);
    const QStringView firstWord = QStringView(title).left(title.indexOf(u' ') < 0 ? title.size() : title.indexOf(u' '));
    if (firstWord.isEmpty()) return -1;
    int picked = -1;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        // (a title with the same words but a year starts with its first word, or with the year)
        const QString& key = e.process_name_CleanW;
        if (!startsWithText(key, firstWord) && !(!key.isEmpty() && (key[0] == u'1' || key[0] == u'2'))) continue;
        if (key == found->process_name_CleanW || yearless(key) != title) continue;
        if (&e == found || !mayTakeInstead(e)) continue;
        if (episode > e.series_episodes && !e.data_UnknownEps) continue;
        if (picked > 0) return -1; // two such series: the name tells neither
        picked = e.series_animedb_id;
    }
    return picked;
}

QList<SeasonPosition> SeasonPositionsOf(const QString& title) {
    // words of letters and digits, with the marks that end them ("gintama'", "gintama.")
    QStringList words;
    const QString t = title.toLower();
    const auto apostrophe = [](QChar c) { return c == u'\'' || c == QChar(0x2019); };
    for (qsizetype i = 0; i < t.size();) {
        if (!t[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        QString w;
        while (i < t.size() && (t[i].isLetterOrNumber() || (apostrophe(t[i]) && i + 1 < t.size() && t[i + 1].isLetter()))) {
            if (!apostrophe(t[i])) w += t[i];
            ++i;
        }
        while (i < t.size() && (apostrophe(t[i]) || t[i] == QChar(0xB0) || t[i] == u'*' || t[i] == u'!' || t[i] == u'?' ||
                                t[i] == u'#' || (t[i] == u'.' && (i + 1 == t.size() || t[i + 1] == u' ') && w.size() > 3)))
            w += t[i++];
        words << w;
    }
    const auto number = [](QStringView w) { return allDigits(w) && w.size() <= 2 ? w.toInt() : 0; };
    const auto ordinal = [&](QStringView w) {
        if (const int n = ordinalOf(w, number)) return n;
        for (int k = 0; k < 9; ++k)
            if (w == OrdinalWords[k]) return k + 2;
        return 0;
    };
    const auto roman = [](QStringView w) {
        for (int k = 0; k < 8; ++k)
            if (w == Romans[k]) return k + 2;
        return 0;
    };
    const auto glued = [&](QStringView w, QStringView head) {
        return w.size() > head.size() && w.startsWith(head) ? number(w.mid(head.size())) : 0;
    };
    SeasonPosition p;
    int seasons = 0, parts = 0;
    qsizetype firstMark = -1;
    QStringList kept;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        const QStringView next = i + 1 < words.size() ? QStringView(words[i + 1]) : QStringView();
        const qsizetype at = i;
        if (const quint32 kind = KindOf(w); kind != 0 && kind != TitleTraits::Ona) return {};
        if (w == u"season" && number(next) > 0) {
            p.season = number(next), ++seasons, ++i;
        } else if (glued(w, u"season") > 0 || (i > 0 && glued(w, u"s") > 0)) {
            p.season = std::max(glued(w, u"season"), glued(w, u"s")), ++seasons;
        } else if (CjkSeasonNumber(w) > 0) {
            p.season = CjkSeasonNumber(w), ++seasons;
        } else if (ordinal(w) > 0 && next == u"season") {
            p.season = ordinal(w), ++seasons, ++i;
        } else if (ordinal(w) > 0 && (next == u"part" || next == u"cour")) {
            p.part = ordinal(w), ++parts, ++i;
        } else if ((w == u"part" || w == u"cour") && (number(next) > 0 || roman(next) > 0)) {
            p.part = number(next) > 0 ? number(next) : roman(next), ++parts, ++i;
        } else if (glued(w, u"part") > 0) {
            p.part = glued(w, u"part"), ++parts;
        } else if (i > 0 && roman(w) > 0 && (roman(w) <= 4 || i + 1 == words.size()) && words[i - 1] != u"part" &&
                   words[i - 1] != u"cour") {
            p.season = roman(w), ++seasons;
        } else if (i >= 2 && i + 1 == words.size() && number(w) >= 2 && number(w) <= 20 && w.front() != u'0') {
            p.season = number(w), ++seasons;
        } else {
            kept << words[i];
            continue;
        }
        if (firstMark < 0) firstMark = at;
    }
    if (seasons > 1 || parts > 1) return {};
    p.base = kept.join(u' ');
    p.key = qHash(p.base);
    QList<SeasonPosition> out;
    if (!p.base.isEmpty()) out << p;
    if (firstMark > 0 && firstMark < kept.size()) {
        SeasonPosition before = p;
        before.base = words.mid(0, firstMark).join(u' ');
        before.key = qHash(before.base);
        if (before.base != p.base) out << before;
    }
    return out;
}

TitleFacts::TitleFacts(const QString& title, const QStringList& synonyms) : title_(title), synonyms_(synonyms) {
    marked_.reserve(1 + synonyms.size());
    folded_.reserve(1 + synonyms.size());
    for (qsizetype i = -1; i < synonyms.size(); ++i) {
        const QString& t = i < 0 ? title : synonyms[i];
        marked_.append(MarkedWordsOf(t));
        const QString clean = CleanTitleChars(t).toLower();
        keys_.append(clean);
        keyTraits_.append(keyTitleTraits(clean, t));
        folded_.append(FoldedTitleKey(clean));
        foldedKeys_.append(qHash(folded_.back()));
        for (QStringView w : QStringView(clean).tokenize(u' ', Qt::SkipEmptyParts))
            if (w.size() == 4 && allDigits(w) && (w.startsWith(u"19") || w.startsWith(u"20")) && !years_.contains(w.toInt()))
                years_.append(w.toInt());
        positions_ += SeasonPositionsOf(t);
    }
}

namespace {
// True for an entry whose episodes may continue a show's numbering: a TV or web series.
bool isSeriesEntry(const TAnime& e) {
    const quint32 kind = entryKindOf(e);
    return kind == 0 || kind == TitleTraits::Ona;
}
} // namespace

int TitleMatcher::ContinuedSeason(int id, int episode, int namedSeason, int& continued) const {
    const TAnime* const found = entryOf(id);
    if (!found || episode <= 0 || !isSeriesEntry(*found)) return -1;
    const auto known = [](const TAnime& e) { return e.series_episodes > 0 && !e.data_UnknownEps; };
    if (!known(*found) || episode <= found->series_episodes) return -1;
    using Pos = std::pair<int, int>;
    // The answer of each base the entry's titles stand under, with the entries the base numbers.
    struct Answer {
        int id, episode;
        std::set<const TAnime*> numbered;
    };
    std::vector<Answer> answers;
    bool conflict = false;
    QStringList bases;
    for (const SeasonPosition& mine : found->titleFacts().positions()) {
        if (bases.contains(mine.base)) continue;
        bases << mine.base;
        // the entries the base numbers at each position
        std::map<Pos, std::vector<const TAnime*>> at;
        for (const auto& p : *entries_) {
            const TAnime& e = *p;
            for (const SeasonPosition& pos : e.titleFacts().positions()) {
                if (pos.key != mine.key || pos.base != mine.base || !isSeriesEntry(e) || e.series_airingstatus == 3)
                    continue;
                std::vector<const TAnime*>& holders = at[{pos.season, pos.part}];
                if (std::find(holders.begin(), holders.end(), &e) == holders.end()) holders.push_back(&e);
            }
        }
        // Parts that split a season are counted from its first: a base whose parts start later
        // numbers something else by them (the story arcs of "Show Part 3: Subtitle")
        if (std::any_of(at.begin(), at.end(), [&](const auto& kv) {
                return kv.first.second > 1 && !at.count({kv.first.first, kv.first.second - 1});
            }))
            continue;
        const Pos ownPos{mine.season, mine.part};
        // The one entry at a position that follows `after` (or, `before` set, precedes it) in time.
        const auto entryAt = [&](Pos pos, const TAnime& other, bool before) -> const TAnime* {
            const auto holders = at.find(pos);
            if (holders == at.end()) return nullptr;
            const TAnime* picked = nullptr;
            for (const TAnime* e : holders->second) {
                if (e->series_start.isValid() && other.series_start.isValid() &&
                    (before ? e->series_start > other.series_start : e->series_start < other.series_start))
                    continue;
                if (picked) return nullptr;
                picked = e;
            }
            return picked;
        };
        // the next position: the season's next part, else the next season's first
        const auto next = [&](Pos pos) -> std::optional<Pos> {
            for (const Pos& n : {Pos{pos.first, pos.second + 1}, Pos{pos.first + 1, 1}})
                if (at.count(n)) return n;
            return std::nullopt;
        };
        std::optional<std::pair<int, int>> answer;
        const auto give = [&](const TAnime& e, int ep) {
            const std::pair<int, int> a{e.series_animedb_id, ep};
            if (answer && *answer != a) conflict = true;
            answer = a;
        };
        // counting on from an entry's end with `left` episodes still to go; a name naming a season
        // stays in its parts
        const auto countOn = [&](Pos from, const TAnime& fromEntry, int left) {
            const TAnime* previous = &fromEntry;
            for (auto pos = next(from); pos; pos = next(*pos)) {
                if (namedSeason > 1 && pos->first != from.first) return;
                const TAnime* e = entryAt(*pos, *previous, false);
                if (!e) return;
                if (!known(*e)) {
                    if (!next(*pos)) give(*e, left); // the show's last season, still airing
                    return;
                }
                if (left <= e->series_episodes) {
                    give(*e, left);
                    return;
                }
                left -= e->series_episodes;
                previous = e;
            }
        };
        countOn(ownPos, *found, episode - found->series_episodes);
        // counted from the show's first episode: the episodes of the seasons before it
        if (ownPos != Pos{1, 1}) {
            int before = 0;
            auto pos = std::optional<Pos>(Pos{1, 1});
            for (; pos && *pos != ownPos; pos = next(*pos)) {
                const TAnime* e = entryAt(*pos, *found, true);
                if (!e || !known(*e)) break;
                before += e->series_episodes;
            }
            if (pos && *pos == ownPos && episode > before) {
                if (episode - before <= found->series_episodes)
                    give(*found, episode - before);
                else
                    countOn(ownPos, *found, episode - before - found->series_episodes);
            }
        }
        if (answer) {
            Answer a{answer->first, answer->second, {}};
            for (const auto& [pos, holders] : at)
                a.numbered.insert(holders.begin(), holders.end());
            answers.push_back(std::move(a));
        }
    }
    if (answers.empty() || conflict) return -1;
    // Bases that tell two answers: the one whose base numbers every entry the others number (a
    // base missing a part counts past it).
    const Answer* picked = nullptr;
    for (const Answer& a : answers) {
        const bool agreed = std::all_of(answers.begin(), answers.end(), [&](const Answer& b) {
            return (b.id == a.id && b.episode == a.episode) ||
                   std::includes(a.numbered.begin(), a.numbered.end(), b.numbered.begin(), b.numbered.end());
        });
        if (!agreed) continue;
        if (picked && (picked->id != a.id || picked->episode != a.episode)) return -1;
        picked = &a;
    }
    if (!picked) return -1;
    continued = picked->episode;
    return picked->id;
}

int TitleMatcher::MatchFolded(const QString& name, int NPepcheck, int MaxEps, bool Limit1Ep) const {
    outOfRange_ = false;
    const QString folded = FoldedTitleKey(CleanTitleChars(name).toLower());
    if (folded.size() < 4 || NPepcheck == 0 || !entries_) return -1;
    const Args a{-1, NPepcheck, MaxEps, Limit1Ep, false, false, 0};
    const TAnime* picked = nullptr;
    bool two = false;
    const size_t key = qHash(folded);
    walk(a, [&](const TAnime& e) {
        const TitleFacts& facts = e.titleFacts();
        const QList<size_t>& keys = facts.foldedKeys();
        bool same = false;
        for (qsizetype k = 0; k < keys.size() && !same; ++k)
            same = keys[k] == key && facts.folded()[k] == folded;
        if (!same) return false;
        two = picked && picked != &e;
        picked = &e;
        return two;
    });
    if (!picked || two) return -1;
    return resultFor(*picked, a);
}

namespace {
bool startedWithin(const TAnime& e, int year) {
    return e.series_start.isValid() ? e.series_start >= QDate(year, 1, 1).addDays(-45) &&
                                          e.series_start <= QDate(year, 12, 31).addDays(45)
                                    : e.apiSeasonYear == year;
}
} // namespace

bool TitleMatcher::HoldsSeriesOfYear(int year) const {
    return entries_ && std::any_of(entries_->begin(), entries_->end(), [&](const auto& p) { return startedWithin(*p, year); });
}

bool TitleMatcher::LaterSeasonOfSeriesOf(int id, int year) const {
    const TAnime* const found = entryOf(id);
    if (!found) return false;
    for (const SeasonPosition& own : found->titleFacts().positions()) {
        if (own.season < 2) continue;
        for (const auto& p : *entries_) {
            const TAnime& e = *p;
            if (&e == found || !startedWithin(e, year)) continue;
            for (const SeasonPosition& pos : e.titleFacts().positions())
                if (pos.key == own.key && pos.base == own.base && pos.season < own.season) return true;
        }
    }
    return false;
}

bool TitleMatcher::HoldsWord(QStringView word) const {
    if (!entries_ || word.isEmpty()) return false;
    const QString w = word.toString().toLower();
    const quint64 mark = wordMark(w);
    return std::any_of(entries_->begin(), entries_->end(), [&](const auto& p) {
        const QList<MarkedWords>& titles = p->titleFacts().marked();
        return std::any_of(titles.begin(), titles.end(),
                           [&](const MarkedWords& t) { return (t.wordMarks & mark) != 0 && t.words.contains(w); });
    });
}

bool TitleMatcher::HoldsVersionedTitle(const QString& name) const {
    if (!entries_ || name.isEmpty()) return false;
    const QString start = name.toLower() + u' ';
    for (const auto& e : *entries_) {
        const QString& key = e->process_name_CleanW;
        if (!startsWithText(key, start)) continue;
        // the next word: "v2", "ver2" (a dotted version's first part)
        QStringView next = QStringView(key).mid(start.size());
        next = next.left(next.indexOf(u' ') < 0 ? next.size() : next.indexOf(u' '));
        const qsizetype letters = next.startsWith(u"ver") ? 3 : next.startsWith(u'v') ? 1 : 0;
        if (letters > 0 && next.size() > letters && allDigits(next.mid(letters))) return true;
    }
    return false;
}

int TitleMatcher::Match3(const QString& name, int TTepcheck, int NPepcheck, int MaxEps,
                         const QStringList* PNList, bool Limit1Ep, bool FolderMode, bool SingleIDCheck,
                         int SID, const QAbstractItemView* FIDs) const {
    return matchWords(false, name, {TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID},
                      PNList, FIDs);
}

int TitleMatcher::Match4(const QString& name, int TTepcheck, int NPepcheck, int MaxEps,
                         const QStringList* PNList, bool Limit1Ep, bool FolderMode, bool SingleIDCheck,
                         int SID, const QAbstractItemView* FIDs) const {
    return matchWords(true, name, {TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID},
                      PNList, FIDs);
}

// ---- one recognition round -----------------------------------------------------------------

namespace {
// The season a name names ("Show S2", "Show 2nd Season", "Show II", "Show 2", "Show 第2期"), 0 for
// none; `without` receives the name without the words that name it.
int seasonNamedBy(const QString& name, QString* without = nullptr) {
    const QString lower = name.toLower();
    QList<QStringView> words;
    for (QStringView w : QStringView(lower).tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    const SeasonSpelling s = seasonSpellingOf(words);
    if (s.season > 1) {
        if (without) {
            QStringList rest;
            for (qsizetype i = 0; i < words.size(); ++i)
                if (i < s.from || i >= s.to) rest << words[i].toString();
            *without = rest.join(u' ');
        }
        return s.season;
    }
    return NamedSeason(lower);
}

// The matchers in the order and at the levels of one round, for one parse and the name of it
// that they compare.
int matchParsedName(const TitleMatcher& m, const NameEpSet& R, const QString& name, int level) {
    const QString N = CleanTitleChars(name);
    const int e = strToIntDef(R.Ep, 0);
    const int maxEps = R.MaxEps;
    const bool one = R.UnNumbered;
    // An entry that fits the name but cannot hold its episode ends the round: a later, looser
    // matcher would hand the name to another show that merely shares a word with it.
    int id = -1;
    const auto ended = [&] { return id != -1 || m.MatchedOutOfRange(); };
    id = m.Match1(N, -1, e, maxEps, one, false, false, 0);
    if (!ended() && level < 4) id = m.Match2(N, -1, e, maxEps, one, false, false, 0);
    if (!ended() && level < 4) id = m.Match5(N, -1, e, maxEps, one, false, false, 0);
    if (!ended() && level < 4) id = m.Match6(N, -1, e, maxEps, one, false, false, 0);
    if (!ended() && level < 3) id = m.Match3(N, -1, e, maxEps, nullptr, one, false, false, 0, nullptr);
    if (!ended() && level == 1) id = m.Match4(N, -1, e, maxEps, nullptr, one, false, false, 0, nullptr);
    if (!ended() && level == 1) id = m.Match7(N, -1, e, maxEps, one, false, false, 0);
    return id;
}

// True for a qualifier a name may be compared without: words ("The Final Season", "REVERSE"),
// not a code of capitals ("DSA", "UBW"), and nothing that numbers or sorts the title ("Season 2",
// "OVA").
bool mayLeaveOutQualifier(const QString& q) {
    const QStringList words = q.split(u' ', Qt::SkipEmptyParts);
    const bool code = std::all_of(words.begin(), words.end(), [](const QString& w) {
        return w.size() <= 4 && std::none_of(w.begin(), w.end(), [](QChar c) { return c.isLower(); });
    });
    const TitleTraits traits = TitleTraitsOf(CleanTitleChars(q).toLower());
    return !code && traits.numbers.isEmpty() && traits.kinds == 0;
}

int matchParsed(const TitleMatcher& m, const NameEpSet& R, int level) {
    // A year the name gives ("Show 2015 - 03") is first compared as a part of the title, by every
    // matcher, since the list may tell seasons apart by it ("Show 2015" as a synonym); only then
    // is the name compared without it, a list title often leaving it out.
    const auto tryName = [&](bool withQualifier, bool withVersion) {
        const QString name = MatchNameOf(R, withQualifier, withVersion, true);
        // (only a title holding the year may match the name with it)
        m.SetYearTitlesOnly(!R.Year.isEmpty());
        int id = matchParsedName(m, R, name, level);
        m.SetYearTitlesOnly(false);
        if (id != -1 || m.MatchedOutOfRange()) return id;
        // (the parse gives the name's year apart: the numbers left in its title are the title's,
        // "Shinjuku 1999 (2022)", "Maji Love 2000%")
        const QString yearless = MatchNameOf(R, withQualifier, withVersion, false);
        return yearless != name ? matchParsedName(m, R, yearless, level) : id;
    };
    int id = tryName(true, true);
    const auto nothing = [&] { return id == -1 && !m.MatchedOutOfRange(); };
    // A version the list's titles do not carry at all is the release's, not the title's ("Show
    // Ver1.1a - 05"); where the list holds a version of the title, the name must name one of them.
    if (nothing() && !R.Version.isEmpty() && !m.HoldsVersionedTitle(MatchNameOf(R, true, false, false)))
        id = tryName(true, false);
    // Words in round brackets after the title ("Show (The Final Season) - 05") name one of the
    // show's entries where the list names them by such words; otherwise they may be a remark or
    // the English title, and the name is compared without them.
    if (nothing() && !R.Qualifier.isEmpty() && mayLeaveOutQualifier(R.Qualifier) &&
        !m.HasSubtitledSibling(MatchNameOf(R, false, false, false).toLower()))
        id = tryName(false, true);
    return id;
}
} // namespace

namespace {
// The words that follow the number `number` standing alone in `media`, after " - " or not, up to
// a bracket or a release's tag ("Show 2 - Beautiful Dreamer (1984).mkv": "Beautiful Dreamer";
// "Show.2.Satsujin.Kousatsu.BDRip.x264": "Satsujin Kousatsu"); empty when there are none.
QString subtitleAfterNumber(const QString& media, const QString& number) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QString text = media;
    if (const qsizetype dot = text.lastIndexOf(u'.'); dot >= 0 && IsVideoExtension(text.mid(dot))) text.truncate(dot);
    // (the underscores and the dots between words of a scene name are blanks)
    for (qsizetype k = 0; k < text.size(); ++k)
        if (text[k] == u'_' ||
            (text[k] == u'.' && k > 0 && k + 1 < text.size() && text[k - 1].isLetterOrNumber() &&
             text[k + 1].isLetter()) ||
            (text[k] == u'.' && k > 0 && k + 1 < text.size() && text[k - 1].isLetter() && digit(text[k + 1])))
            text[k] = u' ';
    for (qsizetype at = text.indexOf(number); at >= 0; at = text.indexOf(number, at + 1)) {
        qsizetype i = at + number.size();
        if ((at > 0 && (digit(text[at - 1]) || text[at - 1] == u'.')) || (i < text.size() && digit(text[i])) ||
            (at > 0 && text[at - 1] != u' '))
            continue;
        while (i < text.size() && text[i] == u' ')
            ++i;
        if (i < text.size() && text[i] == u'-') ++i;
        qsizetype end = i;
        while (end < text.size() && text[end] != u'[' && text[end] != u'(')
            ++end;
        QStringList words;
        for (const QString& w : CleanTitleChars(text.mid(i, end - i)).split(u' ', Qt::SkipEmptyParts)) {
            if (IsReleaseTagWord(w.toLower())) break;
            words << w;
        }
        const QString subtitle = words.join(u' ');
        if (std::any_of(subtitle.begin(), subtitle.end(), [](QChar c) { return c.isLetter(); })) return subtitle;
    }
    return {};
}

// The parse of a film or special the media names by the number read as the episode and the
// subtitle after it ("Show 2 - Beautiful Dreamer": "Show 2 Beautiful Dreamer", one episode); false
// when no subtitle follows the number.
bool titledBySubtitle(const QString& media, const NameEpSet& R, NameEpSet& titled) {
    const QString subtitle = subtitleAfterNumber(media, R.Ep);
    if (subtitle.isEmpty()) return false;
    titled = R;
    titled.Name = CleanTitleChars(R.Name + u' ' + QString::number(R.Ep.toInt()) + u' ' + subtitle);
    titled.Ep = QStringLiteral("1");
    titled.UnNumbered = true;
    titled.Qualifier.clear();
    return true;
}
} // namespace

int RecognizeMedia(const TitleMatcher& m, const QString& media, NameEpSet& R, int level, bool onlyTags) {
    int tagEp = 0;
    int id = m.MatchID(media, -1, tagEp);
    if (id == -2 || (id == -1 && onlyTags)) return id;
    if (id > 0) {
        R.Ep = QString::number(tagEp);
        return id;
    }
    // A year the name gives is when its show started: an entry known to have started in another
    // year is another series of the title.
    m.SetRoundYear(R.Year.toInt());
    const auto roundEnds = qScopeGuard([&m] { m.SetRoundYear(std::nullopt); });
    // "Show - 1.5", "Show - 12.5 (Recap)": no episode of the show's series, but a one-episode
    // entry of its own: one whose title carries that decimal (a special between two seasons; only
    // a title that equals the name so completed), or the show's recap when the name says it is
    // one. Anything else is not in the list: the series entry holds episodes 12 and 13, not 12.5.
    if (const qsizetype dot = R.EpDecimal.indexOf(u'.');
        dot >= 0 && QStringView(R.EpDecimal).mid(dot + 1).toInt() != 0) {
        NameEpSet titled = R;
        // ("Show - 06.5" names the list's "Show 6.5")
        titled.Name = CleanTitleChars(R.Name + u' ' + QString::number(R.EpDecimal.left(dot).toInt()) +
                                      R.EpDecimal.mid(dot));
        titled.Ep = QStringLiteral("1");
        titled.UnNumbered = true;
        titled.EpDecimal.clear();
        int titledId = m.TellApartByMarks(matchParsed(m, titled, std::max(level, 3)), media, 1);
        if (containsWordNoCase(u"recap", media))
            for (const QLatin1String word : {QLatin1String(" Recap"), QLatin1String(" Soushuuhen")}) {
                if (titledId != -1 || m.MatchedOutOfRange()) break;
                titled.Name = R.Name + word;
                titledId = matchParsed(m, titled, level);
            }
        if (titledId <= 0 && titledId != -2) return -1;
        R = titled;
        return titledId;
    }
    id = matchParsed(m, R, level);
    const auto nothing = [&] { return id == -1 && !m.MatchedOutOfRange(); };
    // "Show (2019) - S02E05": the year dates the series, whose later season started after it, when
    // the list holds the series of that year.
    if (nothing() && !R.Year.isEmpty() && seasonNamedBy(R.Name) > 1 && m.HoldsSeriesOfYear(R.Year.toInt())) {
        m.SetRoundYearOnward();
        const int later = matchParsed(m, R, level);
        if (later > 0 && m.LaterSeasonOfSeriesOf(later, R.Year.toInt())) {
            id = later;
        } else {
            m.SetRoundYear(R.Year.toInt());
            m.ForgetOutOfRange();
        }
    }
    if (const int unfit = m.OutOfRangeId(); id == -1 && unfit > 0) {
        // The entry the name fits cannot hold its episode; a sibling its marks name may
        // ("Show. - 13" beside a 12-episode "Show"), the title's series of another year ("Show -
        // 120" beside a 62-episode "Show": "Show (2011)"), or the show's later season the name
        // counts on into ("Show - 29" beside a 24-episode "Show": "Show 2nd Season", episode 5).
        const int episode = strToIntDef(R.Ep, 0);
        if (const int marked = m.TellApartByMarks(unfit, media, episode); marked > 0 && marked != unfit)
            return marked;
        if (const int dated = m.SameTitleOfAnotherYear(unfit, episode); dated > 0) return dated;
        int continued = 0;
        if (const int later = m.ContinuedSeason(unfit, episode, seasonNamedBy(MatchNameOf(R)), continued);
            later > 0) {
            R.Ep = QString::number(continued);
            return later;
        }
    } else {
        id = m.TellApartByMarks(id, media, strToIntDef(R.Ep, 0));
        id = m.TellApartByWords(id, media, R.Name, strToIntDef(R.Ep, 0));
    }
    // "Show 1 - Saigo no Uta" beside the series "Show": a film titled with the number and the
    // subtitle, all of it, is named rather than the series' episode 1.
    if (id > 0 && !R.UnNumbered) {
        NameEpSet titled;
        if (titledBySubtitle(media, R, titled))
            if (const int titledId = matchParsed(m, titled, 3); titledId > 0 && titledId != id) {
                R = titled;
                return titledId;
            }
    }
    // A title given in two scripts: both together, then the other one when the first finds nothing.
    for (const bool both : {true, false}) {
        if (id != -1 || m.MatchedOutOfRange()) break;
        NameEpSet other = R;
        if (ParseAlternativeTitle(media, other, both) && !other.Name.isEmpty()) {
            const int otherId = matchParsed(m, other, level);
            if (otherId > 0) {
                R = other;
                return otherId;
            }
        }
    }
    // "Show 2 - Beautiful Dreamer (1984)", "Show 100 - Reigen": the number read as the episode
    // may be the title's, followed by a film's or a special's subtitle. Only a one-episode entry
    // whose title holds the number and every word of the subtitle is taken.
    if (id == -1 && !m.MatchedOutOfRange() && !R.UnNumbered) {
        NameEpSet titled;
        if (titledBySubtitle(media, R, titled))
            if (const int titledId = matchParsed(m, titled, level); titledId > 0) {
                R = titled;
                return titledId;
            }
    }
    // A title spelled another way of romanising it ("Yojohan" for "Yojouhan", "Boku tachi" for
    // "Bokutachi", "Daiou" for "Daioh"): the one entry whose title folds to the name's.
    if (id == -1 && !m.MatchedOutOfRange() && level < 4) {
        id = m.MatchFolded(MatchNameOf(R, true, true, false), strToIntDef(R.Ep, 0), R.MaxEps, R.UnNumbered);
        if (id != -1 || m.MatchedOutOfRange()) return m.TellApartByMarks(id, media, strToIntDef(R.Ep, 0));
    }
    // "EvoBot.[Grp]_Show_-_01v2": a word before the release group that no title of the list holds
    // is no word of the title.
    if (id == -1 && !m.MatchedOutOfRange()) {
        if (const qsizetype open = media.indexOf(u'['); open > 0 && media[open - 1] != u' ') {
            const QStringList lead = CleanTitleChars(media.left(open)).toLower().split(u' ', Qt::SkipEmptyParts);
            if (!lead.isEmpty() && lead.size() <= 2 &&
                std::none_of(lead.begin(), lead.end(), [&](const QString& w) { return m.HoldsWord(w); })) {
                NameEpSet tail = R;
                ParseReleaseName(media.mid(open), tail);
                if (!tail.Name.isEmpty() && tail.Name != R.Name) {
                    const int tailId = m.TellApartByMarks(matchParsed(m, tail, level), media.mid(open),
                                                          strToIntDef(tail.Ep, 0));
                    if (tailId > 0) {
                        R = tail;
                        return tailId;
                    }
                }
            }
        }
    }
    return id;
}

// ---- the plug-in ---------------------------------------------------------------------------

namespace {
TPlgRecognition::MediaSource& mediaSource() {
    static TPlgRecognition::MediaSource source;
    return source;
}

QString readPlayingMedia() {
    if (mediaSource()) return mediaSource()();
    QString media;
    GetPlayingMedia(media);
    return media;
}
} // namespace

TPlgRecognition::MediaSource TPlgRecognition::SetMediaSource(MediaSource source) {
    MediaSource previous = std::move(mediaSource());
    mediaSource() = std::move(source);
    return previous;
}

TPlgRecognition::TPlgRecognition() {
    PlgRecognition = this;
    TimerMPCQuery.setInterval(5000);
    QObject::connect(&TimerMPCQuery, &QTimer::timeout, [this] { CheckMedia(false); });
    forgetMedia();
    if (Win7OrLater && PlgRecognitionPlayers.join(QLatin1Char('\n')).contains(QLatin1String("09#")))
        SendEvent(EvTrayNotify, 1, 1, 2500, QStringLiteral("WMP12 (W7) not supported"),
                  QStringLiteral("Please choose another player"), QStringLiteral("btWarning"),
                  QStringLiteral("Recognition WMP12"));
    PlgRecognitionLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugRecognition);
    CheckMedia(false);
    TimerMPCQuery.start();
}

TPlgRecognition::~TPlgRecognition() {
    PlgRecognitionLoaded = false;
    TimerMPCQuery.stop();
    SetStatusBarText(QStringLiteral("Idle."));
    SendEventCode(EvNoMedia, QStringLiteral("Recognition Unload"));
    SendPluginSignal(SigPluginUnloaded, PlugRecognition);
    if (PlgRecognition == this) PlgRecognition = nullptr;
}

void TPlgRecognition::forgetMedia() {
    CurrentMedia.clear();
    LastMedia.clear();
    lastParsedName_.clear();
    lastParsedEp_ = -1;
}

void TPlgRecognition::PluginSignal(int, Plugins) {}

void TPlgRecognition::PluginEvent(int ev, int, int, int, const QString& st1, const QString&, const QString& st3) {
    switch (ev) {
    case EvLoginStateCheck:
        if (!IsLoggedIn()) forgetMedia();
        break;
    case EvForceMediaCheck:
        LastMedia.clear();
        lastParsedName_.clear();
        lastParsedEp_ = -1;
        break;
    case EvNoMedia:
    case EvMediaNotRecognised:
        // The record of what plays was emptied: the same media must be reported again.
        lastParsedName_.clear();
        lastParsedEp_ = -1;
        break;
    case EvAnimeListParsed:
        if (!PlgNowPlaying || PlgNowPlaying->NowLivePlayStat < lpsMediaBasic) {
            CurrentMedia.clear();
            LastMedia.clear();
            CheckMedia(true);
        }
        break;
    case EvMediaNotInList:
        // Media not in the list: look it up on the service in the search window, but only a
        // name that reads as a release (st3 is the media text the name was read from); a
        // personal video's name never leaves the machine.
        if (PlgOpt_Recognition_AutoSearch && IsOnline() && NotInListWorthTelling(st1, st3)) {
            ShowSearchWindow(1);
            if (MalSearchWindow) {
                MalSearchWindow->MALSearchEdit->setText(st1);
                MalSearchWindow->ButtonMALSearchClick();
            }
        }
        break;
    default:
        break;
    }
}

TitleMatcher TPlgRecognition::Matcher() const {
    const TitleMatcher::Entries* entries =
        PlgAnimeListLoaded && PlgAnimeList ? &PlgAnimeList->CurrentAnimes : nullptr;
    return TitleMatcher(entries, MatchStatusFilters::fromSettings());
}

void TPlgRecognition::CheckMedia(bool force) {
    if (Busy) return;
    CurrentMedia = readPlayingMedia();
    if (CurrentMedia == LastMedia) return;
    LastMedia = CurrentMedia;
    BusyGuard busy;

    if (CurrentMedia == QLatin1String(NoPlayersFound)) {
        SendEventCode(EvNoMedia, QStringLiteral("Recognition No Media"));
        return;
    }

    // A path: keep the folder aside when it exists, and parse the file name only.
    QString M = CurrentMedia;
    QString D;
    const qsizetype cut = std::max(M.lastIndexOf(QLatin1Char('\\')), M.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0) {
        D = M.left(cut + 1);
        if (QFileInfo(D).isDir())
            M = M.mid(cut + 1);
        else
            D.clear();
    }

    NameEpSet R;
    ParseReleaseName(M, R);
    const int raw = R.IsRaw ? 1 : 0;
    if (R.Name.isEmpty() || R.Ep.isEmpty()) {
        SendEvent(EvMediaNotRecognised, 0, 0, raw, M, QString(), QString(),
                  QStringLiteral("Recognition Not Recognised"));
        return;
    }

    const QString parsedName = R.Name.toLower();
    const int parsedEp = strToIntDef(R.Ep, 0);
    if (parsedName != lastParsedName_ || parsedEp != lastParsedEp_) {
        lastParsedName_ = parsedName;
        lastParsedEp_ = parsedEp;
        SendEvent(EvMediaDetected, 0, 0, raw, R.Name, R.Ep, M, QStringLiteral("Recognition Media Detected"));
    } else if (!force) {
        return;
    }

    if (!PlgAnimeListLoaded || !PlgAnimeList || PlgAnimeList->CurrentAnimes.empty()) return;

    const NameEpSet parsed = R;
    const int id = RecognizeMedia(Matcher(), M, R, PlgOpt_Recognition_RecognitionLevel,
                                  PlgOpt_Recognition_UseOnlyMALTAGIDs);
    if (id > 0) {
        R.Name = PlgAnimeList->AnimeInfobyID_series_title(id);
        R.AnimeID = id;
        if (!D.isEmpty())
            SendEvent(EvAnimeFolderFound, id, 0, 0, D, QString(), QString(),
                      QStringLiteral("Recognition Folder Found"));
        SendEvent(EvMatchFound, strToIntDef(R.Ep, 0), id, raw, R.Name, QString(), M,
                  QStringLiteral("Recognition Match Found"));
        return;
    }
    // An entry the list settings hide is in the user's list all the same: it is never reported as
    // missing (which would offer to search and add it again).
    NameEpSet again = parsed;
    if (!PlgAnimeList->HiddenAnimes().empty() &&
        RecognizeMedia(TitleMatcher(&PlgAnimeList->HiddenAnimes(), MatchStatusFilters::fromSettings()), M, again,
                       PlgOpt_Recognition_RecognitionLevel, PlgOpt_Recognition_UseOnlyMALTAGIDs) > 0)
        return;
    SendEvent(EvMediaNotInList, strToIntDef(R.Ep, 0), 0, raw, R.Name, QString(), M,
              QStringLiteral("Recognition Not In List"));
}

bool NotInListWorthTelling(const QString& st1, const QString& st3) {
    return LooksLikeRelease(st3.isEmpty() ? st1 : st3);
}

// ---- the search window's searches ----------------------------------------------------------------

namespace {
void searchOnMal(bool manga, const QString& Q, bool H) {
    TMalSearchWindow* w = MalSearchWindow;
    if (!w) return;
    const QPointer<TMalSearchWindow> alive(w);
    QTreeWidget* list = manga ? w->MalMangaSearchLV : w->MalSearchLV;
    list->clear();
    (manga ? w->SButtonMangaAdd : w->SButtonAdd)->setEnabled(false);
    (manga ? w->SButtonMangaInfo : w->SButtonInfo)->setEnabled(false);
    // The service's API search; the older XML search it once offered no longer answers.
    QByteArray answer;
    QString error;
    const bool ok = ApiSearch(manga, Q, answer, error);
    if (!ok) {
        SendEvent(EvTrayNotify, 1, 1, 3500, manga ? QStringLiteral("Manga search failed") : QStringLiteral("Anime search failed"),
                  error, QStringLiteral("btError"), QStringLiteral("Recognition Search Failed"));
        return;
    }
    if (!alive) return; // the window closed during the search
    // An entry the list settings hide is in the user's list all the same: it is never offered
    // for adding.
    const auto inList = [manga](int id) {
        if (manga) return PlgMangaListLoaded && PlgMangaList && PlgMangaList->InUserList(id);
        return PlgAnimeListLoaded && PlgAnimeList && PlgAnimeList->InUserList(id);
    };
    TMalSearchWindow::FillResults(list, ReadApiSearchRows(answer, manga, inList, H));
}
} // namespace

void SearchAnimeOnMal(const QString& Q, bool H) {
    searchOnMal(false, Q, H);
}

void SearchMangaOnMal(const QString& Q, bool H) {
    searchOnMal(true, Q, H);
}
