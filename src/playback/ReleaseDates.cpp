#include "playback/ReleaseDates.h"
#include "playback/ReleaseTokens.h"
#include "playback/ReleaseAdditions.h"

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

// A run of digits in a name and what stands right before it.
struct DigitRun {
    qsizetype begin, end;
};

namespace {

bool validDate(int year, int month, int day) {
    return year >= 1970 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool validTime(int hours, int minutes, int seconds) {
    return hours <= 23 && minutes <= 59 && seconds <= 59;
}

} // namespace

// Where a name holds a calendar date ("20231104", "2023-11-04", "2023_11_04") and a clock time
// ("183012", "183012345", "18-30-12", "18.30.12"), as a camera, a phone or a screen recorder
// writes them. The spans found are returned so that their digits are never read as an episode.
struct DateTimeSpans {
    bool date = false, time = false;
    QVarLengthArray<DigitRun, 4> spans;
};

namespace {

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
