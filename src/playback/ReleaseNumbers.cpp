#include "playback/ReleaseNumbers.h"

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

namespace ReleaseRules {

// "Show - 05 of 12", "Show (5 of 12)", "Show [05 of 12]", "Show.Part.09.of.24", "Show 09-of-24": the
// episode of a count that states a total, in any bracket or in none, its words parted by blanks or
// dots. The count (with a "Part" before it) leaves the name and its episode is appended to `s`; the
// total is the record's MaxEps when its "of" is written in lower case. A count of seasons, cours,
// volumes or discs ("Season 1 of 2") is none of the episodes.
void takeEpisodeOfTotal(QString& s, NameEpSet& r) {
    const QStringView v(s);
    const qsizetype n = v.size();
    const auto wordChar = [](QChar c) { return isDigit(c) || isAsciiLetter(c); };
    const auto gap = [](QChar c) { return c == Blank || c == u'.'; };
    // The first " of " (case ignored) between two numbers, found by its "f": the count's place.
    qsizetype begin = 0, end = 0, of = 0, totalBegin = 0, totalEnd = 0, partAt = -1;
    const auto countAt = [&](qsizetype f) {
        of = f - 2;
        if (of < 0 || f + 1 >= n || !gap(v[of]) || (v[f - 1].unicode() | 0x20) != u'o' || !gap(v[f + 1]))
            return false;
        // the numbers on either side, blanks and dots aside
        end = of;
        while (end > 0 && gap(v[end - 1]))
            --end;
        begin = end;
        while (begin > 0 && isDigit(v[begin - 1]))
            --begin;
        totalBegin = of + 4;
        while (totalBegin < n && gap(v[totalBegin]))
            ++totalBegin;
        totalEnd = totalBegin;
        while (totalEnd < n && isDigit(v[totalEnd]))
            ++totalEnd;
        // (a dot before the count only after a letter: "Part.09", not a decimal's "1.5")
        if (begin == end || end - begin > 4 || totalEnd == totalBegin ||
            (begin > 0 && (wordChar(v[begin - 1]) || (v[begin - 1] == u'.' && (begin < 2 || !isAsciiLetter(v[begin - 2]))))) ||
            (totalEnd < n && wordChar(v[totalEnd])))
            return false;
        // the word before the count: what it counts, when it says
        qsizetype wordEnd = begin;
        while (wordEnd > 0 && gap(v[wordEnd - 1]))
            --wordEnd;
        qsizetype wordStart = wordEnd;
        while (wordStart > 0 && isAsciiLetter(v[wordStart - 1]))
            --wordStart;
        const QStringView word = v.mid(wordStart, wordEnd - wordStart);
        partAt = word.compare(u"part", Qt::CaseInsensitive) == 0 ? wordStart : -1;
        static constexpr const char16_t* counted[] = {u"cour", u"season", u"disc", u"disk", u"book", u"chapter"};
        return !isVolumeWord(word) && std::none_of(std::begin(counted), std::end(counted), [&](const char16_t* w) {
            return word.compare(QStringView(w), Qt::CaseInsensitive) == 0;
        });
    };
    if (!anyLetterAt(v, {u'f'}, 0xFFFF, countAt))
        return;
    const QString episode = v.mid(begin, end - begin).toString();
    // (a total too long for a 32-bit number is none)
    qint32 total = -1;
    if (v.mid(of + 1, 2) != u"of" || !toInt32(v.mid(totalBegin, totalEnd - totalBegin).toString(), total))
        total = -1;
    // (a scene name's count, "Show.Part.09.of.24.1080p.WEB", is followed by release words only)
    const bool scene = v[of] == u'.';
    for (qsizetype k = partAt >= 0 ? partAt : begin; k < totalEnd; ++k)
        s[k] = Blank;
    if (scene)
        s.truncate(totalEnd);
    s += Blank + episode;
    r.Ep = QStringLiteral("0");
    if (total >= 0)
        r.MaxEps = total;
}

// "Show - 01-03", "Show 11~12", "Show 01+02", "Show 01-12": an episode range, of which one number
// stays as the episode (the other would otherwise stay in the series name): the last of a short
// range or of a video file's (`videoFile`: the file holds them all), the first of a batch. Outside
// brackets both numbers have the same width and the second is the larger ("Show 2-05" and "Show
// 86-01" are no ranges).
void keepRangeOrBatch(QString& s, bool videoFile) {
    const QStringView v(s); // read without touching the text's sharing
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        // (a number after a dot is a decimal's fraction: "3.0+1.0" is no range; "Vol.1-4" is one)
        const auto afterVolumeDot = [&] {
            qsizetype w = i - 1;
            while (w > 0 && isAsciiLetter(v[w - 1]))
                --w;
            return isVolumeWord(v.mid(w, i - 1 - w));
        };
        if (!isDigit(v[i]) || (i > 0 && (isWordChar(v[i - 1]) || (v[i - 1] == u'.' && !afterVolumeDot()))))
            continue;
        qsizetype firstEnd = i;
        while (firstEnd < n && isDigit(v[firstEnd]))
            ++firstEnd;
        qsizetype j = firstEnd;
        // "01v2-04": a version mark on the first number
        if (j + 1 < n && (v[j] == u'v' || v[j] == u'V') && isDigit(v[j + 1]) && !(j + 2 < n && isDigit(v[j + 2])))
            j += 2;
        if (j < n && (v[j] == u'-' || v[j] == u'+')) {
            ++j;
        } else {
            while (j < n && v[j] == Blank)
                ++j;
            if (j >= n || v[j] != u'~') {
                i = firstEnd - 1;
                continue;
            }
            ++j;
            while (j < n && v[j] == Blank)
                ++j;
        }
        qsizetype lastEnd = j;
        while (lastEnd < n && isDigit(v[lastEnd]))
            ++lastEnd;
        // "01v2-03v2": a version mark on the last number as well
        qsizetype rangeEnd = lastEnd;
        if (rangeEnd + 1 < n && (v[rangeEnd] == u'v' || v[rangeEnd] == u'V') && isDigit(v[rangeEnd + 1]) &&
            !(rangeEnd + 2 < n && (isWordChar(v[rangeEnd + 2]) || v[rangeEnd + 2] == u'.')))
            rangeEnd += 2;
        const qsizetype width = firstEnd - i;
        const QStringView first = v.mid(i, width), last = v.mid(j, lastEnd - j);
        if (width > 4 || last.isEmpty() || last.size() > 4 ||
            (rangeEnd < n && (isWordChar(v[rangeEnd]) || v[rangeEnd] == u'.'))) {
            i = firstEnd - 1;
            continue;
        }
        // A range alone in brackets names a batch of episodes ("Show (01-13) [Batch]"), and so
        // does one after an episode or kind word alone in them ("Show (OVA 1-4)", "Show [Ep
        // 1-12]"): the brackets' number is its first episode. An episode word goes; a kind word
        // keeps brackets of its own ("Show (OVA) (1)"), as if the name had named it apart. The
        // brackets tell a range, so its numbers may differ in width.
        qsizetype before = i, after = rangeEnd;
        while (before > 0 && v[before - 1] == Blank)
            --before;
        while (after < n && v[after] == Blank)
            ++after;
        const auto opens = [&](qsizetype at) {
            return at > 0 && after < n &&
                   ((v[at - 1] == u'(' && v[after] == u')') || (v[at - 1] == u'[' && v[after] == u']'));
        };
        const qsizetype wordEnd = before > 0 && v[before - 1] == u'.' ? before - 1 : before; // "Vol.1-4"
        qsizetype wordStart = wordEnd;
        while (wordStart > 0 && isAsciiLetter(v[wordStart - 1]))
            --wordStart;
        qsizetype wordOpen = wordStart;
        while (wordOpen > 0 && v[wordOpen - 1] == Blank)
            --wordOpen;
        const QStringView wordText = v.mid(wordStart, wordEnd - wordStart);
        const std::string word = wordText.toString().toLower().toStdString();
        // A range of volumes is a batch of discs wherever it stands ("Show Vol.1-4 (Complete)").
        const bool volumes = isVolumeWord(wordText);
        const bool alone = wordStart < wordEnd && opens(wordOpen);
        const bool episodeWord = volumes || (alone && oneOf(word, {"ep", "eps", "episode", "episodes", "tv"}));
        const bool kindWord = alone && oneOf(word, {"ova", "ovas", "oav", "oad", "ona", "sp", "special", "specials"});
        // "(Seasons 1-4)": a batch of seasons, named by the first
        const bool seasonWord = oneOf(word, {"season", "seasons"});
        const bool batch = opens(before) || episodeWord || kindWord || seasonWord;
        // ("Title_1-13_(BD)": a batch from the first episode, not padded as its last is; not a
        // video file's, which may be the title's first film and its episode)
        const bool fromFirst = first == u"1" && last.front() != u'0' && valueOf(last) > 4 && !videoFile;
        if (batch ? valueOf(first) >= valueOf(last)
                  : !fromFirst && (last.size() != width || first.compare(last) >= 0)) { // same width: text order is number order
            i = firstEnd - 1;
            continue;
        }
        // A name of a range of more than three episodes is a batch's (a folder's or a torrent's),
        // named by its first episode; a shorter one ("Show - 01-02", "[Grp] Show [05-06]"), or a
        // video file's, is one file that holds them all, named by its last, unless the name says it
        // is a batch.
        const bool batchWords = containsWordNoCase(u"batch", s) || containsWordNoCase(u"complete", s);
        const bool manyEpisodes = valueOf(last) - valueOf(first) >= 3;
        if (batch && !(volumes || kindWord || episodeWord || seasonWord || manyEpisodes || batchWords)) {
            s.remove(i, j - i);
            return;
        }
        if (batch) {
            const QChar closing = after < n ? v[after] : Blank;
            const QChar opening = kindWord ? v[wordOpen - 1] : Blank;
            s.remove(firstEnd, lastEnd - firstEnd);
            if (episodeWord)
                s.remove(wordStart, i - wordStart);
            else if (seasonWord && word == "seasons")
                s.remove(wordEnd - 1, 1);
            else if (kindWord)
                s.replace(before, i - before, QString(closing) + Blank + opening);
            return;
        }
        if (batchWords || (manyEpisodes && !videoFile))
            s.remove(firstEnd, lastEnd - firstEnd);
        else
            s.remove(i, j - i);
        return;
    }
}

// Words that are never the episode or the series: resolutions, codecs, bit depths, audio tags,
// checksums and loose version marks; "05v3" keeps its number. Words of letters only are technical
// only after a number ("Show - 05 FLAC"), so a title word is kept. True when a word went.
// `tokens` receives the words of `s`; they are cleared when `s` changes.
bool dropTechnicalWords(QString& s, Tokens& tokens) {
    tokens.clear();
    tokensOf(s, tokens);
    // The text without the words that do not stay whole, written as they are found (in the order
    // of the words): `out` holds it up to `written`, and `s` from `at` on is not yet looked at.
    QString out;
    QChar* o = nullptr;
    qsizetype written = 0, at = 0;
    const auto cut = [&](qsizetype word, qsizetype kept) { // what stays of the word: a leading part, or nothing
        if (!o) {
            out = QString(s.size(), Qt::Uninitialized);
            o = out.data();
        }
        const Token& tok = tokens[word];
        std::copy(s.constData() + at, s.constData() + tok.begin + kept, o + written);
        written += tok.begin + kept - at;
        at = tok.end;
    };
    static constexpr TokenWords bareResolutions({"360", "480", "540", "576", "720", "1080", "1440", "2160"});
    static constexpr TokenWords audioWords({"ma", "hra", "hd", "x"});
    bool numberSeen = false;
    bool audioSeen = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& tok = tokens[i];
        const std::string_view t = tok.view();
        if (t.empty())
            continue;
        const bool digits = hasDigit(t);
        const size_t lead = leadingDigits(t);
        const qsizetype whole = tok.end - tok.begin;
        qsizetype kept = whole;
        if (isResolution(t) || (isVideoCodec(t) && (digits || numberSeen))) {
            kept = 0;
        } else if (isAudioCodec(t) && (digits || numberSeen)) {
            kept = 0;
            audioSeen = true;
        } else if ((audioSeen || (t.size() > 2 && t.substr(t.size() - 2) == "ch")) && isChannels(t, false)) {
            kept = 0; // "5.1" after an audio codec, "2.0ch" anywhere
        } else if (audioSeen && audioWords.holds(t)) {
            kept = 0; // "DTS-HD MA", "DTS-HD HRA"
        } else if (numberSeen && bareResolutions.holds(t)) {
            kept = 0; // "Show_05_1080": a resolution without its "p", after the episode
        } else if (isChecksum(t) && (!digitsOnly(t) || numberSeen)) {
            kept = 0;
        } else if (numberSeen && isVersionMark(t)) {
            kept = 0; // "Show 05 v3", "Show 05 Ver2"
        } else if (lead >= 1 && lead <= 4 && lead < t.size() && t[lead] == '.' &&
                   bareResolutions.holds(t.substr(lead + 1))) {
            kept = static_cast<qsizetype>(lead); // "Show.05.1080"
        } else if (const size_t dot = t.rfind('.'); dot != std::string_view::npos && dot > 0 &&
                                                     isResolution(t.substr(dot + 1))) {
            kept = static_cast<qsizetype>(dot); // "Show.S01E10.4k": the dot joined the resolution to the episode
        } else if (const size_t mark = versionMarkOnNumber(t); mark > 0) {
            kept = static_cast<qsizetype>(mark); // "09v0", "S01E05v2", "12ver2"
        } else if (lead >= 1 && lead <= 2 && t.size() == lead && i + 1 < tokens.size() &&
                   (tokens[i + 1].view() == "bit" || tokens[i + 1].view() == "bits")) {
            cut(i, 0); // "10 bit": both words go
            cut(i + 1, 0);
            ++i;
            continue;
        }
        if (kept != whole)
            cut(i, kept);
        if (kept > 0 && digits)
            numberSeen = true;
    }
    if (!o)
        return false;
    std::copy(s.constData() + at, s.constData() + s.size(), o + written);
    out.truncate(written + s.size() - at);
    s = std::move(out);
    tokens.clear();
    return true;
}

} // namespace ReleaseRules

namespace {

// The episode of an explicit marker word, with the season where the word holds one: "S02E05",
// "s2e5", "2x05", "Ep06", "Episode6", "E05", and "第6話". Returns false for any other word.
bool markerWord(const Token& tok, QStringView word, int& season, QStringView& episode) {
    const std::string_view t = tok.view();
    season = 1;
    if (!t.empty()) {
        const auto digitsAt = [&](size_t from, size_t& end) {
            end = from;
            while (end < t.size() && t[end] >= '0' && t[end] <= '9')
                ++end;
            return end - from;
        };
        size_t end = 0;
        if (t[0] == 's') {
            const size_t sn = digitsAt(1, end);
            size_t epEnd = 0;
            if (sn >= 1 && sn <= 2 && end < t.size() && t[end] == 'e') {
                const size_t en = digitsAt(end + 1, epEnd);
                if (en >= 1 && en <= 4 && epEnd == t.size()) {
                    season = std::atoi(std::string(t.substr(1, sn)).c_str());
                    episode = word.mid(static_cast<qsizetype>(end + 1));
                    return true;
                }
            }
            return false;
        }
        const size_t sn = leadingDigits(t);
        if (sn >= 1 && sn <= 2 && sn < t.size() && t[sn] == 'x') {
            const size_t en = digitsAt(sn + 1, end);
            if (en >= 2 && en <= 4 && end == t.size()) { // "3x3 Eyes" is a title
                season = std::atoi(std::string(t.substr(0, sn)).c_str());
                episode = word.mid(static_cast<qsizetype>(sn + 1));
                return true;
            }
            return false;
        }
        if (t[0] != 'e')
            return false;
        // "Ep06", "Episode6", "E05", "EP07.5" (a part episode: its fraction is kept beside it)
        for (const std::string_view prefix : {std::string_view("episode"), std::string_view("ep"), std::string_view("e")})
            if (t.substr(0, prefix.size()) == prefix) {
                const size_t en = digitsAt(prefix.size(), end);
                const bool fraction = end + 2 == t.size() && t[end] == '.' && t[end + 1] >= '0' && t[end + 1] <= '9';
                if (en >= 1 && en <= 4 && (end == t.size() || fraction)) {
                    episode = word.mid(static_cast<qsizetype>(prefix.size()), static_cast<qsizetype>(en));
                    return true;
                }
            }
        return false;
    }
    // "第6話", "06話" (also written with 话, 集 or 回)
    if (CjkCount kind{}; cjkCountOf(word, kind) > 0 && kind == CjkCount::Episode) {
        const qsizetype from = word.front() == QChar(0x7B2C) ? 1 : 0;
        const QStringView number = word.mid(from, word.size() - 1 - from);
        if (std::all_of(number.begin(), number.end(), isDigit)) {
            episode = number;
            return true;
        }
    }
    return false;
}

} // namespace

namespace ReleaseRules {

// An explicit episode marker wins over any later number (an episode title may hold one): the
// name is cut after the marker's episode. The season a marker holds ("S02E05", "2x05") goes to
// `marks` (a season named before stays). An episode word in
// front of the title ("Episode 14 Title Name", "Ep05 - Title") moves its episode after the title;
// any other marker with no series name before it is left to the later steps. A marker of season 0
// ("S00E02") names one of the show's specials (`marks.specials`).
// `tokens`: the words of `s`, or empty (then they are read here); cleared when `s` changes.
void cutAfterEpisodeMarker(QString& s, Tokens& tokens, QString& decimal, bool videoFile, SeasonMarks& marks) {
    if (tokens.isEmpty())
        tokensOf(s, tokens);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& tok = tokens[i];
        const QStringView word = QStringView(s).mid(tok.begin, tok.end - tok.begin);
        int season = 1;
        QStringView episode;
        qsizetype numberEnd = tok.end; // the end of the word holding the episode
        // "Ep 6", "Episode 6", and the words some shows number their episodes with ("Session
        // #19", "Layer 07", "Act 15", "Phase 3", "Volume 10")
        static constexpr TokenWords episodeWords({"ep", "episode", "session", "layer", "act", "phase", "karte", "volume"});
        if (episodeWords.holds(tok.view())) {
            if (i + 1 >= tokens.size())
                return;
            const Token& next = tokens[i + 1];
            std::string_view nt = next.view();
            const size_t hash = !nt.empty() && nt[0] == '#' ? 1 : 0;
            nt.remove_prefix(hash);
            const size_t lead = leadingDigits(nt);
            const bool fraction = lead + 2 == nt.size() && nt[lead] == '.' && isDigit(QChar(nt[lead + 1]));
            if (lead < 1 || lead > 4 || (lead != nt.size() && !fraction))
                continue;
            episode = QStringView(s).mid(next.begin + qsizetype(hash), static_cast<qsizetype>(lead));
            numberEnd = next.end;
        } else if (!markerWord(tok, word, season, episode)) {
            continue;
        } else if (i + 1 < tokens.size() && tokens[i + 1].size >= 2 && tokens[i + 1].text[0] == 'e' &&
                   digitsOnly(tokens[i + 1].view().substr(1)) && tokens[i + 1].size <= 5) {
            // "S03E12-E13": a range, named as a bare one is
            const Token& next = tokens[i + 1];
            const QStringView last = QStringView(s).mid(next.begin + 1, next.end - next.begin - 1);
            const int from = valueOf(episode), to = valueOf(last);
            if (to > from && (to - from < 3 || videoFile))
                episode = last;
        }
        const QStringView before = QStringView(s).left(tok.begin);
        // (season 0 numbers the show's specials: "S00E02")
        if (season == 0 && std::none_of(before.begin(), before.end(), isWordChar))
            return;
        marks.specials = marks.specials || season == 0;
        if (std::none_of(before.begin(), before.end(), isWordChar)) {
            // "Episode 14 Title Name": the title stands after the episode's number
            const QStringView rest = QStringView(s).mid(numberEnd);
            const bool episodeWord = oneOf(tok.view(), {"ep", "episode"}) ||
                                     (tok.size > 0 && tok.text[0] == 'e' && season == 1);
            if (!episodeWord || std::none_of(rest.begin(), rest.end(), [](QChar c) {
                    return isAsciiLetter(c) || c.unicode() >= 0x2E80;
                }))
                return;
            QString moved = rest.toString();
            moved += Blank;
            moved += episode;
            s = std::move(moved);
            tokens.clear();
            return;
        }
        // (a marker holding the season: "S02E05", "2x05")
        const bool seasonGiven = !episodeWords.holds(tok.view()) && tok.size > 0 &&
                                 (tok.text[0] == 's' || isDigit(QChar(tok.text[0])));
        if (seasonGiven && marks.season == 0)
            marks.season = season;
        QString cut = before.toString();
        cut += Blank;
        cut += episode;
        // "EP07.5": the fraction is kept beside the episode
        if (const qsizetype end = episode.data() - s.constData() + episode.size();
            end + 1 < s.size() && s[end] == u'.' && isDigit(s[end + 1]))
            decimal = episode.toString() + u'.' + s[end + 1];
        s = std::move(cut);
        tokens.clear();
        return;
    }
}

// "winter", "spring", "summer", "fall", "autumn": a season of the year (a lower-case token).
static bool isSeasonOfYear(std::string_view t) { return oneOf(t, {"winter", "spring", "summer", "fall", "autumn"}); }

// Numbers that belong to the title stay in it and are never the episode, and a fraction of an
// episode ("04.5", "04.1") counts as its whole episode. `technicalDropped`: technical words went
// from the name (a scene name, whose trailing words are no title); `web`: a browser title, whose
// trailing words are most often the site's.
// `tokens`: the words of `s`, or empty (then they are read here).
void keepTitleNumbers(QString& s, Tokens& tokens, bool technicalDropped, bool web, QString& year, QString& decimal) {
    if (tokens.isEmpty())
        tokensOf(s, tokens);
    const qsizetype n = tokens.size();
    // The last word holding a digit: numbers before it are no episode unless a rule says so.
    qsizetype lastNumber = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (tokens[i].size > 0 && hasDigit(tokens[i].view()))
            lastNumber = i;
    const auto isPart = [&](qsizetype i) { return tokens[i].size == 1 && tokens[i].text[0] == char(PartMark); };
    struct Edit {
        qsizetype from, to;
        bool drop; // delete the range, else keep its digits
    };
    QVarLengthArray<Edit, 8> edits;
    // A year standing as one, after a title word: followed by nothing but technical words, or by
    // the episode ("Show 2019 - 05", "Show 2019 s2 05", "Show.2019.E05"). It leaves the name (the
    // parse gives it apart); a name that ends with it has only title numbers before it
    // ("Movie.2.The.Lost.Key.2019.1080p" is the second film, not its episode 2).
    qsizetype yearAt = -1;
    bool yearEndsTitle = false;
    if (!web && year.isEmpty()) {
        qsizetype lastTitleWord = -1; // the last word that is neither a part mark nor technical
        for (qsizetype k = n - 1; k >= 0 && lastTitleWord < 0; --k)
            if (!isPart(k) && !(tokens[k].size > 0 && isTrailingWord(tokens[k].view())))
                lastTitleWord = k;
        for (qsizetype i = 1; i < n && yearAt < 0; ++i) {
            if (!isYear(tokens[i].view()) || isPart(i - 1))
                continue;
            const qsizetype nextAt = i + 1 < n && isPart(i + 1) ? i + 2 : i + 1;
            const std::string_view next = nextAt < n ? tokens[nextAt].view() : std::string_view();
            const bool episodeNext = (digitsOnly(next) && next.size() <= 4) ||
                                     (next.size() >= 2 && next.size() <= 3 && next[0] == 's' && digitsOnly(next.substr(1)));
            if (lastTitleWord <= i || episodeNext) {
                yearAt = i;
                yearEndsTitle = lastTitleWord <= i;
            }
        }
    }
    // "Title - 06 - Level 99": an episode between two marks, followed by the episode's own title;
    // the numbers of that title are not the episode.
    // (the last word of letters is found first, so that the search stays linear)
    qsizetype lastLetterWord = -1;
    for (qsizetype k = n - 1; k >= 0 && lastLetterWord < 0; --k)
        if (tokens[k].size == 0 || lettersOnly(tokens[k].view()))
            lastLetterWord = k;
    qsizetype partEpisode = n;
    for (qsizetype i = 2; i + 2 < n && i + 2 <= lastLetterWord; ++i) {
        const std::string_view t = tokens[i].view();
        if (isPart(i - 1) && isPart(i + 1) && digitsOnly(t) && t.size() <= 4) {
            partEpisode = i;
            break;
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        const Token& tok = tokens[i];
        const std::string_view t = tok.view();
        if (t.empty() || !hasDigit(t))
            continue;
        if (i == yearAt) {
            year = QString::fromLatin1(t.data(), qsizetype(t.size()));
            edits.append({tok.begin, tok.end, true});
            continue;
        }
        if (i < yearAt && yearEndsTitle) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        // "Winter 2027", "2027 Spring": a year beside a season of the year dates the text, never
        // numbers its episode
        if (isYear(t) && ((i > 0 && isSeasonOfYear(tokens[i - 1].view())) || (i + 1 < n && isSeasonOfYear(tokens[i + 1].view())))) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        if (i > partEpisode + 1) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        const size_t lead = leadingDigits(t);
        const bool later = i < lastNumber;
        const std::string_view before = i > 0 ? tokens[i - 1].view() : std::string_view();
        // "4.44", "2.5 - 04", "OVA2.5": a decimal of the title; "04.5" at the end: part of episode 4
        const size_t dot = t.find('.');
        if (dot != std::string_view::npos) {
            const std::string_view whole = t.substr(0, dot), fraction = t.substr(dot + 1);
            if (!digitsOnly(fraction)) {
                // "3.0+1.0": decimals of the title joined by "+"
                if (digitsOnly(whole) && std::all_of(fraction.begin(), fraction.end(), [](char c) {
                        return (c >= '0' && c <= '9') || c == '.' || c == '+';
                    }))
                    edits.append({tok.begin, tok.end, false});
                continue;
            }
            const bool glued = !digitsOnly(whole); // "OVA2.5"
            // A fraction of an episode stands where an episode does: after " - " or zero-padded
            // ("Show - 12.5", "Show 04.5"); any other decimal is the title's ("Soukou 1.0").
            const bool episodeLike = (i > 0 && isPart(i - 1)) || (whole.size() >= 2 && whole[0] == '0');
            if (!glued && episodeLike && fraction.size() == 1 && whole.size() <= 4 && !later && i > 0 &&
                !isKindWord(before)) {
                decimal = QString::fromLatin1(t.data(), qsizetype(t.size()));
                edits.append({tok.begin + qsizetype(dot), tok.end, true});
            } else {
                edits.append({tok.begin, tok.end, false});
            }
            continue;
        }
        // "2nd", "3rd": an ordinal names a season or a film ("Movie 2nd"), never the episode
        if (lead >= 1 && lead <= 2 && t.size() == lead + 2 &&
            oneOf(t.substr(lead), {"st", "nd", "rd", "th"})) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        if (lead != t.size()) {
            // A number joined to letters as a code ("QTR0072", "Zom100") or followed by "%"
            // ("Hero 100%") belongs to the title; an episode or kind mark with its number
            // ("Ep06", "OVA2", "SP03") and a short number after letters ("Show12") do not.
            size_t letters = 0;
            while (letters < t.size() && t[letters] >= 'a' && t[letters] <= 'z')
                ++letters;
            const std::string_view body = t.back() == '%' ? t.substr(0, t.size() - 1) : t;
            const size_t digitsAfter = body.size() - letters;
            const bool code = letters >= 1 && digitsAfter >= 3 && digitsOnly(body.substr(letters)) &&
                              !isKindWord(t.substr(0, letters)) &&
                              !oneOf(t.substr(0, letters), {"e", "ep", "episode", "s", "vol", "part", "no", "ch"});
            const bool percent = t.back() == '%' && digitsOnly(body.substr(letters));
            // "S2" is the title's season, never its episode ("Show S2 OVA")
            const bool season = letters == 1 && t[0] == 's' && digitsAfter >= 1 && digitsAfter <= 2 &&
                                digitsOnly(body.substr(1)) && i > 0;
            if (code || percent || season)
                edits.append({tok.begin, tok.end, false});
            continue;
        }
        // "No.9"
        if (before == "no" && tokens[i - 1].end + 1 == tok.begin && s[tok.begin - 1] == u'.') {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        // "Vol.03 - 05", "Disc 2 - 05": a volume or disc before the episode goes with its word
        if (oneOf(before, {"vol", "volume", "disc", "disk"}) && later) {
            edits.append({tokens[i - 1].begin, tok.end, true});
            continue;
        }
        if (i == 0 || isPart(i - 1))
            continue;
        // "Star Garden 2 PV"
        const qsizetype nextAt = i + 1 < n && isPart(i + 1) ? i + 2 : i + 1;
        const std::string_view next = nextAt < n ? tokens[nextAt].view() : std::string_view();
        if (oneOf(next, {"pv", "pilot", "cm", "preview", "teaser", "trailer"})) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        // "Show 100 S01", "Show 100 Season 1": a number before a season mark is the title's
        if ((next.size() >= 2 && next.size() <= 3 && next[0] == 's' && digitsOnly(next.substr(1))) ||
            next == "season") {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        // "Show 2 OVA", "Show 2 Movie": the kind of the title's second season or film (an episode
        // would be zero-padded)
        if (t.size() <= 2 && t[0] != '0' &&
            oneOf(next, {"ova", "ovas", "oav", "oad", "ona", "special", "specials", "sp", "movie", "film"})) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        // "Part 2", "Cour 2": a part of a season is named as the title names it
        if (oneOf(before, {"part", "cour"}) && t.size() <= 2) {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        if (later)
            continue;
        // "Star Garden Movie 2": the second film, not its episode 2 (a zero-padded number after
        // the word is an episode: "Movie 01")
        if (oneOf(before, {"movie", "film", "gekijouban"}) && t.size() <= 2 && t[0] != '0') {
            edits.append({tok.begin, tok.end, false});
            continue;
        }
        // The last number, with only title words after it ("Legend of the 47 Ronin"), or a year
        // ending the name ("The Last Serve 2023").
        if (web)
            continue;
        bool titleWordsAfter = i + 1 < n && !technicalDropped;
        for (qsizetype k = i + 1; k < n && titleWordsAfter; ++k)
            titleWordsAfter = tokens[k].size > 0 && lettersOnly(tokens[k].view()) && !isTrailingWord(tokens[k].view());
        // a year followed by nothing but technical words ("Kaze Machi 2024 1080p WEB")
        bool onlyTechnicalAfter = isYear(t);
        for (qsizetype k = i + 1; k < n && onlyTechnicalAfter; ++k)
            onlyTechnicalAfter = isPart(k) || (tokens[k].size > 0 && isTrailingWord(tokens[k].view()));
        if (titleWordsAfter || onlyTechnicalAfter)
            edits.append({tok.begin, tok.end, false});
    }
    if (edits.isEmpty())
        return;
    for (const Edit& e : edits)
        if (!e.drop)
            keepDigits(s, e.from, e.to);
    QString out;
    out.reserve(s.size());
    qsizetype at = 0;
    for (const Edit& e : edits)
        if (e.drop) {
            out += QStringView(s).mid(at, e.from - at);
            at = e.to;
        }
    out += QStringView(s).mid(at);
    s = std::move(out);
}

// "Ver1.1a", "v2.22", "Ver.2": a version or edition mark holding a dotted number goes whole, so
// that none of its digits is read as a number of the name; it is a part of the title, kept in
// `version` (the first one, as written).
void removeDottedVersions(QString& s, QString& version) {
    const qsizetype n = s.size();
    qsizetype at = 0;
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && isWordChar(s[i - 1]))
            continue;
        const bool ver = i + 3 < n && (s[i] == u'v' || s[i] == u'V') && (s[i + 1] == u'e' || s[i + 1] == u'E') &&
                         (s[i + 2] == u'r' || s[i + 2] == u'R');
        if (!ver && !(s[i] == u'v' || s[i] == u'V'))
            continue;
        qsizetype k = i + (ver ? 3 : 1);
        // "Ver.2.0" is "Ver2.0"
        const bool dotAfterVer = ver && k + 1 < n && s[k] == u'.' && isDigit(s[k + 1]);
        if (dotAfterVer)
            ++k;
        const qsizetype digitsFrom = k;
        while (k < n && isDigit(s[k]))
            ++k;
        // ("Ver.2" alone is "Ver2" as well)
        if (k == digitsFrom || (!dotAfterVer && (k + 1 >= n || s[k] != u'.' || !isDigit(s[k + 1]))))
            continue;
        while (k + 1 < n && s[k] == u'.' && isDigit(s[k + 1])) {
            k += 1;
            while (k < n && isDigit(s[k]))
                ++k;
        }
        while (k < n && isAsciiLetter(s[k]))
            ++k;
        if (k < n && isWordChar(s[k]))
            continue;
        // an edition word after it goes with it ("v2.22 Remaster")
        for (const QLatin1String edition : {QLatin1String(" remastered"), QLatin1String(" remaster")})
            if (QStringView(s).mid(k, edition.size()).compare(edition, Qt::CaseInsensitive) == 0 &&
                (k + edition.size() == n || !isWordChar(s[k + edition.size()]))) {
                k += edition.size();
                break;
            }
        out += QStringView(s).mid(at, i - at);
        if (version.isEmpty())
            version = dotAfterVer ? s.mid(i, 3) + s.mid(i + 4, k - i - 4) : s.mid(i, k - i);
        at = k;
        i = k - 1;
    }
    if (at == 0)
        return;
    out += QStringView(s).mid(at);
    s = std::move(out);
}

} // namespace ReleaseRules

qint32 BracketEpisodeNumber(const QString& name) {
    // The text not yet looked at starts at `from`.
    for (qsizetype from = 0;;) {
        const qsizetype open = name.indexOf(u'[', from);
        const qsizetype close = name.indexOf(u']', from);
        if (open < 0 || close <= open)
            return 0;
        from = open + 1;
        if (from >= name.size())
            return 0;
        const qsizetype end = name.indexOf(u']', from);
        const QString group = name.mid(from, end < 0 ? -1 : end - from);
        qint32 value = 0;
        if (toInt32(group, value) && value < 500)
            return value;
        if (end < 0)
            return 0;
        from = end + 1;
    }
}

namespace ReleaseRules {

// True for a name that names a season and no kind ("Show S01", "Show Season 2", "Show 第2期"; or
// `seasonNamed`, the marks having left it): the release of the season's episodes, when it gives no
// episode. The digits may be kept ones.
bool namesSeasonPack(const QString& s, bool seasonNamed) {
    const auto digit = [](QChar c) { return isDigit(c) || isKeptDigit(c); };
    bool season = seasonNamed;
    QStringView before;
    for (QStringView w : QStringView(s).tokenize(Blank, Qt::SkipEmptyParts)) {
        w = w.trimmed();
        while (!w.isEmpty() && !w.front().isLetterOrNumber() && !isKeptDigit(w.front()))
            w = w.mid(1);
        while (!w.isEmpty() && !w.back().isLetterOrNumber() && !isKeptDigit(w.back()))
            w.chop(1);
        if (w.isEmpty())
            continue;
        // (a kind word is of ASCII letters: a word holding any other character is none)
        char text[8];
        const bool ascii = w.size() <= 8 && std::all_of(w.begin(), w.end(), [](QChar c) { return c.unicode() < 128; });
        if (ascii)
            for (qsizetype i = 0; i < w.size(); ++i)
                text[i] = static_cast<char>(w[i].unicode() >= u'A' && w[i].unicode() <= u'Z' ? w[i].unicode() + 32
                                                                                          : w[i].unicode());
        const std::string_view lower(text, ascii ? size_t(w.size()) : 0);
        if (ascii && (isKindWord(lower) || oneOf(lower, {"ovas", "specials", "oad"})))
            return false;
        const bool numbered = w.size() >= 2 && std::all_of(w.begin() + 1, w.end(), digit);
        if ((numbered && w.size() <= 3 && (w[0] == u's' || w[0] == u'S')) ||
            (std::all_of(w.begin(), w.end(), digit) && before.compare(u"season", Qt::CaseInsensitive) == 0) ||
            CjkSeasonNumber(w) > 0)
            season = true;
        before = w;
    }
    return season;
}

} // namespace ReleaseRules
