// The release-name parser on given names, for comparing two builds of it (bench/ab-parser.sh):
//   bench_ParserNames [--corpus] [--dump] [--time PASSES] [--count] [--repeat PIECE --size CHARS]
//                     [set files...]
// Names come from the public corpus (--corpus) and from recognition sets: a ".tsv" set's N lines
// and a ".names" file's first column, a path cut to its file name as the recognition bench does.
//   --dump         every field of each name's parse, one line a name (two builds must agree)
//   --time PASSES  parses every name PASSES times over and prints the thread's CPU time per name
//                  (least and median pass), so a busy machine inflates the figure little
//   --count        parses every name once, each parse marked for callgrind
//                  (valgrind --tool=callgrind --collect-atstart=no): total instructions / names
//   --repeat PIECE --size CHARS [--prefix TEXT] [--suffix TEXT]
//                  one title of PIECE repeated to CHARS characters (then " - 05.mkv", or TEXT after
//                  and before it): prints the least CPU time of --time parses (default 1), and its
//                  parse with --dump
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/Settings.h"
#include "playback/ReleaseParser.h"
#include "support/BenchMain.h"
#include "support/CpuTime.h"
#include "support/ParserCorpus.h"

namespace {

QString fileNameOf(const QString& media) {
    const int slash = std::max(media.lastIndexOf('/'), media.lastIndexOf('\\'));
    const bool path = media.startsWith('/') || media.startsWith(QLatin1String("~/")) ||
                      (media.size() > 2 && media[1] == ':' && (media[2] == '\\' || media[2] == '/'));
    return slash >= 0 && path ? media.mid(slash + 1) : media;
}

bool readNames(const QString& path, QStringList& names) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const bool tsv = path.endsWith(QLatin1String(".tsv"));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString text = in.readLine();
        if (text.trimmed().isEmpty() || text.startsWith('#')) continue;
        const QStringList f = text.split('\t');
        if (tsv && f.value(0) == QLatin1String("N") && f.size() >= 4) names << fileNameOf(f.mid(3).join('\t'));
        else if (!tsv && f.size() >= 3) names << fileNameOf(f[0]);
    }
    return true;
}

void dump(const QString& media, const NameEpSet& r) {
    std::printf("%s\t%s\t%s\t%d\t%d\t%d\t%s\t%s\t%s\t%s\n", qPrintable(media), qPrintable(r.Name), qPrintable(r.Ep),
                int(r.IsRaw), int(r.UnNumbered), int(r.MaxEps), qPrintable(r.Year), qPrintable(r.Version),
                qPrintable(r.Qualifier), qPrintable(r.EpDecimal));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDefaults();
    QStringList names;
    bool doDump = false, count = false;
    int passes = 0;
    QString piece, prefix, suffix;
    bool suffixGiven = false;
    qsizetype size = 0;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--corpus")) names << ParserCorpus();
        else if (a == QLatin1String("--dump")) doDump = true;
        else if (a == QLatin1String("--count")) count = true;
        else if (a == QLatin1String("--time")) passes = args.value(++i).toInt();
        else if (a == QLatin1String("--repeat")) piece = args.value(++i);
        else if (a == QLatin1String("--size")) size = args.value(++i).toLongLong();
        else if (a == QLatin1String("--prefix")) prefix = args.value(++i);
        else if (a == QLatin1String("--suffix")) { suffix = args.value(++i); suffixGiven = true; }
        else if (!readNames(a, names)) return 2;
    }
    if (!piece.isEmpty()) {
        QString title = RepeatedTitle(piece, size);
        if (suffixGiven)
            title = title.chopped(QStringLiteral(" - 05.mkv").size()) + suffix;
        title.prepend(prefix);
        NameEpSet r;
        double best = 1e300;
        // (two texts of one parse in turn: the parser keeps the parse of the text it read last)
        const QString texts[] = {title, title + u' '};
        for (int run = 0; run < std::max(passes, 1); ++run) {
            const double start = threadCpuNs();
            {
                MeasuredCall measured;
                ParseReleaseName(texts[run % 2], r);
            }
            best = std::min(best, threadCpuNs() - start);
        }
        if (doDump) dump(title.left(60) + QStringLiteral("…"), r);
        std::printf("repeat \"%s\" %lld chars: %.1f ms\n", qPrintable(piece), (long long)title.size(), best / 1e6);
        return 0;
    }
    if (doDump)
        for (const QString& n : names) {
            NameEpSet r;
            ParseReleaseName(n, r);
            dump(n, r);
        }
    if (count) {
        NameEpSet r;
        for (const QString& n : names) {
            MeasuredCall measured;
            ParseReleaseName(n, r);
        }
        std::printf("names %lld\n", (long long)names.size());
    }
    if (passes > 0) {
        std::vector<double> perName;
        NameEpSet r;
        for (int p = 0; p < passes; ++p) {
            const double start = threadCpuNs();
            for (const QString& n : names)
                ParseReleaseName(n, r);
            perName.push_back((threadCpuNs() - start) / double(names.size()));
        }
        std::sort(perName.begin(), perName.end());
        std::printf("names %lld: least %.1f ns, median %.1f ns a name\n", (long long)names.size(), perName.front(),
                    perName[perName.size() / 2]);
    }
    return 0;
}
