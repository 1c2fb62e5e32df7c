/*
 * Turns the bytes of an X text property into a QString according to its type. Compound text is
 * read byte by byte against two current sets: GL for bytes 0x21-0x7E and GR for 0xA0-0xFF. Escape
 * sequences switch either set. Consecutive bytes of one set gather into a run, which decodeRun
 * turns into text once the set changes or an escape, space, tab, newline or the end cuts it off.
 * Sets not decoded here go through iconv, and bytes of unknown sets come out as U+FFFD.
 */
#include "platform/TextProperty.h"

#include <QStringDecoder>

#include <iconv.h>

#include <cctype>
#include <cerrno>

namespace {

// What a run of bytes stands for: a character set as iconv names it ("ISO-8859-5", "EUC-JP"), or
// one of the sets decoded here.
struct Charset {
    // Latin1 is the default; iconvName is read only for Iconv, and an Unknown run becomes U+FFFD
    // characters.
    enum Kind { Latin1, JisRoman, JisKatakana, Utf8, Iconv, Unknown } kind = Latin1;
    QByteArray iconvName;
    bool twoBytes = false; // 94x94 sets: two bytes a character, sent as their EUC form (high bits set)

    // All three fields count, so switching between two iconv sets of the same kind still starts a
    // new run.
    bool operator==(const Charset& o) const {
        return kind == o.kind && iconvName == o.iconvName && twoBytes == o.twoBytes;
    }
};

Charset iconvSet(const char* name, bool twoBytes = false) {
    Charset c;
    c.kind = Charset::Iconv;
    c.iconvName = name;
    c.twoBytes = twoBytes;
    return c;
}

Charset kindSet(Charset::Kind kind) {
    Charset c;
    c.kind = kind;
    return c;
}

// iconv's decoding of `in`; a byte it cannot take becomes U+FFFD.
QString viaIconv(const QByteArray& charset, const QByteArray& in) {
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    // An iconv name the system lacks gives one U+FFFD per input byte.
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString(in.size(), QChar::ReplacementCharacter);
    QByteArray out;
    // Four output bytes per input byte plus slack usually takes a run in one pass; when it does
    // not, E2BIG refills the buffer from its start.
    QByteArray buffer(4 * in.size() + 16, Qt::Uninitialized);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = size_t(buffer.size());
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // What iconv converted before stopping is kept, even on an error.
        out.append(buffer.constData(), buffer.size() - qsizetype(dstLeft));
        if (r != size_t(-1)) break;
        // Output full: the loop goes on with the same input position.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a character cut off at the end): one byte is lost, marked as such.
        out.append("\xEF\xBF\xBD");
        ++src;
        --srcLeft;
        // Resets iconv's shift state so the byte after the lost one is read afresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

QString decodeRun(const Charset& set, const QByteArray& bytes) {
    switch (set.kind) {
    case Charset::Latin1:
        return QString::fromLatin1(bytes);
    case Charset::JisRoman: {
        QString s = QString::fromLatin1(bytes);
        s.replace(QLatin1Char('\\'), QChar(0x00A5)).replace(QLatin1Char('~'), QChar(0x203E));
        return s;
    }
    case Charset::JisKatakana: {
        QString s;
        for (const char c : bytes) {
            // Bytes may come from GL or GR; setting the high bit folds both onto 0xA1-0xDF. For
            // example, 0x31 and 0xB1 both give U+FF61 + 0x10 = U+FF71, and anything outside that
            // range gives U+FFFD.
            const int b = static_cast<unsigned char>(c) | 0x80;
            s += b >= 0xA1 && b <= 0xDF ? QChar(0xFF61 + (b - 0xA1)) : QChar(QChar::ReplacementCharacter);
        }
        return s;
    }
    case Charset::Utf8:
        return QString::fromUtf8(bytes);
    case Charset::Iconv:
        return viaIconv(set.iconvName, bytes);
    case Charset::Unknown:
        break;
    }
    // Unknown sets give one U+FFFD per character: a six-byte run of a two-byte set gives three.
    return QString(set.twoBytes ? bytes.size() / 2 : bytes.size(), QChar::ReplacementCharacter);
}

// The set a final byte names: `multi` for the 94x94 sets, else the 94 sets (`ninetySix` false) or
// the 96 sets.
Charset finalSet(char f, bool multi, bool ninetySix) {
    if (multi) {
        switch (f) {
        case 'A': return iconvSet("EUC-CN", true); // GB 2312
        case 'B': return iconvSet("EUC-JP", true); // JIS X 0208
        case 'C': return iconvSet("EUC-KR", true); // KS C 5601
        default: break;
        }
        // An unnamed 94x94 set still counts bytes in pairs, so its text keeps its length in U+FFFD
        // characters.
        Charset unknown = kindSet(Charset::Unknown);
        unknown.twoBytes = true;
        return unknown;
    }
    if (!ninetySix) {
        switch (f) {
        case 'B': return kindSet(Charset::Latin1); // ASCII
        case 'J': return kindSet(Charset::JisRoman);
        case 'I': return kindSet(Charset::JisKatakana);
        default: return kindSet(Charset::Unknown);
        }
    }
    switch (f) {
    case 'A': return kindSet(Charset::Latin1);
    case 'B': return iconvSet("ISO-8859-2");
    case 'C': return iconvSet("ISO-8859-3");
    case 'D': return iconvSet("ISO-8859-4");
    case 'F': return iconvSet("ISO-8859-7");
    case 'G': return iconvSet("ISO-8859-6");
    case 'H': return iconvSet("ISO-8859-8");
    case 'L': return iconvSet("ISO-8859-5");
    case 'M': return iconvSet("ISO-8859-9");
    case 'V': return iconvSet("ISO-8859-10");
    case 'Y': return iconvSet("ISO-8859-13");
    case '_': return iconvSet("ISO-8859-14");
    case 'b': return iconvSet("ISO-8859-15");
    case 'f': return iconvSet("ISO-8859-16");
    default: return kindSet(Charset::Unknown);
    }
}

// The set of an extended segment's name ("iso8859-15", "big5-0", "koi8-r", "iso10646-1").
Charset namedSet(const QByteArray& rawName) {
    // Brings X names to iconv's form: "iso8859-15" becomes "ISO8859-15", then "ISO-8859-15" (the
    // dash goes after "ISO"); "big5-0" becomes "BIG5".
    QByteArray name = rawName.toUpper();
    if (name == "ISO10646-1") return iconvSet("UCS-2BE");
    if (name == "UTF-8") return kindSet(Charset::Utf8);
    if (name.endsWith("-0")) name.chop(2);
    if (name.startsWith("ISO8859-")) name.insert(3, '-');
    // Only letters, digits, '-' and '_' reach iconv_open; any other name makes the segment
    // Unknown.
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return kindSet(Charset::Unknown);
    return iconvSet(name.constData());
}

} // namespace

QString decodeCompoundText(const QByteArray& in) {
    QString out;
    // Compound text starts with ASCII in GL and the right half of Latin-1 in GR, so plain Latin-1
    // text needs no escapes.
    Charset gl = kindSet(Charset::Latin1); // ASCII
    Charset gr = kindSet(Charset::Latin1); // the right half of Latin-1
    Charset runSet;
    QByteArray run;
    auto flush = [&] {
        if (!run.isEmpty()) out += decodeRun(runSet, run);
        run.clear();
    };
    auto put = [&](const Charset& set, char byte) {
        // A byte of another set ends the pending run before joining a new one.
        if (!run.isEmpty() && !(runSet == set)) flush();
        runSet = set;
        run += byte;
    };
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(in.at(i));
        if (b == 0x1B) {
            // Bytes before the escape are decoded with the sets that were current for them.
            flush();
            // Intermediate bytes (0x20-0x2F), then the final byte.
            qsizetype j = i + 1;
            while (j < n && (static_cast<unsigned char>(in.at(j)) & 0xF0) == 0x20) ++j;
            // An escape cut off at the end stops decoding, and nothing after it is output.
            if (j >= n) break;
            // For example, ESC - F gives mid "-" and f 'F', so GR becomes ISO-8859-7. Sequences
            // not matched below are consumed and have no effect.
            const QByteArray mid = in.mid(i + 1, j - i - 1);
            const char f = in.at(j);
            i = j + 1;
            if (mid == "(") gl = finalSet(f, false, false);
            else if (mid == ")") gr = finalSet(f, false, false);
            else if (mid == "-") gr = finalSet(f, false, true);
            else if (mid == "$" || mid == "$(") gl = finalSet(f, true, false);
            else if (mid == "$)") gr = finalSet(f, true, false);
            else if (mid == "%" && f == 'G') {
                // UTF-8 up to ESC % @ (or the end).
                qsizetype end = in.indexOf("\x1B%@", i);
                // Without the closing ESC % @, the rest of the input is read as UTF-8.
                if (end < 0) end = n;
                out += QString::fromUtf8(in.mid(i, end - i));
                i = end < n ? end + 3 : n;
            } else if (mid == "%/" && f >= '0' && f <= '4' && i + 1 < n) {
                // An extended segment: two length bytes, then the set's name up to STX, then the text.
                const int length = ((static_cast<unsigned char>(in.at(i)) & 0x7F) << 7) |
                                   (static_cast<unsigned char>(in.at(i + 1)) & 0x7F);
                // The length holds 14 bits, 7 from each byte: 0x81 0x05 gives (1 << 7) | 5 = 133.
                // mid() stops at the input's end, and i moves by what was taken.
                const QByteArray segment = in.mid(i + 2, length);
                i += 2 + segment.size();
                const qsizetype stx = segment.indexOf('\x02');
                // A segment without STX is dropped whole.
                if (stx < 0) continue;
                // Decoded on its own rather than through put, so it never merges with the runs
                // around it.
                out += decodeRun(namedSet(segment.left(stx)), segment.mid(stx + 1));
            }
            continue;
        }
        if (b == 0x9B) { // a direction mark (CSI ... ]): no text
            flush();
            while (i < n && in.at(i) != ']') ++i;
            ++i;
            continue;
        }
        if (b == '\t' || b == '\n') {
            flush();
            out += QLatin1Char(char(b));
        } else if (b == 0x20) {
            flush();
            out += QLatin1Char(' ');
        } else if (b > 0x20 && b < 0x7F) {
            // A two-byte set in GL gets its bytes' high bits set, so the run is in the same EUC
            // form as GR bytes; for example, 0x30 0x21 becomes 0xB0 0xA1.
            put(gl, gl.twoBytes ? char(b | 0x80) : char(b));
        } else if (b >= 0xA0) {
            // 0x7F and 0x80-0x9F (other than 0x9B) fall through and are dropped.
            put(gr, char(b));
        }
        // other control bytes carry no text
        ++i;
    }
    // The last run has no following byte to end it.
    flush();
    return out;
}

QString decodeTextProperty(const QByteArray& bytes, TextPropertyType type) {
    switch (type) {
    case TextPropertyType::String:
        return QString::fromLatin1(bytes);
    case TextPropertyType::Utf8String:
        return QString::fromUtf8(bytes);
    case TextPropertyType::CompoundText:
        return decodeCompoundText(bytes);
    case TextPropertyType::Other:
        break;
    }
    // Stateless decoding followed by hasError tells whether the whole input was valid UTF-8. A
    // lone 0xE9 fails, so the input is read as Latin-1 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
