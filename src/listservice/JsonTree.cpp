#include "listservice/JsonTree.h"

#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// The nesting QJsonDocument::fromJson allows: the top-level container counts as one.
constexpr int NestingLimit = 1024;

bool isHex(uchar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(uchar c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isContinuation(uchar c) { return (c & 0xc0) == 0x80; }

// One UTF-8 encoded character at p (a byte of 0x80 or more), as Qt's strict UTF-8 decoder takes
// it: no overlong forms, no encoded surrogates, nothing past U+10FFFF, no sequence cut off by the
// end. Returns the bytes it takes, or 0 when it is not valid.
int utf8Length(const uchar* p, const uchar* end) {
    const uchar b = p[0];
    const ptrdiff_t left = end - p;
    if (b >= 0xc2 && b <= 0xdf) return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        if (b == 0xe0 && p[1] < 0xa0) return 0; // overlong
        if (b == 0xed && p[1] >= 0xa0) return 0; // a surrogate
        return 3;
    }
    if (b >= 0xf0 && b <= 0xf4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
        if (b == 0xf0 && p[1] < 0x90) return 0; // overlong
        if (b == 0xf4 && p[1] >= 0x90) return 0; // past U+10FFFF
        return 4;
    }
    return 0;
}

// The first byte at or after p that is a quote, a backslash or not ASCII: the bytes before it
// need no check in a text. Sixteen bytes at a time where SSE2 is there.
const uchar* skipPlainText(const uchar* p, const uchar* end) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
        // The high bit of every byte: not ASCII.
        const int mask = _mm_movemask_epi8(_mm_or_si128(special, v));
        if (mask != 0) return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\' && *p < 0x80)
        ++p;
    return p;
}

// A whole double within the 64-bit range, as Qt's reader holds it as an integer.
bool wholeInt64(double d, qint64& n) {
    if (!(d >= -9223372036854775808.0) || d >= 9223372036854775808.0) return false;
    n = qint64(d);
    return double(n) == d;
}
} // namespace

// The reader follows the steps of QJsonDocument::fromJson one by one, so that it refuses the
// same documents: the same tokens, the same checks at the end of the text, the same nesting limit.
class JsonTreeReader {
public:
    using Node = JsonTree::Node;

    JsonTreeReader(const uchar* begin, const uchar* end, std::vector<Node>& nodes)
        : begin_(begin), p_(begin), end_(end), nodes_(nodes) {}

    bool read() {
        if (end_ - p_ > 3 && p_[0] == 0xef && p_[1] == 0xbb && p_[2] == 0xbf) p_ += 3;
        const char token = nextToken();
        if (token == '[') {
            if (!readArray()) return false;
        } else if (token == '{') {
            if (!readObject()) return false;
        } else {
            return false;
        }
        eatSpace();
        return p_ >= end_;
    }

private:
    // Skips blanks; false at the end of the text.
    bool eatSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
        return p_ < end_;
    }

    // The next structural character (consumed), or 0 for anything else.
    char nextToken() {
        if (!eatSpace()) return 0;
        const uchar c = *p_++;
        switch (c) {
        case '[':
        case '{':
        case ':':
        case ',':
        case ']':
        case '}':
        case '"':
            return char(c);
        default:
            return 0;
        }
    }

    quint32 push(quint8 type) {
        nodes_.push_back(Node{});
        nodes_.back().type = type;
        return quint32(nodes_.size() - 1);
    }

    void close(quint32 index, quint32 count) {
        Node& n = nodes_[index];
        n.count = count;
        n.end = quint32(nodes_.size());
    }

    // After "{".
    bool readObject() {
        if (++depth_ > NestingLimit) return false;
        const quint32 self = push(JsonItem::Object);
        quint32 count = 0;
        char token = nextToken();
        while (token == '"') {
            if (!readString()) return false;
            if (nextToken() != ':') return false;
            if (!eatSpace()) return false;
            if (!readValue()) return false;
            count += 2;
            token = nextToken();
            if (token != ',') break;
            token = nextToken();
            if (token == '}') return false;
        }
        if (token != '}') return false;
        --depth_;
        close(self, count);
        return true;
    }

    // After "[".
    bool readArray() {
        if (++depth_ > NestingLimit) return false;
        const quint32 self = push(JsonItem::Array);
        quint32 count = 0;
        if (!eatSpace()) return false;
        if (*p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                if (!eatSpace()) return false;
                if (!readValue()) return false;
                ++count;
                const char token = nextToken();
                if (token == ']') break;
                if (token != ',') return false;
            }
        }
        --depth_;
        close(self, count);
        return true;
    }

    // At a value's first character (there is one).
    bool readValue() {
        switch (*p_++) {
        case 'n':
            return literal("ull", 4, JsonItem::Null);
        case 't':
            return literal("rue", 4, JsonItem::True);
        case 'f':
            return literal("alse", 5, JsonItem::False);
        case '"':
            return readString();
        case '[':
            return readArray();
        case '{':
            return readObject();
        case ',':
        case ']':
        case '}':
            return false;
        default:
            --p_;
            return readNumber();
        }
    }

    // The rest of a literal; `need` bytes must be left after its first character.
    bool literal(const char* rest, ptrdiff_t need, quint8 type) {
        if (end_ - p_ < need) return false;
        const size_t n = std::strlen(rest);
        if (std::memcmp(p_, rest, n) != 0) return false;
        p_ += n;
        const quint32 self = push(type);
        nodes_[self].end = self + 1;
        return true;
    }

    bool readNumber() {
        const uchar* start = p_;
        bool plain = true; // no fraction or exponent
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ < end_ && *p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ < end_ && *p_ == '.') {
            plain = false;
            ++p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            plain = false;
            ++p_;
            if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ >= end_) return false;

        const quint32 self = push(JsonItem::Number);
        Node& n = nodes_[self];
        n.end = self + 1;
        const ptrdiff_t length = p_ - start;
        const bool negative = length > 0 && *start == '-';
        const ptrdiff_t digits = length - (negative ? 1 : 0);
        // Up to 18 digits always fit: read them here instead of through QByteArray.
        if (plain && digits > 0 && digits <= 18) {
            qint64 v = 0;
            for (const uchar* d = start + (negative ? 1 : 0); d < p_; ++d)
                v = v * 10 + (*d - '0');
            n.integer = negative ? -v : v;
            n.flags = JsonTree::IsInteger;
            return true;
        }
        const QByteArray token = QByteArray::fromRawData(reinterpret_cast<const char*>(start), length);
        bool ok = false;
        if (plain) {
            const qlonglong v = token.toLongLong(&ok);
            if (ok) {
                n.integer = v;
                n.flags = JsonTree::IsInteger;
                return true;
            }
        }
        const double d = token.toDouble(&ok);
        if (!ok) return false;
        qint64 whole = 0;
        if (wholeInt64(d, whole)) {
            n.integer = whole;
            n.flags = JsonTree::IsInteger;
        } else {
            n.real = d;
        }
        return true;
    }

    // After the opening quote of a text (a value or a member name).
    bool readString() {
        const uchar* start = p_;
        quint8 flags = 0;
        while (p_ < end_) {
            p_ = skipPlainText(p_, end_);
            if (p_ >= end_) break;
            const uchar c = *p_;
            if (c == '"') break;
            if (c < 0x80) {
                if (c == '\\') {
                    flags = JsonTree::Escaped;
                    ++p_;
                    if (p_ >= end_) return false;
                    if (*p_++ == 'u') {
                        if (end_ - p_ < 4) return false;
                        for (int i = 0; i < 4; ++i)
                            if (!isHex(p_[i])) return false;
                        p_ += 4;
                    }
                } else {
                    ++p_;
                }
                continue;
            }
            const int n = utf8Length(p_, end_);
            if (n == 0) return false;
            p_ += n;
        }
        if (p_ >= end_) return false;
        const uchar* close = p_;
        ++p_;
        if (p_ >= end_) return false;
        const quint32 self = push(JsonItem::String);
        Node& n = nodes_[self];
        n.text.pos = quint32(start - begin_);
        n.text.len = quint32(close - start);
        n.flags = flags;
        n.end = self + 1;
        return true;
    }

    const uchar* begin_;
    const uchar* p_;
    const uchar* end_;
    std::vector<Node>& nodes_;
    int depth_ = 0;
};

JsonTree::JsonTree(const QByteArray& text) : text_(text) {
    // Offsets are held in 32 bits; an answer of 2 GB or more is refused.
    if (text_.size() >= qsizetype(std::numeric_limits<qint32>::max())) return;
    const auto* begin = reinterpret_cast<const uchar*>(text_.constData());
    // About one value for every 16 bytes of a list page.
    nodes_.reserve(size_t(text_.size() / 16) + 4);
    JsonTreeReader reader(begin, begin + text_.size(), nodes_);
    if (!reader.read()) nodes_.clear();
}

QString JsonTree::text(const Node& n) const {
    const char* p = text_.constData() + n.text.pos;
    const char* end = p + n.text.len;
    if (!(n.flags & Escaped)) return QString::fromUtf8(p, n.text.len);
    QString out;
    out.reserve(n.text.len);
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        // QString::fromUtf8 drops a byte order mark at the start of what it decodes; inside a
        // text it is a character like any other.
        while (p - run >= 3 && uchar(run[0]) == 0xef && uchar(run[1]) == 0xbb && uchar(run[2]) == 0xbf) {
            out += QChar(0xfeff);
            run += 3;
        }
        if (p > run) out += QString::fromUtf8(run, p - run);
        if (p >= end) break;
        // The reader has checked every escape: a character follows, and four hex digits a "u".
        const uchar c = uchar(p[1]);
        p += 2;
        switch (c) {
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0c); break;
        case 'n': out += QChar(0x0a); break;
        case 'r': out += QChar(0x0d); break;
        case 't': out += QChar(0x09); break;
        case 'u': {
            char16_t u = 0;
            for (int i = 0; i < 4; ++i)
                u = char16_t((u << 4) | hexValue(uchar(p[i])));
            out += QChar(u);
            p += 4;
            break;
        }
        default: out += QChar(char16_t(c)); break; // '"', '\\', '/' and any other character as it is
        }
    }
    return out;
}

bool JsonItem::toBool(bool defaultValue) const {
    switch (type()) {
    case True: return true;
    case False: return false;
    default: return defaultValue;
    }
}

double JsonItem::toDouble(double defaultValue) const {
    if (type() != Number) return defaultValue;
    const JsonTree::Node& n = tree_->nodes_[index_];
    return (n.flags & JsonTree::IsInteger) ? double(n.integer) : n.real;
}

qint64 JsonItem::toInteger(qint64 defaultValue) const {
    if (type() != Number) return defaultValue;
    const JsonTree::Node& n = tree_->nodes_[index_];
    if (n.flags & JsonTree::IsInteger) return n.integer;
    qint64 whole = 0;
    return wholeInt64(n.real, whole) ? whole : defaultValue;
}

QString JsonItem::toString() const {
    if (type() != String) return {};
    return tree_->text(tree_->nodes_[index_]);
}

JsonItems JsonItem::toArray() const {
    JsonItems items;
    if (!isArray()) return items;
    const JsonTree::Node& n = tree_->nodes_[index_];
    items.tree_ = tree_;
    items.first_ = index_ + 1;
    items.last_ = n.end;
    items.count_ = n.count;
    return items;
}

JsonItem JsonItem::value(QLatin1StringView name) const {
    if (type() != Object) return {};
    const auto& nodes = tree_->nodes_;
    const quint32 end = nodes[index_].end;
    quint32 found = 0;
    const char* text = tree_->text_.constData();
    const auto length = quint32(name.size());
    // Names then values; the last member of a repeated name counts. A name without escapes is
    // compared in place.
    for (quint32 key = index_ + 1; key < end; key = nodes[key + 1].end) {
        const JsonTree::Node& k = nodes[key];
        if (k.flags & JsonTree::Escaped) {
            if (tree_->text(k) == name) found = key + 1;
        } else if (k.text.len == length && std::memcmp(text + k.text.pos, name.data(), length) == 0) {
            found = key + 1;
        }
    }
    return found ? JsonItem(tree_, found) : JsonItem();
}
