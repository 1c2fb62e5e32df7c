#include "playback/ReleaseParser.h"

#include <QVarLengthArray>

#include "core/MyStrStuff.h"
#include "core/Settings.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QChar Blank(u' ');

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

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
    const qsizetype p = PosNoCase(u" of ", s);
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
    {" part 1", 1, 6},  {" part 2", 1, 6},  {" part 3", 1, 6},  {" 16 9 ", 0, 6},
    {" vol ", 0, 5},    {" dl ", 0, 4},     {" ver ", 0, 5},
};

const char* const Tags[] = {"ver1", "ver2", "ver3", "ver4", "v1", "v2", "v3", "v4",
                            "h264", "x264", "h.264", "x.264", "480p", "720p", "1080p",
                            "1280x720", "704x400", "704x396", "704x480", "848x480", "880x496",
                            "1920x1080"};

} // namespace

bool IsRawRelease(const QString& name) {
    const QString lower = asciiLower(name);
    return lower.contains(QLatin1String("[raw")) || lower.contains(QLatin1String("raw]")) ||
           lower.contains(QLatin1String("raws]")) || lower.contains(QLatin1String(" raw "));
}

QString GetReleaseGroup(const QString& name) {
    const qsizetype close = name.indexOf(u']');
    if (!name.startsWith(u'[') || close < 0)
        return {};
    return name.mid(1, close - 1);
}

QString CleanTitleChars(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool kept = u >= 256 || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                          (u >= u'A' && u <= u'Z') || u == u'&' || u == u'!' || u == u' ';
        if (!kept)
            c = Blank;
    }
    TrimBlanks(out);
    CollapseBlanks(out);
    return out;
}

qint32 BracketEpisodeNumber(const QString& name) {
    QString t = name;
    for (;;) {
        const qsizetype open = t.indexOf(u'[');
        const qsizetype close = t.indexOf(u']');
        if (open < 0 || close <= open)
            return 0;
        t.remove(0, open + 1);
        if (t.isEmpty())
            return 0;
        const qsizetype end = t.indexOf(u']');
        const QString group = t.left(end);
        t.remove(0, end + 1);
        qint32 value = 0;
        if (toInt32(group, value) && value < 500)
            return value;
    }
}

void NormalizeReleaseName(QString& s, NameEpSet& r) {
    const QString unchanged = s;
    const bool useWeb = PlgOpt_Recognition_UseWeb;

    // 1. the extension
    if (PlgOpt_Recognition_UsePlayer && s.contains(u'.'))
        s.truncate(s.lastIndexOf(u'.'));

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
    s.replace(QLatin1String("%5B"), QLatin1String("["));
    s.replace(QLatin1String("%5D"), QLatin1String("]"));
    s.replace(QLatin1String("%28"), QLatin1String("("));
    s.replace(QLatin1String("%29"), QLatin1String(")"));

    // 5. "OAV2" -> "OAV 2"
    if (const qsizetype oav = indexOfNoCase(u"oav", s); oav >= 0 && s.size() > oav + 3 && isDigit(s[oav + 3]))
        s.insert(oav + 3, Blank);

    // 6. separators
    s.replace(u'_', Blank);
    s.replace(u'-', Blank);

    // 7. "[05 of 12]"
    takeEpisodeOfTotal(s, r);

    // 8. bracket groups
    RemoveEnclosed(s, QStringLiteral("["), QStringLiteral("]"));
    RemoveEnclosed(s, QStringLiteral("("), QStringLiteral(")"));
    RemoveEnclosed(s, QStringLiteral("{"), QStringLiteral("}"));
    for (const QChar c : {u'(', u')', u'[', u']'})
        s.remove(c);

    // 9. version marks, codecs and resolutions
    for (const char* tag : Tags)
        RemoveText(s, QString::fromLatin1(tag), true);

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
    for (const QChar c : {u'.', u'?', u':'})
        s.replace(c, Blank);
    if (const qsizetype ep = indexOfNoCase(u"episode", s); ep >= 0)
        s.replace(ep, 7, Blank);

    // 13. leading blanks
    TrimLeftBlanks(s);
    if (s.isEmpty())
        return;

    // 14. a leading episode number moves to the end ("01 Title" -> " Title 01")
    if (r.Ep == QLatin1String("-1") && isDigit(s[0])) {
        qsizetype i = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        if (i < s.size() && std::none_of(s.begin() + i, s.end(), isDigit))
            s = s.mid(i) + Blank + s.left(i);
    }

    // 15, 16. blanks, rip and codec words
    TrimBlanks(s);
    if (s.isEmpty())
        return;
    s.remove(u';');
    for (const char* word : {"mp3", "divx5", "xvid", "dvdrip", "episode"})
        RemoveText(s, QString::fromLatin1(word), true);
    s.remove(u'~');
    s.remove(u'!');

    // 17. noise words, each once
    QString lower = asciiLower(s); // kept in step with s
    for (const NoiseWord& n : NoiseWords)
        if (const qsizetype p = lower.indexOf(QLatin1String(n.text)); p >= 0) {
            s.remove(p + n.offset, n.count);
            lower.remove(p + n.offset, n.count);
        }
    CollapseBlanks(s);

    // 18. trailing text and missing numbers
    if (s.isEmpty() || r.Ep != QLatin1String("-1"))
        return;
    const QString beforeCut = s;
    while (!s.isEmpty() && !isDigit(s.back()))
        s.chop(1);
    if (s.isEmpty()) {
        if (useWeb)
            return;
        const qint32 n = BracketEpisodeNumber(unchanged);
        s = n != 0 ? beforeCut + Blank + QString::number(n) : beforeCut + QLatin1String(" 01");
        r.UnNumbered = true;
    }
    qsizetype k = s.size() - 1;
    while (k >= 0 && isDigit(s[k]))
        --k;
    if (k >= 0 && s[k] != Blank) {
        s.insert(k + 1, Blank); // "Show12" -> "Show 12"
        if (const qsizetype ep = indexOfNoCase(u" ep ", s); ep >= 0)
            s.remove(ep, 3);
    }
}

void ParseReleaseName(const QString& name, NameEpSet& r) {
    r.IsRaw = IsRawRelease(name);
    r.UnNumbered = false;
    r.MaxEps = -1;
    r.Ep = QStringLiteral("-1");
    QString n = name;
    NormalizeReleaseName(n, r);
    const qsizetype lastBlank = n.lastIndexOf(Blank); // 0-based; the name is what precedes it
    r.Name = lastBlank > 0 ? CleanTitleChars(n.left(lastBlank)) : QString();
    QString digits = n.mid(lastBlank + 1);
    digits.removeIf([](QChar c) { return !isDigit(c); });
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    r.Ep = digits.size() < 5 ? digits : QStringLiteral("0");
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
// matchers call this for every entry of the list).
bool joinedEqual(const QStringList& a, const QStringList& b) {
    if (joinedSize(a) != joinedSize(b))
        return false;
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

// Steps shared by both comparisons; `countFirst` counts the items of `a` that occur in `b`,
// otherwise the items of `b` that occur in `a`.
bool compareWords(const QStringList& a, const QStringList& b, qint32& count, bool countFirst) {
    if (a.size() == 1 && b.size() == 1) {
        if (a[0] != b[0])
            return false;
        count = 1;
        return true;
    }
    if (a.size() > 1 && b.size() > 1) {
        const QStringList& counted = countFirst ? a : b;
        const QStringList& other = countFirst ? b : a;
        qint32 same = 0;
        for (const QString& w : counted)
            same += other.contains(w) ? 1 : 0;
        if (same > 1) {
            count = same;
            return true;
        }
        if (a.size() != b.size() || joinedSize(a) < 10 || joinedSize(b) < 10)
            return false;
        QVarLengthArray<QChar, 128> ja, jb;
        joinInto(ja, a);
        joinInto(jb, b);
        const QStringView va(ja.data(), ja.size()), vb(jb.data(), jb.size());
        return InStrNoCase(vb, va) || InStrNoCase(va, vb);
    }
    if (!joinedEqual(a, b))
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

bool MatchWords(const QString& a, const QString& b, qint32& count) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QStringList wa = wordsOf(a);
    const QStringList wb = wordsOf(b);
    if (wa.isEmpty() || wb.isEmpty())
        return false;
    return compareWords(wa, wb, count, true);
}

bool MatchWordLists(const QStringList& a, const QStringList& b, qint32& count) {
    if (a.isEmpty() || b.isEmpty() || joinedSize(a) == 0 || joinedSize(b) == 0)
        return false;
    return compareWords(a, b, count, false);
}
