#pragma once
// A loopback fake of Twitter's OAuth 1.0a endpoints and status updates, on a FakeHttpServer. It
// checks every signed request the way the service does: it rebuilds the signature base string
// from the request it received (method, address, Authorization parameters, query and form body),
// signs it with the secrets it issued, and refuses (401) a request whose signature, consumer key,
// token, verifier, timestamp or nonce is wrong. While it lives, the program's Twitter addresses
// and consumer credentials point at it (environment overrides).
//
// The PIN sign-in: POST /oauth/request_token → the user "authorises" (the fake's `pin`) → POST
// /oauth/access_token with that verifier (a GET of either is not found). Also the xAuth POST to
// /oauth/access_token (its form names x_auth_mode), the web
// form of the simulated sign-in on /oauth/authorize, and posts: POST /2/tweets with the JSON body
// {"text": …}, answered 201 with {"data": {"id", "text"}}, or with the service's problem object
// ({"title", "detail", "type", "status"}) when refused (401 bad signature, 400 no text, 403 the
// same text as the last post).
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "support/FakeHttpServer.h"

class FakeTwitterService {
public:
    static constexpr const char* ConsumerKey = "TestConsumerKey000001";
    static constexpr const char* ConsumerSecret = "TestConsumerSecret0000000000000000000001";

    FakeTwitterService();
    ~FakeTwitterService();
    FakeTwitterService(const FakeTwitterService&) = delete;
    FakeTwitterService& operator=(const FakeTwitterService&) = delete;

    // Starts listening and points the program's Twitter addresses and credentials at the fake.
    bool start();
    FakeHttpServer& http() { return http_; }

    // --- behaviour ---
    QString pin = QStringLiteral("7654321");    // the PIN the authorisation page shows
    QString webUser = QStringLiteral("viewer"); // the account of the password sign-ins
    QString webPassword = QStringLiteral("p&ss=w rd+%");
    QString userId = QStringLiteral("4242");
    QString screenName = QStringLiteral("viewer");
    // A path ("/oauth/request_token", ...) → the status it answers instead (with a short body).
    QHash<QString, int> failWith;
    // When set, the answer body of a signed request on that path, with status 200.
    QHash<QString, QByteArray> answerOverride;
    int postDelayMs = 0; // status updates are answered this long after they arrived

    // Issues an access token as a finished sign-in would (token, secret).
    std::pair<QString, QString> grantAccess();

    // --- what happened ---
    QStringList statuses;   // the texts of accepted posts, in order
    QStringList rejections; // why signed requests were refused, in order
    int requestTokensIssued = 0;
    QString lastRequestToken; // the last request token issued
    QString lastAccessToken;  // the last access token issued
    QString lastAccessSecret;

    // Checks a signed request as the service does; empty when valid, else the reason. `tokenSecret`
    // receives the secret of the token the request names (empty for none).
    QString verify(const FakeHttpServer::Request& r, QHash<QString, QString>& oauth, QString& tokenSecret);

private:
    FakeHttpServer::Response requestToken(const FakeHttpServer::Request& r);
    FakeHttpServer::Response accessToken(const FakeHttpServer::Request& r);
    FakeHttpServer::Response tweet(const FakeHttpServer::Request& r);
    static FakeHttpServer::Response problem(int status, const QString& title, const QString& detail);
    FakeHttpServer::Response authorizePage(const FakeHttpServer::Request& r);
    FakeHttpServer::Response authorizeForm(const FakeHttpServer::Request& r);
    FakeHttpServer::Response refuse(const QString& reason);
    bool faulted(const QString& path, FakeHttpServer::Response& out) const;

    FakeHttpServer http_;
    QHash<QString, QString> requestSecrets_; // request token → secret
    QHash<QString, QString> accessSecrets_;  // access token → secret
    QSet<QString> nonces_;
    int serial_ = 0;
    QByteArray savedEnv_[4];
};
