#include "listservice/MALApiV3.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "core/MyStrStuff.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/JsonTree.h"
#include "listservice/MALApi.Helpers.h"

namespace {
const QString FormType = QStringLiteral("application/x-www-form-urlencoded");
constexpr int PageSize = 1000;

const QString UserInfoQuery = QStringLiteral(
    "?fields=id,name,picture,gender,birthday,location,joined_at,anime_statistics,time_zone,is_supporter");
const QString AnimeFields = QStringLiteral(
    "id,title,main_picture,alternative_titles,start_date,end_date,synopsis,mean,rank,popularity,num_list_users,"
    "num_scoring_users,nsfw,genres,created_at,updated_at,media_type,status,my_list_status,num_episodes,start_season,"
    "broadcast,source,average_episode_duration,rating,studios,favorites_info");
// Members of a list status by the names the service's reference gives them (the watched episodes
// are "num_episodes_watched" here, while an update's parameter is "num_watched_episodes").
const QString AnimeStatusFields = QStringLiteral(
    "my_list_status{status,score,num_episodes_watched,is_rewatching,start_date,finish_date,priority,"
    "num_times_rewatched,rewatch_value,tags,comments,updated_at},list_status{tags}");
const QString MangaFields = QStringLiteral(
    "id,title,main_picture,alternative_titles,start_date,end_date,synopsis,mean,rank,popularity,num_list_users,"
    "num_scoring_users,nsfw,genres,created_at,updated_at,media_type,status,my_list_status,num_volumes,num_chapters,"
    "authors");
const QString MangaStatusFields = QStringLiteral(
    "my_list_status{status,score,num_volumes_read,num_chapters_read,is_rereading,start_date,finish_date,priority,"
    "num_times_reread,reread_value,tags,comments,updated_at},list_status{tags}");

QString api(const QString& path) { return ServiceAddresses::malApiUrl() + path; }

QString date(const QDate& d) { return d.toString(QLatin1String(MALFormatSettings.ShortDateFormat)); }

using FormFields = QList<std::pair<QString, QString>>;

// Adds a member when `fields` names it.
void addField(FormFields& f, unsigned fields, unsigned bit, const char* name, const QString& value) {
    if (fields & bit) f.append({QLatin1String(name), value});
}

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// A count of a side's list status: its member's bit and name, and its value.
struct CountField {
    unsigned bit;
    const char* name;
    qint32 value;
};

// The form of an update of either side's list status, each member only when `fields` names it:
// the status as the side's word, the side's repeat flag, the score, the side's counts, then the
// start and finish dates when they are real dates.
template <class UserPart>
QByteArray listStatusForm(const UserPart& u, unsigned fields, const MALWordTable& statusWords, const char* repeatingName,
                          bool repeating, std::initializer_list<CountField> counts) {
    FormFields f;
    addField(f, fields, TMALApi::ufStatus, "status", statusWords.toWord(u.status));
    addField(f, fields, TMALApi::ufRepeating, repeatingName, flag(repeating));
    addField(f, fields, TMALApi::ufScore, "score", QString::number(u.score));
    for (const CountField& c : counts) addField(f, fields, c.bit, c.name, QString::number(c.value));
    if (u.start_date != MALNoDate) addField(f, fields, TMALApi::ufStartDate, "start_date", date(u.start_date));
    if (u.finish_date != MALNoDate) addField(f, fields, TMALApi::ufFinishDate, "finish_date", date(u.finish_date));
    return FormBody(f);
}

// A user name as one path segment ("@me" stays as it is).
QString userSegment(const QString& user) { return QString::fromLatin1(QUrl::toPercentEncoding(user, "@")); }

QString serviceMessage(const QString& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    return doc.isObject() ? doc.object().value(QStringLiteral("message")).toString() : QString();
}

// Walks the "data" array of a list page; `fill` reads one node into the dictionary. A page is read
// with JsonTree rather than QJsonDocument: parsing a 1,000-entry page into Qt's objects and looking
// up some fifty members of each entry by name was most of a page's time. JsonTree refuses the same
// texts and gives the same values.
template <typename Entry, typename Fill>
bool readPage(const QByteArray& body, QHash<QString, Entry>& dict, QSet<QString>& seen, QString& next, Fill fill) {
    const JsonTree doc(body);
    const JsonItem root = doc.root();
    const JsonItem data = root.value(QLatin1StringView("data"));
    if (!root.isObject() || !data.isArray()) return false;
    const JsonItems items = data.toArray();
    // Room for the entries this fetch has read so far and this page's, made at once instead of
    // growing entry by entry; a refresh over a filled dictionary needs no more room.
    seen.reserve(seen.size() + items.size());
    dict.reserve(seen.size() + items.size());
    for (const JsonItem item : items) {
        const JsonItem node = item.toObject().value(QLatin1StringView("node"));
        if (!node.isObject()) continue;
        const QString id = MALJsonText(node, QLatin1StringView("id"));
        if (id.isEmpty()) continue;
        seen.insert(id);
        Entry& e = dict[id];
        fill(id, e, node);
        // The entry's own list status carries the tags when the request asks for them.
        const JsonItem listStatus = item.toObject().value(QLatin1StringView("list_status"));
        if (listStatus.isObject() && listStatus.toObject().value(QLatin1StringView("tags")).isArray())
            e.User.tags = ParseListTags(listStatus.toObject());
        e.MyList = true;
    }
    next = MALJsonText(root.value(QLatin1StringView("paging")).toObject(), QLatin1StringView("next"));
    return true;
}
} // namespace

TMALApi* MALApi = nullptr;

TMALApi::TMALApi() : mAuth(std::make_unique<TOA>()) {
    mAuth->ServerIP = QStringLiteral("localhost");
    mAuth->ServerPort = QStringLiteral("7700");
    mAuth->OAData.ClientID = ServiceAddresses::malClientId(Opt_System_MALClientId);
    mAuth->OAData.ClientSecret.clear();
    mAuth->OAData.ClientWebPath = QStringLiteral("/sorvane");
    mAuth->OAData.URLAuth = ServiceAddresses::malAuthUrl() + QStringLiteral("/authorize");
    mAuth->OAData.URLAuthToken = ServiceAddresses::malAuthUrl() + QStringLiteral("/token");
    mAuth->OAData.URLRedirect = QLatin1String(ServiceAddresses::OAuthRedirectUrl);
    mAuth->OAData.URLAuthType = QStringLiteral("code");
    mAuth->FAuthCallback = [this](CallbackReasons r, const QString& c) { ApiCallback(r, c); };
    mAuth->FAddDebug = [this](const QString& txt, quint8 level, bool lf) {
        if (FAddDebug) FAddDebug(txt, level, lf);
    };
}

TMALApi::~TMALApi() { *alive_ = false; }

void TMALApi::report(CallbackReasons reason, const QString& caller) {
    if (FAuthCallback) FAuthCallback(reason, caller);
}

void TMALApi::ApiCallback(CallbackReasons Reason, const QString& /*Caller*/) {
    RResponseVars& r = mAuth->Response;
    if (Reason == crWebSrvData) {
        const QStringList lines = {QStringLiteral("<html><head>"), QStringLiteral("<title>Sorvane Auth</title>"),
                                   QStringLiteral("</head><body>"), QStringLiteral("<br>"), QStringLiteral("<br>"),
                                   QStringLiteral("<br>"), QStringLiteral("<br>"), QStringLiteral("<br>"),
                                   QStringLiteral("<br>"),
                                   QStringLiteral("<center>MAL Authentication process complete, you can close this "
                                                  "window now.</center>"),
                                   QStringLiteral("</body></html>")};
        mAuth->WebResponse = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        return;
    }
    // A notice of the running sign-in, not the outcome of a request.
    if (Reason == crBrowserNotOpened) return report(Reason, QStringLiteral("API Callback"));
    if (!r.Success) {
        const QString message = serviceMessage(r.Body);
        if (!message.isEmpty()) r.ErrorMsg += QStringLiteral(": ") + message;
    }
    // Only an outcome that says the tokens are no good ends the signed-in state; a failed call
    // for any other reason (a busy server, a missing entry, a token endpoint that did not answer)
    // leaves the tokens in use.
    if (r.Success)
        AuthReady = true;
    else if (Reason == crAuthFailed || Reason == crAuthTimeout || (Reason == crRefreshFailed && mAuth->GrantRefused) ||
             r.HTTPCode == 401)
        AuthReady = false;
    if (Reason == crApiCallComplete && (r.Success || callerTellsFailure_)) return;
    report(Reason, QStringLiteral("API Callback"));
}

void TMALApi::Login() {
    LastCommand = 1;
    mAuth->StartAuth();
}

void TMALApi::Api_GetUserInfo() {
    LastCommand = 3;
    LastURL = api(QStringLiteral("/users/@me")) + UserInfoQuery;
    if (!call(LastURL, {}, callGET)) return;
    if (!mAuth->Response.Success) return;
    // Who signed in: the name names the user in links, announcements and requests.
    const QJsonObject me = QJsonDocument::fromJson(mAuth->Response.Body.toUtf8()).object();
    const QJsonValue id = me.value(QStringLiteral("id"));
    MyInfo.ID = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    MyInfo.Name = me.value(QStringLiteral("name")).toString();
    report(crApiCallComplete, QStringLiteral("Api_GetUserInfo"));
}

void TMALApi::failFetch(const QString& message) {
    RResponseVars& r = mAuth->Response;
    r.Success = false;
    r.ErrorMsg = message;
    report(crApiCallComplete, QStringLiteral("API Callback"));
}

bool TMALApi::call(const QString& url, const QByteArray& params, CallTypes type) {
    const std::weak_ptr<bool> alive = alive_;
    mAuth->ApiCall(url, params, type, FormType);
    return !alive.expired();
}

bool TMALApi::sameOrigin(const QString& url) const {
    const QUrl a(url), b(ServiceAddresses::malApiUrl());
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

template <typename Entry>
void TMALApi::fetchList(const QString& firstUrl, QHash<QString, Entry>& dict,
                        bool (TMALApi::*readPage)(const QByteArray&, QSet<QString>&, QString&),
                        const QString& caller) {
    LastCommand = 10;
    QSet<QString> seen;
    QString url = firstUrl;
    while (!url.isEmpty()) {
        LastURL = url;
        if (!call(url, {}, callGET)) return;
        RResponseVars& r = mAuth->Response;
        if (!r.Success) {
            // The request layer has reported this failure already; only the service's own
            // explanation is kept. A refused request (another one still waiting) ends here too.
            const QString message = serviceMessage(r.Body);
            if (!message.isEmpty()) r.ErrorMsg = message;
            return;
        }
        QString next;
        if (!(this->*readPage)(r.Body.toUtf8(), seen, next)) {
            failFetch(QStringLiteral("Error in data response"));
            return;
        }
        // The bearer token goes to the API host only.
        if (!next.isEmpty() && !sameOrigin(next)) {
            failFetch(QStringLiteral("The list's next page lies outside the list service"));
            return;
        }
        url = next;
    }
    for (auto it = dict.begin(); it != dict.end();) {
        if (seen.contains(it.key()))
            ++it;
        else
            it = dict.erase(it);
    }
    report(crApiCallComplete, caller);
}

bool TMALApi::ReadAnimePage(const QByteArray& body, QSet<QString>& seen, QString& next) {
    return readPage(body, AList, seen, next, [](const QString& id, TAnimeEntry& e, const JsonItem& node) {
        ParseAnimeEntry(id, e, node, false);
        const JsonItem m = node.value(QLatin1StringView("my_list_status"));
        if (m.isObject()) ParseAnimeListStatus(e, m.toObject());
    });
}

bool TMALApi::ReadMangaPage(const QByteArray& body, QSet<QString>& seen, QString& next) {
    return readPage(body, MList, seen, next, [](const QString& id, TMangaEntry& e, const JsonItem& node) {
        ParseMangaEntry(id, e, node, false);
        const JsonItem m = node.value(QLatin1StringView("my_list_status"));
        if (m.isObject()) ParseMangaListStatus(e, m.toObject());
    });
}

void TMALApi::Api_GetUserAList(const QString& User) {
    int n = MyInfo.AnimeStats.num_items;
    if (n > PageSize || n <= 0) n = PageSize;
    QString path = QStringLiteral("/users/{user_name}/animelist");
    ReplaceFirst(path, QStringLiteral("{user_name}"), userSegment(User));
    fetchList(api(path) + QStringLiteral("?fields=") + AnimeFields + QLatin1Char(',') + AnimeStatusFields +
                  QStringLiteral("&nsfw=true&limit=") + QString::number(n),
              AList, &TMALApi::ReadAnimePage, QStringLiteral("Api_GetUserAList"));
}

void TMALApi::Api_GetUserMList(const QString& User) {
    QString path = QStringLiteral("/users/{user_name}/mangalist");
    ReplaceFirst(path, QStringLiteral("{user_name}"), userSegment(User));
    fetchList(api(path) + QStringLiteral("?fields=") + MangaFields + QLatin1Char(',') + MangaStatusFields +
                  QStringLiteral("&nsfw=true&limit=") + QString::number(PageSize),
              MList, &TMALApi::ReadMangaPage, QStringLiteral("Api_GetUserAList"));
}

QByteArray TMALApi::AnimeUpdateBody(const TAnimeEntry& A, unsigned Fields) {
    const RAnimeUserEntry& u = A.User;
    return listStatusForm(u, Fields, MALAnimeListStatus, "is_rewatching", u.is_rewatching,
                          {{ufEpisodes, "num_watched_episodes", u.num_watched_episodes}});
}

QByteArray TMALApi::MangaUpdateBody(const TMangaEntry& M, unsigned Fields) {
    const RMangaUserEntry& u = M.User;
    return listStatusForm(u, Fields, MALMangaListStatus, "is_rereading", u.is_rereading,
                          {{ufVolumes, "num_volumes_read", u.num_volumes_read},
                           {ufChapters, "num_chapters_read", u.num_chapters_read}});
}

// One request whose success is reported with the caller's name (updates, deletions, searches).
bool TMALApi::modify(const QString& url, const QByteArray& body, CallTypes type, const QString& caller) {
    if (!call(url, body, type)) return false;
    const bool ok = mAuth->Response.Success;
    if (ok) report(crApiCallComplete, caller);
    return ok;
}

namespace {
QString entryPath(const char* kind, const QString& id) {
    return api(QStringLiteral("/%1/%2/my_list_status")
                   .arg(QLatin1String(kind), QString::fromLatin1(QUrl::toPercentEncoding(id))));
}
} // namespace

bool TMALApi::Api_UpdateAnimeEntry(const TAnimeEntry& A, unsigned Fields) {
    LastCommand = 11;
    return modify(entryPath("anime", A.id), AnimeUpdateBody(A, Fields), callPATCH, QStringLiteral("Api_UpdateAnimeEntry"));
}

bool TMALApi::Api_UpdateMangaEntry(const TMangaEntry& M, unsigned Fields) {
    LastCommand = 21;
    return modify(entryPath("manga", M.id), MangaUpdateBody(M, Fields), callPATCH, QStringLiteral("Api_UpdateMangaEntry"));
}

bool TMALApi::Api_DeleteUserAnime(const QString& AnimeID) {
    LastCommand = 13;
    LastURL = entryPath("anime", AnimeID);
    return modify(LastURL, {}, callDELETE, QStringLiteral("Api_DeleteUserAnime"));
}

bool TMALApi::Api_DeleteUserManga(const QString& MangaID) {
    LastCommand = 33;
    LastURL = entryPath("manga", MangaID);
    return modify(LastURL, {}, callDELETE, QStringLiteral("Api_DeleteUserManga"));
}

const QString TMALApi::AnimeSearchFields = QStringLiteral(
    "alternative_titles,num_episodes,mean,media_type,status,start_date,end_date,synopsis,main_picture");
const QString TMALApi::MangaSearchFields = QStringLiteral(
    "alternative_titles,num_chapters,num_volumes,mean,media_type,status,start_date,end_date,synopsis,main_picture");

bool TMALApi::search(const char* kind, const QString& query, const QString& fields, const QString& caller) {
    LastCommand = 40;
    // The query text is the user's: every character outside the unreserved set is percent-encoded,
    // so that nothing in it adds or changes a parameter.
    LastURL = api(QLatin1Char('/') + QLatin1String(kind)) + QStringLiteral("?q=") +
              QString::fromLatin1(QUrl::toPercentEncoding(query)) + QStringLiteral("&limit=") +
              QString::number(SearchLimit) + QStringLiteral("&offset=0&fields=") + fields +
              QStringLiteral("&nsfw=true");
    const std::weak_ptr<bool> alive = alive_;
    callerTellsFailure_ = true;
    const bool ok = modify(LastURL, {}, callGET, caller);
    if (!alive.expired()) callerTellsFailure_ = false;
    return ok;
}

bool TMALApi::Api_SearchAnime(const QString& Query) {
    return search("anime", Query, AnimeSearchFields, QStringLiteral("Api_SearchAnime"));
}

bool TMALApi::Api_SearchManga(const QString& Query) {
    return search("manga", Query, MangaSearchFields, QStringLiteral("Api_SearchManga"));
}

// ---- the service's catalogue and the entries' tags -----------------------------------------------

const QString TMALApi::SeasonFields = QStringLiteral(
    "id,title,main_picture,media_type,num_episodes,start_date,end_date,broadcast,studios,genres,synopsis,mean,"
    "num_list_users,average_episode_duration,status");
const QString TMALApi::DetailsFields = QStringLiteral(
    "id,title,synopsis,mean,rank,popularity,num_list_users,genres,studios,source,rating,broadcast,start_date,"
    "end_date,alternative_titles,related_anime,media_type,status,num_episodes,start_season");

bool TMALApi::Api_GetPage(const QString& Url) {
    LastURL = Url;
    if (!sameOrigin(Url)) {
        failFetch(QStringLiteral("The address lies outside the list service"));
        return false;
    }
    if (!call(Url, {}, callGET)) return false;
    // A page that came is reported as every other success: it shows that the service answers.
    const bool ok = mAuth->Response.Success;
    if (ok) report(crApiCallComplete, QStringLiteral("Api_GetPage"));
    return ok;
}

QString TMALApi::SeasonUrl(int Year, const QString& Season) {
    return api(QStringLiteral("/anime/season/%1/%2").arg(Year).arg(QString::fromLatin1(QUrl::toPercentEncoding(Season)))) +
           QStringLiteral("?sort=anime_num_list_users&limit=") + QString::number(SeasonPageSize) +
           QStringLiteral("&offset=0&fields=") + SeasonFields;
}

bool TMALApi::Api_GetAnimeDetails(int AnimeID, TAnimeEntry& Out) {
    LastCommand = 51;
    if (!Api_GetPage(api(QStringLiteral("/anime/%1?fields=").arg(AnimeID)) + DetailsFields)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(mAuth->Response.Body.toUtf8());
    if (!doc.isObject()) {
        failFetch(QStringLiteral("Error in data response"));
        return false;
    }
    ParseAnimeEntry(QString::number(AnimeID), Out, doc.object(), true);
    return true;
}

QString TMALApi::TagsParameter(const QString& Tags) {
    // Tags are separated by "," only: a tag may hold blanks.
    QStringList kept;
    for (const QString& t : Tags.split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty()) kept << t.trimmed();
    return kept.join(QLatin1Char(','));
}

bool TMALApi::Api_UpdateAnimeTags(const QString& AnimeID, const QString& Tags) {
    LastCommand = 12;
    LastURL = entryPath("anime", AnimeID);
    return modify(LastURL, FormBody({{QStringLiteral("tags"), TagsParameter(Tags)}}), callPATCH,
                  QStringLiteral("Api_UpdateAnimeTags"));
}

bool TMALApi::Api_UpdateMangaTags(const QString& MangaID, const QString& Tags) {
    LastCommand = 22;
    LastURL = entryPath("manga", MangaID);
    return modify(LastURL, FormBody({{QStringLiteral("tags"), TagsParameter(Tags)}}), callPATCH,
                  QStringLiteral("Api_UpdateMangaTags"));
}
