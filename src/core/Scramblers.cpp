/*
 * Reversible byte transforms: scramble adds one, then XORs with ScrambleMask; unscramble XORs
 * first, then subtracts one, so each exactly undoes the other, wrap included. Credentials add a
 * hex layer over UTF-8. Theme streams are read whole into memory and rewritten in place. Network
 * payloads carry their own four XOR keys ahead of the text.
 */
#include "core/Scramblers.h"

#include <QIODevice>

#include <algorithm>
#include <cctype>

namespace {

quint8 up(quint8 b) {
    return quint8(b + 1);
} // 255 wraps to 0
quint8 down(quint8 b) {
    return quint8(b - 1);
} // 0 wraps to 255

// With mask 0x5A, byte 0xFF wraps to 0x00 and becomes 0x5A; unscrambling XORs that back to 0x00,
// which wraps down to 0xFF.
void scramble(QByteArray& bytes) {
    for (char& c : bytes)
        c = char(up(quint8(c)) ^ ScrambleMask);
}

void unscramble(QByteArray& bytes) {
    for (char& c : bytes)
        c = char(down(quint8(c) ^ ScrambleMask));
}

bool transformStream(QIODevice& stream, void (*transform)(QByteArray&)) {
    // An empty device succeeds without any seek.
    if (stream.size() == 0) return true;
    if (!stream.seek(0)) return false;
    QByteArray bytes = stream.readAll();
    if (bytes.size() != stream.size()) return false;
    transform(bytes);
    // The same number of bytes is written back, so the stream's size never changes.
    const bool ok = stream.seek(0) && stream.write(bytes) == bytes.size();
    // Rewinds even after a failed write; the earlier result still carries that failure.
    return stream.seek(0) && ok;
}

} // namespace

QByteArray ScrambleCredentialBytes(const QByteArray& plain) {
    QByteArray r = plain;
    scramble(r);
    return r;
}

QByteArray UnscrambleCredentialBytes(const QByteArray& scrambled) {
    QByteArray r = scrambled;
    unscramble(r);
    return r;
}

QString EncodeCredential(const QString& plain) {
    return QString::fromLatin1(ScrambleCredentialBytes(plain.toUtf8()).toHex().toUpper());
}

QString DecodeCredential(const QString& stored) {
    const QByteArray hex = stored.toLatin1();
    // An odd length or any non-hex character gives an empty credential. Characters outside Latin-1
    // turn into '?' and so fail this check.
    if (stored.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return {};
    return QString::fromUtf8(UnscrambleCredentialBytes(QByteArray::fromHex(hex)));
}

bool ScrambleThemeStream(QIODevice& stream) {
    return transformStream(stream, scramble);
}
bool UnscrambleThemeStream(QIODevice& stream) {
    return transformStream(stream, unscramble);
}
void ScrambleThemeStream(QByteArray& bytes) {
    scramble(bytes);
}
void UnscrambleThemeStream(QByteArray& bytes) {
    unscramble(bytes);
}

void ScrambleNetPayload(QByteArray& Out, quint8 K1, quint8 K2, quint8 K3, quint8 K4, const QString& Text) {
    const quint8 keys[4] = {K1, K2, K3, K4};
    Out.clear();
    Out.reserve(4 + Text.size() * 2);
    for (quint8 k : keys)
        Out.append(char(k));
    // i counts bytes, not characters, so the keys cycle per byte: "A" gives (0x42^K1) then
    // (0x01^K2).
    qsizetype i = 0;
    for (QChar ch : Text) {
        const char16_t u = ch.unicode();
        for (quint8 b : {quint8(u & 0xFF), quint8(u >> 8)}) {
            Out.append(char(up(b) ^ keys[i % 4]));
            ++i;
        }
    }
}

void UnscrambleNetPayload(const QByteArray& Data, QString& Text) {
    // Under six bytes there is no whole UTF-16 unit after the keys.
    if (Data.size() < 6) return;
    const quint8 keys[4] = {quint8(Data[0]), quint8(Data[1]), quint8(Data[2]), quint8(Data[3])};
    // Integer division drops an odd last byte.
    const qsizetype units = (Data.size() - 4) / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype u = 0; u < units; ++u) {
        const qsizetype i = 2 * u;
        const quint8 lo = down(quint8(Data[4 + i]) ^ keys[i % 4]);
        const quint8 hi = down(quint8(Data[4 + i + 1]) ^ keys[(i + 1) % 4]);
        text[u] = QChar(char16_t(lo | (hi << 8)));
    }
    Text = text;
}
