// Sign-in and the API client's callback, against the loopback fake of the list service.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <utility>
#include <gtest/gtest.h>

#include "app/AppLogin.h"
#include "app/AppReactions.h"
#include "core/WholeText.h"
#include "core/AppCore.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/MALApiV3.h"
#include "support/CoreHarness.h"
#include "support/FakeListService.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/PluginNotifications.h"
#include "ui/SettingsTexts.h"
#include "ui/main.h"

namespace {

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.start());
    }
    void TearDown() override {
        delete MALApi;
        MALApi = nullptr;
    }
    // The client as the start-up creates it, with the tokens in the settings.
    void createApi(bool withTokens) {
        if (withTokens) fake.storeGrantedTokens();
        CreateMALApi();
        MALApi->mAuth->ServerPort = "0";
    }
    // The user information answers after `delayMs`, so that timers run during the wait.
    void slowUserInfo(int delayMs) {
        fake.http().route("GET", "/v2/users/@me", [delayMs](const FakeHttpServer::Request&) {
            auto r = FakeHttpServer::Response::json(200, QJsonObject{{"id", 1}, {"name", "user"}});
            r.delayMs = delayMs;
            return r;
        });
    }
    int userInfoRequests() { return fake.http().requests("GET", "/v2/users/@me").size(); }

    CoreHarness h; // first: its SetDefaults() clears the settings
    FakeListService fake;
};

// Plays the user's browser: loads what it is told to open and follows the redirects.
class Browser {
public:
    Browser()
        : opener_([this](const QUrl& url) {
              QNetworkReply* r = nam_.get(QNetworkRequest(url));
              QObject::connect(r, &QNetworkReply::finished, r, &QObject::deleteLater);
          }) {}
    const QList<QUrl>& opened() const { return opener_.opened(); }

private:
    QNetworkAccessManager nam_;
    RecordingUrlOpener opener_;
};

} // namespace

TEST_F(Login, CallbackReasonsCopyTokensAndReportFailures) {
    const struct {
        CallbackReasons reason;
        bool success;
        bool networkError;
        bool authReadyAfter;
        bool grantRefused = false; // of a failed refresh: the token endpoint refused the grant
    } cases[] = {
        {crAuthTimeout, false, true, false},     {crAuthFailed, false, true, false},
        {crRefreshFailed, false, false, false, true}, // an expired sign-in is no network error
        {crRefreshFailed, false, true, true, false}, // a passing failure keeps the sign-in
        {crApiCallComplete, false, true, true},
        {crApiCallComplete, true, false, true},  {crWebSrvData, false, false, true},
        {crTokenRefreshed, true, false, true},   {crAuthorized, true, false, true},
    };
    createApi(false);
    int n = 0;
    for (const auto& c : cases) {
        h.plugins.clear();
        ROAResponse& t = MALApi->mAuth->Tokens;
        t.access_token = QString("access-%1").arg(n);
        t.refresh_token = QString("refresh-%1").arg(n);
        t.TokenRefreshTime = 5000 + n;
        t.LastTokenRefresh = 4000 + n;
        MALApi->mAuth->Response.HTTPCode = 503;
        MALApi->mAuth->Response.ErrorMsg = "Service down";
        MALApi->mAuth->Response.Success = c.success;
        MALApi->AuthReady = true;
        MALApi->mAuth->GrantRefused = c.grantRefused;
        LoginPending = false;

        MALApiCallback(c.reason, "test");

        EXPECT_EQ(Sys_AccessToken, t.access_token) << n;
        EXPECT_EQ(Sys_RefToken, t.refresh_token) << n;
        EXPECT_EQ(Sys_AccTokenExpires, 5000 + n) << n;
        EXPECT_EQ(Sys_AccTokenLastRef, 4000 + n) << n;
        const auto errors = h.events(EvNetworkError);
        ASSERT_EQ(errors.size(), c.networkError ? 1 : 0) << n;
        if (c.networkError) {
            EXPECT_EQ(errors[0].st1, "Network error");
            EXPECT_EQ(errors[0].st2, "Service down");
            // The sign-in's own failure: the label says so in short, the note under the pages whole.
            const bool signIn = c.reason == crAuthTimeout || c.reason == crAuthFailed;
            EXPECT_EQ(WholeTextOf(h.window->StatusLabel), signIn ? "Sign-in failed." : "Network Error: HTTP 503 Service down");
            EXPECT_EQ(h.window->SignInBarText->text(), signIn ? "Sign-in failed: Service down" : "") << n;
            h.window->ShowSignInNote(QString());
            SetStatusLabel("Idle", 255, true, "test");
        }
        EXPECT_EQ(MALApi->AuthReady, c.authReadyAfter) << n;
        ++n;
    }
    EXPECT_EQ(userInfoRequests(), 0); // an authorisation without a pending sign-in fetches nothing
}

TEST_F(Login, WithoutTokensTheBrowserSignInLeadsToTheUserInformation) {
    Browser browser;
    createApi(false);
    RefreshAfterLogin();
    EXPECT_TRUE(LoginPending);
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened()[0].toString(QUrl::RemoveQuery), fake.authBase() + "/authorize");
    // The redirect comes back to the program, which fetches the user information by itself.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return userInfoRequests() == 1 && !MALApi->mAuth->Busy(); }, 10000));
    EXPECT_FALSE(LoginPending);
    EXPECT_EQ(Sys_AccessToken, fake.issuedAccessTokens.last());
    EXPECT_FALSE(Sys_RefToken.isEmpty());
    EXPECT_TRUE(h.events(EvNetworkError).isEmpty());
}

TEST_F(Login, WithoutAClientIdNothingIsSentAndTheUserIsToldWhereToEnterIt) {
    // No client id in the environment, none built in: what the user entered is all there is.
    const QByteArray envId = qgetenv("SORVANE_MAL_CLIENT_ID");
    qunsetenv("SORVANE_MAL_CLIENT_ID");
    if (!ServiceAddresses::malClientId().isEmpty()) GTEST_SKIP() << "this build has a client id built in";
    const struct {
        const char* name;
        const char* entered;
        bool storedTokens; // revoked on the service: a refresh would fail with 401
    } cases[] = {
        {"nothing entered", "", false},
        {"blanks entered", "   ", false},
        {"stored tokens the service revoked", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Browser browser;
        ScriptedDialogs dialogs;
        fake.http().clearLog();
        Opt_System_MALClientId = c.entered;
        Sys_AccessToken = Sys_RefToken = QString();
        createApi(c.storedTokens);
        if (c.storedTokens) {
            fake.revokeAccessTokens();
            fake.revokeRefreshTokens();
        }
        h.window->DoLogin();
        EXPECT_TRUE(browser.opened().isEmpty());
        EXPECT_TRUE(fake.http().requests().isEmpty()) << "the first click sends nothing";
        EXPECT_FALSE(MALApi->mAuth->WebSrv.isListening());
        EXPECT_FALSE(LoginPending);
        ASSERT_EQ(dialogs.count(), 1);
        const QString text = dialogs.asked()[0].text;
        EXPECT_TRUE(text.contains("client id")) << text.toStdString();
        EXPECT_TRUE(text.contains("Settings > System > Account")) << text.toStdString();
        EXPECT_TRUE(text.contains("\"Pointing the program at your client id\" in the README")) << text.toStdString();
        // The status line says the same, the login label in short, and no network error is
        // reported on top of them.
        EXPECT_EQ(WholeTextOf(h.window->StatusLab), "Status: " + text);
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "No client id set.");
        EXPECT_TRUE(h.events(EvNetworkError).isEmpty());
        EXPECT_TRUE(h.window->LoginButton->isEnabled());
        // The README's section that the message names exists.
        EXPECT_TRUE(TestUtil::readAll(TestUtil::sourceDir() + "/README.md").contains("## Pointing the program at your client id"));
        delete MALApi;
        MALApi = nullptr;
    }
    qputenv("SORVANE_MAL_CLIENT_ID", envId);
}

TEST_F(Login, TheEnteredClientIdSignsInAndTheEnvironmentOverridesIt) {
    const QByteArray envId = qgetenv("SORVANE_MAL_CLIENT_ID");
    const struct {
        const char* name;
        const char* env;
        const char* entered;
        bool signsIn;
    } cases[] = {
        {"entered, no variable", nullptr, FakeListService::ClientId, true},
        {"entered with blanks around it", nullptr, "  0123456789abcdef0123456789abcdef ", true},
        {"the variable wins over a wrong entry", FakeListService::ClientId, "someone-else", true},
        {"a wrong entry, no variable", nullptr, "someone-else", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.env)
            qputenv("SORVANE_MAL_CLIENT_ID", c.env);
        else
            qunsetenv("SORVANE_MAL_CLIENT_ID");
        fake.http().clearLog();
        Sys_AccessToken = Sys_RefToken = QString();
        Opt_System_MALClientId = c.entered;
        Browser browser;
        createApi(false);
        // The main window's button says what it does.
        EXPECT_EQ(h.window->LoginButton->toolTip(), "Sign in");
        h.window->DoLogin();
        ASSERT_EQ(browser.opened().size(), 1);
        EXPECT_EQ(QUrlQuery(browser.opened()[0]).queryItemValue("client_id"),
                  c.signsIn ? FakeListService::ClientId : "someone-else");
        if (c.signsIn) {
            ASSERT_TRUE(TestUtil::waitUntil([&] { return userInfoRequests() == 1 && !MALApi->mAuth->Busy(); }, 10000));
            EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").first().formValue("client_id"),
                      FakeListService::ClientId);
            EXPECT_EQ(Sys_AccessToken, fake.issuedAccessTokens.last());
        } else {
            EXPECT_TRUE(Sys_AccessToken.isEmpty());
        }
        delete MALApi;
        MALApi = nullptr;
    }
    qputenv("SORVANE_MAL_CLIENT_ID", envId);
}

TEST_F(Login, AutoLoginUsesTheStoredSignInAndNeedsNoPassword) {
    // No user name, no password: stored tokens are what auto-login needs.
    Opt_System_UserBox.clear();
    PasswordBox_Text.clear();
    {
        ScriptedDialogs dialogs;
        createApi(true);
        AutoLogin();
        EXPECT_EQ(dialogs.count(), 0);
        EXPECT_EQ(userInfoRequests(), 1);
        delete MALApi;
        MALApi = nullptr;
    }
    // Without a stored sign-in it asks nothing and sends nothing; the status line says what to do.
    Sys_AccessToken = Sys_RefToken = QString();
    fake.http().clearLog();
    ScriptedDialogs dialogs;
    Browser browser;
    createApi(false);
    AutoLogin();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(fake.http().requests().isEmpty());
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_EQ(h.window->StatusLab->text(), "Status: " + AutoLoginNeedsSignInText());
}

// A failing sign-in is one network error whose balloon names the host asked and the reason: a
// service answering 500, and an address where nothing listens.
TEST_F(Login, StoredTokensAndAFailingServiceGiveOneNetworkErrorNamingHostAndReason) {
    fake.http().route("GET", "/v2/users/@me", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::json(500, QJsonObject{{"error", "internal"}});
    });
    const quint16 closedPort = TestUtil::closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const QString fakeHost = "127.0.0.1:" + QString::number(QUrl(fake.apiBase()).port());
    const QString closedHost = "127.0.0.1:" + QString::number(closedPort);
    const struct {
        const char* name;
        QString apiUrl; // empty: the fake's
        QString title, text, label;
    } cases[] = {
        {"service answering 500", "", "Network error", fakeHost + ": HTTP 500 Internal Server Error",
         "Network Error: HTTP 500 Internal Server Error"},
        {"nothing listening", "http://" + closedHost + "/v2", "Network error", closedHost + ": Connection refused",
         "Network Error: Connection refused"},
    };
    new TPlgNotifications(); // the balloons' plug-in, unloaded on the way out
    struct Unload {
        ~Unload() { delete std::exchange(PlgNotifications, nullptr); }
    } unload;
    createApi(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.plugins.clear();
        h.balloons.clear();
        std::unique_ptr<TestUtil::ScopedEnv> api;
        if (!c.apiUrl.isEmpty()) api = std::make_unique<TestUtil::ScopedEnv>("SORVANE_MAL_API_URL", c.apiUrl.toUtf8());
        RefreshAfterLogin();
        EXPECT_FALSE(LoginPending);
        const auto errors = h.events(EvNetworkError);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].st1, c.title);
        ASSERT_EQ(h.balloons.size(), 1);
        EXPECT_EQ(h.balloons[0].title.toStdString(), c.title.toStdString());
        EXPECT_EQ(h.balloons[0].text.toStdString(), c.text.toStdString());
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel).toStdString(), c.label.toStdString());
        EXPECT_EQ(LoginState, 7);
    }
}

TEST_F(Login, StatusSaysWhyACallFailedAndTheNextSuccessClearsIt) {
    createApi(true);
    MALApi->mAuth->TransferTimeoutMs = 300;
    enum { Fine, Down, Silent } mode = Fine;
    fake.http().route("GET", "/v2/users/@me", [&mode](const FakeHttpServer::Request&) {
        if (mode == Down) return FakeHttpServer::Response::json(503, QJsonObject{{"message", "maintenance"}});
        auto r = FakeHttpServer::Response::json(200, QJsonObject{{"id", 1}, {"name", "user"}});
        if (mode == Silent) r.delayMs = 3000;
        return r;
    });
    const auto userInfo = [] { MALApi->Api_GetUserInfo(); };
    const auto animeList = [] { MALApi->Api_GetUserAList("@me"); };
    const struct {
        const char* name;
        std::function<void()> fail;
        QString label;
        std::function<void()> succeed; // the same kind of call
    } cases[] = {
        {"HTTP status", [&] { mode = Down; userInfo(); }, "Network Error: HTTP 503 Service Unavailable: maintenance",
         userInfo},
        {"time-out", [&] { mode = Silent; userInfo(); }, "Network Error: No answer within 0.3 seconds", userInfo},
        {"unreadable answer", [&] { fake.garbagePage = 1; animeList(); }, "Network Error: Error in data response",
         animeList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail();
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel), c.label);
        mode = Fine;
        fake.garbagePage = 0;
        ASSERT_TRUE(TestUtil::waitUntil([] { return !MALApi->mAuth->Busy(); }));
        c.succeed();
        ASSERT_TRUE(MALApi->mAuth->Response.Success);
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "");
        EXPECT_TRUE(h.window->StatusLabel->isHidden());
    }
}

TEST_F(Login, RefusedRefreshMakesTheNextLoginUseTheBrowser) {
    Browser browser;
    createApi(true);
    MALApi->mAuth->GrantRefused = true;
    MALApiCallback(crRefreshFailed, "test");
    EXPECT_FALSE(MALApi->AuthReady);
    RefreshAfterLogin();
    EXPECT_TRUE(LoginPending);
    EXPECT_EQ(browser.opened().size(), 1);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return userInfoRequests() == 1 && !MALApi->mAuth->Busy(); }, 10000));
}

// A token endpoint that fails for a passing reason leaves the stored tokens and the sign-in: the
// next click refreshes with them, without the browser.
TEST_F(Login, APassingTokenEndpointFailureKeepsTheSignIn) {
    Browser browser;
    createApi(true);
    MALApi->mAuth->Tokens.TokenRefreshTime = 0; // due
    const QString storedRefresh = Sys_RefToken;
    bool down = true;
    fake.http().route("POST", "/v1/oauth2/token", [&](const FakeHttpServer::Request&) {
        if (down) return FakeHttpServer::Response::json(500, QJsonObject{{"error", "server_error"}});
        const auto [access, refresh] = fake.grantTokens();
        return FakeHttpServer::Response::json(200, QJsonObject{{"token_type", "Bearer"},
                                                               {"expires_in", 2678400},
                                                               {"access_token", access},
                                                               {"refresh_token", refresh}});
    });
    RefreshAfterLogin();
    EXPECT_EQ(h.events(EvNetworkError).size(), 1);
    EXPECT_TRUE(MALApi->AuthReady);
    EXPECT_EQ(Sys_RefToken, storedRefresh);
    EXPECT_FALSE(Sys_AccessToken.isEmpty());
    EXPECT_EQ(userInfoRequests(), 0);

    down = false;
    RefreshAfterLogin();
    EXPECT_FALSE(LoginPending);
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 2);
    EXPECT_EQ(userInfoRequests(), 1);
    EXPECT_TRUE(MALApi->mAuth->Response.Success);
}

TEST_F(Login, ARefreshStartedInsideARunningOneRepeatsOnceInsteadOfNesting) {
    createApi(true);
    slowUserInfo(600);
    int insideCalls = 0;
    int requestsSeenInside = -1;
    // Two more logins (a click, the settings window's message) arrive while the first one waits
    // for its answer: the service has the request, the answer is held back.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (userInfoRequests() < 1) return;
        poll.stop();
        ++insideCalls;
        RefreshAfterLogin();
        requestsSeenInside = userInfoRequests();
        RefreshAfterLogin();
    });
    poll.start();
    RefreshAfterLogin();
    EXPECT_EQ(insideCalls, 1);
    EXPECT_EQ(requestsSeenInside, 1); // the inner calls returned without a request of their own
    EXPECT_EQ(userInfoRequests(), 2); // the running refresh ran once more, not twice more
    EXPECT_TRUE(h.events(EvNetworkError).isEmpty());
}

TEST_F(Login, ClientStartsWithTheStoredTokensAndIsReadyOnlyWithBoth) {
    const struct {
        const char* access;
        const char* refresh;
        bool ready;
    } cases[] = {{"a", "r", true}, {"a", "", false}, {"", "r", false}, {"", "", false}};
    for (const auto& c : cases) {
        Sys_AccessToken = c.access;
        Sys_RefToken = c.refresh;
        Sys_AccTokenExpires = 200;
        Sys_AccTokenLastRef = 100;
        CreateMALApi();
        EXPECT_EQ(MALApi->AuthReady, c.ready) << c.access << "/" << c.refresh;
        EXPECT_EQ(MALApi->mAuth->Tokens.access_token, c.access);
        EXPECT_EQ(MALApi->mAuth->Tokens.TokenRefreshTime, 200);
        EXPECT_EQ(MALApi->mAuth->Tokens.LastTokenRefresh, 100);
        delete MALApi;
        MALApi = nullptr;
    }
}

TEST_F(Login, TheLoginButtonIsOffWhileItsLoginRuns) {
    createApi(true);
    slowUserInfo(200);
    h.window->StatusLabel->hide();
    bool enabledDuring = true;
    QTimer::singleShot(50, [&] { enabledDuring = h.window->LoginButton->isEnabled(); });
    h.window->DoLogin();
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(h.window->LoginButton->isEnabled());
    EXPECT_FALSE(h.window->StatusLabel->isHidden());
    EXPECT_EQ(userInfoRequests(), 1);
}

// After sign-in both list plug-ins fetch their lists from the service.
TEST_F(Login, SignInFetchesTheAnimeAndTheMangaList) {
    UserDir.clear(); // no caches
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    fake.putManga(FakeListService::mangaNode(2, "Book"), FakeListService::mangaListStatus("reading", 3));
    createApi(true);
    new TPlgAnimeList();
    new TPlgMangaList();
    RefreshAfterLogin();
    EXPECT_EQ(fake.http().requests("GET", "/v2/users/@me/animelist").size(), 1);
    EXPECT_EQ(fake.http().requests("GET", "/v2/users/@me/mangalist").size(), 1);
    ASSERT_EQ(PlgMangaList->CurrentMangas.size(), 1u);
    EXPECT_EQ(PlgMangaList->CurrentMangas[0]->my_read_chapters, 3);
    TPlgMangaList* m = PlgMangaList;
    PlgMangaList = nullptr;
    delete m;
    TPlgAnimeList* a = PlgAnimeList;
    PlgAnimeList = nullptr;
    delete a;
}

// A failure stays on the label until the same kind of work succeeds: the manga fetch that follows
// a failed anime fetch in one refresh does not take the anime fetch's reason away.
TEST_F(Login, AFailureStaysOnTheLabelUntilTheSameKindSucceeds) {
    createApi(true);
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    fake.putManga(FakeListService::mangaNode(2, "Book"), FakeListService::mangaListStatus("reading", 3));
    const QString animeFailure = "Network Error: HTTP 500 Internal Server Error: Service temporarily unavailable";
    fake.failPage = 1;
    MALApi->Api_GetUserAList("@me");
    EXPECT_EQ(WholeTextOf(h.window->StatusLabel), animeFailure);
    fake.failPage = 0;
    // Other work shows its progress over the failure, and the failure comes back after it.
    const struct {
        const char* name;
        std::function<void()> succeed;
    } others[] = {
        {"manga list", [] { MALApi->Api_GetUserMList("@me"); }},
        {"user information", [] { MALApi->Api_GetUserInfo(); }},
        {"progress text cleared", [] {
             SetStatusLabel("Retrieving Manga List..", 0, false, "PlgMangaList");
             SetStatusLabel(QString(), 0, false, "PlgMangaList");
         }},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        o.succeed();
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel), animeFailure);
        EXPECT_FALSE(h.window->StatusLabel->isHidden());
    }
    MALApi->Api_GetUserAList("@me");
    ASSERT_TRUE(MALApi->mAuth->Response.Success);
    EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "");
    EXPECT_TRUE(h.window->StatusLabel->isHidden());
}

// New tokens are on the disk as soon as they arrive, so a crash later in the run keeps the sign-in.
TEST_F(Login, NewTokensReachTheDiskAtOnce) {
    TestUtil::TempDir dir;
    UserDir = dir.path() + "/Users/me/";
    const QString file = UserDir + "Settings/SettingsExtended.xml";
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"browser sign-in", [&] {
             Browser browser;
             createApi(false);
             RefreshAfterLogin();
             ASSERT_TRUE(TestUtil::waitUntil([&] { return userInfoRequests() >= 1 && !MALApi->mAuth->Busy(); }, 10000));
         }},
        {"refresh", [&] {
             createApi(true);
             MALApi->mAuth->Tokens.TokenRefreshTime = 0; // due
             RefreshAfterLogin();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        c.run();
        ASSERT_FALSE(fake.issuedAccessTokens.isEmpty());
        const QByteArray stored = TestUtil::readAll(file);
        EXPECT_TRUE(stored.contains("<Sys_AccessToken>" + fake.issuedAccessTokens.last().toUtf8() + "</"));
        EXPECT_TRUE(stored.contains("<Sys_RefToken>" + Sys_RefToken.toUtf8() + "</"));
        EXPECT_FALSE(Sys_RefToken.isEmpty());
        delete MALApi;
        MALApi = nullptr;
    }
    UserDir.clear();
}

// The links and texts that name the user use the name the service gives for the signed-in user,
// kept with the tokens.
TEST_F(Login, TheSignedInUsersNameNamesTheUser) {
    TestUtil::TempDir dir;
    UserDir = dir.path() + "/Users/me/";
    Opt_System_UserBox.clear();
    createApi(true);
    RefreshAfterLogin();
    EXPECT_EQ(Opt_System_UserBox, "tester");
    EXPECT_TRUE(TestUtil::readAll(UserDir + "Settings/SettingsExtended.xml").contains("<Opt_System_UserBox>tester</"));
    RecordingUrlOpener opener;
    for (const char* entry : {"MyProfile1", "MyAnimeList1"}) {
        QAction* a = h.window->findChild<QAction*>(entry);
        ASSERT_NE(a, nullptr) << entry;
        a->trigger();
    }
    ASSERT_EQ(opener.opened().size(), 2);
    EXPECT_EQ(opener.opened()[0].path(), "/profile/tester");
    EXPECT_EQ(opener.opened()[1].path(), "/animelist/tester");
    UserDir.clear();
}

namespace {

// An address on loopback where nothing listens.
QString closedAddress() { return "http://127.0.0.1:" + QString::number(TestUtil::closedLoopbackPort()); }

// Both list plug-ins and the balloons' plug-in, as a signed-in program has them.
struct LoadedLists {
    LoadedLists() {
        UserDir.clear(); // no caches
        new TPlgAnimeList();
        new TPlgMangaList();
        new TPlgNotifications();
    }
    ~LoadedLists() {
        delete std::exchange(PlgNotifications, nullptr);
        delete std::exchange(PlgMangaList, nullptr);
        delete std::exchange(PlgAnimeList, nullptr);
    }
};

FakeHttpServer::Response tokenAnswer(FakeListService& fake) {
    const auto [access, refresh] = fake.grantTokens();
    return FakeHttpServer::Response::json(200, QJsonObject{{"token_type", "Bearer"},
                                                           {"expires_in", 2678400},
                                                           {"access_token", access},
                                                           {"refresh_token", refresh}});
}

} // namespace

// One press of the login button meets one failure and tells it once: the steps after it (the
// user information, then both lists) would ask the same service and say the same again, and a
// failed token refresh is not sent again by the next step.
TEST_F(Login, OnePressTellsItsFailureOnceAndRefreshesAtMostOnce) {
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    fake.putManga(FakeListService::mangaNode(2, "Book"), FakeListService::mangaListStatus("reading", 3));
    LoadedLists lists;
    const struct {
        const char* name;
        QString apiUrl; // empty: the fake's
        bool refreshDue;
        FakeHttpServer::Response token;
    } cases[] = {
        {"service unreachable", closedAddress() + "/v2", false, {}},
        {"refresh answered 500", "", true, FakeHttpServer::Response::json(500, QJsonObject{{"error", "x"}})},
        {"refresh answered 503", "", true, FakeHttpServer::Response::json(503, QJsonObject{{"error", "x"}})},
        {"refresh answered 429", "", true, FakeHttpServer::Response::json(429, QJsonObject{{"error", "x"}})},
        {"refresh answered no token", "", true, FakeHttpServer::Response::text(200, "<html>maintenance</html>")},
        {"refresh stalled", "", true, [] {
             auto r = FakeHttpServer::Response::json(500, QJsonObject{});
             r.delayMs = 3000;
             return r;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.http().route("POST", "/v1/oauth2/token", [&c](const FakeHttpServer::Request&) { return c.token; });
        std::unique_ptr<TestUtil::ScopedEnv> api;
        if (!c.apiUrl.isEmpty()) api = std::make_unique<TestUtil::ScopedEnv>("SORVANE_MAL_API_URL", c.apiUrl.toUtf8());
        createApi(true);
        MALApi->mAuth->TransferTimeoutMs = 300;
        if (c.refreshDue) MALApi->mAuth->Tokens.TokenRefreshTime = 0;
        fake.http().clearLog();
        h.plugins.clear();
        h.balloons.clear();

        h.window->DoLogin();

        EXPECT_EQ(h.events(EvNetworkError).size(), 1);
        EXPECT_EQ(h.balloons.size(), 1);
        EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), c.refreshDue ? 1 : 0);
        EXPECT_TRUE(fake.http().requests("GET", "/v2/users/@me/animelist").isEmpty());
        EXPECT_TRUE(fake.http().requests("GET", "/v2/users/@me/mangalist").isEmpty());
        ASSERT_TRUE(TestUtil::waitUntil([] { return !MALApi->mAuth->Busy(); }));
        delete std::exchange(MALApi, nullptr);
    }
}

// The service's "Retry-After" holds every request of the client, the user's clicks included:
// each click then says how long is left, once, and sends nothing.
TEST_F(Login, RetryAfterIsObeyedByClicksAndByTheProgramsOwnCalls) {
    int tokenAnswers = 0;
    fake.http().route("POST", "/v1/oauth2/token", [&](const FakeHttpServer::Request&) {
        if (tokenAnswers++ > 0) return tokenAnswer(fake);
        auto r = FakeHttpServer::Response::json(429, QJsonObject{{"error", "too_many_requests"}});
        r.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "120"));
        return r;
    });
    new TPlgNotifications();
    struct Unload {
        ~Unload() { delete std::exchange(PlgNotifications, nullptr); }
    } unload;
    createApi(true);
    MALApi->mAuth->Tokens.TokenRefreshTime = 0; // due
    h.window->DoLogin();
    ASSERT_EQ(tokenAnswers, 1);
    for (const char* next : {"click", "the program's own call", "click"}) {
        SCOPED_TRACE(next);
        h.balloons.clear();
        if (QByteArray(next) == "click")
            h.window->DoLogin();
        else
            MALApi->Api_GetUserAList("@me");
        EXPECT_EQ(tokenAnswers, 1);
        ASSERT_EQ(h.balloons.size(), 1);
        EXPECT_TRUE(h.balloons[0].text.contains("The service asked to wait; try again in 1")) << h.balloons[0].text.toStdString();
    }
    EXPECT_TRUE(fake.http().requests("GET", "/v2/users/@me").isEmpty());
    // Once the pause is over the click goes out.
    MALApi->mAuth->QuietUntilMs = 0;
    h.window->DoLogin();
    EXPECT_EQ(tokenAnswers, 2);
    EXPECT_EQ(fake.http().requests("GET", "/v2/users/@me").size(), 1);
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
    const qint64 now = QDateTime(QDate(2015, 10, 21), QTime(7, 27), Qt::UTC).toMSecsSinceEpoch();
    const struct {
        const char* value;
        qint64 seconds;
    } cases[] = {
        {"120", 120}, {" 7 ", 7}, {"0", 0}, {"-5", 0},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 60}, {"Wed, 21 Oct 2015 07:00:00 GMT", 0},
        // the two older date forms
        {"Wednesday, 21-Oct-15 07:29:00 GMT", 120}, {"Wed Oct 21 07:28:30 2015", 90},
        {"Wed Oct  1 07:28:30 2015", 0},
        // at most an hour, however long the wait asked for
        {"7200", 3600}, {"99999999999999999999", 3600}, {"Thu, 22 Oct 2015 07:27:00 GMT", 3600},
        {"Thursday, 22-Oct-15 07:27:00 GMT", 3600},
        {"", -1}, {"soon", -1}, {"12s", -1}, {"Wed, 32 Oct 2015 07:28:00 GMT", -1}, {"Wed Foo 21 07:28:30 2015", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TOA::RetryAfterSeconds(c.value, now), c.seconds) << c.value;
}

// A refresh that stalled and gave up is not sent again by the program's own calls (a retry, a
// timer) for a while: each would hold for the whole time-out once more. The user's click sends it.
TEST_F(Login, AFailedRefreshIsSentAgainOnlyWhenTheUserAsks) {
    bool stall = true;
    fake.http().route("POST", "/v1/oauth2/token", [&](const FakeHttpServer::Request&) {
        if (!stall) return tokenAnswer(fake);
        auto r = FakeHttpServer::Response::json(500, QJsonObject{});
        r.delayMs = 3000;
        return r;
    });
    createApi(true);
    MALApi->mAuth->TransferTimeoutMs = 300;
    MALApi->mAuth->Tokens.TokenRefreshTime = 0; // due
    h.window->DoLogin();
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
    EXPECT_TRUE(MALApi->AuthReady);
    ASSERT_TRUE(TestUtil::waitUntil([] { return !MALApi->mAuth->Busy(); }));

    h.plugins.clear();
    MALApi->Api_GetUserAList("@me");
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
    ASSERT_EQ(h.events(EvNetworkError).size(), 1); // the call still says why it failed
    EXPECT_TRUE(h.events(EvNetworkError)[0].st2.contains("The last token refresh failed"));

    stall = false;
    h.window->DoLogin();
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 2);
    EXPECT_EQ(fake.http().requests("GET", "/v2/users/@me").size(), 1);
    EXPECT_TRUE(MALApi->mAuth->Response.Success);
}

// A request that got no answer puts the failure on the label; the next request to the service
// that succeeds takes it off, whatever work it was (a list, a catalogue page, an anime's details);
// an answer that refuses shows its own failure instead.
TEST_F(Login, AnUnansweredRequestLeavesTheLabelWithTheNextSuccess) {
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    const struct {
        const char* name;
        std::function<void()> next;
        QString label;
    } cases[] = {
        {"a list", [] { MALApi->Api_GetUserAList("@me"); }, ""},
        {"a season page", [] { MALApi->Api_GetPage(TMALApi::SeasonUrl(2024, "spring")); }, ""},
        {"an anime's details", [] { TAnimeEntry e; MALApi->Api_GetAnimeDetails(1, e); }, ""},
        {"a refusal", [this] { MALApi->Api_GetPage(fake.apiBase() + "/nowhere"); }, "Network Error: HTTP 404 Not Found"},
    };
    createApi(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TestUtil::ScopedEnv down("SORVANE_MAL_API_URL", (closedAddress() + "/v2").toUtf8());
            MALApi->Api_GetUserInfo();
        }
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "Network Error: Connection refused");
        c.next();
        const QString shown = WholeTextOf(h.window->StatusLabel);
        EXPECT_TRUE(c.label.isEmpty() ? shown.isEmpty() : shown.startsWith(c.label)) << shown.toStdString();
        EXPECT_EQ(h.window->StatusLabel->isHidden(), c.label.isEmpty());
    }
}

// While the browser sign-in waits, the connection label says so (not "Idle") and the note under the
// pages for what; when no answer came in time, the whole reason can be read there, wrapped at the
// window's width, while the label holds a short form that is not cut.
TEST_F(Login, TheLabelSaysWhatTheSignInWaitsForAndATimeOutIsReadWhole) {
    RecordingUrlOpener browser; // opens the page, which the user never answers
    createApi(false);
    MALApi->mAuth->Timer.setInterval(300);
    h.window->resize(887, 581);
    h.window->show();
    h.window->DoLogin();
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "Signing in..");
    EXPECT_TRUE(h.window->StatusLabel->isVisible());
    auto* note = h.window->findChild<QLabel*>("SignInBarText");
    ASSERT_NE(note, nullptr) << "no place under the pages for the sign-in's note";
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Allow the sign-in in your web browser: the program waits for its answer.");

    ASSERT_TRUE(TestUtil::waitUntil([] { return MALApi->mAuth->SignInTimedOut(); }, 20000));
    const QString why = SettingsText("AccountSignInFailed").arg(SettingsText("AccountNoBrowserAnswer"));
    EXPECT_EQ(note->text(), why);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->wordWrap());
    // Once laid out (a wrapped text takes a pass for its width, then one for its height).
    EXPECT_TRUE(TestUtil::waitUntil([&] { return note->height() >= note->heightForWidth(note->width()); }, 5000))
        << "lines of the note are cut: " << note->height() << " < " << note->heightForWidth(note->width());
    EXPECT_LE(note->mapTo(h.window, QPoint(note->width(), 0)).x(), h.window->width());
    // The label says it in short, whole.
    EXPECT_EQ(h.window->StatusLabel->text(), WholeTextOf(h.window->StatusLabel)) << "the label's text is cut";
    EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "Sign-in failed.");
}

// No web browser could be opened (the desktop has none set): the main window says so at once and
// shows the sign-in's address, to be copied and opened in any browser; the sign-in waits for it
// longer than for a browser it opened itself, and completes when that browser comes back.
TEST_F(Login, WithoutABrowserTheMainWindowShowsTheSignInAddressAndTheSignInGoesOn) {
    RecordingUrlOpener desktop;
    desktop.setNoBrowser(true);
    createApi(false);
    MALApi->mAuth->Timer.setInterval(300); // a browser opened by the program has this long
    h.window->resize(887, 581);
    h.window->show();
    h.window->DoLogin();
    ASSERT_EQ(desktop.opened().size(), 1);
    const QString address = QString::fromLatin1(desktop.opened()[0].toEncoded());
    auto* note = h.window->findChild<QLabel*>("SignInBarText");
    auto* field = h.window->findChild<QLineEdit*>("SignInBarAddress");
    auto* copy = h.window->findChild<QPushButton*>("SignInBarCopy");
    ASSERT_TRUE(note && field && copy) << "no place for the sign-in's address";
    ASSERT_TRUE(TestUtil::waitUntil([&] { return note->text() == SettingsText("AccountNoBrowser"); }, 5000))
        << "the user is never told: " << note->text().toStdString();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(field->text(), address);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "Signing in..");
    QGuiApplication::clipboard()->clear();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_TRUE(h.balloons.isEmpty()) << h.balloons.first().title.toStdString();

    // The user takes a while to open it: the sign-in still waits.
    TestUtil::pumpEvents(800);
    EXPECT_TRUE(MALApi->mAuth->WebSrv.isListening());
    EXPECT_FALSE(MALApi->mAuth->SignInTimedOut());
    // Another browser of the machine opens the address and is sent back to the program.
    QNetworkAccessManager otherBrowser;
    std::unique_ptr<QNetworkReply> page(otherBrowser.get(QNetworkRequest(QUrl::fromEncoded(address.toLatin1()))));
    ASSERT_TRUE(TestUtil::waitUntil([&] { return userInfoRequests() == 1 && !MALApi->mAuth->Busy(); }, 10000));
    EXPECT_TRUE(MALApi->AuthReady);
    EXPECT_FALSE(note->isVisible()) << "the note outlives the sign-in";
    EXPECT_TRUE(h.events(EvNetworkError).isEmpty());
}

// A sign-in the service no longer renews (its refresh token refused as "invalid_grant") or one
// without a refresh token has expired: no network failed. It is told once, in one notice saying
// that Sign in renews it, and nothing calls it a network error; the refused token is not sent
// again. Sign in then renews it through the browser.
TEST_F(Login, AnExpiredSignInIsToldOnceAsSuchAndSignInRenewsIt) {
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    const LoadedLists lists;
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refresh token refused" : "no refresh token");
        Browser browser;
        fake.http().clearLog();
        h.balloons.clear();
        h.plugins.clear();
        fake.storeGrantedTokens();
        if (refused) {
            fake.revokeRefreshTokens();
            Sys_AccTokenExpires = 0; // due
            CreateMALApi();
            MALApi->mAuth->ServerPort = "0";
            h.window->DoLogin(); // the press finds the stored sign-in expired
        } else {
            Sys_RefToken.clear();
            CreateMALApi();
            MALApi->mAuth->ServerPort = "0";
            MALApi->mAuth->Tokens.TokenRefreshTime = 0; // due
            PlgAnimeList->RetrieveAnimeList2(); // the program's own call finds it
        }
        PlgAnimeList->RetrieveAnimeList2(); // and a later one again
        MALApi->Api_GetUserInfo();

        EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), refused ? 1 : 0) << "sent again";
        EXPECT_TRUE(browser.opened().isEmpty());
        ASSERT_EQ(h.balloons.size(), 1);
        EXPECT_EQ(h.balloons[0].title, "Sign-in expired");
        EXPECT_EQ(h.balloons[0].text, "Your sign-in has expired: press Sign in to renew it.");
        EXPECT_TRUE(h.events(EvNetworkError).isEmpty());
        EXPECT_EQ(WholeTextOf(h.window->StatusLabel), "Sign-in expired.");
        for (const QString& shown : {WholeTextOf(h.window->StatusLabel), WholeTextOf(h.window->StatusLab),
                                     TrayIcon->toolTip(), h.balloons[0].title, h.balloons[0].text})
            EXPECT_FALSE(shown.contains("network", Qt::CaseInsensitive)) << shown.toStdString();

        // Sign in renews it through the browser; then the lists load again.
        h.window->DoLogin();
        EXPECT_EQ(browser.opened().size(), 1);
        ASSERT_TRUE(TestUtil::waitUntil(
            [&] { return !fake.http().requests("GET", "/v2/users/@me/animelist").isEmpty() && !MALApi->mAuth->Busy(); },
            10000));
        EXPECT_TRUE(MALApi->AuthReady);
        EXPECT_EQ(h.balloons.size(), 1);
        delete std::exchange(MALApi, nullptr);
    }
}

// A list load shows itself in the tray's hint only while it runs: once it has ended, well or not,
// and on each way out of it, the tray no longer says it is loading (its idle hint is back, or the
// failure's).
TEST_F(Login, TheTrayHintOfAListLoadEndsWithTheLoad) {
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    fake.putManga(FakeListService::mangaNode(2, "Book"), FakeListService::mangaListStatus("reading", 3));
    const LoadedLists lists;
    const struct {
        const char* name;
        int failPage;
        bool client;
        const char* hint;
    } cases[] = {
        {"both lists come", 0, true, "Sorvane :: Idle"},
        {"the service fails", 1, true, "Sorvane :: Network Error"},
        {"no client to ask", 0, false, "Sorvane :: Idle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.failPage = c.failPage;
        if (c.client) createApi(true);
        SetTrayStatus(2, "Logged In");
        for (const auto retrieve : {+[] { PlgAnimeList->RetrieveAnimeList2(); }, +[] { PlgMangaList->RetrieveMangaList2(); }}) {
            retrieve();
            EXPECT_EQ(TrayIcon->toolTip().toStdString(), c.hint);
        }
        EXPECT_FALSE(Busy);
        delete std::exchange(MALApi, nullptr);
    }
}
