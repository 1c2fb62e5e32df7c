#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"
#include "ui/AnimeFixture.h"
#include "ui/AnimePanels.h"
#include "ui/Bookmarks.h"
#include "ui/main.h"

namespace {

void freeAnimeList()
{
    TPlgAnimeList* p = PlgAnimeList;
    PlgAnimeList = nullptr;
    delete p;
}

// The whole road from a list cache to the main window: the anime list starts the panels,
// reads its cache, and the parse renders the anime page; the open bookmarks window is filled
// from the same list.
TEST(MainWindowWithList, CacheReachesTheAnimePageAndTheBookmarks)
{
    CoreHarness h;
    TestUtil::TempDir profile;
    UserDir = profile.path() + "/";
    {
        new TPlgAnimeList();
        for (auto& a : AnimeFixture::List())
            if (AnimeTabOfStatus(a->my_status) >= 0) // the live list holds the five groups only
                PlgAnimeList->CurrentAnimes.push_back(std::move(a));
        freeAnimeList(); // writes the cache
    }
    ASSERT_TRUE(QFileInfo::exists(UserDir + "alist4.xml"));

    new TPlgAnimeList();
    EXPECT_EQ(AnimePanelsLoaded, 1);
    TAnimePanels* page = AnimePanelsPage;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->parentWidget(), h.window->TabMainPanels);
    EXPECT_EQ(page->AnimeTabs->tabText(0), "Current [3]");
    EXPECT_EQ(page->AnimeListModel->rowCount(), 3);
    SelectAnimeInList(8);
    EXPECT_EQ(page->APanelAnimeCaption->text(), "India Ink");

    PlgAnimeListBookmarks = {"[|7|][|3|][|good part|]", "[|999|][|1|][|gone|]"};
    page->ButtonBookmarks->click();
    ASSERT_TRUE(EpisodeBookmarks);
    QTreeWidget* marks = EpisodeBookmarks->ABookmarksListview;
    ASSERT_EQ(marks->topLevelItemCount(), 2);
    EXPECT_EQ(marks->topLevelItem(0)->text(1), "Hotel Nights");
    EXPECT_EQ(marks->topLevelItem(1)->text(0), "-1");
    EXPECT_EQ(marks->topLevelItem(1)->text(1), "Invalid Entry");
    EpisodeBookmarks->close();
    EXPECT_TRUE(page->ButtonBookmarks->isEnabled());

    h.window->show();
    const QImage shot = h.window->grab().toImage();
    const QString dir = TestUtil::binaryDir() + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/main-window.png"));

    freeAnimeList();
    EXPECT_EQ(AnimePanelsLoaded, 0);
    PlgAnimeListBookmarks.clear();
    UserDir.clear();
}

} // namespace
