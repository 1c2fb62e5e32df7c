// The line-based XML store: its reader finds nodes and items by plain text search, and its
// writer must produce files that read back, byte for byte as the stored caches expect.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "core/LibraryXML2.h"
#include "core/libunit.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "XmlWriterReference.h"

namespace {

// One node-reading case: the document, the node name and the expected inner text of each node. The
// name labels the case in test names and failure output.
struct NodeCase {
    const char* name;
    QString document;
    QString node;
    QStringList texts; // inner text of every node found, in order
};

// gtest calls PrintTo to show a parameter in failure messages; printing only the name keeps them
// short.
void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

class NodeReading : public ::testing::TestWithParam<NodeCase> {};

// SetMainNode records a start and an end for every node. LoadNode counts from 1 and copies the
// inner text into NodeData.
TEST_P(NodeReading, FindsNodesInDocumentOrder) {
    const NodeCase& c = GetParam();
    TLibXML2 xml;
    xml.Data = c.document;
    xml.SetMainNode(c.node);
    ASSERT_EQ(xml.Nodes, quint32(c.texts.size()));
    ASSERT_EQ(xml.NodeLocsStart.size(), c.texts.size());
    ASSERT_EQ(xml.NodeLocsEnd.size(), c.texts.size());
    for (int i = 0; i < c.texts.size(); ++i) {
        ASSERT_TRUE(xml.LoadNode(i + 1));
        EXPECT_EQ(xml.NodeData, c.texts[i]) << "node " << i + 1;
    }
}

// An unclosed node counts as one node with empty text and ends the scan, so a later "<a>" after it
// is never counted. Only an exact "<a>" opens a node. A node ends at the first "</a>", so a nested
// node's opening tag becomes part of the outer text.
INSTANTIATE_TEST_SUITE_P(
    Store, NodeReading,
    ::testing::Values(NodeCase{"TwoNodes", "<a>1</a>\r\n<a>2</a>\r\n", "a", {"1", "2"}},
                      NodeCase{"SecondUnclosed", "<a>1</a>\r\n<a>2\r\n", "a", {"1", ""}},
                      NodeCase{"FirstUnclosedHidesLater", "<a>1<a>2", "a", {""}},
                      NodeCase{"UnclosedAtVeryEnd", "<a>", "a", {""}},
                      NodeCase{"NodeNamesAreCaseSensitive", "<A>1</A>", "a", {}},
                      NodeCase{"AttributesAreNotTheOpeningTag", "<a>1</a><a id=\"2\">2</a>", "a", {"1"}},
                      NodeCase{"EmptyNode", "<a></a><a>x</a>", "a", {"", "x"}},
                      NodeCase{"NestedSameNameBelongsToParent", "<a><a>x</a></a>", "a", {"<a>x"}},
                      NodeCase{"EmptyDocument", "", "a", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Passing true trims spaces and control characters at both ends. An unclosed node is marked
// UnclosedNode and reads as empty. Index 0 and indexes past the count give an empty text.
TEST(Store, GetNodeDataTrimsControlCharactersOnRequestAndClampsNumbers) {
    TLibXML2 xml;
    xml.Data = "<a>\r\n\t x y \r\n</a><a>z";
    xml.SetMainNode("a");
    EXPECT_EQ(xml.GetNodeData(1, true), "x y");
    EXPECT_EQ(xml.GetNodeData(1, false), "\r\n\t x y \r\n");
    EXPECT_EQ(xml.GetNodeData(2, true), "");
    EXPECT_EQ(xml.NodeLocsEnd[1], TLibXML2::UnclosedNode);
    EXPECT_EQ(xml.GetNodeData(0, false), "");
    EXPECT_EQ(xml.GetNodeData(3, false), "");
}

TEST(Store, LoadNodeOutOfRangeKeepsNodeData) {
    TLibXML2 xml;
    xml.Data = "<a>1</a><a>2</a>";
    xml.SetMainNode("a");
    ASSERT_TRUE(xml.LoadNode(2));
    EXPECT_FALSE(xml.LoadNode(0));
    EXPECT_FALSE(xml.LoadNode(3));
    EXPECT_EQ(xml.NodeData, "2");
    xml.ClearData(); // clearing the document keeps the node text...
    EXPECT_EQ(xml.NodeData, "2");
    EXPECT_EQ(xml.Nodes, 0u);
    EXPECT_EQ(xml.GetItem("x"), ""); // ...but items of an empty document are empty
    // SetMainNode on emptied Data must drop the node locations of the earlier call as well as the
    // count.
    xml.Data = "<a>1</a>";
    xml.SetMainNode("a");
    xml.Data.clear();
    xml.SetMainNode("a");
    EXPECT_EQ(xml.Nodes, 0u);
    EXPECT_TRUE(xml.NodeLocsStart.isEmpty() && xml.NodeLocsEnd.isEmpty());
}

// Whatever a lookup derives from the node text must follow every change to NodeData, with and
// without an item order. That includes a new text of the same length, assignment by a caller, and
// edits of single characters.
TEST(Store, ItemLookupsFollowEveryChangeOfTheNodeText) {
    for (const QStringList& order : {QStringList(), QStringList{"t"}}) {
        TLibXML2 xml;
        xml.SetItemOrder(order);
        xml.Data = "<n><t>1</t></n><n><t>2</t></n><n><t>3</t></n><n>";
        xml.SetMainNode("n");
        ASSERT_TRUE(xml.LoadNode(1));
        EXPECT_EQ(xml.GetItem("T"), "1");
        EXPECT_EQ(xml.GetItemCase("t"), "1");
        ASSERT_TRUE(xml.LoadNode(2)); // same length, other text
        EXPECT_EQ(xml.GetItem("T"), "2");
        EXPECT_EQ(xml.GetItemCase("t"), "2");
        const QString kept = xml.NodeData; // a copy a caller keeps stays as it was
        ASSERT_TRUE(xml.LoadNode(3));
        EXPECT_EQ(kept, "<t>2</t>");
        EXPECT_EQ(xml.GetItemCase("t"), "3");
        xml.NodeData = "<t>3</t>"; // callers may set the node text themselves
        EXPECT_EQ(xml.GetItem("T"), "3");
        xml.NodeData[3] = '4'; // or change it in place
        EXPECT_EQ(xml.GetItem("T"), "4");
        EXPECT_EQ(xml.GetItemCase("t"), "4");
        ASSERT_TRUE(xml.LoadNode(1));
        xml.NodeData[3] = '5'; // also right after a node is loaded
        EXPECT_EQ(xml.GetItemCase("t"), "5");
        ASSERT_TRUE(xml.LoadNode(4)); // unclosed: empty, nothing left of the node before
        EXPECT_TRUE(xml.NodeData.isNull());
        EXPECT_EQ(xml.GetItem("t"), "");
        EXPECT_EQ(xml.GetItemIntCase("t"), 0);
    }
}

// One item case: the node's inner text, the item name asked for, and the results expected from
// GetItem and GetItemCase.
struct ItemCase {
    const char* name;
    QString nodeText;
    QString item;
    QString ignoringCase; // GetItem
    QString exact;        // GetItemCase
};

void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemReading : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemReading, ReadsChildValues) {
    const ItemCase& c = GetParam();
    // Searched, and walked along an item order that names the item among others.
    for (const QStringList& order : {QStringList(), QStringList{"x", c.item, "title2", "t2"}}) {
        TLibXML2 xml;
        xml.SetItemOrder(order);
        xml.Data = "<n>" + c.nodeText + "</n>";
        xml.SetMainNode("n");
        ASSERT_TRUE(xml.LoadNode(1));
        EXPECT_EQ(xml.GetItem(c.item), c.ignoringCase) << order.join(',').toStdString();
        EXPECT_EQ(xml.GetItemCase(c.item), c.exact) << order.join(',').toStdString();
    }
}

// GetItem ignores case in tags but returns the value unchanged, while GetItemCase needs both tags
// in the asked case. A CDATA wrapper is removed only around the first section. An empty CDATA at
// the start marks the escaped form, in which "&lt;" and "&amp;" are decoded once. Comments are not
// skipped, and the first occurrence in the text wins even inside another item.
INSTANTIATE_TEST_SUITE_P(
    Store, ItemReading,
    ::testing::Values(
        ItemCase{"Plain", "<title>Foo &amp; Bar</title>", "title", "Foo &amp; Bar", "Foo &amp; Bar"},
        ItemCase{"ItemTagIgnoresCaseValueKeepsIt", "<title>MiXed</title>", "TITLE", "MiXed", ""},
        ItemCase{"CapitalTagsInDocument", "<Title>v</TITLE>", "title", "v", ""},
        ItemCase{"CData", "<t><![CDATA[x < y & z]]></t>", "t", "x < y & z", "x < y & z"},
        ItemCase{"EmptyCData", "<t><![CDATA[]]></t>", "t", "", ""},
        ItemCase{"Missing", "<t>1</t>", "u", "", ""}, ItemCase{"Unclosed", "<t>1", "t", "", ""},
        ItemCase{"FirstOccurrenceWinsEvenNested", "<sub><id>1</id></sub><id>2</id>", "id", "1", "1"},
        ItemCase{"MultiLine", "<t>a\r\nb</t>", "t", "a\r\nb", "a\r\nb"},
        ItemCase{"OtherNamesWithTheSameStart", "<tit>a</tit><title2>b</title2><title>c</title>", "title", "c", "c"},
        ItemCase{"LessThanInAnEarlierValue", "<a>1 < 2</a><t>v</t>", "t", "v", "v"},
        ItemCase{"NameHoldingAClosingBracket", "<A>B>x</a>b>", "a>b", "x", ""},
        ItemCase{"RepeatedFirstWins", "<t>1</t>\r\n<t>2</t>", "t", "1", "1"},
        ItemCase{"OutOfOrder", "<t2>b</t2><x>a</x><t>c</t>", "t", "c", "c"},
        ItemCase{"ClosedInOtherCase", "<x>a</x><t>v</T>", "t", "v", ""},
        ItemCase{"OpenedInOtherCaseBeforeExact", "<T>1</T><t>2</t>", "t", "1", "2"},
        ItemCase{"CDataWithBracketInside", "<t><![CDATA[a]b]]></t>", "t", "a]b", "a]b"},
        ItemCase{"TextBeforeCData", "<t>x<![CDATA[y]]></t>", "t", "xy", "xy"},
        ItemCase{"TwoCDataSections", "<t><![CDATA[a]]><![CDATA[b]]></t>", "t", "a<![CDATA[b]]>", "a<![CDATA[b]]>"},
        ItemCase{"EscapedForm", "<t><![CDATA[]]>a&lt;/t&gt; &amp;amp;</t>", "t", "a</t&gt; &amp;", "a</t&gt; &amp;"},
        ItemCase{"CommentBetweenItems", "<x>1</x><!-- <t>0</t> --><t>2</t>", "t", "0", "0"},
        ItemCase{"NestedInAnEarlierItem", "<x><t>1</t></x><t>2</t>", "t", "1", "1"},
        ItemCase{"OpeningTagWithoutEnd", "<x>1</x><t", "t", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// GetItemInt is 32-bit and gives 0 on overflow, on trailing characters or on a lone "-". "$" and
// "0x" mark hex, and a CDATA wrapper is removed first. GetItemInt64Case("V") always gives 0
// because the document's tag is a lower-case "v".
TEST(Store, NumberLookups) {
    struct Case {
        QString text;
        int asInt;
        qint64 asInt64;
    };
    const Case cases[] = {{"-", 0, 0},
                          {"", 0, 0},
                          {"5x", 0, 0},
                          {"-5", -5, -5},
                          {"$1F", 31, 31},
                          {"0x1F", 31, 31},
                          {"2147483647", 2147483647, 2147483647},
                          {"2147483648", 0, 2147483648LL},
                          {"-9223372036854775808", 0, std::numeric_limits<qint64>::min()},
                          {"9223372036854775808", 0, 0},
                          {"<![CDATA[7]]>", 7, 7},
                          {"<![CDATA[]]>", 0, 0}};
    for (const Case& c : cases) {
        TLibXML2 xml;
        xml.Data = "<n><v>" + c.text + "</v></n>";
        xml.SetMainNode("n");
        ASSERT_TRUE(xml.LoadNode(1));
        EXPECT_EQ(xml.GetItemInt("V"), c.asInt) << c.text.toStdString();
        EXPECT_EQ(xml.GetItemInt64("V"), c.asInt64) << c.text.toStdString();
        EXPECT_EQ(xml.GetItemIntCase("v"), c.asInt) << c.text.toStdString();
        EXPECT_EQ(xml.GetItemInt64Case("V"), 0) << c.text.toStdString();
    }
}

// The arguments are the text, the item and the node. The item name ignores case, and two nodes or
// none give an empty result.
TEST(Store, ReadSingleItemNeedsExactlyOneNode) {
    EXPECT_EQ(ReadSingleItem("<s><Multi>1</Multi></s>", "multi", "s"), "1");
    EXPECT_EQ(ReadSingleItem("<s><m>1</m></s><s><m>2</m></s>", "m", "s"), "");
    EXPECT_EQ(ReadSingleItem("<t><m>1</m></t>", "m", "s"), "");
}

// One loading case: the raw file bytes and the text Data must hold afterwards.
struct FileCase {
    const char* name;
    QByteArray bytes;
    QString data;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class FileLoading : public ::testing::TestWithParam<FileCase> {};

// Loading decodes the file and ends every line with CR LF.
TEST_P(FileLoading, DecodesAndJoinsLinesWithCrLf) {
    TestUtil::TempDir dir;
    TLibXML2 xml(dir.write("f.xml", GetParam().bytes));
    EXPECT_EQ(xml.Data, GetParam().data);
}

// A BOM selects UTF-8, UTF-16LE or UTF-16BE and is not kept in Data. Without one, valid UTF-8 is
// read as UTF-8 and other bytes as Windows-1252. Each LF, lone CR or CR LF becomes CR LF, a last
// line without a break gets one, and an empty file stays empty.
INSTANTIATE_TEST_SUITE_P(
    Store, FileLoading,
    ::testing::Values(FileCase{"Utf8Bom", "\xEF\xBB\xBF<a>\xC3\xA9</a>\r\n",
                               QString::fromUtf8("<a>\xC3\xA9</a>\r\n")},
                      FileCase{"Utf16LeBom", QByteArray("\xFF\xFE<\0a\0>\0\r\0\n\0", 12), "<a>\r\n"},
                      FileCase{"Utf16BeBom", QByteArray("\xFE\xFF\0<\0a\0>", 8), "<a>\r\n"},
                      FileCase{"Utf8WithoutBom", "\xE6\x97\xA5", QString::fromUtf8("\xE6\x97\xA5\r\n")},
                      FileCase{"Windows1252", "\x93x\x94 \xE9",
                               QString::fromUtf8("\xE2\x80\x9Cx\xE2\x80\x9D \xC3\xA9\r\n")},
                      FileCase{"MixedLineBreaks", "a\nb\rc\r\n\r\nd", "a\r\nb\r\nc\r\n\r\nd\r\n"},
                      FileCase{"LeadingLineFeed", "\na\r\n", "\r\na\r\n"},
                      FileCase{"LoneCarriageReturnAmongCrLf", "a\rb\r\n", "a\r\nb\r\n"},
                      FileCase{"CrLfWithoutFinalBreak", "a\r\nb", "a\r\nb\r\n"}, FileCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading keeps a text whose breaks are all CR LF as it is and rebuilds any other: texts made of
// few characters put lone CRs and LFs at every place of the blocks the check looks at.
TEST(Store, LoadedLinesEndInCrLfWhateverBreaksTheFileHas) {
    // The reference rule: each CR, LF or CR LF ends a line and each line is written back with CR
    // LF, including a last line without a break. The generated bytes are all ASCII, so Latin-1
    // decoding matches the loader's.
    const auto plain = [](const QByteArray& bytes) {
        QString out;
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') continue;
            out += QString::fromLatin1(bytes.mid(start, i - start)) + "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
        if (start < bytes.size()) out += QString::fromLatin1(bytes.mid(start)) + "\r\n";
        return out;
    };
    TestUtil::TempDir dir;
    quint32 seed = 777;
    // The same generator as in the other randomized tests, giving 15 bits per draw.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes;
        const char* pieces[] = {"ab", "\r\n", "x", "\r\n"};
        for (int i = int(next() % 30); i > 0; --i) bytes += pieces[next() % 4];
        if (next() % 2) bytes += "\r\n";
        // Mostly a single character somewhere turned into a break spoils an all-CR-LF text.
        for (int i = int(next() % 3); i > 0 && !bytes.isEmpty(); --i)
            bytes[int(next() % bytes.size())] = next() % 2 ? '\r' : '\n';
        // The same file name is rewritten each round, and the folder lives only as long as the
        // test.
        TLibXML2 xml(dir.write("f.xml", bytes));
        EXPECT_EQ(xml.Data, plain(bytes)) << bytes.toPercentEncoding().toStdString();
    }
}

// A missing file, a missing folder, a folder and an empty path must each clear the old Data rather
// than leave it, and must give no nodes.
TEST(Store, MissingFileOrFolderReadsAsEmptyDocument) {
    TestUtil::TempDir dir;
    for (const QString& path :
         {dir.file("missing.xml"), dir.file("no/such/folder.xml"), dir.path(), QString()}) {
        TLibXML2 xml;
        xml.Data = "old";
        xml.LoadFromFile(path);
        EXPECT_EQ(xml.Data, "") << path.toStdString();
        xml.SetMainNode("a");
        EXPECT_EQ(xml.Nodes, 0u);
    }
}

// LoadFromStream reads from the start even after the stream was read to its end. With UTF-8 named
// explicitly the BOM stays as U+FEFF, and no CR LF is appended.
TEST(Store, StreamAndListLoading) {
    QByteArray bytes("\xEF\xBB\xBF<a>1</a>");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.readAll(); // the store rewinds the stream itself
    TLibXML2 xml;
    xml.LoadFromStream(buffer, QStringConverter::Utf8);
    EXPECT_EQ(xml.Data, QString(QChar(0xFEFF)) + "<a>1</a>");

    // AssignTS puts CR LF after every line, including the last, and an empty list gives an empty
    // text.
    xml.AssignTS({"<a>", "x", "</a>"});
    EXPECT_EQ(xml.Data, "<a>\r\nx\r\n</a>\r\n");
    xml.AssignTS({});
    EXPECT_EQ(xml.Data, "");
}

// Fixed writer calls cover comments, CDATA and plain values, negative 32- and 64-bit numbers and
// free data. The UTF-8 save must equal the stored file byte for byte.
TEST(Store, WriterSequenceMatchesGoldenFile) {
    TestUtil::TempDir dir;
    TLibXML2 xml;
    xml.WNew();
    xml.WOpenNode("root", "");
    xml.WOpenSubNode("e", "");
    xml.WAddChild("t", "x", "", true);
    xml.WAddChildInt("n", 0);
    xml.WCloseSubNode("e");
    xml.WCloseNode("root");
    xml.WOpenNode("more", "cache");
    xml.WOpenSubNode("e", "one entry");
    xml.WAddChild("empty", "", "", true);
    xml.WAddChild("raw", "a < b & \"c\"");
    xml.WAddChild("note", "two\r\nlines", "multi", false);
    xml.WAddChildInt("flag", -7, "", true);
    xml.WAddChildInt64("big", -9000000000LL);
    xml.WCloseSubNode("e");
    xml.WAddData("plain text");
    xml.WCloseNode("more");
    const QString path = dir.file("sub/folder/golden.xml"); // missing folders are created
    ASSERT_TRUE(xml.WSave(path, "", QStringConverter::Utf8));
    EXPECT_EQ(TestUtil::readAll(path),
              TestUtil::readAll(TestUtil::sourceDir() + "/tests/core/data/writer_golden.xml"));

    // Saved as UTF-16LE with a header, the file must begin with the BOM FF FE and the header's
    // "<?", and must end with ">" and CR LF.
    ASSERT_TRUE(xml.WSave(path, "<?xml version=\"1.0\"?>", QStringConverter::Utf16LE));
    const QByteArray utf16 = TestUtil::readAll(path);
    EXPECT_TRUE(utf16.startsWith(QByteArray("\xFF\xFE<\0?\0", 6)));
    EXPECT_TRUE(utf16.endsWith(QByteArray(">\0\r\0\n\0", 6)));
}

// Values holding item markup, closing tags of the node, CDATA markers or escape forms are written
// plain and as CDATA. Each must read back unchanged and leave the following "after" item readable,
// and the node count shows that no value opened or closed a node.
TEST(Store, WrittenValuesReadBackThroughAFile) {
    const QStringList values = {"plain",        "a</t>b then more", "a</T>b",       "x]]>y", "<![CDATA[z",
                                "<![CDATA[]]>", "<![CDATA[q]]>",    "two\r\nlines", "",      "  blanks  ",
                                // markup of the other items and of the node, and the escape's own forms
                                "<after>3</after>", "</e><e><t>9</t>", "</list>", "&lt;&amp;", "&lt;<",
                                "<![CDATA[]]>&amp;", "<![CDATA[]]><x>"};
    for (const bool cdata : {false, true}) {
        TestUtil::TempDir dir;
        TLibXML2 out;
        out.WNew();
        out.WOpenNode("list");
        for (const QString& v : values) {
            out.WOpenSubNode("e");
            out.WAddChild("t", v, "", cdata);
            out.WAddChildInt("after", 42);
            out.WCloseSubNode("e");
        }
        out.WCloseNode("list");
        ASSERT_TRUE(out.WSave(dir.file("list.xml")));

        TLibXML2 in(dir.file("list.xml"));
        in.SetMainNode("e");
        ASSERT_EQ(in.Nodes, quint32(values.size()));
        for (int i = 0; i < values.size(); ++i) {
            ASSERT_TRUE(in.LoadNode(i + 1));
            EXPECT_EQ(in.GetItem("t"), values[i]) << "cdata " << cdata << ": " << values[i].toStdString();
            EXPECT_EQ(in.GetItemInt("after"), 42) << values[i].toStdString();
        }
    }
}

// The value text of a file that holds one item per line, or a single-byte Windows-1252 text,
// stays on its line and within the code page, and reads back exactly; a reference the escaped
// form never writes (malformed, hexadecimal, beyond the last code point) reads as it stands.
TEST(Store, ValueTextsOfEveryFormReadBack) {
    // For every form the value is put on one item line, and the item after it must still read as
    // 42. The one-line forms must hold no CR or LF, and the code-page form must survive encoding
    // to Windows-1252 and back.
    const QStringList values = {"plain", "", "a\r\nb", "\n", "\r", "x\ry\n", "日本語のコメント", "caf\u00e9 \u20ac\u201a \u0081",
                                QString::fromUtf16(u"grin \U0001F600"), QString::fromUtf16(u"lone \xD800 \xDC00"),
                                "&#10;", "a&#65;<b>", "<![CDATA[]]>&#12354;", "&#;&#x41;&#1114112;&#65&#99999999999;",
                                "</k><after>7</after>", "]]>", "<<k>"};
    for (const ItemValueForm form : {ItemValueForm::AnyText, ItemValueForm::OneLine, ItemValueForm::OneLineCp1252}) {
        for (const QString& v : values) {
            const QString line = " <k>" + ItemValueText(v, form) + "</k>";
            if (form != ItemValueForm::AnyText) {
                EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n')) << v.toStdString();
            }
            if (form == ItemValueForm::OneLineCp1252) {
                EXPECT_EQ(decodeCp1252(encodeCp1252(line)), line) << v.toStdString();
            }
            TLibXML2 xml;
            xml.AssignTS({"<n>", line, " <after>42</after>", "</n>"});
            xml.SetMainNode("n");
            ASSERT_TRUE(xml.LoadNode(1));
            EXPECT_EQ(xml.GetItem("k"), v) << int(form) << ": " << v.toStdString();
            EXPECT_EQ(xml.GetItemInt("after"), 42) << v.toStdString();
        }
    }
    // A hand-made escaped value: only well-formed decimal references are read back.
    TLibXML2 xml;
    xml.AssignTS({"<n>", " <k><![CDATA[]]>&#;&#x41;&#1114112;&#65&#99999999999;&#65;&#128512;</k>", "</n>"});
    xml.SetMainNode("n");
    ASSERT_TRUE(xml.LoadNode(1));
    // "&#1114112;" is decimal yet beyond the last code point, so it stays as written, like the
    // malformed and hexadecimal references.
    EXPECT_EQ(xml.GetItem("k"), QString::fromUtf16(u"&#;&#x41;&#1114112;&#65&#99999999999;A\U0001F600"));
    // Values the store writes as they stand keep doing so in every form.
    for (const ItemValueForm form : {ItemValueForm::AnyText, ItemValueForm::OneLine, ItemValueForm::OneLineCp1252})
        for (const QString v : {"plain", "x > y & a < b [c] |, ok", "&#10;", "caf\u00e9"})
            EXPECT_EQ(ItemValueText(v, form), v);
}

// A regular file stands where a folder is needed. The save fails, one dialog names the blocker,
// and the blocker's content is untouched.
TEST(Store, FailedSaveIntoAFileAsFolderShowsMessageAndReturnsFalse) {
    TestUtil::TempDir dir;
    const QString blocker = dir.write("blocker", "not a folder");
    ScriptedDialogs dialogs;
    TLibXML2 xml;
    xml.WAddData("<a>1</a>");
    EXPECT_FALSE(xml.WSave(blocker + "/cache.xml"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.texts().contains("blocker")) << dialogs.texts().toStdString();
    EXPECT_EQ(TestUtil::readAll(blocker), "not a folder");
}

TEST(Store, SaveThatRunsOutOfSpaceKeepsTheOldFile) {
    // A file-size limit makes every write past it fail, for root too, as a full disk would.
    TestUtil::TempDir dir;
    const QByteArray old = "\xEF\xBB\xBF<a>old</a>\r\n";
    const QString path = dir.write("cache.xml", old);
    TLibXML2 xml;
    // 2000 entries produce a document well over the 1024-byte limit set below.
    for (int i = 0; i < 2000; ++i)
        xml.WAddChildInt("entry", i);

    ScriptedDialogs dialogs;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = xml.WSave(path);
    // The limit and the signal handler are restored before any check, so a failing EXPECT cannot
    // leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(dialogs.count(), 1);
    // The old bytes must still be there and no other file may be left in the folder.
    EXPECT_EQ(TestUtil::readAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cache.xml"}); // no temporary left
}


// The reader scans node texts several characters at a time. Its results must equal a plain
// reading of the rules: the first "<name>" (a "<" whose first ">" follows the name), then the
// first "</name>" after it; nodes from the first "<node>" to the first "</node>" after it, the
// next one searched from the node's last inner character. Texts made of few letters put tags
// at every place of the scan's blocks, with many names alike in length or first letter.
QString plainItem(const QString& text, const QString& name) {
    // A tag starts at p only if text[p] is "<" and the first ">" after it comes right after the
    // name. "<abx>" is therefore not a tag for "ab", and "<>" is a tag for the empty name.
    const auto tagAt = [&](qsizetype p, const QString& tag) {
        const qsizetype close = text.indexOf(u'>', p + 1);
        return text[p] == u'<' && close == p + 1 + tag.size() && QStringView(text).mid(p + 1, tag.size()) == tag;
    };
    for (qsizetype p = 0; p < text.size(); ++p) {
        if (!tagAt(p, name)) continue;
        // The value starts after "<", the name and ">": two characters more than the name.
        const qsizetype from = p + name.size() + 2;
        for (qsizetype q = from; q < text.size(); ++q)
            if (tagAt(q, u'/' + name)) return text.mid(from, q - from);
        // An opening tag without a closing tag gives an empty result, and later openings are not
        // tried.
        return {};
    }
    return {};
}

QStringList plainNodes(const QString& data, const QString& node) {
    QStringList texts;
    const QString open = '<' + node + '>', close = "</" + node + '>';
    for (qsizetype p = data.indexOf(open); p >= 0;) {
        const qsizetype start = p + open.size();
        const qsizetype q = data.indexOf(close, start);
        // An unclosed node gives one empty text and ends the list, as the reader's UnclosedNode
        // cases do.
        if (q < 0) {
            texts.append(QString());
            break;
        }
        texts.append(data.mid(start, q - start));
        p = data.indexOf(open, std::max<qsizetype>(q - 1, 0));
    }
    return texts;
}

TEST(Store, ScannedLookupsEqualAPlainReadingOfVariedTexts) {
    // The letters include a space and a CR. The names share first letters or lengths and include
    // an empty name and one with a space.
    const QString letters = "<<>>/ab x\r";
    const QStringList names = {"a", "b", "ab", "ba", "a b", "", "abx"};
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(next() % 70);
        for (int i = 0; i < length; ++i) text += letters[int(next() % letters.size())];
        // Real tags at random places too, or most names would never be found.
        for (int k = int(next() % 4); k > 0; --k) {
            // The last name, "abx", is never inserted as a tag, so it is found only when random
            // letters happen to form it. Two inserts in three are opening tags.
            const QString& name = names[int(next() % (names.size() - 1))];
            text.insert(int(next() % (text.size() + 1)), next() % 3 ? '<' + name + '>' : "</" + name + '>');
        }
        TLibXML2 xml;
        xml.Data = "<n>" + text + "</n>";
        // NodeData is set directly, so the item lookups read this text without any node being
        // loaded.
        xml.NodeData = text;
        for (const QString& name : names) {
            QString expected = plainItem(text, name);
            if (expected.contains('<') || expected.contains(']')) continue; // markers are read apart
            EXPECT_EQ(xml.GetItemCase(name), expected) << text.toStdString() << " | " << name.toStdString();
        }
        for (const QString& node : {QString("a"), QString("ab")}) {
            // Node search runs over the bare text, and each inner text is read back untrimmed
            // through GetNodeData.
            xml.Data = text;
            xml.SetMainNode(node);
            QStringList found;
            for (quint32 i = 1; i <= xml.Nodes; ++i) found.append(xml.GetNodeData(i, false));
            EXPECT_EQ(found, plainNodes(text, node)) << text.toStdString() << " | " << node.toStdString();
        }
    }
}

// Reading along an item order must give what the search gives, whatever the node holds: items
// in the order, out of it, missing, repeated, nested, in other letter case, CDATA sections
// (whole, partial, holding "<" or "]"), the writer's escaped form, comments, stray "<" and ">".
TEST(Store, ItemOrderReadsAsTheSearchDoes) {
    // The first eight pieces feed the bulk of each text. The last five are series_* names that
    // differ from names in the orders by one letter's case or an extra "s".
    const QStringList pieces = {"<id>1</id>", "<title><![CDATA[T]]></title>", "<title>a &amp; b</title>",
                                "<TITLE>C</TITLE>", "<tags>x y</tags>", "<tags>", "</tags>", "<x>7</x>", "<x>",
                                "</x>", "</X>", "<id>", "</id>", "<![CDATA[", "]]>", "<!-- c -->", "\r\n  ", "<",
                                ">", "<>", "v", "<sub><id>9</id></sub>", "<x><![CDATA[a<b]]></x>",
                                "<title><![CDATA[]]>e&lt;f&amp;g</title>", "<id><![CDATA[3]]></id>",
                                "<title><![CDATA[p]q]]></title>", "<!>", "<title></title>",
                                "<series_start>5</series_start>", "<series_status>6</series_status>",
                                "<series_starts>8</series_starts>", "<series_Start>9</series_Start>",
                                "<series_statuS>3</series_statuS>"};
    const QStringList orders[] = {{"id", "title", "tags", "x", "series_start", "series_status"},
                                  {"x", "series_status", "tags", "title", "id", "series_start"},
                                  {"title", "id"},
                                  {"id", "title", "ID"}}; // the last one cannot be walked
    const QStringList names = {"id", "title", "tags", "x", "ID", "Title", "sub", "missing", "series_start", "series_status"};
    quint32 seed = 4242;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 4000; ++round) {
        QString text;
        // Mostly the items of the first order in its own order, now and then a piece of anything.
        for (const QString& name : orders[0])
            if (next() % 4) text += next() % 3 ? pieces[int(next() % 8)] : '<' + name + '>' + name + "</" + name + '>';
        // Half the time one of the last five pieces is added, so near-miss names follow the real
        // ones.
        if (next() % 2) text += pieces[int(pieces.size() - 1 - next() % 5)];
        for (int k = int(next() % 4); k > 0; --k)
            text.insert(int(next() % (text.size() + 1)), pieces[int(next() % pieces.size())]);
        TLibXML2 searched;
        searched.Data = "<n>" + text + "</n>";
        searched.NodeData = text;
        for (const QStringList& order : orders) {
            TLibXML2 walked;
            walked.SetItemOrder(order);
            walked.Data = searched.Data;
            walked.NodeData = text;
            for (const QString& name : names) {
                const std::string what = text.toStdString() + " | " + order.join(',').toStdString() + " | " + name.toStdString();
                EXPECT_EQ(walked.GetItem(name), searched.GetItem(name)) << what;
                EXPECT_EQ(walked.GetItemCase(name), searched.GetItemCase(name)) << what;
                EXPECT_EQ(walked.GetItemInt(name), searched.GetItemInt(name)) << what;
                EXPECT_EQ(walked.GetItemIntCase(name), searched.GetItemIntCase(name)) << what;
                // A missing item and an empty one must also be told apart the same way by both
                // readers.
                EXPECT_EQ(walked.GetItem(name).isNull(), searched.GetItem(name).isNull()) << what;
            }
        }
    }
}

// The writer must give, call for call, the text and the saved bytes the line-by-line writer gave:
// generated documents in the list caches' own shapes (every field of an anime and a manga entry
// and of a blocked related show, as text, CDATA text or number), with values that need escaping,
// CDATA markers, line breaks, comments, non-ASCII text and free lines between them.
TEST(Store, WriterAgreesWithTheLineByLineWriter) {
    // CData fields are always written as CDATA, and the other text and number fields are written
    // as CDATA one time in five.
    enum Kind { Text, CData, Int, Int64 };
    struct Field {
        const char* name;
        Kind kind;
    };
    const QList<QPair<QString, QList<Field>>> nodes = {
        {"anime",
         {{"series_animedb_id", Int},   {"series_title", CData},       {"series_synonyms", CData},
          {"series_type", Int},         {"series_episodes", Int},      {"series_Realepisodes", Int},
          {"series_status", Int},       {"series_start", Int64},       {"series_end", Int64},
          {"apiSeason", Text},          {"apiSeasonYear", Int},        {"series_image", Text},
          {"series_genres", Text},      {"my_id", Int},                {"my_watched_episodes", Int},
          {"my_start_date", Int64},     {"my_finish_date", Int64},     {"my_score", Int},
          {"my_status", Int},           {"my_rewatching", Text},       {"my_tags", Text},
          {"my_last_updated", Int64},   {"pd_DiskEpisodes", Int},      {"pd_NameOverride", Text}}},
        {"manga",
         {{"series_mangadb_id", Int},   {"series_title", CData},       {"series_synonyms", CData},
          {"series_type", Int},         {"series_chapters", Int},      {"series_volumes", Int},
          {"series_Realchapters", Int}, {"series_Realvolumes", Int},   {"series_status", Int},
          {"series_start", Int64},      {"series_end", Int64},         {"series_image", Text},
          {"my_id", Int},               {"my_read_chapters", Int},     {"my_read_volumes", Int},
          {"my_start_date", Int64},     {"my_finish_date", Int64},     {"my_score", Int},
          {"my_status", Int},           {"my_rereading", Text},        {"my_tags", Text},
          {"my_last_updated", Int64}}},
        {"BlockedRelated",
         {{"ShowName", CData}, {"MainParentShowName", CData}, {"ShowID", Int}, {"MainParentShowID", Int}}}};
    const QStringList values = {"",          "plain",          "Café Voyage;LV",    "a < b & \"c\"",  "a</t>b",
                                "x]]>y",     "<![CDATA[z",     "<![CDATA[]]>",      "two\r\nlines",   "lone\rcr\nlf",
                                "&lt;&amp;", "<b>bold</b>",    "</anime><anime>",   "日本語 ✓",        "  blanks  ",
                                ">only",     "<only",          "https://cdn.example/images/anime/1/73245l.jpg",
                                QString::fromUtf16(u"grin \U0001F600 \xD800 lone \xDC00"), QString::fromUtf16(u"\xD83D")};
    // The limits of both widths are included. Int fields are passed through qint32, which cuts
    // 64-bit values down to 32 bits for both writers alike.
    const qint64 numbers[] = {0, 1, -1, 24, 9999, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min(),
                              -2208988800LL, 1700000000LL, std::numeric_limits<qint64>::min(),
                              std::numeric_limits<qint64>::max()};
    quint32 seed = 2026;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const auto value = [&] { return values[int(next() % values.size())]; };
    const auto number = [&] { return numbers[next() % std::size(numbers)]; };
    for (int round = 0; round < 60; ++round) {
        TLibXML2 xml;
        xmlref::Writer ref;
        // Applies one generic call to the store and to the reference writer, so every step runs on
        // both in the same order with the same values.
        const auto both = [&](auto call) {
            call(xml);
            call(ref);
        };
        both([](auto& w) { w.WNew(); });
        const QString comment = next() % 4 ? QString() : value();
        both([&](auto& w) { w.WOpenNode("myanimelist", comment); });
        for (int entry = int(next() % 40); entry > 0; --entry) {
            const auto& [node, fields] = nodes[int(next() % nodes.size())];
            const QString nodeComment = next() % 6 ? QString() : value();
            both([&](auto& w) { w.WOpenSubNode(node, nodeComment); });
            for (const Field& f : fields) {
                const QString name = QString::fromLatin1(f.name);
                const QString c = next() % 8 ? QString() : value();
                const QString v = value();
                const qint64 n = number();
                const bool cdata = f.kind == CData || next() % 5 == 0;
                switch (f.kind) {
                case Text:
                case CData:
                    // Half the calls use the short overload, so the default comment and CDATA
                    // arguments are compared too.
                    if (next() % 2)
                        both([&](auto& w) { w.WAddChild(name, v); });
                    else
                        both([&](auto& w) { w.WAddChild(name, v, c, cdata); });
                    break;
                case Int:
                    if (next() % 2)
                        both([&](auto& w) { w.WAddChildInt(name, qint32(n)); });
                    else
                        both([&](auto& w) { w.WAddChildInt(name, qint32(n), c, cdata); });
                    break;
                case Int64:
                    both([&](auto& w) { w.WAddChildInt64(name, n); });
                    break;
                }
            }
            both([&](auto& w) { w.WCloseSubNode(node); });
            if (next() % 10 == 0) {
                const QString line = value();
                both([&](auto& w) { w.WAddData(line); });
            }
        }
        both([](auto& w) { w.WCloseNode("myanimelist"); });
        // The texts are compared before any save, and ASSERT ends the test at the first round that
        // differs.
        ASSERT_EQ(xml.Data, ref.Data) << "round " << round;

        TestUtil::TempDir dir;
        const QString header = round % 7 == 0 ? QStringLiteral("<?xml version=\"1.0\"?>") : QString();
        // Each encoding is saved to the same path and compared with the reference's bytes. Every
        // seventh round adds a header.
        for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Utf16LE, QStringConverter::Latin1}) {
            ASSERT_TRUE(xml.WSave(dir.file("doc.xml"), header, encoding));
            EXPECT_EQ(TestUtil::readAll(dir.file("doc.xml")), ref.Saved(header, encoding))
                << "round " << round << ", encoding " << int(encoding);
        }
    }
}

// The UTF-8 file the writer saves holds exactly what Qt's encoder makes of the text's lines, whatever
// stands where: characters beyond ASCII at every place of a block of sixteen, surrogate pairs,
// lone surrogates, line breaks that are not CR LF, a text without a break at its end.
TEST(Store, SavedUtf8IsTheEncodingOfTheLines) {
    // The pieces are one-, two-, three- and four-byte UTF-8 characters, lone high and low
    // surrogates, a pair followed by a lone surrogate, and each kind of line break.
    const QString pieces[] = {QStringLiteral("é"), QStringLiteral("日本"), QString::fromUtf16(u"\U0001F600"),
                              QString::fromUtf16(u"\xD800"), QString::fromUtf16(u"\xDC00x"),
                              QString::fromUtf16(u"\xDBFF\xDFFF\xD800"), QStringLiteral("\r"),
                              QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\u00FF\u0100\u07FF\u0800")};
    const QString header = QStringLiteral("<?xml version=\"1.0\"?>");
    TestUtil::TempDir dir;
    for (const QString& piece : pieces) {
        // Between 0 and 33 leading letters move each piece across every place of a
        // sixteen-character block and past two blocks. before % 4 picks a header with the piece, a
        // plain header or none.
        for (int before = 0; before <= 33; ++before) {
            for (const QString& after : {QString(), QStringLiteral("ab\r\n"), QStringLiteral("\r\n"), QStringLiteral(" tail")}) {
                TLibXML2 xml;
                xmlref::Writer ref;
                // Data is set directly on both with no writer calls, so only the save's encoding
                // is compared. "</x>\r\n" is repeated zero to two times.
                xml.Data = ref.Data = QString(before, u'a') + piece + after + QStringLiteral("</x>\r\n").repeated(before % 3) + after;
                const QString h = before % 4 == 1 ? header + piece : before % 4 == 2 ? header : QString();
                ASSERT_TRUE(xml.WSave(dir.file("doc.xml"), h));
                EXPECT_EQ(TestUtil::readAll(dir.file("doc.xml")), ref.Saved(h))
                    << "piece " << piece.toStdString() << ", " << before << " before";
            }
        }
    }
    // Saving an empty store writes only the UTF-8 BOM.
    TLibXML2 empty;
    ASSERT_TRUE(empty.WSave(dir.file("doc.xml")));
    EXPECT_EQ(TestUtil::readAll(dir.file("doc.xml")), QByteArray("\xEF\xBB\xBF"));
}

} // namespace
