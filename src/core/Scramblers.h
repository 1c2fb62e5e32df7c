#pragma once
// Reversible byte scramblers that keep stored credentials, theme files and network-player
// datagrams from being read at a glance. They are not encryption: anyone who knows them can
// undo them. Every pair restores exactly what its first function produced.
#include <QByteArray>
#include <QString>

class QIODevice;

// The one mask byte shared by the credential and theme-stream scramblers. Settings and theme
// files can only be read by a build with the same value.
inline constexpr quint8 ScrambleMask = 0x5A;

// Credentials: each byte b becomes (b + 1, 255 wrapping to 0) XOR mask, and back.
QByteArray ScrambleCredentialBytes(const QByteArray& plain);
QByteArray UnscrambleCredentialBytes(const QByteArray& scrambled);
// The stored form of a credential: its UTF-8 bytes scrambled and written as upper-case hex, so
// it survives any line-based file whatever bytes the scrambling produced.
QString EncodeCredential(const QString& plain);
// Reverses EncodeCredential; a text that is not such a hex form gives an empty credential.
QString DecodeCredential(const QString& stored);

// Theme container blocks, changed in place: each byte b becomes (b + 1, 255 wrapping to 0) XOR
// mask; the second function undoes it. An empty stream is left alone; a stream is rewound
// before and after. They answer false when the stream could not be read or written whole.
bool ScrambleThemeStream(QIODevice& stream);
bool UnscrambleThemeStream(QIODevice& stream);
void ScrambleThemeStream(QByteArray& bytes);
void UnscrambleThemeStream(QByteArray& bytes);

// Network-player datagrams: Out := K1 K2 K3 K4 followed by the UTF-16LE bytes of Text, each
// increased by 1 (255 wrapping to 0) and XORed with the keys in turn.
void ScrambleNetPayload(QByteArray& Out, quint8 K1, quint8 K2, quint8 K3, quint8 K4, const QString& Text);
// Reverses ScrambleNetPayload. Data shorter than 6 bytes leaves Text as the caller gave it; an
// odd last byte is ignored.
void UnscrambleNetPayload(const QByteArray& Data, QString& Text);
