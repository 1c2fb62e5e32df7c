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

namespace ReleaseRules {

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
    // (`open` is set only when the name ends so: another round bracket, "(BD 1920x1080 x264)",
    // leaves it as it was)
    const auto numberInRound = [&](qsizetype close, qsizetype& open) {
        if (close <= 0 || s[close - 1] != u')')
            return false;
        qsizetype at = close - 2;
        while (at >= 0 && isDigit(s[at]))
            --at;
        if (!(at >= 0 && s[at] == u'(' && close - 1 - at - 1 >= 1 && close - 1 - at - 1 <= 2 && s[at + 1] != u'0'))
            return false;
        open = at;
        return true;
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

} // namespace ReleaseRules

qsizetype MediaFileNameStart(QStringView media) {
    const qsizetype n = media.size();
    const auto separator = [](QChar c) { return c == u'/' || c == u'\\'; };
    // (most texts hold no separator)
    if (media.indexOf(u'/') < 0 && media.indexOf(u'\\') < 0)
        return 0;
    // A path from the root, the home folder or a drive is cut at its last separator; another text
    // at the last of the separators that stand outside brackets with no blank beside them, when
    // it holds two such, or one right before a bracket (a release group opening the file's name).
    const bool rooted = separator(media[0]) || media.startsWith(u"~/") || media.startsWith(u"./") ||
                        media.startsWith(u"../") ||
                        (n > 2 && isAsciiLetter(media[0]) && media[1] == u':' && separator(media[2]));
    int depth = 0;
    qsizetype separators = 0, last = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = media[i];
        if (c == u'[' || c == u'(' || c == QChar(0x3010)) {
            ++depth;
        } else if (c == u']' || c == u')' || c == QChar(0x3011)) {
            depth = std::max(0, depth - 1);
        } else if (separator(c) &&
                   (rooted || (depth == 0 && i > 0 && media[i - 1] != Blank && i + 1 < n && media[i + 1] != Blank))) {
            ++separators;
            last = i;
        }
    }
    if (last < 0 || last + 1 >= n)
        return 0;
    const bool path = rooted || separators >= 2 || media[last + 1] == u'[' || media[last + 1] == QChar(0x3010);
    return path ? last + 1 : 0;
}

bool IsRawRelease(const QString& name) {
    // One pass over the name for its marks "[raw", "raw]", "raws]" and " raw " (case ignored):
    // each holds "raw", and what stands around it tells which.
    const char16_t* const t = QStringView(name).utf16();
    const qsizetype n = name.size();
    const auto at = [&](qsizetype i) { return i >= 0 && i < n ? foldedAt(t, i) : char16_t(0); };
    for (qsizetype i = 0; i + 2 < n; ++i) {
        // ("r" and "R" are the characters that give "r" with bit 5 set: a quick first look)
        if ((t[i] | 0x20) != u'r' || foldedAt(t, i + 1) != u'a' || foldedAt(t, i + 2) != u'w')
            continue;
        const char16_t before = at(i - 1), after = at(i + 3);
        if (before == u'[' || after == u']' || (after == u's' && at(i + 4) == u']') ||
            (before == u' ' && after == u' '))
            return true;
    }
    return false;
}
