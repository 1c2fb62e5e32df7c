#include "playback/ReleaseBrackets.h"

#include <QVarLengthArray>

#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "core/Settings.h"
#include "playback/ReleaseSeasons.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using namespace ReleaseRules;

namespace ReleaseRules {

// "[2023]", "(2023)": a year in brackets is neither the episode nor the title: it leaves the name,
// and the first one is kept in `year`.
void takeBracketYears(QString& s, QString& year) {
    for (qsizetype i = 0; i + 5 < s.size(); ++i) {
        const QChar open = std::as_const(s)[i], close = std::as_const(s)[i + 5];
        if (!((open == u'[' && close == u']') || (open == u'(' && close == u')')))
            continue;
        std::string digits;
        for (qsizetype k = i + 1; k < i + 5; ++k)
            digits += isDigit(std::as_const(s)[k]) ? char(std::as_const(s)[k].unicode()) : 'x';
        if (!isYear(digits))
            continue;
        if (year.isEmpty())
            year = s.mid(i + 1, 4);
        for (qsizetype k = i; k <= i + 5; ++k)
            s[k] = Blank;
    }
}

} // namespace ReleaseRules

namespace {

TagWords tagWordsOf(QStringView group) {
    static constexpr TokenWords tagWords({"gb", "big5", "chs", "cht", "sc", "tc", "jp", "jpn", "jap", "chi", "cn", "mp4", "mkv", "avi",
                        "x264", "x265", "h264", "h265", "10bit", "8bit", "aac", "flac", "ma", "ass", "srt", "1080p",
                        "720p", "480p", "2160p", "4k", "v2", "v3", "cr", "crunchyroll", "funimation", "baha",
                        "bilibili", "hidive", "hidi", "abema", "adn", "global", "b", "multisub", "multiple",
                        "subtitle", "subtitles", "softsub", "softsubs", "hardsub", "hardsubs", "japanese", "spanish",
                        "esp", "spa", "por", "ita", "ger", "fre", "rus", "ara", "dvd5", "dvd9", "ld", "vhs", "tvrip",
                        "dsr", "ogg", "hdr"});
    Tokens tokens;
    // (the group is read where it stands; a copy is made only for a group that the steps below change)
    QString changed;
    QStringView g = group;
    // dotted codecs and sources of two words read as one word ("H.264", "Blu-ray", "WEB-DL"); only
    // "blu ray" holds neither a dot nor a dash
    const SignsSeen seen(g);
    const bool dotOrDash = seen.has('.') || seen.has('-');
    for (const auto& [from, to] : {std::pair{u"h.26", u"h26"}, std::pair{u"x.26", u"x26"},
                                   std::pair{u"blu-ray", u"bluray"}, std::pair{u"blu ray", u"bluray"},
                                   std::pair{u"web-dl", u"webdl"}, std::pair{u"web-rip", u"webrip"}})
        if ((dotOrDash || (from[3] == Blank && seen.has(' '))) && g.contains(QStringView(from), Qt::CaseInsensitive)) {
            if (changed.isNull())
                changed = g.toString();
            replaceAll(changed, from, to, Qt::CaseInsensitive);
            g = changed;
        }
    const auto separator = [](QChar c) {
        return c == u'_' || c == u'-' || c == u',' || c == u'+' || c == u'/' || c == u'&';
    };
    if (std::any_of(g.begin(), g.end(), separator)) {
        if (changed.isNull())
            changed = g.toString();
        std::replace_if(changed.begin(), changed.end(), separator, Blank);
        g = changed;
    }
    tokensOf(g, tokens);
    TagWords out;
    out.words = tokens.size();
    for (const Token& tok : tokens) {
        std::string_view t = tok.view();
        if (t.empty())
            continue;
        if (const size_t x = t.rfind('x'); x != std::string_view::npos && x > 0 && x + 1 < t.size() &&
                                           x + 3 >= t.size() && digitsOnly(t.substr(x + 1)) && !isResolution(t))
            t = t.substr(0, x); // "AACx3"
        const bool resolution = isResolution(t), video = isVideoCodec(t), checksum = isChecksum(t);
        if (resolution || (video && t != "avc") || checksum)
            ++out.technical;
        if (resolution || video || checksum || isAudioCodec(t) || isTrailingWord(t) || isChannels(t, false) ||
            tagWords.holds(t))
            ++out.tags;
    }
    return out;
}

// A word list of a bracket group that says nothing of the show: resolutions, codecs, languages,
// sources, checksums.
bool isTagGroup(QStringView group) {
    const TagWords w = tagWordsOf(group);
    return w.words > 0 && w.tags == w.words;
}

// A group describing a release, though it may hold a word the parser does not know ("BD 1280x720
// AVC Dual FooSubs"): all of its words tags, or a resolution, a video codec or a checksum among
// them and tags more than half of its words.
bool isReleaseInfoGroup(QStringView group) {
    const TagWords w = tagWordsOf(group);
    return w.words > 0 && (w.tags == w.words || (w.technical > 0 && 2 * w.tags > w.words));
}

} // namespace

namespace ReleaseRules {

bool isReleaseTagGroup(QStringView group) {
    return isTagGroup(group) || isLabelGroup(group);
}

// "Kaede (DSA) - 05": a short group of capitals right after the title's words and before the
// episode belongs to the title (a tag, a source or a year does not): its words go to `qualifier`.
// So do a few words right after a title word ("Show (The Final Season) - 05", "Show (Season 2)",
// an English title): the matchers read them as the title's, or leave them out. Square brackets
// give words only ("Koi to Kikai [Reboot] - 05"): a code of capitals in them is a release's tag.
void takeTitleQualifier(const QString& s, QString& qualifier, QChar opening, QChar closing) {
    const bool square = opening == u'[';
    // (each group is read once, from its opening to the first closing after it: linear in the name)
    for (qsizetype open = s.indexOf(opening), close = 0; open >= 0; open = s.indexOf(opening, close + 1)) {
        close = s.indexOf(closing, open);
        if (close < 0)
            return;
        qsizetype before = open - 1;
        if (before >= 0 && s[before] == Blank)
            --before;
        if (before < 0 || !(isDigit(s[before]) || isAsciiLetter(s[before])))
            continue;
        // (after a release's word, "Show_12.DVD(H.264)", the group is the release's)
        {
            qsizetype wordStart = before;
            while (wordStart > 0 && (isDigit(s[wordStart - 1]) || isAsciiLetter(s[wordStart - 1])))
                --wordStart;
            if (isReleaseTagWordAnyCase(QStringView(s).mid(wordStart, before + 1 - wordStart)))
                continue;
        }
        qsizetype after = close + 1;
        while (after < s.size() && s[after] == Blank)
            ++after;
        if (after < s.size() && !(s[after] == QChar(PartMark) || s[after] == u'[' || s[after] == u'(' || isDigit(s[after])))
            continue;
        const QString group = s.mid(open + 1, close - open - 1);
        QVarLengthArray<QStringView, 8> words; // (views of `group`: no copies)
        for (const QStringView w : QStringView(group).tokenize(Blank, Qt::SkipEmptyParts))
            words.append(w);
        // ("[05 of 12]" counts episodes)
        if (std::all_of(words.begin(), words.end(), [](QStringView w) {
                return w == QLatin1String("of") || std::all_of(w.begin(), w.end(), isDigit);
            }))
            continue;
        const bool afterWord = isAsciiLetter(s[before]) || s[before].unicode() >= 256;
        if (afterWord && !words.isEmpty() && words.size() <= 6 && !isReleaseInfoGroup(group) &&
            (!square || std::any_of(group.begin(), group.end(), [](QChar c) { return c.isLower(); })) &&
            std::all_of(words.begin(), words.end(), [](QStringView w) {
                return std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetterOrNumber(); });
            }) &&
            std::any_of(group.begin(), group.end(), [](QChar c) { return c.isLetter(); })) {
            qualifier = group;
            return;
        }
        if (square)
            continue;
        bool capitals = words.size() <= 2 && group.size() >= 2;
        bool letter = false;
        for (const QStringView w : words) {
            capitals = capitals && w.size() >= 2 && w.size() <= 5 &&
                       std::all_of(w.begin(), w.end(), [](QChar c) { return isDigit(c) || (c >= u'A' && c <= u'Z'); });
            letter = letter || std::any_of(w.begin(), w.end(), [](QChar c) { return !isDigit(c); });
        }
        if (!capitals || !letter || isReleaseInfoGroup(group))
            continue;
        qualifier = group;
        return;
    }
}

// A bracket group that labels a release rather than naming its show: a season label ("10月新番",
// "2024年1月"), a category ("国漫"), a credit ("encoded by …", "字幕组"), or text between symbols of
// that kind.
bool isLabelGroup(QStringView group) {
    // The group as its labels are read: without its signs, and without blanks at either end. Its
    // first letter or digit tells most groups apart at once.
    const auto firstLetter = std::find_if(group.begin(), group.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (firstLetter == group.end())
        return true;
    const bool wide = std::any_of(firstLetter, group.end(), [](QChar c) { return c.unicode() >= 0x2E80 && c.isLetterOrNumber(); });
    if (const char16_t f = firstLetter->unicode(); !wide && f < 128) {
        const char16_t lower = f >= u'A' && f <= u'Z' ? char16_t(f + 32) : f;
        if (lower != u'e' && lower != u's' && lower != u'r') // ("encoded by", "subbed by", "ripped by")
            return false;
    }
    QString g = group.toString();
    g.removeIf([](QChar c) { return !c.isLetterOrNumber() && c != Blank; });
    TrimBlanks(g);
    // (the labels but the credits are written in CJK characters)
    if (std::any_of(g.begin(), g.end(), [](QChar c) { return c.unicode() >= 0x2E80; })) {
        // (each mark is two characters: every pair of the group is compared with them)
        static constexpr std::u16string_view marks[] = {u"新番", u"月番", u"合集", u"字幕", u"招募", u"翻译", u"翻譯",
                                                        u"压制", u"壓制", u"简体", u"繁体", u"簡體", u"繁體", u"内封",
                                                        u"外挂", u"检索", u"檢索"};
        for (qsizetype i = 0; i + 1 < g.size(); ++i)
            if (g[i].unicode() >= 0x2E80)
                for (const std::u16string_view m : marks)
                    if (g[i].unicode() == m[0] && g[i + 1].unicode() == m[1])
                        return true;
        // a category the whole group names ("国漫": a Chinese series; "番剧", "完结")
        static constexpr std::u16string_view categories[] = {u"国漫", u"國漫", u"日漫", u"动漫", u"動漫", u"番剧",
                                                             u"番劇", u"国创", u"國創", u"完结", u"完結", u"连载",
                                                             u"連載"};
        if (std::any_of(std::begin(categories), std::end(categories),
                        [&](std::u16string_view c) { return QStringView(g) == QStringView(c); }))
            return true;
        // "10月", "2024年1月", "冬季"
        for (qsizetype i = 0; i + 1 < g.size(); ++i)
            if (isDigit(g[i]) && (g[i + 1] == QChar(0x6708) || g[i + 1] == QChar(0x5E74)))
                return true;
    }
    return g.startsWith(u"encoded by", Qt::CaseInsensitive) || g.startsWith(u"encode by", Qt::CaseInsensitive) ||
           g.startsWith(u"subbed by", Qt::CaseInsensitive) || g.startsWith(u"ripped by", Qt::CaseInsensitive);
}

// "天道 第二季 [06集] 1080P": a count of episodes in a group of its own beside a title outside the
// groups is the name's episode: its brackets go, so that the count stays when the groups do. (A
// count ends with its word: only the groups closing after one are read.)
static void openEpisodeCounts(QString& s) {
    for (qsizetype close = s.indexOf(u']'); close >= 0; close = s.indexOf(u']', close + 1)) {
        const char16_t last = close >= 2 ? s[close - 1].unicode() : 0;
        if (last != 0x96C6 && last != 0x8A71 && last != 0x8BDD && last != 0x56DE) // 集 話 话 回
            continue;
        // (a count is short: its "[" is looked for a few characters back only)
        qsizetype open = close - 1;
        while (open > 0 && close - open < 8 && s[open] != u'[')
            --open;
        CjkCount kind{};
        if (s[open] == u'[' && cjkCountOf(QStringView(s).mid(open + 1, close - open - 1).trimmed(), kind) > 0 &&
            kind == CjkCount::Episode) {
            s[open] = Blank;
            s[close] = Blank;
        }
    }
}

// A name made only of bracket groups, or of groups and an episode ("[Grp][Title][01]",
// "[Title] 03"): the title is the first group that is neither the release group nor tags nor a
// label nor a count of episodes ("[06集]", which is the episode); it and the episode become the
// name. Of a pair of titles in two scripts ("[漆黑之翼][Black Wing]") the first is the name, the
// second the alternative, unless the name names its season or part (`seasonNamed`): then the two
// stand side by side, and the Latin one is the name. A name whose outside holds a number and whose
// only group is one word in front keeps that number as its title ("[Grp-raws] 91 - 05", "[Grp] 0").
// Names with a title outside their groups are left as they are.
void titleFromBracketGroups(QString& s, bool seasonNamed) {
    struct Group {
        qsizetype open, close;
    };
    // Most names have their title outside any group: a look at the characters tells at once.
    {
        int depth = 0;
        for (const QChar c : std::as_const(s)) {
            if (c == u'[')
                ++depth;
            else if (c == u']')
                depth = std::max(0, depth - 1);
            else if (depth == 0 && isAsciiLetter(c))
                return openEpisodeCounts(s);
        }
    }
    // The groups in order, each from its "[" to the first "]" after it: found again as they are
    // read rather than kept (a name of many groups would fill a table of its own size).
    const auto groupAfter = [&s](qsizetype at) -> Group {
        const qsizetype open = s.indexOf(u'[', at);
        return {open, open < 0 ? -1 : s.indexOf(u']', open)};
    };
    QString outside;
    qsizetype groupCount = 0;
    const Group firstGroup = groupAfter(0);
    for (qsizetype at = 0; at < s.size();) {
        const Group g = groupAfter(at);
        if (g.close < 0) {
            outside += QStringView(s).mid(at);
            break;
        }
        outside += QStringView(s).mid(at, g.open - at);
        ++groupCount;
        at = g.close + 1;
    }
    // Outside the groups only digits, separators, symbols ("★") and the counts of seasons and
    // episodes ("第2期 第3話"): a word of letters there may be the title.
    if (groupCount < 1)
        return;
    bool counts = false;
    for (QStringView w : QStringView(outside).tokenize(Blank, Qt::SkipEmptyParts)) {
        if (!std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        if (CjkCount kind{}; cjkCountOf(w, kind) == 0)
            return openEpisodeCounts(s);
        counts = true;
    }
    QString title, second, episode;
    bool skippedGroup = !s.startsWith(u'[');
    int titles = 0;
    qsizetype titleGroup = -1;
    bool pairInOne = false; // the title group holds both titles
    for (qsizetype gi = 0, at = 0; gi < groupCount; ++gi) {
        // Past a third title, and past the group after the title's, a group can give the episode
        // only: a name of many groups reads the rest for that alone, or not at all.
        const bool titlesTold = titles >= 3 && gi > titleGroup + 1;
        if (titlesTold && !episode.isEmpty())
            break;
        const Group g = groupAfter(at);
        at = g.close + 1;
        const QStringView text = QStringView(s).mid(g.open + 1, g.close - g.open - 1).trimmed();
        // A number is the episode, or nothing of the title (eight digits are a checksum: a tag);
        // so is a count of episodes ("[06集]", "[第06話]")
        if (text.isEmpty() || IsNumeric(text)) {
            if (!text.isEmpty() && episode.isEmpty() && text.size() <= 4)
                episode = text.toString();
            continue;
        }
        if (CjkCount kind{}; text.size() <= 6 && cjkCountOf(text, kind) > 0) {
            if (episode.isEmpty() && kind == CjkCount::Episode)
                episode = QString::number(cjkCountOf(text, kind));
            continue;
        }
        if (titlesTold)
            continue;
        if (isTagGroup(text) || isLabelGroup(text))
            continue;
        if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        ++titles;
        // "[天使之尾 / Angel's Tail]", "[中文/Aoi Kumo]": both titles in one group, parted by a "/";
        // the name keeps one of them whole, as it does of two titles side by side
        if (const qsizetype slash = text.indexOf(u'/'); slash > 0 && title.isEmpty() &&
                                                        hasWideLetter(text.left(slash)) != hasWideLetter(text.mid(slash + 1))) {
            title = text.toString();
            pairInOne = true;
            titleGroup = gi;
            continue;
        }
        if (title.isEmpty() || (!skippedGroup && titles == 2)) {
            if (!title.isEmpty())
                skippedGroup = true;
            title = text.toString();
            titleGroup = gi;
        } else if (second.isEmpty() && !pairInOne && titleGroup == gi - 1 && hasWideLetter(title) != hasWideLetter(text)) {
            second = text.toString(); // the other half of a bilingual pair
        }
    }
    // The release group alone, and a number outside: the number is the title.
    QString rest = outside;
    rest.replace(u'_', Blank);
    rest.removeIf([](QChar c) { return c.unicode() >= 256 && !c.isLetterOrNumber(); });
    TrimBlanks(rest);
    if (titles == 1 && s.startsWith(u'[') && !rest.isEmpty() && firstGroup.open == 0 && !counts) {
        qsizetype first = 0;
        while (first < s.size() && !isDigit(s[first]))
            ++first;
        first = std::max(first, firstGroup.close + 1);
        qsizetype end = first;
        while (end < s.size() && isDigit(s[end]))
            ++end;
        const QStringView number = QStringView(s).mid(first, end - first);
        // (a digit outside the groups: the last "[" up to it is not after the last "]", both
        // followed along rather than searched for again at each character)
        bool another = false;
        qsizetype lastOpen = -1, lastClose = -1;
        if (end < s.size()) {
            lastOpen = s.lastIndexOf(u'[', end);
            lastClose = s.lastIndexOf(u']', end);
        }
        for (qsizetype k = end; k < s.size() && !another; ++k) {
            if (k > end && s[k] == u'[')
                lastOpen = k;
            else if (k > end && s[k] == u']')
                lastClose = k;
            another = isDigit(s[k]) && !(lastOpen > lastClose);
        }
        // two numbers: the first is the title; one: the title when the group is one word and the
        // number is not zero-padded as an episode is ("[Hyouka] 03" is Hyouka's episode 3)
        if (!number.isEmpty() &&
            (another || (!title.contains(Blank) && (number.front() != u'0' || number.size() == 1)))) {
            keepDigits(s, first, end);
            return;
        }
    }
    if (title.isEmpty())
        return;
    // "[暗夜之鸦 II][Yamiyo no Karasu]": a numeral ending one title of a pair ends the other too
    if (!second.isEmpty()) {
        const auto lastWord = [](const QString& t) { return QStringView(t).mid(t.lastIndexOf(Blank) + 1); };
        const auto numeral = [](QStringView w) {
            return !w.isEmpty() && (w[0] == u'I' || w[0] == u'V' || w[0] == u'X') && titleWordNumber(w) > 1;
        };
        if (const QStringView a = lastWord(title), b = lastWord(second); numeral(a) && titleWordNumber(b) == 0)
            second += Blank + a.toString();
        else if (numeral(b) && titleWordNumber(a) == 0)
            title += Blank + b.toString();
    }
    // "[星の海 第2期][Hoshi Umi]": a pair of a name that names its season or part is read as two
    // titles side by side are, so that the Latin title is the name, as it is of those
    if (!second.isEmpty() && titleChoice != TitleChoice::Both && seasonNamed) {
        s = title + Blank + second + Blank + (rest.isEmpty() ? episode : rest);
        return;
    }
    secondTitleSeen = secondTitleSeen || !second.isEmpty();
    if (titleChoice == TitleChoice::Second && !second.isEmpty())
        title = second;
    s = title + Blank + (rest.isEmpty() ? episode : rest);
}

// "[Kiri no Toride] S02E08 1080p", "[Grp] [Kiri no Toride] S02E08": a name of groups followed by a
// season's episode marker has its title in the last of them that is neither tags nor a label (of
// several, not the first: the release group's).
void titleGroupBeforeMarker(QString& s) {
    if (!s.startsWith(u'['))
        return;
    // the groups the name opens with, blanks aside
    qsizetype k = 0, groups = 0;
    while (k < s.size() && s[k] == u'[') {
        const qsizetype close = s.indexOf(u']', k);
        if (close < 0)
            return;
        ++groups;
        k = close + 1;
        while (k < s.size() && s[k] == Blank)
            ++k;
    }
    qsizetype end = k;
    while (end < s.size() && (isDigit(s[end]) || isAsciiLetter(s[end])))
        ++end;
    // (a marker starts with "s" or a digit: any other word is let go without a copy)
    if (end - k < 4 || !(isDigit(s[k]) || s[k] == u's' || s[k] == u'S'))
        return;
    const std::string word = QStringView(s).mid(k, end - k).toString().toLower().toStdString();
    // "S02E08", "2x08"
    const size_t sd = word.size() > 1 && word[0] == 's' ? leadingDigits(std::string_view(word).substr(1)) : 0;
    const size_t xd = leadingDigits(word);
    const bool marker =
        (sd >= 1 && sd <= 2 && word.size() > sd + 2 && word[sd + 1] == 'e' && digitsOnly(std::string_view(word).substr(sd + 2))) ||
        (xd >= 1 && xd <= 2 && word.size() > xd + 2 && word[xd] == 'x' && digitsOnly(std::string_view(word).substr(xd + 1)));
    if (!marker)
        return;
    // The title's group: the last that is neither tags nor a label; of several groups not the
    // first, the release group's ("[Grp] [Title] S02E06"). (The groups are read back from the
    // marker.)
    qsizetype close = k;
    for (qsizetype g = groups - 1; g >= (groups > 1 ? 1 : 0); --g) {
        do
            --close;
        while (s[close] != u']');
        const qsizetype open = s.lastIndexOf(u'[', close);
        const QStringView group = QStringView(s).mid(open + 1, close - open - 1);
        if (isTagGroup(group) || isLabelGroup(group) || std::none_of(group.begin(), group.end(), [](QChar c) { return c.isLetter(); })) {
            close = open;
            continue;
        }
        s[open] = Blank;
        s[close] = Blank;
        return;
    }
}

// "Film [BD 1080p] v2", "Film (2004) [BD] - GRP v2": a version mark standing after the title and
// its brackets, right after a group or after the release group's word that ends the name, is the
// release's version, never an episode: it goes, with that word.
void dropVersionAfterBrackets(QString& s) {
    const QStringView v(s); // (reads without a detach check at each character)
    const qsizetype n = s.size();
    const auto skipBlanks = [&](qsizetype k) {
        while (k < n && v[k] == Blank)
            ++k;
        return k;
    };
    // the end of a version mark ("v2", "V3", "ver2") that starts at `at`; -1 when none does
    const auto versionEnd = [&](qsizetype at) -> qsizetype {
        if (at >= n || (v[at] != u'v' && v[at] != u'V'))
            return -1;
        qsizetype k = at + 1;
        if (k + 1 < n && (v[k] == u'e' || v[k] == u'E') && (v[k + 1] == u'r' || v[k + 1] == u'R'))
            k += 2;
        const qsizetype digits = k;
        while (k < n && isDigit(v[k]))
            ++k;
        if (k == digits || k - digits > 2 || (k < n && v[k] != Blank && v[k] != u'[' && v[k] != u'('))
            return -1;
        return k;
    };
    // (each closing bracket reads only the blanks and the word after it: linear)
    for (qsizetype close = 0; close < n; ++close) {
        if (v[close] != u']' && v[close] != u')')
            continue;
        qsizetype k = skipBlanks(close + 1);
        qsizetype end = versionEnd(k);
        if (end < 0 && k < n && v[k] == QChar(PartMark)) {
            k = skipBlanks(k + 1);
            end = versionEnd(k);
            if (end < 0) { // the release group's word
                qsizetype w = k;
                while (w < n && (isDigit(v[w]) || isAsciiLetter(v[w])))
                    ++w;
                if (w > k && w < n && v[w] == Blank)
                    end = versionEnd(skipBlanks(w));
            }
            if (end >= 0 && skipBlanks(end) != n)
                end = -1; // only at the end of the name
        }
        if (end >= 0) {
            s.remove(close + 1, end - close - 1);
            return;
        }
    }
}

// "[Grp] Kaze Tani 3 [05]", "Kaze Tani 3 (01-12) [Batch]": a title that ends in a number,
// followed by a number alone in brackets. The bracketed number is the episode (found when the
// groups are gone), and the title's number stays in the title. A number after " - " is left to
// be the episode.
void keepTitleNumberBeforeBracketEpisode(QString& s) {
    const QStringView v(s); // (reads without a detach check at each character)
    // the text outside brackets, with the end of its last word
    qsizetype lastOutside = -1;
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = v[i];
        if (c == u'[' || c == u'(')
            ++depth;
        else if (c == u']' || c == u')')
            depth = std::max(0, depth - 1);
        else if (depth == 0 && c != Blank)
            lastOutside = i;
    }
    if (lastOutside < 0 || !isDigit(v[lastOutside]))
        return;
    qsizetype begin = lastOutside;
    while (begin > 0 && isDigit(v[begin - 1]))
        --begin;
    if (lastOutside + 1 - begin > 4 || begin < 2 || v[begin - 1] != Blank || v[begin - 2] == QChar(PartMark) ||
        !isWordChar(v[begin - 2]))
        return;
    // a number alone in brackets after it
    for (qsizetype open = lastOutside + 1; open < s.size(); ++open) {
        if (v[open] != u'[' && v[open] != u'(')
            continue;
        const qsizetype close = s.indexOf(v[open] == u'[' ? u']' : u')', open);
        if (close < 0)
            return;
        const QStringView inside = QStringView(s).mid(open + 1, close - open - 1);
        if (!inside.isEmpty() && inside.size() <= 3 && std::all_of(inside.begin(), inside.end(), isDigit) &&
            valueOf(inside) < 500) {
            keepDigits(s, begin, lastOutside + 1);
            return;
        }
        open = close;
    }
}

} // namespace ReleaseRules

QString GetReleaseGroup(const QString& name) {
    const qsizetype close = name.indexOf(u']');
    if (!name.startsWith(u'[') || close < 0)
        return {};
    return name.mid(1, close - 1);
}
