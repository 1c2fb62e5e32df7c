// A seeded random mutation loop over the list page reader: every mutant of a real list page must
// be read or refused without touching memory outside its buffers (run under ASan and UBSan), and
// with the outcome and entries the QJsonDocument reader gives for it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "listservice/ListPageReference.h"
#include "support/FakeListService.h"

namespace {

// A page as the service sends it, in Qt's own compact writing: a few entries with every member
// the list fetch reads, texts with escapes and characters outside ASCII among them.
QByteArray seedPage(bool manga) {
    QJsonArray data;
    for (int id = 1; id <= 3; ++id) {
        QJsonObject node = manga ? FakeListService::mangaNode(id, QString::fromUtf8("Bérserk \"%1\"\n😀").arg(id))
                                 : FakeListService::animeNode(id, QString::fromUtf8("Shōjo\t%1/\\").arg(id));
        QJsonObject status = manga ? FakeListService::mangaListStatus("reading", 120, id)
                                   : FakeListService::animeListStatus("watching", id, 7);
        status.insert("tags", QJsonArray{"favourite", QString::fromUtf8("日本")});
        node.insert("mean", 7.25 + id);
        node.insert("my_list_status", status);
        data.append(QJsonObject{{"node", node}, {"list_status", status}});
    }
    const QJsonObject paging{{"next", "https://api.example/v2/users/@me/animelist?offset=3"}};
    return QJsonDocument(QJsonObject{{"data", data}, {"paging", paging}}).toJson(QJsonDocument::Compact);
}

// Reads a page with both readers into copies of the same dictionaries and compares.
template <typename Entry>
void readBoth(const QByteArray& page, QHash<QString, Entry>& dict, bool manga) {
    TMALApi api;
    QSet<QString> seen, refSeen;
    QString next, refNext;
    bool ok;
    QStringList got;
    if constexpr (std::is_same_v<Entry, TMangaEntry>) {
        api.MList = dict;
        ok = api.ReadMangaPage(page, seen, next);
        got = listpage::describe(api.MList);
    } else {
        api.AList = dict;
        ok = api.ReadAnimePage(page, seen, next);
        got = listpage::describe(api.AList);
    }
    const bool refOk = listpage::referenceReadPage(page, dict, refSeen, refNext);
    const std::string shown = (manga ? "manga: " : "anime: ") + page.toStdString();
    ASSERT_EQ(ok, refOk) << shown;
    ASSERT_EQ(next, refNext) << shown;
    ASSERT_EQ(seen, refSeen) << shown;
    ASSERT_EQ(got, listpage::describe(dict)) << shown;
}

} // namespace

TEST(ListPageReaderFuzz, MutatedPagesAreReadAsQJsonDocumentReadsThemOrRefusedSafely) {
    for (const bool manga : {false, true}) {
        const QByteArray seed = seedPage(manga);
        for (quint32 s : {1u, 2u, 3u}) {
            listpage::PageGenerator gen(s);
            QHash<QString, TAnimeEntry> anime;
            QHash<QString, TMangaEntry> mangaList;
            QByteArray current = seed;
            for (int i = 0; i < 1000; ++i) {
                current = (i % 20 == 0) ? seed : gen.mutate(current);
                if (manga)
                    readBoth(current, mangaList, true);
                else
                    readBoth(current, anime, false);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}
