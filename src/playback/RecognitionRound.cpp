#include "playback/RecognitionRound.h"

#include <QScopeGuard>

#include <algorithm>

#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "listservice/TAnimeObject.h"
#include "playback/ReleaseBrackets.h"
#include "playback/ReleaseParser.h"
#include "playback/SeasonSpellings.h"
#include "playback/TitleTraits.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

namespace {
// The kinds of entry the list service tells apart by an entry's media type.
constexpr quint32 entryKinds = TitleTraits::Ova | TitleTraits::Ona | TitleTraits::Special | TitleTraits::Movie;

// The season a name names ("Show S2", "Show 2nd Season", "Show II", "Show 2", "Show 第2期"), 0 for
// none; `without` receives the name without the words that name it.
int seasonNamedBy(const QString& name, QString* without = nullptr) {
    const QString lower = lowerCased(name);
    QList<QStringView> words;
    const SeasonSpelling s = seasonSpellingOfText(lower, words);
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
    // A bracket of release information that holds a word the parser does not know ("BD 1280x720
    // AVC AACx3 Subx3"): its tokens are no numbers of the title; only a season, part or kind it
    // names is kept.
    const QString lower = CleanTitleChars(q).toLower();
    if (std::any_of(words.begin(), words.end(), [](const QString& w) { return IsReleaseTagWord(w.toLower()); })) {
        const TitleTraits traits = TitleTraitsOf(lower);
        return NamedSeason(lower) == 0 && traits.kinds == 0 &&
               std::none_of(traits.numbers.begin(), traits.numbers.end(),
                            [](const QString& n) { return n.startsWith(u'p'); });
    }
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

// True when `media` holds a season's episode marker, "S02E13" (any case, a word of its own).
bool holdsSeasonEpisodeMarker(QStringView media) {
    const auto digits = [&](qsizetype i) {
        qsizetype k = i;
        while (k < media.size() && media[k].isDigit())
            ++k;
        return k - i;
    };
    for (qsizetype i = media.indexOf(u's', 0, Qt::CaseInsensitive); i >= 0;
         i = media.indexOf(u's', i + 1, Qt::CaseInsensitive)) {
        if (i > 0 && media[i - 1].isLetterOrNumber()) continue;
        const qsizetype season = digits(i + 1), e = i + 1 + season;
        if (season == 0 || season > 2 || e >= media.size() || (media[e] != u'e' && media[e] != u'E')) continue;
        const qsizetype episode = digits(e + 1);
        if (episode > 0 && (e + 1 + episode == media.size() || !media[e + 1 + episode].isLetterOrNumber())) return true;
    }
    return false;
}

// "[Grp] [OVA] Show - 01", "[Grp][Gaiden][Show][04]", "[Grp] [Mini] Show - 04": the one word of
// the bracket after the release group's, when the text goes on with the name and the parser cannot
// place the word as the release's (a source, a language, a label: "[BDRip]", "[Hardsub]"): a kind
// of entry or a side story ("OVA", "Movie", "Special", "Recap", "Gaiden", "Zoku", "Shin", "Petit",
// "Chibi"), or a word it does not know, which may name a spin-off as well. A word of capitals
// inside ("[LoliHouse]") is a second release group's. Empty otherwise.
QString tagAfterGroup(const QString& media, const QString& name) {
    const QString text = media.trimmed();
    if (!text.startsWith(u'[')) return {};
    qsizetype open = text.indexOf(u']');
    if (open < 0) return {};
    ++open;
    while (open < text.size() && text[open] == u' ')
        ++open;
    const qsizetype close = open < text.size() && text[open] == u'[' ? text.indexOf(u']', open) : -1;
    if (close < 0) return {};
    const QString tag = text.mid(open + 1, close - open - 1).trimmed();
    const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (tag.size() < 2 || !std::all_of(tag.begin(), tag.end(), [&](QChar c) { return lower(c) || upper(c); }))
        return {};
    if (KindOf(tag.toLower()) == 0) {
        for (qsizetype i = 1; i < tag.size(); ++i)
            if (upper(tag[i]) && lower(tag[i - 1])) return {};
        if (IsReleaseTagWord(tag.toLower()) || ReleaseRules::isReleaseTagGroup(tag)) return {};
    }
    const QStringList nameWords = MarkedWordsOf(name).words;
    return !nameWords.isEmpty() && !nameWords.contains(tag.toLower()) &&
                   MarkedWordsOf(text.mid(close + 1)).words.mid(0, nameWords.size()) == nameWords
               ? tag
               : QString();
}

// The kinds of entry the words of `text` name: each word of ASCII letters, with the digits after
// it ("ova", "OVA2", "SP01"), as the titles' kind marks read it.
quint32 entryKindsOfWords(QStringView text) {
    const auto letter = [&](qsizetype k) {
        const char16_t u = text[k].unicode() | 0x20;
        return u >= u'a' && u <= u'z';
    };
    const auto asciiLetterOrDigit = [&](qsizetype k) { return text[k].unicode() < 128 && text[k].isLetterOrNumber(); };
    quint32 kinds = 0;
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && !letter(i))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && letter(i))
            ++i;
        const qsizetype end = i;
        while (i < text.size() && text[i].isDigit())
            ++i;
        if (end - start < 2 || end - start > 10 || (start > 0 && asciiLetterOrDigit(start - 1)) ||
            (i < text.size() && asciiLetterOrDigit(i)))
            continue;
        char16_t lower[10];
        for (qsizetype k = start; k < end; ++k)
            lower[k - start] = char16_t(text[k].unicode() | 0x20);
        kinds |= KindOf(QStringView(lower, end - start)) & entryKinds;
    }
    return kinds;
}

// The kinds of entry a media text names of itself, as `TitleMatcher::SetRoundKinds` takes them:
// an OVA, an ONA, a special or a film named by a word of its title or of a bracket after it, in any
// spelling the titles' kind marks know ("Show OVA2", "Show (Movie)", "[Grp][Show][SP][01]",
// "Gekijouban Show", "劇場版 Show"), and a series by "(TV)" or "[TV]", in any bracket the parser
// reads as one ("（TV）", "【OVA】"). A word of the release group's bracket names nothing.
quint32 kindsNamedBy(const QString& media, const NameEpSet& R) {
    quint32 kinds = entryKindsOfWords(R.Name) | entryKindsOfWords(R.Qualifier);
    if (R.Specials) kinds |= TitleTraits::Special; // ("Show S00E02", ".../Show/Specials/Show - 02.mkv")
    if (media.contains(u"劇場版") || media.contains(u"剧场版")) kinds |= TitleTraits::Movie;
    // (full-width and CJK brackets are read as the parser reads them: "Show（TV）", "Show【OVA】")
    QString text = media;
    ReleaseRules::asciiBrackets(text);
    // (most texts hold no kind word in a bracket: a bracket is read only where one may stand)
    for (qsizetype open = 0; open < text.size(); ++open) {
        const QChar c = text[open];
        const QChar closing = c == u'(' ? u')' : c == u'[' ? u']' : QChar();
        if (closing.isNull()) continue;
        const qsizetype close = text.indexOf(closing, open + 1);
        if (close < 0) break;
        if (open > 0 && close - open <= 12) {
            const QStringView group = QStringView(text).mid(open + 1, close - open - 1).trimmed();
            if (group.compare(u"tv", Qt::CaseInsensitive) == 0)
                kinds |= TitleMatcher::TvSeries;
            else
                kinds |= entryKindsOfWords(group);
        }
        open = close;
    }
    return kinds;
}

// The parse without the words that name a kind of entry, in its name and its qualifier ("Show
// Specials", "Show (OVA)": "Show"); false when it holds none, or nothing else.
bool withoutKindWords(NameEpSet& R) {
    const auto strip = [](QString& text) {
        QStringList kept;
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        for (const QString& w : words)
            if ((KindOf(CleanTitleChars(w).toLower()) & entryKinds) == 0) kept << w;
        if (kept.size() == words.size()) return false;
        text = kept.join(u' ');
        return true;
    };
    QString name = R.Name, qualifier = R.Qualifier;
    const bool changed = strip(name) | strip(qualifier) | R.Specials;
    if (!changed || name.isEmpty()) return false;
    R.Name = name;
    R.Qualifier = qualifier;
    R.Specials = false;
    return true;
}

// `media` as its words are read: without a video file's extension, the underscores and the dots
// between the words of a scene name as blanks.
QString spacedMedia(const QString& media) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QString text = media;
    if (const qsizetype dot = text.lastIndexOf(u'.'); dot >= 0 && IsVideoExtension(text.mid(dot))) text.truncate(dot);
    for (qsizetype k = 0; k < text.size(); ++k)
        if (text[k] == u'_' ||
            (text[k] == u'.' && k > 0 && k + 1 < text.size() && text[k - 1].isLetterOrNumber() &&
             text[k + 1].isLetter()) ||
            (text[k] == u'.' && k > 0 && k + 1 < text.size() && text[k - 1].isLetter() && digit(text[k + 1])))
            text[k] = u' ';
    return text;
}

// IsReleaseTagWord of `w` lower-cased (a word of ASCII is lower-cased without a copy).
bool isReleaseTagWordInAnyCase(QStringView w) {
    if (std::any_of(w.begin(), w.end(), [](QChar c) { return c.unicode() >= 128; }))
        return IsReleaseTagWord(w.toString().toLower());
    if (w.size() > 23) return false; // (no tag is as long)
    char16_t lower[23];
    for (qsizetype k = 0; k < w.size(); ++k)
        lower[k] = foldAsciiLetter(w[k].unicode());
    return IsReleaseTagWord(QStringView(lower, w.size()));
}

// The words that follow the number `number` standing alone in `media`, after " - " or not, up to
// a bracket or a release's tag ("Show 2 - Beautiful Dreamer (1984).mkv": "Beautiful Dreamer";
// "Show.2.Satsujin.Kousatsu.BDRip.x264": "Satsujin Kousatsu"); empty when there are none.
QString subtitleAfterNumber(const QString& media, const QString& number) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const QString text = spacedMedia(media);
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
        // (the words up to a release's tag, read in place)
        const QString words = CleanTitleChars(text.mid(i, end - i));
        // (the cleaned words stand one blank apart: the subtitle is the text up to the last word
        // before a tag; the last two words found to be no tag are not looked up again, since a
        // long text repeats its words)
        qsizetype kept = 0;
        QStringView seen[2];
        for (const QStringView w : QStringView(words).tokenize(u' ', Qt::SkipEmptyParts)) {
            if (w != seen[0] && w != seen[1]) {
                if (isReleaseTagWordInAnyCase(w)) break;
                seen[1] = seen[0];
                seen[0] = w;
            }
            kept = w.data() - words.constData() + w.size();
        }
        const QString subtitle = words.left(kept);
        if (std::any_of(subtitle.begin(), subtitle.end(), [](QChar c) { return c.isLetter(); })) return subtitle;
    }
    return {};
}

// The last word of `name` cleaned and lower-cased (of lowerCased(CleanTitleChars(name))), without
// cleaning all of it: cleaning reads nothing across a blank, so the cleaned name is its cleaned
// blank-parted pieces joined, and its last word is that of the last piece that cleans to a word.
QString lastCleanedWord(const QString& name) {
    for (qsizetype end = name.size(); end > 0;) {
        const qsizetype blank = name.lastIndexOf(u' ', end - 1);
        const QString piece = lowerCased(CleanTitleChars(name.mid(blank + 1, end - blank - 1)));
        if (!piece.isEmpty()) return piece.mid(piece.lastIndexOf(u' ') + 1);
        if (blank < 0) break;
        end = blank;
    }
    return {};
}

// True when the number read as the episode stands right after the name's last word, with no
// mark of an episode between them and no leading zero ("Show 2 [BD 1080p]", "Show.2.2019.BluRay",
// not "Show - 2", "Show Ep 2", "Show 02"): it may end the title of a film or a sequel.
bool episodeEndsTitle(const QString& media, const NameEpSet& R) {
    if (R.UnNumbered || R.Ep.isEmpty() || R.Ep.front() == u'0' || !allDigits(R.Ep) || R.Ep.size() > 3 ||
        !R.EpDecimal.isEmpty())
        return false;
    const QString last = lastCleanedWord(R.Name);
    if (last.isEmpty()) return false;
    // (a word of ASCII letters and digits is its own cleaned text)
    const auto sameWord = [&](QStringView word) {
        if (!std::all_of(word.begin(), word.end(), [](QChar c) { return isAlphaNumeric(c.unicode()); }))
            return CleanTitleChars(word.toString()).toLower() == last;
        if (word.size() != last.size()) return false;
        for (qsizetype k = 0; k < word.size(); ++k)
            if (foldAsciiLetter(word[k].unicode()) != last[k]) return false;
        return true;
    };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const QString text = spacedMedia(media);
    for (qsizetype at = text.indexOf(R.Ep); at >= 0; at = text.indexOf(R.Ep, at + 1)) {
        const qsizetype end = at + R.Ep.size();
        if (at == 0 || text[at - 1] != u' ' || (end < text.size() && (digit(text[end]) || text[end].isLetter())))
            continue;
        qsizetype wordEnd = at - 1;
        while (wordEnd > 0 && text[wordEnd - 1] == u' ')
            --wordEnd;
        qsizetype wordStart = wordEnd;
        while (wordStart > 0 && text[wordStart - 1] != u' ' && text[wordStart - 1] != u']' &&
               text[wordStart - 1] != u')')
            --wordStart;
        // (a word of other length than the last one, give or take its marks, is none of it)
        const qsizetype length = wordEnd - wordStart;
        if (length >= last.size() && length <= last.size() + 3 && sameWord(QStringView(text).mid(wordStart, length)))
            return true;
    }
    return false;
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

// "Show - 29 (04)": the number in brackets right after the episode `ep` as written, smaller than it
// (a later season's own count beside the show's); 0 when none.
int ownNumberAfterEpisode(QStringView media, QStringView ep) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (ep.isEmpty() || !std::all_of(ep.begin(), ep.end(), digit)) return 0;
    for (qsizetype at = media.indexOf(ep); at >= 0; at = media.indexOf(ep, at + 1)) {
        qsizetype i = at + ep.size();
        if ((at > 0 && digit(media[at - 1])) || (i < media.size() && digit(media[i]))) continue;
        while (i < media.size() && media[i] == u' ')
            ++i;
        if (i >= media.size() || (media[i] != u'(' && media[i] != u'[')) continue;
        const QChar close = media[i] == u'(' ? u')' : u']';
        const qsizetype from = ++i;
        while (i < media.size() && digit(media[i]))
            ++i;
        const int own = media.mid(from, i - from).toInt();
        if (i > from && i - from <= 3 && i < media.size() && media[i] == close && own > 0 && own < ep.toInt())
            return own;
    }
    return 0;
}

} // namespace

// A round's steps, in order; each below under its own comment:
//  1. an id tag in the text names the entry and episode outright;
//  2. the name's year, the text and the kinds it names are set for the round (the matchers pass
//     over other years' series and other kinds' entries, and tell entries of one key apart by the
//     text's spelling and marks);
//  3. a decimal episode names a special of its own, or nothing;
//  4. the matchers over the parse (matchParsed: with and without year, version and qualifier); a
//     number in the last folder that the parse could not place, with a later season of the show
//     listed, names nothing; a later season's own number in brackets after the episode names that
//     season where the entry found cannot hold the episode;
//  5. a year that dates a series, with a later season named;
//  6. a tag in the first bracket names the tagged title; a kind's tag after the release group
//     names the entry of that kind, or nothing, and so does a word there the parser cannot place;
//  7. a later part counted from its season's first episode;
//  8. an entry that cannot hold the episode: a sibling its marks name, the title's series of
//     another year, the later season the name counts into; otherwise the marks and the tag
//     words of the text tell the entry from its siblings;
//  9. a film named by the number, alone after the title or with a subtitle, instead of the
//     series' episode; a number alone after the title of a show whose numbered sequel is listed
//     numbers a sequel, not an episode;
// 10. the title in the other script;
// 11. the number read as the episode may be the title's, with a subtitle after it;
// 12. a title spelled another way of romanising it;
// 13. a word glued before the release group is no title word.
int RecognizeMedia(const TitleMatcher& m, const QString& text, NameEpSet& R, int level, bool onlyTags) {
    // (a path's folders are no part of what the round reads)
    const QString media = text.mid(MediaFileNameStart(text));
    // 1. The id tag.
    int tagEp = 0;
    int id = m.MatchID(media, -1, tagEp);
    if (id == -2 || (id == -1 && onlyTags)) return id;
    if (id > 0) {
        R.Ep = QString::number(tagEp);
        return id;
    }
    // 2. A year the name gives is when its show started: an entry known to have started in another
    // year is another series of the title.
    m.SetRoundYear(R.Year.toInt());
    m.SetRoundMedia(media);
    // A kind the text names rules out entries of every other kind ("Show (TV) - 02" is not the
    // list's OVA "Show", though spelled as the name is).
    const quint32 roundKinds = kindsNamedBy(media, R);
    m.SetRoundKinds(roundKinds);
    const auto roundEnds = qScopeGuard([&m] {
        m.SetRoundYear(std::nullopt);
        m.SetRoundMedia(QString());
        m.SetRoundKinds(0);
    });
    // 3. "Show - 1.5", "Show - 12.5 (Recap)": no episode of the show's series, but a one-episode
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
    // 4. The matchers.
    id = matchParsed(m, R, level);
    const auto nothing = [&] { return id == -1 && !m.MatchedOutOfRange(); };
    // The kind's words are said by the kind the round looks at ("Show (Special) - 01", "Show
    // Specials - 02" beside the special "Show"): the name is compared without them as well.
    if (nothing() && roundKinds != 0) {
        NameEpSet plain = R;
        if (withoutKindWords(plain)) {
            id = matchParsed(m, plain, level);
            if (id > 0) R.Name = plain.Name, R.Qualifier = plain.Qualifier, R.Specials = plain.Specials;
        }
    }
    // ".../Show/Disc 2/Show - 05.mkv": a number in the last folder that the parse could not place
    // may name a later season; where the list holds one of the show, the name tells none.
    if (id > 0 && R.FolderNumber && R.Season == 0 && R.Part == 0 && !R.Specials) {
        NameEpSet later = R;
        later.Season = 2;
        const int laterId = matchParsed(m, later, level);
        const int listed = laterId > 0 ? laterId : m.OutOfRangeId();
        m.ForgetOutOfRange();
        if (listed > 0 && listed != id) return -1;
    }
    // "Show - 29 (04)": a later season counted on from the show's first, with its own number in
    // brackets. Where the entry the name fits cannot hold the episode, or has no known count, the
    // later season (the one the name names, else the second) whose count holds that number is named.
    if (const int own = id > 0 || m.MatchedOutOfRange() ? ownNumberAfterEpisode(media, R.Ep) : 0; own > 0) {
        const int fitted = id > 0 ? id : m.OutOfRangeId();
        bool open = id == -1;
        if (!open) {
            NameEpSet far = R;
            far.Ep = QStringLiteral("9999");
            open = matchParsed(m, far, level) == id;
        }
        NameEpSet later = R;
        later.Ep = QString::number(own);
        later.Season = std::max(R.Season, 2);
        if (const int laterId = open ? matchParsed(m, later, level) : -1;
            laterId > 0 && (laterId != fitted || R.Season > 1)) {
            R = later;
            return laterId;
        }
        id = matchParsed(m, R, level); // (the answer and its count as they were)
    }
    // 5. "Show (2019) - S02E05": the year dates the series, whose later season started after it, when
    // the list holds the series of that year.
    if (nothing() && !R.Year.isEmpty() && seasonNamedBy(MatchNameOf(R, false, false, false)) > 1 &&
        m.HoldsSeriesOfYear(R.Year.toInt())) {
        m.SetRoundYearOnward();
        const int later = matchParsed(m, R, level);
        if (later > 0 && m.LaterSeasonOfSeriesOf(later, R.Year.toInt())) {
            id = later;
        } else {
            m.SetRoundYear(R.Year.toInt());
            m.ForgetOutOfRange();
        }
    }
    // 6. "[Yoru] Kage Neko - 04" beside "Kage Neko" and "[Yoru] Kage Neko": the first bracket is the
    // tag of the list's title, not the release group.
    if (id != -2)
        if (const int tagged = m.TaggedTitle(id, media, R.Name, strToIntDef(R.Ep, 0)); tagged != id) return tagged;
    // "[Grp] [OVA] Show - 01" with no "[OVA] Show" listed names "Show OVA"; "[Grp] [Zoku] Show -
    // 03" where the list titles no such entry names a side story it does not hold, not "Show"; so
    // does a word the parser cannot place ("[Grp] [Mini] Show - 04": "Show Mini" or "Mini Show").
    if (const QString tag = id != -2 ? tagAfterGroup(media, R.Name) : QString(); !tag.isEmpty()) {
        NameEpSet tagged = R;
        int taggedId = -1;
        for (const bool after : {true, false}) {
            if (!after && KindOf(tag.toLower()) != 0) break;
            tagged.Name = after ? R.Name + u' ' + tag : tag + u' ' + R.Name;
            taggedId = matchParsed(m, tagged, level);
            if (taggedId > 0) {
                R = tagged;
                return taggedId;
            }
        }
        return -1;
    }
    // 7. "Show Season 3 Part 2 - 14": a name naming a later part may count its episodes from the
    // season's first, past the earlier parts the list holds ("Show Season 3", 12 episodes: 2).
    if (R.Part > 1) {
        const int fitted = id > 0 ? id : id == -1 ? m.OutOfRangeId() : 0;
        int own = 0;
        if (fitted > 0 && m.CountedFromSeasonStart(fitted, strToIntDef(R.Ep, 0), own) == fitted) {
            R.Ep = QString::number(own);
            return fitted;
        }
    }
    if (const int unfit = m.OutOfRangeId(); id == -1 && unfit > 0) {
        // 8. The entry the name fits cannot hold its episode; a sibling its marks name may
        // ("Show. - 13" beside a 12-episode "Show"), the title's series of another year ("Show -
        // 120" beside a 62-episode "Show": "Show (2011)"), or the show's later season the name
        // counts on into ("Show - 29" beside a 24-episode "Show": "Show 2nd Season", episode 5).
        const int episode = strToIntDef(R.Ep, 0);
        if (const int marked = m.TellApartByMarks(unfit, media, episode); marked > 0 && marked != unfit)
            return marked;
        if (const int dated = m.SameTitleOfAnotherYear(unfit, episode); dated > 0) return dated;
        int continued = 0;
        // (a marker "S02E13" numbers its season's own episodes: beside a 12-episode "Show 2nd
        // Season" it is not that entry's episode 1 counted from the show's first)
        if (const int later = m.ContinuedSeason(unfit, episode, seasonNamedBy(MatchNameOf(R)), continued);
            later > 0 && !(later == unfit && holdsSeasonEpisodeMarker(media))) {
            R.Ep = QString::number(continued);
            return later;
        }
    } else {
        id = m.TellApartByMarks(id, media, strToIntDef(R.Ep, 0));
        id = m.TellApartByWords(id, media, MatchNameOf(R, false, false, false), strToIntDef(R.Ep, 0));
    }
    // 9. "Show 2 [BD 1080p]" beside the series "Show" and the film "Show 2": a number standing right
    // after the title with no mark of an episode is the title's where the list holds the title so
    // numbered. A film or a one-episode entry is named; a series so titled leaves the name
    // uncertain (its episode, or the series' batch): nothing is written.
    if (id != -2 && !m.MatchedOutOfRange() && m.MayTitleEndIn(strToIntDef(R.Ep, -1)) && episodeEndsTitle(media, R)) {
        // (compared as the round's name, numbered: the round's own range of entries)
        NameEpSet titled = R;
        titled.Name = R.Name + u' ' + R.Ep;
        titled.Ep = QStringLiteral("1");
        const int titledId = matchParsed(m, titled, 3);
        if (const TAnime* e = m.entryOf(titledId); e && e->series_animedb_id != id) {
            if (e->series_episodes != 1 && entryKindOf(*e) != TitleTraits::Movie) return -1;
            titled.UnNumbered = true;
            R = titled;
            return titledId;
        }
        m.ForgetOutOfRange();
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
    // "Show 3 [BD 1080p]" beside the series "Show" and "Show 2" (or "Show II", "Show 2nd Season",
    // "Show S2"): a number of one digit right after the title with no mark of an episode and no
    // leading zero, where the list holds a numbered sequel of the show, numbers a sequel the list
    // does not hold rather than an episode of the first season: nothing is written. ("Show 11"
    // stays the episode: a sequel's number has one digit.)
    if (id > 0 && R.Ep.size() == 1 && R.Ep[0] >= u'2' && R.Ep[0] <= u'9' && R.Season == 0 && R.Part == 0 &&
        !R.Specials && episodeEndsTitle(media, R) && m.HoldsLaterSeasonOf(id, R.Name))
        return -1;
    // 10. A title given in two scripts: both together, then the other one when the first finds nothing.
    for (const bool both : {true, false}) {
        if (id != -1 || m.MatchedOutOfRange()) break;
        NameEpSet other = R;
        if (ParseAlternativeTitle(text, other, both) && !other.Name.isEmpty()) {
            const int otherId = matchParsed(m, other, level);
            if (otherId > 0) {
                R = other;
                return otherId;
            }
        }
    }
    // 11. "Show 2 - Beautiful Dreamer (1984)", "Show 100 - Reigen": the number read as the episode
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
    // 12. A title spelled another way of romanising it ("Yojohan" for "Yojouhan", "Boku tachi" for
    // "Bokutachi", "Daiou" for "Daioh"): the one entry whose title folds to the name's.
    if (id == -1 && !m.MatchedOutOfRange() && level < 4) {
        id = m.MatchFolded(MatchNameOf(R, true, true, false), strToIntDef(R.Ep, 0), R.MaxEps, R.UnNumbered);
        if (id != -1 || m.MatchedOutOfRange()) return m.TellApartByMarks(id, media, strToIntDef(R.Ep, 0));
    }
    // 13. "EvoBot.[Grp]_Show_-_01v2": a word before the release group that no title of the list holds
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
