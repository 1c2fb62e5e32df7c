// The list page reader (JsonTree) against QJsonDocument: the same documents refused, the same
// values read, and on whole pages the same dictionaries.
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "listservice/JsonTree.h"
#include "listservice/ListPageReference.h"

namespace {

// A value as both readers report it: its kind, text, number (by its bits), integer and truth.
template <typename Value>
QString valueOf(const Value& v) {
    const double d = v.toDouble(-1.25);
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    const QString kind = v.isUndefined() ? "undefined"
                         : v.isNull()    ? "null"
                         : v.isBool()    ? "bool"
                         : v.isDouble()  ? "number"
                         : v.isString()  ? "string"
                         : v.isArray()   ? "array"
                         : v.isObject()  ? "object"
                                         : "?";
    const QString text = v.toString();
    return QStringLiteral("%1 [%2] %3 %4 %5")
        .arg(kind, QString::fromLatin1(text.toUtf8().toHex()), QString::number(bits, 16))
        .arg(v.toInteger(-7))
        .arg(v.toBool(true));
}

} // namespace

// Each text is read by both; the member "a" of the top object must read the same.
TEST(JsonTree, RefusesAndReadsAsQJsonDocument) {
    const auto nested = [](int levels) {
        return "{\"a\":" + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + "}";
    };
    const QByteArray cases[] = {
        // numbers: integers, doubles, whole doubles, the 64-bit ends, Qt's lenient forms, overflow
        "{\"a\":0}", "{\"a\":-0}", "{\"a\":-0.0}", "{\"a\":1.0}", "{\"a\":1.5}", "{\"a\":.5}", "{\"a\":-.5}",
        "{\"a\":5.}", "{\"a\":1e}", "{\"a\":1e+}", "{\"a\":e5}", "{\"a\":-}", "{\"a\":.}", "{\"a\":1e400}",
        "{\"a\":1e-400}", "{\"a\":4e-320}", "{\"a\":9223372036854775807}", "{\"a\":9223372036854775808}",
        "{\"a\":-9223372036854775808}", "{\"a\":-9223372036854775809}", "{\"a\":999999999999999999}",
        "{\"a\":1e18}", "{\"a\":1e19}", "{\"a\":12345678901234567890123}", "{\"a\":1.00000000000000000001}",
        "{\"a\":00}", "{\"a\":01}", "{\"a\":-01}", "{\"a\":1E2}", "{\"a\":-1.5e3}", "{\"a\":0.1}", "{\"a\":+1}",
        "{\"a\":1}", "{\"a\":1 }", "{\"a\":1",
        // texts: escapes, surrogates, unknown escapes, control characters, invalid UTF-8
        "{\"a\":\"\\q\"}", "{\"a\":\"\\ud800\"}", "{\"a\":\"\\ud83d\\ude00\"}", "{\"a\":\"\\udc00\\ud800\"}",
        "{\"a\":\"\x01\t\n\"}", "{\"a\":\"\xff\"}", "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":\"\xc0\x80\"}",
        "{\"a\":\"\xe0\x9f\xbf\"}", "{\"a\":\"\xf0\x8f\xbf\xbf\"}", "{\"a\":\"\xef\xbf\xbf\"}", "{\"a\":\"\xf4\x8f\xbf\xbf\"}",
        "{\"a\":\"\xf4\x90\x80\x80\"}", "{\"a\":\"\xc3\"}", "{\"a\":\"\xe2\x82\"}", "{\"a\":\"x\\u00\"}",
        "{\"a\":\"\\u00e9\\u00E9\"}", "{\"a\":\"\\u00g9\"}", "{\"a\":\"x\\\xc3\xa9\"}", "{\"a\":\"x\\\xc3\"}",
        QByteArray("{\"a\":\"a\0b\"}", 11), "{\"a\":\"\\u0000\"}", "{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}",
        "{\"a\":\"\"}", "{\"a\":\"abc", "{\"a\":\"abc\\", "{\"a\":\"abc\"",
        // long texts, read sixteen bytes at a time: the byte to stop at early, late, last
        "{\"a\":\"0123456789abcdefghij\xff\"}", "{\"a\":\"0123456789abcdef\\u00e9\"}",
        "{\"a\":\"0123456789abcde\xc3\xa9xyz0123456789abcdefgh\\n\"}", "{\"a\":\"0123456789abcdefghijklmnopqrstu\"}",
        "{\"a\":\"0123456789abcdefghijklmnopqrstuvwxyz",
        // a byte order mark inside a text is a character
        "{\"a\":\"\xef\xbb\xbfy\"}", "{\"a\":\"x\\n\xef\xbb\xbfy\"}", "{\"\xef\xbb\xbf\x61\":1}",
        "{\"a\":\"\xef\xbb\xbf\xef\xbb\xbfy\"}", "{\"a\":\"\\t\xef\xbb\xbf\xef\xbb\xbf\"}", "{\"a\":\"\xef\xbb\xbf\\t\"}",
        // names: repeated (the last counts), escaped, only similar
        "{\"a\":1,\"a\":2}", "{\"a\":1,\"b\":3,\"a\":\"x\"}", "{\"\\u0061\":3}", "{\"a\":3,\"\\u0061\":4}",
        "{\"\\u0061\":3,\"a\":4}", "{\"A\":1}", "{\"a \":1}", "{\"ab\":1}",
        // literals and structure
        "{\"a\":true}", "{\"a\":false}", "{\"a\":null}", "{\"a\":nul}", "{\"a\":tru}", "{\"a\":truex}",
        "{\"a\":[1,2]}", "{\"a\":{\"b\":1}}", "{\"a\":[1,]}", "{\"a\":1,}", "{,\"a\":1}", "{\"a\" 1}", "{\"a\"::1}",
        "{\"a\":}", "{\"a\":,}", "{\"a\":]}", "{\"a\":[}", "{\"a\":[1 2]}", "{\"a\":[]}", "{\"a\":{}}", "{}",
        "[]", "[1]", "1", "\"a\"", "", " ", "{", "}", "{\"a\":1}x", "{\"a\":1} \r\n\t", " \n{\"a\":1}",
        "\xef\xbb\xbf{\"a\":1}", "\xef\xbb\xbf{}", "\xef\xbb\xbf", "\xef\xbb{}", "{\"a\":\x0b 1}", "{\"a\" :\f1}",
        QByteArray("{\"a\":1}\0", 8), "{\"a\":1}{}", "{'a':1}",
        // nesting at and past the limit
        nested(1023), nested(1024), nested(1025), QByteArray(2000, '['), "[" + nested(1023) + "]",
        "[" + nested(1024) + "]"};
    for (const QByteArray& text : cases) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        const JsonTree tree(text);
        const QString shown = QString::fromLatin1(text.left(60));
        ASSERT_EQ(tree.isValid(), !doc.isNull()) << shown.toStdString() << " Qt: " << error.errorString().toStdString();
        EXPECT_EQ(tree.root().isObject(), doc.isObject()) << shown.toStdString();
        EXPECT_EQ(tree.root().isArray(), doc.isArray()) << shown.toStdString();
        EXPECT_EQ(valueOf(tree.root().value(QLatin1StringView("a"))), valueOf(doc.object().value(QLatin1StringView("a"))))
            << shown.toStdString();
    }
}

// Generated pages and damaged copies of them, read into an empty dictionary and over one that
// an earlier page filled: the same outcome, the same "next" link, the same ids and entries. One
// test a seed, so that each is a few seconds' work even under a sanitizer on a busy machine.
class ListPageReaderSeeds : public ::testing::TestWithParam<quint32> {};

TEST_P(ListPageReaderSeeds, PagesReadAsTheQJsonDocumentReaderReadsThem) {
    int accepted = 0, refused = 0;
    {
        listpage::PageGenerator gen(GetParam());
        QHash<QString, TAnimeEntry> anime;
        QHash<QString, TMangaEntry> manga;
        for (int i = 0; i < 400; ++i) {
            const bool isManga = i % 2 == 1;
            QByteArray page = gen.page(isManga);
            if (i % 3 != 0) page = gen.mutate(page);
            if (i % 7 == 0) page = gen.mutate(page);

            TMALApi api;
            api.AList = anime;
            api.MList = manga;
            QSet<QString> seen = {QStringLiteral("earlier")}, refSeen = seen;
            QString next = QStringLiteral("unchanged"), refNext = next;
            bool ok = false, refOk = false;
            QStringList got, expected;
            if (isManga) {
                ok = api.ReadMangaPage(page, seen, next);
                refOk = listpage::referenceReadPage(page, manga, refSeen, refNext);
                got = listpage::describe(api.MList);
                expected = listpage::describe(manga);
            } else {
                ok = api.ReadAnimePage(page, seen, next);
                refOk = listpage::referenceReadPage(page, anime, refSeen, refNext);
                got = listpage::describe(api.AList);
                expected = listpage::describe(anime);
            }
            const std::string shown = page.left(2000).toStdString();
            ASSERT_EQ(ok, refOk) << shown;
            (ok ? accepted : refused)++;
            EXPECT_EQ(next, refNext) << shown;
            EXPECT_EQ(seen, refSeen) << shown;
            ASSERT_EQ(got, expected) << shown;
        }
    }
    // Both outcomes are well represented, so the comparison covers both.
    EXPECT_GT(accepted, 60);
    EXPECT_GT(refused, 60);
}

INSTANTIATE_TEST_SUITE_P(ListPageReader, ListPageReaderSeeds, ::testing::Values(11u, 12u, 13u, 14u));
