// Typing a filter text over a 10,000-entry anime list, one character at a time: each keystroke
// filters the whole list, builds the rows of the active tab and hands them to the list view.
#include <QApplication>
#include <QTreeView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include "ui/AnimeListView.h"
#include "ui/AnimePanels.h"

namespace {

// Builds n entries with ids 1 to n. A title is three words picked by i % 14, (i / 14) % 14 and (i
// / 196) % 14, then the number itself. For example, i = 15 gives "Online Online Sword 15". The
// appended number keeps every title distinct.
std::vector<std::unique_ptr<TAnime>> bigList(int n)
{
    static const char* const words[] = {"Sword", "Online", "Magic", "School", "Chronicle", "Blue", "Star",
                                        "Night", "Kingdom", "Spirit", "Shadow", "Garden", "Iron", "Dream"};
    static const char* const genres[] = {"Action, Adventure", "Comedy, Slice of Life", "Drama, Romance",
                                         "Mecha, Sci-Fi", "Fantasy, Magic"};
    std::vector<std::unique_ptr<TAnime>> list;
    for (int i = 1; i <= n; ++i) {
        auto a = std::make_unique<TAnime>();
        a->series_animedb_id = i;
        a->show_title = QString("%1 %2 %3 %4").arg(words[i % 14], words[(i / 14) % 14], words[(i / 196) % 14]).arg(i);
        a->series_synonym = {QString("Alt %1").arg(i)};
        a->series_genres = genres[i % 5];
        // Every seventh entry carries the tag, so tag filters have a small subset to find.
        a->my_tags = i % 7 == 0 ? "favourite" : "";
        a->series_type = 1 + i % 6;
        a->series_airingstatus = 1 + i % 3;
        // Statuses cycle through the first five AnimeTabStatus values, which spreads the entries
        // over several tabs.
        a->my_status = AnimeTabStatus[size_t(i % 5)];
        a->series_episodes = 12 + i % 14;
        a->my_watched_episodes = i % 12;
        a->pd_DiskEpisodes = i % 13;
        a->apiSeason = "spring";
        a->apiSeasonYear = 1990 + i % 35;
        list.push_back(std::move(a));
    }
    return list;
}

void BM_TypeFilterText(benchmark::State& state)
{
    auto list = bigList(10000);
    TAnimeListModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&model);
    // The delegate is parented to the view, so the view deletes it.
    view.setItemDelegate(new TAnimeListDelegate(&view));
    view.resize(900, 600);
    view.show();
    const QString typed = "sword online";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int i = 0;
    for (auto _ : state) {
        AnimeFilterState f;
        // The filter text is a prefix of typed that grows from 1 to 12 characters and then starts
        // over: i = 0 gives "s", i = 11 gives "sword online", and i = 12 gives "s" again.
        f.IncludeText = typed.left(1 + i % typed.size());
        ++i;
        AnimeRender r = BuildAnimeRows(list, f, 0, 0, now);
        model.setRows(std::move(r.Rows));
        // Repainting at once puts the drawing of the visible rows inside the timed keystroke.
        view.viewport()->repaint();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel("per keystroke, 10,000 entries");
}
BENCHMARK(BM_TypeFilterText)->Unit(benchmark::kMillisecond);

// The same keystrokes through the anime page itself: the text edit's change applies the filters,
// recolours the labels, renders the active tab and announces the render on the bus.
void BM_TypeIntoAnimePage(benchmark::State& state)
{
    auto list = bigList(10000);
    // The page reads the entries through this pointer to the local list. It is cleared again at
    // the end, before the list goes out of scope.
    AnimePanelsData = {};
    AnimePanelsData.Entries = &list;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The page is parented to host and is destroyed with it when the function returns.
    AnimePanelsPage = new TAnimePanels(&host);
    layout->addWidget(AnimePanelsPage);
    host.resize(1000, 700);
    host.show();
    // Runs only after the data and the page are set up, because it reads both.
    AnimePanelsLoad();
    const QString typed = "sword online";
    int i = 0;
    for (auto _ : state) {
        AnimePanelsPage->FiltersIncludeText->setText(typed.left(1 + i % typed.size()));
        ++i;
        AnimePanelsPage->AnimeListView2->viewport()->repaint();
        benchmark::DoNotOptimize(AnimePanelsPage->AnimeListModel->rowCount());
    }
    // Unloads while the page and the list still exist, and only then clears the data.
    AnimePanelsUnload();
    AnimePanelsData = {};
    state.SetLabel("per keystroke, 10,000 entries, whole page");
}
BENCHMARK(BM_TypeIntoAnimePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
