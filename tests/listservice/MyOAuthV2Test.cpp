// Signing in, token refresh and authorized calls, against the loopback fake of the service with
// a test that plays the browser.
#include <functional>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include "listservice/MyOAuthV2.h"
#include "platform/SyncHttp.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestCertificate.h"
#include "support/TestUtil.h"
#include "listservice/ApiFixture.h"

namespace {
// Plays the user's browser: fetches the page it is told to open and follows redirects.
class Browser {
public:
    // The opener gets a callback that the test expects it to call with each URL the sign-in asks
    // to open. The callback fetches that URL with the browser's own network manager.
    Browser()
        : opener_([this](const QUrl& url) {
              // Each open replaces reply_. Because it is a QPointer, it reads null once Qt deletes
              // the reply.
              reply_ = nam_.get(QNetworkRequest(url));
              // page and finalUrl are written only when the reply finishes. The test's wait on the
              // sign-in result is what gives this time to happen.
              QObject::connect(reply_, &QNetworkReply::finished, [this] {
                  page = reply_->readAll();
                  // After redirects this is the last URL reached, which is how the test sees that
                  // the browser landed on the listener's path.
                  finalUrl = reply_->url();
              });
          }) {}
    // These are the URLs the sign-in asked to open, in order; one sign-in is expected to open
    // exactly one.
    const QList<QUrl>& opened() const { return opener_.opened(); }
    QByteArray page;
    QUrl finalUrl;

private:
    // nam_ is declared before opener_, so the manager is built before the callback can use it and
    // is destroyed after the opener.
    QNetworkAccessManager nam_;
    RecordingUrlOpener opener_;
    QPointer<QNetworkReply> reply_;
};

// This returns an empty string when the item is absent, so a missing parameter fails the equality
// checks below instead of throwing.
QString item(const QUrl& url, const char* name) { return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded); }
} // namespace

using SignIn = ApiFixture;

TEST_F(SignIn, BrowserSignInExchangesTheCodeWithTheVerifier) {
    Browser browser;
    api->Login();
    // The sign-in runs asynchronously through the browser and the listener, so the test waits for
    // either outcome and then requires success.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return called(crAuthorized) || called(crAuthFailed); }));
    ASSERT_TRUE(called(crAuthorized)) << response().ErrorMsg.toStdString();

    // The authorization request.
    ASSERT_EQ(browser.opened().size(), 1);
    const QUrl auth = browser.opened()[0];
    EXPECT_EQ(auth.toString(QUrl::RemoveQuery), fake.authBase() + "/authorize");
    EXPECT_EQ(item(auth, "response_type"), "code");
    EXPECT_EQ(item(auth, "client_id"), FakeListService::ClientId);
    EXPECT_EQ(item(auth, "code_challenge_method"), "plain");
    const QString challenge = item(auth, "code_challenge");
    // 43 characters is the shortest verifier PKCE allows. Every character must also come from
    // PKCEAlphabet.
    EXPECT_EQ(challenge.size(), 43);
    for (QChar c : challenge) EXPECT_TRUE(QByteArray(PKCEAlphabet).contains(char(c.unicode())));
    // The state must be long enough to be hard to guess. The redirect table below shows that an
    // answer with a different state or no state is refused.
    EXPECT_GE(item(auth, "state").size(), 16);
    const QUrl redirect(item(auth, "redirect_uri"));
    EXPECT_EQ(redirect.host(), "localhost");
    EXPECT_EQ(redirect.path(), "/sorvane");
    // A nonzero port shows the listener bound a real port before the URL was built.
    EXPECT_NE(redirect.port(), 0);

    // The browser landed on the completion page.
    EXPECT_EQ(browser.finalUrl.path(), "/sorvane");
    EXPECT_TRUE(browser.page.contains("MAL Authentication process complete, you can close this window now."));

    // The exchange: the fake checks code, verifier = challenge and redirect URI before it issues.
    const auto posts = fake.http().requests("POST", "/v1/oauth2/token");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].formValue("grant_type"), "authorization_code");
    // With the plain method the challenge and the verifier are the same string, so the verifier
    // sent in the exchange must equal the challenge from the authorization URL.
    EXPECT_EQ(posts[0].formValue("code_verifier"), challenge);
    // The + / and = would come out differently if the code were passed on still encoded, or if +
    // were read as a space.
    EXPECT_EQ(posts[0].formValue("code"), "def50200+/1="); // percent-decoded from the redirect
    const ROAResponse& t = api->mAuth->Tokens;
    EXPECT_EQ(t.access_token, fake.issuedAccessTokens.last());
    // The next refresh is scheduled 3660 s before the fake's expiry. Compare the margin table in
    // RefreshMarginLeavesShortLivedTokensUsable.
    EXPECT_EQ(t.TokenRefreshTime - t.LastTokenRefresh, fake.expiresIn - 3660);
    EXPECT_TRUE(api->AuthReady);
    // The listener is closed once the code has been exchanged, so its port is free again.
    EXPECT_FALSE(api->mAuth->WebSrv.isListening());

    // Signed in, the API answers; no secret reached the diagnostic lines.
    api->Api_GetUserInfo();
    EXPECT_TRUE(response().Success);
    const QString log = debugLines.join('\n');
    // The log must not be empty, or the secret checks below would pass without looking at
    // anything.
    EXPECT_FALSE(log.isEmpty());
    // The code's fixed prefix is checked too, so a log line holding only part of the code still
    // fails.
    for (const QString& secret : {t.access_token, t.refresh_token, challenge, QString("def50200")})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

// Each case answers the listener with a hand-built query, so the test controls the order, presence
// and value of code, state and error. Only an answer with a non-empty code and this sign-in's own
// state is exchanged.
TEST_F(SignIn, RedirectQueryTable) {
    const struct {
        const char* name;
        const char* query; // %c = the code, %s = the state
        bool authorized;
        const char* error;
    } cases[] = {
        {"code first", "code=%c&state=%s", true, ""},
        {"code second", "state=%s&code=%c", true, ""},
        {"refused", "error=access_denied&message=denied&state=%s", false, "access_denied"},
        {"error_code is no code", "error_code=%c&state=%s", false, "No authorisation code received"},
        {"empty code", "code=&state=%s", false, "No authorisation code received"},
        {"other sign-in's state", "code=%c&state=x%s", false, "The sign-in answer does not belong to this sign-in"},
        {"no state", "code=%c", false, "The sign-in answer does not belong to this sign-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the results and the request log per case keeps called() and the POST count to
        // this case only.
        calls.clear();
        fake.http().clearLog();
        // This opener records the URL but fetches nothing, so the test makes the service calls
        // itself.
        RecordingUrlOpener opener;
        api->mAuth->RespTimer.setInterval(10);
        api->Login();
        ASSERT_EQ(opener.opened().size(), 1);
        // Ask the service for a code as the browser would, without following its redirect.
        QNetworkAccessManager nam;
        QNetworkRequest req(opener.opened()[0]);
        // The redirect is not followed, so the 302's Location gives a code and state issued for
        // this sign-in, which each case then rearranges.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const SyncHttp::Result authorize = SyncHttp::send(nam, req, "GET");
        ASSERT_EQ(authorize.status, 302);
        const QUrl location = QUrl::fromEncoded(authorize.location);
        // The values are taken still encoded so that they go into the hand-built query byte for
        // byte.
        const QString code = QUrlQuery(location).queryItemValue("code", QUrl::FullyEncoded);
        const QString state = QUrlQuery(location).queryItemValue("state", QUrl::FullyEncoded);

        // A request for another path comes first and must not end the wait.
        const QString base = location.toString(QUrl::RemoveQuery | QUrl::RemovePath);
        // The listener answers 404 to any other path, and the timer still running shows that the
        // wait for the real answer went on.
        EXPECT_EQ(SyncHttp::send(nam, QNetworkRequest(QUrl(base + "/favicon.ico")), "GET").status, 404);
        EXPECT_TRUE(api->mAuth->Timer.isActive());

        // For example, "code=%c&state=x%s" becomes a state with an extra x in front, which no
        // longer matches this sign-in.
        const QString query = QString(c.query).replace("%c", code).replace("%s", state);
        const SyncHttp::Result page = SyncHttp::send(nam, QNetworkRequest(QUrl(base + "/sorvane?" + query)), "GET");
        // The listener answers the page with 200 even when the answer is refused; the outcome is
        // reported only through the result.
        EXPECT_EQ(page.status, 200);
        ASSERT_TRUE(TestUtil::waitUntil([&] { return called(crAuthorized) || called(crAuthFailed); }));
        EXPECT_EQ(called(crAuthorized), c.authorized) << response().ErrorMsg.toStdString();
        // A token exchange is made only for an accepted answer; every refused case sends no POST.
        EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), c.authorized ? 1 : 0);
        if (!c.authorized) {
            // The message is compared by prefix, so the expected text must stay at the start of
            // what the sign-in reports.
            EXPECT_TRUE(response().ErrorMsg.startsWith(c.error)) << response().ErrorMsg.toStdString();
        }
        EXPECT_EQ(api->AuthReady, c.authorized);
    }
}

TEST_F(SignIn, NoAnswerInTimeEndsTheSignIn) {
    RecordingUrlOpener opener;
    // The wait is cut to 300 ms. This opener never fetches the page, so no answer arrives and the
    // timeout path is taken.
    api->mAuth->Timer.setInterval(300);
    api->Login();
    ASSERT_TRUE(api->mAuth->WebSrv.isListening());
    ASSERT_TRUE(TestUtil::waitUntil([&] { return called(crAuthTimeout); }));
    EXPECT_EQ(response().ErrorMsg, "User didn't authorise in time");
    EXPECT_FALSE(response().Success);
    // On timeout the listener is closed as well, so its port is not held after a failed sign-in.
    EXPECT_FALSE(api->mAuth->WebSrv.isListening());
    EXPECT_FALSE(api->AuthReady);
}

TEST_F(SignIn, BusyPortFailsAtOnceWithoutOpeningTheBrowser) {
    OAuthRedirectListener other;
    // Port 0 lets the system pick a free port. The sign-in is then told to use that same port,
    // which is now taken.
    ASSERT_TRUE(other.listen(0));
    api->mAuth->ServerPort = QString::number(other.port());
    RecordingUrlOpener opener;
    api->Login();
    // This is checked straight after Login with no wait: failing to listen is reported before
    // Login returns.
    ASSERT_TRUE(called(crAuthFailed));
    EXPECT_TRUE(response().ErrorMsg.startsWith("Cannot listen for the sign-in answer")) << response().ErrorMsg.toStdString();
    // The browser is opened only after the listener is up, so a busy port never opens the browser
    // or starts the answer timer.
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_FALSE(api->mAuth->Timer.isActive());
}

TEST_F(SignIn, ServiceRefusalReachesTheOwnerWithItsMessage) {
    // The fake redirects with an error instead of a code. The service's error text is passed to
    // the owner as the message, unchanged.
    fake.denySignIn = true;
    Browser browser;
    api->mAuth->RespTimer.setInterval(10);
    api->Login();
    ASSERT_TRUE(TestUtil::waitUntil([&] { return called(crAuthFailed); }));
    EXPECT_EQ(response().ErrorMsg, "access_denied");
    EXPECT_TRUE(fake.http().requests("POST", "/v1/oauth2/token").isEmpty());
}

using Tokens = ApiFixture;

// The refresh is due when the refresh time has been reached, when both times are zero, or when the
// last refresh was a day or more ago. A last refresh in the future never forces a refresh.
TEST_F(Tokens, DueCheckTable) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const struct {
        const char* name;
        qint64 refreshTime, lastRefresh;
        bool due;
    } cases[] = {
        {"fresh", now + 3600, now - 10, false},
        {"refresh time reached", now, now - 10, true},
        {"refresh time passed", now - 1, now - 10, true},
        {"a minute before the refresh time", now + 60, now - 10, false},
        {"never refreshed", 0, 0, true},
        {"a day since the last refresh", now + 100000, now - 86400, true},
        {"last refresh in the future", now + 100000, now + 5000, false},
    };
    for (const auto& c : cases) {
        api->mAuth->Tokens.TokenRefreshTime = c.refreshTime;
        api->mAuth->Tokens.LastTokenRefresh = c.lastRefresh;
        EXPECT_EQ(api->mAuth->RefRequired(), c.due) << c.name;
    }
}

// The margin taken off the lifetime shrinks with the lifetime. 2678400 s gives 3660, 7200 s gives
// 3600, and 3600 s gives 1800, leaving refresh 2674740, 3600 and 1800 s after the refresh.
TEST_F(Tokens, RefreshMarginLeavesShortLivedTokensUsable) {
    const struct {
        qint64 expiresIn, margin;
    } cases[] = {{2678400, 3660}, {7200, 3600}, {3600, 1800}};
    for (const auto& c : cases) {
        fake.expiresIn = c.expiresIn;
        // Signing in again for each case makes the refresh start from the tokens issued at that
        // case's lifetime.
        signedIn();
        api->mAuth->RefreshToken();
        ASSERT_TRUE(response().Success) << response().ErrorMsg.toStdString();
        const ROAResponse& t = api->mAuth->Tokens;
        EXPECT_EQ(t.TokenRefreshTime - t.LastTokenRefresh, c.expiresIn - c.margin) << c.expiresIn;
        EXPECT_FALSE(api->mAuth->RefRequired()) << c.expiresIn;
    }
}

TEST_F(Tokens, ExpiredTokenIsRefreshedBeforeTheCall) {
    signedIn();
    const QString oldAccess = api->mAuth->Tokens.access_token;
    // The refresh time is set 5 s in the past, so the next call must refresh first.
    api->mAuth->Tokens.TokenRefreshTime = QDateTime::currentSecsSinceEpoch() - 5;
    // The old access token is revoked, so the call can only succeed if it carries the newly issued
    // token.
    fake.revokeAccessTokens();
    api->Api_GetUserInfo();
    ASSERT_TRUE(response().Success) << response().ErrorMsg.toStdString();
    const auto& log = fake.http().requests();
    // Exactly two requests are made, in this order: the refresh grant, then the call itself.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].path, "/v1/oauth2/token");
    EXPECT_EQ(log[0].formValue("grant_type"), "refresh_token");
    EXPECT_EQ(log[1].path, "/v2/users/@me");
    EXPECT_EQ(log[1].header("Authorization"), "Bearer " + fake.issuedAccessTokens.last().toUtf8());
    EXPECT_NE(api->mAuth->Tokens.access_token, oldAccess);
    // The owner hears about the refresh before it hears the call's result.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].reason, crTokenRefreshed);
    EXPECT_EQ(calls[1].reason, crApiCallComplete);
    EXPECT_EQ(calls[1].caller, "Api_GetUserInfo");
}

TEST_F(Tokens, OnlyATokenAnswerReplacesTheTokens) {
    const struct {
        const char* name;
        QByteArray answer;
        bool success;
        bool newAccess;
    } cases[] = {
        {"html page", "<html><body>Bad gateway</body></html>", false, false},
        {"json without token", R"({"token_type":"Bearer","expires_in":3600})", false, false},
        {"token without refresh token", R"({"token_type":"Bearer","expires_in":3600,"access_token":"only-access"})",
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedIn();
        api->mAuth->AllowRefreshNow(); // each case is a refresh of its own, not one after a failure
        const ROAResponse before = api->mAuth->Tokens;
        calls.clear();
        fake.tokenAnswerOverride = c.answer;
        api->mAuth->RefreshToken();
        // Only an answer that holds an access token counts as a refresh. An answer without a
        // refresh token keeps the old one.
        EXPECT_EQ(response().Success, c.success);
        const ROAResponse& t = api->mAuth->Tokens;
        EXPECT_EQ(t.access_token, c.newAccess ? QString("only-access") : before.access_token);
        EXPECT_EQ(t.refresh_token, before.refresh_token); // kept in every case
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].reason, c.success ? crTokenRefreshed : crRefreshFailed);
        if (!c.success) {
            EXPECT_EQ(response().ErrorMsg, "Error in data response");
        }
        // An answer that is no token is a passing failure: the sign-in stays.
        EXPECT_TRUE(api->AuthReady);
    }
}

// This is a due refresh with a refresh token the fake does not know, so the grant itself is
// refused.
TEST_F(Tokens, FailedRefreshStopsTheCall) {
    signedIn();
    api->mAuth->Tokens.refresh_token = "unknown";
    api->mAuth->Tokens.TokenRefreshTime = 0;
    EXPECT_FALSE(api->Api_DeleteUserAnime("1"));
    // The service refused the grant: the call failed because the sign-in has expired.
    EXPECT_EQ(response().ErrorMsg, "The sign-in has expired: press Sign in to renew it");
    EXPECT_TRUE(api->mAuth->SignInExpired());
    // When the refresh fails, the delete is never sent and the function returns false.
    EXPECT_TRUE(fake.http().requests("DELETE", "/v2/anime/1/my_list_status").isEmpty());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].reason, crRefreshFailed);
    EXPECT_FALSE(api->AuthReady);
}

TEST_F(Tokens, RefusedTokenIsRefreshedOnceAndTheCallSentAgain) {
    // The service stopped taking the access token before it was due (revoked, or its clock
    // differs): every kind of call survives with one refresh.
    const struct {
        const char* name;
        std::function<bool(TMALApi&)> call;
        QByteArray method;
        QString path;
    } cases[] = {
        {"user information", [](TMALApi& a) { a.Api_GetUserInfo(); return a.mAuth->Response.Success; }, "GET",
         "/v2/users/@me"},
        {"list fetch", [](TMALApi& a) { a.Api_GetUserAList("@me"); return a.mAuth->Response.Success; }, "GET",
         "/v2/users/@me/animelist"},
        {"update", [](TMALApi& a) { TAnimeEntry e; e.id = "5"; return a.Api_UpdateAnimeEntry(e); }, "PATCH",
         "/v2/anime/5/my_list_status"},
    };
    // Entry 5 must exist in the fake's list for the PATCH case to succeed.
    fake.putAnime(FakeListService::animeNode(5, "Five"), FakeListService::animeListStatus("watching", 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedIn();
        // Revoking the access token while it is not yet due makes the first request fail, even
        // though the refresh time says the token is fine.
        fake.revokeAccessTokens();
        fake.http().clearLog();
        calls.clear();
        EXPECT_TRUE(c.call(*api)) << response().ErrorMsg.toStdString();
        const auto sent = fake.http().requests(c.method, c.path);
        // The same request is sent twice: once refused, then again after one refresh, this time
        // with the newest token.
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + fake.issuedAccessTokens.last().toUtf8());
        EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls[0].reason, crTokenRefreshed);
        EXPECT_TRUE(api->AuthReady);
    }
}

// Here the refresh after the refused call also fails. The call is not sent again and the sign-in
// ends.
TEST_F(Tokens, RevokedRefreshTokenEndsTheSessionAfterOneGrant) {
    signedIn();
    fake.revokeAccessTokens();
    fake.revokeRefreshTokens();
    api->Api_GetUserInfo();
    EXPECT_FALSE(response().Success);
    EXPECT_EQ(fake.http().requests("GET", "/v2/users/@me").size(), 1); // not sent again
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].reason, crRefreshFailed);
    EXPECT_FALSE(api->AuthReady);
}

// Without a refresh token, neither the due path nor the refused-token path posts a grant. Both
// report a failed refresh and end the sign-in.
TEST_F(Tokens, NoRefreshGrantWithoutARefreshToken) {
    signedIn();
    api->mAuth->Tokens.refresh_token.clear();
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "token due" : "token refused");
        if (due)
            api->mAuth->Tokens.TokenRefreshTime = 0;
        else
            fake.revokeAccessTokens();
        calls.clear();
        api->Api_GetUserInfo();
        EXPECT_FALSE(response().Success);
        EXPECT_TRUE(fake.http().requests("POST", "/v1/oauth2/token").isEmpty());
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls[0].reason, crRefreshFailed);
        EXPECT_FALSE(api->AuthReady);
    }
}

// A token living two minutes or less is refreshed once when it is due and then serves the calls
// after it (a click's several calls), until it is due again.
TEST_F(Tokens, AShortLivedTokenIsRefreshedOnceAndServesTheCallsAfterIt) {
    // 120, 90 and 20 s all lie within two minutes. Seven calls in a row must share a single
    // refresh.
    for (const qint64 lifetime : {120, 90, 20}) {
        SCOPED_TRACE(lifetime);
        fake.expiresIn = lifetime;
        signedIn();
        api->mAuth->Tokens.TokenRefreshTime = 0; // due
        fake.http().clearLog();
        calls.clear();
        for (int i = 0; i < 7; ++i) {
            api->Api_GetUserInfo();
            EXPECT_TRUE(response().Success) << response().ErrorMsg.toStdString();
        }
        EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
        const auto sent = fake.http().requests("GET", "/v2/users/@me");
        ASSERT_EQ(sent.size(), 7);
        for (const auto& r : sent)
            EXPECT_EQ(r.header("Authorization"), "Bearer " + fake.issuedAccessTokens.last().toUtf8());
        EXPECT_FALSE(api->mAuth->RefRequired());
        EXPECT_TRUE(api->AuthReady);
    }
}

// A refresh whose token has expired already cannot serve the call: one failure, no request.
TEST_F(Tokens, ARefreshGivingAnExpiredTokenEndsWithOneMessage) {
    // With a lifetime of 0 s the refreshed token is already expired, so the call is not sent.
    fake.expiresIn = 0;
    signedIn();
    api->mAuth->Tokens.TokenRefreshTime = 0;
    fake.http().clearLog();
    api->Api_GetUserInfo();
    EXPECT_FALSE(response().Success);
    EXPECT_EQ(response().ErrorMsg, "Error during token refresh");
    // The grant was not refused, so this failure does not count as the sign-in having expired.
    EXPECT_FALSE(api->mAuth->SignInExpired());
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
    EXPECT_TRUE(fake.http().requests("GET", "/v2/users/@me").isEmpty());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].reason, crRefreshFailed);
}

// Only the token endpoint's refusal of the grant ends the sign-in. After a passing failure the
// tokens stay, and the next call refreshes with them.
TEST_F(Tokens, OnlyARefusedGrantEndsTheSignIn) {
    // Only the two 4xx grant errors mark the grant as refused and end the sign-in. Server errors,
    // a maintenance page, rate limiting and a late answer leave the tokens as they were and keep
    // the refresh due.
    const struct {
        const char* name;
        FakeHttpServer::Response answer;
        bool refused;
    } cases[] = {
        {"server error", FakeHttpServer::Response::json(500, QJsonObject{{"error", "server_error"}}), false},
        {"maintenance page", FakeHttpServer::Response::text(503, "<html>down</html>", "text/html"), false},
        {"too many requests", FakeHttpServer::Response::json(429, QJsonObject{{"error", "rate_limited"}}), false},
        {"no answer in time", [] {
             // The body is a valid 200 answer. The only problem is that it arrives late.
             FakeHttpServer::Response r = FakeHttpServer::Response::json(200, QJsonObject{});
             r.delayMs = 3000;
             return r;
         }(), false},
        {"invalid grant", FakeHttpServer::Response::json(400, QJsonObject{{"error", "invalid_grant"}}), true},
        {"unknown client", FakeHttpServer::Response::json(401, QJsonObject{{"error", "invalid_client"}}), true},
    };
    // 500 ms is shorter than the 3000 ms delay, so the delayed case fails on the transfer timeout
    // rather than on its content.
    api->mAuth->TransferTimeoutMs = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedIn();
        api->mAuth->AllowRefreshNow(); // each case is a refresh of its own, not one after a failure
        const ROAResponse before = api->mAuth->Tokens;
        api->mAuth->Tokens.TokenRefreshTime = 0;
        // The route captures c by reference and is replaced on each pass, so each case's token
        // endpoint gives that case's answer.
        fake.http().route("POST", "/v1/oauth2/token", [&c](const FakeHttpServer::Request&) { return c.answer; });
        calls.clear();
        api->Api_GetUserInfo();
        EXPECT_FALSE(response().Success);
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls[0].reason, crRefreshFailed);
        EXPECT_EQ(api->mAuth->GrantRefused, c.refused);
        EXPECT_EQ(api->AuthReady, !c.refused);
        EXPECT_EQ(api->mAuth->Tokens.access_token, before.access_token);
        EXPECT_EQ(api->mAuth->Tokens.refresh_token, before.refresh_token);
        // A passing failure leaves the refresh due, so the next call tries again with the same
        // tokens.
        EXPECT_TRUE(api->mAuth->RefRequired()); // tried again at the next call
    }
}

class Tls : public ::testing::Test {};

// The client accepts the fake's generated certificate only when its CA has been added to SslC.
TEST_F(Tls, CertificateMustBeTrusted) {
    const TestCertificate cert = TestCertificate::generate();
    ASSERT_FALSE(cert.isNull()) << cert.error.toStdString();
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        FakeListService fake;
        fake.http().setTls(cert.certificate, cert.key);
        ASSERT_TRUE(fake.start());
        ASSERT_TRUE(fake.apiBase().startsWith("https://"));
        TMALApi api;
        if (trusted) api.mAuth->SslC.addCaCertificate(cert.certificate);
        // Tokens are granted directly, which skips the browser sign-in.
        const auto [access, refresh] = fake.grantTokens();
        api.mAuth->Tokens.access_token = access;
        api.mAuth->Tokens.refresh_token = refresh;
        api.mAuth->Tokens.LastTokenRefresh = QDateTime::currentSecsSinceEpoch();
        // The refresh time is set 100000 s ahead, so no refresh is made. That makes the trusted
        // run exactly one request.
        api.mAuth->Tokens.TokenRefreshTime = api.mAuth->Tokens.LastTokenRefresh + 100000;
        api.Api_GetUserInfo();
        EXPECT_EQ(api.mAuth->Response.Success, trusted) << api.mAuth->Response.ErrorMsg.toStdString();
        // With an untrusted certificate the connection fails before any request reaches the
        // server, so no HTTP status is recorded.
        EXPECT_EQ(fake.http().requests().size(), trusted ? 1 : 0);
        if (!trusted) {
            EXPECT_EQ(api.mAuth->Response.HTTPCode, 0);
        }
    }
}
