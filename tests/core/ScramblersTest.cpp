// The byte scramblers must restore every byte exactly, and a scrambled credential must survive
// a line-based settings file whatever bytes the scrambling produced.
#include <QBuffer>
#include <gtest/gtest.h>

#include "core/LibraryXML2.h"
#include "core/Scramblers.h"
#include "support/TestUtil.h"

namespace {

QByteArray allBytes() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

TEST(Scramblers, EveryByteValueRoundTrips) {
    const QByteArray bytes = allBytes();

    const QByteArray credential = ScrambleCredentialBytes(bytes);
    EXPECT_NE(credential, bytes);
    EXPECT_EQ(UnscrambleCredentialBytes(credential), bytes);

    QByteArray theme = bytes;
    ScrambleThemeStream(theme);
    EXPECT_NE(theme, bytes);
    UnscrambleThemeStream(theme);
    EXPECT_EQ(theme, bytes);

    QByteArray streamBytes = bytes;
    QBuffer stream(&streamBytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadWrite));
    ASSERT_TRUE(ScrambleThemeStream(stream));
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(streamBytes, credential); // one mask for both
    ASSERT_TRUE(UnscrambleThemeStream(stream));
    EXPECT_EQ(streamBytes, bytes);

    // UTF-16 code units k * 257 cover every value in both the low and the high byte.
    QString text;
    for (int k = 0; k < 256; ++k)
        text += QChar(char16_t(k * 257));
    QByteArray datagram;
    ScrambleNetPayload(datagram, 0x01, 0x80, 0xFE, 0xFF, text);
    ASSERT_EQ(datagram.size(), 4 + 2 * text.size());
    EXPECT_EQ(datagram.left(4), QByteArray("\x01\x80\xFE\xFF"));
    QString back;
    UnscrambleNetPayload(datagram, back);
    EXPECT_EQ(back, text);
}

TEST(Scramblers, ThemeStreamEdges) {
    QByteArray empty;
    QBuffer emptyStream(&empty);
    ASSERT_TRUE(emptyStream.open(QIODevice::ReadWrite));
    EXPECT_TRUE(ScrambleThemeStream(emptyStream));
    EXPECT_TRUE(empty.isEmpty());

    QByteArray one("\xFF");
    QBuffer oneStream(&one);
    ASSERT_TRUE(oneStream.open(QIODevice::ReadWrite));
    ASSERT_TRUE(ScrambleThemeStream(oneStream));
    EXPECT_EQ(one, QByteArray(1, char(ScrambleMask)));

    QByteArray readOnly("abc");
    QBuffer readOnlyStream(&readOnly);
    ASSERT_TRUE(readOnlyStream.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ScrambleThemeStream(readOnlyStream));
}

TEST(Scramblers, NetPayloadEdges) {
    QByteArray out;
    ScrambleNetPayload(out, 9, 8, 7, 6, "");
    EXPECT_EQ(out, QByteArray("\x09\x08\x07\x06"));
    QString text = "kept";
    UnscrambleNetPayload(out, text);
    EXPECT_EQ(text, "kept");

    // With all keys 0 the payload is the UTF-16LE bytes each plus one.
    ScrambleNetPayload(out, 0, 0, 0, 0, QString::fromUtf8("A\xC3\xBF"));
    EXPECT_EQ(out, QByteArray("\0\0\0\0\x42\x01\x00\x01", 8));
    UnscrambleNetPayload(out.left(6), text);
    EXPECT_EQ(text, "A");
    UnscrambleNetPayload(out + 'x', text); // an odd last byte is ignored
    EXPECT_EQ(text, QString::fromUtf8("A\xC3\xBF"));
}

TEST(Scramblers, CredentialHexFormIsStableAndRejectsGarbage) {
    // The stored form is part of the settings file format: pin one value.
    EXPECT_EQ(EncodeCredential("A"),
              QString::number((0x42 ^ ScrambleMask), 16).toUpper().rightJustified(2, '0'));
    EXPECT_EQ(EncodeCredential(""), "");
    for (const char* bad : {"ABC", "zz", "12 4"})
        EXPECT_EQ(DecodeCredential(bad), "") << bad;
    const QString unicode = QString::fromUtf8("p\xC3\xA4ss \xE6\x97\xA5\xF0\x9F\x94\x91");
    EXPECT_EQ(DecodeCredential(EncodeCredential(unicode)), unicode);
    EXPECT_EQ(DecodeCredential(EncodeCredential(unicode).toLower()), unicode);
}

TEST(Scramblers, PasswordThatScramblesToLineBreaksSurvivesASettingsFile) {
    // Characters whose scrambled byte is CR, LF, NUL, '<' or '>'.
    QString password = "pw";
    for (const char target : {'\r', '\n', '\0', '<', '>'}) {
        const char plain = char((quint8(target) ^ ScrambleMask) - 1);
        ASSERT_TRUE(plain > 32 && plain < 127) << int(target);
        password += QChar(plain);
    }
    password += QString::fromUtf8("\xC3\xA9");
    const QByteArray raw = ScrambleCredentialBytes(password.toUtf8());
    for (const char c : {'\r', '\n', '\0', '<'})
        ASSERT_TRUE(raw.contains(c)) << int(c); // the fixture really holds the dangerous bytes

    TestUtil::TempDir dir;
    TLibXML2 out;
    out.WNew();
    out.WOpenNode("settings");
    out.WAddChild("Password", EncodeCredential(password));
    out.WAddChild("Next", "1");
    out.WCloseNode("settings");
    ASSERT_TRUE(out.WSave(dir.file("settings.xml")));

    TLibXML2 in(dir.file("settings.xml"));
    in.SetMainNode("settings");
    ASSERT_TRUE(in.LoadNode(1));
    EXPECT_EQ(DecodeCredential(in.GetItem("Password")), password);
    EXPECT_EQ(in.GetItem("Next"), "1");
}

} // namespace
