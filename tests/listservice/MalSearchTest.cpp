// The search window: reading the search answer, sorting, the guards, and a search, a cover and an
// add against the service's older search served over TLS on loopback.
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UpdatesFixture.h"
#include "core/PluginsEngine.h"
#include "listservice/MalSearch.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/PluginMangaList.h"
#include "playback/PluginRecognition.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestCertificate.h"

namespace {

const QStringList kAnswer = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<anime>",
    "<entry>",
    "<id>7</id><title>Tom &amp; Jerry</title><type>TV</type><episodes>?</episodes><score>8.1</score>",
    "<start_date>2024-01-15</start_date><status>Currently Airing</status>",
    "<image>https://cdn.example/images/anime/3/77.jpg</image>",
    "<synopsis>A cat &amp; a mouse.<br /&gt;",
    "More.</synopsis>",
    "</entry>",
    "<entry>",
    "<id>101</id><title>Show Name</title><type>Movie</type><episodes>1</episodes><score>7.0</score>",
    "<start_date>0000-00-00</start_date><status>Finished Airing</status><image></image><synopsis></synopsis>",
    "</entry>",
    "</anime>",
};

TEST(SearchRows, ReadFromTheAnswer) {
    const auto inList = [](int id) { return id == 101; };
    const QList<QStringList> rows = ReadSearchRows(kAnswer, false, inList);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"7", "A cat & a mouse.\r\nMore.", "https://cdn.example/images/anime/3/77.jpg",
                                    "Tom & Jerry", "TV", "?", "8.1", "2023 Winter", "Currently Airing", "no"}));
    EXPECT_EQ(rows[1].last(), "yes");
    EXPECT_EQ(rows[1][7], DateToSeasonName("0000-00-00"));

    // Manga rows carry chapters and volumes, and a shorter synopsis.
    QStringList manga = kAnswer;
    manga[3] = "<id>7</id><title>T</title><type>Manga</type><chapters>90</chapters><volumes>9</volumes><score>8</score>";
    manga[7] = QString(400, 'x') + "</synopsis>";
    const QList<QStringList> m = ReadSearchRows(manga, true, {});
    ASSERT_EQ(m[0].size(), 11);
    EXPECT_EQ(m[0].mid(4, 3), (QStringList{"Manga", "90", "9"}));
    EXPECT_EQ(m[0][1].size(), 350);
    EXPECT_EQ(m[0].last(), "no");
}

TEST(SearchRows, SortByAColumn) {
    const auto ids = [](const QList<QStringList>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r[0];
        return out;
    };
    // id, -, -, title, type, eps, score
    const QList<QStringList> rows = {
        {"1", "", "", "beta", "TV", "12", "9"},  {"2", "", "", "Alpha", "TV", "?", "10"},
        {"3", "", "", "gamma", "TV", "26", "8.5"}, {"4", "", "", "delta", "TV", "", "7"},
        {"5", "", "", "Epsilon", "TV", "3", "6"},
    };
    const struct {
        int column;
        QStringList order;
    } cases[] = {
        // Episodes, descending by exchanges; "?" is 0; the empty one is never compared, so it stays
        // where the exchanges around it left it.
        {5, {"3", "1", "5", "4", "2"}},
        {3, {"2", "1", "4", "5", "3"}}, // titles, case ignored
        {6, {"2", "5", "4", "3", "1"}}, // scores are text: "10" before "6" before "9"
        {0, {"1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        QList<QStringList> r = rows;
        SortSearchRows(r, c.column);
        EXPECT_EQ(ids(r), c.order) << c.column;
    }
    QList<QStringList> one = {rows[0]};
    SortSearchRows(one, 5);
    EXPECT_EQ(one.size(), 1);
}

TEST(SearchGuard, FirstFailingGuardWins) {
    RecordingPlugins plugins{{PlugAnimeList, PlugMangaList, PlugMALUpdates, PlugRecognition}};
    const struct {
        QList<Plugins> loaded;
        bool manga;
        const char* title;
    } cases[] = {
        {{}, false, "AnimeList plugin is disabled"},
        {{PlugMangaList, PlugMALUpdates, PlugRecognition}, false, "AnimeList plugin is disabled"},
        {{PlugAnimeList, PlugMangaList, PlugRecognition}, false, "MAL Updates plugin is disabled"},
        {{PlugAnimeList, PlugMALUpdates}, false, "Recognition plugin is disabled"},
        {{PlugAnimeList, PlugMALUpdates, PlugRecognition}, false, ""},
        {{PlugAnimeList, PlugMALUpdates, PlugRecognition}, true, "MangaList plugin is disabled"},
        {{PlugMangaList, PlugMALUpdates}, true, "Recognition plugin is disabled"},
        {{PlugMangaList, PlugMALUpdates, PlugRecognition}, true, ""},
    };
    for (const auto& c : cases) {
        RecordingPlugins fresh{{PlugAnimeList, PlugMangaList, PlugMALUpdates, PlugRecognition}};
        for (Plugins id : c.loaded)
            fresh.load(id);
        EXPECT_EQ(SearchGuard(c.manga).title, c.title) << c.manga << " " << c.loaded.size();
    }
}

// The window against the service's older search over TLS on loopback, with a signed-in program.
class SearchWindow : public UpdatesFixture {
protected:
    void SetUp() override {
        UpdatesFixture::SetUp();
        cert = TestCertificate::generate();
        ASSERT_FALSE(cert.isNull()) << cert.error.toStdString();
        web.setTls(cert.certificate, cert.key);
        ASSERT_TRUE(web.listen());
        savedTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusted = savedTls;
        trusted.addCaCertificate(cert.certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        savedWeb = qgetenv("SORVANE_MAL_WEB_URL");
        qputenv("SORVANE_MAL_WEB_URL", web.baseUrl().toUtf8());
        savedDataRoot = DataRoot;
        DataRoot = dir.path() + "/data/";
        Opt_System_UserBox = "viewer";
        PasswordBox_Text = "pw";
        put({101, "Show Name"});
        // The update and recognition plug-ins are recorded: the add request is seen, not sent.
        plugins.load(PlugMALUpdates);
        plugins.load(PlugRecognition);
        web.route("GET", "/api/anime/search.xml", [this](const FakeHttpServer::Request&) {
            QStringList answer = kAnswer;
            answer[5] = "<image>" + web.baseUrl() + "/images/anime/3/77.jpg</image>";
            return FakeHttpServer::Response::text(200, answer.join("\r\n").toUtf8(), "text/xml");
        });
        web.route("GET", "/images/anime/3/{name}", [](const FakeHttpServer::Request&) {
            QImage img(100, 150, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "jpeg");
            return FakeHttpServer::Response::text(200, bytes, "image/jpeg");
        });
    }
    void TearDown() override {
        delete MalSearchWindow.data();
        DataRoot = savedDataRoot;
        qputenv("SORVANE_MAL_WEB_URL", savedWeb);
        QSslConfiguration::setDefaultConfiguration(savedTls);
        UpdatesFixture::TearDown();
    }
    QList<RecordingPlugins::Call> events(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : plugins.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev && c.id == PlugMALUpdates) out << c;
        return out;
    }

    RecordingPlugins plugins{{PlugMALUpdates, PlugRecognition}};
    TestCertificate cert;
    FakeHttpServer web;
    QSslConfiguration savedTls;
    QByteArray savedWeb;
    QString savedDataRoot;
};

TEST_F(SearchWindow, SearchSelectAndAdd) {
    ShowSearchWindow(2);
    ASSERT_TRUE(MalSearchWindow);
    EXPECT_TRUE(SearchWindowCreated);
    EXPECT_EQ(MalSearchWindow->SearchPageControl->currentIndex(), 1);
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    EXPECT_EQ(w->SearchPageControl->currentIndex(), 0);

    w->ButtonMALSearchClick(); // an empty text asks nothing
    EXPECT_TRUE(web.requests().isEmpty());

    w->MALSearchEdit->setText("Tom & Jerry");
    w->ButtonMALSearchClick();
    ASSERT_EQ(web.requests("GET", "/api/anime/search.xml").size(), 1);
    EXPECT_EQ(web.requests()[0].queryValue("q"), "Tom & Jerry");
    EXPECT_TRUE(w->ButtonMALSearch->isEnabled());
    ASSERT_EQ(w->MalSearchLV->topLevelItemCount(), 2);
    EXPECT_EQ(w->MalSearchLV->topLevelItem(1)->text(9), "yes");

    // A title already in the list can be looked at but not added.
    w->MalSearchLV->setCurrentItem(w->MalSearchLV->topLevelItem(1));
    EXPECT_FALSE(w->SButtonAdd->isEnabled());
    EXPECT_TRUE(w->SButtonInfo->isEnabled());

    // Another one: its cover comes into the cache and is shown with its synopsis.
    w->MalSearchLV->setCurrentItem(w->MalSearchLV->topLevelItem(0));
    EXPECT_TRUE(w->SButtonAdd->isEnabled());
    EXPECT_TRUE(QFile::exists(DataRoot + "AnimePics/7_77_NP.jpg"));
    EXPECT_EQ(w->APanelImage->pixmap().size(), QSize(175, 230));
    EXPECT_EQ(w->APanelAnimeCaption->text(), "A cat & a mouse.\r\nMore.");

    RecordingUrlOpener opener;
    w->SButtonInfoClick();
    w->Button1Click();
    ASSERT_EQ(opener.opened().size(), 2);
    EXPECT_EQ(opener.opened()[0].toString(), web.baseUrl() + "/anime/7");
    EXPECT_EQ(opener.opened()[1].toString(QUrl::FullyEncoded), web.baseUrl() + "/anime.php?q=Tom%20%26%20Jerry");

    w->AddSelected(false, 6);
    const auto adds = events(EvAddAnimeRequest);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].v1, 7);
    EXPECT_EQ(adds[0].v2, 6);
    EXPECT_EQ(adds[0].v3, 0); // "?" episodes
    EXPECT_EQ(adds[0].st1, "Tom & Jerry");
    EXPECT_EQ(adds[0].st2, "TV");
    EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 1);

    w->close();
    EXPECT_FALSE(SearchWindowCreated);
    ASSERT_TRUE(TestUtil::waitUntil([] { return MalSearchWindow.isNull(); }));
}

TEST_F(SearchWindow, AFailedSearchOrAFailedGuardIsABalloon) {
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    web.route("GET", "/api/anime/search.xml",
              [](const FakeHttpServer::Request&) { return FakeHttpServer::Response::text(500, "down"); });
    w->MALSearchEdit->setText("x");
    w->ButtonMALSearchClick();
    auto balloons = events(EvTrayNotify);
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0].st1, "Anime search failed");
    EXPECT_EQ(balloons[0].st3, "btError");
    EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 0);

    plugins.clear();
    w->MALMangaSearchEdit->setText("x");
    w->ButtonMALMangaSearchClick(); // no manga list
    balloons = events(EvTrayNotify);
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0].st1, "MangaList plugin is disabled");
    EXPECT_EQ(balloons[0].st3, "btWarning");
    EXPECT_EQ(web.requests("GET", "/api/manga/search.xml").size(), 0);
}

TEST_F(SearchWindow, MediaNotInTheListIsSearchedForWhenAsked) {
    const auto previous = TPlgRecognition::SetMediaSource([] { return QStringLiteral("No players/media found"); });
    {
        TPlgRecognition recognition;
        PlgOpt_Recognition_AutoSearch = false;
        recognition.PluginEvent(EvMediaNotInList, 5, 0, 0, "Tom & Jerry", {}, {});
        EXPECT_FALSE(MalSearchWindow);

        PlgOpt_Recognition_AutoSearch = true;
        recognition.PluginEvent(EvMediaNotInList, 5, 0, 0, "Tom & Jerry", {}, {});
        ASSERT_TRUE(MalSearchWindow);
        EXPECT_EQ(MalSearchWindow->SearchPageControl->currentIndex(), 0);
        EXPECT_EQ(MalSearchWindow->MALSearchEdit->text(), "Tom & Jerry");
        ASSERT_EQ(web.requests("GET", "/api/anime/search.xml").size(), 1);
        EXPECT_EQ(web.requests()[0].queryValue("q"), "Tom & Jerry");
        EXPECT_EQ(MalSearchWindow->MalSearchLV->topLevelItemCount(), 2);
    }
    TPlgRecognition::SetMediaSource(previous);
}

TEST_F(SearchWindow, MangaResultsTellWhichAreInTheMangaList) {
    new TPlgMangaList();
    auto m = std::make_unique<TManga>();
    m->manga_mangadb_id = 7;
    m->manga_title = "Tom & Jerry";
    PlgMangaList->CurrentMangas.push_back(std::move(m));
    web.route("GET", "/api/manga/search.xml", [](const FakeHttpServer::Request&) {
        QStringList answer = kAnswer;
        answer[3] = "<id>7</id><title>Tom</title><type>Manga</type><chapters>9</chapters><volumes>1</volumes>";
        return FakeHttpServer::Response::text(200, answer.join("\r\n").toUtf8(), "text/xml");
    });
    ShowSearchWindow(2);
    TMalSearchWindow* w = MalSearchWindow;
    w->MALMangaSearchEdit->setText("Tom");
    w->ButtonMALMangaSearchClick();
    ASSERT_EQ(w->MalMangaSearchLV->topLevelItemCount(), 2);
    EXPECT_EQ(w->MalMangaSearchLV->topLevelItem(0)->text(10), "yes");
    EXPECT_EQ(w->MalMangaSearchLV->topLevelItem(1)->text(10), "no");
    w->MalMangaSearchLV->setCurrentItem(w->MalMangaSearchLV->topLevelItem(1));
    w->AddSelected(true, 1);
    const auto adds = events(EvAddMangaRequest);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].v1, 101);
    EXPECT_EQ(adds[0].v2, 1);
    EXPECT_EQ(adds[0].st1, "Show Name");
    TPlgMangaList* list = PlgMangaList;
    PlgMangaList = nullptr;
    delete list;
}

} // namespace
