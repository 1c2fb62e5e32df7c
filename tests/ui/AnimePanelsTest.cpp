/*
 * Tests the anime panels page: status tabs and filters, the info panel and its episode, score and
 * status controls, the panel menus, bookmarks, the legend, cover fetching, and the hidden airing
 * and related tabs. The AnimePanelsTest fixture puts a TAnimePanels on a host widget and points
 * the shared AnimePanelsData at the fixture list and at the nowPlaying member. It then loads a
 * recording plug-in and calls AnimePanelsLoad; TearDown unloads, frees the host and clears the
 * data. What the panels send is read from the recorder, while dialogs, URL opening, the IRC link,
 * folder browsing and the cover server are replaced by scripted or recording helpers.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QHeaderView>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/MySysStuff.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingIrcLink.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/AnimeFixture.h"
#include "ui/CoverServer.h"
#include "ui/AnimePanels.h"
#include "ui/BarMenus.h"
#include "ui/Bookmarks.h"

namespace {

// The panels on a page of their own over the fixture list, with a recording plug-in that sees
// every event the panels send.
class AnimePanelsTest : public ::testing::Test {
protected:
    // SetDefaults comes first so option changes made by an earlier test, such as leaving out the
    // Current tab, do not carry over.
    void SetUp() override
    {
        SetDefaults();
        list = AnimeFixture::List();
        AnimePanelsData = {};
        AnimePanelsData.Entries = &list;
        // The lambda reads nowPlaying at call time, so a test can set it after SetUp.
        AnimePanelsData.NowPlayingId = [this] { return nowPlaying; };
        host = std::make_unique<QWidget>();
        host->resize(1000, 700);
        AnimePanelsPage = new TAnimePanels(host.get());
        (new QVBoxLayout(host.get()))->addWidget(AnimePanelsPage);
        page = AnimePanelsPage;
        // Loading the recording plug-in lets it receive the events the panels send.
        rec.load(PlugMALUpdates);
        AnimePanelsLoad();
    }
    void TearDown() override
    {
        // The panels are unloaded while the host still exists, and the shared data is cleared last
        // so Entries does not point into this fixture's list once the list is destroyed.
        AnimePanelsUnload();
        host.reset();
        AnimePanelsData = {};
    }

    // Keeps only plug-in events, not signals; an ev of 0 keeps every event.
    QList<RecordingPlugins::Call> events(int ev = 0) const
    {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : rec.calls())
            if (c.kind == RecordingPlugins::Event && (ev == 0 || c.ev == ev))
                out << c;
        return out;
    }
    // Reads the captions of the five status tabs in order.
    QStringList tabCaptions() const
    {
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out << page->AnimeTabs->tabText(i);
        return out;
    }

    // The fixture owns the entries; AnimePanelsData.Entries points at this vector.
    std::vector<std::unique_ptr<TAnime>> list;
    int nowPlaying = 0;
    RecordingPlugins rec {{PlugMALUpdates}};
    std::unique_ptr<QWidget> host;
    TAnimePanels* page = nullptr;
};

TEST_F(AnimePanelsTest, LoadingSignalsAndRendersWithCountsAndRowCount)
{
    // Loading sets AnimePanelsLoaded and connects the plug-in to the loaded signal.
    EXPECT_EQ(AnimePanelsLoaded, 1);
    ASSERT_FALSE(rec.receivers(SigPluginLoaded, RecordingPlugins::Signal).isEmpty());
    rec.clear();
    RenderAnimeList();
    EXPECT_EQ(tabCaptions(), QStringList({"Current [3]", "On-Hold [1]", "Ptw [1]", "Completed [2]", "Dropped [1]"}));
    ASSERT_EQ(events(EvAnimePanelsRendered).size(), 1);
    EXPECT_EQ(events(EvAnimePanelsRendered)[0].v1, 5); // ids 1, 2, 9 and the two without a tab
    EXPECT_EQ(page->AnimeListModel->rowCount(), 5);

    // Switching the tab moves the list into it and renders that status.
    rec.clear();
    // The single list view is moved into the chosen tab's page, and the change renders once, with
    // 4 completed rows.
    page->AnimeTabs->setCurrentIndex(3);
    EXPECT_EQ(page->AnimeListView2->parentWidget(), page->TabCompleted);
    ASSERT_EQ(events(EvAnimePanelsRendered).size(), 1);
    EXPECT_EQ(events(EvAnimePanelsRendered)[0].v1, 4);

    // The filter controls render again; the labels turn red while a filter is active.
    page->FiltersTypeTV->setChecked(false);
    EXPECT_EQ(page->AnimeListModel->rowCount(), 3); // 10 is TV
    EXPECT_TRUE(page->FilterLabelType->styleSheet().contains(QColor(Qt::red).name()));
    // Resetting the filters brings back the TV entry and removes the red from the label.
    page->AFiltersResetClick();
    EXPECT_EQ(page->AnimeListModel->rowCount(), 4);
    EXPECT_FALSE(page->FilterLabelType->styleSheet().contains(QColor(Qt::red).name()));

    // Unloading clears the flag and empties the model.
    AnimePanelsUnload();
    EXPECT_EQ(AnimePanelsLoaded, 0);
    EXPECT_EQ(page->AnimeListModel->rowCount(), 0);
}

TEST_F(AnimePanelsTest, ExcludedStatusTabKeepsTheActiveTab)
{
    // With Current left out, selecting a watching entry neither switches tabs nor fills the panel,
    // whose tag stays 0.
    PlgOpt_AnimeList_IncludeCurrent = false;
    page->AnimeTabs->setCurrentIndex(3);
    SelectAnimeInList(1); // watching, but "Current" is left out
    EXPECT_EQ(page->AnimeTabs->currentIndex(), 3);
    EXPECT_FALSE(page->AnimeTabs->isTabVisible(0));
    EXPECT_EQ(page->APanelContainerTag, 0);

    // Selecting a completed entry fills the panel, stores the id as last viewed and makes it the
    // view's current row.
    SelectAnimeInList(10); // completed
    EXPECT_EQ(page->APanelContainerTag, 10);
    EXPECT_EQ(PlgOpt_AnimeList_LastViewed, 10);
    EXPECT_EQ(page->AnimeListView2->currentIndex().data(TAnimeListModel::IdRole).toInt(), 10);
}

TEST_F(AnimePanelsTest, FillingThePanelSendsNothingAndOnlyTheUsersChoiceDoes)
{
    // A 50-character name override is cut to 42 characters plus "..." in the caption.
    list[0]->pd_NameOverride = QString(50, QLatin1Char('x'));
    SelectAnimeInList(1);
    rec.clear();
    RefreshAnimeInfoPanel();
    ShowAnimeInfoPanel(8);
    ShowAnimeInfoPanel(1);
    // Filling the panel from code sends no event, whichever entry is shown.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(page->APanelAnimeCaption->text(), QString(42, QLatin1Char('x')) + "...");
    EXPECT_EQ(page->APanelScore->currentIndex(), 7);
    EXPECT_EQ(page->APanelStatus->currentIndex(), 0);
    EXPECT_EQ(page->APanelEp->text(), "12");
    EXPECT_EQ(page->APanelEpLast->text(), " /12");

    // The user picks a score and a status with the keyboard.
    page->APanelScore->setCurrentIndex(6);
    // Only the user's key press sends: Down from index 6 sends score 7 for entry 1 with its list
    // id 10; the status box's Down from 4 sends the status code 9.
    QTest::keyClick(page->APanelScore, Qt::Key_Down);
    page->APanelStatus->setCurrentIndex(4);
    QTest::keyClick(page->APanelStatus, Qt::Key_Down);
    const auto sent = events();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].ev, EvUpdateScoreRequest);
    EXPECT_EQ(sent[0].v1, 1);
    EXPECT_EQ(sent[0].v2, 10); // the entry's list id
    EXPECT_EQ(sent[0].v3, 7);
    EXPECT_EQ(sent[1].ev, EvUpdateStatusRequest);
    EXPECT_EQ(sent[1].v3, 9); // "* Set Re-Watching"
}

TEST_F(AnimePanelsTest, DeleteEntryOfTheStatusBoxAsksFirst)
{
    SelectAnimeInList(1);
    ScriptedDialogs dialogs;
    rec.clear();
    dialogs.answer(Dialogs::IdNo);
    page->APanelStatus->setCurrentIndex(6);
    // Index 6 plus one Down reaches the delete entry; after a No the box goes back to the entry's
    // own status and nothing is sent.
    QTest::keyClick(page->APanelStatus, Qt::Key_Down); // one arrow key lands on "* Delete"
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(page->APanelStatus->currentIndex(), 0); // back to what the entry is

    // After a Yes, one delete request names entry 1.
    dialogs.answer(Dialogs::IdYes);
    page->APanelStatus->setCurrentIndex(6);
    QTest::keyClick(page->APanelStatus, Qt::Key_Down);
    ASSERT_EQ(events().size(), 1);
    EXPECT_EQ(events()[0].ev, EvDeleteAnimeRequest);
    EXPECT_EQ(events()[0].v1, 1);
}

TEST(EpisodeInput, OnlyWholeNumbersWithinTheTotal)
{
    // ParseEpisodeInput returns -1 for anything that is not plain digits (empty, sign, space,
    // letter), above the total while the length is known, or past the int range (2147483648);
    // 2147483647 is accepted with an unknown length.
    const struct {
        const char* text;
        int total;
        bool unknown;
        int expected;
    } cases[] = {
        {"", 12, false, -1},         {"5", 12, false, 5},          {"0", 12, false, 0},
        {"12", 12, false, 12},       {"13", 12, false, -1},        {"13", 12, true, 13},
        {"5a", 12, false, -1},       {"-1", 12, false, -1},        {" 5", 12, false, -1},
        {"+5", 12, false, -1},       {"99999999999", 12, true, -1}, {"2147483648", 0, true, -1},
        {"2147483647", 0, true, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseEpisodeInput(c.text, c.total, c.unknown), c.expected) << '"' << c.text << '"';

    // A drag maps x across the width onto the maximum: 50 of 100 over 12 gives 6, and 49 of 100
    // over 13 gives 6. Past the right end it gives -1, or maximum + 1 when the length is unknown.
    // Left of the bar it gives 0, and a zero width gives -1.
    const struct {
        int x, width, maximum;
        bool unknown;
        int expected;
    } drags[] = {
        {50, 100, 12, false, 6}, {49, 100, 13, false, 6}, {110, 100, 12, false, -1},
        {110, 100, 12, true, 13}, {-10, 100, 12, false, 0}, {10, 0, 12, false, -1},
    };
    for (const auto& d : drags)
        EXPECT_EQ(EpisodeBarDragPosition(d.x, d.width, d.maximum, d.unknown), d.expected) << d.x << "/" << d.width;
}

TEST_F(AnimePanelsTest, EpisodeControlsRequestUpdates)
{
    // Entry 2 has 3 of 6 watched.
    SelectAnimeInList(2); // 3 of 6 watched
    rec.clear();
    // Both an out-of-range number and 7, above the total of 6, are refused without sending.
    page->APanelEp->setText("99999999999");
    page->APanelEpKeyEnter();
    page->APanelEp->setText("7");
    page->APanelEpKeyEnter();
    EXPECT_TRUE(events().isEmpty());

    QTest::keyClicks(page->APanelEp, "5");
    EXPECT_TRUE(page->APanelUpdateEpButton->isEnabled());
    page->APanelEp->setText("5");
    // Return sends an episode request with the id, the list id 20, the new count and the title,
    // then disables the edit and its button.
    QTest::keyClick(page->APanelEp, Qt::Key_Return);
    ASSERT_EQ(events(EvUpdateEpisodeRequest).size(), 1);
    const auto c = events(EvUpdateEpisodeRequest)[0];
    EXPECT_EQ(c.v1, 2);
    EXPECT_EQ(c.v2, 20);
    EXPECT_EQ(c.v3, 5);
    EXPECT_EQ(c.st1, "Bravo Days");
    EXPECT_FALSE(page->APanelUpdateEpButton->isEnabled());
    EXPECT_FALSE(page->APanelEp->isEnabled());

    rec.clear();
    // The entry still holds 3 watched because only a request was sent, so plus asks for 4 and back
    // asks for 2.
    page->APanelEpPlusClick();
    page->APanelEpBackClick();
    ASSERT_EQ(events(EvUpdateEpisodeRequest).size(), 2);
    EXPECT_EQ(events()[0].v3, 4);
    EXPECT_EQ(events()[1].v3, 2);

    // A show watched to its end refuses "+".
    SelectAnimeInList(1);
    rec.clear();
    page->APanelEpPlusClick();
    EXPECT_TRUE(events().isEmpty());
    // For entry 1, watched to its total of 12, play-next still requests episode 13.
    page->PlayNextEpisode2->trigger();
    ASSERT_EQ(events(EvPlayEpisodeRequest).size(), 1);
    EXPECT_EQ(events(EvPlayEpisodeRequest)[0].v2, 13);
}

TEST_F(AnimePanelsTest, IrcSubmenuFollowsTheClientsChannels)
{
    RecordingIrcLink link;
    // Pointing the IRC client option at "Rec" makes the panels talk to the RecordingIrcLink.
    PlgOpt_IRCVideo_IRCDDE = "Rec";
    SelectAnimeInList(2); // 3 of 6 watched
    rec.clear();
    link.channelAnswer = {"#a", "&b"};
    // Opening the submenu twice still leaves six entries, so the channel entries are replaced
    // rather than added again.
    emit page->SendToIRC->aboutToShow();
    emit page->SendToIRC->aboutToShow();
    QList<QAction*> items = page->SendToIRC->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[3], page->MenuItem4);
    EXPECT_EQ(items[4]->text(), "#a");
    EXPECT_EQ(items[5]->text(), "&&b"); // no hot key
    // One channel entry sends to its channel, and MenuItem4 sends to each listed channel, giving
    // "&b", then "#a" and "&b".
    items[5]->trigger();
    page->MenuItem4->trigger();
    const auto sent = events(EvIrcSendRequest);
    ASSERT_EQ(sent.size(), 3);
    for (const auto& c : sent) {
        // Each send carries id 2 and the 3 watched episodes.
        EXPECT_EQ(c.v1, 2);
        EXPECT_EQ(c.v2, 3);
        EXPECT_EQ(c.v3, 1);
    }
    EXPECT_EQ(QStringList({sent[0].st1, sent[1].st1, sent[2].st1}), QStringList({"&b", "#a", "&b"}));

    // A client that names no channel leaves the entries as they were.
    link.channelAnswer.clear();
    emit page->SendToIRC->aboutToShow();
    EXPECT_EQ(page->SendToIRC->actions().size(), 6);
}

TEST_F(AnimePanelsTest, SearchTermsReachTheTorrentIndexIntact)
{
    // The title and synonym hold the characters that URL queries treat as special: &, #, %, + and
    // ? with =.
    list[0]->show_title = "K-On! & Friends #2 100%";
    list[0]->series_synonym = {"Alt+Name?x=1"};
    SelectAnimeInList(1);
    RecordingUrlOpener opener;
    ScriptedDialogs dialogs;
    ASSERT_FALSE(IsPluginLoaded(PlugTorrents)); // the search is a web page: it needs no plug-in
    page->APanelButtonTT->click();
    EXPECT_EQ(dialogs.count(), 0);
    page->SearchAlternateNameClick();
    ASSERT_EQ(opener.opened().size(), 2);
    const QUrlQuery q(opener.opened()[0]);
    // The terms decode back to the exact title, and the # does not turn into a fragment.
    EXPECT_EQ(q.queryItemValue("terms", QUrl::FullyDecoded), "K-On! & Friends #2 100%");
    EXPECT_EQ(q.queryItemValue("type"), "1");
    EXPECT_EQ(opener.opened()[0].fragment(), "");
    EXPECT_EQ(QUrlQuery(opener.opened()[1]).queryItemValue("terms", QUrl::FullyDecoded), "Alt+Name?x=1");
}

// The service's pages as it names them today, on the web address of the settings.
TEST_F(AnimePanelsTest, ServicePagesUseTodaysAddresses)
{
    // The environment variable sets the service's web address for this test only; the edit page is
    // the ownlist path with the entry's id.
    TestUtil::ScopedEnv web("SORVANE_MAL_WEB_URL", "http://127.0.0.1:9/");
    SelectAnimeInList(1);
    const int id = list[0]->series_animedb_id;
    RecordingUrlOpener opener;
    page->EditAnimeinMAL1->trigger();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].toString(), QString("http://127.0.0.1:9/ownlist/anime/%1/edit?referer=sorvane").arg(id));
}

TEST_F(AnimePanelsTest, ListEventsSelectTheAnimeAndRemovalDisablesThePanel)
{
    // A match for id 8 switches to its tab, On-Hold, and fills the enabled panel.
    AnimePanelsPluginEvent(EvMatchFound, 0, 8, 0, {}, {}, {});
    EXPECT_EQ(page->AnimeTabs->currentIndex(), 1);
    EXPECT_EQ(page->APanelContainerTag, 8);
    EXPECT_TRUE(page->APanelContainer->isEnabled());
    list[7]->my_watched_episodes = 9;
    // The update event refills the episode edit from the entry, which the test has set to 9.
    AnimePanelsPluginEvent(EvEpisodeUpdated, 8, 9, 0, {}, {}, {});
    EXPECT_EQ(page->APanelEp->text(), "9");
    // Removing the shown entry disables the panel.
    AnimePanelsPluginEvent(EvAnimeRemoved, 8, 0, 0, {}, {}, {});
    EXPECT_FALSE(page->APanelContainer->isEnabled());
}

TEST_F(AnimePanelsTest, ScreenshotOfTheAnimePage)
{
    // With entry 2 playing and entry 8 shown, the grab is saved under the build directory's
    // screenshots folder.
    nowPlaying = 2;
    SelectAnimeInList(8);
    host->show();
    const QImage shot = host->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = TestUtil::binaryDir() + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/anime-panels.png"));
}

// The bookmarks window over three rows: a valid one, one of an anime no longer in the list.
class BookmarksTest : public AnimePanelsTest {
protected:
    // The base SetUp runs first, so these callbacks replace the empty defaults; the view gets one
    // valid row (id 7, episode 3) and one with id -1.
    void SetUp() override
    {
        AnimePanelsTest::SetUp();
        AnimePanelsData.RedoBookmarksView = [] {
            EpisodeBookmarks->AddRow("7", "Hotel Nights", "3", "good part");
            EpisodeBookmarks->AddRow("-1", "Invalid Entry", "", "");
        };
        // Delete and edit calls are recorded as (id, episode) points.
        AnimePanelsData.DeleteBookmark = [this](int id, int ep) { deleted << QPoint(id, ep); };
        AnimePanelsData.AddOrUpdateBookmark = [this](int id, int ep) { edited << QPoint(id, ep); };
    }
    void TearDown() override
    {
        // The window is deleted through the guarded pointer before the base unloads the panels.
        delete EpisodeBookmarks.data();
        AnimePanelsTest::TearDown();
    }
    QList<QPoint> deleted, edited;
};

TEST_F(BookmarksTest, CommandsActOnlyOnAValidSelectedRow)
{
    // While the window is open the button that opens it stays disabled; the row with id -1 is
    // drawn in red.
    page->ButtonBookmarks->click();
    ASSERT_TRUE(EpisodeBookmarks);
    EXPECT_FALSE(page->ButtonBookmarks->isEnabled());
    TEpisodeBookmarks* w = EpisodeBookmarks;
    ASSERT_EQ(w->ABookmarksListview->topLevelItemCount(), 2);
    EXPECT_EQ(w->ABookmarksListview->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    rec.clear();

    // Runs the three row commands: play, edit and delete.
    auto runAll = [w] {
        w->JvSpeedButton10->click();
        w->EditABookmarkButton->click();
        w->JvSpeedButton9->click();
    };
    runAll(); // nothing selected
    w->ABookmarksListview->setCurrentItem(w->ABookmarksListview->topLevelItem(1));
    runAll(); // the invalid row
    // Neither an empty selection nor the row with id -1 sends an event or calls a callback.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_TRUE(edited.isEmpty());

    w->ABookmarksListview->setCurrentItem(w->ABookmarksListview->topLevelItem(0));
    runAll();
    // On the valid row, play sends id 7 with episode 3, and the edit and delete callbacks get the
    // same pair.
    ASSERT_EQ(events(EvPlayEpisodeRequest).size(), 1);
    EXPECT_EQ(events(EvPlayEpisodeRequest)[0].v1, 7);
    EXPECT_EQ(events(EvPlayEpisodeRequest)[0].v2, 3);
    EXPECT_EQ(edited, QList<QPoint>({QPoint(7, 3)}));
    EXPECT_EQ(deleted, QList<QPoint>({QPoint(7, 3)}));

    // Clicking a header sorts nothing; closing frees the window and enables the button.
    emit w->ABookmarksListview->header()->sectionClicked(1);
    EXPECT_EQ(w->ABookmarksListview->topLevelItem(0)->text(0), "7");
    w->close();
    EXPECT_TRUE(page->ButtonBookmarks->isEnabled());
    // The window is freed after close returns, so the guarded pointer is polled for up to 2000 ms
    // before reopening.
    EXPECT_TRUE(TestUtil::waitUntil([] { return EpisodeBookmarks.isNull(); }, 2000));
    page->ButtonBookmarks->click();
    EXPECT_TRUE(EpisodeBookmarks);
}

} // namespace

namespace {

// The open-folder button greys its caption for an anime without a folder. The look is the same
// every time a state comes back, and switching it gives the button no new palette or style (the
// style caches button pictures by palette, so a new one each time would pile up pictures).
TEST_F(AnimePanelsTest, OpenFolderGreyLooksTheSameEachTimeAndKeepsThePalette)
{
    QPushButton* b = page->APanelButtonOpenFolder;
    // Sets the greyed state and grabs the button's current picture.
    auto look = [this, b](bool greyed) {
        page->SetOpenFolderGreyed(greyed);
        return b->grab().toImage();
    };
    const QImage plain = look(false);
    const QImage grey = look(true);
    EXPECT_NE(plain, grey);
    bool greyInk = false; // the caption's core pixels take the grey ink
    // Looks for a pixel that is exactly the grey ink in the greyed picture and different in the
    // plain one.
    for (int y = 0; y < grey.height() && !greyInk; ++y)
        for (int x = 0; x < grey.width() && !greyInk; ++x)
            greyInk = grey.pixelColor(x, y) == QColor(0x99, 0x99, 0x99) && plain.pixelColor(x, y) != grey.pixelColor(x, y);
    EXPECT_TRUE(greyInk);

    // An unchanged palette cache key shows the button kept its palette object.
    const qint64 key = b->palette().cacheKey();
    struct LookChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts palette and style changes and returns false so every event still reaches the
            // button.
            count += e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange;
            return false;
        }
    } lookChanges;
    b->installEventFilter(&lookChanges);
    // Three more rounds must match the first pictures exactly while causing no counted change.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(look(false), plain) << i;
        EXPECT_EQ(look(true), grey) << i;
    }
    b->removeEventFilter(&lookChanges);
    EXPECT_EQ(lookChanges.count, 0);
    EXPECT_EQ(b->palette().cacheKey(), key);
}

// A settings save (sent, among others, when the first folder of an anime being played is found)
// that changes nothing the panel shows gives its controls no new palette or style: the style
// caches button pictures per palette, so each new look would stay behind in that cache.
TEST_F(AnimePanelsTest, SettingsSaveWithoutChangesGivesNoControlANewLook)
{
    struct LookChanges : QObject {
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Counts only widget events, across every control of the panel container.
            count += o->isWidgetType() && (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange);
            return false;
        }
    } lookChanges;
    const QList<QWidget*> controls = page->APanelContainer->findChildren<QWidget*>();
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* w : controls)
        w->installEventFilter(&lookChanges);
    const qint64 key = page->APanelEpPlus->palette().cacheKey();
    // Three saves with nothing changed must not give any control a new palette or style.
    for (int i = 0; i < 3; ++i)
        AnimePanelsPluginEvent(EvSettingsSaved, 0, 0, 0, QStringLiteral("1"), {}, {});
    EXPECT_EQ(lookChanges.count, 0);
    EXPECT_EQ(page->APanelEpPlus->palette().cacheKey(), key);

    // A changed setting still reaches the panel.
    const QString before = page->APanelContainer->styleSheet();
    // Flipping the gradients option makes the next save change the container's style sheet.
    Opt_Visual_DisableGradients = !Opt_Visual_DisableGradients;
    AnimePanelsPluginEvent(EvSettingsSaved, 0, 0, 0, QStringLiteral("1"), {}, {});
    EXPECT_NE(page->APanelContainer->styleSheet(), before);
    for (QWidget* w : controls)
        w->removeEventFilter(&lookChanges);
}

TEST_F(AnimePanelsTest, PanelMenuEpisodesFolderAndNameOverride)
{
    // A temporary profile serves as UserDir; the folder callback reads assigned by reference, so
    // later changes to it take effect.
    TestUtil::TempDir profile;
    UserDir = profile.path() + "/";
    const QString folder = profile.path() + "/Bravo";
    QDir().mkpath(folder);
    QString assigned;
    AnimePanelsData.AnimeFolder = [&assigned](int) { return assigned; };

    SelectAnimeInList(2); // 6 episodes, no folder yet
    page->PrepareAPanelMenu();
    // Six episodes give six play entries, and entry 3 plays episode 4.
    EXPECT_EQ(page->PlayEpisode1->actions().size(), 6);
    EXPECT_EQ(page->SetAnimeFolder1->text(), "Set Anime Folder");
    EXPECT_FALSE(page->MoveAnimeFolder1->isEnabled());
    rec.clear();
    page->PlayEpisode1->actions()[3]->trigger();
    ASSERT_EQ(events(EvPlayEpisodeRequest).size(), 1);
    EXPECT_EQ(events(EvPlayEpisodeRequest)[0].v2, 4);

    // Choosing a folder that does not exist says so and sends nothing.
    ScriptedDialogs dialogs;
    QString chosen = profile.path() + "/missing";
    // The handler returns whatever chosen holds at call time; the previous handler is kept so it
    // can be restored.
    auto previous = SetBrowseForFolderHandler([&chosen](const QString&, const QString&) { return chosen; });
    rec.clear();
    page->APanelButtonOpenFolder->click(); // greyed: it sets the folder
    EXPECT_EQ(dialogs.texts(), "Invalid Folder");
    EXPECT_TRUE(events(EvSetAnimeFolderRequest).isEmpty());

    chosen = folder;
    page->APanelButtonOpenFolder->click();
    // An existing folder sends one request with id 2 and its path, clears the greyed state and
    // enables moving the folder.
    ASSERT_EQ(events(EvSetAnimeFolderRequest).size(), 1);
    EXPECT_EQ(events(EvSetAnimeFolderRequest)[0].v1, 2);
    EXPECT_EQ(events(EvSetAnimeFolderRequest)[0].st1, folder);
    EXPECT_FALSE(page->APanelButtonOpenFolderGreyed);
    EXPECT_TRUE(page->MoveAnimeFolder1->isEnabled());
    SetBrowseForFolderHandler(previous);

    assigned = folder;
    page->PrepareAPanelMenu();
    EXPECT_EQ(page->SetAnimeFolder1->text(), "[Set] Edit Anime Folder");
    // Both folder entries show the folder in the menu's hint balloon.
    TMenuHints hints;
    hints.watch(page->APanelMenu);
    for (QAction* entry : {page->SetAnimeFolder1, page->OpenAnimeFolder1}) {
        emit page->APanelMenu->hovered(entry);
        ASSERT_TRUE(hints.PopupHints->isActive());
        hints.PopupHintsTimer();
        ASSERT_TRUE(hints.balloon());
        QStringList shown;
        for (const QLabel* l : hints.balloon()->findChildren<QLabel*>())
            shown << l->text();
        EXPECT_TRUE(shown.contains(folder)) << shown.join('|').toStdString();
    }
    hints.Cancel();

    rec.clear();
    // The scripted OK carries the new name, which is sent as the override; the prompt shows the
    // show's own title.
    dialogs.answer(Dialogs::IdOk, "My Bravo");
    page->Setalternatenames1->trigger();
    ASSERT_EQ(events(EvNameOverrideChanged).size(), 1);
    EXPECT_EQ(events(EvNameOverrideChanged)[0].st1, "My Bravo");
    EXPECT_EQ(dialogs.asked().last().text, "Original show name: Bravo Days");
    // UserDir is cleared so later tests do not use the removed temporary folder.
    UserDir.clear();
}

// The legend picture of the resource file, item by item (its five swatches with their meanings):
// however narrow the page, every item shows whole, on as many rows as it takes.
TEST(AnimePanelsLegend, EveryItemOfTheLegendPictureShowsWholeOnANarrowPage)
{
    ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
    QImage picture;
    ASSERT_TRUE(LoadGraphicFromResource(picture, QStringLiteral("LEGEND"), true));
    const QList<QImage> items = LegendItems(picture);
    ASSERT_EQ(items.size(), 5);
    // Nothing of the picture is lost: the items together hold every drawn column.
    int drawn = 0, kept = 0;
    // The top-left pixel is taken as the picture's background.
    const QRgb background = picture.pixel(0, 0);
    // Counts the columns that have at least one pixel other than the background.
    const auto drawnColumns = [background](const QImage& img) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixel(x, y) != background) {
                    ++n;
                    break;
                }
        return n;
    };
    drawn = drawnColumns(picture);
    for (const QImage& item : items) kept += drawnColumns(item);
    EXPECT_EQ(kept, drawn);

    // Each width builds a new page, shows it and runs events so the layout is applied before the
    // labels are measured.
    for (const int width : {900, 420, 200}) {
        SCOPED_TRACE(width);
        QWidget host;
        auto* page = new TAnimePanels(&host);
        host.resize(width, 600);
        page->resize(width, 600);
        host.show();
        QCoreApplication::processEvents();
        const QList<QLabel*> shown = page->APanelLegendPicture->findChildren<QLabel*>("APanelLegendItem");
        ASSERT_EQ(shown.size(), items.size());
        const QRect legend = page->APanelLegend->rect();
        for (QLabel* l : shown) {
            const QRect at(l->mapTo(page->APanelLegend, QPoint(0, 0)), l->size());
            // Each item must be visible, lie inside the legend and be at its pixmap's size, so it
            // is neither scaled nor clipped.
            EXPECT_TRUE(l->isVisibleTo(page) && legend.contains(at) && at.size() == l->pixmap().size())
                << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " in " << legend.width() << "x"
                << legend.height();
        }
        // The button next to the legend must fit inside it as well.
        EXPECT_TRUE(legend.contains(QRect(page->SpeedButton1->pos(), page->SpeedButton1->size())));
        delete page;
    }
    FreeResourceModule();
}

TEST_F(AnimePanelsTest, SendEpisodeDiscussionOpensTheForumCommentsWindow)
{
    EXPECT_FALSE(page->SendCommentstoAnimeForum1->isEnabled()) << "nothing chosen yet";
    SelectAnimeInList(2); // "Bravo Days", 3 of 6 watched
    page->PrepareAPanelMenu();
    ASSERT_TRUE(page->SendCommentstoAnimeForum1->isEnabled());
    rec.clear();
    page->SendCommentstoAnimeForum1->trigger();
    ASSERT_EQ(events(EvForumCommentsRequest).size(), 1);
    const auto c = events(EvForumCommentsRequest)[0];
    // The request carries id 2, 3 watched, the total of 6 and the title.
    EXPECT_EQ(c.v1, 2);
    EXPECT_EQ(c.v2, 3);
    EXPECT_EQ(c.v3, 6);
    EXPECT_EQ(c.st1, "Bravo Days");
    QWidget* window = nullptr;
    // The window is looked up among visible top-level widgets by its object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ForumComments" && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr) << "the core opens the window on the request";
    EXPECT_EQ(window->findChild<QLabel*>("Label1")->text(), "Bravo Days");
    EXPECT_EQ(window->findChild<QComboBox*>("ComboBox1")->currentText(), "3");
    window->close();
}

TEST_F(AnimePanelsTest, TheCoverIsFetchedOnceAndAMissingOneRetriedOnTheNextListParse)
{
    // Withheld keeps 20.jpg from being served, so only entry 2's cover fails.
    CoverServer covers(Qt::darkGreen);
    ASSERT_TRUE(covers.listening());
    covers.Withheld = "20.jpg";
    for (int id : {1, 2}) {
        list[size_t(id - 1)]->series_imageurl = covers.url(id * 10);
        list[size_t(id - 1)]->series_imageurl_simple = QString::number(id * 10);
    }

    ShowAnimeInfoPanel(1);
    EXPECT_EQ(page->APanelImageTag, 0);
    EXPECT_FALSE(page->APanelImage->pixmap().isNull());
    EXPECT_TRUE(page->APanelImageGif->isHidden());
    // A fetched cover is stored under DataRoot/AnimePics with the id and the short image name in
    // the file name.
    EXPECT_TRUE(QFile::exists(DataRoot + "AnimePics/1_10_AP3.jpg"));
    ShowAnimeInfoPanel(1); // cached now
    // The second display of entry 1 reads the stored file, so the server saw one request.
    EXPECT_EQ(covers.web.requests("GET", "/img/10.jpg").size(), 1);

    ShowAnimeInfoPanel(2);
    // A failed fetch sets the image tag to 1 and leaves no picture.
    EXPECT_EQ(page->APanelImageTag, 1);
    EXPECT_TRUE(page->APanelImage->pixmap().isNull());
    covers.Withheld.clear();
    // A list parse retries the missing cover, which is now served: the tag returns to 0 after a
    // second request.
    AnimePanelsPluginEvent(EvAnimeListParsed, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(page->APanelImageTag, 0);
    EXPECT_EQ(covers.web.requests("GET", "/img/20.jpg").size(), 2);
}

TEST_F(AnimePanelsTest, TheEpisodeBarShowsACountBelowZeroAsEmpty)
{
    SelectAnimeInList(2); // "Bravo Days", 3 of 6
    ASSERT_EQ(page->APanelEpsControl->value(), 3);
    // list[7] is id 8; its negative count must show as 0.
    list[7]->my_watched_episodes = -1; // "India Ink", from a damaged cache
    ShowAnimeInfoPanel(8);
    EXPECT_EQ(page->APanelEpsControl->value(), 0) << "not the previous anime's count";
}

} // namespace

namespace {

// The hidden "Related" tab over lists of its own: what its buttons do to the lists and send.
class RelatedTabTest : public AnimePanelsTest {
protected:
    // Related entries are given as id, name, a number and the show they relate to. The callbacks
    // move an entry between related and blocked by index, and record each filter text.
    // FillRelatedView then builds the list.
    void SetUp() override
    {
        AnimePanelsTest::SetUp();
        related = {{101, "Beta Movie", 2, "Beta Days"}, {102, "Alpha Extra", 1, "Alpha Saga"},
                   {103, "Gamma OVA", 3, "Gamma Road"}};
        AnimePanelsData.Related = &related;
        AnimePanelsData.BlockedRelated = &blocked;
        AnimePanelsData.ProcessRelated = [this](const QString& filter) { filters << filter; };
        AnimePanelsData.BlockRelated = [this](const RelatedEntry& e, int i) {
            blocked.append(e);
            related.removeAt(i);
        };
        AnimePanelsData.UnblockRelated = [this](int i) { related.append(blocked.takeAt(i)); };
        page->FillRelatedView();
    }
    // Returns each row as "first column/second column".
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < page->RelatedListView->topLevelItemCount(); ++i)
            out << page->RelatedListView->topLevelItem(i)->text(0) + "/" + page->RelatedListView->topLevelItem(i)->text(1);
        return out;
    }
    void select(const QString& name) const
    {
        for (int i = 0; i < page->RelatedListView->topLevelItemCount(); ++i)
            if (page->RelatedListView->topLevelItem(i)->text(0) == name)
                page->RelatedListView->setCurrentItem(page->RelatedListView->topLevelItem(i));
    }
    // Finds a command of the add menu by caption, or returns null.
    QAction* addEntry(const QString& caption) const
    {
        for (QAction* a : page->RelatedAddMenu->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    QList<RelatedEntry> related, blocked;
    QStringList filters;
};

} // namespace

TEST_F(RelatedTabTest, BothHiddenTabsStayHiddenAndDisabled)
{
    for (QWidget* tab : {page->TabAiringSchedules, page->TabRelated}) {
        const int i = page->AnimeTabs->indexOf(tab);
        EXPECT_FALSE(page->AnimeTabs->isTabVisible(i));
        EXPECT_FALSE(page->AnimeTabs->isTabEnabled(i));
    }
    // With no airing items the status label counts 0 series.
    EXPECT_EQ(page->AiringStatusLabel->text(), "0 series | Double Click for Anime Info");
    QList<AiringData> airing(2);
    airing[0].Name = "Beta Days";
    airing[0].MalID = 2;
    AnimePanelsData.AiringItems = &airing;
    // The update event rebuilds the airing list from the two items and recounts the label.
    SendEvent(EvAiringTimesUpdated, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(page->AiringListView2->topLevelItemCount(), 2);
    EXPECT_EQ(page->AiringStatusLabel->text(), "2 series | Double Click for Anime Info");
    RecordingUrlOpener opener;
    QTreeWidgetItem* beta = page->AiringListView2->findItems("Beta Days", Qt::MatchExactly).value(0);
    ASSERT_NE(beta, nullptr);
    // A double-click opens the anime page of the item's MalID.
    emit page->AiringListView2->itemDoubleClicked(beta, 0);
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].path(), "/anime/2");
}

TEST_F(RelatedTabTest, AddBlockUnblockAndVisitActOnTheSelectedShow)
{
    // The tab is disabled in the program; its commands are reached here as if it were shown.
    page->AnimeTabs->setTabEnabled(page->AnimeTabs->indexOf(page->TabRelated), true);
    EXPECT_EQ(shown(), QStringList({"Beta Movie/Beta Days", "Alpha Extra/Alpha Saga", "Gamma OVA/Gamma Road"}));
    // Nothing selected: no command does anything.
    addEntry("Add as Watching")->trigger();
    page->RelatedBlockButton->click();
    EXPECT_TRUE(events(EvAddAnimeRequest).isEmpty());
    EXPECT_TRUE(blocked.isEmpty());

    // Each add entry sends its list status with the show's id and name; the row goes.
    const struct {
        const char* caption;
        int status;
    } adds[] = {{"Add as Watching", 1}, {"Add as On-Hold", 3}, {"Add as Plan To Watch", 6}, {"Add as Completed", 2}};
    // Each add command sends the row's id, its list status and the name, and the row leaves both
    // the data and the view.
    for (const auto& a : adds) {
        SCOPED_TRACE(a.caption);
        related = {{201, "Delta Special", 4, "Delta"}};
        page->FillRelatedView();
        select("Delta Special");
        const auto before = events(EvAddAnimeRequest).size();
        ASSERT_NE(addEntry(a.caption), nullptr);
        addEntry(a.caption)->trigger();
        ASSERT_EQ(events(EvAddAnimeRequest).size(), before + 1);
        const auto sent = events(EvAddAnimeRequest).last();
        EXPECT_EQ(sent.v1, 201);
        EXPECT_EQ(sent.v2, a.status);
        EXPECT_EQ(sent.st1, "Delta Special");
        EXPECT_TRUE(related.isEmpty());
        EXPECT_TRUE(shown().isEmpty());
    }

    related = {{101, "Beta Movie", 2, "Beta Days"}, {102, "Alpha Extra", 1, "Alpha Saga"}};
    page->FillRelatedView();
    select("Alpha Extra");
    // Blocking moves Alpha Extra into the blocked list, with id 102.
    page->RelatedBlockButton->click();
    EXPECT_EQ(shown(), QStringList({"Beta Movie/Beta Days"}));
    ASSERT_EQ(blocked.size(), 1);
    EXPECT_EQ(blocked[0].ShowID, 102);

    // Managing the blocked entries switches the list and its caption; unblocking brings it back.
    page->RelatedManageBlocked->click();
    EXPECT_EQ(page->RelatedListView->headerItem()->text(0), "Missing Show (blocked entries)");
    EXPECT_EQ(shown(), QStringList({"Alpha Extra/Alpha Saga"}));
    RecordingUrlOpener opener;
    select("Alpha Extra");
    // Visit opens the anime page of the selected row's id, here 102.
    page->RelatedVisitButton->click();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].path(), "/anime/102");
    // Unblocking empties the blocked view; switching back shows Alpha Extra again after Beta
    // Movie.
    page->RelatedUnblockButton->click();
    EXPECT_TRUE(shown().isEmpty());
    page->RelatedManageBlocked->click();
    EXPECT_EQ(page->RelatedListView->headerItem()->text(0), "Missing Show");
    EXPECT_EQ(shown(), QStringList({"Beta Movie/Beta Days", "Alpha Extra/Alpha Saga"}));

    // The filter edit lists the related shows anew under its text.
    page->RelatedFilters->setText("alpha");
    EXPECT_EQ(filters, QStringList({"alpha"}));
}
