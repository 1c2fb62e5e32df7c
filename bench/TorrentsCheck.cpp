// One torrent feed check with "display all feeds" on: 1,800 feed items from a loopback feed, of
// which a few belong to the user's list and the rest are listed greyed, each recorded as set
// aside. Timed: the whole check (fetch, read, match, set-aside tests, recording, the torrents
// window's repaint); the counter "rows" is how many list rows the window wrote per check.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "support/BenchMain.h"
#include "support/FakeHttpServer.h"

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "plugins/PluginTorrents.h"
#include "plugins/XTorrentsWindow.h"

namespace {

QByteArray feedOf(int items) {
    QByteArray body = "<?xml version=\"1.0\"?><rss><channel>";
    for (int i = 0; i < items; ++i) {
        const QString title = i % 100 == 0 ? QStringLiteral("[GroupA] Show Name - %1 [720p].mkv").arg(i / 100 + 1)
                                           : QStringLiteral("[Grp%1] Unlisted Series %2 - %3 [1080p].mkv").arg(i % 7).arg(i).arg(i % 24 + 1);
        body += QStringLiteral("<item><title>%1</title><link>https://example.invalid/get/%2.torrent</link>"
                               "<description><![CDATA[x<br />Size: 350MB<br />]]></description></item>\n")
                    .arg(title)
                    .arg(i)
                    .toUtf8();
    }
    return body + "</channel></rss>";
}

void BM_TorrentsCheckDisplayingAllFeeds(benchmark::State& state) {
    QTemporaryDir profile;
    UserDir = profile.path() + QStringLiteral("/");
    SetDefaults();
    PlgOpt_Torrents_DisplayAllRSSfeeds = true;
    PlgOpt_Torrents_RSSHentai = false;
    FakeHttpServer http;
    if (!http.listen()) {
        state.SkipWithError("no loopback listener");
        return;
    }
    const QByteArray feed = feedOf(int(state.range(0)));
    http.route("GET", "/one/rss.php", [&feed](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::text(200, feed, "application/rss+xml");
    });
    qputenv("SORVANE_TORRENT_INDEX_URL", (http.baseUrl() + QStringLiteral("/one")).toUtf8());
    LoginState = 1;
    auto* list = new TPlgAnimeList();
    auto a = std::make_unique<TAnime>();
    a->series_animedb_id = 101;
    a->show_title = QStringLiteral("Show Name");
    a->series_episodes = 24;
    a->my_status = 1;
    a->series_airingstatus = 2;
    a->BuildNameKeys();
    list->CurrentAnimes.push_back(std::move(a));
    PlgAnimeListLoaded = true;
    {
        TPlgTorrents plugin;
        plugin.DoCheck(); // the keys of the set-aside items are recorded from the first check on
        qint64 rows = 0;
        for (auto _ : state) {
            const qint64 before = plugin.Window->RowsPainted();
            plugin.DoCheck();
            rows += plugin.Window->RowsPainted() - before;
        }
        state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
    }
    PlgAnimeListLoaded = false;
    delete list;
    LoginState = 7;
}
BENCHMARK(BM_TorrentsCheckDisplayingAllFeeds)->Arg(1800)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
