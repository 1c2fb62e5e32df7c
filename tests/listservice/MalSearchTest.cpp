// The search window: reading the service's search answers, sorting, the guards, and searches, a
// cover and an add against the loopback fake of the list service.
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UpdatesFixture.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "listservice/MalSearch.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/PluginMangaList.h"
#include "playback/PluginRecognition.h"
#include "support/RecordingUrlOpener.h"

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

// A search answer of the service, as its API gives it.
QByteArray apiAnswer(const QJsonArray& nodes) {
    QJsonArray data;
    for (const QJsonValue n : nodes) data.append(QJsonObject{{"node", n}});
    return QJsonDocument(QJsonObject{{"data", data}, {"paging", QJsonObject()}}).toJson();
}

TEST(SearchRows, ReadFromAnApiAnswer) {
    const QJsonObject full{{"id", 7},
                           {"title", "Tom & Jerry"},
                           {"main_picture", QJsonObject{{"medium", "https://cdn.example/images/anime/3/77.jpg"},
                                                        {"large", "https://cdn.example/images/anime/3/77l.jpg"}}},
                           {"alternative_titles", QJsonObject{{"synonyms", QJsonArray{"T&J"}}, {"en", "Tom and Jerry"}}},
                           {"num_episodes", 0},
                           {"mean", 8.1},
                           {"media_type", "tv"},
                           {"status", "currently_airing"},
                           {"start_date", "2024-01-15"},
                           {"end_date", "2024-03-30"},
                           {"synopsis", QString("A cat & a mouse.\n") + QString(900, 'x')}};
    const QJsonArray nodes{
        full,
        // Only what the service always sends; a month without a day still names its season.
        QJsonObject{{"id", 101}, {"title", "Show Name"}, {"start_date", "2019-04"}, {"media_type", "tv_special"},
                    {"status", "some_new_state"}},
        QJsonObject{{"title", "No id"}},
        QJsonObject{{"id", "12; DROP"}, {"title", "Not a number"}},
        QJsonObject{{"id", 55}, {"title", "Movie"}, {"media_type", "movie"}, {"num_episodes", 1}, {"mean", 7},
                    {"status", "finished_airing"}, {"start_date", "1999"}},
    };
    const auto inList = [](int id) { return id == 101; };
    const QList<QStringList> rows = ReadApiSearchRows(apiAnswer(nodes), false, inList, false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].mid(2), (QStringList{"https://cdn.example/images/anime/3/77.jpg", "Tom & Jerry", "TV", "?",
                                           "8.1", "2023 Winter", "Currently Airing", "no"}));
    EXPECT_EQ(rows[0][0], "7");
    EXPECT_EQ(rows[0][1].size(), 800);
    EXPECT_TRUE(rows[0][1].startsWith("A cat & a mouse.\n"));
    EXPECT_EQ(rows[1], (QStringList{"101", "", "", "Show Name", "tv_special", "?", "N/A", "2019 Spring",
                                    "some_new_state", "yes"}));
    EXPECT_EQ(rows[2].mid(3), (QStringList{"Movie", "Movie", "1", "7", "No Data", "Finished Airing", "no"}));

    // Hiding the user's titles leaves out exactly those.
    const QList<QStringList> hidden = ReadApiSearchRows(apiAnswer(nodes), false, inList, true);
    ASSERT_EQ(hidden.size(), 2);
    EXPECT_EQ(hidden[0][0], "7");
    EXPECT_EQ(hidden[1][0], "55");

    // Manga rows: chapters and volumes, the publishing captions, a shorter synopsis.
    const QJsonArray manga{QJsonObject{{"id", 9},
                                       {"title", "Berserk"},
                                       {"media_type", "light_novel"},
                                       {"num_chapters", 380},
                                       {"num_volumes", 0},
                                       {"mean", 9.47},
                                       {"status", "currently_publishing"},
                                       {"synopsis", QString(400, 'y')}}};
    const QList<QStringList> m = ReadApiSearchRows(apiAnswer(manga), true, {}, true);
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].size(), 11);
    EXPECT_EQ(m[0][1].size(), 350);
    EXPECT_EQ(m[0].mid(3), (QStringList{"Berserk", "Light Novel", "380", "?", "9.47", "No Data", "Publishing", "no"}));

    for (const QByteArray& bad : {QByteArray(), QByteArray("<html>"), QByteArray("{\"data\":{}}"), QByteArray("[]")})
        EXPECT_TRUE(ReadApiSearchRows(bad, false, {}, false).isEmpty()) << bad.toStdString();
}

// The window against the loopback fake of the list service, with a signed-in program.
class SearchWindow : public UpdatesFixture {
protected:
    void SetUp() override {
        UpdatesFixture::SetUp();
        savedDataRoot = DataRoot;
        DataRoot = dir.path() + "/data/";
        put({101, "Show Name"});
        // A title of the service that is not in the list; its cover is served by the fake too.
        QJsonObject tom = FakeListService::animeNode(7, "Tom & Jerry Show");
        tom["main_picture"] = QJsonObject{{"medium", fake.http().baseUrl() + "/images/anime/3/77.jpg"}};
        tom["num_episodes"] = 0;
        tom["mean"] = 8.1;
        tom["status"] = "currently_airing";
        tom["start_date"] = "2024-01-15";
        tom["synopsis"] = "A cat & a mouse.\nMore.";
        fake.putCatalogueAnime(tom);
        QJsonObject other = FakeListService::animeNode(8, "Something Else");
        other.remove("main_picture");
        fake.putCatalogueAnime(other);
        // The list's own title would show a picture from elsewhere: none in these tests.
        QJsonObject listed = FakeListService::animeNode(101, "Show Name");
        listed.remove("main_picture");
        fake.putAnime(listed, FakeListService::animeListStatus("watching", 0));
        // The update and recognition plug-ins are recorded: the add request is seen, not sent.
        plugins.load(PlugMALUpdates);
        plugins.load(PlugRecognition);
        fake.http().route("GET", "/images/anime/3/{name}", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::jpeg(Qt::darkCyan);
        });
    }
    void TearDown() override {
        delete MalSearchWindow.data();
        DataRoot = savedDataRoot;
        UpdatesFixture::TearDown();
    }
    QList<RecordingPlugins::Call> events(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : plugins.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev && c.id == PlugMALUpdates) out << c;
        return out;
    }
    QList<FakeHttpServer::Request> searches(const char* kind = "anime") {
        return fake.http().requests("GET", QString("/v2/") + kind);
    }
    // The line above a page's result list that says why the list is empty: whether it shows (not
    // hidden; its page may be the other one), and its text.
    static bool noteShown(const TMalSearchWindow* w, const char* name) {
        const auto* label = w->findChild<QLabel*>(QLatin1String(name));
        return label && !label->isHidden();
    }
    static QString noteText(const TMalSearchWindow* w, const char* name) {
        const auto* label = w->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("(no line %1 in the window)").arg(name);
    }
    static QStringList ids(const QTreeWidget* list) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
        return out;
    }

    RecordingPlugins plugins{{PlugMALUpdates, PlugRecognition}};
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
    EXPECT_TRUE(searches().isEmpty());

    w->MALSearchEdit->setText("show");
    w->ButtonMALSearchClick();
    ASSERT_EQ(searches().size(), 1);
    // The API's search, signed in, for the members the rows show.
    const FakeHttpServer::Request r = searches()[0];
    EXPECT_EQ(r.queryValue("q"), "show");
    EXPECT_EQ(r.queryValue("limit"), "100");
    EXPECT_EQ(r.header("Authorization"), "Bearer " + api->mAuth->Tokens.access_token.toUtf8());
    const QStringList fields = r.queryValue("fields").split(',');
    for (const char* f : {"alternative_titles", "num_episodes", "mean", "media_type", "status", "start_date",
                          "end_date", "synopsis", "main_picture"})
        EXPECT_TRUE(fields.contains(f)) << f;
    EXPECT_TRUE(w->ButtonMALSearch->isEnabled());
    EXPECT_EQ(ids(w->MalSearchLV), (QStringList{"7", "101"}));
    EXPECT_EQ(w->MalSearchLV->topLevelItem(0)->text(3), "Tom & Jerry Show");
    EXPECT_EQ(w->MalSearchLV->topLevelItem(0)->text(5), "?");
    EXPECT_EQ(w->MalSearchLV->topLevelItem(0)->text(6), "8.1");
    EXPECT_EQ(w->MalSearchLV->topLevelItem(0)->text(7), "2023 Winter");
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
    EXPECT_EQ(w->APanelAnimeCaption->text(), "A cat & a mouse.\nMore.");

    const QString web = ServiceAddresses::malWebUrl();
    RecordingUrlOpener opener;
    w->SButtonInfoClick();
    w->MALSearchEdit->setText("Tom & Jerry");
    w->Button1Click();
    ASSERT_EQ(opener.opened().size(), 2);
    EXPECT_EQ(opener.opened()[0].toString(), web + "/anime/7");
    EXPECT_EQ(opener.opened()[1].toString(QUrl::FullyEncoded), web + "/anime.php?q=Tom%20%26%20Jerry");

    w->AddSelected(false, 6);
    const auto adds = events(EvAddAnimeRequest);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].v1, 7);
    EXPECT_EQ(adds[0].v2, 6);
    EXPECT_EQ(adds[0].v3, 0); // "?" episodes
    EXPECT_EQ(adds[0].st1, "Tom & Jerry Show");
    EXPECT_EQ(adds[0].st2, "TV");
    EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 1);

    w->close();
    EXPECT_FALSE(SearchWindowCreated);
    ASSERT_TRUE(TestUtil::waitUntil([] { return MalSearchWindow.isNull(); }));
}

// An entry the list settings hide is in the user's list: "yes", and never offered for adding.
TEST_F(SearchWindow, AnEntryTheListSettingsHideIsInTheList) {
    const bool saved = PlgOpt_AnimeList_IncludeComplete;
    PlgOpt_AnimeList_IncludeComplete = false;
    QJsonObject hidden = FakeListService::animeNode(55, "Hidden Show");
    hidden.remove("main_picture");
    fake.putAnime(hidden, FakeListService::animeListStatus("completed", 12, 9));
    PlgAnimeList->RetrieveAnimeList2();
    ASSERT_FALSE(PlgAnimeList->IsADBidValid(55));
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    w->MALSearchEdit->setText("hidden show");
    w->ButtonMALSearchClick();
    ASSERT_EQ(ids(w->MalSearchLV), QStringList{"55"});
    EXPECT_EQ(w->MalSearchLV->topLevelItem(0)->text(9), "yes");
    w->MalSearchLV->setCurrentItem(w->MalSearchLV->topLevelItem(0));
    EXPECT_FALSE(w->SButtonAdd->isEnabled());
    w->HideMyAnimeEntries->setChecked(true);
    w->ButtonMALSearchClick();
    EXPECT_TRUE(ids(w->MalSearchLV).isEmpty());
    PlgOpt_AnimeList_IncludeComplete = saved;
}

TEST_F(SearchWindow, HideMyListLeavesOutTheTitlesInTheList) {
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    w->MALSearchEdit->setText("show");
    w->HideMyAnimeEntries->setChecked(true);
    w->ButtonMALSearchClick();
    EXPECT_EQ(ids(w->MalSearchLV), QStringList{"7"});
    w->HideMyAnimeEntries->setChecked(false);
    w->ButtonMALSearchClick();
    EXPECT_EQ(ids(w->MalSearchLV), (QStringList{"7", "101"}));
}

// A search without hits says so in the window; a selected title shows its own synopsis, never the
// one selected before (a title without a cover included).
TEST_F(SearchWindow, NoHitsSaySoAndTheSynopsisIsTheSelectedTitles) {
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    w->MALSearchEdit->setText("show");
    w->ButtonMALSearchClick();
    ASSERT_GE(w->MalSearchLV->topLevelItemCount(), 1);
    QTreeWidgetItem* tom = w->MalSearchLV->findItems("7", Qt::MatchExactly, 0).value(0);
    ASSERT_TRUE(tom);
    w->MalSearchLV->setCurrentItem(tom);
    EXPECT_EQ(w->APanelAnimeCaption->text(), tom->text(1));
    EXPECT_TRUE(w->APanelAnimeCaption->text().startsWith("A cat & a mouse."));

    w->MALSearchEdit->setText("something");
    w->ButtonMALSearchClick();
    QTreeWidgetItem* other = w->MalSearchLV->findItems("8", Qt::MatchExactly, 0).value(0);
    ASSERT_TRUE(other);
    EXPECT_FALSE(w->APanelAnimeCaption->text().startsWith("A cat")) << "the earlier title's synopsis stays";
    w->MalSearchLV->setCurrentItem(other);
    EXPECT_EQ(w->APanelAnimeCaption->text(), other->text(1));

    w->MALSearchEdit->setText("no such title anywhere");
    w->ButtonMALSearchClick();
    EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 0);
    EXPECT_TRUE(noteShown(w, "AnimeSearchNote"));
    EXPECT_EQ(noteText(w, "AnimeSearchNote"), "No titles found for \"no such title anywhere\".");
    // With the user's titles hidden, a search that found only those says so, and how to see them.
    w->MALSearchEdit->setText("show name");
    w->HideMyAnimeEntries->setChecked(true);
    w->ButtonMALSearchClick();
    EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 0);
    EXPECT_EQ(noteText(w, "AnimeSearchNote"),
              "No titles found for \"show name\" that are not in your list (1 in your list are hidden: untick \"Hide "
              "entries already in my list\" to see them).");
}

// The panel below the results never shows a lone "-": before a title is selected it says what
// shows there.
TEST_F(SearchWindow, ThePanelBelowTheResultsSaysWhatItShows) {
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    EXPECT_EQ(w->APanelAnimeCaption->text(), "Select a title to see its cover and synopsis here.");
    w->MALSearchEdit->setText("show");
    w->ButtonMALSearchClick();
    EXPECT_EQ(w->APanelAnimeCaption->text(), "Select a title to see its cover and synopsis here.");
    EXPECT_FALSE(noteShown(w, "AnimeSearchNote"));
}

// Why a search left its list empty is told once, above the list: no balloon, no network error
// beside it.
TEST_F(SearchWindow, AFailedSearchIsToldOnceInTheWindow) {
    // The service refuses a query shorter than 3 characters...
    EXPECT_FALSE(api->Api_SearchAnime("ab"));
    EXPECT_EQ(api->mAuth->Response.HTTPCode, 400);
    EXPECT_TRUE(api->mAuth->Response.ErrorMsg.contains("invalid q")) << api->mAuth->Response.ErrorMsg.toStdString();
    fake.http().clearLog();
    // ...so the window does not send one, and says why.
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    w->MALSearchEdit->setText("show");
    w->ButtonMALSearchClick();
    ASSERT_EQ(w->MalSearchLV->topLevelItemCount(), 2);
    EXPECT_FALSE(noteShown(w, "AnimeSearchNote")) << "nothing to say: " << noteText(w, "AnimeSearchNote").toStdString();
    const QString host = QUrl(fake.apiBase()).host() + ":" + QString::number(QUrl(fake.apiBase()).port());

    const struct {
        const char* name;
        QString query;
        std::function<void()> fault;
        int requests; // searches that reach the service
        QString text;
    } cases[] = {
        {"a query the service refuses", " ab ", [] {}, 0, "Search Failed: type at least 3 characters"},
        // Signed out: nothing is sent, and the window says what helps.
        {"nobody signed in", "show", [this] { api->AuthReady = false; }, 0, NotSignedInText()},
        {"the service fails", "show",
         [this] {
             fake.http().route("GET", "/v2/anime", [](const FakeHttpServer::Request&) {
                 return FakeHttpServer::Response::json(500, QJsonObject{{"error", "internal"}});
             });
         },
         1, "Search Failed: " + host + ": HTTP 500 Internal Server Error"},
        {"an answer that is no page", "show",
         [this] {
             fake.http().route("GET", "/v2/anime", [](const FakeHttpServer::Request&) {
                 return FakeHttpServer::Response::text(200, "<html>down for maintenance</html>", "text/html");
             });
         },
         1, "Search Failed: " + QUrl(fake.apiBase()).host() + ": the answer holds no list of titles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype seen = core->events().size();
        calls.clear();
        fake.http().clearLog();
        c.fault();
        w->MALSearchEdit->setText(c.query);
        w->ButtonMALSearchClick();
        EXPECT_EQ(searches().size(), c.requests);
        EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 0); // the earlier results are gone
        EXPECT_FALSE(w->SButtonAdd->isEnabled());
        EXPECT_TRUE(w->ButtonMALSearch->isEnabled());
        EXPECT_TRUE(noteShown(w, "AnimeSearchNote"));
        EXPECT_EQ(noteText(w, "AnimeSearchNote"), c.text);
        for (const auto& e : core->events().mid(seen))
            EXPECT_TRUE(e.ev != EvTrayNotify && e.ev != EvNetworkError) << "also told elsewhere: " << e.ev << " "
                                                                         << e.st1.toStdString() << " " << e.st2.toStdString();
        // A call the service failed is not reported to the program (its network error) as well.
        if (!response().Success) {
            for (const Call& call : calls)
                EXPECT_NE(call.reason, crApiCallComplete) << "the failure went to the program's network error as well";
        }
        // Signed in again (the only fault that leaves the service as it was): a search that works
        // takes the note away.
        if (!api->AuthReady) {
            api->AuthReady = true;
            w->MALSearchEdit->setText("show");
            w->ButtonMALSearchClick();
            EXPECT_EQ(w->MalSearchLV->topLevelItemCount(), 2);
            EXPECT_FALSE(noteShown(w, "AnimeSearchNote"));
        }
    }
}

// The service no longer takes the sign-in (its access and refresh tokens refused): the window says
// that the sign-in has expired, in the main window's words, not the refused refresh's answer; and
// so does every search after it, sent or not.
TEST_F(SearchWindow, AnExpiredSignInIsToldInTheMainWindowsWords) {
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    fake.revokeAccessTokens();
    fake.revokeRefreshTokens();
    const QString expired = "Your sign-in has expired: press Sign in to renew it.";
    for (const QString& told : {"Search Failed: " + expired, expired}) {
        w->MALSearchEdit->setText("show");
        w->ButtonMALSearchClick();
        EXPECT_EQ(noteText(w, "AnimeSearchNote"), told);
    }
}

// A search that cannot run for a plug-in that is off says so where its results would be, and where
// the plug-in is turned on when the user has a switch for it.
TEST_F(SearchWindow, AFailedGuardIsToldInTheWindowAndAsksNothing) {
    ShowSearchWindow(1);
    TMalSearchWindow* w = MalSearchWindow;
    plugins.clear();
    const qsizetype seen = core->events().size();
    w->MALMangaSearchEdit->setText("show");
    w->ButtonMALMangaSearchClick(); // no manga list
    EXPECT_TRUE(noteShown(w, "MangaSearchNote"));
    EXPECT_EQ(noteText(w, "MangaSearchNote"),
              "MangaList plugin is disabled. Turn it on under Menu (\u2261) > Enable/Disable Plugins > Manga List.");
    EXPECT_FALSE(noteShown(w, "AnimeSearchNote")) << "the other page has nothing to say";
    for (const auto& e : core->events().mid(seen)) EXPECT_NE(e.ev, EvTrayNotify) << e.st1.toStdString();
    EXPECT_TRUE(searches("manga").isEmpty());
}

TEST_F(SearchWindow, MediaNotInTheListIsSearchedForWhenAsked) {
    const auto previous = TPlgRecognition::SetMediaSource([] { return QStringLiteral("No players/media found"); });
    {
        TPlgRecognition recognition;
        PlgOpt_Recognition_AutoSearch = false;
        recognition.PluginEvent(EvMediaNotInList, 5, 0, 0, "Tom & Jerry", {}, "[Grp] Tom & Jerry - 05 [720p].mkv");
        EXPECT_FALSE(MalSearchWindow);
        EXPECT_TRUE(searches().isEmpty());

        PlgOpt_Recognition_AutoSearch = true;
        // a personal video's name is never sent
        recognition.PluginEvent(EvMediaNotInList, 0, 0, 0, "vid 20231104", {}, "vid_20231104_183012.mkv");
        EXPECT_FALSE(MalSearchWindow);
        EXPECT_TRUE(searches().isEmpty());

        recognition.PluginEvent(EvMediaNotInList, 5, 0, 0, "Tom & Jerry", {}, "[Grp] Tom & Jerry - 05 [720p].mkv");
        ASSERT_TRUE(MalSearchWindow);
        EXPECT_EQ(MalSearchWindow->SearchPageControl->currentIndex(), 0);
        EXPECT_EQ(MalSearchWindow->MALSearchEdit->text(), "Tom & Jerry");
        ASSERT_EQ(searches().size(), 1);
        EXPECT_EQ(searches()[0].queryValue("q"), "Tom & Jerry");
        EXPECT_EQ(ids(MalSearchWindow->MalSearchLV), QStringList{"7"});
    }
    TPlgRecognition::SetMediaSource(previous);
}

TEST_F(SearchWindow, MangaResultsTellWhichAreInTheMangaList) {
    new TPlgMangaList();
    auto m = std::make_unique<TManga>();
    m->manga_mangadb_id = 7;
    m->manga_title = "Tom & Jerry";
    PlgMangaList->CurrentMangas.push_back(std::move(m));
    QJsonObject tom = FakeListService::mangaNode(7, "Tom & Jerry");
    tom.remove("main_picture");
    tom["num_chapters"] = 9;
    tom["num_volumes"] = 1;
    fake.putCatalogueManga(tom);
    QJsonObject other = FakeListService::mangaNode(101, "Tom's Other Tale");
    other.remove("main_picture");
    fake.putCatalogueManga(other);
    ShowSearchWindow(2);
    TMalSearchWindow* w = MalSearchWindow;
    w->MALMangaSearchEdit->setText("Tom");
    w->ButtonMALMangaSearchClick();
    ASSERT_EQ(searches("manga").size(), 1);
    const QStringList fields = searches("manga")[0].queryValue("fields").split(',');
    EXPECT_TRUE(fields.contains("num_chapters") && fields.contains("num_volumes"));
    ASSERT_EQ(w->MalMangaSearchLV->topLevelItemCount(), 2);
    EXPECT_EQ(w->MalMangaSearchLV->topLevelItem(0)->text(5), "9");
    EXPECT_EQ(w->MalMangaSearchLV->topLevelItem(0)->text(6), "1");
    EXPECT_EQ(w->MalMangaSearchLV->topLevelItem(0)->text(10), "yes");
    EXPECT_EQ(w->MalMangaSearchLV->topLevelItem(1)->text(10), "no");
    w->MalMangaSearchLV->setCurrentItem(w->MalMangaSearchLV->topLevelItem(1));
    w->AddSelected(true, 1);
    const auto adds = events(EvAddMangaRequest);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].v1, 101);
    EXPECT_EQ(adds[0].v2, 1);
    EXPECT_EQ(adds[0].st1, "Tom's Other Tale");
    TPlgMangaList* list = PlgMangaList;
    PlgMangaList = nullptr;
    delete list;
}

// The fake answers the search as the service's reference describes it: pages, and only the
// members asked for beside the id and title.
TEST_F(SearchWindow, TheFakeServicePagesItsSearch) {
    for (int i = 1; i <= 5; ++i) fake.putCatalogueAnime(FakeListService::animeNode(300 + i, QString("Paged %1").arg(i)));
    QString url = fake.apiBase() + "/anime?q=paged&limit=2&fields=mean,num_episodes";
    QStringList seen;
    while (!url.isEmpty()) {
        api->mAuth->ApiCall(url, {}, callGET, "application/x-www-form-urlencoded");
        ASSERT_TRUE(api->mAuth->Response.Success) << url.toStdString();
        const QJsonObject page = QJsonDocument::fromJson(api->mAuth->Response.Body.toUtf8()).object();
        for (const QJsonValue item : page.value("data").toArray()) {
            const QJsonObject node = item.toObject().value("node").toObject();
            EXPECT_EQ(QStringList(node.keys()), (QStringList{"id", "mean", "num_episodes", "title"}));
            seen << node.value("title").toString();
        }
        url = page.value("paging").toObject().value("next").toString();
    }
    EXPECT_EQ(seen, (QStringList{"Paged 1", "Paged 2", "Paged 3", "Paged 4", "Paged 5"}));
    for (const char* bad : {"/anime?q=paged&limit=101", "/anime?q=pa", "/anime?limit=5"}) {
        api->mAuth->ApiCall(fake.apiBase() + bad, {}, callGET, "application/x-www-form-urlencoded");
        EXPECT_EQ(api->mAuth->Response.HTTPCode, 400) << bad;
    }
}

} // namespace
