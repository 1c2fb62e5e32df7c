#pragma once
// A loopback fake of the list service, on a FakeHttpServer: the OAuth 2 authorize and token
// endpoints (authorization code with PKCE "plain", refresh), "/v2/users/@me", the user's paged
// anime and manga lists, the title search ("/v2/anime?q=", "/v2/manga?q="), PATCH and DELETE of
// an entry's list status, and bearer-token checks.
// Its answers have the real service's JSON shapes. While it lives, the service addresses and the
// client id point at it (environment overrides).
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include "support/FakeHttpServer.h"

class FakeListService {
public:
    static constexpr const char* ClientId = "0123456789abcdef0123456789abcdef";

    FakeListService();
    ~FakeListService();
    FakeListService(const FakeListService&) = delete;
    FakeListService& operator=(const FakeListService&) = delete;

    // Starts listening (optionally over TLS: call http().setTls() first) and points the
    // program's service addresses at this fake.
    bool start();
    FakeHttpServer& http() { return http_; }
    QString authBase() const; // ".../v1/oauth2"
    QString apiBase() const;  // ".../v2"

    // --- the user's lists (entries in the order they are served) ---
    // `node` is the anime or manga object (with "id"); `status` its list status.
    void putAnime(const QJsonObject& node, const QJsonObject& status);
    void putManga(const QJsonObject& node, const QJsonObject& status);
    bool hasAnime(int id) const { return animeIndex(id) >= 0; }
    bool hasManga(int id) const { return mangaIndex(id) >= 0; }
    QJsonObject animeStatus(int id) const;
    QJsonObject mangaStatus(int id) const;
    void removeAnime(int id);
    // Titles of the service that are not in the user's list; the search finds these and the
    // list's own titles.
    void putCatalogueAnime(const QJsonObject& node) { catalogueAnime_.append(node); }
    void putCatalogueManga(const QJsonObject& node) { catalogueManga_.append(node); }
    // Every title the service knows (catalogue and list), the catalogue's first.
    QList<QJsonObject> allAnime() const;
    // A season's anime are the titles whose "start_season" names it ("/v2/anime/season/{year}/
    // {season}"); one anime's details are "/v2/anime/{id}". Both answer only the members that
    // "fields" names, beside id, title and main_picture.
    // A realistic anime or manga node and list status, for tests that need many entries.
    static QJsonObject animeNode(int id, const QString& title);
    static QJsonObject animeListStatus(const QString& status, int watched, int score = 0);
    static QJsonObject mangaNode(int id, const QString& title);
    static QJsonObject mangaListStatus(const QString& status, int chapters, int volumes = 0);

    // --- behaviour ---
    int pageSize = 1000;          // the most entries one page of a list or a season holds (the request's limit may be lower)
    qint64 expiresIn = 2678400;   // lifetime of issued access tokens, seconds
    bool denySignIn = false;      // the user refuses: the authorize redirect carries error=access_denied
    // Faults of the list pages (1-based page numbers; 0 = none).
    int failPage = 0;             // answers 500 with a JSON error
    QString failMessage = QStringLiteral("Service temporarily unavailable");
    int garbagePage = 0;          // answers 200 with an HTML page
    int noDataPage = 0;           // answers 200 with JSON without "data"
    bool nodeWithoutId = false;   // every page also carries an element whose node has no "id"
    int listDelayMs = 0;          // every list page is answered this long after its request came (a stalled fetch)
    QString nextBaseOverride;     // when set, "paging.next" links start with this instead of apiBase()
    QByteArray tokenAnswerOverride; // when set, the token endpoint answers 200 with these bytes

    // --- what happened ---
    QStringList issuedAccessTokens;  // in order of issue
    QString lastCodeChallenge;       // challenge of the last authorize request
    QString lastState;               // state of the last authorize request
    // Issues a token pair as a finished sign-in would (access, refresh), for tests that start
    // signed in.
    std::pair<QString, QString> grantTokens();
    // Puts a granted token pair in the settings as a past sign-in left them: fresh, far from expiry.
    void storeGrantedTokens();
    // Makes every access token issued so far invalid (their refresh tokens stay valid).
    void revokeAccessTokens() { validAccess_.clear(); }
    // Makes every refresh token issued so far invalid (the user revoked the program's access).
    void revokeRefreshTokens() { validRefresh_.clear(); }

private:
    struct Item {
        QJsonObject node;
        QJsonObject status;
    };
    int animeIndex(int id) const;
    int mangaIndex(int id) const;
    FakeHttpServer::Response authorize(const FakeHttpServer::Request& r);
    FakeHttpServer::Response token(const FakeHttpServer::Request& r);
    FakeHttpServer::Response issueTokens();
    bool authorized(const FakeHttpServer::Request& r) const;
    FakeHttpServer::Response listPage(const FakeHttpServer::Request& r, const QList<Item>& items);
    FakeHttpServer::Response delayed(FakeHttpServer::Response r) const {
        r.delayMs = listDelayMs;
        return r;
    }
    FakeHttpServer::Response patch(const FakeHttpServer::Request& r, QList<Item>& items, bool anime);
    FakeHttpServer::Response remove(const FakeHttpServer::Request& r, QList<Item>& items);
    FakeHttpServer::Response search(const FakeHttpServer::Request& r, bool anime);
    FakeHttpServer::Response season(const FakeHttpServer::Request& r);
    FakeHttpServer::Response details(const FakeHttpServer::Request& r);

    FakeHttpServer http_;
    QList<Item> anime_, manga_;
    QList<QJsonObject> catalogueAnime_, catalogueManga_;
    struct Grant {
        QString challenge, redirectUri;
    };
    QHash<QString, Grant> codes_;
    QSet<QString> validAccess_, validRefresh_;
    int serial_ = 0;
    QByteArray savedEnv_[3];
};
