// The action log: which events make which entries, the repeat rule, the log file's form and
// round trip, the logs window's list and notes, and the plug-in's life (loading the file,
// saving it when switched off).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTest>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"
#include "ui/MainCommands.h"
#include "ui/NAnimeLogs.h"
#include "ui/PluginLogging.h"
#include "ui/PluginNotifications.h"
#include "ui/main.h"

namespace {

using RLog = TPlgLogging::RLog;

// Each event maps to an entry of id, action, episode and text, or to none. Most events use v1 as
// the id, but a match uses v2 as the id and v1 as the episode (4711 and 12). A media detection
// logs id 0 and reads its episode from st2: "12" gives 12, "12v2" gives -1. Status 2 names
// Completed while status 4 leaves the name empty; added anime and tray notices log nothing.
TEST(ActionLogRules, EventsMakeTheirEntries) {
    const struct {
        int ev, v1, v2;
        QString st1, st2, st3;
        std::optional<LogEventEntry> entry;
    } cases[] = {
        {EvNetworkError, 0, 0, "Network error: 0", "refused", "", LogEventEntry{-1, "Network Error", -1, "Network error: 0 | refused"}},
        {EvTorrentFeedError, 0, 0, "", "", "", LogEventEntry{-1, "Torrents Error", -1, "Failed to contact RSS source"}},
        {EvMediaDetected, 0, 0, "Area 8", "12", "Area 8 - 12.mkv", LogEventEntry{0, "Media Played", 12, "Area 8 # Area 8 - 12.mkv"}},
        {EvMediaDetected, 0, 0, "Area 8", "12v2", "f", LogEventEntry{0, "Media Played", -1, "Area 8 # f"}},
        {EvMediaNotRecognised, 0, 0, "strange.mkv", "", "", LogEventEntry{-1, "Media Not Recognized", -1, "strange.mkv"}},
        {EvMatchFound, 12, 4711, "Area 8", "", "Area 8 - 12.mkv", LogEventEntry{4711, "Anime Played", 12, "Area 8 | Area 8 - 12.mkv"}},
        {EvEpisodeUpdated, 4711, 12, "Area 8", "", "", LogEventEntry{4711, "Episode Updated", 12, "Area 8"}},
        {EvScoreUpdated, 4711, 9, "Area 8", "", "", LogEventEntry{4711, "Score Updated", 9, "Area 8"}},
        {EvStatusUpdated, 4711, 2, "Area 8", "", "", LogEventEntry{4711, "Status: Completed", -1, "Area 8"}},
        {EvStatusUpdated, 4711, 4, "Area 8", "", "", LogEventEntry{4711, "Status: ", -1, "Area 8"}},
        {EvStartDateUpdated, 4711, 0, "2024", "3", "7", LogEventEntry{4711, "Start Date Updated", -1, "2024 - 3 - 7"}},
        {EvFinishDateUpdated, 4711, 0, "2024", "4", "1", LogEventEntry{4711, "End Date Updated", -1, "2024 - 4 - 1"}},
        {EvTagsUpdated, 4711, 0, "Area 8", "mecha", "", LogEventEntry{4711, "Tags Updated", -1, "Area 8: mecha"}},
        {EvUpdateFailed, 4711, 0, "Area 8", "", "", LogEventEntry{4711, "Update Failed", -1, "Area 8"}},
        {EvTorrentHandedOff, 0, 0, "/t/a.torrent", "", "", LogEventEntry{-1, "uTorrent Invoked", -1, "/t/a.torrent"}},
        {EvAnimeAdded, 4711, 0, "Area 8", "", "", std::nullopt},
        {EvTrayNotify, 1, 1, "t", "x", "btInfo", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto e = LogEntryForEvent(c.ev, c.v1, c.v2, c.st1, c.st2, c.st3);
        // A presence mismatch stops the case before the optional is dereferenced.
        ASSERT_EQ(e.has_value(), c.entry.has_value()) << c.ev;
        if (!e) continue;
        EXPECT_EQ(e->Id, c.entry->Id) << c.ev;
        EXPECT_EQ(e->Action, c.entry->Action) << c.ev;
        EXPECT_EQ(e->Ep, c.entry->Ep) << c.ev;
        EXPECT_EQ(e->AType, c.entry->AType) << c.ev;
    }
}

TEST(ActionLogRules, IdsEpisodesAndTimesAsShown) {
    // Id 0 shows as Offline and -1, like episode -1, as a tilde.
    EXPECT_EQ(LogIdText(0), "Offline");
    EXPECT_EQ(LogIdText(-1), "~");
    EXPECT_EQ(LogIdText(4711), "4711");
    EXPECT_EQ(LogEpText(-1), "~");
    EXPECT_EQ(LogEpText(0), "0");
    const QDate d(2026, 3, 4);
    // A time of exactly midnight shows the date alone; any other time adds a 12-hour clock with
    // unpadded hours, so one second past midnight is 12:00:01 AM.
    EXPECT_EQ(LogDateText(QDateTime(d, QTime(0, 0))), "2026-03-04");
    EXPECT_EQ(LogDateText(QDateTime(d, QTime(0, 0, 1))), "2026-03-04 12:00:01 AM");
    EXPECT_EQ(LogDateText(QDateTime(d, QTime(9, 5, 7))), "2026-03-04 9:05:07 AM");
    EXPECT_EQ(LogDateText(QDateTime(d, QTime(23, 59, 59))), "2026-03-04 11:59:59 PM");
}

TEST(ActionLogRules, RepeatsCompareActionSubjectAndEpisodeAsThreeFields) {
    // The three fields are compared one by one: "Area 81" with "2" joins to the same text as "Area
    // 8" with "12", and "Episode Update" with "dArea 8" joins like the last entry's action and
    // subject, yet neither counts as a repeat.
    const RLog last{"1", "Episode Updated", "Area 8", "12", "d"};
    const struct {
        QString action, subject, ep;
        bool repeats;
    } cases[] = {
        {"Episode Updated", "Area 8", "12", true},
        {"Episode Updated", "Area 81", "2", false}, // the same joined text
        {"Episode Updated", "Area 8", "13", false},
        {"Score Updated", "Area 8", "12", false},
        {"Episode Update", "dArea 8", "12", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogRepeats(last, c.action, c.subject, c.ep), c.repeats) << c.subject.toStdString() << c.ep.toStdString();
}

TEST(ActionLogFile, RoundTripKeepsEveryValueAndTheFileHasItsForm) {
    TestUtil::TempDir dir;
    // The values hold markup characters and non-Latin text, stored unescaped; the reader must
    // still recover them exactly.
    const QList<RLog> logs = {
        {"4711", "Episode Updated", "Tom & Jerry <3", "12", "2026-03-04 9:05:07 AM"},
        {"12", "Episode Updated", "Show <Special> </Anime/Manga></LVItem>", "1", "d"},
        {"~", "Network Error", "", "~", ""},
        {"Offline", "Media Played", "Ünïcödé 進撃 # x", "3", "2026-03-04"},
    };
    const QString path = dir.file("sub/AnimeLog2.log");
    // The sub folder does not exist yet, so the write succeeds only if WriteLogFile creates it.
    ASSERT_TRUE(WriteLogFile(logs, path));
    EXPECT_EQ(ReadLogFile(path), logs);

    const QByteArray bytes = TestUtil::readAll(path);
    // Each file begins with a UTF-8 byte-order mark and uses CRLF line ends with children indented
    // by four spaces, in the order ID, Action, Anime/Manga, Episode, Date.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<LVItem>\r\n    <ID>4711</ID>\r\n    <Action>Episode Updated</Action>\r\n"));
    EXPECT_TRUE(bytes.contains("    <Anime/Manga>Tom & Jerry <3</Anime/Manga>\r\n")); // unescaped
    EXPECT_TRUE(bytes.contains("<LVItem>\r\n    <ID>~</ID>\r\n    <Action>Network Error</Action>\r\n"
                               "    <Anime/Manga></Anime/Manga>\r\n    <Episode>~</Episode>\r\n    <Date></Date>\r\n"
                               "</LVItem>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</LVItem>\r\n"));

    // An empty log is the byte-order mark alone; an absent file is an empty log.
    ASSERT_TRUE(WriteLogFile({}, path));
    EXPECT_EQ(TestUtil::readAll(path), "\xEF\xBB\xBF");
    EXPECT_TRUE(ReadLogFile(path).isEmpty());
    EXPECT_TRUE(ReadLogFile(dir.file("missing.log")).isEmpty());

    // The reader finds children by name in any order; a missing child reads empty.
    const QString other = dir.write("o.log", "<LVItem><Date>d</Date><ID>5</ID>\n<Episode>2</Episode></LVItem>");
    EXPECT_EQ(ReadLogFile(other), QList<RLog>({{"5", "", "", "2", "d"}}));
}

// The fixture points UserDir at a temporary folder and creates the notifications plug-in so
// balloons are recorded; TearDown clears each global plug-in pointer before deleting its object.
class ActionLog : public ::testing::Test {
protected:
    void SetUp() override {
        UserDir = dir.path() + "/";
        QDir().mkpath(UserDir);
        // The new object is reached through the PlgNotifications global, which TearDown reads back
        // to delete it.
        new TPlgNotifications(); // shows the log's balloons
    }
    void TearDown() override {
        if (TPlgNotifications* p = PlgNotifications) {
            PlgNotifications = nullptr;
            delete p;
        }
        if (TPlgLogging* p = PlgLogging) {
            PlgLogging = nullptr;
            delete p;
        }
        UserDir.clear();
    }
    // The new plug-in becomes PlgLogging and sets up AnimeLogs, as the tests read both right after
    // it.
    TPlgLogging* load() { return new TPlgLogging(); }
    // The logs window that the menu's entry for a logging that is off opens, once shown; null
    // when none shows.
    TAnimeLogs* openStoredLogsWindow() {
        // The menu entry is found by object name; the window it opens is a top-level TAnimeLogs,
        // found by scanning for a visible one.
        QAction* entry = h.window->findChild<QAction*>("LogWindowOfflineMode1");
        if (!entry) return nullptr;
        entry->trigger();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<TAnimeLogs*>(t); w && w->isVisible()) return w;
        return nullptr;
    }

    TestUtil::TempDir dir;
    CoreHarness h;
};

TEST_F(ActionLog, EventsAreLoggedOnceInARowShownInTheListAndSavedWhenSwitchedOff) {
    // The stored log holds one entry before the plug-in loads, so the counts below start from one.
    ASSERT_TRUE(WriteLogFile({{"1", "Anime Played", "Old Show | f", "3", "2026-01-01"}}, TPlgLogging::LogFilePath()));
    h.balloons.clear();
    TPlgLogging* log = load();
    // Loading tells the user in a balloon, shown even with update messages off.
    ASSERT_EQ(h.balloons.size(), 1);
    EXPECT_EQ(h.balloons[0].title, "Logging Plugin is Active");
    EXPECT_EQ(h.balloons[0].text, "Media, Updates and Errors are being logged");
    ASSERT_EQ(log->Logs.size(), 1);
    ASSERT_TRUE(AnimeLogs);
    EXPECT_EQ(AnimeLogs->LogsModel->rowCount(), 1);

    // Seven events give five new entries: the second of each back-to-back pair is a repeat, but
    // the third Episode Updated follows a network error and is kept, so 1 + 5 = 6.
    SendEvent(EvEpisodeUpdated, 4711, 12, 0, "Area 8", "", "");
    SendEvent(EvEpisodeUpdated, 4711, 12, 0, "Area 8", "", "");
    SendEvent(EvNetworkError, 0, 0, 0, "Network error: 0", "x", "");
    SendEvent(EvNetworkError, 0, 0, 0, "Network error: 0", "x", "");
    SendEvent(EvEpisodeUpdated, 4711, 12, 0, "Area 8", "", "");
    SendEvent(EvMediaNotRecognised, 0, 0, 0, "a.mkv", "", "");
    SendEvent(EvMediaDetected, 0, 0, 0, "Area 8", "12", "a.mkv");
    ASSERT_EQ(log->Logs.size(), 6);
    EXPECT_EQ(log->Logs[1].Action, "Episode Updated");
    EXPECT_EQ(log->Logs[2].Action, "Network Error");
    EXPECT_EQ(log->Logs[3].Action, "Episode Updated");
    // The unrecognised media has id -1, shown as "~", and the detected media id 0, shown as
    // Offline, with its date filled in.
    EXPECT_EQ(log->Logs[4].Id, "~");
    EXPECT_EQ(log->Logs[5].Id, "Offline");
    EXPECT_FALSE(log->Logs[5].Date.isEmpty());

    // The list shows the rows as the log holds them.
    TAnimeLogsModel* m = AnimeLogs->LogsModel;
    ASSERT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Anime/Manga");
    EXPECT_EQ(m->index(5, 0).data().toString(), "Offline");
    EXPECT_EQ(m->index(1, 2).data().toString(), "Area 8");
    EXPECT_EQ(m->index(1, 3).data().toString(), "12");

    // "Clear Logs" empties the list only: the next entry brings every entry back.
    AnimeLogs->ClearLogsButton->click();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(log->Logs.size(), 6);
    SendEvent(EvScoreUpdated, 4711, 8, 0, "Area 8", "", "");
    EXPECT_EQ(m->rowCount(), 7);

    // Switched off, the plug-in writes the whole log; switched on again, it reads it back.
    const QList<RLog> all = log->Logs;
    h.balloons.clear();
    // The global is cleared before delete, as in TearDown; deleting writes the file and clears
    // AnimeLogs and the loaded flag.
    PlgLogging = nullptr;
    delete log;
    EXPECT_FALSE(PlgLoggingLoaded);
    EXPECT_EQ(AnimeLogs, nullptr);
    EXPECT_TRUE(h.balloons.isEmpty()); // unloading shows no balloon
    EXPECT_EQ(ReadLogFile(TPlgLogging::LogFilePath()), all);
    log = load();
    EXPECT_EQ(log->Logs, all);
}

TEST_F(ActionLog, ClosingTheWindowHidesItAndTellsTheUserAgainNotesAreKept) {
    TPlgLogging* log = load();
    // A fresh window shows the default notes joined by newlines.
    EXPECT_EQ(AnimeLogs->NotesMemo->toPlainText(), TAnimeLogs::DefaultNotes().join('\n'));
    log->ShowLogsWindow();
    EXPECT_TRUE(AnimeLogs->isVisible());
    h.balloons.clear();
    // Closing only hides the plug-in's window and shows the active-logging balloon again.
    AnimeLogs->close();
    EXPECT_FALSE(AnimeLogs->isVisible());
    ASSERT_EQ(h.balloons.size(), 1);
    EXPECT_EQ(h.balloons[0].title, "Logging Plugin is Active");

    // Ctrl+L brings up the login debug page.
    log->ShowLogsWindow();
    // Ctrl+L on the list switches to the third page, whose memo starts with "Login debug:".
    QTest::keyClick(AnimeLogs->LogsLV, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(AnimeLogs->PageControl1->currentWidget(), AnimeLogs->TabSheet3);
    EXPECT_TRUE(AnimeLogs->LoginDebugMemo->toPlainText().startsWith("Login debug:"));

    AnimeLogs->NotesMemo->setPlainText("first line\nzweite Zeile ß");
    PlgLogging = nullptr;
    delete log;
    // The notes are written on delete in UTF-8 with CRLF after every line, the last included; read
    // back they give LF-separated text without the final break.
    EXPECT_EQ(TestUtil::readAll(TPlgLogging::NotesFilePath()), "first line\r\nzweite Zeile \xC3\x9F\r\n");
    log = load();
    EXPECT_EQ(AnimeLogs->NotesMemo->toPlainText(), "first line\nzweite Zeile ß");
    AnimeLogs->ClearNotesButton->click();
    EXPECT_TRUE(AnimeLogs->NotesMemo->toPlainText().isEmpty());
}

// Reading the log from the menu leaves the logging off (no notice, nothing stored as on): the
// window shows the stored log. Once the plug-in is on, the menu shows the plug-in's window.
TEST_F(ActionLog, TheMainMenuShowsTheStoredLogWithoutSwitchingTheLoggingOn) {
    ASSERT_TRUE(WriteLogFile({{"1", "Anime Played", "Old Show | f", "3", "2026-01-01"}}, TPlgLogging::LogFilePath()));
    QAction* entry = h.window->findChild<QAction*>("LogWindowOfflineMode1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), "Log Window / Offline Mode");
    h.balloons.clear();
    entry->trigger();
    EXPECT_FALSE(PlgLoggingLoaded);
    EXPECT_FALSE(PlgLogging);
    EXPECT_TRUE(h.balloons.isEmpty());
    QWidget* shown = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<TAnimeLogs*>(t) && t->isVisible()) shown = t;
    ASSERT_TRUE(shown);
    auto* stored = static_cast<TAnimeLogs*>(shown);
    ASSERT_EQ(stored->LogsModel->rowCount(), 1);
    EXPECT_EQ(stored->LogsModel->index(0, 2).data().toString(), "Old Show | f");
    stored->close(); // no notice either
    EXPECT_TRUE(h.balloons.isEmpty());

    // Once loaded, the same menu entry turns to the plug-in's own window.
    load();
    ASSERT_TRUE(AnimeLogs);
    AnimeLogs->hide();
    entry->trigger();
    EXPECT_TRUE(PlgLoggingLoaded);
    EXPECT_TRUE(AnimeLogs->isVisible());
}

// The window the menu opens while the logging is off is only hidden when closed, never freed
// until the program ends: its notes are written as it closes.
TEST_F(ActionLog, NotesOfTheWindowOpenedWithTheLoggingOffAreWrittenWhenItCloses) {
    TAnimeLogs* stored = openStoredLogsWindow();
    ASSERT_TRUE(stored);
    stored->NotesMemo->setPlainText("watch the OVA\nbuy volume 3");
    // Closing writes the notes at once; opening again returns the same hidden window with its text
    // intact.
    stored->close();
    EXPECT_EQ(TestUtil::readAll(TPlgLogging::NotesFilePath()), "watch the OVA\r\nbuy volume 3\r\n");
    ASSERT_EQ(openStoredLogsWindow(), stored);
    EXPECT_EQ(stored->NotesMemo->toPlainText(), "watch the OVA\nbuy volume 3");
    stored->NotesMemo->setPlainText("later");
    // CloseStoredLogsWindow writes the notes once more, replacing the file with the latest text.
    CloseStoredLogsWindow();
    EXPECT_EQ(TestUtil::readAll(TPlgLogging::NotesFilePath()), "later\r\n");
}

} // namespace

TEST_F(ActionLog, TheDebugPagesControlsDumpClearSuspendAndTest) {
    load();
    TAnimeLogs* w = AnimeLogs;
    ASSERT_TRUE(w);
    // The debug page is disabled and its tab hidden; enabling it lets the buttons below respond to
    // clicks.
    EXPECT_FALSE(w->TabSheet2->isEnabled());
    EXPECT_FALSE(w->PageControl1->isTabVisible(1)) << "the page is never reachable";
    w->TabSheet2->setEnabled(true); // as a developer's build would bring it up

    // The new list plug-in becomes PlgAnimeList; that global is cleared again before delete.
    new TPlgAnimeList();
    const struct {
        const char* title;
        const char* override;
    } entries[] = {{"Area 8", ""}, {"Zero Hour", "AREA 81 Zero"}, {"Blue Sky", ""}};
    for (const auto& e : entries) {
        auto a = std::make_unique<TAnime>();
        a->show_title = e.title;
        a->pd_NameOverride = e.override;
        PlgAnimeList->CurrentAnimes.push_back(std::move(a));
    }
    const struct {
        const char* filter;
        const char* dumped;
    } dumps[] = {{"", "Area 8\nAREA 81 Zero\nBlue Sky"}, {"area 8", "Area 8\nAREA 81 Zero"}, {"zero hour", ""}};
    for (const auto& d : dumps) {
        w->DebugMemo1->clear();
        w->DebugFilterEdit->setText(d.filter);
        w->DumpAListButton->click();
        EXPECT_EQ(w->DebugMemo1->toPlainText(), d.dumped) << d.filter;
    }
    TPlgAnimeList* list = PlgAnimeList;
    PlgAnimeList = nullptr;
    delete list;

    w->DebugMemo2->setPlainText("two");
    w->DebugMemo3->setPlainText("three");
    // Clear empties the first two memos only; the third keeps its text.
    w->DebugClearButton->click();
    EXPECT_TRUE(w->DebugMemo1->toPlainText().isEmpty());
    EXPECT_TRUE(w->DebugMemo2->toPlainText().isEmpty());
    EXPECT_EQ(w->DebugMemo3->toPlainText(), "three");

    // Begin and End switch updates off and on for all three memos.
    w->DebugBeginButton->click();
    for (QPlainTextEdit* m : {w->DebugMemo1, w->DebugMemo2, w->DebugMemo3}) EXPECT_FALSE(m->updatesEnabled());
    w->DebugEndButton->click();
    for (QPlainTextEdit* m : {w->DebugMemo1, w->DebugMemo2, w->DebugMemo3}) EXPECT_TRUE(m->updatesEnabled());

    // The test button sends one status-window event with the text "testing".
    w->DebugTestButton->click();
    const auto shown = h.events(EvShowStatusWindow);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].st1, "testing");
}

// Notes the user did not touch are not written again: closing the window leaves the notes file as
// it was (the same file, not a rewritten copy), so a file the window could not read is never
// replaced by its empty box.
TEST_F(ActionLog, UntouchedNotesLeaveTheNotesFileAsItWas) {
    const QString path = TPlgLogging::NotesFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept as it is\r\n");
    }
    // The inode number tells a file left in place from one rewritten under the same name; 0 stands
    // for a failed stat.
    const auto inode = [&path] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    TAnimeLogs* stored = openStoredLogsWindow();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->NotesMemo->toPlainText(), "kept as it is");
    stored->close();
    // After both the window's close and CloseStoredLogsWindow, the inode and the bytes are
    // unchanged.
    CloseStoredLogsWindow();
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(TestUtil::readAll(path), "kept as it is\r\n");
}
