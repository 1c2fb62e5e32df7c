#pragma once
// A loopback fake of the maker's web services, on a FakeHttpServer. It serves the statistics
// endpoint (the most-watched list and what a user watches); further routes of the same host
// (version, seasons, reports) can be added to http(). While it lives, the maker's address points
// at it (environment override).
#include <QByteArray>
#include <QHash>
#include <QString>

#include "support/FakeHttpServer.h"

class FakeMakerService {
public:
    FakeMakerService();
    ~FakeMakerService();
    FakeMakerService(const FakeMakerService&) = delete;
    FakeMakerService& operator=(const FakeMakerService&) = delete;

    // Starts listening and points the program's maker address at this fake.
    bool start();
    FakeHttpServer& http() { return http_; }

    // --- statistics ---
    // The answer to "mostwatchedxml=<n>": the XML body, or a bare status when statsStatus != 200.
    QByteArray mostWatchedXml;
    int statsStatus = 200;
    // Answers to "userwatching=<user name>" by user name; an unknown user gets an empty answer.
    QHash<QString, QByteArray> watching;
    // A most-watched XML document with `rows` rows ("Show 1" ... with id 1000 + n) and totals.
    static QByteArray mostWatchedDocument(int rows, int totalWatched, int totalAnime);

private:
    FakeHttpServer http_;
    QByteArray savedEnv_;
};
