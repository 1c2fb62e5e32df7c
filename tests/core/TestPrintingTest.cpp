// A failing comparison of Qt's texts prints them as text in every test program (the test
// support's printers reach every test source), with controls escaped so that they show.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(TestPrinting, QtTextsPrintAsText) {
    using ::testing::PrintToString;
    EXPECT_EQ(PrintToString(QString("say \"hi\"")), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(PrintToString(QString::fromUtf8("日本 ü") + QChar('\r') + QChar(0x2028) + QChar(0)),
              "\"日本 ü\\r\\u2028\\x00\"");
    EXPECT_EQ(PrintToString(QStringList{"a", "b"}), "{ \"a\", \"b\" }");
    EXPECT_EQ(PrintToString(QByteArray("ok\n")), "\"ok\\n\"");
    EXPECT_EQ(PrintToString(QByteArray("x\xff")), "\"x\\xFF\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QString("one"), QString("two")), "\"two\"");
}
