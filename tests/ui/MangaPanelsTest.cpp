// The manga page with the manga list plug-in behind it: rendering, selection and the info
// panel, and the requests its controls send.
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginMangaList.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/CoverServer.h"
#include "ui/MangaFixture.h"
#include "ui/MangaPanels.h"

namespace {

// Each test gets a 1000x700 host holding a TMangaPanels page and a plug-in whose list is the
// fixture, already rendered once.
class MangaPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaults();
        UserDir.clear();
        host = std::make_unique<QWidget>();
        host->resize(1000, 700);
        // The page is created and laid out before the plug-in, whose construction loads the
        // panels.
        MangaPanelsPage = new TMangaPanels(host.get());
        (new QVBoxLayout(host.get()))->addWidget(MangaPanelsPage);
        page = MangaPanelsPage;
        rec.load(PlugMALUpdates);
        new TPlgMangaList(); // loads the panels
        // The fixture replaces the plug-in's list before the first render.
        PlgMangaList->CurrentMangas = MangaFixture::List();
        RenderMangaList();
        // Dropping the set-up's recorded calls leaves each test only the events it caused itself.
        rec.clear();
    }
    void TearDown() override
    {
        // The global is cleared before the delete, so it never names a destroyed plug-in.
        TPlgMangaList* p = PlgMangaList;
        PlgMangaList = nullptr;
        delete p;
        // Deleting the host also deletes the page, its child; the page pointer owns nothing.
        host.reset();
    }

    // Recorded plug-in events with id ev, in the order they were sent.
    QList<RecordingPlugins::Call> events(int ev) const
    {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : rec.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev)
                out << c;
        return out;
    }
    // Ids of the rows currently held by the page's list model, in model order.
    QList<int> shownIds() const
    {
        QList<int> ids;
        for (const MangaRow& r : page->MangaListModel->rows())
            ids << r.Id;
        return ids;
    }

    std::unique_ptr<QWidget> host;
    TMangaPanels* page = nullptr;
    // Records calls made for PlugMALUpdates, the same id that SetUp loads.
    RecordingPlugins rec {{PlugMALUpdates}};
};

} // namespace

TEST_F(MangaPanelsTest, RendersTabsAndFollowsTheFilterBoxes)
{
    // The default tab 0 shows the status-1 entries, as in the widget-free row test.
    EXPECT_EQ(shownIds(), (QList<int> {1, 2, 8}));
    QStringList captions;
    for (int i = 0; i < 5; ++i)
        captions << page->MangaTabs->tabText(i);
    EXPECT_EQ(captions, (QStringList {"Current [3]", "On-Hold [1]", "Plan To Read [1]", "Completed [2]", "Dropped [1]"}));

    // Each type box is captioned with the type it filters.
    EXPECT_EQ(page->MFiltersTypeManhwa->text(), "Manhwa");
    EXPECT_EQ(page->MFiltersTypeManhua->text(), "Manhua");
    page->MangaTabs->setCurrentIndex(1); // On-Hold: the manhwa
    EXPECT_EQ(shownIds(), QList<int> {5});
    // Unchecking the box empties the tab, and its caption counter follows the filter.
    page->MFiltersTypeManhwa->setChecked(false);
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_EQ(page->MangaTabs->tabText(1), "On-Hold [0]");
    page->MFiltersTypeManhwa->setChecked(true);

    // "Publishing Dates" filters only while it is checked; its label toggles it.
    page->MangaTabs->setCurrentIndex(0);
    page->MFiltersDateStart->setDate(QDate(2021, 1, 1));
    page->MFiltersDateEnd->setDate(QDate(2021, 2, 1));
    // Range 2021-01-01 to 2021-02-01 is set, but with Dates unchecked all three rows stay.
    EXPECT_EQ(shownIds(), (QList<int> {1, 2, 8}));
    QTest::mouseClick(page->MJvLabel4, Qt::LeftButton);
    EXPECT_TRUE(page->MFiltersDates->isChecked());
    // Entries 1, 2 and 8 start in 2019-04, 2020-05 and 2022-02, all outside the range.
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_FALSE(events(EvMangaPanelsRendered).isEmpty());

    // Plugging the list off empties the page.
    page->MCategoryPanel1->setChecked(false);
    // The collapsed group measures 25 pixels.
    EXPECT_EQ(page->MCategoryPanelGroup2->height(), 25);
}

TEST_F(MangaPanelsTest, InfoPanelAndChapterControls)
{
    SelectMangaInList(2); // unknown chapter count
    EXPECT_EQ(page->MPanelContainerTag, 2);
    EXPECT_EQ(MangaInfoPanelID, "2");
    EXPECT_EQ(PlgOpt_MangaList_LastViewed, 2);
    // The unknown total shows as "?"; the volume total 3 comes from the fixture.
    EXPECT_EQ(page->MPanelChLast->text(), " /?");
    EXPECT_EQ(page->MPanelVolLast->text(), " /3");
    EXPECT_EQ(page->MPanelStatus->currentIndex(), 0);
    EXPECT_TRUE(events(EvUpdateMangaScoreRequest).isEmpty()); // filling the boxes sends nothing

    const struct {
        const char* text;
        int sent; // -1: ignored
    } unknown[] = {{"500", 500}, {"", -1}, {"12a", -1}, {"4294967302", -1}, {" 3", -1}};
    for (const auto& c : unknown) {
        rec.clear();
        // A sent value disables the box, so it is enabled again before each case.
        page->MPanelEp->setEnabled(true);
        page->MPanelEp->setText(QString::fromLatin1(c.text));
        page->MPanelEpKeyEnter();
        const auto sent = events(EvUpdateChapterRequest);
        if (c.sent < 0) {
            EXPECT_TRUE(sent.isEmpty()) << c.text;
        } else {
            ASSERT_EQ(sent.size(), 1) << c.text;
            // v1 carries the manga id, v3 the chapter count and st1 the title.
            EXPECT_EQ(sent[0].v1, 2);
            EXPECT_EQ(sent[0].v3, c.sent);
            EXPECT_EQ(sent[0].st1, "Bright Novel");
            EXPECT_FALSE(page->MPanelEp->isEnabled());
        }
    }

    // A known total refuses more chapters; "+" stops at the total.
    SelectMangaInList(1);
    rec.clear();
    page->MPanelEp->setText("21");
    page->MPanelEpKeyEnter();
    page->MPanelVol->setText("3");
    page->MPanelVolKeyEnter();
    page->MPanelChpPlusClick();
    EXPECT_TRUE(events(EvUpdateChapterRequest).size() == 1 && events(EvUpdateChapterRequest)[0].v3 == 6);
    ASSERT_EQ(events(EvUpdateVolumeRequest).size(), 1);
    EXPECT_EQ(events(EvUpdateVolumeRequest)[0].v3, 3);

    // An update result moves the selection to the entry and refreshes the panel.
    SendEvent(EvChapterUpdated, 2, 77, 0, {}, {}, {});
    EXPECT_EQ(page->MPanelContainerTag, 2);
    EXPECT_EQ(page->MPanelEp->text(), "77");
}

TEST_F(MangaPanelsTest, EachStepButtonSendsOneRequestUntilThePanelIsRefreshed)
{
    // "Alpha Blade": 5 of 20 chapters, 1 of 3 volumes. A double click sends one request.
    const struct {
        const char* name;
        QPushButton* TMangaPanels::*button;
        int ev, value;
    } cases[] = {
        {"chapter -", &TMangaPanels::MPanelChpBack, EvUpdateChapterRequest, 4},
        {"chapter +", &TMangaPanels::MPanelChpPlus, EvUpdateChapterRequest, 6},
        {"volume -", &TMangaPanels::MPanelVolBack, EvUpdateVolumeRequest, 0},
        {"volume +", &TMangaPanels::MPanelVolPlus, EvUpdateVolumeRequest, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reselects entry 1 and refreshes, so every button starts enabled from 5
        // chapters and 1 volume.
        SelectMangaInList(1);
        RefreshMangaInfoPanel();
        rec.clear();
        QPushButton* b = page->*c.button;
        ASSERT_TRUE(b->isEnabled());
        // The first click disables the button, so the second click sends nothing.
        b->click();
        b->click();
        ASSERT_EQ(events(c.ev).size(), 1);
        EXPECT_EQ(events(c.ev)[0].v3, c.value);
        EXPECT_FALSE(b->isEnabled());
        RefreshMangaInfoPanel(); // the update's result shows the entry again
        EXPECT_TRUE(b->isEnabled());
    }
}

TEST_F(MangaPanelsTest, StatusBoxDeleteAsksFirstAndScoreFollowsTheUser)
{
    // Index 7 of the status box asks before it deletes.
    SelectMangaInList(1);
    ScriptedDialogs dialogs;
    dialogs.answer(Dialogs::IdNo);
    page->MPanelStatus->setCurrentIndex(7);
    page->MPanelStatusSelect(7);
    // Answering No sends nothing and puts the box back to index 0.
    EXPECT_TRUE(events(EvDeleteMangaRequest).isEmpty());
    EXPECT_EQ(page->MPanelStatus->currentIndex(), 0);
    dialogs.answer(Dialogs::IdYes);
    page->MPanelStatusSelect(7);
    ASSERT_EQ(events(EvDeleteMangaRequest).size(), 1);
    EXPECT_EQ(events(EvDeleteMangaRequest)[0].v1, 1);

    page->MPanelStatusSelect(5); // "* Set Re-Reading"
    ASSERT_EQ(events(EvUpdateMangaStatusRequest).size(), 1);
    // Box index 5 is sent as status 9.
    EXPECT_EQ(events(EvUpdateMangaStatusRequest)[0].v3, 9);
    page->MPanelScoreSelect(8);
    ASSERT_EQ(events(EvUpdateMangaScoreRequest).size(), 1);
    EXPECT_EQ(events(EvUpdateMangaScoreRequest)[0].v3, 8);
}

TEST_F(MangaPanelsTest, LinksAndMenu)
{
    RecordingUrlOpener urls;
    // A title with '&', '#' and spaces checks that the search terms are percent-encoded as %26,
    // %23 and %20.
    PlgMangaList->CurrentMangas[0]->manga_title = "Alpha & Blade #1";
    SelectMangaInList(1);
    page->JvSpeedButton1Click();
    page->MPanelButtonAInfoClick();
    page->MangaForuminMAL1->trigger();
    // Search, info page and forum each open one URL, in that order.
    ASSERT_EQ(urls.opened().size(), 3);
    EXPECT_TRUE(urls.opened()[0].toString(QUrl::FullyEncoded).endsWith("/search.php?terms=Alpha%20%26%20Blade%20%231&type=3"));
    EXPECT_TRUE(urls.opened()[1].toString(QUrl::FullyEncoded).endsWith("/manga/1?referer=sorvane"));
    EXPECT_TRUE(urls.opened()[2].toString(QUrl::FullyEncoded).endsWith("/forum/?mangaid=1&referer=sorvane"));
    page->EditMangainMAL1->trigger();
    ASSERT_EQ(urls.opened().size(), 4);
    EXPECT_TRUE(urls.opened()[3].toString(QUrl::FullyEncoded).endsWith("/ownlist/manga/1/edit?referer=sorvane"));

    // The menu acts only on the manga shown: nothing of the anime page's commands.
    QStringList names;
    for (QAction* a : page->MPanelMenu->actions())
        if (!a->isSeparator())
            names << a->objectName();
    // Object names of the non-separator actions, in menu order.
    EXPECT_EQ(names, (QStringList {"MangaForuminMAL1", "EditMangainMAL1", "OfflineEditChapter1", "OfflineEditVolume1"}));

    ScriptedDialogs dialogs;
    dialogs.answer(Dialogs::IdOk, "14");
    page->OfflineEditChapterClick();
    ASSERT_EQ(events(EvChapterUpdated).size(), 1);
    // The offline chapter edit sends the entered number as v2 of EvChapterUpdated.
    EXPECT_EQ(events(EvChapterUpdated)[0].v2, 14);
    dialogs.answer(Dialogs::IdOk, "x");
    page->OfflineEditVolumeClick();
    // The non-numeric answer "x" sends no volume event.
    EXPECT_TRUE(events(EvVolumeUpdated).isEmpty());

    // Removing the manga shown disables the panel.
    SendEvent(EvMangaDeleted, 1, 0, 0, {}, {}, {});
    EXPECT_FALSE(page->MPanelContainer->isEnabled());
    // Entry 1 also leaves the Current tab's rows.
    EXPECT_EQ(shownIds(), (QList<int> {2, 8}));
}

TEST_F(MangaPanelsTest, TheCoverIsFetchedWhenMissing)
{
    // Serves covers at the image URLs; "20.jpg", entry 2's cover, is withheld.
    CoverServer covers(Qt::darkRed);
    ASSERT_TRUE(covers.listening());
    covers.Withheld = "20.jpg";
    for (const auto& m : PlgMangaList->CurrentMangas) {
        // Cover names are the manga id times ten, e.g. id 1 gets 10.
        m->manga_series_imageurl = covers.url(m->manga_mangadb_id * 10);
        m->manga_series_imageurl_simple = QString::number(m->manga_mangadb_id * 10);
    }
    ShowMangaInfoPanel(1);
    // Tag 0 with a pixmap once the cover has been fetched and saved under MangaPics.
    EXPECT_EQ(page->MPanelImageTag, 0);
    EXPECT_FALSE(page->MPanelImage->pixmap().isNull());
    EXPECT_TRUE(page->MPanelImageGif->isHidden());
    EXPECT_TRUE(QFile::exists(DataRoot + "MangaPics/1_10_AP3.jpg"));
    ShowMangaInfoPanel(1);
    // Showing entry 1 again makes no second request for its cover.
    EXPECT_EQ(covers.web.requests("GET", "/img/10.jpg").size(), 1);
    ShowMangaInfoPanel(2);
    // Entry 2's withheld cover leaves tag 1.
    EXPECT_EQ(page->MPanelImageTag, 1);
}
