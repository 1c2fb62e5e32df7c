/*
 * Shared helpers for the rest of the program: turning bytes into text (UTF-8 with a Windows-1252
 * fallback), percent-encoding for URLs and forms, decoding HTML entity references, padding and
 * cutting single-byte strings, formatting and parsing durations and dates, searching, copying,
 * moving and deleting files and folders, inflating zlib data, renaming media files from a
 * template, storing a tree widget's rows in a tag file, and applying the proxy settings to network
 * objects. The functions share little state: the FileSearchDone and FolderSearchDone flags, which
 * a recursive search sets to stop and which SearchFiles and SearchFolders leave as they find them;
 * the Opt_ and PlgOpt_ settings read by the proxy and rename code; and a lookup table
 * DecodedEntitiesOnce builds on first use. Paths are joined and split on '/'
 * (ExtractAfterLastBackslash also splits on '\').
 */
#include "core/libunit.h"

#include <QHash>
#include "core/SorvaneApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>

#include <cstdlib>
#include <limits>
#include <optional>

// Defined here for other code; nothing in this file reads or writes these two lists.
QList<MatchRecord> AnimeMatches;
QList<MatchRecord> MangaMatches;

// ---- files and the clock -------------------------------------------------------------------

bool FileAndFolderExist(const QString& file) {
    // An empty name is refused up front; a path naming a folder gives false, because isFile must
    // also hold.
    if (file.isEmpty()) return false;
    const QFileInfo info(file);
    return info.dir().exists() && info.isFile();
}

QDateTime NowUTC() {
    return QDateTime::currentDateTimeUtc();
}

qint64 GetUTCUnixTime() {
    // Seconds since the epoch, taken from UTC, so the result is the same in any local time zone.
    return NowUTC().toSecsSinceEpoch();
}

namespace {

// Windows-1252 characters of the bytes 0x80..0x9F (the rest equals Latin-1).
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// One QChar per byte, so the text is as long as the input; byte 0xE9 gives U+00E9, and only bytes
// 0x80 to 0x9F go through the table.
QString decodeCp1252(const QByteArray& bytes) {
    QString r(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        r[i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return r;
}

namespace {

// The Windows-1252 byte of `c`, or -1 when the code page has none.
int cp1252Byte(char16_t c) {
    // ASCII and 0xA0 to 0xFF keep their own value as their byte; anything else is looked up in the
    // 32 table entries and its index gives the byte 0x80 + k.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int k = 0; k < 32; ++k)
        if (Cp1252High[k] == c) return 0x80 + k;
    return -1;
}

} // namespace

bool holdsInCp1252(char16_t c) {
    return cp1252Byte(c) >= 0;
}

QByteArray encodeCp1252(const QString& text) {
    QByteArray r(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = cp1252Byte(text[i].unicode());
        r[i] = b < 0 ? '?' : char(b);
    }
    return r;
}

QString decodeText(const QByteArray& bytes) {
    // When encodingForData names an encoding from the start of the data, that decoder takes the
    // whole input and no UTF-8 check is made.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder(bytes);
    }
    // Strict UTF-8 first: a single invalid sequence anywhere discards the whole UTF-8 result, so a
    // lone byte 0xE9 comes back as U+00E9 through Windows-1252 rather than a replacement
    // character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? decodeCp1252(bytes) : text;
}

// ---- URL encoding and HTML decoding ----------------------------------------------------------

namespace {

void appendPercent(QByteArray& out, quint8 b) {
    // Uppercase hex digits, high nibble first: byte 0x2F becomes "%2F".
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 15];
}

bool isAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

QString URLEncode(const QString& s) {
    QByteArray out;
    // Works on the UTF-8 bytes, keeping only letters, digits and ". - _ ~": "a b/é" becomes
    // "a%20b%2F%C3%A9".
    for (const char b : s.toUtf8()) {
        const quint8 u = quint8(b);
        if (isAsciiAlnum(u) || u == '.' || u == '-' || u == '_' || u == '~')
            out += b;
        else
            appendPercent(out, u);
    }
    return QString::fromLatin1(out);
}

QByteArray URLEncodeAnsi(const QByteArray& s) {
    // Printable ASCII (32 to 127) stays raw except the ten listed characters; control bytes and
    // bytes of 128 and up are escaped, so "a b&c" becomes "a%20b%26c" while "/" and "?" pass
    // unchanged.
    QByteArray out;
    out.reserve(s.size());
    for (const char b : s) {
        const quint8 u = quint8(b);
        // "&" and ";" separate form and query fields, so a value keeping them raw would be cut.
        if (u >= 32 && u <= 127 && !QByteArrayView(" #%&*+;<=>").contains(b))
            out += b;
        else
            appendPercent(out, u);
    }
    return out;
}

QString URLEncodeLetters(const QString& s) {
    // Every character but an ASCII letter or digit turns into a blank, "&" into "+": "Kimi &
    // Boku!" becomes "Kimi + Boku " before TrimBlanks, and URLEncodeAnsi then writes each blank as
    // %20 and "+" as %2B.
    if (s.isEmpty()) return {};
    QString t = s;
    for (QChar& c : t)
        if (!isAsciiAlnum(c.unicode())) c = c == u'&' ? u'+' : u' ';
    TrimBlanks(t);
    return QString::fromUtf8(URLEncodeAnsi(t.toUtf8()));
}

// Entry i of this table pairs with entry i of HTMLEntityChars, so the two must keep the same order
// and length; the last pair turns "<br />" into a line break and is the only name not of the
// "&name;" form.
const std::array<QStringView, 254> HTMLEntityNames = {
    u"&amp;",     u"&quot;",    u"&apos;",    u"&lt;",      u"&gt;",       u"&nbsp;",   u"&iexcl;",
    u"&cent;",    u"&pound;",   u"&curren;",  u"&yen;",     u"&brvbar;",   u"&sect;",   u"&uml;",
    u"&copy;",    u"&ordf;",    u"&laquo;",   u"&not;",     u"&shy;",      u"&reg;",    u"&macr;",
    u"&deg;",     u"&plusmn;",  u"&sup2;",    u"&sup3;",    u"&acute;",    u"&micro;",  u"&para;",
    u"&middot;",  u"&cedil;",   u"&sup1;",    u"&ordm;",    u"&raquo;",    u"&frac14;", u"&frac12;",
    u"&frac34;",  u"&iquest;",  u"&Agrave;",  u"&Aacute;",  u"&Acirc;",    u"&Atilde;", u"&Auml;",
    u"&Aring;",   u"&AElig;",   u"&Ccedil;",  u"&Egrave;",  u"&Eacute;",   u"&Ecirc;",  u"&Euml;",
    u"&Igrave;",  u"&Iacute;",  u"&Icirc;",   u"&Iuml;",    u"&ETH;",      u"&Ntilde;", u"&Ograve;",
    u"&Oacute;",  u"&Ocirc;",   u"&Otilde;",  u"&Ouml;",    u"&times;",    u"&Oslash;", u"&Ugrave;",
    u"&Uacute;",  u"&Ucirc;",   u"&Uuml;",    u"&Yacute;",  u"&THORN;",    u"&szlig;",  u"&agrave;",
    u"&aacute;",  u"&acirc;",   u"&atilde;",  u"&auml;",    u"&aring;",    u"&aelig;",  u"&ccedil;",
    u"&egrave;",  u"&eacute;",  u"&ecirc;",   u"&euml;",    u"&igrave;",   u"&iacute;", u"&icirc;",
    u"&iuml;",    u"&eth;",     u"&ntilde;",  u"&ograve;",  u"&oacute;",   u"&ocirc;",  u"&otilde;",
    u"&ouml;",    u"&divide;",  u"&oslash;",  u"&ugrave;",  u"&uacute;",   u"&ucirc;",  u"&uuml;",
    u"&yacute;",  u"&thorn;",   u"&yuml;",    u"&OElig;",   u"&oelig;",    u"&Scaron;", u"&scaron;",
    u"&Yuml;",    u"&circ;",    u"&tilde;",   u"&ensp;",    u"&emsp;",     u"&thinsp;", u"&zwnj;",
    u"&zwj;",     u"&lrm;",     u"&rlm;",     u"&ndash;",   u"&mdash;",    u"&lsquo;",  u"&rsquo;",
    u"&sbquo;",   u"&ldquo;",   u"&rdquo;",   u"&bdquo;",   u"&dagger;",   u"&Dagger;", u"&permil;",
    u"&lsaquo;",  u"&rsaquo;",  u"&euro;",    u"&fnof;",    u"&Alpha;",    u"&Beta;",   u"&Gamma;",
    u"&Delta;",   u"&Epsilon;", u"&Zeta;",    u"&Eta;",     u"&Theta;",    u"&Iota;",   u"&Kappa;",
    u"&Lambda;",  u"&Mu;",      u"&Nu;",      u"&Xi;",      u"&Omicron;",  u"&Pi;",     u"&Rho;",
    u"&Sigma;",   u"&Tau;",     u"&Upsilon;", u"&Phi;",     u"&Chi;",      u"&Psi;",    u"&Omega;",
    u"&alpha;",   u"&beta;",    u"&gamma;",   u"&delta;",   u"&epsilon;",  u"&zeta;",   u"&eta;",
    u"&theta;",   u"&iota;",    u"&kappa;",   u"&lambda;",  u"&mu;",       u"&nu;",     u"&xi;",
    u"&omicron;", u"&pi;",      u"&rho;",     u"&sigmaf;",  u"&sigma;",    u"&tau;",    u"&upsilon;",
    u"&phi;",     u"&chi;",     u"&psi;",     u"&omega;",   u"&thetasym;", u"&upsih;",  u"&piv;",
    u"&bull;",    u"&hellip;",  u"&prime;",   u"&Prime;",   u"&oline;",    u"&frasl;",  u"&weierp;",
    u"&image;",   u"&real;",    u"&trade;",   u"&alefsym;", u"&larr;",     u"&uarr;",   u"&rarr;",
    u"&darr;",    u"&harr;",    u"&crarr;",   u"&lArr;",    u"&uArr;",     u"&rArr;",   u"&dArr;",
    u"&hArr;",    u"&forall;",  u"&part;",    u"&exist;",   u"&empty;",    u"&nabla;",  u"&isin;",
    u"&notin;",   u"&ni;",      u"&prod;",    u"&sum;",     u"&minus;",    u"&lowast;", u"&radic;",
    u"&prop;",    u"&infin;",   u"&ang;",     u"&and;",     u"&or;",       u"&cap;",    u"&cup;",
    u"&int;",     u"&there4;",  u"&sim;",     u"&cong;",    u"&asymp;",    u"&ne;",     u"&equiv;",
    u"&le;",      u"&ge;",      u"&sub;",     u"&sup;",     u"&nsub;",     u"&sube;",   u"&supe;",
    u"&oplus;",   u"&otimes;",  u"&perp;",    u"&sdot;",    u"&lceil;",    u"&rceil;",  u"&lfloor;",
    u"&rfloor;",  u"&lang;",    u"&rang;",    u"&loz;",     u"&spades;",   u"&clubs;",  u"&hearts;",
    u"&diams;",   u"<br />",
};

const std::array<QStringView, 254> HTMLEntityChars = {
    u"&",      u"\"",     u"'",      u"<",      u">",      u"\u00A0", u"\u00A1", u"\u00A2", u"\u00A3",
    u"\u00A4", u"\u00A5", u"\u00A6", u"\u00A7", u"\u00A8", u"\u00A9", u"\u00AA", u"\u00AB", u"\u00AC",
    u"\u00AD", u"\u00AE", u"\u00AF", u"\u00B0", u"\u00B1", u"\u00B2", u"\u00B3", u"\u00B4", u"\u00B5",
    u"\u00B6", u"\u00B7", u"\u00B8", u"\u00B9", u"\u00BA", u"\u00BB", u"\u00BC", u"\u00BD", u"\u00BE",
    u"\u00BF", u"\u00C0", u"\u00C1", u"\u00C2", u"\u00C3", u"\u00C4", u"\u00C5", u"\u00C6", u"\u00C7",
    u"\u00C8", u"\u00C9", u"\u00CA", u"\u00CB", u"\u00CC", u"\u00CD", u"\u00CE", u"\u00CF", u"\u00D0",
    u"\u00D1", u"\u00D2", u"\u00D3", u"\u00D4", u"\u00D5", u"\u00D6", u"\u00D7", u"\u00D8", u"\u00D9",
    u"\u00DA", u"\u00DB", u"\u00DC", u"\u00DD", u"\u00DE", u"\u00DF", u"\u00E0", u"\u00E1", u"\u00E2",
    u"\u00E3", u"\u00E4", u"\u00E5", u"\u00E6", u"\u00E7", u"\u00E8", u"\u00E9", u"\u00EA", u"\u00EB",
    u"\u00EC", u"\u00ED", u"\u00EE", u"\u00EF", u"\u00F0", u"\u00F1", u"\u00F2", u"\u00F3", u"\u00F4",
    u"\u00F5", u"\u00F6", u"\u00F7", u"\u00F8", u"\u00F9", u"\u00FA", u"\u00FB", u"\u00FC", u"\u00FD",
    u"\u00FE", u"\u00FF", u"\u0152", u"\u0153", u"\u0160", u"\u0161", u"\u0178", u"\u02C6", u"\u02DC",
    u"\u2002", u"\u2003", u"\u2009", u"\u200C", u"\u200D", u"\u200E", u"\u200F", u"\u2013", u"\u2014",
    u"\u2018", u"\u2019", u"\u201A", u"\u201C", u"\u201D", u"\u201E", u"\u2020", u"\u2021", u"\u2030",
    u"\u2039", u"\u203A", u"\u20AC", u"\u0192", u"\u0391", u"\u0392", u"\u0393", u"\u0394", u"\u0395",
    u"\u0396", u"\u0397", u"\u0398", u"\u0399", u"\u039A", u"\u039B", u"\u039C", u"\u039D", u"\u039E",
    u"\u039F", u"\u03A0", u"\u03A1", u"\u03A3", u"\u03A4", u"\u03A5", u"\u03A6", u"\u03A7", u"\u03A8",
    u"\u03A9", u"\u03B1", u"\u03B2", u"\u03B3", u"\u03B4", u"\u03B5", u"\u03B6", u"\u03B7", u"\u03B8",
    u"\u03B9", u"\u03BA", u"\u03BB", u"\u03BC", u"\u03BD", u"\u03BE", u"\u03BF", u"\u03C0", u"\u03C1",
    u"\u03C2", u"\u03C3", u"\u03C4", u"\u03C5", u"\u03C6", u"\u03C7", u"\u03C8", u"\u03C9", u"\u03D1",
    u"\u03D2", u"\u03D6", u"\u2022", u"\u2026", u"\u2032", u"\u2033", u"\u203E", u"\u2044", u"\u2118",
    u"\u2111", u"\u211C", u"\u2122", u"\u2135", u"\u2190", u"\u2191", u"\u2192", u"\u2193", u"\u2194",
    u"\u21B5", u"\u21D0", u"\u21D1", u"\u21D2", u"\u21D3", u"\u21D4", u"\u2200", u"\u2202", u"\u2203",
    u"\u2205", u"\u2207", u"\u2208", u"\u2209", u"\u220B", u"\u220F", u"\u2211", u"\u2212", u"\u2217",
    u"\u221A", u"\u221D", u"\u221E", u"\u2220", u"\u2227", u"\u2228", u"\u2229", u"\u222A", u"\u222B",
    u"\u2234", u"\u223C", u"\u2245", u"\u2248", u"\u2260", u"\u2261", u"\u2264", u"\u2265", u"\u2282",
    u"\u2283", u"\u2284", u"\u2286", u"\u2287", u"\u2295", u"\u2297", u"\u22A5", u"\u22C5", u"\u2308",
    u"\u2309", u"\u230A", u"\u230B", u"\u2329", u"\u232A", u"\u25CA", u"\u2660", u"\u2663", u"\u2665",
    u"\u2666", u"\r\n",
};

void DecodeHTMLEntities(QString& s) {
    // Replaces table entry by table entry, each over the whole text; since "&amp;" comes first,
    // "&amp;lt;" first becomes "&lt;" and then "<", so text escaped twice is decoded twice. The
    // contains test skips ReplaceAll for the many names not present.
    for (size_t i = 0; i < HTMLEntityNames.size(); ++i)
        if (s.contains(HTMLEntityNames[i]))
            ReplaceAll(s, HTMLEntityNames[i].toString(), HTMLEntityChars[i].toString());
    // Numeric references run after the named ones, so "&amp;#65;" turns into "&#65;" and then "A".
    DecodeNumericEntities(s);
}

namespace {

// The character of a decimal reference's digits; U+FFFD for 0, surrogates and numbers past
// the last code point (however many digits they have).
QString characterOf(QStringView digits) {
    // The check after every digit stops the value before char32_t could wrap, so "1114112" or a
    // hundred nines both give U+FFFD; the digits are taken as '0'..'9', which the caller has
    // checked with IsNumeric.
    char32_t code = 0;
    for (const QChar d : digits) {
        code = code * 10 + (d.unicode() - u'0');
        if (code > 0x10FFFF) return QString(QChar::ReplacementCharacter);
    }
    // Zero and lone surrogate halves are no characters fromUcs4 can build, so they too become
    // U+FFFD.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return QString(QChar::ReplacementCharacter);
    return QString::fromUcs4(&code, 1);
}

} // namespace

void DecodeNumericEntities(QString& s) {
    // The rule: while the text holds "&#", take its first "&#" and the first ";" of the whole
    // text; stop unless the "&#" comes first; replace the reference by its character, or, when
    // its number is not decimal digits, give the text back as it came and stop.
    //
    // Done in one pass: the decoded part grows at the end of `out` and the rest of `s` is read
    // from `i`. The decoded part holds no "&#" except at its very end (a decoded "#" after a
    // "&", or a decoded "&" before a "#" of the rest), and no ";" (a decoded ";" comes before
    // every later "&#", which stops the rule): so the first ";" of the whole text is the first
    // one of the rest.
    const QStringView text(s);
    // With no "&#" the text is left alone and nothing is copied.
    if (!text.contains(u"&#")) return;
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    for (;;) {
        qsizetype drop = 0;      // characters of `out` that belong to the reference
        qsizetype headEnd = i;   // the rest up to here is copied before the character
        qsizetype digits = i;    // where the number starts
        // A decoded "#" right after an "&" in `out`: "&&#35;65;" first yields "&#" in `out`, and
        // this branch then reads "65;" as the number and drops both characters, giving "A".
        if (out.endsWith(u"&#")) {
            drop = 2;
        } else if (out.endsWith(u'&') && i < text.size() && text[i] == u'#') {
            drop = 1;
            digits = i + 1;
        } else {
            // The usual case: the next "&#" in the unread rest, with the text before it copied as
            // it stands.
            const qsizetype p = text.indexOf(u"&#", i);
            if (p < 0) break;
            headEnd = p;
            digits = p + 2;
        }
        const qsizetype q = text.indexOf(u';', i);
        // A ";" before the "&#" ends the decoding with the rest copied raw: "a;b&#65;" comes back
        // unchanged.
        if (q < headEnd || q < 0) break;
        const QStringView num = text.mid(digits, q - digits);
        // Returning here drops `out` entirely, so references decoded earlier in this call are lost
        // too and `s` keeps every one of them.
        if (!IsNumeric(num)) return; // `s` is still the text as it came
        // The characters dropped from `out` were the "&" or "&#" of this same reference and must
        // not stay in front of its character.
        out.chop(drop);
        out += text.mid(i, headEnd - i);
        const QString c = characterOf(num);
        out += c;
        i = q + 1;
        // "&#59;&#65;" gives ";&#65;": once a ";" is decoded, no later reference is read.
        if (c == u";") break;
    }
    // Whatever follows the last decoded reference is copied unchanged.
    out += text.mid(i);
    s = std::move(out);
}

// Unlike DecodeHTMLEntities, one pass from left to right in which decoded text is never read
// again: "&amp;lt;" gives "&lt;", not "<". Text without "&" is just copied.
QString DecodedEntitiesOnce(QStringView s) {
    if (!s.contains(u'&')) return s.toString();
    // Built once, on the first call: keys are the names without "&" and ";" ("amp" maps to "&");
    // "<br />" and any value longer than one UTF-16 unit are left out.
    static const QHash<QString, QChar> named = [] {
        QHash<QString, QChar> h;
        for (size_t i = 0; i < HTMLEntityNames.size(); ++i) {
            const QStringView n = HTMLEntityNames[i];
            if (n.startsWith(u'&') && n.endsWith(u';') && HTMLEntityChars[i].size() == 1)
                h.insert(n.mid(1, n.size() - 2).toString(), HTMLEntityChars[i][0]);
        }
        return h;
    }();
    const auto isAlnum = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype amp = s.indexOf(u'&', i);
        if (amp < 0) break;
        out += s.mid(i, amp - i);
        i = amp + 1;
        // A "#" after the "&" starts a numeric reference; any other character starts a name.
        if (i < s.size() && s[i] == u'#') {
            // "&#NNN;" or "&#xHHH;"
            const bool hex = i + 1 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X');
            qsizetype j = i + (hex ? 2 : 1);
            char32_t code = 0;
            bool tooBig = false;
            const qsizetype digitsFrom = j;
            for (; j < s.size(); ++j) {
                const char16_t c = s[j].unicode();
                int d = -1;
                if (c >= u'0' && c <= u'9') d = c - u'0';
                else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
                else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
                if (d < 0) break;
                // Once past U+10FFFF the value stops growing and only the flag is kept, so a run
                // of many digits cannot wrap the value into a valid code point.
                code = tooBig ? code : code * (hex ? 16 : 10) + char32_t(d);
                tooBig = tooBig || code > 0x10FFFF;
            }
            // At least one digit and a closing ";" are needed; "&#;" or "&#65 " keeps its "&", and
            // the loop goes on from the "#", so the rest is copied as written.
            if (j > digitsFrom && j < s.size() && s[j] == u';') {
                if (tooBig || code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                    out += QChar(QChar::ReplacementCharacter);
                else
                    out += QString::fromUcs4(&code, 1);
                i = j + 1;
                continue;
            }
            out += u'&';
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && j - i < 10 && isAlnum(s[j])) ++j;
        const QString name = s.mid(i, j - i).toString();
        // A name closed by ";" but not in the table ("&foo;") falls through to the literal "&"
        // below, and its letters are copied later as plain text.
        if (j < s.size() && s[j] == u';') {
            if (const auto it = named.constFind(name); it != named.cend()) {
                out += *it;
                i = j + 1;
                continue;
            }
        } else if ((name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot") &&
                   (j >= s.size() || (s[j] != u'=' && !isAlnum(s[j])))) {
            // The few references HTML still reads without their ";", and only where nothing that
            // could continue a name follows ("Road &amp Friends").
            out += named.value(name);
            // Resuming at j keeps the character after the name (the blank in "&amp Friends").
            i = j;
            continue;
        }
        // Any "&" not read as a reference is written as it stands, and scanning goes on right
        // after it.
        out += u'&';
    }
    out += s.mid(i);
    return out;
}

// ---- single-byte texts ---------------------------------------------------------------------

void PadAnsi(QByteArray& s, int count, bool Left, char ch) {
    // A count below one adds nothing. Digit fill on the left goes after a leading minus sign:
    // padding "-5" with two '0' gives "-005", with two blanks "  -5".
    if (count < 1) return;
    const QByteArray fill(count, ch);
    if (!Left)
        s += fill;
    else if (ch >= '0' && ch <= '9' && s.startsWith('-'))
        s.insert(1, fill);
    else
        s.prepend(fill);
}

QByteArray IntToStrPadded(qint64 n, int width, char ch) {
    // The sign of `width` picks the side and its size the total length, sign included: (-5, 4,
    // '0') gives "-005", (-5, -4, ' ') gives "-5  "; a number already as long as the width, or a
    // width of 0, is returned as it is.
    QByteArray s = QByteArray::number(n);
    PadAnsi(s, int(std::abs(qint64(width)) - s.size()), width >= 1, ch);
    return s;
}

QByteArray AnsiDeleted(const QByteArray& s, qsizetype index, qsizetype count) {
    // The index counts from 1 and the count is cut at the end of the text: ("abcdef", 2, 3) gives
    // "aef", ("abcdef", 5, 10) gives "abcd"; an index outside 1..size or a count of 0 or less
    // returns the text unchanged.
    QByteArray r = s;
    if (index >= 1 && index <= r.size() && count > 0)
        r.remove(index - 1, std::min(count, r.size() - index + 1));
    return r;
}

QByteArray StreamToAnsi(QIODevice& stream) {
    // Rewinds first, so the whole stream is read whatever the position it had; a device that
    // cannot seek gives an empty result.
    if (!stream.seek(0)) return {};
    return stream.readAll();
}

QByteArray FileToAnsi(const QString& fileName) {
    QFile f(fileName);
    // A file that cannot be opened reads as empty, just as an empty file does.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// ---- durations and dates -------------------------------------------------------------------

QString MinutesToDHM(qint64 minutes) {
    // Parts that are zero are left out: 1500 gives "1d 1h " (blank kept after the hours), 61 gives
    // "1h 1m", and 0 gives an empty text.
    QString r;
    const qint64 d = minutes / 1440, h = minutes % 1440 / 60, m = minutes % 60;
    if (d >= 1) r += QString::number(d) + QStringLiteral("d ");
    if (h > 0) r += QString::number(h) + QStringLiteral("h ");
    if (m > 0) r += QString::number(m) + QStringLiteral("m");
    return r;
}

QString SecondsToHMS(qint64 seconds) {
    // The precision 2 gives each field at least two digits: 3725 gives "01:02:05"; hours are not
    // capped, so 360000 gives "100:00:00".
    return QString::asprintf("%.*lld:%.*lld:%.*lld", 2, seconds / 3600, 2, seconds % 3600 / 60, 2,
                             seconds % 60);
}

QString GetUTCOffsetHours() {
    // The standard offset leaves daylight saving out, and the division truncates: a zone at +5:30
    // gives "5", one at -5 hours gives "-5".
    const QDateTime now = QDateTime::currentDateTime();
    return QString::number(QTimeZone::systemTimeZone().standardTimeOffset(now) / 3600);
}

QByteArray GetBrowserDateText() {
    // The C locale keeps day and month names in English whatever the user's locale; the quoted
    // "%20" pieces of the format reach the text as written, spaces already percent-encoded.
    const QLocale c = QLocale::c();
    const QDateTime now = QDateTime::currentDateTime();
    QString offset = GetUTCOffsetHours();
    // A one-character offset is padded, so "1" becomes "01" and the text reads "GMT+0100".
    if (offset.size() == 1) offset.prepend(u'0');
    const QString text = c.toString(now, QStringLiteral("ddd'%20'MMM'%20'dd'%20'yyyy'%20'HH:mm:ss")) +
                         QStringLiteral("%20GMT+") + offset +
                         QStringLiteral("00%20(Romance%20Standard%20Time)");
    return text.toUtf8();
}

namespace {

std::optional<int> strictInt(QStringView s) {
    // Only values parseInteger accepts within the int range come back; everything else is no
    // value.
    if (const auto v = parseInteger(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return int(*v);
    return std::nullopt;
}

} // namespace

QDate ParseMonthNameDate(const QString& s) {
    // Reads texts such as "Apr 5, 2009": a month name, an optional day ended by a comma, and a
    // year. An empty text or "?" gives UnknownDate at once.
    if (s.isEmpty() || s == u"?") return UnknownDate();
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    QString rest = s;
    const qsizetype blank = Pos(u" ", rest);
    QString word = Copy(rest, 1, blank - 1);
    word.remove(u',');
    Delete(rest, 1, blank);
    // A first word not among the twelve month names falls back to month 12 rather than failing.
    const int month = months.contains(word) ? int(months.indexOf(word)) + 1 : 12;
    if (rest.isEmpty()) return UnknownDate();
    int day = 1;
    // A rest that starts with "," or a blank has no day, and the day stays 1; otherwise a day must
    // be given and ended by a comma.
    if (!rest.startsWith(u',') && !rest.startsWith(u' ')) {
        const qsizetype comma = Pos(u",", rest);
        const auto d = strictInt(Copy(rest, 1, comma - 1));
        if (comma == 0 || !d) return UnknownDate();
        day = *d;
        Delete(rest, 1, comma);
    }
    TrimBlanks(rest);
    const auto year = strictInt(rest);
    // Years outside 1950..2050 are refused as well as non-numbers.
    if (!year || *year < 1950 || *year > 2050) return UnknownDate();
    // A day of 0 is read as 1; a day the month does not have (30 February) makes the date invalid
    // and gives UnknownDate.
    const QDate date(*year, month, day == 0 ? 1 : day);
    return date.isValid() ? date : UnknownDate();
}

QDateTime ParseDateTimeText(const QString& s) {
    // Reads "yyyy-MM-dd HH:mm" with optional ":ss": "2009-04-05 13:07" gives 13:07:00; any other
    // shape, or a value out of range such as hour 25, gives UnknownDate at midnight.
    const QDateTime unknown(UnknownDate(), QTime(0, 0));
    const qsizetype blank = s.indexOf(u' ');
    if (blank < 0) return unknown;
    const QStringList d = s.left(blank).split(u'-');
    const QStringList t = s.mid(blank + 1).split(u':');
    // Exactly three date parts and two or three time parts; a trailing fraction or offset makes a
    // part fail strictInt.
    if (d.size() != 3 || t.size() < 2 || t.size() > 3) return unknown;
    int v[6] = {0, 0, 0, 0, 0, 0};
    // Five or six fields; without seconds v[5] stays 0.
    for (int i = 0; i < 3 + t.size(); ++i) {
        const auto n = strictInt(i < 3 ? d[i] : t[i - 3]);
        if (!n) return unknown;
        v[i] = *n;
    }
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid()) return unknown;
    return QDateTime(date, time);
}

bool IsNowBetween(const QDateTime& Start, const QDateTime& End) {
    // A missing start reads as 1 January 1950 and a missing end as UnknownDate at midnight; both
    // bounds are strict, so a moment equal to either is outside.
    const QDateTime from = Start.isValid() ? Start : QDateTime(QDate(1950, 1, 1), QTime(0, 0));
    const QDateTime to = End.isValid() ? End : QDateTime(UnknownDate(), QTime(0, 0));
    const QDateTime now = QDateTime::currentDateTime();
    return from < now && now < to;
}

// =============================================================================================
// ==== Files and folders: searches, folder operations, renaming media files, streams ==========
// =============================================================================================

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <zlib.h>

#include "core/Settings.h"
#include "platform/MoveFileNoReplace.h"

// An empty path stays empty rather than becoming "/".
QString AddBackslash(const QString& path) {
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Drops at most one trailing '/': "a//" gives "a/".
QString RemoveBackslash(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path; }

QString ExtractLastFolder(const QString& path) {
    // "/a/b/" gives "b"; a path without '/' gives an empty text.
    const QString p = RemoveBackslash(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.mid(slash + 1);
}

// "/a/b.txt" gives "b.txt"; with no '/' the whole path is returned.
QString ExtractFileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// "/a/b.txt" gives "/a/" with its slash kept; with no '/' the result is empty.
QString ExtractFilePath(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

bool FolderExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Set to end a recursive search early (a first match found, or a search without recursion done);
// neither search entry point clears them, so while one is true a search lists the start folder's
// own entries but enters no sub-folder.
bool FileSearchDone = false;
bool FolderSearchDone = false;

namespace {

// The visible sub-folders of `folder` in listing order; each real folder is searched once, so a
// link back up the tree ends instead of looping.
QStringList subFolders(const QString& folder, QSet<QString>& visited) {
    // Events are pumped for each entry so a long search does not freeze the window. A broken link
    // has no canonical path and is skipped; `visited` is shared by the whole search, so a folder
    // reached by two links is listed once.
    QStringList out;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : infos) {
        SorvaneApplication::pumpEvents();
        if (fi.fileName().startsWith(QLatin1Char('.'))) continue;
        const QString real = fi.canonicalFilePath();
        if (real.isEmpty() || visited.contains(real)) continue;
        visited.insert(real);
        out.append(fi.fileName());
    }
    return out;
}

// A file mask as the search takes it: "*" any run of characters, "?" one character, every other
// character itself (so "[Group] Show - 05.mkv" names exactly that file), case ignored. "*.*" and
// an empty mask match every name: no expression.
std::optional<QRegularExpression> maskExpression(const QString& mask) {
    // "*.mkv" becomes ".*\.mkv".
    if (mask.isEmpty() || mask == QLatin1String("*.*")) return std::nullopt;
    QString rx;
    for (const QChar c : mask) {
        if (c == QLatin1Char('*'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the whole name must match: "*.mkv" takes "a.mkv" but not "a.mkv.part".
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

void searchFilesIn(QStringList& list, const QString& dir, const std::optional<QRegularExpression>& mask, qint64 size, bool SizeMatch, bool VideoOnly,
                   bool NoRecursion, bool StopAtFirst, QSet<QString>& visited) {
    // Lists this folder's matching entries first and only then descends into its visible
    // sub-folders, in name order.
    const QString folder = AddBackslash(dir);
    SorvaneApplication::pumpEvents();
    // Folders that the mask matches are entries like files; hidden entries are left out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        if (name.startsWith(QLatin1Char('.')) || (mask && !mask->match(name).hasMatch())) continue;
        // The first match is taken before the video and size filters are applied, and it may be a
        // folder.
        if (StopAtFirst) {
            list.append(folder + name);
            FileSearchDone = true;
            return;
        }
        // The extension is everything from the last dot on, dot included: "Show.MKV" gives ".MKV".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot >= 0 ? name.mid(dot) : QString();
        // With VideoOnly the size test is not made at all.
        if (VideoOnly) {
            if (IsVideoExtension(ext)) list.append(folder + name);
        } else if (!SizeMatch || fi.size() == size) {
            list.append(folder + name);
        }
    }
    // Only the outermost call can get NoRecursion, since recursive calls pass false; it too sets
    // the flag.
    if (NoRecursion) {
        FileSearchDone = true;
        return;
    }
    for (const QString& sub : subFolders(folder, visited)) {
        // Checked before each sub-folder, so one found match stops the sibling folders still
        // waiting at every level.
        if (FileSearchDone) return;
        searchFilesIn(list, folder + sub, mask, size, SizeMatch, VideoOnly, false, StopAtFirst, visited);
    }
}

void searchFoldersIn(QStringList& list, const QString& dir, bool StopAtFirst, bool NoRecursion, QSet<QString>& visited) {
    const QString folder = AddBackslash(dir);
    SorvaneApplication::pumpEvents();
    // Every sub-folder of a level is listed before any of their own: for /r with a/x and b, the
    // list reads /r/a, /r/b, /r/a/x.
    const QStringList subs = subFolders(folder, visited);
    for (const QString& sub : subs) {
        list.append(folder + sub);
        if (StopAtFirst) {
            FolderSearchDone = true;
            return;
        }
    }
    if (NoRecursion) {
        FolderSearchDone = true;
        return;
    }
    for (const QString& sub : subs) {
        if (FolderSearchDone) return;
        searchFoldersIn(list, folder + sub, StopAtFirst, false, visited);
    }
}

QSet<QString> startVisited(const QString& folder) {
    // The start folder is marked as seen, so a link back to it inside the tree is not entered.
    QSet<QString> visited;
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty()) visited.insert(real);
    return visited;
}

bool isDeletablePath(const QString& path) {
    // Relative paths are refused, and so is any path that cleans to "/", such as "/a/..".
    if (path.isEmpty() || QFileInfo(path).isRelative()) return false;
    return QDir::cleanPath(path) != QStringLiteral("/");
}

void removeTree(const QFileInfo& fi) {
    // A link is removed as a link, never followed, so nothing outside the tree is deleted through
    // it.
    if (fi.isSymLink() || !fi.isDir()) {
        QFile::remove(fi.absoluteFilePath());
        return;
    }
    const QFileInfoList children =
        QDir(fi.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& child : children) removeTree(child);
    // The folder is removed after its children; a child that could not be removed leaves it in
    // place, and no failure is reported.
    QDir().rmdir(fi.absoluteFilePath());
}

bool copyTree(const QFileInfo& from, const QString& to) {
    // A link is recreated pointing at the same target, not copied as what it points to.
    if (from.isSymLink()) return QFile::link(from.symLinkTarget(), to);
    if (from.isDir()) {
        // An existing folder at `to` is copied into, not refused.
        if (!QFileInfo(to).isDir() && !QDir().mkdir(to)) return false;
        bool ok = true;
        const QFileInfoList children =
            QDir(from.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The recursive call comes before `&& ok`, so one failed child never stops the copy of the
        // others; the result is false if any of them failed.
        for (const QFileInfo& child : children) ok = copyTree(child, to + QLatin1Char('/') + child.fileName()) && ok;
        return ok;
    }
    // QFile::copy never overwrites an existing file.
    return QFile::copy(from.absoluteFilePath(), to);
}

// Where a move or copy into `target` puts `source`: inside an existing folder, else `target`.
QString destinationFor(const QString& source, const QString& target) {
    const QFileInfo t(target);
    // "/x/Show/" into an existing folder "/y" goes to "/y/Show"; into a target that is not a
    // folder it goes to the target path itself.
    if (t.isDir() && !t.isSymLink()) return QDir(target).filePath(QFileInfo(QDir::cleanPath(source)).fileName());
    return QDir::cleanPath(target);
}

} // namespace

void SearchFiles(QStringList& list, const QString& folder, const QString& mask, qint64 size, bool SizeMatch, bool VideoOnly,
                 bool NoRecursion, bool StopAtFirst) {
    // A fresh set of seen folders for each call; the stop flag is not cleared here.
    QSet<QString> visited = startVisited(folder);
    searchFilesIn(list, folder, maskExpression(mask), size, SizeMatch, VideoOnly, NoRecursion, StopAtFirst, visited);
}

void SearchFolders(QStringList& list, const QString& folder, bool StopAtFirst, bool NoRecursion) {
    QSet<QString> visited = startVisited(folder);
    searchFoldersIn(list, folder, StopAtFirst, NoRecursion, visited);
}

bool MoveFolder(const QString& source, const QString& target) {
    const QFileInfo s(source);
    if (source.isEmpty() || target.isEmpty() || !s.isDir()) return false;
    const QString dest = destinationFor(source, target);
    // The destination's parent is created first, so a deeper target than exists can still be moved
    // to.
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (!MoveFileNoReplace(QDir::cleanPath(source), dest)) return false;
    // Success needs the target to be a folder now and the source gone.
    return QFileInfo(target).isDir() && !QFileInfo::exists(source);
}

void DeleteFolder(const QString& path) {
    if (!isDeletablePath(path)) return;
    const QFileInfo fi(QDir::cleanPath(path));
    // A dangling link does not exist by itself but is still removed, as a link.
    if (!fi.exists() && !fi.isSymLink()) return;
    removeTree(fi);
}

bool CopyFolder(const QString& source, const QString& target) {
    const QFileInfo s(source);
    // The source may be a single file as well as a folder; a file already at the destination makes
    // the copy fail.
    if (source.isEmpty() || target.isEmpty() || !s.exists()) return false;
    const QString dest = destinationFor(source, target);
    QDir().mkpath(QFileInfo(dest).absolutePath());
    return copyTree(s, dest);
}

qint64 GetFileSize64(const QString& file) {
    // A path FileExistsChecked rejects reads as size 0, the same as an empty file.
    return FileExistsChecked(file) ? QFileInfo(file).size() : 0;
}

bool ClearReadOnly(const QString& file) {
    const QFileInfo fi(file);
    if (!fi.exists()) return false;
    // Already writable for the owner: nothing is changed.
    if (fi.permission(QFileDevice::WriteOwner)) return true;
    return QFile::setPermissions(file, fi.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

bool DecompressStreamInPlace(QByteArray& data) {
    z_stream zs{};
    // inflateInit expects zlib-wrapped data; a raw deflate stream or gzip data fails.
    if (inflateInit(&zs) != Z_OK) return false;
    QByteArray out;
    // Output is collected 256 KiB at a time, so the inflated size need not be known in advance.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = uInt(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        // Any zlib error ends the loop with a code other than Z_STREAM_END, which makes the call
        // fail below.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk.constData(), chunk.size() - qsizetype(zs.avail_out));
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR; // input ended before the stream did
            break;
        }
    }
    inflateEnd(&zs);
    // On failure `data` is left as it came; bytes after the end of the stream are ignored on
    // success.
    if (rc != Z_STREAM_END) return false;
    data = out;
    return true;
}

QString TemplateFileName(const QString& FileName, const QString& Name, int Episode, bool TagOnly, int EpTotal, int AnimeID) {
    QString name = Name;
    // Characters that Windows forbids in file names are taken out of the title.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) RemoveChar(name, c, false);
    const QString old = FileName;
    const int dot = old.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? old.mid(dot) : QString();
    // With AnimeID 12 and episode 5 the tag reads "[MID#12#5#]".
    const QString tag = QStringLiteral("[MID#%1#%2#]").arg(AnimeID).arg(Episode);

    QString renamed;
    if (TagOnly) {
        // A name that already holds the tag needs no rename: an empty result means nothing to do.
        if (InStrNoCase(tag, old)) return QString();
        renamed = old;
        // The tag goes between the name and its extension: "Show 05.mkv" gives "Show
        // 05[MID#12#5#].mkv".
        DeleteFirst(renamed, ext);
        renamed += tag + ext;
    } else {
        QString fansub;
        // A name starting with "[...]" supplies the text between the brackets; otherwise it is
        // empty.
        if (old.startsWith(QLatin1Char('[')) && old.contains(QLatin1Char(']'))) fansub = old.mid(1, old.indexOf(QLatin1Char(']')) - 1);
        renamed = PlgOpt_FileProcessing_RenameFilePattern;
        ReplaceFirst(renamed, QStringLiteral("%FANSUB%"), fansub);
        ReplaceFirst(renamed, QStringLiteral("%NAME%"), name);
        // Episodes get three digits when the series has 100 or more, else two: episode 7 gives
        // "007" or "07".
        ReplaceFirst(renamed, QStringLiteral("%EP%"), QString::asprintf(EpTotal >= 100 ? "%.3d" : "%.2d", Episode));
        ReplaceFirst(renamed, QStringLiteral("%MALTAG%"), tag);
        // An empty fansub leaves "[]" in the pattern, which is removed here.
        RemoveText(renamed, QStringLiteral("[]"), true);
        renamed += ext;
        // A template giving the same name also means nothing to do.
        if (renamed == old) return QString();
    }
    return renamed;
}

int RenameByTemplate(QString& FilePath, const QString& Name, int Episode, bool TagOnly, int EpTotal, int AnimeID) {
    // -1 for a missing file or a failed move, -2 when there is nothing to rename, 0 on success.
    if (!FileExistsChecked(FilePath)) return -1;
    const QFileInfo fi(FilePath);
    const QString folder = fi.absolutePath() + QLatin1Char('/');
    const QString old = fi.fileName();
    const QString renamed = TemplateFileName(old, Name, Episode, TagOnly, EpTotal, AnimeID);
    if (renamed.isEmpty()) return -2;
    const int result = MoveFileNoReplace(folder + old, folder + renamed) ? 0 : -1;
    // The path is set to the new name whether or not the move worked; only the result tells them
    // apart.
    FilePath = folder + renamed;
    return result;
}

// ---- list-view logs ----------------------------------------------------------------------------

#include "platform/WholeFile.h"
#include <QTreeWidget>

#include "core/Dialogs.h"
#include "core/LibraryXML2.h"

void LoadListViewLog(QTreeWidget* ListView, const QString& FileName) {
    // A missing file leaves the view's current rows untouched.
    if (!ListView || !QFileInfo::exists(FileName)) return;
    TLibXML2 xml(FileName);
    xml.SetMainNode(QStringLiteral("LVItem"));
    const int columns = ListView->columnCount();
    // Painting is off and rows are added in one batch, so a long log does not redraw per row;
    // earlier rows are cleared first.
    ListView->setUpdatesEnabled(false);
    ListView->clear();
    QList<QTreeWidgetItem*> items;
    for (quint32 n = 1; n <= xml.Nodes; ++n) {
        xml.LoadNode(n);
        auto* item = new QTreeWidgetItem;
        // Each column is filled from the element named like its header caption, so a renamed
        // column reads nothing from older logs.
        for (int k = 0; k < columns; ++k) item->setText(k, xml.GetItem(ListView->headerItem()->text(k)));
        items.append(item);
    }
    ListView->addTopLevelItems(items);
    ListView->setUpdatesEnabled(true);
}

void SaveListViewLog(QTreeWidget* ListView, const QString& FileName) {
    if (!ListView) return;
    const int columns = ListView->columnCount();
    QByteArray out;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView->topLevelItem(i);
        // One <LVItem> element per top-level row, one child element per column named by its
        // caption, lines ended by CRLF.
        out += "<LVItem>\r\n";
        for (int k = 0; k < columns; ++k) {
            const QByteArray caption = ListView->headerItem()->text(k).toUtf8();
            out += "  <" + caption + '>' + ItemValueText(item->text(k)).toUtf8() + "</" + caption + ">\r\n";
        }
        out += "</LVItem>\r\n";
    }
    QString error;
    // A failed write is reported to the user in a dialog; nothing is returned to the caller.
    if (!WholeFile::write(FileName, out, &error))
        Dialogs::message(ListView, QStringLiteral("Failed to save log: ") + error, QStringLiteral("Sorvane 2"), Dialogs::Ok, Dialogs::IconError);
}

// ---- proxy set-up ----------------------------------------------------------------------------

#include <QAbstractSocket>
#include <QNetworkAccessManager>
#include <QNetworkProxy>


namespace {

QNetworkProxy proxyFromSettings(QNetworkProxy::ProxyType type) {
    // The port text is taken as it stands; text that is not a port gives port 0.
    QNetworkProxy proxy(type, Opt_System_ProxyAddress, Opt_System_ProxyPort.trimmed().toUShort());
    // Credentials are set only when a user name is given; the password alone is ignored.
    if (!Opt_System_ProxyUser.isEmpty()) {
        proxy.setUser(Opt_System_ProxyUser);
        proxy.setPassword(Opt_System_ProxyPass);
    }
    return proxy;
}

} // namespace

void ApplyProxyToSslClient(QNetworkAccessManager& client) {
    // With the proxy option off nothing is set, so a proxy the client already had stays.
    if (Opt_System_UseProxy) client.setProxy(proxyFromSettings(QNetworkProxy::HttpProxy));
}

// The web client gets exactly the same HTTP proxy as the SSL client.
void ApplyProxyToWebClient(QNetworkAccessManager& client) { ApplyProxyToSslClient(client); }

void ApplyProxyToSocket(QAbstractSocket& socket) {
    // Plain sockets use the same address and port as a SOCKS5 proxy.
    if (Opt_System_UseProxy) socket.setProxy(proxyFromSettings(QNetworkProxy::Socks5Proxy));
}

// =============================================================================================
// ==== Paths and video files ==================================================================
// =============================================================================================


QString ExtractAfterLastBackslash(const QString& s) {
    // Splits on either separator: "a\b/c" gives "c"; with neither, the whole text is returned.
    const qsizetype cut = std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
    return s.mid(cut + 1);
}

bool IsVideoExtension(const QString& ext) {
    // Whole tokens of the list: "" and ".a" are no video extensions, though the text holds them.
    // (read without a copy: every parse of a file name asks)
    static constexpr std::string_view extensions[] = {"avi", "mpg", "mp4", "rmvb", "mkv", "mov", "ogm",
                                                      "divx", "vob", "wmv", "flv", "rm",  "3gp"};
    // Two to four characters after the dot; this keeps `lower` within its four bytes.
    if (ext.size() < 3 || ext.size() > 5 || ext[0] != u'.')
        return false;
    char lower[4];
    const qsizetype n = ext.size() - 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = ext[i + 1].unicode();
        // A non-ASCII character cannot be part of any listed extension.
        if (c >= 128)
            return false;
        // ASCII letters are lowered, so ".MKV" matches "mkv".
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    const std::string_view token(lower, size_t(n));
    return std::find(std::begin(extensions), std::end(extensions), token) != std::end(extensions);
}
