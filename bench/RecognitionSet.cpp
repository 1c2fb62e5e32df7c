// Recognition measured on sets of release names with the answers a person would give: how many
// names lead to a wrong show or episode, and for how many of the names whose show the list holds
// the show is found. A set is a tab-separated file:
//   L <tab> id <tab> episodes <tab> title <tab> synonyms separated by "|"
//   N <tab> id (0: the list does not hold the show) <tab> episode <tab> media name
// Lines starting with "#" and empty lines are skipped. A set may also come as two files, given as
// --list LIST --names NAMES:
//   LIST:  id <tab> type <tab> episodes <tab> title <tab> synonyms separated by ";" [<tab> start year]
//   NAMES: media name <tab> id <tab> episode <tab> other acceptable ids separated by "," (0 in
//          them: leaving the name unmatched is acceptable too) [<tab> "shown": a path as a player
//          shows it whose folders need not exist here; every path is read whole, so it only marks
//          such names]
// With --parse the program prints each name's parse instead ("media <tab> name <tab> episode"),
// for comparing two builds of the parser. With --time it measures each name's round (parse and
// matchers) against its set's list grown to 5,000 entries, and prints the median and the slowest
// names (the least of 20 runs each, so a busy machine inflates little); under callgrind
// (--collect-atstart=no) each name's last 19 runs are dumped apart, for instruction counts.
// --all prints every name's answer (not only the misses), for comparing two builds of the
// matchers; --grown answers against the list grown to 5,000 entries, as --time measures.
// For comparing the round of two builds (bench/ab-recognition.sh), each name is parsed first and
// its round (RecognizeMedia, with a matcher of its own, as the program makes one a media text)
// runs against its set's list grown to 5,000 entries, once before anything is measured:
//   --every K        keeps the first name of each set and every K-th after it (in every mode)
//   --count          each name's round once more, marked for callgrind (valgrind
//                    --tool=callgrind --collect-atstart=no): total instructions / rounds
//   --passes N       each set's rounds N times over: the thread's CPU time a round, of the sets'
//                    least and median passes
//   --repeat PIECE --size CHARS
//                    one title of PIECE repeated to CHARS characters (then " - 05.mkv") against
//                    the first set's list grown to 5,000 entries (5,000 made-up entries without a
//                    set): its answer and the least CPU time of the parse and of the round over
//                    --passes runs (default 1); with --count the round is marked for callgrind
//   bench_RecognitionSet [--verbose] [--all] [--grown] [--parse] [--time] [--every K] [--count]
//                        [--passes N] [--repeat PIECE --size CHARS] [set.tsv...]
//                        [--list LIST --names NAMES]...
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/Settings.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"
#include "playback/ReleaseParser.h"
#include "support/BenchMain.h"
#include "support/CpuTime.h"
#include "support/ParserCorpus.h"
#include "support/RecognitionList.h"

namespace {

struct Expected {
    QString media;
    int id;
    int episode;
    QList<int> alsoRight; // other ids that are no wrong answer; 0: no match is no miss
};

struct Set {
    TitleMatcher::Entries list;
    QList<Expected> names;
};

// A watching entry of an airing show, none of it seen.
void addEntry(Set& set, int id, int episodes, const QString& title, const QStringList& synonyms,
              int startYear = 0, const QString& type = QString()) {
    auto a = std::make_unique<TAnime>();
    a->series_animedb_id = id;
    a->series_episodes = episodes;
    a->data_UnknownEps = episodes == 0;
    a->show_title = title;
    a->series_synonym = synonyms;
    a->data_hassynonym = !synonyms.isEmpty();
    if (startYear > 0) a->series_start = QDate(startYear, 4, 1);
    // the list service's media types, as the list reader numbers them
    a->series_type = std::max<int>(
        1, QStringList{"", "tv", "ova", "movie", "special", "ona", "music"}.indexOf(type.toLower()));
    a->my_status = 1;
    a->series_airingstatus = 2;
    a->BuildNameKeys();
    a->BuildSynonymKeys();
    set.list.push_back(std::move(a));
}

// Calls `line` with the fields of every line that is neither empty nor a comment.
template <typename F> bool readLines(const QString& path, F line) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString text = in.readLine();
        if (text.trimmed().isEmpty() || text.startsWith('#')) continue;
        if (!line(text.split('\t')))
            std::fprintf(stderr, "%s: line not understood: %s\n", qPrintable(path), qPrintable(text));
    }
    return true;
}

QStringList splitNonEmpty(const QString& text, QChar sep) {
    QStringList parts;
    for (const QString& p : text.split(sep))
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    return parts;
}

bool readSet(const QString& path, Set& set) {
    return readLines(path, [&](const QStringList& f) {
        if (f.value(0) == QLatin1String("L") && f.size() >= 4)
            addEntry(set, f[1].toInt(), f[2].toInt(), f[3], splitNonEmpty(f.value(4), '|'));
        else if (f.value(0) == QLatin1String("N") && f.size() >= 4)
            set.names.push_back({f.mid(3).join('\t'), f[1].toInt(), f[2].toInt(), {}});
        else
            return false;
        return true;
    });
}

bool readTwoFileSet(const QString& listPath, const QString& namesPath, Set& set) {
    return readLines(listPath, [&](const QStringList& f) {
               if (f.size() < 4) return false;
               addEntry(set, f[0].toInt(), f[2].toInt(), f[3], splitNonEmpty(f.value(4), ';'),
                        f.value(5).trimmed().toInt(), f[1].trimmed());
               return true;
           }) &&
           readLines(namesPath, [&](const QStringList& f) {
               if (f.size() < 3) return false;
               Expected e{f[0], f[1].toInt(), f[2].toInt(), {}};
               for (const QString& id : splitNonEmpty(f.value(3), ','))
                   e.alsoRight << id.toInt();
               set.names.push_back(e);
               return true;
           });
}

// The text a round reads: a path whole, as a player shows it and the program reads it (the parser
// and the round drop its folders themselves; a last folder marking a season gives its season).
QString fileNameOf(const Expected& e) {
    return e.media;
}

// Grows a set's list to 5,000 entries with made-up ones, as a user's list may be.
void grow(Set& set) {
    if (const int own = int(set.list.size()); own < 5000) addSyntheticEntries(set.list, 5000 - own, 10000000);
}

// A name's round as the program runs it on a new media text: a matcher of its own over the list,
// and the parse made before; `measured` marks the round alone for callgrind.
struct Round {
    const Set* set;
    QString media;
    NameEpSet parsed;
    int run(const MatchStatusFilters& filters, bool measured, NameEpSet& r) const {
        const TitleMatcher m(&set->list, filters);
        r = parsed;
        std::optional<MeasuredCall> mark;
        if (measured) mark.emplace();
        return RecognizeMedia(m, media, r, 1, false);
    }
};

// The rounds of the names of a set that have a title, each run once (what the program keeps of
// the list's titles between rounds is then made).
std::vector<Round> roundsOf(Set& set, const MatchStatusFilters& filters) {
    grow(set);
    std::vector<Round> rounds;
    for (const Expected& e : set.names) {
        Round round{&set, fileNameOf(e), {}};
        ParseReleaseName(round.media, round.parsed);
        if (round.parsed.Name.isEmpty()) continue;
        NameEpSet r;
        round.run(filters, false, r);
        rounds.push_back(std::move(round));
    }
    return rounds;
}

// The long title of --repeat: its answer, and the least CPU time of its parse and of its round.
void runRepeated(const QString& piece, qsizetype size, int passes, bool count, std::vector<Set>& sets,
                 const MatchStatusFilters& filters) {
    if (sets.empty()) addSyntheticEntries(sets.emplace_back().list, 5000, 1);
    else grow(sets.front());
    Round round{&sets.front(), RepeatedTitle(piece, size), {}};
    NameEpSet r;
    ParseReleaseName(round.media, round.parsed);
    const bool named = !round.parsed.Name.isEmpty(); // (a title of nothing has no round)
    int id = named ? round.run(filters, false, r) : -1;
    double parseNs = 1e300, roundNs = named ? 1e300 : 0;
    // (two texts of one parse in turn: the parser keeps the parse of the text it read last, which
    // the round then reads again, as the program's round does after its poll's parse)
    const QString texts[] = {round.media, round.media + u' '};
    for (int run = 0; run < std::max(passes, 1); ++run) {
        NameEpSet parsed;
        const double start = threadCpuNs();
        ParseReleaseName(texts[(run + 1) % 2], parsed);
        parseNs = std::min(parseNs, threadCpuNs() - start);
        if (!named) continue;
        const Round turn{round.set, texts[(run + 1) % 2], parsed};
        const double roundStart = threadCpuNs();
        id = turn.run(filters, count && run == 0, r);
        roundNs = std::min(roundNs, threadCpuNs() - roundStart);
    }
    std::printf("repeat \"%s\" %lld chars: id %d ep %s name \"%s\", parse %.1f ms, round %.1f ms\n",
                qPrintable(piece), (long long)round.media.size(), id, qPrintable(r.Ep), qPrintable(r.Name.left(40)),
                parseNs / 1e6, roundNs / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDefaults();
    bool verbose = false, parseOnly = false, timed = false, all = false, grown = false, count = false;
    int every = 1, passes = 0;
    QString piece;
    qsizetype size = 0;
    std::vector<Set> sets;
    const QStringList args = app.arguments().mid(1);
    QString listPath, namesPath;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--verbose")) verbose = true;
        else if (a == QLatin1String("--parse")) parseOnly = true;
        else if (a == QLatin1String("--time")) timed = true;
        else if (a == QLatin1String("--all")) verbose = all = true;
        else if (a == QLatin1String("--grown")) grown = true;
        else if (a == QLatin1String("--count")) count = true;
        else if (a == QLatin1String("--every")) every = std::max(1, args.value(++i).toInt());
        else if (a == QLatin1String("--passes")) passes = args.value(++i).toInt();
        else if (a == QLatin1String("--repeat")) piece = args.value(++i);
        else if (a == QLatin1String("--size")) size = args.value(++i).toLongLong();
        else if (a == QLatin1String("--list")) listPath = args.value(++i);
        else if (a == QLatin1String("--names")) namesPath = args.value(++i);
        else if (!readSet(a, sets.emplace_back())) return 2;
        // (each list and its names make one set)
        if (!listPath.isEmpty() && !namesPath.isEmpty()) {
            if (!readTwoFileSet(listPath, namesPath, sets.emplace_back())) return 2;
            listPath.clear();
            namesPath.clear();
        }
    }
    if (!listPath.isEmpty() || !namesPath.isEmpty()) {
        std::fprintf(stderr, "--list and --names go together\n");
        return 2;
    }
    if (every > 1)
        for (Set& set : sets) {
            QList<Expected> kept;
            for (qsizetype k = 0; k < set.names.size(); k += every)
                kept.push_back(set.names[k]);
            set.names = kept;
        }
    const MatchStatusFilters filters = MatchStatusFilters::fromSettings();
    if (!piece.isEmpty()) {
        runRepeated(piece, size, passes, count, sets, filters);
        return 0;
    }
    if (count || passes > 0) {
        // (set by set: the program keeps what it made of one list, and a bench of many lists
        // would otherwise make it again at every change of list)
        size_t total = 0;
        double least = 0, median = 0; // the sums of each set's least and median pass
        for (Set& set : sets) {
            const std::vector<Round> rounds = roundsOf(set, filters);
            total += rounds.size();
            NameEpSet r;
            // (each round after its name's parse, as the program's round follows its poll's)
            if (count)
                for (const Round& round : rounds) {
                    NameEpSet parsed;
                    ParseReleaseName(round.media, parsed);
                    round.run(filters, true, r);
                }
            std::vector<double> times;
            for (int p = 0; p < passes; ++p) {
                const double start = threadCpuNs();
                for (const Round& round : rounds)
                    round.run(filters, false, r);
                times.push_back(threadCpuNs() - start);
            }
            std::sort(times.begin(), times.end());
            if (!times.empty()) least += times.front(), median += times[times.size() / 2];
        }
        if (total == 0) return 0;
        if (passes > 0)
            std::printf("rounds %zu: least %.1f ns, median %.1f ns a round\n", total, least / double(total),
                        median / double(total));
        else
            std::printf("rounds %zu\n", total);
        return 0;
    }
    if (timed) {
        std::vector<std::pair<double, QString>> times; // microseconds, media
        for (Set& set : sets) {
            grow(set);
            const TitleMatcher m(&set.list, filters);
            for (const Expected& e : set.names) {
                const QString media = fileNameOf(e);
                double best = 1e18;
                for (int run = 0; run < 20; ++run) {
                    // (the first run also makes what the rounds read of the list's titles; under
                    // callgrind the other 19 are counted)
                    std::optional<MeasuredCall> measured;
                    if (run > 0) measured.emplace();
                    const auto start = std::chrono::steady_clock::now();
                    NameEpSet r;
                    ParseReleaseName(media, r);
                    if (!r.Name.isEmpty()) RecognizeMedia(m, media, r, 1, false);
                    best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                                                    start).count());
                }
                times.push_back({best, e.media});
#if __has_include(<valgrind/callgrind.h>)
                // under callgrind each name's counted runs go to a dump of their own
                CALLGRIND_DUMP_STATS_AT(e.media.toUtf8().constData());
#endif
            }
        }
        if (times.empty()) return 0;
        std::sort(times.begin(), times.end());
        std::printf("names %zu against 5,000 entries: median %.1f us, slowest:\n", times.size(),
                    times[times.size() / 2].first);
        for (size_t k = times.size(); k > 0 && k + 5 > times.size(); --k)
            std::printf("  %8.1f us  %s\n", times[k - 1].first, qPrintable(times[k - 1].second));
        return 0;
    }
    int total = 0, held = 0, found = 0, wrongShow = 0, wrongEpisode = 0, falseMatch = 0;
    for (Set& set : sets) {
        if (grown) grow(set);
        const TitleMatcher m(&set.list, filters);
        for (const Expected& e : set.names) {
            const QString media = fileNameOf(e);
            NameEpSet r;
            ParseReleaseName(media, r);
            if (parseOnly) {
                std::printf("%s\t%s\t%s\n", qPrintable(e.media), qPrintable(r.Name), qPrintable(r.Ep));
                continue;
            }
            const int id = r.Name.isEmpty() ? -1 : RecognizeMedia(m, media, r, 1, false);
            ++total;
            const char* verdict = "ok";
            if (e.id != 0) ++held;
            if (id == e.id && id > 0) {
                if (r.Ep.toInt() == e.episode) ++found;
                else { ++wrongEpisode; verdict = "WRONG EPISODE"; }
            } else if (id > 0 && e.alsoRight.contains(id)) {
                verdict = "other ok";
            } else if (id > 0) {
                if (e.id == 0) { ++falseMatch; verdict = "FALSE MATCH"; }
                else { ++wrongShow; verdict = "WRONG SHOW"; }
            } else if (e.id != 0) {
                verdict = e.alsoRight.contains(0) ? "missed (ok)" : "missed";
            }
            if (verbose && (all || qstrcmp(verdict, "ok") != 0)) {
                // the parts the parse kept apart from the name, where it has any
                QString parts;
                for (const auto& [label, part] : {std::pair{"year", &r.Year}, std::pair{"version", &r.Version},
                                                  std::pair{"qualifier", &r.Qualifier}, std::pair{"decimal", &r.EpDecimal}})
                    if (!part->isEmpty()) parts += QStringLiteral(", %1 \"%2\"").arg(QLatin1String(label), *part);
                std::printf("%-13s %s  -> id %d ep %s (name \"%s\"%s), expected %d ep %d\n", verdict,
                            qPrintable(e.media), id, qPrintable(r.Ep), qPrintable(r.Name), qPrintable(parts), e.id,
                            e.episode);
            }
        }
    }
    if (parseOnly) return 0;
    std::printf("names %d: wrong show %d, wrong episode %d, match for a show not in the list %d; "
                "found %d of %d held (%.1f %%)\n",
                total, wrongShow, wrongEpisode, falseMatch, found, held, held ? 100.0 * found / held : 0.0);
    return 0;
}
