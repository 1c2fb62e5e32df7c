#include "playback/ReleaseTokens.h"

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

// The value of an all-digit text that fits a 32-bit signed integer.
bool toInt32(const QString& digits, qint32& value) {
    if (!IsNumeric(digits))
        return false;
    const std::optional<qint64> v = parseInteger(digits, 0, std::numeric_limits<qint32>::max());
    if (v)
        value = static_cast<qint32>(*v);
    return v.has_value();
}


void replaceAll(QString& s, QStringView from, QStringView to, Qt::CaseSensitivity cs) {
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
    // (most words are told apart by their length and first letter)
    if (w.size() < 3 || w.size() > 7 || w.size() == 5 || (w[0] != u'v' && w[0] != u'V'))
        return false;
    for (const char16_t* v : {u"vol", u"vols", u"volume", u"volumes"})
        if (w.compare(QStringView(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Splits at blanks and at dots that do not stand between two digits ("AAC2.0" and "04.5" stay
// one word).
void tokensOf(QStringView s, Tokens& out) {
    const qsizetype n = s.size();
    const char16_t* const p = s.utf16();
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

// Kind marks a number may follow as part of the title ("OVA 2.5").
bool isKindWord(std::string_view t) {
    static constexpr TokenWords kinds({"ova", "oav", "oad", "ona", "sp", "special", "movie", "film"});
    return kinds.holds(t);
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

} // namespace ReleaseRules

bool IsReleaseTagWord(QStringView lower) {
    if (lower.size() > 23 || std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() >= 128; }))
        return false;
    char text[24];
    for (qsizetype i = 0; i < lower.size(); ++i)
        text[i] = static_cast<char>(lower[i].unicode());
    const std::string_view t(text, size_t(lower.size()));
    return isTrailingWord(t) || isResolution(t) || isVideoCodec(t) || isAudioCodec(t);
}
