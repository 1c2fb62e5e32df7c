#include "core/MyStrStuff.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr QChar Blank = u' ';

char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool sameNoCase(QChar a, QChar b) {
    return foldAscii(a.unicode()) == foldAscii(b.unicode());
}

} // namespace

bool equalsNoCase(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameNoCase(a[i], b[i])) return false;
    return true;
}

int compareTextNoCase(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x -= 32;
        if (y >= u'a' && y <= u'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

qsizetype find(QStringView sub, QStringView s, qsizetype from, bool noCase) {
    if (sub.isEmpty()) return -1;
    return noCase ? indexOfNoCase(sub, s, from) : s.indexOf(sub, from);
}

// Replaces occurrences of `search` again and again, each time the first one, resuming where a
// new occurrence could have formed. A replacement that contains the search text is applied in
// a single pass (looping on it would never end), and a generous bound stops any other rewrite
// that keeps feeding itself.
void replaceRepeated(QString& s, QStringView search, QStringView replacement, bool noCase) {
    if (search.isEmpty()) return;
    const qsizetype len = search.size();
    if (replacement.isEmpty()) {
        // Deleting: the pass below drops the text each time the kept characters end with it, which
        // also takes an occurrence that a deletion forms; time in proportion to the length,
        // however many occurrences there are.
        // A few occurrences are deleted in place; a text with many of them is rewritten in one pass.
        qsizetype first = find(search, s, 0, noCase);
        for (int k = 0; k < 4 && first >= 0; ++k) {
            s.remove(first, len);
            first = find(search, s, std::max<qsizetype>(0, first - len + 1), noCase);
        }
        if (first < 0) return;
        const qsizetype size = s.size();
        QString out(size, Qt::Uninitialized);
        char16_t* const o = reinterpret_cast<char16_t*>(out.data());
        const char16_t* const in = reinterpret_cast<const char16_t*>(s.utf16());
        std::copy(in, in + first, o);
        const auto fold = [noCase](char16_t c) { return noCase ? foldAscii(c) : c; };
        const char16_t lastOfSearch = fold(search.back().unicode());
        qsizetype n = first;
        for (qsizetype i = first; i < size; ++i) {
            o[n++] = in[i];
            if (n < len || fold(o[n - 1]) != lastOfSearch) continue;
            qsizetype k = 0;
            while (k < len && fold(o[n - len + k]) == fold(search[k].unicode()))
                ++k;
            if (k == len) n -= len;
        }
        out.truncate(n);
        s = std::move(out);
        return;
    }
    if (find(search, replacement, 0, noCase) >= 0) {
        QString out;
        qsizetype from = 0;
        for (qsizetype p = find(search, s, 0, noCase); p >= 0; p = find(search, s, from, noCase)) {
            out += QStringView(s).mid(from, p - from);
            out += replacement;
            from = p + len;
        }
        if (from == 0) return;
        out += QStringView(s).mid(from);
        s = out;
        return;
    }
    qsizetype budget = 16 * (s.size() + 1);
    qsizetype from = 0;
    for (qsizetype p = find(search, s, 0, noCase); p >= 0 && budget-- > 0;
         p = find(search, s, from, noCase)) {
        s.replace(p, len, replacement.toString());
        from = std::max<qsizetype>(0, p - len + 1);
    }
}

QString trimmedBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == Blank)
        ++b;
    while (e > b && s[e - 1] == Blank)
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

// ---- 1-based position helpers -------------------------------------------------------------

qsizetype Pos(QStringView sub, QStringView s, qsizetype from) {
    if (sub.isEmpty()) return 0;
    if (from < 1) from = 1;
    if (from > s.size()) return 0;
    return s.indexOf(sub, from - 1) + 1;
}

QString Copy(const QString& s, qsizetype index, qsizetype count) {
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return {};
    return s.mid(index - 1, std::min(count, s.size() - index + 1));
}

QString CopyFrom(const QString& s, qsizetype index) {
    return Copy(s, index, s.size());
}

void Delete(QString& s, qsizetype index, qsizetype count) {
    if (index < 1 || index > s.size() || count <= 0) return;
    s.remove(index - 1, std::min(count, s.size() - index + 1));
}

void Insert(const QString& sub, QString& s, qsizetype index) {
    s.insert(std::clamp<qsizetype>(index - 1, 0, s.size()), sub);
}

// ---- helpers of our own ------------------------------------------------------------------

QString asciiLower(QStringView s) {
    QString r = s.toString();
    for (QChar& c : r)
        c = QChar(foldAscii(c.unicode()));
    return r;
}

qsizetype indexOfNoCase(QStringView sub, QStringView s, qsizetype from) {
    if (sub.isEmpty()) return -1;
    const qsizetype m = sub.size();
    const qsizetype last = s.size() - m;
    const char16_t* const t = s.utf16();
    const char16_t* const w = sub.utf16();
    const char16_t first = foldAscii(w[0]);
    const auto restMatches = [&](qsizetype i) {
        qsizetype k = 1;
        while (k < m && foldAscii(t[i + k]) == foldAscii(w[k]))
            ++k;
        return k == m;
    };
    const qsizetype start = std::max<qsizetype>(from, 0);
    if (first < u'a' || first > u'z') {
        // Not a letter: only that very character starts a match, and the library's character
        // search jumps from one to the next.
        for (qsizetype i = s.indexOf(QChar(first), start); i >= 0 && i <= last; i = s.indexOf(QChar(first), i + 1))
            if (restMatches(i)) return i;
        return -1;
    }
    // (an ASCII letter in either case, and no other character, gives it with bit 5 set)
    for (qsizetype i = start; i <= last; ++i)
        if (char16_t(t[i] | 0x20) == first && restMatches(i)) return i;
    return -1;
}

bool containsWordNoCase(QStringView word, QStringView s) {
    for (qsizetype at = indexOfNoCase(word, s); at >= 0; at = indexOfNoCase(word, s, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !s[at - 1].isLetterOrNumber()) && (end == s.size() || !s[end].isLetterOrNumber()))
            return true;
    }
    return false;
}

std::optional<qint64> parseInteger(QStringView s, qint64 min, qint64 max) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == Blank)
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return std::nullopt;
    constexpr quint64 limit = quint64(1) << 63; // magnitude of the smallest 64-bit value
    quint64 magnitude = 0;
    if (base == 10 && s.size() - i <= 18) {
        // Up to eighteen decimal digits stay below the limit: no step needs a check.
        for (; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9') return std::nullopt;
            magnitude = magnitude * 10 + (c - u'0');
        }
    }
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // The magnitude is at most `limit` here, so only a step past it can wrap around 64 bits;
        // checking the step itself spares a division per digit.
        quint64 next = 0;
        if (__builtin_mul_overflow(magnitude, quint64(base), &next) || __builtin_add_overflow(next, quint64(digit), &next) ||
            next > limit)
            return std::nullopt;
        magnitude = next;
    }
    if (!negative && magnitude == limit) return std::nullopt;
    const qint64 value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    if (value < min || value > max) return std::nullopt;
    return value;
}

int strToIntDef(QStringView s, int def) {
    return int(
        parseInteger(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(def));
}

qint64 strToInt64Def(QStringView s, qint64 def) {
    return parseInteger(s, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())
        .value_or(def);
}

// ---- substring and position tests --------------------------------------------------------

bool InStr(QStringView sub, QStringView s) {
    return !sub.isEmpty() && s.indexOf(sub) >= 0;
}

bool InStrNoCase(QStringView sub, QStringView s) {
    return indexOfNoCase(sub, s) >= 0;
}

bool InStrAllNoCase(const QStringList& list, QStringView s) {
    return std::all_of(list.begin(), list.end(), [&](const QString& e) { return InStrNoCase(e, s); });
}

qsizetype PosNoCase(QStringView sub, QStringView s) {
    return indexOfNoCase(sub, s) + 1;
}

qsizetype LastCharPos(QStringView ch, QStringView s) {
    if (ch.size() != 1) return 0;
    return s.lastIndexOf(ch[0]) + 1;
}

bool HasWideChar(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

namespace {
bool entryMatches(QStringView entry, QStringView text, bool Exact, bool IgnoreCase) {
    if (Exact) return IgnoreCase ? equalsNoCase(entry, text) : entry == text;
    return find(text, entry, 0, IgnoreCase) >= 0;
}
} // namespace

int IndexOfTextInList(const QStringList& list, const QString& text, bool Exact, bool IgnoreCase) {
    for (int i = 0; i < list.size(); ++i)
        if (entryMatches(list[i], text, Exact, IgnoreCase)) return i;
    return -1;
}

int IndexOfTextInListView(const QAbstractItemView* view, const QString& text, bool Exact, bool IgnoreCase) {
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model) return -1;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        if (entryMatches(model->index(row, 0, root).data(Qt::DisplayRole).toString(), text, Exact,
                         IgnoreCase))
            return row;
    return -1;
}

// ---- number and truth texts --------------------------------------------------------------

bool IsNumeric(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString BoolToBit(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

bool BitToBool(QStringView s, bool Default) {
    return s.isEmpty() ? Default : s == u"1";
}

QString NumberOrUnknown(qint64 n) {
    return n == 0 ? QStringLiteral("?") : QString::number(n);
}

QString MinuteWord(qint64 n) {
    return n < 2 ? QStringLiteral("minute") : QStringLiteral("minutes");
}
QString SecondWord(qint64 n) {
    return n < 2 ? QStringLiteral("second") : QStringLiteral("seconds");
}
QString HourWord(qint64 n) {
    return n < 2 ? QStringLiteral("hour") : QStringLiteral("hours");
}

// ---- splitting and joining ---------------------------------------------------------------

void SplitToList(QStringList& list, QChar delim, const QString& text, const QString& RemoveText,
                 bool DoRemove) {
    if (delim.isNull() || text.isEmpty()) return;
    const QStringView all(text);
    qsizetype from = 0;
    while (from < all.size()) {
        const qsizetype next = all.indexOf(delim, from);
        const QString piece = trimmedBlanks(all.mid(from, (next < 0 ? all.size() : next) - from));
        if (!piece.isEmpty()) list.append(piece);
        if (next < 0) break;
        from = next + 1;
    }
    if (DoRemove)
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (equalsNoCase(list[i], RemoveText)) list.removeAt(i);
}

QString JoinList(const QStringList& list, QChar delim) {
    return list.join(delim);
}

void KeepLongWords(QString& s) {
    s = LongWordsOf(s);
}

QString LongWordsOf(const QString& s) {
    // Words as a delimited-text reader splits at blanks: characters up to U+0020 separate
    // words, and a double-quoted run ("" inside it stands for one quote) is one word.
    // (the words kept are written straight into the text made: a long one costs no copy a word)
    QString kept;
    kept.reserve(s.size());
    bool first = true;
    const auto keep = [&](QStringView word) {
        if (word.size() < 4 && !HasWideChar(word)) return;
        if (!first) kept += Blank;
        kept += word;
        first = false;
    };
    const auto separator = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && separator(s[i]))
            ++i;
        if (i >= n) break;
        if (s[i] == u'"') {
            QString word;
            ++i;
            while (i < n) {
                if (s[i] == u'"') {
                    if (i + 1 < n && s[i + 1] == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += s[i++];
            }
            keep(word);
        } else {
            const qsizetype b = i;
            while (i < n && !separator(s[i]))
                ++i;
            keep(QStringView(s).mid(b, i - b));
        }
    }
    return first ? QString() : kept;
}

// ---- trimming and removing ---------------------------------------------------------------

void TrimBlanks(QString& s) {
    s = trimmedBlanks(s);
}

void TrimLeftBlanks(QString& s) {
    qsizetype b = 0;
    while (b < s.size() && s[b] == Blank)
        ++b;
    s.remove(0, b);
}

void TrimRightBlanks(QString& s) {
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == Blank)
        --e;
    s.truncate(e);
}

QString TrimRightBlanksOf(const QString& s) {
    QString r = s;
    TrimRightBlanks(r);
    return r;
}

void TrimControlChars(QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    s = s.mid(b, e - b);
}

void RemoveBlanks(QString& s) {
    s.remove(Blank);
}

QString WithoutBlanks(const QString& s) {
    QString r = s;
    RemoveBlanks(r);
    return r;
}

void CollapseBlanks(QString& s) {
    const qsizetype size = s.size();
    qsizetype i = 1;
    while (i < size && !(s[i] == Blank && s[i - 1] == Blank))
        ++i;
    if (i >= size) return; // no run of blanks: the text stays as it is
    QChar* const d = s.data();
    qsizetype n = i;
    for (; i < size; ++i)
        if (!(d[i] == Blank && d[n - 1] == Blank)) d[n++] = d[i];
    s.truncate(n);
}

void RemoveChar(QString& s, QChar ch, bool IgnoreCase) {
    s.removeIf([&](QChar c) { return IgnoreCase ? sameNoCase(c, ch) : c == ch; });
}

void RemoveText(QString& s, const QString& text, bool IgnoreCase) {
    replaceRepeated(s, text, {}, IgnoreCase);
}

void DeleteFirst(QString& s, const QString& sub) {
    ReplaceFirst(s, sub, {});
}

QString KeepAlphaNumeric(const QString& s) {
    QString r = s;
    r.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return !(u == u' ' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                 (u >= u'a' && u <= u'z'));
    });
    return r;
}

QString CleanFileName(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = Blank;
    TrimBlanks(r);
    CollapseBlanks(r);
    return r;
}

void Ellipsize(QString& s, qsizetype limit) {
    if (s.size() > limit) s = Copy(s, 1, limit - 3) + QStringLiteral("...");
}

// ---- markers and pieces ------------------------------------------------------------------

QString CopyBefore(const QString& text, const QString& marker) {
    const qsizetype p = Pos(marker, text);
    return p > 0 ? text.left(p - 1) : QString();
}

void DeleteThrough(QString& s, const QString& marker) {
    const qsizetype p = Pos(marker, s);
    if (p == 0)
        s.clear();
    else
        Delete(s, 1, p - 1 + marker.size());
}

void DeleteToMarker(QString& s, const QString& marker, qsizetype extra) {
    const qsizetype p = Pos(marker, s);
    if (p > 0) Delete(s, 1, p + extra);
}

QString CopyBetween(const QString& text, const QString& start, const QString& stop) {
    QString rest = text;
    DeleteThrough(rest, start);
    return CopyBefore(rest, stop);
}

void DeleteBetween(QString& s, const QString& open, const QString& close) {
    const qsizetype o = Pos(open, s), c = Pos(close, s);
    if (o == 0 || c == 0 || c < o + 2) return;
    const qsizetype from = o + open.size();
    Delete(s, from, c - from);
}

void RemoveEnclosed(QString& s, const QString& open, const QString& close) {
    const qsizetype o = Pos(open, s), c = Pos(close, s);
    if (o == 0 || c == 0 || c < o + 2) return;
    // Each deletion leaves the text after its closing marker as it was: the next first opening
    // and closing markers are the first ones after it, so one pass over the text does it all.
    // The parts kept move down in the text's own place (what is written never passes what is
    // still to be read).
    QChar* const d = s.data();
    const qsizetype n = s.size();
    qsizetype written = o - 1; // 0-based: the text before the first group stays where it is
    // (markers of one character, the usual brackets, are searched as characters)
    const bool single = open.size() == 1 && close.size() == 1;
    const auto next = [&](const QString& marker, qsizetype from) {
        return single ? s.indexOf(marker[0], from) : s.indexOf(marker, from);
    };
    for (qsizetype from = c - 1 + close.size();;) {
        const qsizetype at = next(open, from), end = next(close, from);
        const bool last = at < 0 || end <= at;
        const qsizetype keep = (last ? n : at) - from;
        std::memmove(d + written, d + from, size_t(keep) * sizeof(QChar));
        written += keep;
        if (last) break;
        from = end + close.size();
    }
    s.truncate(written);
}

QString GetEnclosingGroup(const QString& text, QChar open, qsizetype pos, QChar close) {
    const QStringView o(&open, 1), c(&close, 1);
    const qsizetype firstOpen = PosNoCase(o, text), firstClose = PosNoCase(c, text);
    if (firstOpen == 0 || firstClose == 0 || pos == 0 || pos <= firstOpen || pos >= firstClose) return {};
    qsizetype from = pos - 1;
    while (from >= 1 && !sameNoCase(text[from - 1], open))
        --from;
    qsizetype to = pos + 1;
    while (to <= text.size() && !sameNoCase(text[to - 1], close))
        ++to;
    if (from < 1 || to > text.size()) return {};
    return Copy(text, from, to - from + 1);
}

QString GetJSONValue(const QString& text, const QString& key, bool CaseSensitive) {
    QString t = CaseSensitive ? text : asciiLower(text);
    if (!InStr(key, t)) return {};
    DeleteThrough(t, u'"' + key + QStringLiteral("\":\""));
    return CopyBefore(t, QStringLiteral("\""));
}

// ---- replacing ---------------------------------------------------------------------------

void ReplaceFirst(QString& s, const QString& search, const QString& replacement) {
    const qsizetype p = Pos(search, s);
    if (p > 0) s.replace(p - 1, search.size(), replacement);
}

void ReplaceAll(QString& s, const QString& search, const QString& replacement) {
    replaceRepeated(s, search, replacement, false);
}

QString ReplacedAll(const QString& s, const QString& search, const QString& replacement) {
    QString r = s;
    ReplaceAll(r, search, replacement);
    return r;
}

void ReplaceChar(QString& s, const QString& search, const QString& replacement) {
    if (search.isEmpty() || replacement.isEmpty() || search[0] == replacement[0]) return;
    const QChar c = replacement[0];
    // Each step turns one character that starts the search text into another one, so the
    // loop ends after at most as many steps as the text has such characters.
    qsizetype from = 0;
    for (qsizetype p = s.indexOf(search, from); p >= 0; p = s.indexOf(search, from)) {
        s[p] = c;
        from = std::max<qsizetype>(0, p - search.size() + 1);
    }
}
