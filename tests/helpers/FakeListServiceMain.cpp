// The loopback fake of the list service as a program of its own, for runs of the real program
// (memory and behaviour checks by hand): serves a list of `count` anime, the first ten named
// "Alpha Road" to "Juliet Road", then "Show Name <n>" (12 episodes each, watching, none seen), issues one
// signed-in token pair, and prints the environment the program needs to use it, then serves until it is
// ended, logging each request it answered ("METHOD path") on the error output.
//   sorvane_fake_list_service [count]
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include "core/Scramblers.h"
#include "support/FakeListService.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qBound(1, QString::fromLocal8Bit(argv[1]).toInt(), 10000) : 20;
    FakeListService fake;
    if (!fake.start()) return 1;
    static const char* const words[] = {"Alpha",   "Bravo", "Charlie", "Delta", "Echo",
                                        "Foxtrot", "Golf",  "Hotel",   "India", "Juliet"};
    for (int i = 1; i <= count; ++i) {
        const QString title = i <= 10 ? QString::fromLatin1(words[i - 1]) + QStringLiteral(" Road")
                                      : QStringLiteral("Show Name %1").arg(i);
        fake.putAnime(FakeListService::animeNode(100 + i, title),
                      FakeListService::animeListStatus(QStringLiteral("watching"), 0));
    }
    const auto [access, refresh] = fake.grantTokens();
    QTextStream out(stdout);
    out << "SORVANE_MAL_AUTH_URL=" << fake.authBase() << '\n'
        << "SORVANE_MAL_API_URL=" << fake.apiBase() << '\n'
        << "SORVANE_MAL_CLIENT_ID=" << FakeListService::ClientId << '\n'
        << "ACCESS_TOKEN=" << access << '\n'
        << "REFRESH_TOKEN=" << refresh
        << '\n'
        // The sign-in needs some stored password, though the service never sees it.
        << "STORED_PASSWORD=" << EncodeCredential(QStringLiteral("unused")) << '\n';
    out.flush();
    QTimer requests;
    qsizetype logged = 0;
    QObject::connect(&requests, &QTimer::timeout, [&fake, &logged] {
        QTextStream err(stderr);
        const auto& log = fake.http().requests();
        for (; logged < log.size(); ++logged)
            err << log[logged].method << ' ' << log[logged].path << '\n';
    });
    requests.start(500);
    return app.exec();
}
