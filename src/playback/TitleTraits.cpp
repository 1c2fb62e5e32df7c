#include "playback/TitleTraits.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

#include "core/MyStrStuff.h"
#include "listservice/MALApi.Vars.h"
#include "listservice/TAnimeObject.h"
#include "playback/ReleaseParser.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

namespace TitleWords {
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
        if (const int cjkPart = CjkPartNumber(w); cjkPart > 0) { // "第2部", "第2クール"
            addPart(QString::number(cjkPart));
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

namespace TitleWords {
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

} // namespace
