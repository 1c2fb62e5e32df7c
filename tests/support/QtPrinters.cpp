/*
 * Quotes texts for GoogleTest messages: printQuoted walks the code points, gives common controls
 * their C escapes, hex-escapes those that escaped() picks and writes the rest as UTF-8. Byte
 * arrays reuse it when they hold valid UTF-8.
 */
#include "support/QtPrinters.h"

#include <QList>

#include <cstdio>

namespace {

bool escaped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0xFEFF;
}

void printQuoted(const QString& text, std::ostream* os) {
    *os << '"';
    for (const char32_t c : text.toUcs4()) {
        char code[16];
        switch (c) {
        case U'"': *os << "\\\""; continue;
        case U'\\': *os << "\\\\"; continue;
        case U'\n': *os << "\\n"; continue;
        case U'\r': *os << "\\r"; continue;
        case U'\t': *os << "\\t"; continue;
        default: break;
        }
        if (escaped(c)) {
            std::snprintf(code, sizeof code, c < 0x100 ? "\\x%02X" : "\\u%04X", unsigned(c));
            *os << code;
        } else {
            *os << QString::fromUcs4(&c, 1).toStdString();
        }
    }
    *os << '"';
}

} // namespace

void PrintTo(const QString& text, std::ostream* os) { printQuoted(text, os); }

// Bytes that are UTF-8 text print as text; others as escaped bytes.
void PrintTo(const QByteArray& bytes, std::ostream* os) {
    // The round trip catches invalid UTF-8: decoding replaces bad bytes, so re-encoding no longer
    // matches the input.
    if (QString text = QString::fromUtf8(bytes); text.toUtf8() == bytes) {
        printQuoted(text, os);
        return;
    }
    *os << '"';
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x20 && u < 0x7F && b != '"' && b != '\\') {
            *os << b;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(u));
            *os << code;
        }
    }
    *os << '"';
}
