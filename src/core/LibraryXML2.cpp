#include "core/LibraryXML2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "platform/WholeFile.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString CDataOpen = QStringLiteral("<![CDATA[");
const QString CDataClose = QStringLiteral("]]>");

// Whether every CR in the text is followed by an LF and every LF follows a CR: the text's line
// breaks are all CR LF already.
bool breaksAreCrLf(const char16_t* d, qsizetype n) {
    qsizetype i = 0;
    bool crBefore = false; // the character before d[i] is a CR
#if defined(__SSE2__)
    // Sixteen characters at a time, one bit per character: the LFs must stand exactly where the
    // CRs stand moved on by one place (a CR at a block's end wants an LF first in the next one).
    const __m128i cr = _mm_set1_epi16(short(u'\r')), lf = _mm_set1_epi16(short(u'\n'));
    const auto bitsOf = [](__m128i a, __m128i b, __m128i c) {
        return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, c), _mm_cmpeq_epi16(b, c))));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 8));
        const unsigned crs = bitsOf(a, b, cr);
        if (bitsOf(a, b, lf) != (((crs << 1) | unsigned(crBefore)) & 0xFFFFu)) return false;
        crBefore = (crs >> 15) != 0;
    }
#endif
    for (; i < n; ++i) {
        if ((d[i] == u'\n') != crBefore) return false;
        crBefore = d[i] == u'\r';
    }
    return !crBefore;
}

// The text's lines (split at CR LF, CR or LF; a break at the very end ends the last line) each
// followed by CR LF.
QString linesWithCrLf(const QString& text) {
    // Files this program wrote already have CR LF after every line: keep them as they are.
    const qsizetype n = text.size();
    if (n == 0 || (text.endsWith(CrLf) && breaksAreCrLf(reinterpret_cast<const char16_t*>(text.constData()), n)))
        return text;
    QString out;
    out.reserve(n + n / 16 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        out += QStringView(text).mid(start, i - start);
        out += CrLf;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) {
        out += QStringView(text).mid(start);
        out += CrLf;
    }
    return out;
}

// Appends the text in UTF-8 to `out`, with the bytes Qt's UTF-8 encoder gives, while checking
// that its line breaks are all CR LF already (as breaksAreCrLf; `crBefore` carries a CR that
// ended the text before). False, with `out` half written, as soon as a break is not. The text the
// writer makes is nearly all ASCII and needs no other pass over it: each block of sixteen ASCII
// characters is packed to its bytes and checked for CR and LF in one go; a run of other
// characters goes to Qt's encoder as a whole, so that a pair of surrogates is never split.
bool appendUtf8CheckingBreaks(QByteArray& out, qsizetype& used, QStringView text, bool& crBefore) {
    const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Room for the rest in ASCII plus one block written whole; a run of other characters makes
    // room for three bytes each.
    const auto makeRoom = [&](qsizetype bytes) {
        if (out.size() - used < bytes + 16) out.resize(std::max(used + bytes + 16, 2 * out.size()));
        return out.data() + used;
    };
    char* to = makeRoom(n);
    unsigned cr = crBefore ? 1u : 0u; // the character before d[i] is a CR
    QStringEncoder other(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        const __m128i vCr = _mm_set1_epi8('\r'), vLf = _mm_set1_epi8('\n'), notAscii = _mm_set1_epi16(short(0xFF80));
        for (; i + 16 <= n; i += 16, to += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 8));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), notAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
            // All ASCII: the characters pack to their bytes, and the LFs must stand exactly
            // where the CRs stand moved on by one place.
            const __m128i bytes = _mm_packus_epi16(a, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
            const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, vCr)));
            if (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, vLf))) != (((crs << 1) | cr) & 0xFFFFu)) return false;
            cr = crs >> 15;
        }
#endif
        for (; i < n && d[i] < 0x80; ++i) {
            if ((d[i] == u'\n') != (cr != 0)) return false;
            cr = d[i] == u'\r';
            *to++ = char(d[i]);
        }
        if (i == n) break;
        if (cr) return false; // a CR without its LF
        qsizetype j = i + 1;
        while (j < n && d[j] >= 0x80)
            ++j;
        used = to - out.constData();
        to = other.appendToBuffer(makeRoom(3 * (j - i) + (n - j)), text.mid(i, j - i));
        i = j;
    }
    used = to - out.constData();
    crBefore = cr != 0;
    return true;
}

QByteArray byteOrderMark(QStringConverter::Encoding encoding) {
    switch (encoding) {
    case QStringConverter::Utf8:
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE: {
        QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
        return encoder(QStringView(u"\uFEFF"));
    }
    default:
        return {};
    }
}

// Calls `f(index)` for every character of d[from, n) that equals `a` or `b`, in order, until `f`
// returns false. Documents and node texts hold a tag every few dozen characters: scanning eight
// characters at a time inline beats a library search call per tag.
template <typename F>
void forEachOf(const char16_t* d, qsizetype from, qsizetype n, char16_t a, char16_t b, F f) {
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // Two mask bits per character; the low one of each pair is kept.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)))) & 0x5555u;
        while (mask) {
            if (!f(i + (__builtin_ctz(mask) >> 1))) return;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if ((d[i] == a || d[i] == b) && !f(i)) return;
}

// Whether a[0, length) and b[0, length) hold the same characters. Tag names are a dozen or two
// characters long: comparing eight at a time inline beats a library call per name.
bool sameChars(const char16_t* a, const char16_t* b, qsizetype length) {
#if defined(__SSE2__)
    if (length >= 8) {
        const auto same8 = [&](qsizetype i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) == 0xFFFF;
        };
        for (qsizetype i = 0; i + 8 < length; i += 8)
            if (!same8(i)) return false;
        return same8(length - 8); // the last eight, overlapping the block before when needed
    }
#endif
    for (qsizetype i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// First index of `needle` in `haystack` at or after `from`: candidates are the places where its
// first character stands and its last one stands where the needle would end, then compared
// whole. Tags start with "<" and end with ">", so only a real tag of the needle's length is
// ever compared, and the document is passed over eight characters at a time.
qsizetype findTag(QStringView haystack, QStringView needle, qsizetype from = 0) {
    const auto* h = reinterpret_cast<const char16_t*>(haystack.utf16());
    const auto* n = reinterpret_cast<const char16_t*>(needle.utf16());
    const qsizetype length = needle.size();
    const qsizetype last = haystack.size() - length; // the last place the needle fits
    if (from < 0) from = 0;
    if (last < from) return -1;
    const char16_t first = n[0], end = n[length - 1];
    const auto matches = [&](qsizetype p) { return sameChars(n + 1, h + p + 1, length - 1); };
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen places at a time, one bit per place. The blocks read at i + length - 1 end at
    // i + length + 14 <= haystack.size() - 1 while i <= last - 15.
    const __m128i vFirst = _mm_set1_epi16(short(first)), vEnd = _mm_set1_epi16(short(end));
    const auto at = [&](qsizetype k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + k)); };
    const auto candidates = [&](qsizetype k) {
        return _mm_and_si128(_mm_cmpeq_epi16(at(k), vFirst), _mm_cmpeq_epi16(at(k + length - 1), vEnd));
    };
    for (; i + 16 <= last + 1; i += 16) {
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(candidates(i), candidates(i + 8))));
        while (mask) {
            const qsizetype p = i + __builtin_ctz(mask);
            if (matches(p)) return p;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i)
        if (h[i] == first && h[i + length - 1] == end && matches(i)) return i;
    return -1;
}

// Index of the first `c` in d[from, n), or -1.
qsizetype nextOf(const char16_t* d, qsizetype from, qsizetype n, char16_t c) {
    qsizetype found = -1;
    forEachOf(d, from, n, c, c, [&](qsizetype i) {
        found = i;
        return false;
    });
    return found;
}

// An empty CDATA section in front of a value marks the escaped form the writer uses for
// values that hold markup.
const QString EscapedMarker = QStringLiteral("<![CDATA[]]>");

// A value that could be taken for markup: a "<" with a ">" after it (a tag of any element), or
// a CDATA marker. A lone "<" or ">" stays raw.
bool needsEscape(QStringView v) {
    // Every tag and marker holds a "<" or a "]": most values (numbers, names, addresses) hold
    // neither and are passed in one scan.
    bool marked = false;
    forEachOf(reinterpret_cast<const char16_t*>(v.utf16()), 0, v.size(), u'<', u']', [&](qsizetype) {
        marked = true;
        return false;
    });
    if (!marked) return false;
    const qsizetype open = v.indexOf(u'<');
    return (open >= 0 && v.indexOf(u'>', open + 1) > open) || v.contains(CDataOpen) || v.contains(CDataClose);
}

// Whether the form can carry `c` as it stands.
bool formCarries(char16_t c, ItemValueForm form) {
    if (form == ItemValueForm::AnyText) return true;
    if (c == u'\r' || c == u'\n') return false;
    return form != ItemValueForm::OneLineCp1252 || holdsInCp1252(c);
}

// v with "&" and "<" written as "&amp;" and "&lt;", and every character the form cannot carry
// as a numeric character reference (a surrogate pair as one reference to its code point).
QString escapedValue(QStringView v, ItemValueForm form = ItemValueForm::AnyText) {
    QString out;
    out.reserve(v.size() + v.size() / 8 + 8);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (formCarries(c.unicode(), form)) {
            out += c;
        } else {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, v[++i]);
            out += QStringLiteral("&#") + QString::number(code) + u';';
        }
    }
    return out;
}

// The numeric character reference at the start of v ("&#" decimal digits ";" naming a code
// point): its length and its characters, or a length of 0 for anything else.
qsizetype numericReference(QStringView v, QString& chars) {
    if (!v.startsWith(u"&#")) return 0;
    char32_t code = 0;
    qsizetype i = 2;
    for (; i < v.size() && i < 10 && v[i] >= u'0' && v[i] <= u'9'; ++i)
        code = code * 10 + char32_t(v[i].unicode() - u'0');
    if (i == 2 || i >= v.size() || v[i] != u';' || code > 0x10FFFF) return 0;
    // A lone surrogate (written for a text that held one) comes back as that one unit.
    const char32_t one[1] = {code};
    chars = code < 0x10000 ? QString(QChar(char16_t(code))) : QString::fromUcs4(one, 1);
    return i + 1;
}

// The reverse of escapedValue: only the references it writes are read back.
QString unescapedValue(QStringView v) {
    QString out;
    out.reserve(v.size());
    QString chars;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != u'&') {
            out += v[i];
        } else if (v.mid(i, 5) == u"&amp;") {
            out += u'&';
            i += 4;
        } else if (v.mid(i, 4) == u"&lt;") {
            out += u'<';
            i += 3;
        } else if (const qsizetype n = numericReference(v.mid(i), chars); n > 0) {
            out += chars;
            i += n - 1;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Whether `c` stands in `s`: a plain loop, cheaper than a library search call on the short
// texts of names and values.
bool holds(QStringView s, char16_t c) {
    return std::any_of(s.utf16(), s.utf16() + s.size(), [c](char16_t x) { return x == c; });
}

std::optional<qint64> numberOf(QStringView text, qint64 min, qint64 max) {
    if (text.size() == 1 && text.front() == u'-') return std::nullopt;
    return parseInteger(text, min, max);
}

} // namespace

TLibXML2::TLibXML2(const QString& fName) {
    if (!fName.isEmpty()) LoadFromFile(fName);
}

// ---- loading ---------------------------------------------------------------------------------

void TLibXML2::LoadFromFile(const QString& tf) {
    Data.clear();
    if (!FileAndFolderExist(tf)) return;
    QFile file(tf);
    if (!file.open(QIODevice::ReadOnly)) return;
    Data = linesWithCrLf(decodeText(file.readAll()));
}

void TLibXML2::AssignTS(const QStringList& ts) {
    Data.clear();
    for (const QString& line : ts) {
        Data += line;
        Data += CrLf;
    }
}

void TLibXML2::LoadFromStream(QIODevice& st, QStringConverter::Encoding Encoding) {
    st.seek(0);
    QStringDecoder decoder(Encoding, QStringConverter::Flag::ConvertInitialBom);
    Data = decoder(st.readAll());
}

void TLibXML2::ClearData() {
    Data.clear();
    Nodes = 0;
    NodeLocsStart.clear();
    NodeLocsEnd.clear();
}

// ---- reading ---------------------------------------------------------------------------------

void TLibXML2::SetMainNode(const QString& it) {
    Nodes = 0;
    NodeLocsStart.clear(); // the position arrays always hold Nodes elements
    NodeLocsEnd.clear();
    if (Data.isEmpty()) return;
    EntryNode = u'<' + it + u'>';
    ExitNode = QStringLiteral("</") + it + u'>';
    // 0-based search positions; the stored positions are 1-based.
    qsizetype p = findTag(Data, EntryNode);
    while (p >= 0) {
        ++Nodes;
        const qsizetype start = p + EntryNode.size(); // 0-based index of the first inner character
        NodeLocsStart.append(quint32(start + 1));
        const qsizetype q = findTag(Data, ExitNode, start);
        if (q < 0) {
            // No closing tag: the node still counts, reads as empty, and ends the search.
            NodeLocsEnd.append(UnclosedNode);
            break;
        }
        NodeLocsEnd.append(quint32(q)); // 1-based position of the last inner character
        // The next node is searched from the last inner character on, so nodes never overlap.
        p = findTag(Data, EntryNode, std::max<qsizetype>(q - 1, 0));
    }
}

bool TLibXML2::LoadNode(quint32 itm) {
    if (itm < 1 || itm > Nodes) return false;
    // The walk and the tag scan hold the last node's text (that is how they know it): they are
    // emptied, and a buffer nobody else holds then takes the next node's text without a new
    // allocation.
    ordered_.source.clear();
    ordered_.ranges.clear();
    scan_.source.clear();
    scan_.tags.clear();
    if (itm > quint32(NodeLocsStart.size())) {
        NodeData = QString();
        return true;
    }
    const quint32 start = NodeLocsStart[itm - 1], end = NodeLocsEnd[itm - 1];
    if (end == UnclosedNode || end < start) {
        NodeData = QString();
        return true;
    }
    const qsizetype from = start - 1, length = end - start + 1;
    const QStringView text = QStringView(Data).mid(from, length);
    if (!text.isEmpty() && NodeData.isDetached() && NodeData.capacity() >= text.size()) {
        NodeData.resize(text.size());
        std::copy(text.begin(), text.end(), NodeData.data());
    } else {
        NodeData = Data.mid(from, length); // as GetNodeData reads it
    }
    return true;
}

QString TLibXML2::GetNodeData(quint32 node, bool TrimData) const {
    if (node < 1 || node > quint32(NodeLocsStart.size())) return {};
    const quint32 start = NodeLocsStart[node - 1], end = NodeLocsEnd[node - 1];
    if (end == UnclosedNode || end < start) return {};
    QString text = Data.mid(start - 1, end - start + 1);
    if (TrimData) TrimControlChars(text);
    return text;
}

const TLibXML2::TagScan& TLibXML2::scanTags() {
    // The held copy shares NodeData's buffer, so the same data pointer means the same text.
    if (scan_.source.constData() == NodeData.constData() && scan_.source.size() == NodeData.size()) return scan_;
    scan_.source = NodeData;
    scan_.tags.clear();
    // One pass over the node: a ">" closes every "<" seen since the last ">". Node texts are
    // short and full of tags, so a plain loop beats a library search call per character found.
    const auto* d = reinterpret_cast<const char16_t*>(NodeData.constData());
    Tag* tags = nullptr;
    qsizetype count = 0, open = 0; // tags found; the first one not yet closed
    forEachOf(d, 0, NodeData.size(), u'<', u'>', [&](qsizetype i) {
        if (d[i] == u'<') {
            scan_.tags.append(Tag{i, -1, 0});
            tags = scan_.tags.data();
            ++count;
        } else {
            for (; open < count; ++open) {
                tags[open].nameLength = i - tags[open].pos - 1;
                tags[open].first = tags[open].nameLength > 0 ? d[tags[open].pos + 1] : 0;
            }
        }
        return true;
    });
    return scan_;
}

void TLibXML2::SetItemOrder(const QStringList& names) {
    itemOrder_.clear();
    ordered_ = {};
    orderGuess_ = 0;
    // The walk vouches for a name only when no tag before its own can be taken for it: names
    // never alike, never the start of a closing tag or of a CDATA section or comment.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (name.isEmpty() || holds(name, u'<') || holds(name, u'>') || name.front() == u'/' || name.front() == u'!')
            return;
        for (qsizetype j = 0; j < i; ++j)
            if (equalsNoCase(name, names[j])) return;
    }
    itemOrder_ = names;
}

qsizetype TLibXML2::orderIndex(QStringView it) {
    // Callers read the names in about the same order for every node: the search starts after
    // the name found last.
    const qsizetype n = itemOrder_.size();
    for (qsizetype step = 0, k = orderGuess_; step < n; ++step, k = k + 1 == n ? 0 : k + 1) {
        // The same literal spelt in two places is often stored once: then no characters need comparing.
        const QString& name = std::as_const(itemOrder_)[k];
        if (name.size() == it.size() && (name.constData() == it.data() || QStringView(name) == it)) {
            orderGuess_ = k + 1 == n ? 0 : k + 1;
            return k;
        }
    }
    return -1;
}

const TLibXML2::OrderedItems& TLibXML2::walkItems() {
    // The held copy shares NodeData's buffer, so the same data pointer means the same text.
    if (ordered_.source.constData() == NodeData.constData() && ordered_.source.size() == NodeData.size() &&
        ordered_.ranges.size() == itemOrder_.size())
        return ordered_;
    ordered_.source = NodeData;
    const qsizetype m = itemOrder_.size();
    ordered_.ranges.fill(ItemRange{Unsettled, 0}, m);
    // The walk goes from tag to tag (a "<" and its name up to the first ">" after it) while each
    // one is the opening tag of a name of the order still ahead, its closing tag right after
    // (inside the value only tags starting with "!": CDATA sections), or a tag starting with "!"
    // between items. Every tag passed so far then belongs to a name of the order or starts with
    // "!", and no such tag can be taken for another name of the order: each item settled here is
    // the first one of its name, under either comparison, as a search finds it. A name the walk
    // skips (missing from the node, or in another place) stays unsettled; at any other tag the
    // walk stops and leaves the rest unsettled.
    const auto* d = reinterpret_cast<const char16_t*>(NodeData.constData());
    const qsizetype n = NodeData.size();
    // Whether `name` and then a ">" stand at `at`, so that a tag's name ends with `name` there:
    // names hold no ">", so that ">" is the first one after the tag's "<".
    const auto nameAt = [&](qsizetype at, const QString& name) {
        const qsizetype length = name.size();
        const auto* s = reinterpret_cast<const char16_t*>(name.constData());
        return at + length < n && d[at + length] == u'>' && sameChars(s, d + at, length);
    };
    const auto bangAt = [&](qsizetype at) { return at < n && d[at] == u'!'; };
    const QStringList& order = itemOrder_;
    ItemRange* ranges = ordered_.ranges.data();
    qsizetype k = 0; // the next name expected
    for (qsizetype p = nextOf(d, 0, n, u'<'); p >= 0 && k < m;) {
        if (bangAt(p + 1)) {
            p = nextOf(d, p + 1, n, u'<');
            continue;
        }
        qsizetype j = k;
        while (j < m && !nameAt(p + 1, order[j]))
            ++j;
        if (j == m) break;
        const QString& name = order[j];
        // The name holds no "<": the next tag starts after its ">".
        const qsizetype from = p + name.size() + 2;
        qsizetype r = nextOf(d, from, n, u'<');
        while (r >= 0 && bangAt(r + 1))
            r = nextOf(d, r + 1, n, u'<');
        if (r < 0 || !(r + 1 < n && d[r + 1] == u'/' && nameAt(r + 2, name))) break;
        ranges[j] = {from, r - from};
        k = j + 1;
        p = nextOf(d, r + name.size() + 3, n, u'<');
    }
    return ordered_;
}

TLibXML2::ItemRange TLibXML2::findItem(QStringView it, bool ignoreCase) {
    if (Data.isEmpty()) return {};
    if (!itemOrder_.isEmpty()) {
        if (const qsizetype k = orderIndex(it); k >= 0) {
            const ItemRange r = walkItems().ranges[k];
            if (r.from != Unsettled) return r;
        }
    }
    const QStringView text(NodeData);
    const auto nameAt = [&](qsizetype at, QStringView name) {
        const QStringView there = text.mid(at, name.size());
        return ignoreCase ? equalsNoCase(there, name) : there == name;
    };

    if (holds(it, u'>')) {
        // Such a name never stands between "<" and the first ">": search the text itself.
        const QString open = u'<' + it.toString() + u'>', close = QStringLiteral("</") + it.toString() + u'>';
        const auto search = [&](QStringView needle, qsizetype from) {
            return ignoreCase ? indexOfNoCase(needle, text, from) : text.indexOf(needle, from);
        };
        const qsizetype s = search(open, 0);
        if (s < 0) return {};
        const qsizetype from = s + open.size();
        const qsizetype e = search(close, from);
        if (e < 0) return {};
        return {from, e - from};
    }

    // The first "<it>", then the first "</it>" after it.
    const QList<Tag>& tags = scanTags().tags;
    qsizetype i = 0;
    if (ignoreCase) {
        while (i < tags.size() && !(tags[i].nameLength == it.size() && nameAt(tags[i].pos + 1, it)))
            ++i;
    } else {
        // Most tags differ in length or in their first character: those are passed over inline.
        const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
        const auto* name = reinterpret_cast<const char16_t*>(it.utf16());
        const qsizetype length = it.size();
        const char16_t first = length > 0 ? name[0] : 0;
        const Tag* t = tags.constData();
        const qsizetype count = tags.size();
        while (i < count && !(t[i].nameLength == length && t[i].first == first &&
                              std::equal(name, name + length, d + t[i].pos + 1)))
            ++i;
    }
    if (i == tags.size()) return {};
    const qsizetype from = tags[i].pos + it.size() + 2;
    for (++i; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.pos >= from && t.nameLength == it.size() + 1 && text[t.pos + 1] == u'/' && nameAt(t.pos + 2, it))
            return {from, t.pos - from};
    }
    return {};
}

QString TLibXML2::itemText(const QString& it, bool ignoreCase) {
    const ItemRange r = findItem(it, ignoreCase);
    if (r.from < 0) return {};
    // Without "<" or "]" the value holds no marker: it is taken as it stands.
    const QStringView raw = QStringView(NodeData).mid(r.from, r.length);
    if (!std::any_of(raw.utf16(), raw.utf16() + raw.size(), [](char16_t c) { return c == u'<' || c == u']'; }))
        return NodeData.mid(r.from, r.length);
    // A value wrapped whole in one CDATA section with no "]" inside: taking out the first
    // opening marker and then the first closing one leaves exactly the inner text.
    if (raw.size() > CDataOpen.size() + CDataClose.size() && raw.startsWith(CDataOpen) && raw.endsWith(CDataClose)) {
        const QStringView inner = raw.mid(CDataOpen.size(), raw.size() - CDataOpen.size() - CDataClose.size());
        if (!holds(inner, u']')) return inner.toString();
    }
    QString value = NodeData.mid(r.from, r.length);
    if (value == u"<![CDATA[]]>") return {};
    // The writer's escaped form (see addChildLine).
    if (value.startsWith(EscapedMarker)) return unescapedValue(QStringView(value).mid(EscapedMarker.size()));
    // The first opening marker is removed, then the first closing one, wherever they stand.
    for (const QString* marker : {&CDataOpen, &CDataClose})
        if (const qsizetype p = findTag(value, *marker); p >= 0) value.remove(p, marker->size());
    return value;
}

std::optional<qint64> TLibXML2::itemNumber(const QString& it, bool ignoreCase, qint64 min, qint64 max) {
    const ItemRange r = findItem(it, ignoreCase);
    if (r.from < 0) return std::nullopt;
    // Without "<" or "]" the value holds no CDATA marker: it is read where it stands.
    const QStringView raw = QStringView(NodeData).mid(r.from, r.length);
    if (std::any_of(raw.utf16(), raw.utf16() + raw.size(), [](char16_t c) { return c == u'<' || c == u']'; }))
        return numberOf(itemText(it, ignoreCase), min, max);
    return numberOf(raw, min, max);
}

QString TLibXML2::GetItem(const QString& it) {
    return itemText(it, true);
}
QString TLibXML2::GetItemCase(const QString& it) {
    return itemText(it, false);
}

int TLibXML2::GetItemInt(const QString& it) {
    return int(itemNumber(it, true, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(0));
}

qint64 TLibXML2::GetItemInt64(const QString& it) {
    return itemNumber(it, true, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()).value_or(0);
}

int TLibXML2::GetItemIntCase(const QString& it) {
    return int(itemNumber(it, false, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(0));
}

qint64 TLibXML2::GetItemInt64Case(const QString& it) {
    return itemNumber(it, false, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()).value_or(0);
}

QString ItemValueText(QStringView value, ItemValueForm form) {
    const bool escape = needsEscape(value) ||
                        std::any_of(value.begin(), value.end(), [form](QChar c) { return !formCarries(c.unicode(), form); });
    return escape ? EscapedMarker + escapedValue(value, form) : value.toString();
}

QString ReadSingleItem(const QString& Text, const QString& Item, const QString& Node) {
    TLibXML2 xml;
    xml.Data = Text;
    xml.SetMainNode(Node);
    if (xml.Nodes != 1 || !xml.LoadNode(1)) return {};
    return xml.GetItem(Item);
}

// ---- writing ---------------------------------------------------------------------------------
// Every line goes straight into Data in one step: its length is summed from its pieces, room is
// made once (Data grows geometrically, so a document of n lines costs a few dozen reallocations
// in all), and the pieces are copied in. No line is built as a text of its own first, and no
// number becomes a text object.

namespace {

// The decimal digits of n, with a minus sign when negative, as QString::number writes them; two
// digits per division.
struct Digits {
    char16_t text[24];
    qsizetype from = 24;
    explicit Digits(qint64 n) {
        static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                        "8081828384858687888990919293949596979899";
        quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
        const auto putPair = [&](unsigned r) {
            from -= 2;
            text[from] = char16_t(pairs[2 * r]);
            text[from + 1] = char16_t(pairs[2 * r + 1]);
        };
        for (; u >= 100; u /= 100)
            putPair(unsigned(u % 100));
        if (u >= 10)
            putPair(unsigned(u));
        else
            text[--from] = char16_t(u'0' + u);
        if (n < 0) text[--from] = u'-';
    }
    QStringView view() const { return QStringView(text + from, 24 - from); }
};

// The fixed pieces of the lines, their lengths known at compile time.
constexpr QStringView NodeOpen = u"<", SubNodeOpen = u"  <", ChildOpen = u"    <", TagEnd = u">", NodeClose = u"</",
                      SubNodeClose = u"  </", CommentMark = u" // ";

// " // " before a comment that is not empty, else nothing.
QStringView commentMark(QStringView comment) {
    return comment.isEmpty() ? QStringView() : CommentMark;
}

// Copies Bytes bytes through a local buffer: a few plain moves.
template <size_t Bytes>
inline void moveBytes(char16_t* out, const char16_t* in) {
    char b[Bytes];
    std::memcpy(b, in, Bytes);
    std::memcpy(out, b, Bytes);
}

// Copies n characters. Most pieces of a line are a few dozen characters long at most, where a
// library copy call costs more than the copy itself: two moves of a fixed size, overlapping in
// the middle, cover any length from that size to twice it.
inline void copyChars(char16_t* out, const char16_t* in, qsizetype n) {
    if (n >= 8) {
        if (n <= 16) {
            moveBytes<16>(out, in);
            moveBytes<16>(out + n - 8, in + n - 8);
        } else if (n <= 32) {
            moveBytes<32>(out, in);
            moveBytes<32>(out + n - 16, in + n - 16);
        } else {
            std::memcpy(out, in, size_t(n) * sizeof(char16_t));
        }
    } else if (n >= 4) {
        moveBytes<8>(out, in);
        moveBytes<8>(out + n - 4, in + n - 4);
    } else if (n >= 2) {
        moveBytes<4>(out, in);
        moveBytes<4>(out + n - 2, in + n - 2);
    } else if (n == 1) {
        out[0] = in[0];
    }
}

// Copies a fixed piece whose length the compiler knows: a few plain stores.
template <qsizetype N>
inline char16_t* putFixed(char16_t* out, const char16_t (&piece)[N]) {
    std::memcpy(out, piece, (N - 1) * sizeof(char16_t));
    return out + (N - 1);
}

inline char16_t* put(char16_t* out, QStringView piece) {
    copyChars(out, piece.utf16(), piece.size());
    return out + piece.size();
}

} // namespace

namespace {

// Room for `length` more characters at the end of `data`, growing its block geometrically.
[[gnu::noinline]] void makeRoom(QString& data, qsizetype length) {
    data.reserve(std::max(data.size() + length, 2 * data.capacity()));
}

} // namespace

inline char16_t* TLibXML2::extendData(qsizetype length) {
    // What QString::resize does for a longer text, without its call: once room is made, the
    // size grows and the terminating null (for which every text's block keeps room) moves.
    auto& d = Data.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() < length) [[unlikely]]
        makeRoom(Data, length);
    char16_t* out = d.data() + d.size;
    d.size += length;
    out[length] = u'\0';
    return out;
}

void TLibXML2::appendLine(std::initializer_list<QStringView> pieces) {
    qsizetype length = 2; // CR LF
    for (const QStringView p : pieces)
        length += p.size();
    char16_t* out = extendData(length);
    for (const QStringView p : pieces) {
        copyChars(out, p.utf16(), p.size());
        out += p.size();
    }
    out[0] = u'\r';
    out[1] = u'\n';
}

void TLibXML2::WNew() {
    Data.clear();
}

void TLibXML2::WReserve(qsizetype chars) {
    Data.reserve(chars);
}

void TLibXML2::WAddData(const QString& s) {
    appendLine({s});
}

void TLibXML2::WOpenNode(const QString& node, const QString& comment) {
    appendLine({NodeOpen, node, TagEnd, commentMark(comment), comment});
}

void TLibXML2::WOpenSubNode(const QString& node, const QString& comment) {
    appendLine({SubNodeOpen, node, TagEnd, commentMark(comment), comment});
}

void TLibXML2::addChildLine(QStringView child, QStringView value, QStringView comment, bool cdata) {
    // Values go out raw, except those that could be taken for markup: a value holding a tag
    // (of any element: its own closing tag, the closing tag of its node, another item) or a
    // CDATA marker. Such a value is written behind an empty CDATA section, with "&" and "<" as
    // "&amp;" and "&lt;": it holds no "<" any more, so it can neither end early nor form another
    // element, and the reader turns it back into the exact text.
    if (needsEscape(value)) {
        const QString escaped = escapedValue(value);
        appendLine({ChildOpen, child, TagEnd, EscapedMarker, escaped, NodeClose, child, TagEnd, commentMark(comment), comment});
        return;
    }
    // The most frequent line of all, written piece by piece without a list of pieces: the
    // fixed pieces become a few stores each.
    const bool wrap = cdata && !value.isEmpty();
    const qsizetype length = 5 + child.size() + 1 + (wrap ? 9 + 3 : 0) + value.size() + 2 + child.size() + 1 +
                             (comment.isEmpty() ? 0 : 4 + comment.size()) + 2;
    char16_t* out = putFixed(extendData(length), u"    <");
    out = put(out, child);
    out = putFixed(out, u">");
    if (wrap) out = putFixed(out, u"<![CDATA[");
    out = put(out, value);
    if (wrap) out = putFixed(out, u"]]>");
    out = putFixed(out, u"</");
    out = put(out, child);
    out = putFixed(out, u">");
    if (!comment.isEmpty()) out = put(putFixed(out, u" // "), comment);
    putFixed(out, u"\r\n");
}

void TLibXML2::WAddChild(const QString& child, const QString& xmldata) {
    addChildLine(child, xmldata, {}, false);
}

void TLibXML2::WAddChild(const QString& child, const QString& xmldata, const QString& comment,
                         bool IncludeCData) {
    addChildLine(child, xmldata, comment, IncludeCData);
}

void TLibXML2::WAddChildInt(const QString& child, qint32 xmldata) {
    addChildLine(child, Digits(xmldata).view(), {}, false);
}

void TLibXML2::WAddChildInt(const QString& child, qint32 xmldata, const QString& comment, bool IncludeCData) {
    addChildLine(child, Digits(xmldata).view(), comment, IncludeCData);
}

void TLibXML2::WAddChildInt64(const QString& child, qint64 xmldata) {
    addChildLine(child, Digits(xmldata).view(), {}, false);
}

void TLibXML2::WCloseSubNode(const QString& node) {
    appendLine({SubNodeClose, node, TagEnd});
}

void TLibXML2::WCloseNode(const QString& node) {
    appendLine({NodeClose, node, TagEnd});
}

bool TLibXML2::WSave(const QString& FileName, const QString& Header, QStringConverter::Encoding Encoding) {
    QString error;
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(folder));
    } else {
        QByteArray bytes = byteOrderMark(Encoding);
        const qsizetype bom = bytes.size();
        // The usual case, text this writer made in UTF-8, every line ended by CR LF: encoded
        // straight from Data, checked on the way.
        bool written = false;
        if (Encoding == QStringConverter::Utf8) {
            qsizetype used = bom;
            bool crBefore = false;
            written = (Header.isEmpty() || (appendUtf8CheckingBreaks(bytes, used, Header, crBefore) &&
                                            appendUtf8CheckingBreaks(bytes, used, CrLf, crBefore))) &&
                      appendUtf8CheckingBreaks(bytes, used, Data, crBefore) && !crBefore &&
                      (used == bom || bytes.at(used - 1) == '\n');
            bytes.truncate(written ? used : bom);
        }
        if (!written) {
            // The byte-order mark and the encoded text go into one buffer sized for the worst case.
            const QString text = linesWithCrLf(Header.isEmpty() ? Data : Header + CrLf + Data);
            QStringEncoder encoder(Encoding);
            bytes.resize(bom + encoder.requiredSpace(text.size()));
            char* end = encoder.appendToBuffer(bytes.data() + bom, text);
            bytes.truncate(end - bytes.constData());
        }
        QString reason;
        if (!WholeFile::write(FileName, bytes, &reason))
            error = QStringLiteral("Cannot save ") + reason;
    }
    if (error.isEmpty()) return true;
    Dialogs::message(error, QCoreApplication::applicationName(), Dialogs::Ok);
    return false;
}
