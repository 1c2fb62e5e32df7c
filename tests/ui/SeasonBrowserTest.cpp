// The season browser: its rules as plain functions (index lines, picture names, tiles, filter,
// grid), and the window against a loopback fake of the maker's host (season files, pictures,
// failures, the picture cache, an add through the bus, closing while a load runs).
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QUrlQuery>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "core/AppCore.h"
#include "core/LibraryXML2.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/ApiFixture.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "support/CoreHarness.h"
#include "support/FakeListService.h"
#include "support/FakeMakerService.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/TAnimeSeason.h"
#include "ui/XSeasonBrowser.h"
#include "ui/main.h"

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

namespace {

// ---- rules ------------------------------------------------------------------------------------------

TEST(SeasonRules, IndexLinesAreTrimmedAndEmptyOnesDropped) {
    // Lines split on both CRLF and LF, are trimmed of spaces and tabs, keep their order, and blank
    // ones are dropped.
    EXPECT_EQ(ParseSeasonIndex("  Winter 2025 \r\n\r\nFall 2024\n \t\nSummer 2024"),
              QStringList({"Winter 2025", "Fall 2024", "Summer 2024"}));
    // Input made only of line breaks and whitespace yields an empty list, so the window gets no
    // season to offer.
    EXPECT_TRUE(ParseSeasonIndex("\r\n  \n").isEmpty());
}

// Names take the form "<id>_<last path segment>": the scheme is matched regardless of case, query
// and fragment are cut, characters such as * : | turn into spaces, control bytes are dropped while
// a literal %00 stays, and anything other than http or https with a host and a nonempty last
// segment gives an empty name.
TEST(SeasonRules, PictureNamesComeOnlyFromHttpAddressesAndAreClean) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://img.example/images/anime/123.jpg", "7_123.jpg"},
        {"HTTPS://img.example/a/b.jpg?size=large/x", "7_b.jpg"},
        {"https://img.example/a/we*ird:na|me.jpg#frag", "7_we ird na me.jpg"},
        {"https://img.example/a/x%00y\x01.jpg", "7_x%00y.jpg"},
        {"file:///etc/http.jpg", ""},
        {"ftp://img.example/x.jpg", ""},
        {"httpfoo", ""},
        {"http:///nohost.jpg", ""},
        {"https://img.example/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeasonPictureFileName(7, QString::fromLatin1(c.url)), QString::fromLatin1(c.name)) << c.url;
    // A 400-character segment is shortened: the result is the "7_" prefix plus at most 100
    // characters, 102 in all.
    EXPECT_EQ(SeasonPictureFileName(7, "https://h/" + QString(400, 'a')).size(), 2 + 100);
}

// Each column adds 192 pixels and each row 405, plus 5: 9 tiles at 600 make 3 columns and 3 rows,
// 3·192+5=581 by 3·405+5=1220; 10 tiles need a fourth row, 1625; at 150 a single column is still
// used, 197 wide. Zero tiles give the default-constructed grid.
TEST(SeasonRules, GridHasAtLeastOneColumn) {
    const struct {
        int tiles, width;
        SeasonGrid grid;
    } cases[] = {
        {9, 600, {3, 3, 581, 1220}},
        {10, 600, {3, 4, 581, 1625}},
        {5, 995, {5, 1, 965, 410}},
        {2, 150, {1, 2, 197, 815}},
        {0, 600, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SeasonFlowGrid(c.tiles, c.width), c.grid) << c.tiles << " at " << c.width;
}

// A case-insensitive substring of either the title or the genre list is enough to keep an entry.
TEST(SeasonRules, FilterKeepsATitleOrGenreMatchIgnoringCase) {
    SeasonAData d;
    d.Title = "Moon Harbor";
    d.Genres = "Comedy, Slice of Life";
    EXPECT_TRUE(SeasonFilterKeeps(d, "harbor"));
    EXPECT_TRUE(SeasonFilterKeeps(d, "SLICE"));
    EXPECT_FALSE(SeasonFilterKeeps(d, "mecha"));
}

TEST(SeasonRules, SeasonNamesStayOnePathSegment) {
    // The maker address comes from the environment for the scope of this test; the season URLs are
    // built on it.
    TestUtil::ScopedEnv maker("SORVANE_MAKER_URL", "http://127.0.0.1:9/");
    EXPECT_EQ(SeasonIndexUrl().toString(), "http://127.0.0.1:9/Sorvane/Seasons/index.txt");
    EXPECT_EQ(SeasonFileUrl("Winter 2025").toString(QUrl::FullyEncoded),
              "http://127.0.0.1:9/Sorvane/Seasons/Winter%202025.xml");
    // Slashes, "?" and "#" in a season name are percent-encoded inside the one file segment, so
    // "../../x?y#z" can neither climb directories nor add a query or fragment.
    const QUrl odd = SeasonFileUrl("../../x?y#z");
    EXPECT_EQ(odd.path(QUrl::FullyEncoded), "/Sorvane/Seasons/..%2F..%2Fx%3Fy%23z.xml");
    EXPECT_TRUE(odd.query().isEmpty());
}

// What a tile offers: by whether the anime has an entry on the service, is in the list, and by
// its air dates (past, airing, future, unknown, unreadable).
TEST(SeasonRules, TileOffersFollowTheEntryAndTheAirDates) {
    struct Case {
        const char* name;
        qint32 id;
        bool inList;
        const char *air, *end;
        bool add, info, airing, current, onHold, ptw, completed;
    };
    // An id of 0 disables both add and info; an entry already in the list disables add only. An
    // end date of "?" or a later date marks it airing and disables completed, while a future,
    // unknown or unreadable start leaves plan-to-watch as the only status offered.
    const Case cases[] = {
        {"finished", 10, false, "Jan 5, 2001", "Mar 30, 2001", true, true, false, true, true, true, true},
        {"in list", 10, true, "Jan 5, 2001", "Mar 30, 2001", false, true, false, true, true, true, true},
        {"no entry", 0, false, "Jan 5, 2001", "Mar 30, 2001", false, false, false, true, true, true, true},
        {"airing, end unknown", 10, false, "Jan 5, 2001", "?", true, true, true, true, true, true, false},
        {"airing, ends later", 10, false, "Jan 5, 2001", "Dec 1, 2049", true, true, true, true, true, true, false},
        {"not yet aired", 10, false, "Dec 1, 2049", "?", true, true, false, false, false, true, false},
        {"unknown start", 10, false, "?", "?", true, true, false, false, false, true, false},
        {"unreadable dates", 10, false, "Soon-ish", "later,", true, true, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SeasonAData d;
        d.MalID = c.id;
        d.Title = "Show";
        d.AirDate = c.air;
        d.AirEndDate = c.end;
        // The empty third argument means no text-width measure is passed for these rows.
        const SeasonTileView v = SeasonTileRules(d, c.inList, {});
        EXPECT_EQ(v.addEnabled, c.add) << c.name;
        EXPECT_EQ(v.infoEnabled, c.info) << c.name;
        EXPECT_EQ(v.inList, c.inList) << c.name;
        EXPECT_EQ(v.airing, c.airing) << c.name;
        EXPECT_EQ(v.currentEnabled, c.current) << c.name;
        EXPECT_EQ(v.onHoldEnabled, c.onHold) << c.name;
        EXPECT_EQ(v.ptwEnabled, c.ptw) << c.name;
        EXPECT_EQ(v.completedEnabled, c.completed) << c.name;
    }
}

TEST(SeasonRules, TileTextsAndShortening) {
    SeasonAData d;
    d.MalID = 0;
    d.Title = "An Extremely Long Season Title That Overflows";
    d.Genres = "Action, Adventure, Comedy, Drama, Fantasy";
    d.Synopsis = QString(250, 's');
    d.AirDate = "Apr 2, 2024";
    d.AirEndDate = "?";
    d.Episodes = "12";
    d.Duration = "24 min";
    d.AType = "continuing ova";
    // The measure reports 300 pixels for any text, so the title counts as too wide: it is cut to
    // its first 27 characters plus "...", and the full title moves into the hint.
    SeasonTileView v = SeasonTileRules(d, false, [](const QString&) { return 300; });
    EXPECT_TRUE(v.smallTitle);
    EXPECT_EQ(v.titleHint, "An Extremely Long Season Title That Overflows");
    EXPECT_EQ(v.title, "An Extremely Long Season Ti...");
    // The shortened title is written back into d, so filtering and the add request use the text
    // the tile displays rather than the original.
    EXPECT_EQ(d.Title, v.title) << "the filter and the add request see the shown title";
    // The genre list keeps its first three entries and ends with ", ...".
    EXPECT_EQ(d.Genres, "Action, Adventure, Comedy, ...");
    // The tile shows 190 of the 250 synopsis characters; the hint holds all 250.
    EXPECT_EQ(v.synopsisText.size(), 190);
    EXPECT_EQ(v.synopsisHint.size(), 250);
    EXPECT_EQ(v.dateText, "Apr 2, 2024 to ?");
    EXPECT_EQ(v.epsText, "Eps: 12");
    EXPECT_EQ(v.durationText, "Episodes Length: 24 min");
    // MalID 0 gives the red no-entry text in place of the related-anime line.
    EXPECT_EQ(v.relatedText, "No MAL entry available (?)");
    EXPECT_EQ(v.relatedColor, QColor(Qt::red));
    // The lowercase "continuing ova" picks the same color scheme as "Continuing OVA", so the type
    // is matched regardless of case.
    EXPECT_EQ(v.scheme.top, SeasonSchemeOf("Continuing OVA").top);
    EXPECT_TRUE(v.scheme.top.isValid());

    SeasonAData fits;
    fits.MalID = 5;
    fits.Title = "A Title Of Thirty Characters!";
    fits.HasRelated = "Yes";
    // At 150 pixels the title is kept whole with no hint, while smallTitle stays set.
    v = SeasonTileRules(fits, false, [](const QString&) { return 150; });
    EXPECT_TRUE(v.smallTitle);
    EXPECT_EQ(v.title, fits.Title);
    EXPECT_TRUE(v.titleHint.isEmpty());
    EXPECT_EQ(v.relatedText, "Has Related Anime: Yes");
    // With a HasRelated value the related line shows it, in the color built from that ColorRef
    // value rather than red.
    EXPECT_EQ(v.relatedColor, fromColorRef(0x2B95FF));
    // A type with no scheme of its own leaves the scheme's top color invalid.
    EXPECT_FALSE(SeasonSchemeOf("Music").top.isValid());
}

TEST(SeasonRules, AValueNotGivenLeavesItsCaptionOut) {
    SeasonAData given;
    given.MalID = 5;
    given.AirDate = "Apr 2, 2024";
    given.AirEndDate = "?";
    given.Episodes = "12";
    given.HasRelated = "No";
    given.Duration = "24 min";
    SeasonAData bare;
    bare.MalID = 5;
    // Each row pairs one data set with the captions expected; an empty expectation means the
    // caption is left out completely, not shown with an empty value.
    const struct {
        const char* what;
        SeasonAData data;
        const char *date, *eps, *related, *duration;
    } cases[] = {
        {"a season file giving all", given, "Apr 2, 2024 to ?", "Eps: 12", "Has Related Anime: No",
         "Episodes Length: 24 min"},
        {"nothing given", bare, "", "", "", ""},
        {"the list service's answer", SeasonDataFromApi(QJsonObject{{"id", 6}, {"title", "Bare"}}), "? to ?", "Eps: ?",
         "", ""},
    };
    for (const auto& c : cases) {
        SeasonAData d = c.data;
        // The measure of 100 pixels keeps titles short enough that no shortening interferes with
        // the captions.
        const SeasonTileView v = SeasonTileRules(d, false, [](const QString&) { return 100; });
        EXPECT_EQ(v.dateText, c.date) << c.what;
        EXPECT_EQ(v.epsText, c.eps) << c.what;
        EXPECT_EQ(v.relatedText, c.related) << c.what;
        EXPECT_EQ(v.durationText, c.duration) << c.what;
    }

    // The info line joins completeness and last-modified; either part is dropped when its value is
    // empty, and both empty give an empty line.
    const struct {
        const char *complete, *modified, *info;
    } notes[] = {{"90%", "2025-01-02", "Season Info Complete: 90% (Last modified: 2025-01-02)"},
                 {"90%", "", "Season Info Complete: 90%"},
                 {"", "2025-01-02", "(Last modified: 2025-01-02)"},
                 {"", "", ""}};
    for (const auto& n : notes) {
        SeasonHeader h;
        h.Complete = n.complete;
        h.LastModify = n.modified;
        EXPECT_EQ(SeasonInfoText(h), n.info) << n.complete << "|" << n.modified;
    }
}

// ---- the window against the maker's host ------------------------------------------------------------

QByteArray jpeg(int w, int h) {
    // Builds a solid-colored JPEG of the given size in memory, used as the body of the fake
    // picture host's answers.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG");
    return bytes;
}

// Wraps the given fields in one anime element, ending with CRLF like the host's files.
QByteArray animeXml(const QString& inner) { return ("<anime>" + inner + "</anime>\r\n").toUtf8(); }

// A season file with a fixed header (TV 12, Continuing OVA 1, Special 4 among others, 90%
// complete) followed by the given anime elements; the header panels and info line are checked
// against these values.
QByteArray seasonXml(const QByteArray& anime) {
    return "<?xml version=\"1.0\"?>\r\n<season>\r\n<SeasonData><TV>12</TV><OVA>3</OVA><Continuing OVA>1</Continuing "
           "OVA><Movie>2</Movie><Special>4</Special><Complete>90%</Complete><LastModify>2025-01-02</LastModify>"
           "</SeasonData>\r\n" +
           anime + "</season>\r\n";
}

// Points the data root at a temporary folder, sets a user name, and serves index, season files and
// pictures from a loopback fake; the fields below let each test change answers and delays before
// opening the window.
class SeasonWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // DataRoot and the user name are globals, so they are saved here and restored in TearDown
        // for the tests that follow.
        savedDataRoot = DataRoot;
        DataRoot = data.path() + "/";
        savedUser = Opt_System_UserBox;
        Opt_System_UserBox = "some user";
        ASSERT_TRUE(maker.start());
        // The list service's web address points at a closed loopback port; it is only used to
        // build the Referer header the requests carry.
        web.reset(new TestUtil::ScopedEnv("SORVANE_MAL_WEB_URL", "http://127.0.0.1:9"));
        // Later routes win: the index is added after the season files.
        maker.http().route("GET", "/Sorvane/Seasons/{file}", [this](const Request& r) {
            const QString name = r.param("file");
            if (!seasons.contains(name)) return Response::text(404, "no such season");
            Response answer = Response::text(200, seasons.value(name), "text/xml");
            answer.delayMs = seasonDelayMs;
            return answer;
        });
        // indexStatus lets a test make the index fail with any status, as the network-failure test
        // does with 404.
        maker.http().route("GET", "/Sorvane/Seasons/index.txt", [this](const Request&) {
            return indexStatus == 200 ? Response::text(200, index) : Response::text(indexStatus, "no");
        });
        // missing.jpg answers 404, broken.jpg a body that is no image, any other name a 350×500
        // JPEG after pictureDelayMs.
        maker.http().route("GET", "/pics/{file}", [this](const Request& r) {
            if (r.param("file") == "missing.jpg") return Response::text(404, "gone");
            if (r.param("file") == "broken.jpg") return Response::text(200, "not a picture", "image/jpeg");
            Response answer = Response::text(200, jpeg(350, 500), "image/jpeg");
            answer.delayMs = pictureDelayMs;
            return answer;
        });
    }
    void TearDown() override {
        // The window is closed and events pumped before the globals are restored, so work it
        // leaves behind still runs against this test's folder and user.
        if (SeasonBrowser) SeasonBrowser->close();
        TestUtil::pumpEvents(20);
        Opt_System_UserBox = savedUser;
        DataRoot = savedDataRoot;
    }

    QString pic(const QString& name) { return maker.http().baseUrl() + "/pics/" + name; }
    // Picks the picture requests out of the host's log, ignoring index and season requests.
    QList<Request> pictureRequests() {
        QList<Request> out;
        for (const Request& r : maker.http().requests())
            if (r.path.startsWith("/pics/")) out << r;
        return out;
    }
    // Opens the window and waits for the index.
    void open() {
        ShowSeasonBrowser();
        ASSERT_TRUE(SeasonBrowser);
        // Waits until the index has filled the season list, and requires the program not to be
        // busy afterwards.
        ASSERT_TRUE(TestUtil::waitUntil([] { return SeasonBrowser && SeasonBrowser->SeasonsList->count() > 0; }));
        ASSERT_FALSE(Busy);
    }
    // "Load" on the season named, then waits until the load has ended.
    void load(const QString& season) {
        // The season is chosen by its text and loaded; the wait allows up to 15000 ms for the
        // whole load, pictures included.
        SeasonBrowser->SeasonsList->setCurrentText(season);
        SeasonBrowser->LoadChosenSeason();
        ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }, 15000));
    }
    // Titles in tile order, as the tiles hold them after any shortening.
    QStringList tileTitles() const {
        QStringList out;
        for (TAnimeSeasons* t : SeasonTiles) out << t->SData.Title;
        return out;
    }

    CoreHarness core;
    ScriptedDialogs dialogs;
    TestUtil::TempDir data;
    FakeMakerService maker;
    std::unique_ptr<TestUtil::ScopedEnv> web;
    // Two seasons, newest first; the window selects the first, Winter 2025.
    QByteArray index = "Winter 2025\r\nFall 2024\r\n";
    int indexStatus = 200;
    QHash<QString, QByteArray> seasons;
    int seasonDelayMs = 0;
    int pictureDelayMs = 0;
    QString savedDataRoot, savedUser;
};

TEST_F(SeasonWindow, OpensFromTheMainWindowAndLoadsTheIndex) {
    // Recorded plug-in calls are cleared so only the load and unload signals caused by this test
    // are checked.
    core.plugins.clear();
    core.window->ButtonSeasonBrowser->click();
    // While the window is open its button stays disabled and SeasonBrowserLoaded reads 1.
    EXPECT_FALSE(core.window->ButtonSeasonBrowser->isEnabled());
    EXPECT_EQ(SeasonBrowserLoaded, 1);
    ASSERT_TRUE(TestUtil::waitUntil([] { return SeasonBrowser && SeasonBrowser->SeasonsList->count() == 2; }));
    EXPECT_EQ(SeasonBrowser->SeasonsList->currentText(), "Winter 2025");
    EXPECT_TRUE(SeasonBrowser->ButtonLoadSeason->isEnabled());
    EXPECT_FALSE(Busy);
    const Request r = maker.http().requests("GET", "/Sorvane/Seasons/index.txt").value(0);
    // The Referer is the web address plus the user's list path, with the space in the user name
    // encoded as %20.
    EXPECT_EQ(r.header("Referer"), "http://127.0.0.1:9/animelist/some%20user");
    // Opening the window is signalled to the plug-ins as a plug-in load; closing it later is
    // signalled as an unload.
    EXPECT_TRUE(core.plugins.receivers(SigPluginLoaded, RecordingPlugins::Signal).contains(PlugCheats));

    // The menu entry runs the button's command: nothing while the window is open.
    TSeasonBrowser* first = SeasonBrowser;
    ShowSeasonBrowser();
    EXPECT_EQ(SeasonBrowser, first);

    SeasonBrowser->close();
    EXPECT_EQ(SeasonBrowserLoaded, 0);
    EXPECT_TRUE(core.window->ButtonSeasonBrowser->isEnabled());
    EXPECT_TRUE(core.plugins.receivers(SigPluginUnloaded, RecordingPlugins::Signal).contains(PlugCheats));

    // The main menu's entry opens it again.
    QAction* menuEntry = core.window->findChild<QAction*>("SeasonBrowser1");
    ASSERT_TRUE(menuEntry);
    menuEntry->trigger();
    EXPECT_EQ(SeasonBrowserLoaded, 1);
    EXPECT_FALSE(core.window->ButtonSeasonBrowser->isEnabled());
}

TEST_F(SeasonWindow, ASeasonWithoutAnimeShowsOnlyItsHeader) {
    // The season file holds only the header, so the load ends with no tiles.
    seasons["Winter 2025.xml"] = seasonXml("");
    open();
    // While another part of the program is busy the load waits for it.
    Busy = true;
    // The load is started while Busy is set, so no request may go out yet.
    SeasonBrowser->LoadChosenSeason();
    TestUtil::pumpEvents(400);
    // After 400 ms of pumping no season file has been requested, while the wait box is shown.
    EXPECT_TRUE(maker.http().requests("GET", "/Sorvane/Seasons/Winter 2025.xml").isEmpty());
    EXPECT_TRUE(SeasonBrowser->PleaseWait->isVisible());
    Busy = false;
    // Once Busy is cleared the waiting load goes on by itself and fetches the file exactly once.
    ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }));
    EXPECT_EQ(maker.http().requests("GET", "/Sorvane/Seasons/Winter 2025.xml").size(), 1);
    EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible());
    load("Winter 2025");
    EXPECT_TRUE(SeasonTiles.isEmpty());
    EXPECT_EQ(SeasonBrowser->InfoLabel->text(), "Season Info Complete: 90% (Last modified: 2025-01-02)");
    // The panels carry the counts from the file's header: TV 12, Continuing OVA 1, Special 4.
    EXPECT_EQ(SeasonBrowser->PanelTV->text(), "TV [12]");
    EXPECT_EQ(SeasonBrowser->PanelCOVA->text(), "Cont. OVA [1]");
    EXPECT_EQ(SeasonBrowser->PanelSpecial->text(), "Special [4]");
    EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible());
    EXPECT_TRUE(SeasonBrowser->TopPanel->isEnabled());
    // The status bar returns to "Idle." with no picture note, since the season has no pictures.
    EXPECT_EQ(SeasonBrowser->SeasonsStatusBar->currentMessage(), "Idle.");
    EXPECT_FALSE(Busy);
}

// Pictures: one fetched, fitted, bordered and cached; one whose address is no web address; one
// already cached for an anime without an id (MalID missing reads as 0). Only the first is
// requested, and a second load requests nothing.
TEST_F(SeasonWindow, PicturesAreFetchedOnlyFromTheWebAndOnlyOnce) {
    seasons["Winter 2025.xml"] = seasonXml(
        animeXml("<MalID>501</MalID><Title>Fetched</Title><AType>TV</AType><ImgUrl>" + pic("a.jpg") +
                 "</ImgUrl><AirDate>Jan 5, 2001</AirDate><AirEndDate>Mar 30, 2001</AirEndDate>") +
        animeXml("<MalID>502</MalID><Title>Local</Title><ImgUrl>file:///etc/http.jpg</ImgUrl>") +
        animeXml("<Title>Cached</Title><ImgUrl>" + pic("c.jpg") + "</ImgUrl>"));
    // The third anime has no MalID, so its picture name reads "0_c.jpg"; putting that file in the
    // cache first means it must be shown without being fetched.
    QImage cached(175, 210, QImage::Format_RGB32);
    cached.fill(Qt::blue);
    QDir().mkpath(DataRoot + "SeasonData");
    ASSERT_TRUE(cached.save(DataRoot + "SeasonData/0_c.jpg", "JPEG"));

    open();
    load("Winter 2025");
    ASSERT_EQ(tileTitles(), QStringList({"Fetched", "Local", "Cached"}));
    const QList<Request> fetched = pictureRequests();
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0].path, "/pics/a.jpg");
    // Picture requests carry the client key as User-Agent and the same Referer as the index
    // request.
    EXPECT_EQ(fetched[0].header("User-Agent"), ServiceAddresses::clientKey().toUtf8());
    EXPECT_EQ(fetched[0].header("Referer"), "http://127.0.0.1:9/animelist/some%20user");

    // The fetched picture is stored as "501_a.jpg", fitted to 175×210, with a dark border pixel on
    // its left edge.
    QImage saved(DataRoot + "SeasonData/501_a.jpg", "JPEG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(175, 210));
    EXPECT_LT(qGray(saved.pixel(0, 100)), 40) << "one-pixel black border";
    EXPECT_FALSE(SeasonTiles[0]->SeasonPicture->pixmap().isNull());
    EXPECT_TRUE(SeasonTiles[1]->SeasonPicture->pixmap().isNull());
    // A file: address yields no picture name, so the tile has no file and no picture.
    EXPECT_TRUE(SeasonTiles[1]->SData.Filename.isEmpty());
    EXPECT_EQ(SeasonTiles[2]->SData.MalID, 0);
    EXPECT_FALSE(SeasonTiles[2]->SeasonPicture->pixmap().isNull());
    // The anime without an id cannot be added even though its cached picture is shown.
    EXPECT_FALSE(SeasonTiles[2]->SButtonAdd->isEnabled());
    EXPECT_TRUE(SeasonTiles[0]->SButtonAdd->isEnabled()) << "no anime list means not in the list";
    EXPECT_EQ(dialogs.count(), 0);
    // Tiles are numbered from 1 in their object names.
    EXPECT_EQ(SeasonTiles[0]->objectName(), "SeasonItem1");

    // With the log cleared, a second load must take every picture from the cache and send no
    // picture request.
    maker.http().clearLog();
    load("Winter 2025");
    EXPECT_EQ(tileTitles().size(), 3);
    EXPECT_TRUE(pictureRequests().isEmpty());
}

// A cached file that is no picture is fetched again; a picture that cannot be fetched or read
// leaves the placeholder in its tile, with the reason in the picture's hint, and the load goes on
// to its end, where the window says once what became of the pictures: no message box.
TEST_F(SeasonWindow, BadPicturesShowThePlaceholderAndAreToldOnceAtTheEnd) {
    seasons["Winter 2025.xml"] =
        seasonXml(animeXml("<MalID>1</MalID><Title>Corrupt Cache</Title><ImgUrl>" + pic("a.jpg") + "</ImgUrl>") +
                  animeXml("<MalID>2</MalID><Title>Gone</Title><ImgUrl>" + pic("missing.jpg") + "</ImgUrl>") +
                  animeXml("<MalID>3</MalID><Title>Broken</Title><ImgUrl>" + pic("broken.jpg") + "</ImgUrl>") +
                  animeXml("<MalID>4</MalID><Title>Bad Dates</Title><AirDate>31 Foo</AirDate><AirEndDate>,,</AirEndDate>"));
    QDir().mkpath(DataRoot + "SeasonData");
    // A cache file holding text under a picture's name: the load must detect that it does not
    // decode and fetch the picture again.
    QFile corrupt(DataRoot + "SeasonData/1_a.jpg");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("definitely not a jpeg");
    corrupt.close();

    open();
    // Recorded events are cleared so only this load's network errors are counted.
    core.plugins.clear();
    load("Winter 2025");
    EXPECT_FALSE(Busy);
    ASSERT_EQ(tileTitles().size(), 4);
    EXPECT_FALSE(SeasonTiles[0]->SeasonPicture->pixmap().isNull());
    // The refetched picture replaced the bad cache file, which now decodes as a JPEG.
    EXPECT_FALSE(QImage(DataRoot + "SeasonData/1_a.jpg", "JPEG").isNull()) << "the cache was repaired";
    const QImage placeholder = SeasonPlaceholderPicture();
    // The 404 picture and the one that does not decode both show the placeholder and name the
    // anime in their hint.
    for (int i : {1, 2}) {
        SCOPED_TRACE(tileTitles()[i].toStdString());
        EXPECT_EQ(SeasonTiles[i]->SeasonPicture->pixmap().toImage(), placeholder);
        EXPECT_TRUE(SeasonTiles[i]->SeasonPicture->toolTip().contains(SeasonPictureProblemText(tileTitles()[i])));
    }
    // An anime without a picture address keeps an empty picture, not the placeholder.
    EXPECT_TRUE(SeasonTiles[3]->SeasonPicture->pixmap().isNull()) << "no picture to load: no placeholder";
    EXPECT_EQ(dialogs.count(), 0);
    // One status line at the end sums both kinds of failure: the fetch failure with host, port and
    // HTTP reason, and the decode failure separately.
    EXPECT_EQ(SeasonBrowser->SeasonsStatusBar->currentMessage(),
              QString("Idle. 1 picture could not be loaded (127.0.0.1:%1: HTTP 404 Not Found). 1 picture could not "
                      "be read.")
                  .arg(maker.http().port()));
    // Only the 404 counts as a network error; the decode failure sends none.
    const auto errors = core.events(EvNetworkError);
    ASSERT_EQ(errors.size(), 1) << "a picture that does not decode sends no network error";
    EXPECT_EQ(errors[0].st2, "Network Error Retrieving Pictures");
    // Failed pictures leave no files in the cache.
    EXPECT_FALSE(QFile::exists(DataRoot + "SeasonData/2_missing.jpg"));
    EXPECT_FALSE(QFile::exists(DataRoot + "SeasonData/3_broken.jpg"));
    EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible());
}

// With the picture host unreachable, a season of 30 titles asks it once, shows 30 placeholders,
// sends one network error and says so once.
TEST_F(SeasonWindow, AnUnreachablePictureHostIsAskedOnceAndToldOnce) {
    // Thirty anime whose pictures all point at port 1 on loopback, which the comment above treats
    // as unreachable.
    QByteArray anime;
    for (int i = 1; i <= 30; ++i)
        anime += animeXml(QString("<MalID>%1</MalID><Title>Show %1</Title><ImgUrl>http://127.0.0.1:1/p/%1.jpg</ImgUrl>")
                              .arg(i));
    seasons["Winter 2025.xml"] = seasonXml(anime);
    open();
    core.plugins.clear();
    load("Winter 2025");
    ASSERT_EQ(SeasonTiles.size(), 30);
    EXPECT_EQ(dialogs.count(), 0);
    const QImage placeholder = SeasonPlaceholderPicture();
    // Every tile shows the placeholder, not only the first one that failed.
    for (TAnimeSeasons* t : SeasonTiles) EXPECT_EQ(t->SeasonPicture->pixmap().toImage(), placeholder);
    const auto errors = core.events(EvNetworkError);
    // Thirty failures produce a single network error and a single status line counting all 30.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].st1.startsWith("127.0.0.1:1: ")) << errors[0].st1.toStdString();
    EXPECT_TRUE(SeasonBrowser->SeasonsStatusBar->currentMessage().startsWith(
        "Idle. 30 pictures could not be loaded (127.0.0.1:1: "))
        << SeasonBrowser->SeasonsStatusBar->currentMessage().toStdString();
    EXPECT_FALSE(Busy);
}

TEST_F(SeasonWindow, NetworkFailuresEndTheLoadAndReportIt) {
    // With the index failing, the window opens without any season to offer.
    indexStatus = 404;
    core.plugins.clear();
    ShowSeasonBrowser();
    ASSERT_TRUE(TestUtil::waitUntil([this] { return !core.events(EvNetworkError).isEmpty(); }));
    auto errors = core.events(EvNetworkError);
    // The network error carries v1 0, v2 1 and the index-specific text in st2.
    EXPECT_EQ(errors[0].v1, 0);
    EXPECT_EQ(errors[0].v2, 1);
    EXPECT_EQ(errors[0].st2, "Network Error Retrieving Season Index.");
    EXPECT_FALSE(Busy);
    EXPECT_EQ(SeasonBrowser->SeasonsList->count(), 0);
    // The window says why it offers nothing to load.
    EXPECT_FALSE(SeasonBrowser->ButtonLoadSeason->isEnabled());
    EXPECT_EQ(SeasonBrowser->SeasonsStatusBar->currentMessage(),
              QString("The list of seasons could not be loaded (127.0.0.1:%1: HTTP 404 Not Found).")
                  .arg(maker.http().port()));

    // A season the host does not have: the previous tiles are gone, the wait box too.
    core.plugins.clear();
    // Recorded events and taskbar calls are cleared so only the failed season load is checked
    // below.
    core.taskbar.calls.clear();
    // A season the host has no file for, added by hand since the index failed.
    SeasonBrowser->SeasonsList->addItem("Spring 1999");
    load("Spring 1999");
    errors = core.events(EvNetworkError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].st2, "Network Error Retrieving Season Info.");
    EXPECT_EQ(SeasonBrowser->SeasonsStatusBar->currentMessage(),
              QString("Error. The season could not be loaded (127.0.0.1:%1: HTTP 404 Not Found).")
                  .arg(maker.http().port()));
    // The failed load removes earlier tiles and hides the wait box as well as reporting the error.
    EXPECT_TRUE(SeasonTiles.isEmpty());
    EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible());
    // The failed load is also visible on the taskbar as a "state 4" call.
    EXPECT_TRUE(core.taskbar.calls.contains("state 4"));
    EXPECT_FALSE(Busy);
}

// Nine tiles at 600 pixels: 3 columns of 192 and 3 rows of 405, so the flow area is 581×1220, as
// SeasonFlowGrid gives.
TEST_F(SeasonWindow, NineTilesInAWindow600PixelsWideMakeThreeRowsAndTheFilterKeepsGenreMatches) {
    QByteArray anime;
    for (int i = 1; i <= 9; ++i)
        anime += animeXml(QString("<MalID>%1</MalID><Title>Show %1</Title><Genres>%2</Genres>")
                              .arg(i)
                              .arg(i == 4 ? "Mecha, Drama" : "Comedy"));
    seasons["Winter 2025.xml"] = seasonXml(anime);
    open();
    // The window is resized before loading, so the first layout already uses the 600-pixel width.
    SeasonBrowser->resize(600, 700);
    load("Winter 2025");
    ASSERT_EQ(SeasonTiles.size(), 9);
    EXPECT_EQ(SeasonBrowser->SeasonFlow->size(), QSize(581, 1220));
    // Tile index 4, the fifth, sits in the second column of the second row: (1·192, 1·405).
    EXPECT_EQ(SeasonTiles[4]->pos(), QPoint(192, 405));
    SeasonBrowser->resize(1000, 700);
    // At 1000 pixels the nine tiles re-flow without reloading into 5 columns and 2 rows, 5·192+5
    // by 2·405+5.
    EXPECT_EQ(SeasonBrowser->SeasonFlow->size(), QSize(965, 815));

    // The filter text applies at the next load; only the tile whose genres contain Mecha is kept,
    // and it moves to the origin.
    SeasonBrowser->FiltersIncludeText->setText("mecha");
    load("Winter 2025");
    EXPECT_EQ(tileTitles(), QStringList({"Show 4"}));
    EXPECT_EQ(SeasonTiles[0]->pos(), QPoint(0, 0));
}

// Closing while the season file is still on its way: the request is aborted, the program is no
// longer busy, and nothing of the load runs afterwards.
TEST_F(SeasonWindow, ClosingDuringASlowLoadReleasesBusyAndLeavesNothingBehind) {
    seasons["Winter 2025.xml"] = seasonXml(animeXml("<MalID>1</MalID><Title>One</Title>"));
    // Holding the season file back for 3 s leaves time to close the window while the request is in
    // flight.
    seasonDelayMs = 3000;
    open();
    core.plugins.clear();
    SeasonBrowser->LoadChosenSeason();
    // Closing only once the host has logged the request ensures the close happens during the load,
    // not before it starts.
    ASSERT_TRUE(TestUtil::waitUntil([this] { return !maker.http().requests("GET", "/Sorvane/Seasons/Winter 2025.xml").isEmpty(); }));
    EXPECT_TRUE(Busy);
    // Closing releases Busy at once and clears the window global, without waiting for the aborted
    // request.
    SeasonBrowser->close();
    EXPECT_FALSE(Busy);
    EXPECT_EQ(SeasonBrowserLoaded, 0);
    EXPECT_EQ(SeasonBrowser, nullptr);
    // After 300 ms of pumping nothing from the aborted load has run: no error event, no tiles,
    // Busy still clear.
    TestUtil::pumpEvents(300);
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(core.events(EvNetworkError).isEmpty());
    EXPECT_TRUE(SeasonTiles.isEmpty());

    // The same while a picture is being fetched.
    seasonDelayMs = 0;
    // Now the picture is the slow part, so the close falls between the season file and the
    // picture.
    pictureDelayMs = 3000;
    seasons["Winter 2025.xml"] = seasonXml(animeXml("<MalID>1</MalID><Title>One</Title><ImgUrl>" + pic("slow.jpg") +
                                                    "</ImgUrl>"));
    open();
    SeasonBrowser->LoadChosenSeason();
    ASSERT_TRUE(TestUtil::waitUntil([this] { return !pictureRequests().isEmpty(); }));
    EXPECT_TRUE(Busy);
    SeasonBrowser->close();
    EXPECT_FALSE(Busy);
    TestUtil::pumpEvents(300);
    EXPECT_FALSE(Busy);
    // The aborted picture is not saved to the cache.
    EXPECT_FALSE(QFile::exists(DataRoot + "SeasonData/1_slow.jpg"));

    // And at the program's end, when the plug-ins are unloaded.
    open();
    SeasonBrowser->LoadChosenSeason();
    ASSERT_TRUE(TestUtil::waitUntil([this] { return pictureRequests().size() == 2; }));
    EXPECT_TRUE(Busy);
    // Unloading all plug-ins has the same effect as closing the window: Busy released and the
    // window gone.
    UnloadPlugins();
    EXPECT_FALSE(Busy);
    EXPECT_EQ(SeasonBrowserLoaded, 0);
    EXPECT_EQ(SeasonBrowser, nullptr);
    TestUtil::pumpEvents(300);
    EXPECT_FALSE(Busy);
}

// The add goes out as 6025; the list plug-in rebuilds the list as soon as it hears of the added
// anime (before this window does), and the season is still reloaded and the wait box hidden. A
// failed add hides the wait box at once.
TEST_F(SeasonWindow, AnAddReloadsTheSeasonAndAFailedOneEndsTheWait) {
    // Past air dates keep the add buttons enabled for this anime.
    seasons["Winter 2025.xml"] = seasonXml(
        animeXml("<MalID>77</MalID><Title>Wanted</Title><AirDate>Jan 5, 2001</AirDate><AirEndDate>Mar 30, "
                 "2001</AirEndDate>"));
    RecordingPlugins lists({PlugAnimeList, PlugMALUpdates});
    lists.load(PlugAnimeList);
    lists.load(PlugMALUpdates);
    bool accept = true, rebuild = true;
    // Scripted answers: the update plug-in answers an add request with EvAnimeAdded (77, 6) while
    // accept is set, and the list plug-in answers that with EvAnimeListParsed while rebuild is
    // set, so the list rebuild reaches the window before the window's own handling of the added
    // anime.
    lists.onEvent = [&accept, &rebuild](Plugins id, int ev) {
        if (id == PlugMALUpdates && ev == EvAddAnimeRequest && accept) SendEvent(EvAnimeAdded, 77, 6, 0, {}, {}, {});
        if (id == PlugAnimeList && ev == EvAnimeAdded && rebuild) SendEvent(EvAnimeListParsed, 1, 0, 0, {}, {}, {});
    };
    open();
    load("Winter 2025");
    ASSERT_EQ(SeasonTiles.size(), 1);
    // The log is cleared so the reload caused by the add can be counted on its own.
    maker.http().clearLog();

    SeasonTiles[0]->GrowButtons();
    SeasonTiles[0]->AddAsPtw->click();
    const auto adds = [&lists] {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : lists.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == EvAddAnimeRequest && c.id == PlugMALUpdates) out << c;
        return out;
    }();
    ASSERT_EQ(adds.size(), 1);
    // The request carries the anime's id in v1, 6 in v2 and the shown title in st1.
    EXPECT_EQ(adds[0].v1, 77);
    EXPECT_EQ(adds[0].v2, 6);
    EXPECT_EQ(adds[0].st1, "Wanted");
    ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }));
    // The add leads to exactly one reload of the season, after which the wait box is hidden and
    // SeasonAnimeAdded is cleared.
    EXPECT_EQ(maker.http().requests("GET", "/Sorvane/Seasons/Winter 2025.xml").size(), 1);
    EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible());
    EXPECT_FALSE(SeasonAnimeAdded);
    EXPECT_EQ(SeasonTiles.size(), 1);

    // With the add refused no EvAnimeAdded comes back; the wait box must already be hidden when
    // the click returns, Busy released, and no reload follows.
    accept = false;
    maker.http().clearLog();
    SeasonTiles[0]->AddAsCurrent->click();
    EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible());
    EXPECT_FALSE(Busy);
    TestUtil::pumpEvents(50);
    EXPECT_TRUE(maker.http().requests().isEmpty());

    // Added, but the list is never rebuilt (its fetch failed): the wait ends after a while.
    accept = true;
    rebuild = false;
    // The wait for a rebuild is shortened to 100 ms so the timeout case finishes quickly.
    SeasonBrowser->AddWaitTimer.setInterval(100);
    maker.http().clearLog();
    SeasonTiles[0]->AddAsPtw->click();
    EXPECT_TRUE(SeasonBrowser->PleaseWait->isVisible());
    // With no rebuild the wait box stays visible until AddWaitTimer runs out, after which the top
    // panel is usable again.
    EXPECT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->PleaseWait->isVisible(); }));
    EXPECT_TRUE(SeasonBrowser->TopPanel->isEnabled());
    // A later rebuild still brings the added anime in.
    SendEvent(EvAnimeListParsed, 1, 0, 0, {}, {}, {});
    ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }));
    EXPECT_EQ(maker.http().requests("GET", "/Sorvane/Seasons/Winter 2025.xml").size(), 1);
    EXPECT_FALSE(SeasonAnimeAdded);

    // Without the update plug-in nothing is sent.
    lists.clear();
    TogglePlugin(PlugMALUpdates);
    FreeRetiredPlugins();
    SeasonTiles[0]->AddAsOnHold->click();
    EXPECT_TRUE(dialogs.texts().contains("AnimeList and MalUpdates plugins are needed"));
    EXPECT_TRUE(lists.receivers(EvAddAnimeRequest).isEmpty());
}

TEST_F(SeasonWindow, AnimeAlreadyInTheListAreMarkedAndCanBeHidden) {
    seasons["Winter 2025.xml"] = seasonXml(animeXml("<MalID>21</MalID><Title>Have It</Title>") +
                                           animeXml("<MalID>22</MalID><Title>New One</Title>"));
    // The list plug-in writes under UserDir, so it is pointed at a temporary folder for this test.
    TestUtil::TempDir profile;
    const QString savedUserDir = UserDir;
    UserDir = profile.path() + "/";
    // The new list plug-in is reached through the PlgAnimeList global, which the next lines fill
    // with one anime whose id matches the first tile.
    new TPlgAnimeList();
    auto a = std::make_unique<TAnime>();
    a->series_animedb_id = 21;
    a->show_title = "Have It";
    a->my_status = 1;
    PlgAnimeList->CurrentAnimes.push_back(std::move(a));

    open();
    load("Winter 2025");
    ASSERT_EQ(SeasonTiles.size(), 2);
    // The matching tile is marked as in the list, shows its in-list label and cannot be added.
    EXPECT_TRUE(SeasonTiles[0]->InYourList());
    EXPECT_FALSE(SeasonTiles[0]->SeasonLabelInYourList->isHidden());
    EXPECT_FALSE(SeasonTiles[0]->SButtonAdd->isEnabled());
    EXPECT_FALSE(SeasonTiles[1]->InYourList());
    // This button hides tiles already in the list, leaving only the other one.
    SeasonBrowser->JvSpeedButton2->click();
    EXPECT_EQ(tileTitles(), QStringList({"New One"}));

    // The global is cleared before the delete and UserDir restored, so later tests see no list
    // plug-in.
    TPlgAnimeList* p = PlgAnimeList;
    PlgAnimeList = nullptr;
    delete p;
    UserDir = savedUserDir;
}

// ---- seasons from the list service's API (no maker service) -------------------------------------

TEST(ApiSeasonRules, ChoicesRunFromTheNextSeasonBackToTheEarliest) {
    // Months Jan–Mar are Winter, Apr–Jun Spring, Jul–Sep Summer and Oct–Dec Fall; the first choice
    // is the season after today's, the second today's own, so Dec 14 gives Winter 2027 then Fall
    // 2026, and Apr 1 gives Summer then Spring. The list always ends at Winter 1917 with no
    // repeats.
    const struct {
        QDate today;
        const char* first;
        const char* current;
    } cases[] = {
        {QDate(2026, 12, 14), "Winter 2027", "Fall 2026"},
        {QDate(2026, 1, 1), "Spring 2026", "Winter 2026"},
        {QDate(2026, 3, 31), "Spring 2026", "Winter 2026"},
        {QDate(2026, 4, 1), "Summer 2026", "Spring 2026"},
        {QDate(2026, 9, 30), "Fall 2026", "Summer 2026"},
    };
    for (const auto& c : cases) {
        QStringList choices = ApiSeasonChoices(c.today);
        EXPECT_EQ(choices.value(0), c.first) << c.today.toString().toStdString();
        EXPECT_EQ(choices.value(1), c.current);
        EXPECT_EQ(ApiSeasonCaption(ApiSeasonOf(c.today)), c.current);
        EXPECT_EQ(choices.last(), "Winter 1917");
        EXPECT_EQ(choices.removeDuplicates(), 0);
        // Every choice names the season the request asks for.
        for (const QString& choice : choices) ASSERT_NE(ApiSeasonFromCaption(choice).year, 0) << choice.toStdString();
    }
    // Parsing ignores case and returns the season name in lowercase.
    EXPECT_EQ(ApiSeasonFromCaption("fall 2024"), (ApiSeason{2024, "fall"}));
    // A year of 0 marks rejection: empty text, an unknown season word, a missing or malformed
    // year, 1900, trailing words and path-like text are all refused.
    for (const char* bad : {"", "Autumn 2024", "Fall", "Fall 24x", "Fall 1900", "Fall 2024 x", "../x 2024"})
        EXPECT_EQ(ApiSeasonFromCaption(bad).year, 0) << bad;
}

TEST(ApiSeasonRules, ATileTakesWhatTheServiceGivesAndInventsNothing) {
    QJsonObject full = FakeListService::animeNode(5, "Full");
    full.insert("start_date", "2026-10-04");
    full.insert("end_date", "2026-12-20");
    full.insert("media_type", "ova");
    // The service's "ova" becomes "OVA", and ISO dates become "Oct 4, 2026" and "Dec 20, 2026".
    const SeasonAData a = SeasonDataFromApi(full);
    EXPECT_EQ(a.MalID, 5);
    EXPECT_EQ(a.Title, "Full");
    EXPECT_EQ(a.AType, "OVA");
    EXPECT_EQ(a.ImgUrl, "https://cdn.example/images/anime/5.jpg");
    EXPECT_EQ(a.AirDate, "Oct 4, 2026");
    EXPECT_EQ(a.AirEndDate, "Dec 20, 2026");
    EXPECT_EQ(a.Episodes, "12");
    EXPECT_EQ(a.Duration, "24 min.");
    EXPECT_EQ(a.Genres, "Action, Fantasy");
    EXPECT_EQ(a.Synopsis, "A story about Full.");
    // Studios, broadcast, score and member count go into a separate details text with one line
    // each, members grouped with commas.
    EXPECT_EQ(SeasonDetailsFromApi(full), "Studios: Studio A\nBroadcast: Saturday 23:30 (JST)\nScore: 7.85\nMembers: 512,345");
    EXPECT_TRUE(a.HasRelated.isEmpty());

    // Only what the service always sends.
    const SeasonAData b = SeasonDataFromApi(QJsonObject{{"id", 6}, {"title", "Bare"}});
    EXPECT_EQ(b.AirDate, "?");
    EXPECT_EQ(b.AirEndDate, "?");
    EXPECT_EQ(b.Episodes, "?");
    EXPECT_EQ(SeasonDetailsFromApi(QJsonObject{{"id", 6}}), "");
    for (const QString& empty : {b.AType, b.ImgUrl, b.Duration, b.Genres, b.Synopsis, b.HasRelated})
        EXPECT_TRUE(empty.isEmpty()) << empty.toStdString();

    // Partial dates keep their precision; a bad one reads as unknown.
    const struct {
        const char* date;
        const char* shown;
    } dates[] = {{"2026-10", "Oct 2026"}, {"2026", "2026"}, {"2026-13-01", "2026"}, {"2026-02-30", "Feb 2026"},
                 {"soon", "?"}, {"", "?"}};
    for (const auto& d : dates) {
        const SeasonAData c = SeasonDataFromApi(QJsonObject{{"id", 7}, {"start_date", d.date}});
        EXPECT_EQ(c.AirDate, d.shown) << d.date;
    }

    QList<ApiSeasonAnime> read;
    QString next;
    // A body that is no JSON or has no data array is refused and leaves the output list untouched.
    EXPECT_FALSE(ReadApiSeasonPage("<html>", read, next));
    EXPECT_FALSE(ReadApiSeasonPage(R"({"paging":{}})", read, next));
    EXPECT_TRUE(read.isEmpty());
    ASSERT_TRUE(ReadApiSeasonPage(R"({"data":[{"node":{"id":3,"title":"A"}},{"node":{"title":"no id"}}],)"
                                  R"("paging":{"next":"https://api.example/v2/next"}})",
                                  read, next));
    // A node without an id is skipped, so one of two nodes is read, and the next-page link is
    // returned in next.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].data.Title, "A");
    EXPECT_EQ(next, "https://api.example/v2/next");
}

// The season browser without a maker service, signed in to a loopback fake of the list service.
class ApiSeasonWindow : public ::testing::Test {
protected:
    // Serves the list service from a loopback fake with tiny pages, signs the API object in to it
    // and installs it as the MALApi global the window uses.
    void SetUp() override {
        savedDataRoot = DataRoot;
        DataRoot = data.path() + "/";
        ASSERT_TRUE(service.start());
        service.pageSize = 3; // a season of several pages
        // Pictures answer 225×318 JPEGs, except missing.jpg, which answers 404.
        service.http().route("GET", "/pics/{file}", [](const Request& r) {
            if (r.param("file") == "missing.jpg") return Response::text(404, "gone");
            return Response::text(200, jpeg(225, 318), "image/jpeg");
        });
        api = std::make_unique<TMALApi>();
        SignInWithFakeService();
        MALApi = api.get();
    }
    void TearDown() override {
        if (SeasonBrowser) SeasonBrowser->close();
        TestUtil::pumpEvents(20);
        // The global is cleared before the fixture's API object is destroyed, so nothing keeps a
        // dangling pointer to it.
        MALApi = nullptr;
        DataRoot = savedDataRoot;
    }
    void SignInWithFakeService() { SignInWithFake(service, *api); }
    // A catalogue node with a member count, its start season, and a medium picture served by the
    // fake.
    QJsonObject anime(int id, const QString& title, int members, int year, const QString& season,
                      const QString& picture) {
        QJsonObject n = FakeListService::animeNode(id, title);
        n.insert("num_list_users", members);
        n.insert("start_season", QJsonObject{{"year", year}, {"season", season}});
        n.insert("main_picture", QJsonObject{{"medium", service.http().baseUrl() + "/pics/" + picture}});
        return n;
    }
    QStringList tileTitles() const {
        QStringList out;
        for (TAnimeSeasons* t : SeasonTiles) out << t->SData.Title;
        return out;
    }
    QList<Request> seasonRequests() {
        QList<Request> out;
        for (const Request& r : service.http().requests())
            if (r.path.startsWith("/v2/anime/season/")) out << r;
        return out;
    }

    CoreHarness core;
    ScriptedDialogs dialogs;
    TestUtil::TempDir data;
    // An empty maker address makes the window take its seasons from the list service instead.
    TestUtil::ScopedEnv noMaker{"SORVANE_MAKER_URL", ""};
    FakeListService service;
    std::unique_ptr<TMALApi> api;
    QString savedDataRoot;
};

TEST_F(ApiSeasonWindow, TheSeasonComesFromTheApiPageByPageWithItsPictures) {
    const ApiSeason now = ApiSeasonOf(QDate::currentDate());
    for (int i = 1; i <= 7; ++i)
        service.putCatalogueAnime(anime(100 + i, QString("Show %1").arg(i), 1000 * i, now.year, now.name,
                                        i == 4 ? "missing.jpg" : QString("%1.jpg").arg(i)));
    // Another season's anime and one of the user's list that airs this season.
    service.putCatalogueAnime(anime(200, "Elsewhere", 99999, now.year - 1, now.name, "x.jpg"));
    service.putAnime(anime(300, "In My List", 500, now.year, now.name, "300.jpg"),
                     FakeListService::animeListStatus("watching", 1));

    ShowSeasonBrowser();
    ASSERT_TRUE(SeasonBrowser);
    ASSERT_TRUE(TestUtil::waitUntil([] { return SeasonBrowser->SeasonsList->count() > 0; }));
    // The window opens on the current season and offers no message about a missing maker service.
    EXPECT_EQ(SeasonBrowser->SeasonsList->currentText(), ApiSeasonCaption(now));
    EXPECT_TRUE(SeasonBrowser->ButtonLoadSeason->isEnabled());
    EXPECT_NE(SeasonBrowser->SeasonsStatusBar->currentMessage(), ServiceAddresses::NoMakerServiceText());

    SeasonBrowser->ButtonLoadSeason->click();
    ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }, 15000));
    // Most members first, every page read, the other season left out.
    EXPECT_EQ(tileTitles(), QStringList({"Show 7", "Show 6", "Show 5", "Show 4", "Show 3", "Show 2", "Show 1",
                                         "In My List"}));
    const QList<Request> pages = seasonRequests();
    // Eight anime in pages of 3 need three requests, at offsets 0, 3 and 6, each sorted by member
    // count and asking for every field a tile uses.
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].path, QString("/v2/anime/season/%1/%2").arg(now.year).arg(now.name));
        EXPECT_TRUE(pages[i].header("Authorization").startsWith("Bearer "));
        EXPECT_EQ(pages[i].queryValue("sort"), "anime_num_list_users");
        EXPECT_EQ(pages[i].queryValue("offset"), QString::number(3 * i));
        const QStringList fields = pages[i].queryValue("fields").split(',');
        for (const char* f : {"title", "main_picture", "media_type", "num_episodes", "start_date", "broadcast",
                              "studios", "genres", "synopsis", "mean", "num_list_users"})
            EXPECT_TRUE(fields.contains(f)) << f;
    }
    // The first request asks for 500 per page; the fake answers only 3, so the paging links decide
    // the page count.
    EXPECT_EQ(pages[0].queryValue("limit"), "500");
    EXPECT_EQ(SeasonBrowser->PanelTV->text(), "TV [8]");
    EXPECT_EQ(SeasonBrowser->PanelMovie->text(), "Movie [0]");
    // The service gives no count of continuing OVAs and no related anime: both are left out.
    EXPECT_TRUE(SeasonBrowser->PanelCOVA->isHidden());
    EXPECT_FALSE(SeasonBrowser->PanelTV->isHidden());
    for (TAnimeSeasons* t : SeasonTiles)
        EXPECT_EQ(t->SeasonLabelRelated->text(), "") << t->SData.Title.toStdString();

    // Pictures: fetched, fitted and cached; the missing one leaves the placeholder in its tile and
    // is told once.
    EXPECT_FALSE(SeasonTiles[0]->SeasonPicture->pixmap().isNull());
    EXPECT_EQ(SeasonTiles[0]->SeasonPicture->pixmap().size(), QSize(SeasonPictureWidth, SeasonPictureHeight));
    EXPECT_TRUE(QFile::exists(DataRoot + "SeasonData/107_7.jpg"));
    // Index 3 is Show 4 in member order, whose picture is missing.jpg, so it shows the placeholder
    // with the problem named in its hint.
    EXPECT_EQ(SeasonTiles[3]->SeasonPicture->pixmap().toImage(), SeasonPlaceholderPicture());
    EXPECT_TRUE(SeasonTiles[3]->SeasonPicture->toolTip().contains("There is a problem loading the picture for: Show 4"));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(SeasonTiles[0]->SeasonLabelEps->text(), "Eps: 12");
    // The details text from the answer appears in the picture's hint.
    EXPECT_TRUE(SeasonTiles[0]->SeasonPicture->toolTip().contains("Studios: Studio A"));
    EXPECT_TRUE(SeasonBrowser->SeasonsStatusBar->currentMessage().startsWith("Idle. 1 picture could not be loaded ("));
    EXPECT_FALSE(Busy);
}

TEST_F(ApiSeasonWindow, ARefusedOrForeignPageEndsTheLoadAndSaysSo) {
    const ApiSeason now = ApiSeasonOf(QDate::currentDate());
    for (int i = 1; i <= 4; ++i)
        service.putCatalogueAnime(anime(100 + i, QString("Show %1").arg(i), i, now.year, now.name, "p.jpg"));
    ShowSeasonBrowser();
    ASSERT_TRUE(TestUtil::waitUntil([] { return SeasonBrowser->SeasonsList->count() > 0; }));

    // Each fault replaces the season route; the later route wins, so the next load meets that
    // fault.
    const struct {
        const char* what;
        std::function<void()> fault;
    } faults[] = {
        {"not a season answer", [this] {
             service.http().route("GET", "/v2/anime/season/{year}/{season}", [](const Request&) {
                 return Response::text(200, "<html>Maintenance</html>", "text/html");
             });
         }},
        {"server error", [this] {
             service.http().route("GET", "/v2/anime/season/{year}/{season}", [](const Request&) {
                 return Response::json(500, QJsonObject{{"error", "internal"}});
             });
         }},
        {"next page on another host", [this] {
             // A valid first page whose next link leads to another host: the load must end with an
             // error instead of following it.
             service.http().route("GET", "/v2/anime/season/{year}/{season}", [](const Request&) {
                 return Response::json(200, QJsonObject{{"data", QJsonArray{QJsonObject{{"node", QJsonObject{{"id", 1}}}}}},
                                                        {"paging", QJsonObject{{"next", "http://192.0.2.1/v2/x"}}}});
             });
         }},
    };
    for (const auto& f : faults) {
        // Signing in again each round keeps an earlier fault from leaving the API unusable for the
        // next one.
        SignInWithFakeService();
        f.fault();
        core.plugins.clear();
        service.http().clearLog();
        SeasonBrowser->LoadChosenSeason();
        ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }, 15000)) << f.what;
        EXPECT_TRUE(SeasonTiles.isEmpty()) << f.what;
        EXPECT_TRUE(SeasonBrowser->SeasonsStatusBar->currentMessage().startsWith("Error. The season could not be loaded ("))
            << f.what;
        EXPECT_FALSE(core.plugins.receivers(EvNetworkError).isEmpty()) << f.what;
        EXPECT_FALSE(SeasonBrowser->PleaseWait->isVisible()) << f.what;
        EXPECT_FALSE(Busy) << f.what;
        // No request ever reached the foreign host's path.
        for (const Request& r : service.http().requests()) EXPECT_FALSE(r.path.startsWith("/v2/x")) << f.what;
    }
}

// A season asked for once the sign-in has expired (the service refused its refresh token) is not
// loaded: the window says why, and tells no network error of its own (the sign-in tells once that
// it expired).
TEST_F(ApiSeasonWindow, AnExpiredSignInIsNoNetworkErrorOfTheWindow) {
    ShowSeasonBrowser();
    ASSERT_TRUE(TestUtil::waitUntil([] { return SeasonBrowser->SeasonsList->count() > 0; }));
    // With refresh tokens refused and the refresh time set due, the next request must try a
    // refresh and fail.
    service.revokeRefreshTokens();
    api->mAuth->Tokens.TokenRefreshTime = 0; // due
    core.plugins.clear();
    SeasonBrowser->LoadChosenSeason();
    ASSERT_TRUE(TestUtil::waitUntil([] { return !SeasonBrowser->Loading(); }, 15000));
    EXPECT_EQ(SeasonBrowser->SeasonsStatusBar->currentMessage().toStdString(),
              "Error. The season could not be loaded (Your sign-in has expired: press Sign in to renew it).");
    // The expiry is reported in the status line only: no network error event from the window and
    // no season request sent.
    EXPECT_TRUE(core.events(EvNetworkError).isEmpty());
    EXPECT_TRUE(seasonRequests().isEmpty());
    EXPECT_FALSE(Busy);
}

} // namespace
