#pragma once
// Texts of X window properties (WM_NAME and the like) decoded as their type says they are encoded:
// STRING is Latin-1, UTF8_STRING is UTF-8, COMPOUND_TEXT is the ISO 2022 compound text of X
// (Latin-1 at its start; the ISO 8859 sets, the Japanese, Chinese and Korean sets, UTF-8 and named
// extended segments switched in by escape sequences).
#include <QByteArray>
#include <QString>

enum class TextPropertyType {
    String,       // STRING
    Utf8String,   // UTF8_STRING
    CompoundText, // COMPOUND_TEXT
    Other,        // any other type: UTF-8 when valid, else Latin-1
};

QString decodeTextProperty(const QByteArray& bytes, TextPropertyType type);

// COMPOUND_TEXT alone. Bytes of a set that cannot be decoded come out as U+FFFD.
QString decodeCompoundText(const QByteArray& bytes);
