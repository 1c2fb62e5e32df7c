// The torrents plug-in: feeds of both sites read from loopback fakes, matched against a small
// anime list, set aside by the recorded keys, the file type, subscriptions and format
// preference; fetches handed to the client (recorded) from a private folder; the clean-up thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QTest>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <memory>

#include <sys/stat.h>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "listservice/TAnimeObject.h"
#include "playback/AnimeFixture.h"
#include "plugins/PluginTorrents.h"
#include "plugins/ThreadCleaner.h"
#include "plugins/XTorrentsWindow.h"
#include "plugins/download.h"
#include "platform/SystemTray.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTaskbar.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

namespace {

// A first-site item: the description carries the size and the magnet link.
QByteArray siteOneItem(const QString& title, const QString& link, const QString& size = "233.5MB") {
    // Builds one first-site RSS item whose description is a CDATA block holding the size after
    // "Size: " and a magnet link written with "&amp;" separators, so tests can check how both are
    // pulled out and decoded. The size defaults to 233.5MB, which BothSitesAreRead reads back as
    // FSize.
    return QStringLiteral(
               "<item><title>%1</title><link>%2</link><description><![CDATA[Comment<br />Size: %3<br />"
               "<a href=\"magnet:?xt=urn:btih:ABC&amp;dn=x\">Magnet</a>]]></description></item>\n")
        .arg(title, link, size)
        .toUtf8();
}
// Wraps items in an RSS channel; an empty argument still gives a well-formed feed with no items,
// which the second site's routes answer for every category other than 1_2.
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\"?><rss><channel>" + items + "</channel></rss>";
}

// Sets an environment variable for its own lifetime and puts the earlier state back when
// destroyed, so a test's URL override never leaks into the next test.
class EnvVar {
public:
    // The old value is read before qputenv overwrites it; in the other order the destructor would
    // restore the new value.
    EnvVar(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvVar() {
        // qgetenv gives a null array for an unset variable but an empty, non-null one for a
        // variable set to "", so only a variable that was truly absent is unset again.
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    QByteArray old_;
};

// Fixture shared by the plug-in tests: one loopback server plays both sites, the fixture anime
// list is loaded, and every option starts from its default. Tests set routes and options, then
// call load() and DoCheck().
class Torrents : public ::testing::Test {
protected:
    void SetUp() override {
        // Options are reset first, so a value one test changed does not carry into the next.
        SetDefaults();
        // ASSERT stops setup when the fake cannot listen; both site URLs below are built from its
        // base URL, so nothing else would work.
        ASSERT_TRUE(http.listen());
        // The first site lives under /one and the second under /two, so a single server answers
        // both and the routes tell them apart by path.
        envOne = std::make_unique<EnvVar>("SORVANE_TORRENT_INDEX_URL", http.baseUrl().toUtf8() + "/one");
        envTwo = std::make_unique<EnvVar>("SORVANE_TORRENT_FEED2_URL", http.baseUrl().toUtf8() + "/two");
        // The recorder captures the events the plug-in sends; seen() reads them back.
        recorder.load(PlugLogging);
        LoginState = 1;
        list = std::make_unique<AnimeFixture::LoadedList>();
        PlgAnimeListLoaded = true;
    }
    // The plug-in is destroyed first, while the anime list it read and the flags it checks still
    // exist; the rest is undone in reverse order of SetUp.
    void TearDown() override {
        plugin.reset();
        PlgAnimeListLoaded = false;
        list.reset();
        LoginState = 7;
    }
    // Bodies are kept per filter value and read only when a request arrives, so a test may change
    // a feed after route(), as NoCheckStartsWhileAFetchWaits does.
    void serveFirst(const QString& filter, const QByteArray& body) { firstSite[filter] = body; }
    // A filter with no stored body gets an empty QByteArray from value(), which feed() turns into
    // a channel with no items rather than an error.
    void route() {
        http.route("GET", "/one/rss.php", [this](const FakeHttpServer::Request& r) {
            return FakeHttpServer::Response::text(200, feed(firstSite.value(r.queryValue("filter"))),
                                                  "application/rss+xml");
        });
    }
    // Keeps only event calls with the given code, in the order they were recorded, so tests can
    // count events and read their fields.
    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }
    // make_unique builds the new plug-in before the assignment destroys the old one, so tests that
    // need the old one gone first call plugin.reset() before load().
    TPlgTorrents& load() {
        plugin = std::make_unique<TPlgTorrents>();
        return *plugin;
    }

    FakeHttpServer http;
    // Feed bodies of the first site, keyed by the request's filter value ("1" for the Anime group,
    // "7" for the Raw group, as RowsAreFiledUnderCollapsibleFeedTypeGroups shows).
    QHash<QString, QByteArray> firstSite;
    std::unique_ptr<EnvVar> envOne, envTwo;
    RecordingPlugins recorder{{PlugLogging}};
    // Records programs the plug-in starts instead of running them; tests read started() for the
    // program and its arguments.
    RecordingLauncher launcher;
    // Records URLs handed to the desktop instead of opening them.
    RecordingUrlOpener opener;
    ScriptedDialogs dialogs;
    std::unique_ptr<AnimeFixture::LoadedList> list;
    // Owned here so TearDown can destroy the plug-in before the list it reads.
    std::unique_ptr<TPlgTorrents> plugin;
};

// TorrentClientFolderProblem returns an empty string for an accepted folder and a message
// otherwise; each case checks that the message holds the expected reason.
TEST(TorrentClient, AFolderIsRefusedWithItsReasonUnlessItHoldsQBittorrent) {
    TestUtil::TempDir dir;
    const QString good = dir.write("good/qbittorrent", "#!/bin/sh\n");
    // Only "good" gets the owner's execute bit; "plain" keeps the default permissions, so its file
    // exists but is not a program that can be run.
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.write("plain/qbittorrent", "not a program");
    dir.write("other/utorrent.exe", "");
    const struct {
        QString folder;
        const char* reason; // empty: accepted
    } cases[] = {
        {dir.file("good"), ""},
        {dir.file("good/"), ""},
        {dir.file("missing"), "does not exist"},
        {dir.file("other"), "Downloads are handed to qBittorrent"},
        {dir.file("plain"), "not an executable program"},
    };
    for (const auto& c : cases) {
        const QString why = TorrentClientFolderProblem(c.folder);
        // Tests the first character of the literal: the empty reason marks a folder that must be
        // accepted, a trailing slash included.
        if (!*c.reason)
            EXPECT_TRUE(why.isEmpty()) << c.folder.toStdString() << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.contains(c.reason)) << c.folder.toStdString() << ": " << why.toStdString();
    }
}

// Anime and Raw groups of the first site plus the second site are read; Hentai is off so only
// filters 1 and 7 are asked for.
TEST_F(Torrents, BothSitesAreReadMatchedAndSetAsideByKeyAndType) {
    PlgOpt_Torrents_RSSRaw = true;
    PlgOpt_Torrents_RSSHentai = false;
    PlgOpt_Torrents_RSSAnimeSuki = true;
    // The same link appears in both first-site feeds; the check lists it once, which is why 4
    // items remain: episodes 06, 07 and the .zip from filter 1, plus episode 09 from the second
    // site, while "Unknown Thing" matches no listed anime and is dropped.
    const QString shared = "https://one.example/get/1.torrent";
    serveFirst("1",
               siteOneItem("[GroupA] Show Name - 06 [720p].mkv", shared) +
                   siteOneItem("[GroupA] Show Name - 07 [720p].mkv", "https://one.example/get/2.torrent") +
                   siteOneItem("[GroupA] Show Name - 08 [720p].zip", "https://one.example/get/3.torrent") +
                   siteOneItem("[GroupA] Unknown Thing - 01.mkv", "https://one.example/get/4.torrent"));
    // The same link again in the raw feed: listed once.
    serveFirst("7", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", shared));
    route();
    // Only category 1_2 carries an item; its title uses numeric references for the brackets and
    // apostrophe, and its link holds "&amp;#38;", which must end as a plain "&" in TorrentURL.
    http.route("GET", "/two/", [](const FakeHttpServer::Request& r) {
        if (r.queryValue("c") != "1_2") return FakeHttpServer::Response::text(200, feed({}));
        return FakeHttpServer::Response::text(
            200, feed("<item><title>[GroupB] Show Name - 09 &#40;Kid&#39;s&#41;.mp4</title>"
                      "<link>https://two.example/?page=download&amp;#38;tid=9</link></item>"));
    });
    // Episode 7 was fetched before.
    PlgTorrentsDownloaded << "[GroupA]_Show_Name_-_07_[720p].mkv [https://one.example/get/2.torrent]";

    TPlgTorrents& p = load();
    // The assertions below read the results straight after DoCheck returns.
    p.DoCheck();

    ASSERT_EQ(p.TokyoStuff2.size(), 4u);
    const TTRSS& first = p.TokyoStuff2[0];
    EXPECT_EQ(first.ADBIndex, 101);
    EXPECT_EQ(first.Episode, 6);
    EXPECT_EQ(first.FSize, "233.5MB");
    EXPECT_EQ(first.Magnet, "magnet:?xt=urn:btih:ABC&dn=x");
    EXPECT_EQ(first.Extension, "mkv");
    // The file name keeps the title's spaces and gets ".torrent" after the title's own extension.
    EXPECT_EQ(first.TorrentFilename, "[GroupA] Show Name - 06 [720p].mkv.torrent");
    EXPECT_FALSE(first.Downloaded);
    EXPECT_EQ(p.Rows[0].Group, 0);
    EXPECT_EQ(p.Rows[0].Texts[1], "Show Name (Show Name)");
    EXPECT_EQ(p.Rows[0].Texts[2], "6 (5)");
    EXPECT_TRUE(p.TokyoStuff2[1].Downloaded) << "recorded before: grey again";
    // The .zip is set aside for its file type and its key is recorded, as the check on
    // PlgTorrentsDownloaded below shows.
    EXPECT_TRUE(p.TokyoStuff2[2].Downloaded) << "not a video";
    // Column 4 of a set-aside row reads "-----" in place of its value.
    EXPECT_EQ(p.Rows[2].Texts[4], "-----");
    const TTRSS& second = p.TokyoStuff2[3];
    EXPECT_EQ(second.RawTTName, "[GroupB]_Show_Name_-_09_(Kid's).mp4");
    EXPECT_EQ(second.TorrentURL, "https://two.example/?page=download&tid=9");
    EXPECT_TRUE(second.Magnet.isEmpty());

    // One EvNewTorrents per check, however many items it listed.
    EXPECT_EQ(seen(EvNewTorrents).size(), 1);
    EXPECT_TRUE(seen(EvTorrentDownloaded).isEmpty()) << "fetching is off by default";
    EXPECT_TRUE(PlgTorrentsDownloaded.contains(
        "[GroupA]_Show_Name_-_08_[720p].zip [https://one.example/get/3.torrent]"));
    // The list holds the 07 key from before and the .zip key added by this check: 2 in all, the 07
    // key not added again.
    EXPECT_EQ(PlgTorrentsDownloaded.size(), 2) << "the recorded key is not added twice";
    // The caption starts with the number of open rows: rows 0 and 3 are open, so "[2] ".
    EXPECT_EQ(p.Caption.left(4), "[2] ");
    EXPECT_EQ(p.OpenRows(), (std::vector<int>{0, 3})) << "Download All skips the grey rows";
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(p.CheckButtonEnabled);
}

// The subscription line for anime 101 accepts GroupA in 720p; the test checks which items are set
// aside and which are marked for fetching on their own.
TEST_F(Torrents, SubscriptionsAndFormatPreference) {
    PlgOpt_Torrents_EnableFilters = true;
    PlgOpt_Torrents_DiscardDuplicates = false;
    PlgOpt_Torrents_RSSListPlanToWatch = true;
    // The line format is the one ParseSubsLine reads: anime id between "#" markers, then the
    // group, the extra text and the exclusion.
    PlgTorrentsSubs << "[|#|101|#|][|GroupA|][|720p|][||]";
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1") +
                        siteOneItem("[GroupA] Show Name - 06 [480p].mkv", "https://e/2") +
                        siteOneItem("[GroupC] Show Name - 06 [720p].mkv", "https://e/3") +
                        siteOneItem("[X] Working!! - 03.avi", "https://e/4") +
                        siteOneItem("[X] Working!! - 03.mkv", "https://e/5"));
    route();
    TPlgTorrents& p = load();
    p.DoCheck();
    ASSERT_EQ(p.TokyoStuff2.size(), 5u);
    const struct {
        int row;
        bool setAside;
        bool autoDownload;
    } expected[] = {
        {0, false, true}, {1, true, false}, {2, true, false}, {3, true, false}, {4, false, false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(p.TokyoStuff2[e.row].RawTTName.toStdString());
        EXPECT_EQ(p.TokyoStuff2[e.row].Downloaded, e.setAside);
        EXPECT_EQ(p.TokyoStuff2[e.row].AutoDownload, e.autoDownload);
    }
}

// With no anime in the list and LoginState 0 the check does not run: it asks the fake for nothing
// and sets the count-down to 5.
TEST_F(Torrents, EmptyListWhileLoggingInChecksAgainInFiveSeconds) {
    route();
    TPlgTorrents& p = load();
    PlgAnimeList->CurrentAnimes.clear();
    LoginState = 0;
    // Starting far from 5 shows that the check itself set the count-down.
    p.TimerBarPos = 600;
    p.DoCheck();
    EXPECT_EQ(p.TimerBarPos, 5);
    EXPECT_TRUE(http.requests().isEmpty());
}

// With the Anime feed off the check asks for nothing and reports neither new items nor a feed
// error.
TEST_F(Torrents, EveryFeedOffListsNothingAndSendsNothing) {
    PlgOpt_Torrents_RSSAnime = false;
    TPlgTorrents& p = load();
    // Cleared after load so only events sent by the check are counted.
    recorder.clear();
    p.DoCheck();
    EXPECT_TRUE(p.TokyoStuff2.empty());
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_TRUE(seen(EvNewTorrents).isEmpty());
    EXPECT_TRUE(seen(EvTorrentFeedError).isEmpty());
}

// Filter 1 answers 503 while filter 7 answers; the failure is reported once, the Raw item is still
// listed, the busy flag is cleared and the timer is running.
TEST_F(Torrents, FailedFeedIsReportedAndTheCheckGoesOn) {
    PlgOpt_Torrents_RSSRaw = true;
    serveFirst("7", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1"));
    http.route("GET", "/one/rss.php", [this](const FakeHttpServer::Request& r) {
        if (r.queryValue("filter") == "1") return FakeHttpServer::Response::text(503, "down");
        return FakeHttpServer::Response::text(200, feed(firstSite.value(r.queryValue("filter"))));
    });
    TPlgTorrents& p = load();
    // Set after load and before the check; the test expects the timer active once the failed check
    // ends.
    PlgOpt_Torrents_EnableTorrentsTimer = true;
    p.DoCheck();
    ASSERT_EQ(seen(EvTorrentFeedError).size(), 1);
    // The report names the feed's host and port and the answer's status.
    EXPECT_EQ(seen(EvTorrentFeedError)[0].st1, QString("127.0.0.1:%1: HTTP 503").arg(http.port()) + " Service Unavailable");
    EXPECT_EQ(p.TokyoStuff2.size(), 1u);
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(p.TorrentsTimer.isActive());
}

// ParseSubsLine fills the id and three texts from one line: an id that is not a number gives 0,
// missing fields give empty strings, and a line with no marker gives 0 and three empty strings.
TEST_F(Torrents, ParseSubsLineAndKeyList) {
    const struct {
        const char* line;
        int id;
        const char* subs;
        const char* extra;
        const char* exclude;
    } cases[] = {
        {"[|#|21|#|][|GroupA|][|720p|][|LQ|]", 21, "GroupA", "720p", "LQ"},
        {"[|#|x1|#|][|a|][|b|][|c|]", 0, "a", "b", "c"},
        {"[|#|5|#|][|only|]", 5, "only", "", ""},
        {"no marker", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        // Starts at -9 so the test shows the parser always writes the id, even for a line with no
        // marker.
        int id = -9;
        QString s, e, x;
        ParseSubsLine(c.line, id, s, e, x);
        EXPECT_EQ(id, c.id) << c.line;
        EXPECT_EQ(s, c.subs) << c.line;
        EXPECT_EQ(e, c.extra) << c.line;
        EXPECT_EQ(x, c.exclude) << c.line;
    }
    // 2600 distinct keys go in after "first", then k2599 again; the list holds 2500 entries, keeps
    // "first" at its head and the latest key at its end, and the repeated key is not added a
    // second time.
    QStringList keys{"first"};
    for (int i = 0; i < 2600; ++i)
        AddTorrentDiscardKey(keys, QString("k%1 [u]").arg(i));
    AddTorrentDiscardKey(keys, "k2599 [u]");
    EXPECT_EQ(keys.size(), 2500);
    EXPECT_EQ(keys.first(), "first");
    EXPECT_EQ(keys.last(), "k2599 [u]");
}

// ---- fetching --------------------------------------------------------------------------------

class TorrentDownload : public Torrents {
protected:
    // A check that lists one open row of anime 101, whose torrent file the fake serves.
    TPlgTorrents& checkOneOpenRow() {
        // The torrent file the fake serves for any request under /file.
        http.route("GET", "/file", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::text(200, "d4:infoe");
        });
        // The item's link points at the fake, so fetching the row reaches the route above.
        serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", http.baseUrl() + "/file"));
        route();
        TPlgTorrents& p = load();
        p.DoCheck();
        // EXPECT rather than ASSERT, since ASSERT only compiles in functions returning void;
        // callers check HasFailure() afterwards.
        EXPECT_EQ(p.OpenRows(), std::vector<int>{0});
        return p;
    }
};

// The last argument of Start marks the magnet link as known, so the client gets it directly: no
// HTTP request, no temporary file.
TEST_F(TorrentDownload, KnownMagnetGoesToTheClientWithoutAFile) {
    TestUtil::TempDir client, store;
    PlgOpt_Torrents_uTorrentSet = true;
    PlgOpt_Torrents_uTorrentPath = client.path() + "/";
    // The target folder is given with a trailing "/", yet the client's save path comes without it:
    // store.path() + "/" becomes "--save-path=" + store.path().
    TDownload::Start("https://e/x", "Show - 01.mkv.torrent", store.path() + "/", "magnet:?xt=urn:btih:1",
                     true);
    ASSERT_EQ(launcher.started().size(), 1);
    EXPECT_EQ(launcher.started()[0].program, client.path() + "/qbittorrent");
    EXPECT_EQ(launcher.started()[0].arguments,
              (QStringList{"--save-path=" + store.path(), "magnet:?xt=urn:btih:1"}));
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TorrentTempPath));
    ASSERT_EQ(seen(EvTorrentHandedOff).size(), 1);
    // The hand-off event carries the parameters given to the client in st1.
    EXPECT_TRUE(seen(EvTorrentHandedOff)[0].st1.startsWith("Params(1)="));

    // Without a target folder the magnet link goes to the client alone.
    TDownload::Start("https://e/x", "Show - 01.mkv.torrent", store.path() + "/missing", "magnet:?xt=2", true);
    ASSERT_EQ(launcher.started().size(), 2);
    EXPECT_EQ(launcher.started()[1].arguments, QStringList{"magnet:?xt=2"});
}

// A title made of ".." parts and a control character, with no target folder and no magnet link, so
// the file is fetched and saved in the plug-in's own download folder.
TEST_F(TorrentDownload, HostileTitleStaysInThePrivateFolder) {
    http.route("GET", "/file", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(200, "d8:announce0:e", "application/x-bittorrent");
    });
    TDownload::Start(http.baseUrl() + "/file", "../../evil/..\x01name", {}, {}, false);
    const QString folder = TorrentDownloadFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The saved file sits directly in that folder, not in a parent reached through the title's
    // ".." parts.
    EXPECT_EQ(QFileInfo(TorrentTempPath).absolutePath() + "/", folder);
    EXPECT_TRUE(TorrentTempPath.endsWith(".torrent"));
    QFile saved(TorrentTempPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "d8:announce0:e");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    // The folder's permission bits are 0700: only the owner may read, write or enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No client configured: the saved file is opened with the desktop.
    ASSERT_EQ(opener.opened().size(), 1);
    // No client is configured by default, so the saved file goes to the desktop by its local path.
    EXPECT_EQ(opener.opened()[0].toLocalFile(), TorrentTempPath);

    // Each result has no "/", no "..", no leading "-" and ends in ".torrent", so it names one file
    // inside the folder and never reads as a command-line option.
    for (const char* title : {"..", "/etc/passwd", "a/../../b.torrent", "-rf"}) {
        const QString name = SafeTorrentFileName(title);
        EXPECT_FALSE(name.contains('/')) << title;
        EXPECT_FALSE(name.contains("..")) << title;
        EXPECT_FALSE(name.startsWith('-')) << title;
        EXPECT_TRUE(name.endsWith(".torrent")) << title;
    }
}

TEST_F(TorrentDownload, FailedRequestIsReportedAndNothingHandedOver) {
    http.route("GET", "/gone", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(404, "not here");
    });
    for (const QString& link : {http.baseUrl() + "/gone", QString("file:///etc/passwd")}) {
        // Cleared per link so each pass counts only its own failure event.
        recorder.clear();
        TDownload::Start(link, "Show - 02.mkv", {}, {}, false);
        ASSERT_EQ(seen(EvTorrentDownloadFailed).size(), 1) << link.toStdString();
        EXPECT_EQ(seen(EvTorrentDownloadFailed)[0].st1, link);
        EXPECT_TRUE(seen(EvTorrentHandedOff).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(TorrentTempPath));
    }
    EXPECT_TRUE(launcher.started().isEmpty());
    EXPECT_TRUE(opener.opened().isEmpty());
}

// Fetching row 0 sends EvTorrentDownloaded with the anime id in v1, greys the row, adds one log
// row, records its key and hands the file to the desktop.
TEST_F(TorrentDownload, FetchedRowIsRecordedLoggedAndGreyed) {
    TPlgTorrents& p = checkOneOpenRow();
    ASSERT_FALSE(HasFailure());
    // Cleared so the count below reflects this fetch alone.
    TorrentsLogRows.clear();
    p.RowFetched(0);
    EXPECT_EQ(seen(EvTorrentDownloaded).size(), 1);
    EXPECT_EQ(seen(EvTorrentDownloaded)[0].v1, 101);
    EXPECT_TRUE(p.OpenRows().empty());
    EXPECT_EQ(TorrentsLogRows.size(), 1u);
    EXPECT_EQ(PlgTorrentsDownloaded.size(), 1);
    EXPECT_EQ(seen(EvTorrentHandedOff).size(), 1);
}

// Feed text is decoded once, where it is read: a magnet link reaches the torrent client whole
// (its name and trackers), whether the description's HTML comes in a CDATA section or escaped; the
// second site's titles read with every kind of reference, its "&amp" without ";" too; and a
// title's file extension never joins its name, also while players are not read.
TEST_F(TorrentDownload, FeedTextIsDecodedOnceWhereItIsRead) {
    // The second site is read, and players are not, so recognition works from the feed titles
    // alone.
    PlgOpt_Torrents_RSSAnimeSuki = true;
    PlgOpt_Recognition_UsePlayer = false;
    // Anime 107 has "&" in its title, so it matches only if the second site's titles are decoded
    // before matching.
    PlgAnimeList->CurrentAnimes.push_back(AnimeFixture::makeEntry(107, "Road & Friends", {}, 12, 1, 2, 2));
    // A magnet link with a percent-encoded name and two trackers, so a cut at any "&" would lose
    // part of it.
    const QString magnet = "magnet:?xt=urn:btih:ABC&dn=Show%20Name%2006&tr=udp%3A%2F%2Ft.example%3A80&tr=udp%3A%2F%2Fu.example";
    QString inHtml = magnet;
    // How the link is written in HTML inside CDATA: each "&" becomes "&amp;", e.g. "&dn=" reads
    // "&amp;dn=".
    inHtml.replace("&", "&amp;");
    QString escapedHtml = inHtml;
    // The same HTML escaped once more for an item without CDATA: "&amp;dn=" becomes
    // "&amp;amp;dn=", and both forms must decode to the original.
    escapedHtml.replace("&", "&amp;");
    // The default magnet of the CDATA item is swapped for the full one; the second item carries
    // its description escaped, a no-break space before "GB" and a link whose "&amp;" must decode
    // to "&".
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1").replace(
                        "magnet:?xt=urn:btih:ABC&amp;dn=x", inHtml.toUtf8()) +
                        ("<item><title>[GroupA] Show Name - 07 [720p].mp4</title><link>https://e/2?a=1&amp;b=2</link>"
                         "<description>Comment&lt;br /&gt;Size: 1.5&#160;GB&lt;br /&gt;&lt;a href=&quot;" +
                         escapedHtml + "&quot;&gt;Magnet&lt;/a&gt;</description></item>")
                            .toUtf8());
    route();
    // Episode 03 writes "&amp" with no ";" and episode 04 uses decimal and hexadecimal references
    // for "&" and the brackets; both must read "Road & Friends" with plain brackets.
    http.route("GET", "/two/", [](const FakeHttpServer::Request& r) {
        if (r.queryValue("c") != "1_2") return FakeHttpServer::Response::text(200, feed({}));
        return FakeHttpServer::Response::text(
            200, feed("<item><title>[GroupB] Road &amp Friends - 03 [720p].mkv</title><link>https://two.example/3</link></item>"
                      "<item><title>[GroupB] Road &#38; Friends - 04 &#x5B;720p&#x5D;.mkv</title>"
                      "<link>https://two.example/4</link></item>"));
    });
    TPlgTorrents& p = load();
    p.DoCheck();

    const struct {
        const char* raw;
        int anime;
        int episode;
        const char* link;
        QString magnet;
        const char* size;
    } rows[] = {
        {"[GroupA]_Show_Name_-_06_[720p].mkv", 101, 6, "https://e/1", magnet, "233.5MB"},
        {"[GroupA]_Show_Name_-_07_[720p].mp4", 101, 7, "https://e/2?a=1&b=2", magnet, "1.5\u00A0GB"},
        {"[GroupB]_Road_&_Friends_-_03_[720p].mkv", 107, 3, "https://two.example/3", "", ""},
        {"[GroupB]_Road_&_Friends_-_04_[720p].mkv", 107, 4, "https://two.example/4", "", ""},
    };
    ASSERT_EQ(p.TokyoStuff2.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const TTRSS& t = p.TokyoStuff2[i];
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(t.RawTTName, QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(t.ADBIndex, rows[i].anime);
        EXPECT_EQ(t.Episode, rows[i].episode);
        EXPECT_EQ(t.TorrentURL, rows[i].link);
        EXPECT_EQ(t.Magnet, rows[i].magnet);
        EXPECT_EQ(t.FSize, QString::fromUtf8(rows[i].size));
    }

    // The client gets the magnet link as one argument, as the feed meant it.
    TestUtil::TempDir client, folder;
    client.write("qbittorrent", "#!/bin/sh\n");
    PlgOpt_Torrents_uTorrentSet = true;
    PlgOpt_Torrents_uTorrentPath = client.path() + "/";
    // The row's anime has a folder, so the client is given a save path before the magnet link.
    list->entry(101).pd_AnimeFolder = folder.path();
    // Row 1 is the item whose description came escaped; its magnet link must reach the client as
    // one unchanged argument.
    p.RowFetched(1);
    ASSERT_EQ(launcher.started().size(), 1);
    EXPECT_EQ(launcher.started()[0].arguments, (QStringList{"--save-path=" + folder.path(), magnet}));
}

// The anime of an open row leaves the list before the row is fetched: the row is greyed and its
// key recorded, nothing is requested or started, and the taskbar goes from state 1 back to 0.
TEST_F(TorrentDownload, AnAnimeThatLeftTheListIsSetAsideUnfetchedAndTheTaskbarCleared) {
    FakeTaskbar taskbar;
    // The previous backend is kept so it can be restored at the end, after the plug-in that uses
    // the fake is gone.
    TaskbarBackend* before = TaskbarProgress::setBackend(&taskbar);
    Win7OrLater = true;
    Opt_System_UseW7Taskbar = true;
    TestUtil::TempDir client, folders;
    client.write("qbittorrent", "#!/bin/sh\n");
    PlgOpt_Torrents_uTorrentSet = true;
    PlgOpt_Torrents_uTorrentPath = client.path() + "/";
    PlgOpt_Torrents_uTorrentUseAnimeFolders = true;
    list->entry(101).pd_AnimeFolder = folders.path();
    TPlgTorrents& p = checkOneOpenRow();
    ASSERT_FALSE(HasFailure());

    // The anime leaves the list before the user fetches its row.
    auto& live = PlgAnimeList->CurrentAnimes;
    // Erase-remove on the live list drops every entry of anime 101.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& a) { return a->series_animedb_id == 101; }),
               live.end());
    taskbar.calls.clear();
    // Taken after the check, so only requests made by the fetch would count.
    const auto requestsBefore = http.requests().size();
    p.RowFetched(0);
    EXPECT_TRUE(p.OpenRows().empty()) << "the row is greyed";
    EXPECT_EQ(PlgTorrentsDownloaded.size(), 1);
    EXPECT_EQ(taskbar.calls, (QStringList{"state 1", "state 0"})) << taskbar.calls.join(", ").toStdString();
    EXPECT_EQ(http.requests().size(), requestsBefore) << "nothing is fetched";
    EXPECT_TRUE(launcher.started().isEmpty());
    // The plug-in is destroyed while the fake backend is still set, so anything it does with the
    // taskbar as it goes still reaches the fake.
    plugin.reset();
    TaskbarProgress::setBackend(before);
}

// ---- the window --------------------------------------------------------------------------------

TEST(TorrentsWindowRules, RowColoursAndLogPanel) {
    // Groups 0 to 3 have colours of their own; a set-aside row is grey whatever its group.
    const struct {
        int group;
        bool setAside;
        QColor colour;
    } cases[] = {{0, false, QColor(0, 0, 255)},    {1, false, QColor(255, 0, 0)},
                 {2, false, QColor(0, 128, 0)},    {3, false, QColor(128, 0, 128)},
                 {0, true, QColor(192, 192, 192)}, {3, true, QColor(192, 192, 192)}};
    for (const auto& c : cases)
        EXPECT_EQ(TorrentRowColour(c.group, c.setAside), c.colour) << c.group << c.setAside;
    // The log panel is 32 high when shut and 300 when open.
    EXPECT_EQ(TorrentsLogPanelHeight(false), 32);
    EXPECT_EQ(TorrentsLogPanelHeight(true), 300);
    EXPECT_EQ(TorrentsLogMarkColour(false), QColor(0xFF, 0x80, 0xFF));
}

// The log panel's mark stays unset for an empty log, turns one colour for a fetch logged while the
// panel is shut, another once it is opened, and keeps that value when the window is made again.
TEST_F(Torrents, TheLogPanelsColourFollowsTheLogAndIsKeptWithThePlace) {
    TorrentsLogRows.clear();
    {
        // The reference lives only inside the braces, so it is not used after plugin.reset()
        // destroys the window.
        TTokyoToshoWindow& w = *load().Window;
        w.CategoryPanel1->setChecked(true);
        EXPECT_FALSE(w.LogMark().isValid()) << "an empty log opens unmarked";
        w.CategoryPanel1->setChecked(false);
        TorrentsLogRows.push_back({"2026-01-01", "Show Name", "6", "[G] Show Name - 06.mkv"});
        w.Refresh();
        EXPECT_EQ(w.LogMark(), QColor(0xFF, 0x80, 0xFF)) << "a fetch while the panel is shut";
        w.CategoryPanel1->setChecked(true);
        EXPECT_EQ(w.LogMark(), QColor(0xFF, 0xB5, 0x91)) << "opened with rows";
    }
    plugin.reset();
    {
        TTokyoToshoWindow& w = *load().Window;
        EXPECT_EQ(w.LogMark(), QColor(0xFF, 0xB5, 0x91)) << "kept with the window's place";
        // Clearing the log sets the mark to F0F0F0, which the next window also starts with.
        w.ButtonTorrentClearLogClick();
        EXPECT_EQ(w.LogMark(), QColor(0xF0, 0xF0, 0xF0));
    }
    plugin.reset();
    EXPECT_EQ(load().Window->LogMark(), QColor(0xF0, 0xF0, 0xF0));
}

// Restores the real tray answer at the end of a test that forced it.
struct TrayAvailability {
    // 1 and 0 force the answer of the tray check; -1 hands it back to the real check.
    explicit TrayAvailability(int value) { SystemTray::setAvailableOverride(value); }
    ~TrayAvailability() { SystemTray::setAvailableOverride(-1); }
};

// Drives the window as a user would: a check through its button, a right click, Download All,
// closing and reopening from the tray icon, then the log kept across plug-in instances.
TEST_F(TorrentDownload, WindowActsOnTheRowUnderTheCursorAndClosingKeepsThePlugin) {
    TrayAvailability tray(1);
    http.route("GET", "/file", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(200, "d4:infoe");
    });
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", http.baseUrl() + "/file") +
                        siteOneItem("[GroupA] Show Name - 07 [720p].zip", http.baseUrl() + "/file?2") +
                        siteOneItem("[GroupB] Show Name - 08 [720p].mkv", http.baseUrl() + "/file?3") +
                        siteOneItem("[GroupB] Show Name - 09 [720p].mkv", http.baseUrl() + "/file?4"));
    route();
    TPlgTorrents& p = load();
    TTokyoToshoWindow& w = *p.Window;
    EXPECT_EQ(w.minimumSize(), QSize(800, 500));
    // Four items: episodes 06 and 09 open, the .zip set aside and episode 08 open under GroupB.
    w.ButtonTorrentCheckClick();
    ASSERT_EQ(w.GroupItem(0)->childCount(), 4);
    EXPECT_EQ(w.RowItem(1)->foreground(0).color(), QColor(192, 192, 192));

    // A right click sets aside the row under the cursor, though another row is selected.
    w.show();
    w.ListView1->setCurrentItem(w.RowItem(0));
    const QRect third = w.ListView1->visualItemRect(w.RowItem(2));
    // The right click lands on row 2 while row 0 is current; only row 2 is set aside, and no fetch
    // event is sent.
    QTest::mouseClick(w.ListView1->viewport(), Qt::RightButton, {}, third.center());
    EXPECT_TRUE(p.TokyoStuff2[2].Downloaded);
    EXPECT_FALSE(p.TokyoStuff2[0].Downloaded);
    EXPECT_TRUE(seen(EvTorrentDownloaded).isEmpty());

    // "Download All" fetches the rows left, in order, and skips the grey ones.
    w.TorrentsDownloadAllClick();
    const auto fetched = seen(EvTorrentDownloaded);
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched[0].v2, 6);
    EXPECT_EQ(fetched[1].v2, 9);
    EXPECT_EQ(w.ListView2->topLevelItemCount(), 2);

    // Closing hides the window; the plug-in keeps counting down, and the window's own tray icon
    // brings it back.
    PlgOpt_Torrents_EnableTorrentsTimer = true;
    // The timer is restarted with the option on, so it is running before the window is closed.
    p.ResetTorrentsTimer();
    // close() returns false, as the close is refused and the window is hidden while the plug-in
    // stays loaded.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(PlgTorrentsLoaded);
    EXPECT_TRUE(p.TorrentsTimer.isActive());
    EXPECT_TRUE(w.TrayIcon2->isVisible());
    EXPECT_EQ(w.TrayIcon2->toolTip(), "Sorvane Torrents Plugin");
    // A press and release with the left button on the window's tray icon shows it again, not
    // minimised.
    emit w.TrayIcon2->mouseDown(Qt::LeftButton);
    emit w.TrayIcon2->mouseUp(Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());

    // The log is kept in the profile's torrents log and read back by the next window.
    plugin.reset();
    ASSERT_TRUE(QFile::exists(TorrentsLogFile()));
    TPlgTorrents& again = load();
    EXPECT_EQ(again.Window->ListView2->topLevelItemCount(), 2);
    again.Window->ButtonTorrentClearLogClick();
    EXPECT_EQ(again.Window->ListView2->topLevelItemCount(), 0);
}

// The subscription list files anime under headings by type, each heading expanded and not
// selectable, and types without a heading are placed at the top level after them.
TEST_F(Torrents, SubscriptionListFilesItsRowsUnderTypeHeadingsInTheTypesColours) {
    load();
    // Anime 102 is completed and would be left out of the list if this option were on.
    PlgOpt_Torrents_FiltersDontShowCompleted = false; // 102 is completed
    // 101 TV, 102 OVA, 103 Movie, 104 Special, 105 ONA, 106 Music: no heading of its own.
    int type = 1;
    // type++ gives 101 type 1 up to 106 type 6; 106 gets no heading and ends up as top-level item
    // 5.
    for (int id : {101, 102, 103, 104, 105, 106}) list->entry(id).series_type = type++;
    // A second line belongs to anime 1, so the list must pick each row's line by id, not by
    // position.
    PlgTorrentsSubs = {"[|#|101|#|][|[G]|][|720p|][|LQ|]", "[|#|1|#|][|wrong|][||][||]"};
    QWidget host;
    // The widget is parented to host, which deletes it at the end of the test.
    auto* subs = new QTreeWidget(&host);
    subs->setColumnCount(6);
    FillTorrentFiltersList(subs);
    const struct {
        const char* heading;
        int id;
        QColor colour;
    } cases[] = {
        {"TV", 101, QColor(0, 0, 255)},     {"OVA", 102, QColor(255, 0, 0)},
        {"Movie", 103, QColor(0, 128, 0)},  {"Special", 104, QColor(128, 0, 128)},
        {"ONA", 105, QColor(0, 0, 0)},
    };
    for (int g = 0; g < 5; ++g) {
        const auto& c = cases[g];
        SCOPED_TRACE(c.heading);
        QTreeWidgetItem* heading = subs->topLevelItem(g);
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(0), c.heading);
        EXPECT_TRUE(heading->isExpanded());
        EXPECT_FALSE(heading->flags() & Qt::ItemIsSelectable);
        ASSERT_EQ(heading->childCount(), 1);
        EXPECT_EQ(heading->child(0)->text(0), QString::number(c.id));
        EXPECT_EQ(heading->child(0)->foreground(1).color(), c.colour);
    }
    // Each row shows its own anime's values (the line of anime 1 is not the line of 101).
    EXPECT_EQ(subs->topLevelItem(0)->child(0)->text(3), "[G]");
    EXPECT_EQ(subs->topLevelItem(5)->text(0), "106");
    QStringList ids;
    // TorrentSubsRows returns every anime row in the list's order, the top-level 106 included.
    for (QTreeWidgetItem* row : TorrentSubsRows(subs)) ids << row->text(0);
    EXPECT_EQ(ids, (QStringList{"101", "102", "103", "104", "105", "106"}));

    // Only the headings that hold rows show.
    PlgOpt_Torrents_FiltersShowOnlyAssigned = true;
    FillTorrentFiltersList(subs);
    EXPECT_FALSE(subs->topLevelItem(0)->isHidden());
    for (int g = 1; g < 5; ++g) EXPECT_TRUE(subs->topLevelItem(g)->isHidden()) << g;
    EXPECT_EQ(TorrentSubsRows(subs).size(), 1);
    PlgOpt_Torrents_FiltersShowOnlyAssigned = false;
}

// With the tray reported missing, starting minimised to the tray would leave the window
// unreachable, so it is shown; closing then only minimises it.
TEST_F(Torrents, WithoutATrayHostClosingOnlyMinimises) {
    TrayAvailability tray(0);
    // Off as in EveryFeedOffListsNothingAndSendsNothing, so a check asks the fake for nothing.
    PlgOpt_Torrents_RSSAnime = false;
    Opt_System_MinimizeTray = Opt_System_MinimizeStartUp = true;
    TTokyoToshoWindow& w = *load().Window;
    EXPECT_TRUE(w.isVisible()) << "hidden at start, it could never be reached";
    w.showNormal();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
}

// Rows are filed under four headings by feed type: filter 1 under Anime and filter 7 under Raw;
// empty headings are hidden and a heading is never taken for a row.
TEST_F(Torrents, RowsAreFiledUnderCollapsibleFeedTypeGroups) {
    PlgOpt_Torrents_RSSRaw = true;
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1") +
                        siteOneItem("[GroupA] Show Name - 07 [720p].mkv", "https://e/2"));
    serveFirst("7", siteOneItem("[Raws] Show Name - 08 [1080p].mkv", "https://e/3"));
    route();
    TPlgTorrents& p = load();
    TTokyoToshoWindow& w = *p.Window;
    // Shown at a fixed size so item rectangles below are real.
    w.resize(900, 600);
    w.show();
    w.ButtonTorrentCheckClick();
    ASSERT_EQ(p.Rows.size(), 3u);
    const struct {
        int group;
        const char* caption;
        int rows;
    } groups[] = {{0, "Anime", 2}, {1, "Raw", 1}, {2, "Non-English", 0}, {3, "Hentai", 0}};
    for (const auto& g : groups) {
        QTreeWidgetItem* heading = w.GroupItem(g.group);
        EXPECT_EQ(heading->text(0), g.caption);
        EXPECT_EQ(heading->childCount(), g.rows) << g.caption;
        EXPECT_EQ(heading->isHidden(), g.rows == 0) << g.caption;
        EXPECT_EQ(w.RowOf(heading), -1) << "a heading is no row";
    }
    for (int row = 0; row < 3; ++row) {
        ASSERT_NE(w.RowItem(row), nullptr);
        EXPECT_EQ(w.RowOf(w.RowItem(row)), row);
        EXPECT_EQ(w.RowItem(row)->parent(), w.GroupItem(p.Rows[row].Group));
    }
    // Column 3 shows the raw name with underscores.
    EXPECT_EQ(w.RowItem(2)->text(3), "[Raws]_Show_Name_-_08_[1080p].mkv");

    // Collapsing a group hides its rows; a double click on its heading fetches nothing.
    w.GroupItem(0)->setExpanded(false);
    // A collapsed group's rows have an empty rectangle, while the Raw group's row stays in view.
    EXPECT_TRUE(w.ListView1->visualItemRect(w.RowItem(0)).isEmpty());
    const QRect raw = w.ListView1->visualItemRect(w.RowItem(2));
    EXPECT_FALSE(raw.isEmpty());
    const QRect heading = w.ListView1->visualItemRect(w.GroupItem(0));
    // A double click and a right click on a heading fetch nothing and set nothing aside: all 3
    // rows stay open.
    QTest::mouseDClick(w.ListView1->viewport(), Qt::LeftButton, {}, heading.center());
    EXPECT_TRUE(seen(EvTorrentDownloaded).isEmpty());
    QTest::mouseClick(w.ListView1->viewport(), Qt::RightButton, {}, heading.center());
    EXPECT_EQ(p.OpenRows().size(), 3u);

    // A later check keeps the collapsed state and files the new rows again.
    w.GroupItem(0)->setExpanded(false);
    p.DoCheck();
    w.Refresh();
    EXPECT_FALSE(w.GroupItem(0)->isExpanded());
    EXPECT_EQ(w.GroupItem(0)->childCount(), 2);
    // Logging off empties the list: the Anime heading is hidden and row 0 no longer exists.
    p.PluginEvent(EvLoggingOff, 0, 0, 0, {}, {}, {});
    EXPECT_TRUE(w.GroupItem(0)->isHidden());
    EXPECT_EQ(w.RowItem(0), nullptr);
}

// The Type column shows each anime type whole beside the rows' indentation under their headings.
TEST_F(Torrents, TheTypeColumnShowsTheTypeWhole) {
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1"));
    route();
    TPlgTorrents& p = load();
    TTokyoToshoWindow& w = *p.Window;
    w.resize(1200, 600);
    w.show();
    // Types 1, 4 and 6 are tried; each check through the button rebuilds the row with the new
    // type.
    for (const int type : {1, 4, 6}) {
        list->entry(101).series_type = type;
        w.ButtonTorrentCheckClick();
        ASSERT_EQ(p.Rows.size(), 1u);
        const QModelIndex cell = w.ListView1->indexFromItem(w.RowItem(0), 0);
        const QString text = cell.data().toString();
        EXPECT_EQ(text, AnimeTypeNames[type]);
        // The column must be at least the text's width plus 8 pixels, so the name is never cut
        // beside the indentation under its heading.
        const int need = w.ListView1->fontMetrics().horizontalAdvance(text) + 8;
        EXPECT_GE(w.ListView1->visualRect(cell).width(), need) << AnimeTypeNames[type];
    }
}

// The feeds are asked for compressed answers (which Qt decodes) only while the setting says so.
TEST_F(Torrents, FeedsAskForCompressedAnswersOnlyWhileTheSettingSaysSo) {
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1"));
    route();
    TPlgTorrents& p = load();
    // Each pass clears the request log, so only that pass's requests are checked: "gzip" is asked
    // for with the option on, and exactly "identity" with it off.
    for (const bool compressed : {true, false}) {
        Opt_System_UseGzip2 = compressed;
        http.clearLog();
        p.DoCheck();
        ASSERT_FALSE(http.requests().isEmpty());
        for (const FakeHttpServer::Request& r : http.requests()) {
            const QByteArray asked = r.header("Accept-Encoding");
            EXPECT_EQ(asked.contains("gzip"), compressed) << asked.constData();
            EXPECT_EQ(asked == "identity", !compressed) << asked.constData();
        }
        EXPECT_EQ(p.TokyoStuff2.size(), 1u);
    }
}

// The window takes the main window's always-on-top state when it is made and whenever the
// settings are saved.
TEST_F(Torrents, TheWindowFollowsTheMainWindowsAlwaysOnTopState) {
    // A local main window stands in through MainFace.topMost; the earlier pointer is restored
    // after the plug-in is gone.
    QWidget main;
    TTopMostWindow mainTop(&main);
    TTopMostWindow* const before = MainFace.topMost;
    MainFace.topMost = &mainTop;
    mainTop.SetAlwaysOnTop(true);
    TPlgTorrents& p = load();
    // The window copies the main window's stays-on-top flag when it is made, and again each time
    // EvSettingsSaved is sent.
    EXPECT_TRUE(p.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    mainTop.SetAlwaysOnTop(false);
    SendEventCode(EvSettingsSaved);
    EXPECT_FALSE(p.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    mainTop.SetAlwaysOnTop(true);
    SendEventCode(EvSettingsSaved);
    EXPECT_TRUE(p.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    plugin.reset();
    MainFace.topMost = before;
}

// The taskbar shows a check as a sequence of states and values: with a failing feed it reads state
// 1, state 4, value 100/100, state 0; with every feed answering, state 1 then state 0.
TEST_F(Torrents, TaskbarShowsTheCheckAndAFailedFeed) {
    FakeTaskbar taskbar;
    TaskbarBackend* before = TaskbarProgress::setBackend(&taskbar);
    Win7OrLater = true;
    Opt_System_UseW7Taskbar = true;
    PlgOpt_Torrents_RSSRaw = true;
    serveFirst("7", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1"));
    http.route("GET", "/one/rss.php", [this](const FakeHttpServer::Request& r) {
        if (r.queryValue("filter") == "1") return FakeHttpServer::Response::text(503, "down");
        return FakeHttpServer::Response::text(200, feed(firstSite.value(r.queryValue("filter"))));
    });
    TPlgTorrents& p = load();
    p.DoCheck();
    EXPECT_EQ(taskbar.calls, (QStringList{"state 1", "state 4", "value 100/100", "state 0"}));

    // A check where everything answers: busy, then cleared.
    taskbar.calls.clear();
    http.route("GET", "/one/rss.php", [this](const FakeHttpServer::Request& r) {
        return FakeHttpServer::Response::text(200, feed(firstSite.value(r.queryValue("filter"))));
    });
    p.DoCheck();
    EXPECT_EQ(taskbar.calls, (QStringList{"state 1", "state 0"})) << taskbar.calls.join(", ").toStdString();

    // With the taskbar option off nothing is shown; saving the settings then clears a state
    // left over, even though the option is off.
    p.SetTorrentsTaskbarState(2);
    taskbar.calls.clear();
    Opt_System_UseW7Taskbar = false;
    p.SetTorrentsTaskbarState(1);
    p.SetTorrentsTaskbarValue(1, 2);
    EXPECT_TRUE(taskbar.calls.isEmpty()) << taskbar.calls.join(", ").toStdString();
    // Saving the settings clears the state even with the option off, and the check after it adds
    // nothing.
    p.PluginEvent(EvSettingsSaved, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(taskbar.calls, QStringList{"state 0"});
    p.DoCheck();
    EXPECT_EQ(taskbar.calls, QStringList{"state 0"}) << taskbar.calls.join(", ").toStdString();

    // A backend that cannot be reached at creation is never called.
    plugin.reset();
    // The next plug-in finds a backend whose setup fails and never calls it, though the option is
    // on again.
    taskbar.initOk = false;
    taskbar.calls.clear();
    Opt_System_UseW7Taskbar = true;
    load().DoCheck();
    EXPECT_TRUE(taskbar.calls.isEmpty());
    plugin.reset();
    TaskbarProgress::setBackend(before);
}

// The feed's host name is reachable only through a proxy, so a feed that arrives at all shows
// which proxy server was used.
TEST_F(Torrents, ProxyChangeReachesTheFeedClient) {
    // Two loopback servers play the proxy before and after the change; the feed host is known
    // only to them, so a feed that arrives proves which proxy the client used.
    FakeHttpServer before, after;
    ASSERT_TRUE(before.listen());
    ASSERT_TRUE(after.listen());
    // Overrides the fixture's first-site URL for this test only; the fixture's value comes back
    // when this object is destroyed.
    EnvVar host("SORVANE_TORRENT_INDEX_URL", "http://torrent-feeds.test/one");
    auto serve = [](QList<FakeHttpServer::Request>& seen) {
        return [&seen](const FakeHttpServer::Request& r) {
            seen << r;
            return FakeHttpServer::Response::text(
                200, feed(siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1")));
        };
    };
    QList<FakeHttpServer::Request> viaBefore, viaAfter;
    before.setFallback(serve(viaBefore));
    after.setFallback(serve(viaAfter));
    Opt_System_UseProxy = true;
    Opt_System_ProxyAddress = "127.0.0.1";
    Opt_System_ProxyPort = QString::number(before.port());
    // The plug-in is made with the first proxy; port and user change afterwards and reach it only
    // through EvProxySettingsChanged.
    TPlgTorrents& p = load();
    Opt_System_ProxyPort = QString::number(after.port());
    Opt_System_ProxyUser = "feeder";
    p.PluginEvent(EvProxySettingsChanged, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(p.TorrentsSocket.proxy().port(), after.port());
    EXPECT_EQ(p.TorrentsSocket.proxy().user(), "feeder");
    p.DoCheck();
    EXPECT_TRUE(viaBefore.isEmpty());
    // Two requests, both to the second proxy and both naming the feed host in the Host header.
    ASSERT_EQ(viaAfter.size(), 2) << "the Anime and Hentai feeds, both on by default";
    for (const auto& r : viaAfter)
        EXPECT_EQ(r.header("Host"), "torrent-feeds.test");
    EXPECT_EQ(p.TokyoStuff2.size(), 1u);
    // The proxy options are global, so they are cleared for the tests that follow.
    Opt_System_UseProxy = false;
    Opt_System_ProxyAddress.clear();
    Opt_System_ProxyPort.clear();
    Opt_System_ProxyUser.clear();
}

// ---- the clean-up thread -------------------------------------------------------------------

struct Counted {
    // Counts its own destruction in a shared atomic, so the test can see when the clean-up thread
    // freed it.
    explicit Counted(std::atomic<int>& n) : freed(n) {}
    ~Counted() { ++freed; }
    std::atomic<int>& freed;
};

// Objects handed to the shared clean-up thread are all freed and its queue ends empty; a thread of
// its own frees whatever is still queued when it is destroyed.
TEST(CleanupThread, FreesEveryPushedObjectAndTheRestAtItsEnd) {
    std::atomic<int> freed{0};
    for (int i = 0; i < 100; ++i)
        CleanupPush(std::make_unique<Counted>(freed));
    // Frees happen on the clean-up thread, so the test polls until all 100 are counted, with 20000
    // as the time limit.
    EXPECT_TRUE(TestUtil::waitUntil([&] { return freed == 100; }, 20000));
    EXPECT_EQ(CleanupThread().count(), 0);

    std::atomic<int> late{0};
    {
        // All 50 are pushed and the thread is destroyed at the closing brace, so the count is
        // checked only after every queued object is gone.
        TCleanupThread own;
        for (int i = 0; i < 50; ++i)
            own.push(std::make_unique<Counted>(late));
    }
    EXPECT_EQ(late, 50) << "objects still queued are freed when the thread ends";
}

} // namespace

// ---- fetches that wait, "Discard unwanted torrents", repaints ---------------------------------

// A check asked for while a .torrent file is being fetched (the button, or the count-down
// reaching 0) starts no check: the list stays, and only the fetched item is marked and recorded.
// "Download All" finds its items by their keys.
TEST_F(TorrentDownload, NoCheckStartsWhileAFetchWaitsAndTheFetchedItemIsTheOneMarked) {
    // Two ways a check is asked for mid-fetch, the button and the count-down reaching 0, and two
    // ways to fetch, one row or Download All.
    enum Trigger { Button, CountDown };
    const struct {
        const char* name;
        Trigger trigger;
        bool downloadAll;
    } cases[] = {{"button, row fetch", Button, false},
                 {"count-down, row fetch", CountDown, false},
                 {"button, Download All", Button, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop shares one fixture, so options, the recorded keys and events are reset for each
        // case.
        SetDefaults();
        PlgTorrentsDownloaded.clear();
        recorder.clear();
        const QString a = http.baseUrl() + "/file?a", b = http.baseUrl() + "/file?b", other = http.baseUrl() + "/file?c";
        serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", a) +
                            siteOneItem("[GroupA] Show Name - 07 [720p].mkv", b));
        route();
        TPlgTorrents& p = load();
        p.DoCheck();
        ASSERT_EQ(p.OpenRows(), (std::vector<int>{0, 1}));
        // A check now would list another episode first.
        serveFirst("1", siteOneItem("[GroupA] Show Name - 08 [720p].mkv", other) +
                            siteOneItem("[GroupA] Show Name - 07 [720p].mkv", b));
        const qsizetype feedsBefore = http.requests("GET", "/one/rss.php").size();
        bool buttonDuringFetch = true;
        bool asked = false;
        // The handler runs while the fetch waits for its answer, so the check it asks for on the
        // first request happens mid-fetch.
        http.route("GET", "/file", [&](const FakeHttpServer::Request&) {
            if (!asked) {
                asked = true;
                buttonDuringFetch = p.Window->ButtonTorrentCheck->isEnabled();
                if (c.trigger == Button) {
                    p.Window->ButtonTorrentCheckClick();
                } else {
                    PlgOpt_Torrents_EnableTorrentsTimer = true;
                    // With the count-down at 1, one tick brings it to 0, where a check would
                    // start.
                    p.TimerBarPos = 1;
                    p.TorrentsTimerTick();
                }
            }
            return FakeHttpServer::Response::text(200, "d4:infoe");
        });
        if (c.downloadAll)
            p.Window->TorrentsDownloadAllClick();
        else
            p.RowFetched(0);
        ASSERT_TRUE(asked);
        EXPECT_FALSE(buttonDuringFetch) << "no manual check while a fetch waits";
        // No feed request was made, so no check ran during or after the fetch.
        EXPECT_EQ(http.requests("GET", "/one/rss.php").size(), feedsBefore) << "no check ran";
        EXPECT_FALSE(PlgTorrentsDownloaded.join('\n').contains("_08_")) << PlgTorrentsDownloaded.join('\n').toStdString();
        ASSERT_EQ(p.TokyoStuff2.size(), 2u);
        EXPECT_EQ(p.TokyoStuff2[0].Episode, 6);
        EXPECT_TRUE(p.TokyoStuff2[0].Downloaded);
        EXPECT_EQ(p.TokyoStuff2[1].Downloaded, c.downloadAll);
        std::vector<int> fetched;
        for (const auto& call : seen(EvTorrentDownloaded))
            fetched.push_back(call.v2);
        // Episodes of the fetched items in order: 6 alone for one row, 6 and 7 for Download All.
        EXPECT_EQ(fetched, c.downloadAll ? (std::vector<int>{6, 7}) : std::vector<int>{6});
        EXPECT_TRUE(p.Window->ButtonTorrentCheck->isEnabled()) << "the check button comes back after the fetch";
        if (c.trigger == CountDown) {
            // The count-down was refused a check, not stopped, so it starts again above 0.
            EXPECT_GT(p.TimerBarPos, 0) << "the count-down goes on";
        }
        plugin.reset();
    }
}

// "Discard unwanted torrents" sets aside what no subscription accepted, also the episodes of
// anime without one; without it those stay listed. An item its subscription refuses is set aside
// either way, and one it accepts stays.
TEST_F(Torrents, DiscardUnwantedSetsAsideWhatNoSubscriptionAccepted) {
    PlgOpt_Torrents_EnableFilters = true;
    PlgOpt_Torrents_DiscardDuplicates = false;
    PlgOpt_Torrents_RSSListPlanToWatch = true;
    PlgTorrentsSubs << "[|#|101|#|][|GroupA|][|720p|][||]";
    serveFirst("1", siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/1") +
                        siteOneItem("[GroupB] Show Name - 06 [720p].mkv", "https://e/2") +
                        siteOneItem("[X] Working!! - 03.mkv", "https://e/3"));
    route();
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discard unwanted" : "keep unwanted");
        PlgOpt_Torrents_AutoDiscard = discard;
        // Cleared so keys recorded in the first pass cannot set items aside in the second.
        PlgTorrentsDownloaded.clear();
        TPlgTorrents& p = load();
        p.DoCheck();
        ASSERT_EQ(p.TokyoStuff2.size(), 3u);
        EXPECT_FALSE(p.TokyoStuff2[0].Downloaded) << "accepted by its subscription";
        EXPECT_TRUE(p.TokyoStuff2[0].AutoDownload);
        EXPECT_TRUE(p.TokyoStuff2[1].Downloaded) << "refused by its subscription";
        EXPECT_EQ(p.TokyoStuff2[2].Downloaded, discard) << "an anime without a subscription";
        // A set-aside row shows "-----" in column 4, so this column follows the option too.
        EXPECT_EQ(p.Rows[2].Texts[4] == "-----", discard);
        plugin.reset();
    }
}

// With every feed item listed (most of them set aside), a check writes each row of the window
// once, not once per set-aside item.
TEST_F(Torrents, ACheckWritesEachRowOnce) {
    PlgOpt_Torrents_DisplayAllRSSfeeds = true;
    QByteArray items;
    const int n = 60;
    for (int i = 0; i < n; ++i)
        items += siteOneItem(QStringLiteral("[Grp] Nothing Listed %1 - 01.mkv").arg(i), QStringLiteral("https://e/%1").arg(i));
    items += siteOneItem("[GroupA] Show Name - 06 [720p].mkv", "https://e/show");
    serveFirst("1", items);
    route();
    TPlgTorrents& p = load();
    // Counted from here so rows written while the window was made do not count.
    const qint64 before = p.Window->RowsPainted();
    p.DoCheck();
    ASSERT_EQ(p.TokyoStuff2.size(), size_t(n + 1));
    EXPECT_EQ(p.Window->RowsPainted() - before, n + 1);
    EXPECT_EQ(p.OpenRows().size(), 1u);
    for (int r = 0; r < n; ++r)
        ASSERT_EQ(p.Window->RowItem(r)->foreground(0).color(), QColor(192, 192, 192)) << r;
    // Setting one row aside writes that row alone.
    const qint64 beforeDiscard = p.Window->RowsPainted();
    // A right click on row 60, the only open row, sets it aside.
    p.Window->ListView1MouseDown(n, Qt::RightButton);
    EXPECT_EQ(p.Window->RowsPainted() - beforeDiscard, 1);
    EXPECT_EQ(p.Window->RowItem(n)->text(4), "-----");
}

// On a narrow list the name columns give way so that size and link stay in view; a width the
// user set survives a resize that changes nothing of that.
TEST_F(Torrents, NameColumnsGiveWayOnANarrowListAndKeepTheUsersWidthsOtherwise) {
    PlgOpt_Torrents_RSSAnime = false;
    TTokyoToshoWindow& w = *load().Window;
    w.showNormal();
    QTreeWidget* list = w.ListView1;
    const auto fullWidth = [&] {
        int total = 0;
        for (int c = 0; c < list->columnCount(); ++c) total += list->columnWidth(c);
        return total;
    };
    w.resize(1200, 600);
    // Waits for the layout to settle before the user's width is set; every resize below is waited
    // on the same way.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return list->viewport()->width() >= fullWidth(); }, 5000));
    list->setColumnWidth(1, 330);
    w.resize(1250, 600);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return list->viewport()->width() > 1150; }, 5000));
    EXPECT_EQ(list->columnWidth(1), 330) << "a resize with room to spare keeps the user's width";
    // The window's minimum is 800 by 500, so it is lowered to let the resize to 600 take effect.
    w.setMinimumSize(1, 1);
    w.resize(600, 600);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return list->viewport()->width() < 600; }, 5000));
    // All columns fit in the viewport, and columns 1 and 3 give up width to do it.
    EXPECT_LE(fullWidth(), list->viewport()->width()) << "size and link stay in view";
    EXPECT_LT(list->columnWidth(1), 280);
    EXPECT_LT(list->columnWidth(3), 280);
}
