// The theme container: reading damaged files safely, item values, bounds and fonts, and the
// build -> read round trip.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "core/AppCore.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/ManageTheme.h"
#include "themes/ThemeFileSupport.h"

using namespace ThemeFiles;

namespace {

// Encodes n as the four little-endian bytes of a length prefix, so a case can put any N, even a
// negative or too large one, in front of a real body; le32(1) gives the bytes 01 00 00 00.
QByteArray le32(qint32 n) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(n, b.data());
    return b;
}

// Takes the first four bytes as the little-endian length N, copies the N bytes after them as block
// A, unscrambles that copy in place and decodes it as Windows-1252. The result is the index text,
// ready to compare with what BuildThemeFile reported. The file must hold at least four bytes.
QString blockAText(const QByteArray& file) {
    QByteArray a = file.mid(4, qFromLittleEndian<qint32>(file.constData()));
    UnscrambleThemeStream(a);
    return decodeCp1252(a);
}

} // namespace

// Each damaged file must fail with its own ThemeReadError and leave the container as if nothing
// had been read.
TEST(ThemeContainer, DamagedFilesFailWithTheirReason) {
    // Every forged case keeps the good file's body and swaps only the four-byte prefix, so le32(N)
    // + body is as long as the good file and only N decides the outcome.
    const QByteArray good = BuildThemeFile(design());
    const qint32 n = qFromLittleEndian<qint32>(good.constData());
    const QByteArray body = good.mid(4);
    // This block A parses, but its first line lacks the trailing '#' that ends the header line the
    // builder writes (see the expected index in BuildWritesTheIndexExactly).
    QByteArray noHeaderA = "// #Sorvane 2 Theme File\r\n<themedata>\r\n</themedata>\r\n";
    // By these expectations, N = 0 or N above the file size gives BadLength, while a negative N
    // gives CopyFailed, and so does an N within the size whose block A runs past the end: a
    // 100-byte file with N = 97 needs 4 + 97 = 101 bytes.
    struct Case {
        const char* what;
        QByteArray file;
        ThemeReadError expected;
    } cases[] = {
        {"empty file", QByteArray(), ThemeReadError::Empty},
        {"1 byte", QByteArray("\x05", 1), ThemeReadError::BadLength},
        {"3 bytes", QByteArray("\x01\x00\x00", 3), ThemeReadError::BadLength},
        {"N = 0", le32(0) + body, ThemeReadError::BadLength},
        {"N = -1", le32(-1) + body, ThemeReadError::CopyFailed},
        {"N most negative", le32(std::numeric_limits<qint32>::min()) + body, ThemeReadError::CopyFailed},
        {"N > file size", le32(qint32(good.size()) + 1) + body, ThemeReadError::BadLength},
        {"N = file size - 3", le32(qint32(good.size()) - 3) + body, ThemeReadError::CopyFailed},
        {"N = file size", le32(qint32(good.size())) + body, ThemeReadError::CopyFailed},
        {"wrong header", container(qint32(noHeaderA.size()), noHeaderA, {}), ThemeReadError::BadHeader},
        {"good", good, ThemeReadError::None},
        {"good, N kept", le32(n) + body, ThemeReadError::None},
    };
    // A fresh container for each case, so a failed read is checked from the empty state and no
    // earlier success can hide it.
    for (const Case& c : cases) {
        ThemeContainer t;
        EXPECT_EQ(t.read(c.file), c.expected) << c.what;
        // A failure must leave no data behind, and text lookups must then give a null QString
        // rather than stale values.
        if (c.expected != ThemeReadError::None) {
            EXPECT_TRUE(t.data().isEmpty()) << c.what;
            EXPECT_EQ(t.text("themedata", QStringLiteral("themefilename")), QString()) << c.what;
        }
    }
    // The header must match exactly: a blank after it is another header.
    QByteArray spaced = "// #Sorvane 2 Theme File# \r\n";
    // The spaced header goes through the same container helper with an empty data block, so only
    // the header line differs from a readable file.
    ThemeContainer t;
    EXPECT_EQ(t.read(container(qint32(spaced.size()), spaced, {})), ThemeReadError::BadHeader);
}

// Lookups that find nothing usable fall back to neutral values instead of failing: a null string,
// 0, false, an absent item and a null picture.
TEST(ThemeContainer, MissingKeysReadAsEmptyZeroFalseAndAbsent) {
    ThemeContainer t;
    ASSERT_EQ(
        t.read(container({QStringLiteral("<themesettings>"), QStringLiteral(" <listalpha>-</listalpha>"),
                          QStringLiteral(" <themetype>x</themetype>"),
                          QStringLiteral(" <forcetransparentlist>true</forcetransparentlist>"),
                          QStringLiteral("</themesettings>")})),
        ThemeReadError::None);
    // The whole themedata section is missing here, not just the key.
    EXPECT_EQ(t.text("themedata", QStringLiteral("themefilename")), QString());
    // "-" is not a number, so the key reads as 0; the "x" of themetype does the same.
    EXPECT_EQ(t.integer("themesettings", QStringLiteral("listalpha")), 0);
    EXPECT_EQ(t.integer("themesettings", QStringLiteral("themetype")), 0);
    // AlphaColor does not appear at all, which reads the same as an unparsable value.
    EXPECT_EQ(t.integer("themesettings", QStringLiteral("AlphaColor")), 0);
    EXPECT_FALSE(t.boolean("themesettings", QStringLiteral("forcetransparentlist"))) << "only exactly True";
    // With no files section and no data block, the item lookup gives an empty optional and the
    // picture built from it is null.
    EXPECT_FALSE(t.item(QStringLiteral("Button_Main_Normal")));
    EXPECT_TRUE(t.picture(QStringLiteral("Button_Main_Normal")).isNull());
}

TEST(ThemeContainer, SectionsAreFoundByTheirWholeName) {
    // "themedata" and "themedata2" share a start; each key is found only in its own section.
    ThemeContainer t;
    ASSERT_EQ(
        t.read(container({QStringLiteral("<themedata2>"), QStringLiteral(" <cwidth>640</cwidth>"),
                          QStringLiteral(" <comments>second</comments>"), QStringLiteral("</themedata2>"),
                          QStringLiteral("<themedata>"), QStringLiteral(" <comments>first</comments>"),
                          QStringLiteral("</themedata>")})),
        ThemeReadError::None);
    EXPECT_EQ(t.text("themedata", QStringLiteral("comments")), QStringLiteral("first"));
    EXPECT_EQ(t.text("themedata2", QStringLiteral("comments")), QStringLiteral("second"));
    // cwidth exists only in themedata2; finding it under themedata would mean the section lookup
    // had matched a name prefix.
    EXPECT_EQ(t.integer("themedata", QStringLiteral("cwidth")), 0);
    EXPECT_EQ(t.integer("themedata2", QStringLiteral("cwidth")), 640);
}

// ParseThemeItemValue reads "offset|size" and accepts it only as two non-negative whole numbers
// whose span fits inside a data block of the given length.
TEST(ThemeContainer, ItemValues) {
    // With a 10-byte block, offset + size may reach 10 but not pass it. "10|0" is an empty item at
    // the very end. "8|3" ends at 11 and "11|0" starts past the end, so both are rejected.
    const qint64 block = 10;
    // The huge values make sure the end of a span cannot wrap around: 1 + 9223372036854775807 does
    // not fit a qint64, and 99999999999999999999 does not fit one at all. Missing fields, signs,
    // letters and a third field are rejected too.
    struct Case {
        const char* value;
        std::optional<std::pair<qint64, qint64>> span;
    } cases[] = {
        {"0|10", {{0, 10}}},
        {"3|4", {{3, 4}}},
        {"10|0", {{10, 0}}},
        {"0|0", {{0, 0}}},
        {"123", std::nullopt},
        {"", std::nullopt},
        {"|", std::nullopt},
        {"5|", std::nullopt},
        {"|5", std::nullopt},
        {"-1|4", std::nullopt},
        {"4|-1", std::nullopt},
        {"8|3", std::nullopt},
        {"11|0", std::nullopt},
        {"1|9223372036854775807", std::nullopt},
        {"9223372036854775807|9223372036854775807", std::nullopt},
        {"99999999999999999999|1", std::nullopt},
        {"a|1", std::nullopt},
        {"1|2|3", std::nullopt},
    };
    // The ASSERT ends this case before the span is dereferenced when its presence differs from the
    // expectation.
    for (const Case& c : cases) {
        const auto span = ParseThemeItemValue(QString::fromLatin1(c.value), block);
        ASSERT_EQ(span.has_value(), c.span.has_value()) << c.value;
        if (span) {
            EXPECT_EQ(span->offset, c.span->first) << c.value;
            EXPECT_EQ(span->size, c.span->second) << c.value;
        }
    }
}

// An item whose span leaves the data block reads as absent, while a size-0 span inside it reads as
// present and empty.
TEST(ThemeContainer, ItemPastTheDataBlockIsAbsent) {
    ThemeContainer t;
    ASSERT_EQ(
        t.read(container({QStringLiteral("<files>"), QStringLiteral(" <SoundLogin>2|3</SoundLogin>"),
                          QStringLiteral(" <SoundError>2|4</SoundError>"),
                          QStringLiteral(" <SoundTorrent>5|0</SoundTorrent>"), QStringLiteral("</files>")},
                         QByteArray("abcde"))),
        ThemeReadError::None);
    // The data block "abcde" has 5 bytes. 2|3 covers bytes 2 to 4, giving "cde". 2|4 would end at
    // 6, past the block, so SoundError is absent. 5|0 starts at the end and gives an empty array.
    // value_or("?") makes an absent item show up as "?" in a failure.
    EXPECT_EQ(t.item(QStringLiteral("SoundLogin")).value_or("?"), QByteArray("cde"));
    EXPECT_FALSE(t.item(QStringLiteral("SoundError")));
    EXPECT_EQ(t.item(QStringLiteral("SoundTorrent")).value_or("?"), QByteArray());
}

// Bounds texts are left,top,width,height and become QRect(x, y, w, h); font texts are
// colour,size,face,style.
TEST(ThemeContainer, BoundsAndFontTexts) {
    EXPECT_EQ(ParseThemeBoundsText(QStringLiteral("0,59,517,484")), QRect(0, 59, 517, 484));
    // Blanks around numbers are trimmed and empty fields are skipped, so "1,2,,3" has only three
    // numbers and fails. Here the four numbers 10, 20, 300 and 40 are taken and the trailing 9 is
    // ignored.
    EXPECT_EQ(ParseThemeBoundsText(QStringLiteral(" 10 ,, 20,300 , 40 ,9")), QRect(10, 20, 300, 40));
    // 16777215 is the largest magnitude accepted in each field; 16777216 fails, as the list below
    // checks.
    EXPECT_EQ(ParseThemeBoundsText(QStringLiteral("-16777215,-20,16777215,0")), QRect(-16777215, -20, 16777215, 0));
    // Outside what a window can have (and what an int holds once the edges are worked out).
    for (const char* bad : {"", "1,2,3", "1,2,,3", "1,x,3,4", "1.5,2,3,4", "2147483647,0,1,1", "0,2147483647,1,1",
                            "0,0,2147483647,2147483647", "-2147483648,0,1,1", "0,0,-1,5", "0,0,5,-1",
                            "16777216,0,1,1", "0,-16777216,1,1", "0,0,16777216,1", "0,0,1,99999999999"})
        EXPECT_FALSE(ParseThemeBoundsText(QString::fromLatin1(bad))) << bad;

    // Expected fonts are ThemeFont{face, size, colour, style}. The style field is "#" for none,
    // may start with '#', and runs its flag names together. Fewer than four fields, a non-numeric
    // colour or size, or an empty text give no font. Blanks around fields are trimmed.
    struct Case {
        const char* text;
        std::optional<ThemeFont> font;
    } cases[] = {
        {"16711680,10,Segoe UI,fsBoldfsUnderline", ThemeFont{"Segoe UI", 10, 16711680, fsBold | fsUnderline}},
        {"0,8,Tahoma,#", ThemeFont{"Tahoma", 8, 0, 0}},
        {"0,8,Tahoma,#fsItalicfsStrikeOut", ThemeFont{"Tahoma", 8, 0, fsItalic | fsStrikeOut}},
        {"-16777208, 9 , Arial ,fsBold", ThemeFont{"Arial", 9, -16777208, fsBold}},
        {"0,8,Tahoma", std::nullopt},
        {"0,8,,#", ThemeFont{"", 8, 0, 0}}, // an empty face name keeps the size and the rest
        {"red,8,Tahoma,#", std::nullopt},
        {"0,big,Tahoma,#", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseThemeFontText(QString::fromLatin1(c.text)), c.font) << c.text;

    // Both ways of writing bold read alike, and the writer uses the short one.
    const ThemeFont boldItalic{QStringLiteral("Tahoma"), 8, 0, fsBold | fsItalic};
    // With bold in the style the writer leaves the '#' out. Without bold (italic and underline
    // here) it writes '#' first, as the default label fonts "0,8,Tahoma,#" in the next test show
    // too.
    EXPECT_EQ(ThemeFontText(boldItalic), QStringLiteral("0,8,Tahoma,fsBoldfsItalic"));
    EXPECT_EQ(ParseThemeFontText(QStringLiteral("0,8,Tahoma,#fsBoldfsItalic")), boldItalic);
    EXPECT_EQ(ThemeFontText(ThemeFont{QStringLiteral("Tahoma"), 8, 0, fsItalic | fsUnderline}),
              QStringLiteral("0,8,Tahoma,#fsItalicfsUnderline"));
}

// The index must come out byte for byte: sections in a fixed order, one key per line, CR LF
// endings, Windows-1252 text, and item spans that follow each other with no gaps.
TEST(ThemeContainer, BuildWritesTheIndexExactly) {
    ThemeDesign d = design(2);
    // Only pictures 0 and 2 are included, so only their keys appear in the files section.
    d.IncludePictures = {true, false, true, false};
    d.Pictures[0] = filled(4, 3, qRgba(1, 2, 3, 255));
    d.Pictures[2] = filled(2, 2, qRgba(9, 9, 9, 128));
    // Sounds[1] becomes the 11-byte SoundTorrent item; the empty Sounds[8] still gets a
    // SoundMediaNotFound item of size 0.
    d.Sounds[1] = QByteArray("ID3 torrent");
    d.Sounds[8] = QByteArray();
    // é and € each take a single byte in Windows-1252, which the check on the finished index looks
    // for.
    d.Comments = QStringLiteral("caf\u00e9 \u20ac");
    QByteArray index;
    // index receives the index as bytes before scrambling, so it can be compared both with the
    // expected lines and with block A of the file.
    const QByteArray file = BuildThemeFile(d, &index);

    QStringList expected = {QStringLiteral("// #Sorvane 2 Theme File#"),
                            QStringLiteral("<themedata>"),
                            QStringLiteral(" <themefilename>Night</themefilename>"),
                            QStringLiteral(" <themeversion>3</themeversion>"),
                            QStringLiteral(" <themeauthor>author</themeauthor>"),
                            QStringLiteral(" <themeauthorID>0</themeauthorID>"),
                            QStringLiteral(" <comments>caf\u00e9 \u20ac</comments>"),
                            QStringLiteral(" <makerversion>29016</makerversion>"),
                            QStringLiteral("</themedata>"),
                            QStringLiteral("<files>")};
    // item appends " <key>offset|size</key>" and moves offset on by size, so each item starts
    // where the previous one ended. A first button of 70 bytes lies at 0|70 and the next starts at
    // 70. At the end, offset is the size of block B.
    qint64 offset = 0;
    const auto item = [&](const char* key, qint64 size) {
        expected << QStringLiteral(" <%1>%2|%3</%1>").arg(QLatin1String(key)).arg(offset).arg(size);
        offset += size;
    };
    // Item sizes come from saving each button as PNG the same way, so this expects the builder to
    // store the bytes QImage::save gives unchanged.
    for (size_t i = 0; i < 31; ++i) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        d.Buttons[i].save(&b, "PNG");
        item(ThemeButtonItemKeys[i], b.data().size());
    }
    // The excluded pictures 1 and 3 get no line at all, not a size-0 one.
    for (size_t i : {size_t(0), size_t(2)}) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        d.Pictures[i].save(&b, "PNG");
        item(ThemePictureItemKeys[i], b.data().size());
    }
    // 11 is the length of "ID3 torrent"; the sounds come after the pictures in block B.
    item("SoundTorrent", 11);
    item("SoundMediaNotFound", 0);
    // Booleans are written as "True" or "False", matching the reader, which takes only "True" as
    // true.
    expected << QStringLiteral("</files>") << QStringLiteral("<themesettings>")
             << QStringLiteral(" <themetype>2</themetype>")
             << QStringLiteral(" <forcetransparentlist>False</forcetransparentlist>")
             << QStringLiteral(" <listalpha>200</listalpha>")
             << QStringLiteral(" <custommainpic>True</custommainpic>")
             << QStringLiteral(" <customsettingspic>False</customsettingspic>")
             << QStringLiteral(" <customschedulepic>True</customschedulepic>")
             << QStringLiteral(" <customtraypic>False</customtraypic>")
             << QStringLiteral(" <AlphaColor>16711935</AlphaColor>")
             << QStringLiteral(" <DisableGlowingText>False</DisableGlowingText>")
             << QStringLiteral("</themesettings>") << QStringLiteral("<themedata2>");
    // The values come from ThemeBoundsText itself, so this pins the key order and the line layout
    // rather than the number format.
    for (size_t i = 0; i < 12; ++i)
        expected << QStringLiteral(" <%1>%2</%1>")
                        .arg(QLatin1String(ThemeBoundsKeys[i]), ThemeBoundsText(d.Bounds[i]));
    // cheight is written before cwidth.
    expected << QStringLiteral(" <cheight>480</cheight>") << QStringLiteral(" <cwidth>640</cwidth>");
    expected << QStringLiteral(" <LoginLabelLoc>0,3,100,15</LoginLabelLoc>")
             << QStringLiteral(" <ButtonsLabelLoc>7,3,100,15</ButtonsLabelLoc>")
             << QStringLiteral(" <StatusLabelLoc>14,3,100,15</StatusLabelLoc>")
             << QStringLiteral(" <ScheduleLabelLoc>21,3,100,15</ScheduleLabelLoc>");
    for (const char* k : ThemeLabelFontKeys)
        expected << QStringLiteral(" <%1>0,8,Tahoma,#</%1>").arg(QLatin1String(k));
    expected << QStringLiteral("</themedata2>");

    // The lines are joined with CR LF, and one more CR LF is added because the last line ends in
    // one too.
    EXPECT_EQ(decodeCp1252(index), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(index.count("\r\n"), expected.size()) << "every line, the last one too, ends in CR LF";
    EXPECT_TRUE(index.contains("caf\xe9 \x80")) << "single-byte Windows-1252 text";
    EXPECT_EQ(blockAText(file), decodeCp1252(index)) << "block A is the index, scrambled";
    // The file is the 4-byte length prefix, then the index as block A, then the items as block B,
    // whose total size is the final offset.
    EXPECT_EQ(file.size(), 4 + index.size() + offset) << "block B holds exactly the items";
}

// Every text the editor writes reads back unchanged, whatever markup or separators it holds:
// tags of its own key, of its section and of other keys, CDATA markers, references, commas in
// font names, line breaks, characters outside the index's Windows-1252 (Japanese comments and
// names), an empty face name. Generated combinations, and the cases found in use.
TEST(ThemeContainer, EveryTextReadsBackUnchanged) {
    // These are fragments that could confuse a reader of the index: this format's own tags, CDATA
    // markers, entity and character references, separators of item, bounds and font values, line
    // breaks, and characters Windows-1252 cannot hold.
    const QStringList pieces = {"a",           "Z",          " ",        ",",           "|",      "<",
                                ">",           "&",          "&amp;",    "&lt;",        "]",      "]]>",
                                "<![CDATA[",   "<![CDATA[]]>", "</themedata>", "<themedata>", "<comments>",
                                "</comments>", "<files>",    "</themedata2>", "<b>",     "/",      "!",
                                "#",           "fsBold",     "\u00e9",   "\u20ac",     "\t",    "\"",
                                "'",           "0",          "-1",       "日本",        "\u0081", "&#12354;",
                                "\r\n",        "\n",         "\r",       QString::fromUtf16(u"\U0001F600")};
    // A fixed seed makes the 300 generated cases the same on every run, so any failure can be
    // repeated.
    QRandomGenerator random(36);
    // bounded(8) gives 0 to 7 pieces, so empty texts come up as well.
    const auto generated = [&] {
        QString v;
        for (int n = int(random.bounded(8)); n > 0; --n)
            v += pieces[random.bounded(int(pieces.size()))];
        return v;
    };
    struct Texts {
        QString name, version, author, comments, font;
    };
    QList<Texts> cases = {
        {"Night", "1", "<comments>Z</comments>", "see </themedata> here", "Sans, Condensed"},
        {"a<b", "]]>", "<![CDATA[x]]>", "<![CDATA[]]>&lt;", ",Lead, and trail,"},
        {"", "", "&amp;", "<themedata2></themedata2>", "Tahoma"},
        {"Yoru", "1.2", "作者さん", "日本語のコメント\r\n二行目", ""},
        {"Noto", "", "", "", "メイリオ"},
    };
    for (int i = 0; i < 300; ++i) {
        // A face name never starts or ends with a blank (font texts are trimmed); it may be empty.
        cases.append({generated(), generated(), generated(), generated(), generated().trimmed()});
    }
    for (const Texts& c : cases) {
        ThemeDesign d = design(1);
        d.FileName = c.name;
        d.Version = c.version;
        d.Author = c.author;
        d.Comments = c.comments;
        // Each label font gets its own size and style bits from its index and colour 255, so a
        // font read into another key's slot would show.
        for (size_t k = 0; k < d.LabelFonts.size(); ++k)
            d.LabelFonts[k] = ThemeFont{c.font, 8 + int(k), 255, quint8(k)};
        ThemeContainer t;
        ASSERT_EQ(t.read(BuildThemeFile(d)), ThemeReadError::None) << c.comments.toStdString();
        ThemeDesign back = design(1);
        ReadThemeDesign(t, back);
        const std::string what = (c.name + " | " + c.version + " | " + c.author + " | " + c.comments).toStdString();
        EXPECT_EQ(back.FileName, d.FileName) << what;
        EXPECT_EQ(back.Version, d.Version) << what;
        EXPECT_EQ(back.Author, d.Author) << what;
        EXPECT_EQ(back.Comments, d.Comments) << what;
        EXPECT_EQ(back.LabelFonts, d.LabelFonts) << c.font.toStdString();
        EXPECT_EQ(back.Bounds, d.Bounds) << what;
        // ThemeType comes from the themesettings section written after the themedata texts, so
        // reading 1 shows those texts did not break the parse of what follows.
        EXPECT_EQ(back.ThemeType, 1) << what;
    }
}

// Values without markup are written as they always were, so that readers of older files read
// what they read before.
TEST(ThemeContainer, PlainValuesAreWrittenAsTheyStand) {
    // The comment holds >, &, <, brackets, | and a comma, and the checks below expect them in the
    // index exactly as given, with no escaping.
    ThemeDesign d = design(1);
    d.Comments = QStringLiteral("x > y & a < b [c] |, ok");
    d.LabelFonts[0] = ThemeFont{QStringLiteral("Segoe UI"), 10, 16711680, fsBold};
    QByteArray index;
    BuildThemeFile(d, &index);
    const QString text = decodeCp1252(index);
    // Matching the CR LF on both sides shows the value sits alone on its own line, untouched.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n <comments>x > y & a < b [c] |, ok</comments>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" <LoginLabelFont>16711680,10,Segoe UI,fsBold</LoginLabelFont>")));
}

// For each theme type, a design with every picture, two sounds and a custom font is built, read
// back with ReadThemeDesign and compared field by field.
TEST(ThemeContainer, RoundTripKeepsEverything) {
    for (int type : {0, 1, 2}) {
        ThemeDesign d = design(type);
        d.IncludePictures = {true, true, true, true};
        d.Pictures[0] = filled(3, 2, qRgba(10, 20, 30, 255));
        d.Pictures[1] = filled(8, 5, qRgba(40, 50, 60, 255));
        d.Pictures[2] = filled(2, 2, qRgba(70, 80, 90, 100));
        d.Pictures[3] = filled(1, 4, qRgba(0, 0, 0, 0));
        // The length 10 is given so the embedded NUL is kept: 4 bytes, then the 6 of " login".
        d.Sounds[0] = QByteArray("\xff\xfb\x90\x00 login", 10);
        // 300 bytes of 0xff are followed by 5 NULs, so the item's size must keep the trailing zero
        // bytes exactly.
        d.Sounds[5] = QByteArray(300, '\xff') + QByteArray(5, '\0');
        d.ForceTransparentList = true;
        d.DisableGlowingText = true;
        d.LabelFonts[2] = ThemeFont{QStringLiteral("Segoe UI"), 10, 16711680, fsBold | fsUnderline};
        const QByteArray file = BuildThemeFile(d);

        ThemeContainer t;
        ASSERT_EQ(t.read(file), ThemeReadError::None) << type;
        ThemeDesign back;
        // Buttons are cleared to null images first, so the 1 x 1 sizes checked below can only come
        // from the file.
        back.Buttons.fill(QImage());
        ReadThemeDesign(t, back);
        EXPECT_EQ(back.FileName, d.FileName);
        EXPECT_EQ(back.Version, d.Version);
        EXPECT_EQ(back.Author, d.Author);
        EXPECT_EQ(back.Comments, d.Comments);
        EXPECT_EQ(back.ThemeType, type);
        EXPECT_TRUE(back.ForceTransparentList);
        EXPECT_TRUE(back.DisableGlowingText);
        EXPECT_EQ(back.ListAlpha, 200);
        EXPECT_EQ(back.AlphaColor, d.AlphaColor);
        EXPECT_EQ(back.Bounds, d.Bounds);
        EXPECT_EQ(back.CWidth, 640);
        EXPECT_EQ(back.CHeight, 480);
        EXPECT_EQ(back.LabelBounds, d.LabelBounds);
        EXPECT_EQ(back.LabelFonts, d.LabelFonts);
        EXPECT_EQ(back.IncludePictures, d.IncludePictures);
        // Each of the 31 buttons comes back in its own item, pixel for pixel.
        for (size_t i = 0; i < 31; ++i) {
            ASSERT_EQ(back.Buttons[i].size(), QSize(1, 1)) << ThemeButtonItemKeys[i];
            EXPECT_EQ(back.Buttons[i].pixel(0, 0), d.Buttons[i].pixel(0, 0)) << ThemeButtonItemKeys[i];
        }
        for (size_t i = 0; i < 4; ++i) {
            // Type 0 leaves the main picture out even though IncludePictures asks for it, and the
            // file then has no MainPicture item.
            if (i == 0 && type == 0) {
                EXPECT_TRUE(back.Pictures[0].isNull()) << "a type-0 theme holds no main picture";
                EXPECT_FALSE(t.item(QStringLiteral("MainPicture")));
                continue;
            }
            // Both sides are converted to ARGB32, so only the pixels are compared, not whatever
            // format the PNG decoder picked.
            EXPECT_EQ(back.Pictures[i].convertToFormat(QImage::Format_ARGB32),
                      d.Pictures[i].convertToFormat(QImage::Format_ARGB32))
                << ThemePictureItemKeys[i];
        }
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(back.Sounds[i], d.Sounds[i]) << ThemeSoundItemKeys[i];
    }
}

// Neither the header text nor the PNG signature may appear anywhere in the built file, so both
// blocks must be scrambled.
TEST(ThemeContainer, ScrambledBlocksHideTheText) {
    const QByteArray file = BuildThemeFile(design());
    EXPECT_FALSE(file.contains("Sorvane")) << "the index is not stored in the clear";
    EXPECT_FALSE(file.contains("PNG")) << "nor are the pictures";
}

// Points the global ThemesFolder at a temporary directory with a trailing '/' for each test, and
// puts the old value back in TearDown. dialogs records the messages shown, so the test can count
// them and read their text.
class ExtractThemeItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldFolder = ThemesFolder;
        ThemesFolder = dir.path() + "/";
    }
    void TearDown() override { ThemesFolder = oldFolder; }
    TestUtil::TempDir dir;
    QString oldFolder;
    ScriptedDialogs dialogs;
};

// ExtractThemeItem copies one item of a named theme into a device. A size-0 or absent item gives
// false silently. Each damaged or missing file shows "Theme error <n>: <name>", except an empty
// file, which fails with no message.
TEST_F(ExtractThemeItemTest, CopiesAnItemOrSaysWhyNot) {
    ThemeDesign d = design(1);
    d.IncludePictures[0] = true;
    d.Pictures[0] = filled(5, 4, qRgba(1, 2, 3, 255));
    // An empty sound here makes SoundError a size-0 item.
    d.Sounds[2] = QByteArray();
    const QByteArray good = BuildThemeFile(d);
    dir.write("Good.sorv2theme", good);
    dir.write("Empty.sorv2theme", QByteArray());
    // Zero and Short are the N = 0 and N = file size - 3 cases of the first test.
    dir.write("Zero.sorv2theme", le32(0) + good.mid(4));
    dir.write("Short.sorv2theme", le32(qint32(good.size()) - 3) + good.mid(4));
    QByteArray emptyLine = "\r\n";
    // Block A is just "\r\n" and there is no data block: the file is readable but has no header.
    dir.write("NoHeader.sorv2theme", container(2, emptyLine, {}));

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_TRUE(ExtractThemeItem(QStringLiteral("Good"), QStringLiteral("MainPicture"), out));
    EXPECT_EQ(out.pos(), 0) << "rewound";
    // The rewound buffer decodes as the 5 x 4 PNG that was stored.
    EXPECT_EQ(QImage::fromData(out.data(), "PNG").size(), QSize(5, 4));
    QBuffer none;
    none.open(QIODevice::ReadWrite);
    EXPECT_FALSE(ExtractThemeItem(QStringLiteral("Good"), QStringLiteral("SoundError"), none)) << "size 0";
    EXPECT_FALSE(ExtractThemeItem(QStringLiteral("Good"), QStringLiteral("TrayPicture"), none)) << "absent";
    // Neither false result above showed a dialog.
    EXPECT_EQ(dialogs.count(), 0);

    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"Missing", "Theme error 1: Missing"},
                 {"Zero", "Theme error 2: Zero"},
                 {"Short", "Theme error 3: Short"},
                 {"NoHeader", "Theme error 5: NoHeader"},
                 {"Empty", nullptr}};
    // Counting dialogs before each case lets each check see only the dialog for its own file;
    // "Missing" has no file at all and gives error 1.
    for (const Case& c : cases) {
        const int before = dialogs.count();
        EXPECT_FALSE(ExtractThemeItem(QString::fromLatin1(c.name), QStringLiteral("MainPicture"), none))
            << c.name;
        if (c.message) {
            ASSERT_EQ(dialogs.count(), before + 1) << c.name;
            EXPECT_EQ(dialogs.asked().last().text, QString::fromLatin1(c.message));
        } else {
            EXPECT_EQ(dialogs.count(), before) << "an empty file fails silently";
        }
    }
}
