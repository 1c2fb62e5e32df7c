// Release-name parser throughput on a corpus of varied names (player titles, file names, paths).
#include <benchmark/benchmark.h>

#include <QStringList>

#include "support/BenchMain.h"
#include "core/Settings.h"
#include "playback/ReleaseParser.h"

namespace {

QStringList corpus() {
    const char* const titles[] = {
        "Show Name", "Fullmetal Alchemist Brotherhood", "Toradora!", "Steins;Gate", "Kimi no Na wa",
        "Shingeki no Kyojin", "Pokémon", "進撃の巨人", "Clannad After Story", "Higurashi no Naku Koro ni Kai",
        "K-On!!", "Mahou Shoujo Madoka Magica", "Code Geass R2", "Ano Hi Mita Hana", "Gintama'",
        "Natsume Yuujinchou Shi", "Haikyuu!! Second Season", "Re:Zero kara Hajimeru", "Nichijou", "Mushishi"};
    const char* const forms[] = {
        "[Group] %1 - %2 [720p].mkv",
        "[Group] %1 - %2v2 [1080p][ABCD1234].mkv",
        "[Grp]_%1_-_%2_(1280x720_h264).mkv",
        "%1 Episode %2 - VLC media player",
        "%1 - %2 END.avi",
        "/home/user/Videos/%1/[Sub] %1 - %2 (BD 1920x1080 x264).mkv",
        "%2 %1.mp4",
        "%1.S01E%2.DVDRip.XviD.avi",
        "[Raw] %1 %2 RAW.mp4",
        "%1 [%2 of 24].ogm",
        "[Group] %1 OAV%2 [DVD].mkv",
        "%1 Ep %2 (Part 1) {Remastered}.wmv",
    };
    QStringList names;
    int ep = 1;
    for (const char* t : titles)
        for (const char* f : forms) {
            names << QString::fromUtf8(f).replace("%1", QString::fromUtf8(t)).replace("%2",
                                                                                  QString("%1").arg(ep, 2, 10, QChar('0')));
            ep = ep % 26 + 1;
        }
    return names; // 240 names
}

void BM_ParseReleaseName(benchmark::State& state) {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    const QStringList names = corpus();
    NameEpSet r;
    for (auto _ : state) {
        for (const QString& n : names) {
            MeasuredCall measured;
            ParseReleaseName(n, r);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    state.counters["names"] = names.size();
}
BENCHMARK(BM_ParseReleaseName);

// A window title of the given size made of one piece repeated: the parse must take time in
// proportion to the length (a title is outside input and may be of any size).
void parseLongTitle(benchmark::State& state, const QString& piece) {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    QString title;
    while (title.size() < state.range(0))
        title += piece;
    title += QStringLiteral(" - 05.mkv");
    NameEpSet r;
    for (auto _ : state) {
        MeasuredCall measured;
        ParseReleaseName(title, r);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * title.size() * qint64(sizeof(QChar)));
}

void BM_ParseLongTitleVersionMarks(benchmark::State& state) { parseLongTitle(state, QStringLiteral("05v2 ")); }
BENCHMARK(BM_ParseLongTitleVersionMarks)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseLongTitleMixed(benchmark::State& state) {
    parseLongTitle(state, QStringLiteral("[Grp] Show 2.5 No.9 (2020) - 01-02 x264 AAC2.0 OVA2 Vol.3 Ep 4 ~ "));
}
BENCHMARK(BM_ParseLongTitleMixed)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
