#include "IrcText.h"

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The length of the numbers after a colour code at `pos`: "fg[,bg]", each of up to `width`
// characters that `digit` accepts (of exactly `width` when `exact`); a comma not followed by a
// number is text.
qsizetype colourArguments(const QString& s, qsizetype pos, int width, bool exact, bool (*digit)(QChar)) {
    const auto run = [&](qsizetype at) {
        qsizetype n = 0;
        while (n < width && at + n < s.size() && digit(s.at(at + n))) ++n;
        return exact && n != width ? 0 : n;
    };
    const qsizetype fg = run(pos);
    if (fg == 0) return 0;
    if (pos + fg + 1 < s.size() && s.at(pos + fg) == u',') {
        const qsizetype bg = run(pos + fg + 1);
        if (bg > 0) return fg + 1 + bg;
    }
    return fg;
}

bool isBidiControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

} // namespace

namespace IrcText {

QString oneLine(const QString& received) {
    QString shown;
    shown.reserve(received.size());
    for (qsizetype i = 0; i < received.size(); ++i) {
        const char16_t c = received.at(i).unicode();
        switch (c) {
        case 0x01: case 0x02: case 0x0F: case 0x11: case 0x16: case 0x1D: case 0x1E: case 0x1F:
            continue;
        case 0x03:
            i += colourArguments(received, i + 1, 2, false, isDigit);
            continue;
        case 0x04:
            i += colourArguments(received, i + 1, 6, true, isHexDigit);
            continue;
        case u'\t':
            shown.append(u' ');
            continue;
        default:
            break;
        }
        if (isBidiControl(c)) continue;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            shown.append(QChar(Mark));
        else
            shown.append(QChar(c));
    }
    return shown;
}

bool isOneLine(const QString& received) { return oneLine(received) == received; }

} // namespace IrcText
