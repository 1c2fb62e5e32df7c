#pragma once
// The one client of the list service's API version 2: sign-in, user information, the paged
// fetch of the user's anime and manga lists into two dictionaries, list-status updates and
// deletions. Every call is synchronous; outcomes also reach the owner through one callback.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "listservice/MALApi.Vars.h"
#include "listservice/MyOAuthV2.h"

class TMALApi {
public:
    TMALApi();
    ~TMALApi();
    TMALApi(const TMALApi&) = delete;
    TMALApi& operator=(const TMALApi&) = delete;

    void Login();
    void Api_GetUserInfo();
    void Api_GetUserAList(const QString& User);
    void Api_GetUserMList(const QString& User);
    // The members of an entry's list status an update sends, one bit per form parameter. An
    // update of an entry the program holds sends them all; an add sends only what the user chose,
    // so that the service's values of the others stay as they are.
    enum UpdateFields : unsigned {
        ufStatus = 1,
        ufRepeating = 2, // is_rewatching / is_rereading
        ufScore = 4,
        ufEpisodes = 8,
        ufVolumes = 16,
        ufChapters = 32,
        ufStartDate = 64,
        ufFinishDate = 128,
        ufAll = 0xFFFF
    };
    bool Api_UpdateAnimeEntry(const TAnimeEntry& A, unsigned Fields = ufAll);
    bool Api_UpdateMangaEntry(const TMangaEntry& M, unsigned Fields = ufAll);
    bool Api_DeleteUserAnime(const QString& AnimeID);
    bool Api_DeleteUserManga(const QString& MangaID);
    // One page of the service's title search (at most SearchLimit titles) with the members the
    // search window shows; true when the service answered 200, the answer then in `Response.Body`
    // of `mAuth`. The search's own failure is not reported through the callback: the window that
    // searched tells it (a failed token refresh on the way is the sign-in's and is reported).
    bool Api_SearchAnime(const QString& Query);
    bool Api_SearchManga(const QString& Query);
    static constexpr int SearchLimit = 100;
    // The members a search asks for, beside the id and title the service always sends.
    static const QString AnimeSearchFields;
    static const QString MangaSearchFields;

    // ---- the service's catalogue and the entries' tags ----
    // One GET of an API address (a page the service linked to must lie on the API host: the
    // bearer token goes nowhere else); true when the service answered 200, the answer then in
    // `Response.Body` of `mAuth`. A failure is reported through the callback.
    bool Api_GetPage(const QString& Url);
    // The first page of one broadcast season's anime ("winter", "spring", "summer", "fall"), most
    // members first, SeasonPageSize titles with the members a season tile shows; later pages
    // follow the answer's "paging.next".
    static QString SeasonUrl(int Year, const QString& Season);
    static constexpr int SeasonPageSize = 500;
    static const QString SeasonFields;
    // One anime with DetailsFields; true when the service answered, `Out` then filled.
    bool Api_GetAnimeDetails(int AnimeID, TAnimeEntry& Out);
    static const QString DetailsFields;
    // Replaces the tags of a list entry; `Tags` is the user's text, tags separated by ",".
    bool Api_UpdateAnimeTags(const QString& AnimeID, const QString& Tags);
    bool Api_UpdateMangaTags(const QString& MangaID, const QString& Tags);
    // The tags as the update sends them: trimmed, empty ones dropped, joined by ",".
    static QString TagsParameter(const QString& Tags);

    // The form body of a list-status update with the members `Fields` names (dates only when set).
    static QByteArray AnimeUpdateBody(const TAnimeEntry& A, unsigned Fields = ufAll);
    static QByteArray MangaUpdateBody(const TMangaEntry& M, unsigned Fields = ufAll);

    // Reads one page of a list answer into the dictionary: every entry of its "data" array is
    // added or refreshed and its id noted in `seen`; `next` receives the "paging" link. False
    // (and nothing changed) when the page is not JSON or has no "data" array.
    bool ReadAnimePage(const QByteArray& body, QSet<QString>& seen, QString& next);
    bool ReadMangaPage(const QByteArray& body, QSet<QString>& seen, QString& next);

    TAddDebug FAddDebug;
    TCallbackEvent FAuthCallback;
    std::unique_ptr<TOA> mAuth;
    // 1 sign-in, 3 user information, 10 list fetch, 11/21 anime/manga update, 13/33 anime/manga
    // delete, 40 title search, 50 season page, 51 anime details, 12/22 anime/manga tags.
    qint32 LastCommand = 0;
    QString LastURL;
    RUserInfo MyInfo;
    bool AuthReady = false;
    QHash<QString, TAnimeEntry> AList;
    QHash<QString, TMangaEntry> MList;
    QList<RFavEntry> AnimeFavs;
    // Tells code that waited for an answer whether this client still exists.
    std::weak_ptr<bool> Alive() const { return alive_; }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Set while a call runs whose failure its caller tells.
    bool callerTellsFailure_ = false;
    void ApiCallback(CallbackReasons Reason, const QString& Caller);
    void report(CallbackReasons reason, const QString& caller);
    // Marks the last answer a failure and reports it as the request layer reports failures.
    void failFetch(const QString& message);
    template <typename Entry>
    void fetchList(const QString& url, QHash<QString, Entry>& dict,
                   bool (TMALApi::*readPage)(const QByteArray&, QSet<QString>&, QString&), const QString& caller);
    bool sameOrigin(const QString& url) const;
    // One request through mAuth; false when this client was destroyed while it waited (code
    // running inside the wait may do that), in which case the caller must touch nothing.
    bool call(const QString& url, const QByteArray& params, CallTypes type);
    bool modify(const QString& url, const QByteArray& body, CallTypes type, const QString& caller);
    bool search(const char* kind, const QString& query, const QString& fields, const QString& caller);
};

// The program's one list-service client (created by the start-up with the stored tokens).
extern TMALApi* MALApi;
