#include "playback/ReleaseParser.h"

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

#include "playback/ReleaseTokens.h"
#include "playback/ReleaseScripts.h"
#include "playback/ReleaseNumbers.h"
#include "playback/ReleaseBrackets.h"
#include "playback/ReleaseAdditions.h"
#include "playback/ReleaseSeasons.h"
#include "playback/TitleComparison.h"

using namespace ReleaseRules;

namespace {

struct NoiseWord {
    const char* text;
    int offset;
    int count;
};

constexpr NoiseWord NoiseWords[] = {
    {" ep ", 0, 3},     {" s1 ", 0, 3},     {" rs2", 1, 3},     {" 5ch", 1, 3},
    {" 16 9 ", 0, 6},
    {" vol ", 0, 4},    {" dl ", 0, 3},     {" ver ", 0, 4},
};

// (version marks "v2", "ver3" go only where they stand on the episode or after it: see
// dropTechnicalWords; a title word holding them stays whole, "Lv3")
const char* const Tags[] = {"h264", "x264", "h.264", "x.264", "480p", "720p", "1080p", "1440p", "2160p", "hdr10",
                            "1280x720", "704x400", "704x396", "704x480", "848x480", "880x496",
                            "1920x1080"};

} // namespace

// The normalisation of a name, its steps in their order (each rule lives in the unit named):
//  1. full-width brackets; the extension; a site's address and copy marks; a path's folders
//     (ReleaseAdditions);
//  2-5. unbalanced brackets, percent-encoded brackets, "OAV2";
//     a scene group; an episode range or batch keeps one number (ReleaseNumbers);
//  6. separators: "_" and "-" become blanks, " - " a part mark (ReleaseTokens); season and part
//     marks leave the name as numbers (ReleaseSeasons);
//  7. "05 of 12" (ReleaseNumbers);
//  8. bracket groups: years, a version after them, a title of groups, a qualifier, then the
//     groups go (ReleaseBrackets); one of two scripts' titles (ReleaseScripts);
//  9. dotted versions, codecs and resolutions; technical words, an episode marker, the title's
//     own numbers (ReleaseNumbers);
//  10. browser titles;
//  11-17. punctuation, "episode", a leading episode number, rip words, noise words;
//  18. trailing text, and a number for a name without one (ReleaseNumbers).
// A last folder that holds a show's specials: "Specials", "Special", "SP", "SPs" (case ignored).
static bool isSpecialsFolder(QStringView folder) {
    static constexpr const char16_t* names[] = {u"specials", u"special", u"sps", u"sp"};
    const QStringView f = folder.trimmed();
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char16_t* w) { return f.compare(QStringView(w), Qt::CaseInsensitive) == 0; });
}

// True when a folder's name (its season marks taken out) holds a number of one to three digits as a
// word, or ending a short word ("Disc 2", "BD2", "Vol.02"), outside brackets; a year, a
// resolution or a range of episodes ("01-12") is none.
static bool holdsFolderNumber(QStringView folder) {
    int depth = 0;
    for (qsizetype i = 0; i < folder.size();) {
        const QChar c = folder[i];
        if (c == u'[' || c == u'(' || c == u'{')
            ++depth;
        else if (c == u']' || c == u')' || c == u'}')
            depth = std::max(0, depth - 1);
        if (depth > 0 || (!isDigit(c) && !isAsciiLetter(c))) {
            ++i;
            continue;
        }
        // (a range's numbers: "01-12", "1~13")
        if (isDigit(c) && i >= 2 && (folder[i - 1] == u'-' || folder[i - 1] == u'~') && isDigit(folder[i - 2])) {
            while (i < folder.size() && isDigit(folder[i]))
                ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < folder.size() && isAsciiLetter(folder[i]))
            ++i;
        const qsizetype digits = i;
        while (i < folder.size() && isDigit(folder[i]))
            ++i;
        const bool wordEnds = i == folder.size() || !(isDigit(folder[i]) || isAsciiLetter(folder[i]));
        const bool ranged = i + 1 < folder.size() && (folder[i] == u'-' || folder[i] == u'~') && isDigit(folder[i + 1]);
        if (wordEnds && !ranged && i > digits && i - digits <= 3 && digits - start <= 4)
            return true;
        while (i < folder.size() && (isDigit(folder[i]) || isAsciiLetter(folder[i])))
            ++i;
    }
    return false;
}

// True when a file's name gives no title of its own, only its episode: "06", "Episode 12",
// "E06", "S02E06", "第6話".
static bool namesNoTitle(QStringView name) {
    bool digit = false;
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name[i];
        if (isDigit(c)) {
            digit = true;
            ++i;
        } else if (isAsciiLetter(c)) {
            qsizetype e = i;
            while (e < name.size() && isAsciiLetter(name[e]))
                ++e;
            const QStringView w = name.mid(i, e - i);
            const bool episodeWord = w.compare(u"episode", Qt::CaseInsensitive) == 0 ||
                                     w.compare(u"ep", Qt::CaseInsensitive) == 0 || w.compare(u"e", Qt::CaseInsensitive) == 0;
            // "S02E06": an "s", digits, an "e"
            const bool marker = (w.compare(u"s", Qt::CaseInsensitive) == 0 && e < name.size() && isDigit(name[e])) ||
                                (i > 0 && isDigit(name[i - 1]) && (w.compare(u"e", Qt::CaseInsensitive) == 0 ||
                                                                   w.compare(u"x", Qt::CaseInsensitive) == 0));
            if (!episodeWord && !marker)
                return false;
            i = e;
        } else if (c == Blank || c == u'.' || c == u'-' || c == u'_' || c == u'#' || c == QChar(0x7B2C) ||
                   c == QChar(0x8A71) || c == QChar(0x8BDD) || c == QChar(0x96C6) || c == QChar(0x56DE)) {
            ++i;
        } else {
            return false;
        }
    }
    return digit;
}

static void normalizeName(QString& s, NameEpSet& r, bool cutExtension, SeasonMarks& marks,
                          QString* numberedFolder = nullptr) {
    // Full-width and CJK brackets are brackets.
    ReleaseRules::asciiBrackets(s);
    // A Roman numeral written as one character ("Ⅱ", "ⅲ") is its letters, as a title writes them.
    const auto romanNumeral = [](QChar c) { return c.unicode() >= 0x2160 && c.unicode() <= 0x217F; };
    if (std::any_of(s.cbegin(), s.cend(), romanNumeral)) {
        QString spelled;
        spelled.reserve(s.size() + 8);
        for (const QChar c : std::as_const(s))
            spelled += romanNumeral(c) ? c.decomposition() : QString(c);
        s = spelled;
    }
    const bool useWeb = PlgOpt_Recognition_UseWeb;

    // 1. the extension
    bool videoFile = false;
    if (cutExtension)
        if (const qsizetype dot = extensionDot(s); dot >= 0) {
            videoFile = IsVideoExtension(QString::fromRawData(s.constData() + dot, s.size() - dot)); // (no copy)
            s.truncate(dot);
        }
    dropCopyAndSiteMarks(s);
    // (the signs the text holds, read again after a step that takes some away)
    SignsSeen seen(s);
    // a path's folders are no part of the name; a last folder that is only a season's mark
    // (".../Show/Season 2/Show - 06.mkv", "S02", "Staffel 2", "Specials") gives the season a name
    // without one is in, and a file with no title of its own there (".../Show/Season 2/06.mkv")
    // takes the show's folder above it as its title; a number in any other last folder is kept
    // for the caller ("Disc 2": a season it cannot tell)
    SeasonMarks folderMarks;
    if (seen.has('/') || seen.has('\\'))
        if (const qsizetype fileName = MediaFileNameStart(s); fileName > 0) {
            const auto folderStart = [&](qsizetype end) {
                while (end > 0 && s[end - 1] != u'/' && s[end - 1] != u'\\')
                    --end;
                return end;
            };
            const qsizetype folder = folderStart(fileName - 1);
            QString last = s.mid(folder, fileName - 1 - folder);
            const bool specials = isSpecialsFolder(last);
            takeSeasonMarks(last, folderMarks, true);
            const bool onlyMarks = specials || std::all_of(last.begin(), last.end(), [](QChar c) { return c == Blank; });
            if (specials)
                folderMarks = {}, folderMarks.specials = true;
            else if (!onlyMarks)
                folderMarks = {};
            if (!onlyMarks && numberedFolder && holdsFolderNumber(last))
                *numberedFolder = last;
            const qsizetype show = folder > 1 ? folderStart(folder - 1) : folder;
            if (onlyMarks && show < folder - 1 && namesNoTitle(QStringView(s).mid(fileName)))
                s = s.mid(show, folder - 1 - show) + QLatin1String(" - ") + s.mid(fileName);
            else
                s.remove(0, fileName);
            seen = SignsSeen(s);
        }
    // "Show.Name.-.05": a dotted name's dash between dots separates its parts as " - " does
    if (seen.has('.') && seen.has('-') && s.contains(QStringView(u".-.")))
        s.replace(QLatin1String(".-."), QLatin1String(" - "));

    // 2, 3. an opening bracket without its closing one
    if (seen.has('(') && !seen.has(')')) {
        const qsizetype at = s.indexOf(u'(');
        const qsizetype square = s.indexOf(u']');
        s.remove(at, square >= 0 ? square + 2 : 1); // as many characters as the "]" position plus one
        seen = SignsSeen(s);
    }
    if (seen.has('[') && !seen.has(']')) {
        const qsizetype at = s.indexOf(u'[');
        const qsizetype round = s.indexOf(u')');
        s.remove(at, round >= 0 ? round + 2 : 1);
        seen = SignsSeen(s);
    }

    // 4. percent-encoded brackets
    if (seen.has('%')) {
        replaceAll(s, u"%5B", u"[");
        replaceAll(s, u"%5D", u"]");
        replaceAll(s, u"%28", u"(");
        replaceAll(s, u"%29", u")");
    }

    // 5. "OAV2" -> "OAV 2"
    if (const qsizetype oav = indexOfNoCase(u"oav", s); oav >= 0 && s.size() > oav + 3 && isDigit(s[oav + 3]))
        s.insert(oav + 3, Blank);

    // "….1080p.BluRay.x264-GROUP": a word joined by a dash to a technical word at the end is the
    // release group of a scene name, no word of the title.
    dropSceneGroup(s);
    // An episode range keeps one number.
    keepRangeOrBatch(s, videoFile);
    // where bracketed episode numbers are looked for (a name without brackets has none)
    seen = SignsSeen(s);
    const QString ranged = seen.has('[') || seen.has('(') ? s : QString();

    // 6. separators; a dash between blanks stays a mark of its own for the number rules
    // (in one pass, as if "_" became a blank first, then each " - " from the left took the mark,
    // then the other dashes became blanks)
    if (const qsizetype first =
            std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c == u'_' || c == u'-'; }) - s.cbegin();
        first < s.size()) {
        const auto blankAt = [](QChar c) { return c == Blank || c == u'_'; };
        const qsizetype n = s.size();
        QChar* const d = s.data();
        bool blankBefore = first > 0 && d[first - 1] == Blank; // the character before, as it was
        qsizetype markEnd = -1; // the blank after the last mark: it begins no other " - "
        for (qsizetype i = first; i < n; ++i) {
            const QChar c = d[i];
            if (c == u'-') {
                const bool mark = blankBefore && i - 1 != markEnd && i + 1 < n && blankAt(d[i + 1]);
                d[i] = mark ? QChar(PartMark) : Blank;
                if (mark)
                    markEnd = i + 1;
            } else if (c == u'_') {
                d[i] = Blank;
            }
            blankBefore = blankAt(c);
        }
    }

    // The season and the part, in any script and spelling, wherever they stand.
    takeSeasonMarks(s, marks);
    r.Season = marks.season;
    r.Part = marks.part;

    // 7. "05 of 12"
    takeEpisodeOfTotal(s, r);

    // 8. bracket groups; a year in brackets is part of the title, and a name of bracket groups
    // only takes its title from them
    // (which kinds of bracket the name holds is read once: these steps only take characters away,
    // and the separators and the episode of a total, since the last reading, add none)
    const bool square = seen.has('[') || seen.has(']');
    const bool round = seen.has('(') || seen.has(')');
    const bool curly = seen.has('{');
    if (square || round)
        takeBracketYears(s, r.Year);
    // "★04月新番★": a label between stars is a group as well
    if (const qsizetype open = s.indexOf(QChar(0x2605)), close = open < 0 ? -1 : s.indexOf(QChar(0x2605), open + 1);
        close >= 0) {
        if (isLabelGroup(QStringView(s).mid(open + 1, close - open - 1))) {
            s[open] = u'[';
            s[close] = u']';
        }
    }
    if (square || round) {
        dropVersionAfterBrackets(s);
        keepTitleNumberBeforeBracketEpisode(s);
    }
    if (square) {
        titleGroupBeforeMarker(s);
        titleFromBracketGroups(s, r.Season > 0 || r.Part > 0);
        takeTitleQualifier(s, r.Qualifier, u'[', u']');
        RemoveEnclosed(s, QStringLiteral("["), QStringLiteral("]"));
    }
    if (round) {
        takeTitleQualifier(s, r.Qualifier);
        RemoveEnclosed(s, QStringLiteral("("), QStringLiteral(")"));
    }
    if (curly)
        RemoveEnclosed(s, QStringLiteral("{"), QStringLiteral("}"));
    if (round || square)
        s.removeIf([](QChar c) { return c == u'(' || c == u')' || c == u'[' || c == u']'; });
    if (titleChoice != TitleChoice::Both)
        keepOneScript(s, titleChoice == TitleChoice::Second);

    // 9. version marks, codecs and resolutions
    if (s.contains(u'.'))
        removeDottedVersions(s, r.Version);
    static const WordSet tags = [] {
        QStringList l;
        for (const char* tag : Tags)
            l << QString::fromLatin1(tag);
        // dotted spellings of the later codec, which would leave its number behind
        l << QStringLiteral("h.265") << QStringLiteral("x.265");
        return WordSet(l);
    }();
    removeWordsNoCase(s, tags);

    // Further words that are never the episode, then an explicit episode marker.
    // The three steps share one reading of the words while the name stays the same. The words
    // of a long name fill a large array, which is kept for the next parse (a player's title is
    // read again at every poll) unless it is far larger than that parse needs.
    static thread_local Tokens tokens;
    if (tokens.capacity() > 4096 && tokens.capacity() > s.size())
        tokens = Tokens();
    const bool technicalDropped = dropTechnicalWords(s, tokens);
    if (r.Ep == QLatin1String("-1")) {
        cutAfterEpisodeMarker(s, tokens, r.EpDecimal, videoFile, marks);
        r.Season = marks.season;
    }
    // (the season of the last folder, where the name itself names none)
    if (marks.season == 0 && marks.part == 0 && !marks.specials &&
        (folderMarks.season > 0 || folderMarks.part > 0 || folderMarks.specials)) {
        marks = folderMarks;
        r.Season = marks.season;
        r.Part = marks.part;
    }
    r.Specials = marks.specials;
    keepTitleNumbers(s, tokens, technicalDropped, useWeb, r.Year, r.EpDecimal);
    tokens.clear();

    // 10. browser titles
    if (useWeb) {
        if (const qsizetype part = indexOfNoCase(u" part ", s); part >= 0)
            s.truncate(part + 1);
        if (PlgOpt_Recognition_WebStreamingSite == 3 || PlgOpt_Recognition_WebStreamingSite == 0)
            s.remove(QLatin1String("Watch "));
        if (PlgOpt_Recognition_WebBrowser == 4)
            s.remove(QLatin1String("Loading "));
        s.remove(QChar(0x201C));
        s.remove(QChar(0x201D));
        if (PlgOpt_Recognition_WebStreamingSite == 2)
            RemoveText(s, QStringLiteral("BroadCast Yourself"), true);
        RemoveEnclosed(s, QStringLiteral("\u3010"), QStringLiteral("\u3011"));
    }

    // 11, 12. punctuation and the word "episode"
    // (one pass; the blank is none of them)
    if (const auto punctuation = [](QChar c) { return c == u'.' || c == u'?' || c == u':' || c == QChar(PartMark); };
        std::any_of(std::as_const(s).begin(), std::as_const(s).end(), punctuation))
        std::replace_if(s.begin(), s.end(), punctuation, Blank);
    if (const qsizetype ep = indexOfNoCase(u"episode", s); ep >= 0)
        s.replace(ep, 7, Blank);

    // 13. leading blanks
    TrimLeftBlanks(s);
    if (s.isEmpty())
        return;

    // 14. a leading episode number moves to the end ("01 Title" -> " Title 01")
    // A number in front that is not zero-padded is the title's in a film's release, one with a
    // year or tags ("1001 Stars (1998)", "5_Meters_per_Hour_[BD]"): an episode would be padded.
    if (r.Ep == QLatin1String("-1") && isDigit(s[0])) {
        qsizetype i = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        if (i < s.size() && std::none_of(s.begin() + i, s.end(), isDigit)) {
            if ((r.Year.isEmpty() && ranged.isEmpty() && !technicalDropped) || s[0] == u'0')
                s = s.mid(i) + Blank + s.left(i);
            else
                keepDigits(s, 0, i);
        }
    }

    // 15, 16. blanks, rip and codec words
    TrimRightBlanks(s);
    TrimLeftBlanks(s);
    if (s.isEmpty())
        return;
    s.remove(u';');
    static const WordSet rips({QStringLiteral("mp3"), QStringLiteral("divx5"), QStringLiteral("xvid"),
                               QStringLiteral("dvdrip"), QStringLiteral("episode")});
    removeWordsNoCase(s, rips);
    s.remove(u'~');
    // "!" stays: the list's match keys keep it too, and "Show!" and "Show!!" are two shows.

    // 17. noise words, each once
    static const WordSet noiseTexts = [] {
        QStringList texts;
        for (const NoiseWord& n : NoiseWords)
            texts << QString::fromLatin1(n.text);
        return WordSet(texts);
    }();
    for (quint64 present = noiseTexts.present(s); present != 0;) {
        const int i = std::countr_zero(present);
        present &= present - 1;
        if (const qsizetype p = indexOfNoCase(noiseTexts[i], s); p >= 0) {
            const NoiseWord& n = NoiseWords[i];
            s.remove(p + n.offset, n.count);
            // the words after this one, in the text as it is now
            present = noiseTexts.present(s) & ~((quint64(2) << i) - 1);
        }
    }
    CollapseBlanks(s);

    // 18. trailing text and missing numbers
    if (s.isEmpty() || r.Ep != QLatin1String("-1"))
        return;
    // The name ends with its last digit; a name without any takes a number.
    qsizetype lastDigit = s.size() - 1;
    while (lastDigit >= 0 && !isDigit(std::as_const(s)[lastDigit]))
        --lastDigit;
    if (lastDigit >= 0) {
        s.truncate(lastDigit + 1);
    } else {
        if (useWeb) {
            s.clear();
            return;
        }
        // a number alone in square brackets, else in round ones ("Show (9)")
        qint32 n = BracketEpisodeNumber(ranged);
        if (n == 0)
            n = BracketEpisodeNumber(QString(ranged).remove(u'[').remove(u']').replace(u'(', u'[').replace(u')', u']'));
        // release tags at the end are no part of the title ("Show 2025 1080p WEB-DL")
        for (qsizetype end = s.size(); end > 0;) {
            const qsizetype start = s.lastIndexOf(Blank, end - 1) + 1;
            const QString word = s.mid(start, end - start).toLower();
            if (start == 0 || !IsReleaseTagWord(word) ||
                oneOf(word.toStdString(), {"end", "fin", "final", "finale", "complete", "uncut", "uncensored"}))
                break;
            s.truncate(start > 0 ? start - 1 : 0);
            end = s.size();
        }
        s += n != 0 ? Blank + QString::number(n) : QStringLiteral(" 01");
        // A bracketed number after the title is its episode ("[Grp] Show [08]"); only a name the
        // parser gave episode 1 counts as unnumbered (the matchers then look at films only), and
        // a batch of a series' episodes does not ("Show (Season 1) [BD][Batch]").
        // So does a season's ("Show S01 1080p", "Show (Season 1)"), unless it names a kind ("Show S2
        // OVA").
        r.UnNumbered = n == 0 && !containsWordNoCase(u"batch", ranged) &&
                       !namesSeasonPack(ranged.isEmpty() ? s : ranged, marks.season > 0);
    }
    qsizetype k = s.size() - 1;
    while (k >= 0 && isDigit(std::as_const(s)[k]))
        --k;
    if (k >= 0 && std::as_const(s)[k] != Blank) {
        s.insert(k + 1, Blank); // "Show12" -> "Show 12"
        if (const qsizetype ep = indexOfNoCase(u" ep ", s); ep >= 0)
            s.remove(ep, 3);
    }
}

void NormalizeReleaseName(QString& s, NameEpSet& r) {
    SeasonMarks marks;
    normalizeName(s, r, PlgOpt_Recognition_UsePlayer, marks);
    restoreKeptDigits(s);
}

// A player's text and a file's name alike; a file name loses its extension whatever the players
// setting says. A path's folders are no part of the name.
static void parseUncached(const QString& name, NameEpSet& r, bool cutExtension) {
    secondTitleSeen = false;
    r.Year.clear();
    r.EpDecimal.clear();
    r.Version.clear();
    r.Qualifier.clear();
    r.IsRaw = IsRawRelease(name);
    r.UnNumbered = false;
    r.Specials = false;
    r.FolderNumber = false;
    r.MaxEps = -1;
    r.Ep = QStringLiteral("-1");
    QString n = name;
    SeasonMarks marks;
    QString numberedFolder;
    normalizeName(n, r, cutExtension, marks, &numberedFolder);
    restoreKeptDigits(n);
    const qsizetype lastBlank = n.lastIndexOf(Blank); // 0-based; the name is what precedes it
    r.Name = lastBlank > 0 ? cleanTitleChars(QStringView(n).left(lastBlank)) : QString();
    // (a folder named as the title with its number, "Show 2" above "Show 2 - 04.mkv", places it)
    if (!numberedFolder.isEmpty())
        r.FolderNumber = cleanTitleChars(numberedFolder).compare(r.Name, Qt::CaseInsensitive) != 0;
    // "Watch Show Episode 5 English Sub - Site": a streaming page's title, whose first word is
    // no title word
    if (r.Name.size() > 6 && r.Name.startsWith(QLatin1String("watch "), Qt::CaseInsensitive) &&
        name.contains(QLatin1String("episode"), Qt::CaseInsensitive))
        r.Name.remove(0, 6);
    // "波神乐 第二季 / Nami Kagura 2": a Latin title that ends in its own number for the season the
    // other script's mark names gives that season once (a Latin mark after the title's number
    // names a season of the numbered title: "Kouhai 2nd 2nd Season")
    if (r.Season > 1 && marks.cjkSeason)
        if (const qsizetype last = r.Name.lastIndexOf(Blank);
            last > 0 && titleWordNumber(QStringView(r.Name).mid(last + 1)) == r.Season)
            r.Name.truncate(last);
    QString digits = n.mid(lastBlank + 1);
    digits.removeIf([](QChar c) { return !isDigit(c); });
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    r.Ep = digits.size() < 5 ? digits : QStringLiteral("0");
    // the fraction belongs to the episode read, not to a number that went elsewhere
    if (!r.EpDecimal.isEmpty() && r.EpDecimal.left(r.EpDecimal.indexOf(u'.')).toInt() != r.Ep.toInt())
        r.EpDecimal.clear();
}

// The last parse of each title choice: a text is often parsed again (a round's look for the other
// script's title starts from the name's parse, a player's title is read at every poll), and a long
// one costs. A parse reads only the text, the choice and these settings.
struct CachedParse {
    QString name;
    bool cutExtension = false, useWeb = false;
    int site = 0, browser = 0;
    bool secondTitle = false;
    NameEpSet result;
};

static void parseName(const QString& name, NameEpSet& r, bool cutExtension) {
    static thread_local CachedParse cache[3];
    CachedParse& c = cache[int(titleChoice)];
    const bool useWeb = PlgOpt_Recognition_UseWeb;
    const int site = int(PlgOpt_Recognition_WebStreamingSite), browser = int(PlgOpt_Recognition_WebBrowser);
    // (the tag fields are the caller's)
    const QString tag = r.TagID;
    const qint32 anime = r.AnimeID;
    if (!c.name.isNull() && c.cutExtension == cutExtension && c.useWeb == useWeb && c.site == site &&
        c.browser == browser && c.name == name) {
        r = c.result;
        secondTitleSeen = c.secondTitle;
    } else {
        parseUncached(name, r, cutExtension);
        c = {name, cutExtension, useWeb, site, browser, secondTitleSeen, r};
    }
    r.TagID = tag;
    r.AnimeID = anime;
}

void ParseReleaseName(const QString& name, NameEpSet& r) { parseName(name, r, PlgOpt_Recognition_UsePlayer); }

void ParseFileName(const QString& name, NameEpSet& r) { parseName(name, r, true); }

QString MatchNameOf(const NameEpSet& r, bool withQualifier, bool withVersion, bool withYear) {
    // (a first season is named by the title alone; a first part is named as the list's titles name
    // it, "Show Part 1")
    const bool season = r.Season > 1, part = r.Part > 0;
    if ((!withQualifier || r.Qualifier.isEmpty()) && (!withVersion || r.Version.isEmpty()) &&
        (!withYear || r.Year.isEmpty()) && !season && !part && !r.Specials)
        return r.Name;
    QString n = r.Name;
    if (r.Specials)
        n += QLatin1String(" specials");
    else if (season)
        n += QLatin1String(" s") + QString::number(r.Season);
    if (part)
        n += QLatin1String(" part ") + QString::number(r.Part);
    for (const QString* extra : {withQualifier ? &r.Qualifier : nullptr, withVersion ? &r.Version : nullptr,
                                 withYear ? &r.Year : nullptr})
        if (extra && !extra->isEmpty())
            n += Blank + *extra;
    return cleanTitleChars(n);
}

bool ParseAlternativeTitle(const QString& name, NameEpSet& r, bool bothScripts) {
    // (the name's own parse, made before most often, tells whether it has a second title)
    NameEpSet first = r;
    ParseReleaseName(name, first);
    if (!secondTitleSeen)
        return false;
    titleChoice = bothScripts ? TitleChoice::Both : TitleChoice::Second;
    ParseReleaseName(name, r);
    titleChoice = TitleChoice::First;
    return r.Name != first.Name;
}
