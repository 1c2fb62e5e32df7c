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

namespace {

const QChar Blank(u' ');

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The value of a short run of digits.
int valueOf(QStringView digits) {
    int v = 0;
    for (const QChar c : digits)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

// The value of an all-digit text that fits a 32-bit signed integer.
bool toInt32(const QString& digits, qint32& value) {
    if (!IsNumeric(digits))
        return false;
    const std::optional<qint64> v = parseInteger(digits, 0, std::numeric_limits<qint32>::max());
    if (v)
        value = static_cast<qint32>(*v);
    return v.has_value();
}

// "Show [05 of 12]": the episode of a group that states a total. Appends the episode to `s`.
void takeEpisodeOfTotal(QString& s, NameEpSet& r) {
    // The group must hold the first " of " and end at the first "]": only the text before that
    // "]" is searched.
    const qsizetype close = s.indexOf(u']');
    if (close < 0)
        return;
    const qsizetype p = PosNoCase(u" of ", QStringView(s).left(close));
    QString group = GetEnclosingGroup(s, u'[', p, u']');
    if (group.isEmpty())
        return;
    group.remove(0, 1); // the "["; the "]" stays until the total is read
    const QString episode = Copy(group, 1, Pos(u" ", group) - 1);
    if (!IsNumeric(episode))
        return;
    s += Blank + episode;
    r.Ep = QStringLiteral("0");
    const qsizetype of = Pos(u" of ", group);
    if (of == 0)
        return;
    Delete(group, 1, of + 3);
    group.chop(1);
    qint32 total = 0;
    if (toInt32(group, total))
        r.MaxEps = total;
}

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


bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A character that belongs to a word of a name: a digit, an ASCII letter or any character from
// code 256 up.
bool isWordChar(QChar c) { return isDigit(c) || isAsciiLetter(c) || c.unicode() >= 256; }

bool oneOf(std::string_view t, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), t) != words.end();
}

// A fixed list of words a token is looked up in, made when the program is compiled: most
// tokens are turned away by their length and first character, and the others are compared only
// with the words of their length.
template <size_t N> class TokenWords {
public:
    consteval TokenWords(const std::string_view (&list)[N]) {
        // the words ordered by length, and where each length starts
        size_t at = 0;
        for (size_t length = 0; length < 64; ++length) {
            start_[length] = static_cast<quint8>(at);
            for (const std::string_view w : list)
                if (w.size() == length)
                    words_[at++] = w;
        }
        start_[64] = static_cast<quint8>(at);
        for (const std::string_view w : list)
            if (!w.empty())
                firsts_[static_cast<unsigned char>(w[0]) >> 6] |= quint64(1) << (static_cast<unsigned char>(w[0]) & 63);
    }
    // The same answer as oneOf(t, list) (the list holds no word of 64 characters or more).
    bool holds(std::string_view t) const {
        if (t.size() >= 64)
            return false;
        const size_t from = start_[t.size()], to = start_[t.size() + 1];
        if (from == to)
            return false;
        if (!t.empty()) {
            const unsigned char c = static_cast<unsigned char>(t[0]);
            if (!(firsts_[c >> 6] >> (c & 63) & 1))
                return false;
        }
        for (size_t i = from; i < to; ++i)
            if (words_[i] == t)
                return true;
        return false;
    }

private:
    static_assert(N < 256);
    std::array<std::string_view, N> words_{};
    std::array<quint8, 65> start_{};  // the words of length k are words_[start_[k]] up to words_[start_[k + 1]]
    std::array<quint64, 4> firsts_{}; // bit c: a word starting with the byte c
};

// s.replace(from, to, cs) for an ASCII `from` of letters, digits and signs (only ASCII letters
// fold to them), made in one pass: Qt's own moves the rest of the text again for each batch of
// matches when `to` is shorter, which grows with the square of a long name's length.
void replaceAll(QString& s, QStringView from, QStringView to, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    qsizetype at = QStringView(s).indexOf(from, 0, cs);
    if (at < 0 || from.isEmpty())
        return;
    QString out;
    out.reserve(s.size() + (to.size() > from.size() ? s.size() / from.size() * (to.size() - from.size()) : 0));
    qsizetype done = 0;
    for (; at >= 0; at = QStringView(s).indexOf(from, done, cs)) {
        out += QStringView(s).mid(done, at - done);
        out += to;
        done = at + from.size();
    }
    out += QStringView(s).mid(done);
    s = std::move(out);
}

// "Vol", "Vols", "Volume", "Volumes", case ignored.
bool isVolumeWord(QStringView w) {
    for (const char16_t* v : {u"vol", u"vols", u"volume", u"volumes"})
        if (w.compare(QStringView(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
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
        const qsizetype width = firstEnd - i;
        const QStringView first = v.mid(i, width), last = v.mid(j, lastEnd - j);
        if (width > 4 || last.isEmpty() || last.size() > 4 ||
            (lastEnd < n && (isWordChar(v[lastEnd]) || v[lastEnd] == u'.'))) {
            i = firstEnd - 1;
            continue;
        }
        // A range alone in brackets names a batch of episodes ("Show (01-13) [Batch]"), and so
        // does one after an episode or kind word alone in them ("Show (OVA 1-4)", "Show [Ep
        // 1-12]"): the brackets' number is its first episode. An episode word goes; a kind word
        // keeps brackets of its own ("Show (OVA) (1)"), as if the name had named it apart. The
        // brackets tell a range, so its numbers may differ in width.
        qsizetype before = i, after = lastEnd;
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
        if (batch ? valueOf(first) >= valueOf(last)
                  : last.size() != width || first.compare(last) >= 0) { // same width: text order is number order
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

// One word of a name for the token rules: at most 23 ASCII characters, lower-cased.
struct Token {
    qsizetype begin = 0;
    qsizetype end = 0;
    char text[23]; // only the first `size` characters are read
    qint8 size = 0; // 0: longer, or not ASCII
    std::string_view view() const { return {text, static_cast<size_t>(size)}; }
};

using Tokens = QVarLengthArray<Token, 24>;

// Splits at blanks and at dots that do not stand between two digits ("AAC2.0" and "04.5" stay
// one word).
void tokensOf(const QString& s, Tokens& out) {
    const qsizetype n = s.size();
    const char16_t* const p = QStringView(s).utf16();
    const auto digitAt = [p](qsizetype k) { return p[k] >= u'0' && p[k] <= u'9'; };
    const auto separates = [&](qsizetype k) {
        const char16_t c = p[k];
        if (c == u' ')
            return true;
        if (c != u'.')
            return false;
        if (!(k > 0 && k + 1 < n && digitAt(k - 1) && digitAt(k + 1)))
            return true;
        // between digits the dot joins a decimal ("04.5", "AAC2.0", "2.0ch"), not a word that
        // goes on with letters ("x265.10bit", "S01E10.4k")
        qsizetype j = k + 1;
        while (j < n && digitAt(j))
            ++j;
        // ("Show.0.2021.1080p": a year after a number)
        if (j - k - 1 == 4 && ((p[k + 1] == u'1' && p[k + 2] == u'9') || (p[k + 1] == u'2' && p[k + 2] == u'0')))
            return true;
        const auto letter = [&](qsizetype at) {
            return at < n && ((p[at] >= u'a' && p[at] <= u'z') || (p[at] >= u'A' && p[at] <= u'Z'));
        };
        return letter(j) && !((p[j] == u'c' || p[j] == u'C') && j + 1 < n && (p[j + 1] == u'h' || p[j + 1] == u'H'));
    };
    if (n > 256) // a long text: one allocation for all its words
        out.reserve(1 + std::count_if(p, p + n, [](char16_t c) { return c == u' ' || c == u'.'; }));
    qsizetype i = 0;
    while (i < n) {
        while (i < n && separates(i))
            ++i;
        if (i >= n)
            break;
        Token t;
        t.begin = i;
        bool ascii = true;
        while (i < n && !separates(i)) {
            const char16_t u = p[i];
            if (u >= 128)
                ascii = false;
            else if (i - t.begin < 23)
                t.text[i - t.begin] = static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
            ++i;
        }
        t.end = i;
        t.size = ascii && t.end - t.begin < 24 ? static_cast<qint8>(t.end - t.begin) : 0;
        out.append(t);
    }
}

bool digitsOnly(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

size_t leadingDigits(std::string_view t) {
    size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9')
        ++n;
    return n;
}

bool hasDigit(std::string_view t) {
    return std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1080p", "576i", "1280x720", "4k", "8k".
bool isResolution(std::string_view t) {
    if (t == "4k" || t == "8k")
        return true;
    const size_t n = leadingDigits(t);
    if (n < 3 || n > 4)
        return false;
    if (t.size() <= n + 1)
        return t.size() == n + 1 && (t[n] == 'p' || t[n] == 'i');
    const std::string_view rest = t.substr(n + 1);
    return t[n] == 'x' && rest.size() >= 3 && rest.size() <= 4 && digitsOnly(rest);
}

// Video codecs and bit depths ("x265", "HEVC", "10bit", "Hi10p").
bool isVideoCodec(std::string_view t) {
    static constexpr TokenWords codecs({"x264", "x265", "h264", "h265", "hevc", "avc", "av1", "vp9", "xvid", "divx",
                                        "hi10p", "hi10", "hi444pp"});
    if (!t.empty() && !(t[0] >= '0' && t[0] <= '9') && codecs.holds(t))
        return true;
    const size_t n = leadingDigits(t);
    return n >= 1 && n <= 2 && (t.substr(n) == "bit" || t.substr(n) == "bits");
}

// "5.1", "2.0", "2.0ch", "6ch"; a single digit only where `bare` allows it ("AAC2").
bool isChannels(std::string_view t, bool bare) {
    const bool ch = t.size() >= 2 && t.substr(t.size() - 2) == "ch";
    if (ch)
        t.remove_suffix(2);
    if (t.size() == 1 && t[0] >= '1' && t[0] <= '9')
        return bare || ch;
    return t.size() == 3 && t[0] >= '1' && t[0] <= '9' && t[1] == '.' && t[2] >= '0' && t[2] <= '9';
}

// Audio codecs, alone or with their channels ("AAC", "FLAC", "AAC2.0", "DDP5.1", "AC3").
bool isAudioCodec(std::string_view t) {
    static constexpr std::string_view names[] = {"eac3", "ac3", "aac", "ddp", "dd", "dts", "flac", "opus",
                                                 "truehd", "atmos", "lpcm", "pcm", "vorbis", "mp3"};
    // (for each first letter, the names starting with it)
    constexpr std::array<quint16, 26> byFirst = [] {
        std::array<quint16, 26> m{};
        for (size_t i = 0; i < std::size(names); ++i)
            m[names[i][0] - 'a'] |= quint16(1) << i;
        return m;
    }();
    if (t.empty() || t[0] < 'a' || t[0] > 'z')
        return false;
    for (quint16 left = byFirst[t[0] - 'a']; left != 0; left &= left - 1)
        if (const std::string_view name = names[std::countr_zero(left)]; t.substr(0, name.size()) == name) {
            const std::string_view rest = t.substr(name.size());
            if (rest.empty() || isChannels(rest, true))
                return true;
        }
    return false;
}

// A checksum of eight hex digits ("0F1E2D3C").
bool isChecksum(std::string_view t) {
    return t.size() == 8 && hasDigit(t) && std::all_of(t.begin(), t.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// "v2", "ver3": a version mark standing as a word of its own.
bool isVersionMark(std::string_view t) {
    const size_t letters = t.substr(0, 3) == "ver" ? 3 : t.substr(0, 1) == "v" ? 1 : 0;
    return letters > 0 && t.size() > letters && t.size() <= letters + 2 && digitsOnly(t.substr(letters));
}

// Where a version mark joined to a number starts ("05v2", "s01e05v2", "12ver3"): the length of
// the word before it, 0 when the word ends in no such mark.
size_t versionMarkOnNumber(std::string_view t) {
    for (size_t at = 1; at + 1 < t.size(); ++at)
        if (t[at] == 'v' && t[at - 1] >= '0' && t[at - 1] <= '9' && isVersionMark(t.substr(at)))
            return at;
    return 0;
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

// The number of a CJK count word ("第2期", "第二季", "第6話", "06話", "第6集"): its digits or numeral
// ("二", "十二"), and whether it counts seasons or episodes; 0 for any other word.
int cjkCountOf(QStringView w, bool& season) {
    if (w.size() < 2)
        return 0;
    const char16_t last = w.back().unicode();
    season = last == 0x671F || last == 0x5B63; // 期, 季
    const bool episode = last == 0x8A71 || last == 0x8BDD || last == 0x96C6 || last == 0x56DE; // 話, 话, 集, 回
    if (!season && !episode)
        return 0;
    QStringView number = w.chopped(1);
    if (number.startsWith(QChar(0x7B2C))) // 第
        number = number.mid(1);
    else if (season)
        return 0; // "期" alone after a number is no season mark
    if (number.isEmpty() || number.size() > 4)
        return 0;
    if (std::all_of(number.begin(), number.end(), isDigit))
        return valueOf(number);
    // Chinese numerals to ninety-nine: "二", "十", "十二", "二十", "二十一"
    static const QString digits = QStringLiteral("一二三四五六七八九");
    int value = 0, unit = 0;
    for (const QChar c : number) {
        if (c == QChar(0x5341)) { // 十
            value += (unit == 0 ? 1 : unit) * 10;
            unit = 0;
        } else if (const qsizetype d = digits.indexOf(c); d >= 0 && unit == 0) {
            unit = int(d) + 1;
        } else {
            return 0;
        }
    }
    return value + unit;
}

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
    bool seasonCount = false;
    if (cjkCountOf(word, seasonCount) > 0 && !seasonCount) {
        const qsizetype from = word.front() == QChar(0x7B2C) ? 1 : 0;
        const QStringView number = word.mid(from, word.size() - 1 - from);
        if (std::all_of(number.begin(), number.end(), isDigit)) {
            episode = number;
            return true;
        }
    }
    return false;
}

// An explicit episode marker wins over any later number (an episode title may hold one): the
// name is cut after the marker's episode. A season above 1 stays after the series name as
// " s<N>", the form the season spellings of the title matchers start from. A marker with no
// series name before it, or of season 0 (specials), is left to the later steps.
// `tokens`: the words of `s`, or empty (then they are read here); cleared when `s` changes.
void cutAfterEpisodeMarker(QString& s, Tokens& tokens, QString& decimal, bool videoFile) {
    if (tokens.isEmpty())
        tokensOf(s, tokens);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& tok = tokens[i];
        const QStringView word = QStringView(s).mid(tok.begin, tok.end - tok.begin);
        int season = 1;
        QStringView episode;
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
        if (season == 0 || std::none_of(before.begin(), before.end(), isWordChar))
            return;
        QString cut = before.toString();
        cut += Blank;
        if (season > 1)
            cut += QLatin1Char('s') + QString::number(season) + Blank;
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

// A number that belongs to the title ("Redo 4.44", "No.9", "Star Garden 2 PV", a year) has its
// digits replaced by these stand-ins while the name is normalised, so that no rule takes it for
// the episode; the name gets its digits back at the end.
constexpr char16_t KeptDigitBase = 0xE000;
bool isKeptDigit(QChar c) { return c.unicode() >= KeptDigitBase && c.unicode() <= KeptDigitBase + 9; }

void keepDigits(QString& s, qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to; ++k)
        if (isDigit(s[k]))
            s[k] = QChar(char16_t(KeptDigitBase + (s[k].unicode() - u'0')));
}

void restoreKeptDigits(QString& s) {
    if (std::none_of(s.cbegin(), s.cend(), isKeptDigit))
        return; // most names: no copy of the text
    for (QChar& c : s)
        if (isKeptDigit(c))
            c = QChar(char16_t(u'0' + (c.unicode() - KeptDigitBase)));
}

// A dash that stands between blanks separates parts of a name ("Show - 05 - Title"): it is kept
// as this mark until the punctuation step, so that the number rules can tell parts apart.
constexpr char16_t PartMark = 0x1F;

// Kind marks a number may follow as part of the title ("OVA 2.5").
bool isKindWord(std::string_view t) {
    static constexpr TokenWords kinds({"ova", "oav", "oad", "ona", "sp", "special", "movie", "film"});
    return kinds.holds(t);
}

bool isYear(std::string_view t) {
    return t.size() == 4 && digitsOnly(t) && (t.substr(0, 2) == "19" || t.substr(0, 2) == "20");
}

// Words after a number that leave it the episode ("Show 05 END", "Show 05 HDTV").
bool isTrailingWord(std::string_view t) {
    static constexpr TokenWords words({"end", "fin", "final", "finale", "raw", "raws", "uncensored", "uncut", "complete", "batch",
                     "tv", "web", "webrip", "webdl", "dl", "hdtv", "bd", "bdrip", "bluray", "dvd", "dvdrip", "hdrip",
                     "remux", "proper", "repack", "internal", "sub", "subs", "subbed", "dub", "dubbed", "eng",
                     "english", "multi", "dual", "audio", "hd", "sd", "fhd", "uhd", "hq", "lq", "vostfr", "amzn",
                     "nf", "dsnp", "hmax", "atvp", "hulu", "funi", "mkv", "mp4", "avi", "ogm", "wmv", "mov", "flv",
                     "rmvb", "webm", "m4v", "ts", "mpg", "divx", "vob", "remastered", "remaster", "restored",
                     "extended", "unrated", "theatrical", "imax", "hdr", "hdr10", "sdr"});
    return words.holds(t);
}

bool lettersOnly(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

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

// A word list of a bracket group that says nothing of the show: resolutions, codecs, languages,
// sources, checksums.
bool isTagGroup(const QString& group) {
    static constexpr TokenWords tagWords({"gb", "big5", "chs", "cht", "sc", "tc", "jp", "jpn", "jap", "chi", "cn", "mp4", "mkv", "avi",
                        "x264", "x265", "h264", "h265", "10bit", "8bit", "aac", "flac", "ma", "ass", "srt", "1080p",
                        "720p", "480p", "2160p", "4k", "v2", "v3", "cr", "crunchyroll", "funimation", "baha",
                        "bilibili", "hidive", "hidi", "abema", "adn", "global", "b", "multisub", "multiple",
                        "subtitle", "subtitles", "softsub", "softsubs", "hardsub", "hardsubs", "japanese", "spanish",
                        "esp", "spa", "por", "ita", "ger", "fre", "rus", "ara", "dvd5", "dvd9", "ld", "vhs", "tvrip",
                        "dsr", "ogg", "hdr"});
    Tokens tokens;
    QString g = group;
    // dotted codecs and sources of two words read as one word ("H.264", "Blu-ray", "WEB-DL"); only
    // "blu ray" holds neither a dot nor a dash
    const bool dotOrDash = g.contains(u'.') || g.contains(u'-');
    for (const auto& [from, to] : {std::pair{u"h.26", u"h26"}, std::pair{u"x.26", u"x26"},
                                   std::pair{u"blu-ray", u"bluray"}, std::pair{u"blu ray", u"bluray"},
                                   std::pair{u"web-dl", u"webdl"}, std::pair{u"web-rip", u"webrip"}})
        if ((dotOrDash || from[3] == Blank) && g.contains(QStringView(from), Qt::CaseInsensitive))
            replaceAll(g, from, to, Qt::CaseInsensitive);
    const auto separator = [](QChar c) {
        return c == u'_' || c == u'-' || c == u',' || c == u'+' || c == u'/' || c == u'&';
    };
    if (std::any_of(g.cbegin(), g.cend(), separator)) // (a group without them is read without a copy)
        std::replace_if(g.begin(), g.end(), separator, Blank);
    tokensOf(g, tokens);
    for (const Token& tok : tokens) {
        const std::string_view t = tok.view();
        if (t.empty())
            return false;
        if (!(isResolution(t) || isVideoCodec(t) || isAudioCodec(t) || isChecksum(t) || isTrailingWord(t) ||
              isChannels(t, false) ||
              tagWords.holds(t)))
            return false;
    }
    return !tokens.isEmpty();
}

// IsReleaseTagWord of a word of ASCII letters and digits as written, in any case (no lower-cased
// copy of it is made).
bool isReleaseTagWordAnyCase(QStringView word) {
    if (word.size() > 23)
        return false;
    char text[24];
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t u = word[i].unicode();
        text[i] = static_cast<char>(u >= u'A' && u <= u'Z' ? u + 32 : u);
    }
    const std::string_view t(text, size_t(word.size()));
    return isTrailingWord(t) || isResolution(t) || isVideoCodec(t) || isAudioCodec(t);
}

// "Kaede (DSA) - 05": a short group of capitals right after the title's words and before the
// episode belongs to the title (a tag, a source or a year does not): its words go to `qualifier`.
// So do a few words right after a title word ("Show (The Final Season) - 05", "Show (Season 2)",
// an English title): the matchers read them as the title's, or leave them out. Square brackets
// give words only ("Koi to Kikai [Reboot] - 05"): a code of capitals in them is a release's tag.
void takeTitleQualifier(const QString& s, QString& qualifier, QChar opening = u'(', QChar closing = u')') {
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
        if (afterWord && !words.isEmpty() && words.size() <= 6 && !isTagGroup(group) &&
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
        if (!capitals || !letter || isTagGroup(group))
            continue;
        qualifier = group;
        return;
    }
}

// A bracket group that labels a release rather than naming its show: a season label ("10月新番",
// "2024年1月"), a credit ("encoded by …", "字幕组"), or text between symbols of that kind.
bool isLabelGroup(const QString& group) {
    QString g = group;
    g.removeIf([](QChar c) { return !c.isLetterOrNumber() && c != Blank; });
    TrimBlanks(g);
    if (g.isEmpty())
        return true;
    // (the labels but the credits are written in CJK characters)
    if (std::any_of(g.begin(), g.end(), [](QChar c) { return c.unicode() >= 0x2E80; })) {
        static const char16_t* const marks[] = {u"新番", u"月番", u"合集", u"字幕", u"招募", u"翻译", u"翻譯", u"压制",
                                                u"壓制", u"简体", u"繁体", u"簡體", u"繁體", u"内封", u"外挂", u"检索",
                                                u"檢索"};
        for (const char16_t* m : marks)
            if (g.contains(QStringView(m)))
                return true;
        // "10月", "2024年1月", "冬季"
        for (qsizetype i = 0; i + 1 < g.size(); ++i)
            if (isDigit(g[i]) && (g[i + 1] == QChar(0x6708) || g[i + 1] == QChar(0x5E74)))
                return true;
    }
    return g.startsWith(u"encoded by", Qt::CaseInsensitive) || g.startsWith(u"encode by", Qt::CaseInsensitive) ||
           g.startsWith(u"subbed by", Qt::CaseInsensitive) || g.startsWith(u"ripped by", Qt::CaseInsensitive);
}

bool hasWideLetter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80 && c.isLetter(); });
}

// The alternative a parse is asked for: the other half of a bilingual pair of title groups.
// Which of a name's two titles a parse gives: the first (of a name in two scripts, its Latin
// one), the second, or both together.
enum class TitleChoice { First, Second, Both };
thread_local TitleChoice titleChoice = TitleChoice::First;
// Whether the last parse met a second title, and of which name: an alternative is looked for only
// in a name that has one.
thread_local bool secondTitleSeen = false;
thread_local QString lastParsedName;
thread_local bool lastParseFirst = false;

// A name made only of bracket groups, or of groups and an episode ("[Grp][Title][01]",
// "[Title] 03"): the title is the first group that is neither the release group nor tags nor a
// label; it and the episode become the name. Of a pair of titles in two scripts ("[漆黑之翼][Black
// Wing]") the first is the name, the second the alternative. A name whose outside holds a number
// and whose only group is one word in front keeps that number as its title ("[Grp-raws] 91 - 05",
// "[Grp] 0"). Names with a title outside their groups are left as they are.
void titleFromBracketGroups(QString& s) {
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
                return;
        }
    }
    QVarLengthArray<Group, 8> groups;
    QString outside;
    qsizetype at = 0;
    while (at < s.size()) {
        const qsizetype open = s.indexOf(u'[', at);
        const qsizetype close = open < 0 ? -1 : s.indexOf(u']', open);
        if (close < 0) {
            outside += QStringView(s).mid(at);
            break;
        }
        outside += QStringView(s).mid(at, open - at);
        groups.append({open, close});
        at = close + 1;
    }
    // Outside the groups only digits, separators, symbols ("★") and the counts of seasons and
    // episodes ("第2期 第3話"): a word of letters there may be the title.
    if (groups.size() < 1)
        return;
    bool counts = false;
    for (QStringView w : QStringView(outside).tokenize(Blank, Qt::SkipEmptyParts)) {
        bool season = false;
        if (!std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        if (cjkCountOf(w, season) == 0)
            return;
        counts = true;
    }
    QString title, second, episode;
    bool skippedGroup = !s.startsWith(u'[');
    int titles = 0;
    qsizetype titleGroup = -1;
    for (qsizetype gi = 0; gi < groups.size(); ++gi) {
        const Group& g = groups[gi];
        const QString text = s.mid(g.open + 1, g.close - g.open - 1).trimmed();
        if (text.isEmpty() || isTagGroup(text) || isLabelGroup(text))
            continue;
        if (IsNumeric(text)) {
            if (episode.isEmpty() && text.size() <= 4)
                episode = text;
            continue;
        }
        if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        ++titles;
        // "[天使之尾 / Angel's Tail]": both titles in one group
        if (const qsizetype slash = text.indexOf(QLatin1String(" / ")); slash > 0 && title.isEmpty() &&
                                                                        hasWideLetter(text.left(slash)) !=
                                                                            hasWideLetter(text.mid(slash + 3))) {
            title = text.left(slash).trimmed();
            second = text.mid(slash + 3).trimmed();
            titleGroup = gi;
            continue;
        }
        if (title.isEmpty() || (!skippedGroup && titles == 2)) {
            if (!title.isEmpty())
                skippedGroup = true;
            title = text;
            titleGroup = gi;
        } else if (second.isEmpty() && titleGroup == gi - 1 && hasWideLetter(title) != hasWideLetter(text)) {
            second = text; // the other half of a bilingual pair
        }
    }
    // The release group alone, and a number outside: the number is the title.
    QString rest = outside;
    rest.replace(u'_', Blank);
    rest.removeIf([](QChar c) { return c.unicode() >= 256 && !c.isLetterOrNumber(); });
    TrimBlanks(rest);
    if (titles == 1 && s.startsWith(u'[') && !rest.isEmpty() && groups.front().open == 0 && !counts) {
        qsizetype first = 0;
        while (first < s.size() && !isDigit(s[first]))
            ++first;
        first = std::max(first, groups.front().close + 1);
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
    secondTitleSeen = secondTitleSeen || !second.isEmpty();
    if (titleChoice == TitleChoice::Second && !second.isEmpty())
        title = second;
    s = title + Blank + (rest.isEmpty() ? episode : rest);
}

// A name giving its title twice, in a CJK script and in Latin letters, side by side or split by
// " / " ("咒术回战 Jujutsu Kaisen - 41", "中文名 第二季 / Show Season 2 - 07", "Show - 葬送 - 27", "86
// 不存在的戰區 - 09"): one of the two is kept, the Latin one (`wide` false) or the other. The Latin
// one must hold a word of its own (not "Season 3" of "進撃の巨人 Season 3"), or be a number that
// starts the name. Names in one script, or whose scripts alternate more than once, stay whole.
void keepOneScript(QString& s, bool wide) {
    if (std::none_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x2E80; }))
        return; // one script only
    enum Script { Neutral, Latin, Wide, Count };
    struct Word {
        qsizetype begin, end;
        Script script;
    };
    QVarLengthArray<Word, 24> words;
    if (s.size() > 256) // a long text: one allocation for all its words
        words.reserve(1 + std::count(s.cbegin(), s.cend(), Blank));
    bool anyWide = false, anyLatin = false;
    for (qsizetype i = 0; i < s.size();) {
        while (i < s.size() && s[i] == Blank)
            ++i;
        const qsizetype begin = i;
        Script script = Neutral;
        for (; i < s.size() && s[i] != Blank; ++i) {
            if (s[i].unicode() >= 0x2E80 && s[i].isLetter())
                script = Wide;
            else if (script == Neutral && isAsciiLetter(s[i]))
                script = Latin;
        }
        bool season = false;
        if (script == Wide && cjkCountOf(QStringView(s).mid(begin, i - begin), season) > 0)
            script = Count; // "第2期", "第6話": no title's words, but they go with the title beside them
        if (i > begin)
            words.append({begin, i, script});
        anyWide = anyWide || script == Wide;
        anyLatin = anyLatin || script == Latin;
    }
    if (!anyWide)
        return;
    qsizetype first = -1, last = -1;
    for (qsizetype k = 0; k < words.size(); ++k)
        if (words[k].script == Wide) {
            if (first < 0)
                first = k;
            last = k;
        }
    for (qsizetype k = first; k <= last; ++k)
        if (words[k].script == Latin)
            return; // the scripts alternate
    while (first > 0 && words[first - 1].script == Count)
        --first;
    while (last + 1 < words.size() && words[last + 1].script == Count)
        ++last;
    const auto text = [&](qsizetype k) { return QStringView(s).mid(words[k].begin, words[k].end - words[k].begin); };
    // A Latin word that only numbers or sorts the title: a season, a part, a kind, an ordinal or a
    // numeral ("Season", "SEASON2", "S2", "2nd", "II", "OVA"). It tells both titles' season.
    const auto marksTheTitle = [&](qsizetype k) {
        const QStringView w = text(k);
        const std::string lower = w.toString().toLower().toStdString();
        size_t letters = 0;
        while (letters < lower.size() && lower[letters] >= 'a' && lower[letters] <= 'z')
            ++letters;
        const std::string_view rest = std::string_view(lower).substr(letters);
        const std::string_view head = std::string_view(lower).substr(0, letters);
        return (!rest.empty() && digitsOnly(rest) && oneOf(head, {"s", "season", "part", "cour", "ova", "sp"})) ||
               (leadingDigits(lower) > 0 && oneOf(lower.substr(leadingDigits(lower)), {"st", "nd", "rd", "th"})) ||
               oneOf(lower, {"season", "part", "cour", "final", "movie", "film", "special", "specials", "ova", "ovas",
                             "oav", "oad", "ona", "ii", "iii", "iv", "v", "vi", "second", "third", "fourth", "fifth"});
    };
    bool ownWord = false;
    for (qsizetype k = 0; k < words.size() && !ownWord; ++k) {
        if (words[k].script != Latin || (k >= first && k <= last) || marksTheTitle(k))
            continue;
        const QStringView w = text(k);
        const QString lower = w.toString().toLower();
        qsizetype letters = 0;
        for (const QChar c : w)
            letters += isAsciiLetter(c) ? 1 : 0;
        ownWord = letters >= 3 && !IsReleaseTagWord(lower) &&
                  !oneOf(lower.toStdString(), {"the", "episode", "vol", "volume", "sub", "subs", "dub", "end", "and",
                                               "cut", "edition"});
    }
    const bool leadingNumber = first == 1 && words[0].script == Neutral &&
                               std::all_of(text(0).begin(), text(0).end(), isDigit);
    if (!ownWord && !(leadingNumber && !anyLatin))
        return;
    secondTitleSeen = true;
    // The words that go: the CJK run (with the numbers inside it) for the Latin title, the Latin
    // words but those that number or sort the title for the other; and a "/" between the two.
    QString out;
    out.reserve(s.size());
    qsizetype at = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        const bool goes = text(k) == u"/" ||
                          (wide ? words[k].script == Latin && !marksTheTitle(k)
                                : k >= first && k <= last && (words[k].script != Neutral || (k > first && k < last)));
        if (!goes)
            continue;
        out += QStringView(s).mid(at, words[k].begin - at);
        at = words[k].end;
    }
    out += QStringView(s).mid(at);
    s = std::move(out);
}

// "[Oshi no Ko] S02E08 1080p": a name whose first group is followed by a season's episode marker
// has its title in that group.
void titleGroupBeforeMarker(QString& s) {
    if (!s.startsWith(u'['))
        return;
    const qsizetype close = s.indexOf(u']');
    if (close < 2)
        return;
    qsizetype k = close + 1;
    while (k < s.size() && s[k] == Blank)
        ++k;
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
    const QString group = s.mid(1, close - 1);
    if (isTagGroup(group) || isLabelGroup(group) || std::none_of(group.begin(), group.end(), [](QChar c) { return c.isLetter(); }))
        return;
    s[0] = Blank;
    s[close] = Blank;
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

// "[Grp] Kaze Tani 3 [05]", "Kaze Tani 3 (01-12) [Batch]": a title that ends in a number,
// followed by a number alone in brackets. The bracketed number is the episode (found when the
// groups are gone), and the title's number stays in the title. A number after " - " is left to
// be the episode.
void keepTitleNumberBeforeBracketEpisode(QString& s) {
    // the text outside brackets, with the end of its last word
    qsizetype lastOutside = -1;
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'[' || c == u'(')
            ++depth;
        else if (c == u']' || c == u')')
            depth = std::max(0, depth - 1);
        else if (depth == 0 && c != Blank)
            lastOutside = i;
    }
    if (lastOutside < 0 || !isDigit(s[lastOutside]))
        return;
    qsizetype begin = lastOutside;
    while (begin > 0 && isDigit(s[begin - 1]))
        --begin;
    if (lastOutside + 1 - begin > 4 || begin < 2 || s[begin - 1] != Blank || s[begin - 2] == QChar(PartMark) ||
        !isWordChar(s[begin - 2]))
        return;
    // a number alone in brackets after it
    for (qsizetype open = lastOutside + 1; open < s.size(); ++open) {
        if (s[open] != u'[' && s[open] != u'(')
            continue;
        const qsizetype close = s.indexOf(s[open] == u'[' ? u']' : u')', open);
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

void dropSceneGroup(QString& s) {
    const qsizetype dash = s.lastIndexOf(u'-');
    if (dash <= 0 || dash + 1 >= s.size())
        return;
    for (qsizetype k = dash + 1; k < s.size(); ++k)
        if (!(isDigit(s[k]) || isAsciiLetter(s[k])))
            return;
    qsizetype start = dash;
    while (start > 0 && (isDigit(s[start - 1]) || isAsciiLetter(s[start - 1])))
        --start;
    if (start == dash || (start > 0 && s[start - 1] != u'.' && s[start - 1] != Blank))
        return;
    std::string word = QStringView(s).mid(start, dash - start).toString().toLower().toStdString();
    // "H.264-GROUP": a codec written with a dot; "MA.5.1-GROUP": audio channels
    if (start >= 2 && s[start - 1] == u'.' &&
        (s[start - 2] == u'h' || s[start - 2] == u'H' || s[start - 2] == u'x' || s[start - 2] == u'X'))
        word = char(s[start - 2].toLower().unicode()) + word;
    else if (start >= 2 && s[start - 1] == u'.' && isDigit(s[start - 2]) && word.size() == 1 && isDigit(QChar(word[0])))
        word = char(s[start - 2].unicode()) + std::string(".") + word;
    if (word.size() > 23 ||
        !(isTrailingWord(word) || isResolution(word) || isVideoCodec(word) || isAudioCodec(word) ||
          isChannels(word, false)))
        return;
    s.truncate(dash);
}

// Where the extension of a file name starts: the last "." followed by one to five letters or
// digits, one a letter at least, that end the text or a word ("Show - 05.mkv", "Show - 05.mkv -
// VLC media player"); -1 when none ("Show 2.5 - 04" has no extension).
qsizetype extensionDot(const QString& s) {
    for (qsizetype dot = s.lastIndexOf(u'.'); dot >= 0; dot = dot > 0 ? s.lastIndexOf(u'.', dot - 1) : -1) {
        qsizetype end = dot + 1;
        bool letter = false;
        while (end < s.size() && (isDigit(s[end]) || isAsciiLetter(s[end]))) {
            letter = letter || isAsciiLetter(s[end]);
            ++end;
        }
        // (a dot between two digits is a number's, "Ver1.1a", unless a video file's extension
        // follows: "Show - 05.3gp")
        const bool decimal = dot > 0 && isDigit(s[dot - 1]) && dot + 1 < s.size() && isDigit(s[dot + 1]);
        if (letter && end - dot - 1 <= 5 && (end == s.size() || s[end] == Blank) &&
            (!decimal || IsVideoExtension(s.mid(dot, end - dot))))
            return dot;
    }
    return -1;
}
// What a file's copy or a download site adds to a release's name, never a part of it: a site's
// address in front ("www.site.net_Show_175", "site.com - Show - 05"), and the marks of a copied
// file ("Show - Copy", "Copy of Show - 05", "Show - 05 (1)": a second download of one file).
void dropCopyAndSiteMarks(QString& s) {
    // a site's address: "www." or a dotted name ending in a top-level domain, then a separator
    qsizetype end = 0;
    while (end < s.size() && (isDigit(s[end]) || isAsciiLetter(s[end]) || s[end] == u'.' || s[end] == u'-'))
        ++end;
    if (end > 0 && end < s.size() && (s[end] == u'_' || s[end] == Blank || s[end] == u'[')) {
        const QStringView address = QStringView(s).left(end);
        const qsizetype dot = address.lastIndexOf(u'.');
        static const char16_t* const domains[] = {u"com", u"net", u"org", u"info", u"biz", u"tv", u"to", u"ru",
                                                  u"cc", u"me", u"co", u"io", u"us", u"uk", u"de", u"fr", u"jp",
                                                  u"cn", u"ws", u"in", u"eu", u"nl", u"pl", u"it", u"es", u"moe",
                                                  u"xyz", u"top", u"club", u"site", u"online", u"tk", u"la", u"su"};
        const QStringView domain = dot > 0 ? address.mid(dot + 1) : QStringView();
        if (dot > 0 && (address.startsWith(u"www.", Qt::CaseInsensitive) ||
                        std::any_of(std::begin(domains), std::end(domains), [&](const char16_t* d) {
                            return domain.compare(QStringView(d), Qt::CaseInsensitive) == 0;
                        }))) {
            while (end < s.size() && (s[end] == u'_' || s[end] == Blank || s[end] == u'-'))
                ++end;
            s.remove(0, end);
        }
    }
    // "Copy of Show", "Copy (2) of Show"
    // (only "c" and "C" fold to "c", only "y" and "Y" to "y": a first look at them spares most names the
    // comparisons)
    if ((s.startsWith(u'c') || s.startsWith(u'C')) && s.startsWith(QLatin1String("copy "), Qt::CaseInsensitive)) {
        const qsizetype of = indexOfNoCase(u" of ", s);
        if (of == 4 || (of > 4 && of <= 9 && s[5] == u'(' && s[of - 1] == u')'))
            s.remove(0, of + 4);
    }
    // "Show - Copy", "Show - Copy (2)"
    qsizetype tail = s.size();
    while (tail > 0 && s[tail - 1] == Blank)
        --tail;
    const auto numberInRound = [&](qsizetype close, qsizetype& open) {
        if (close <= 0 || s[close - 1] != u')')
            return false;
        open = close - 2;
        while (open >= 0 && isDigit(s[open]))
            --open;
        return open >= 0 && s[open] == u'(' && close - 1 - open - 1 >= 1 && close - 1 - open - 1 <= 2 &&
               s[open + 1] != u'0';
    };
    qsizetype open = -1;
    qsizetype copyEnd = numberInRound(tail, open) ? open : tail;
    while (copyEnd > 0 && s[copyEnd - 1] == Blank)
        --copyEnd;
    if (copyEnd >= 7 && (s[copyEnd - 1] == u'y' || s[copyEnd - 1] == u'Y') &&
        QStringView(s).mid(copyEnd - 7, 7).compare(u" - copy", Qt::CaseInsensitive) == 0) {
        s.truncate(copyEnd - 7);
        return;
    }
    // "Show - 05 (1)", "Show 10 (1)": a small number in round brackets after an episode of two digits
    // or more, or after a bracket group, ends the name (a title's number before a bracketed episode,
    // "Show 2 (5)", and a zero-padded episode, "Show 2 (05)", stay as they are)
    if (open > 0) {
        qsizetype before = open;
        while (before > 0 && s[before - 1] == Blank)
            --before;
        qsizetype digits = before;
        while (digits > 0 && isDigit(s[digits - 1]))
            --digits;
        if (before < open && (before - digits >= 2 || (before > 0 && (s[before - 1] == u']' || s[before - 1] == u')'))))
            s.truncate(before);
    }
}

// The character at `i` with an ASCII capital folded to lower case.
char16_t foldedAt(const char16_t* t, qsizetype i) {
    const char16_t c = t[i];
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A fixed list of at most 64 lower-case words, with tables that let a scan of a text compare
// each position only with the words that start with its character and go on with the next one.
class WordSet {
public:
    explicit WordSet(QStringList words) : words_(std::move(words)) {
        Q_ASSERT(words_.size() <= 64);
        for (qsizetype w = 0; w < words_.size(); ++w) {
            const quint64 bit = quint64(1) << w;
            const QString& word = words_[w];
            const char16_t first = word.isEmpty() ? 0x80 : word[0].unicode();
            if (first < 128)
                startingWith_[first] |= bit;
            else
                alwaysReported_ |= bit;
            if (word.size() < 2)
                short_ |= bit;
            else if (word[1].unicode() < 128)
                secondIs_[word[1].unicode()] |= bit;
            else
                wideSecond_ |= bit;
        }
    }
    const QString& operator[](qsizetype w) const { return words_[w]; }
    qsizetype size() const { return words_.size(); }

    // Which words occur in `text` with ASCII letters compared without case, as bits, found in
    // one scan. A word that does not start with an ASCII character is always reported (the
    // caller then searches for it).
    quint64 present(QStringView text) const {
        quint64 found = alwaysReported_;
        const char16_t* const t = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = foldedAt(t, i);
            if (c >= 128)
                continue;
            quint64 left = startingWith_[c] & ~found;
            if (left == 0)
                continue;
            if (i + 1 < n) {
                const char16_t next = foldedAt(t, i + 1);
                left &= short_ | (next < 128 ? secondIs_[next] : wideSecond_);
            } else {
                left &= short_;
            }
            for (; left != 0; left &= left - 1) {
                const int w = std::countr_zero(left);
                const char16_t* const word = QStringView(words_[w]).utf16();
                const qsizetype size = words_[w].size();
                if (size > n - i || (size > 1 && t[i + 1] >= 128 && t[i + 1] != word[1]))
                    continue;
                qsizetype k = 2;
                while (k < size && foldedAt(t, i + k) == word[k])
                    ++k;
                if (k >= size)
                    found |= quint64(1) << w;
            }
        }
        return found;
    }

private:
    QStringList words_;
    std::array<quint64, 128> startingWith_{}, secondIs_{};
    quint64 alwaysReported_ = 0, short_ = 0, wideSecond_ = 0;
};

// Removes every occurrence of each word (ASCII case ignored), one word after the other. One
// scan tells which words occur at all, so the removal runs only for those; the text is scanned
// again after each removal (a removal can join the parts of a later word).
void removeWordsNoCase(QString& s, const WordSet& words) {
    quint64 present = words.present(s);
    for (qsizetype w = 0; w < words.size(); ++w) {
        if (!(present >> w & 1))
            continue;
        RemoveText(s, words[w], true);
        present = words.present(s);
    }
}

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
} // namespace

int CjkSeasonNumber(QStringView word) {
    bool season = false;
    const int n = cjkCountOf(word, season);
    return season ? n : 0;
}

bool IsReleaseTagWord(QStringView lower) {
    if (lower.size() > 23 || std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() >= 128; }))
        return false;
    char text[24];
    for (qsizetype i = 0; i < lower.size(); ++i)
        text[i] = static_cast<char>(lower[i].unicode());
    const std::string_view t(text, size_t(lower.size()));
    return isTrailingWord(t) || isResolution(t) || isVideoCodec(t) || isAudioCodec(t);
}

bool IsRawRelease(const QString& name) {
    // One pass over the name for its marks "[raw", "raw]", "raws]" and " raw " (case ignored):
    // each holds "raw", and what stands around it tells which.
    const char16_t* const t = QStringView(name).utf16();
    const qsizetype n = name.size();
    const auto at = [&](qsizetype i) { return i >= 0 && i < n ? foldedAt(t, i) : char16_t(0); };
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (foldedAt(t, i) != u'r' || foldedAt(t, i + 1) != u'a' || foldedAt(t, i + 2) != u'w')
            continue;
        const char16_t before = at(i - 1), after = at(i + 3);
        if (before == u'[' || after == u']' || (after == u's' && at(i + 4) == u']') ||
            (before == u' ' && after == u' '))
            return true;
    }
    return false;
}

QString GetReleaseGroup(const QString& name) {
    const qsizetype close = name.indexOf(u']');
    if (!name.startsWith(u'[') || close < 0)
        return {};
    return name.mid(1, close - 1);
}

QString CleanTitleChars(const QString& text) {
    return cleanTitleChars(text);
}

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

namespace {
// True for a name that names a season and no kind ("Show S01", "Show Season 2", "Show 第2期"): the
// release of the season's episodes, when it gives no episode. The digits may be kept ones.
bool namesSeasonPack(const QString& s) {
    const auto digit = [](QChar c) { return isDigit(c) || isKeptDigit(c); };
    bool season = false;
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
} // namespace

static void normalizeName(QString& s, NameEpSet& r, bool cutExtension) {
    // Full-width brackets are brackets.
    const auto fullWidthBracket = [](QChar c) { return c.unicode() >= 0x300C && c.unicode() <= 0x3011; };
    if (std::any_of(s.cbegin(), s.cend(), fullWidthBracket))
        for (QChar& c : s) {
            const char16_t u = c.unicode();
            if (u == 0x3010 || u == 0x300C || u == 0x300E)
                c = u'[';
            else if (u == 0x3011 || u == 0x300D || u == 0x300F)
                c = u']';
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
    // "Show.Name.-.05": a dotted name's dash between dots separates its parts as " - " does
    if (s.contains(u'.') && s.contains(QStringView(u".-.")))
        s.replace(QLatin1String(".-."), QLatin1String(" - "));

    // 2, 3. an opening bracket without its closing one
    if (s.contains(u'(') && !s.contains(u')')) {
        const qsizetype at = s.indexOf(u'(');
        const qsizetype square = s.indexOf(u']');
        s.remove(at, square >= 0 ? square + 2 : 1); // as many characters as the "]" position plus one
    }
    if (s.contains(u'[') && !s.contains(u']')) {
        const qsizetype at = s.indexOf(u'[');
        const qsizetype round = s.indexOf(u')');
        s.remove(at, round >= 0 ? round + 2 : 1);
    }

    // 4. percent-encoded brackets
    if (s.contains(u'%')) {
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
    const QString ranged = s.contains(u'[') || s.contains(u'(') ? s : QString();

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

    // 7. "[05 of 12]"
    takeEpisodeOfTotal(s, r);

    // 8. bracket groups; a year in brackets is part of the title, and a name of bracket groups
    // only takes its title from them
    // (which kinds of bracket the name holds is read once: these steps only take characters away)
    const bool square = s.contains(u'[') || s.contains(u']');
    const bool round = s.contains(u'(') || s.contains(u')');
    const bool curly = s.contains(u'{');
    if (square || round)
        takeBracketYears(s, r.Year);
    // "★04月新番★": a label between stars is a group as well
    if (const qsizetype open = s.indexOf(QChar(0x2605)), close = open < 0 ? -1 : s.indexOf(QChar(0x2605), open + 1);
        close >= 0) {
        if (isLabelGroup(s.mid(open + 1, close - open - 1))) {
            s[open] = u'[';
            s[close] = u']';
        }
    }
    if (square || round)
        keepTitleNumberBeforeBracketEpisode(s);
    if (square) {
        titleGroupBeforeMarker(s);
        titleFromBracketGroups(s);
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
    if (r.Ep == QLatin1String("-1"))
        cutAfterEpisodeMarker(s, tokens, r.EpDecimal, videoFile);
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
        r.UnNumbered = n == 0 && !containsWordNoCase(u"batch", ranged) && !namesSeasonPack(ranged.isEmpty() ? s : ranged);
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
    normalizeName(s, r, PlgOpt_Recognition_UsePlayer);
    restoreKeptDigits(s);
}

// A player's text and a file's name alike; a file name loses its extension whatever the players
// setting says.
static void parseName(const QString& name, NameEpSet& r, bool cutExtension) {
    secondTitleSeen = false;
    lastParsedName = name;
    lastParseFirst = titleChoice == TitleChoice::First;
    r.Year.clear();
    r.EpDecimal.clear();
    r.Version.clear();
    r.Qualifier.clear();
    r.IsRaw = IsRawRelease(name);
    r.UnNumbered = false;
    r.MaxEps = -1;
    r.Ep = QStringLiteral("-1");
    QString n = name;
    normalizeName(n, r, cutExtension);
    restoreKeptDigits(n);
    const qsizetype lastBlank = n.lastIndexOf(Blank); // 0-based; the name is what precedes it
    r.Name = lastBlank > 0 ? cleanTitleChars(QStringView(n).left(lastBlank)) : QString();
    // "Watch Show Episode 5 English Sub - Site": a streaming page's title, whose first word is
    // no title word
    if (r.Name.size() > 6 && r.Name.startsWith(QLatin1String("watch "), Qt::CaseInsensitive) &&
        name.contains(QLatin1String("episode"), Qt::CaseInsensitive))
        r.Name.remove(0, 6);
    QString digits = n.mid(lastBlank + 1);
    digits.removeIf([](QChar c) { return !isDigit(c); });
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    r.Ep = digits.size() < 5 ? digits : QStringLiteral("0");
    // the fraction belongs to the episode read, not to a number that went elsewhere
    if (!r.EpDecimal.isEmpty() && r.EpDecimal.left(r.EpDecimal.indexOf(u'.')).toInt() != r.Ep.toInt())
        r.EpDecimal.clear();
}

void ParseReleaseName(const QString& name, NameEpSet& r) { parseName(name, r, PlgOpt_Recognition_UsePlayer); }

void ParseFileName(const QString& name, NameEpSet& r) { parseName(name, r, true); }

QString MatchNameOf(const NameEpSet& r, bool withQualifier, bool withVersion, bool withYear) {
    if ((!withQualifier || r.Qualifier.isEmpty()) && (!withVersion || r.Version.isEmpty()) &&
        (!withYear || r.Year.isEmpty()))
        return r.Name;
    QString n = r.Name;
    for (const QString* part : {withQualifier ? &r.Qualifier : nullptr, withVersion ? &r.Version : nullptr,
                                withYear ? &r.Year : nullptr})
        if (part && !part->isEmpty())
            n += Blank + *part;
    return cleanTitleChars(n);
}

bool ParseAlternativeTitle(const QString& name, NameEpSet& r, bool bothScripts) {
    // (the caller's parse of the name tells whether it has a second title, most often)
    NameEpSet first = r;
    if (lastParsedName != name || !lastParseFirst)
        ParseReleaseName(name, first);
    if (!secondTitleSeen)
        return false;
    ParseReleaseName(name, first);
    titleChoice = bothScripts ? TitleChoice::Both : TitleChoice::Second;
    ParseReleaseName(name, r);
    titleChoice = TitleChoice::First;
    return r.Name != first.Name;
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

} // namespace

namespace {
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

namespace {

// A run of digits in a name and what stands right before it.
struct DigitRun {
    qsizetype begin, end;
};

bool validDate(int year, int month, int day) {
    return year >= 1970 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool validTime(int hours, int minutes, int seconds) {
    return hours <= 23 && minutes <= 59 && seconds <= 59;
}

// Where a name holds a calendar date ("20231104", "2023-11-04", "2023_11_04") and a clock time
// ("183012", "183012345", "18-30-12", "18.30.12"), as a camera, a phone or a screen recorder
// writes them. The spans found are returned so that their digits are never read as an episode.
struct DateTimeSpans {
    bool date = false, time = false;
    QVarLengthArray<DigitRun, 4> spans;
};

DateTimeSpans dateTimeSpansOf(QStringView s) {
    QVarLengthArray<DigitRun, 16> runs;
    for (qsizetype i = 0; i < s.size();) {
        if (!isDigit(s[i])) {
            ++i;
            continue;
        }
        const qsizetype begin = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        runs.append({begin, i});
    }
    DateTimeSpans found;
    const auto digits = [&](const DigitRun& r) { return s.mid(r.begin, r.end - r.begin); };
    // Three runs joined by one separator each: "2023-11-04", "18-30-12".
    const auto joined = [&](qsizetype k, int a, int b, int c) {
        if (k + 2 >= runs.size())
            return false;
        for (qsizetype j = k; j < k + 2; ++j) {
            const QChar sep = s[runs[j].end];
            if (runs[j + 1].begin != runs[j].end + 1 ||
                !(sep == u'-' || sep == u'_' || sep == u'.' || sep == u':' || sep == Blank))
                return false;
        }
        return digits(runs[k]).size() == a && digits(runs[k + 1]).size() == b && digits(runs[k + 2]).size() == c;
    };
    for (qsizetype k = 0; k < runs.size(); ++k) {
        const QStringView d = digits(runs[k]);
        const qsizetype n = d.size();
        if (n == 8 && validDate(valueOf(d.left(4)), valueOf(d.mid(4, 2)), valueOf(d.mid(6, 2)))) {
            found.date = true;
            found.spans.append(runs[k]);
        } else if (n == 14 && validDate(valueOf(d.left(4)), valueOf(d.mid(4, 2)), valueOf(d.mid(6, 2))) &&
                   validTime(valueOf(d.mid(8, 2)), valueOf(d.mid(10, 2)), valueOf(d.mid(12, 2)))) {
            found.date = found.time = true;
            found.spans.append(runs[k]);
        } else if (n >= 6 && n <= 9 && validTime(valueOf(d.left(2)), valueOf(d.mid(2, 2)), valueOf(d.mid(4, 2)))) {
            found.time = true; // six digits or more are never an episode
            found.spans.append(runs[k]);
        } else if (joined(k, 4, 2, 2) &&
                   validDate(valueOf(d), valueOf(digits(runs[k + 1])), valueOf(digits(runs[k + 2])))) {
            found.date = true;
            found.spans.append({runs[k].begin, runs[k + 2].end});
            k += 2;
        } else if (joined(k, 2, 2, 4) &&
                   (validDate(valueOf(digits(runs[k + 2])), valueOf(digits(runs[k + 1])), valueOf(d)) ||
                    validDate(valueOf(digits(runs[k + 2])), valueOf(d), valueOf(digits(runs[k + 1]))))) {
            // day-month-year or month-day-year
            found.date = true;
            found.spans.append({runs[k].begin, runs[k + 2].end});
            k += 2;
        } else if (joined(k, 2, 2, 2) &&
                   validTime(valueOf(d), valueOf(digits(runs[k + 1])), valueOf(digits(runs[k + 2])))) {
            found.time = true;
            found.spans.append({runs[k].begin, runs[k + 2].end});
            k += 2;
        }
    }
    return found;
}

// A camera's, phone's or recorder's counter name: a maker's prefix joined to digits ("IMG_1234",
// "VID-20231104-WA0001", "PXL_20231104_183012345", "DSC01234", "GOPR0042").
bool isCameraCounterName(QStringView s) {
    qsizetype letters = 0;
    while (letters < s.size() && isAsciiLetter(s[letters]))
        ++letters;
    if (letters == 0 || letters >= s.size())
        return false;
    qsizetype at = letters;
    if (s[at] == u'_' || s[at] == u'-')
        ++at;
    if (at >= s.size() || !isDigit(s[at]))
        return false;
    static const char* const prefixes[] = {"img", "vid", "pxl", "mvi", "mov", "dsc", "dscn", "dscf", "dji",
                                           "gopr", "gp", "gx", "gh", "sam", "wp", "mvimg", "video", "rec",
                                           "record", "recording", "screenrecord", "screenrecorder", "screenshot",
                                           "snapchat", "signal", "trim", "pano", "photo", "movie", "clip"};
    const QString prefix = s.left(letters).toString().toLower();
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char* p) { return prefix == QLatin1String(p); });
}

} // namespace

bool LooksLikeRelease(const QString& media) {
    // the file name alone, without its extension
    QString s = media.mid(std::max(media.lastIndexOf(u'/'), media.lastIndexOf(u'\\')) + 1);
    QString extension;
    if (const qsizetype dot = extensionDot(s); dot >= 0) {
        extension = s.mid(dot);
        s.truncate(dot);
    }
    TrimBlanks(s);
    if (s.isEmpty() || isCameraCounterName(s))
        return false;
    const DateTimeSpans dates = dateTimeSpansOf(s);
    if (dates.date && dates.time)
        return false;
    // A release group in front.
    const QString group = GetReleaseGroup(s);
    if (std::any_of(group.cbegin(), group.cend(), [](QChar c) { return c.isLetter(); }))
        return true;
    // The digits of a date or a time are no episode.
    for (const DigitRun& span : dates.spans)
        for (qsizetype k = span.begin; k < span.end; ++k)
            s[k] = Blank;
    // A technical tag: a resolution, a codec, a checksum or a source.
    QString words = s;
    for (QChar& c : words)
        if (c == u'_' || c == u'-' || c == u'[' || c == u']' || c == u'(' || c == u')')
            c = Blank;
    Tokens tokens;
    tokensOf(words, tokens);
    // A screen recorder's name: its own word, or "screen" before "recording", "record" or "capture".
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const std::string_view t = tokens[k].view();
        if (oneOf(t, {"screencast", "screencasts", "screenrecord", "screenrecorder", "screenrecording",
                      "screencapture", "simplescreenrecorder", "kazam", "vokoscreen", "vokoscreenng"}))
            return false;
        if (t == "screen" && k + 1 < tokens.size() && oneOf(tokens[k + 1].view(), {"recording", "record", "capture"}))
            return false;
    }
    for (const Token& tok : tokens) {
        const std::string_view t = tok.view();
        if (!t.empty() && (isResolution(t) || (isVideoCodec(t) && t != "avc") || isAudioCodec(t) ||
                           isChecksum(t) ||
                           oneOf(t, {"bd", "bdrip", "bluray", "webrip", "webdl", "hdtv", "dvdrip", "remux", "bdremux"})))
            return true;
    }
    // An episode number the parser read: digits the name holds outside its dates and times (a
    // name without any is given episode 1 by the parser, which is no sign of a release).
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    NameEpSet r;
    ParseReleaseName(s + extension, r);
    return !r.Name.isEmpty() && !r.UnNumbered && r.Ep.toInt() > 0;
}
