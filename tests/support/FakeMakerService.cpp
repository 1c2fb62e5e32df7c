/*
 * Fakes the maker's statistics host on one route, "/apps/vodorovuzu2.php", choosing the answer by
 * which query item is present. The constructor remembers the maker-address environment variable,
 * start() points it at the server only after listening succeeds, and the destructor puts the
 * remembered value back.
 */
#include "support/FakeMakerService.h"

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

namespace {
const char* const EnvName = "SORVANE_MAKER_URL";
}

// Read before start() overwrites it; a null value means the variable was unset, so the destructor
// can tell that apart from an empty one.
FakeMakerService::FakeMakerService() : savedEnv_(qgetenv(EnvName)) {
    http_.route("GET", "/apps/vodorovuzu2.php", [this](const Request& r) {
        // Checked first, so a query carrying both items is answered as statistics; the number
        // after "mostwatchedxml" is ignored.
        if (r.query.hasQueryItem("mostwatchedxml")) {
            if (statsStatus != 200) return Response::text(statsStatus, "error");
            return Response::text(200, mostWatchedXml, "text/xml; charset=utf-8");
        }
        if (r.query.hasQueryItem("userwatching"))
            return Response::text(200, watching.value(r.queryValue("userwatching")));
        return Response::text(400, "unknown request");
    });
}

FakeMakerService::~FakeMakerService() {
    if (savedEnv_.isNull())
        qunsetenv(EnvName);
    else
        qputenv(EnvName, savedEnv_);
}

bool FakeMakerService::start() {
    if (!http_.listen()) return false;
    qputenv(EnvName, http_.baseUrl().toUtf8());
    return true;
}

QByteArray FakeMakerService::mostWatchedDocument(int rows, int totalWatched, int totalAnime) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<stats>\n<miscdata><totalwatched>" +
                     QByteArray::number(totalWatched) + "</totalwatched><totalanime>" +
                     QByteArray::number(totalAnime) + "</totalanime></miscdata>\n";
    // For n = 1 the row is id 1001, "Show 1", watched 499, now 1 and chat 1; rows = 0 gives only
    // the totals.
    for (int n = 1; n <= rows; ++n)
        xml += "<row><url>https://myanimelist.net/anime.php?id=" + QByteArray::number(1000 + n) +
               "</url><name>Show " + QByteArray::number(n) + "</name><watched>" +
               QByteArray::number(500 - n) + "</watched><now>" + QByteArray::number(n % 7) + "</now><chat>" +
               QByteArray::number(n % 3) + "</chat></row>\n";
    return xml + "</stats>\n";
}
