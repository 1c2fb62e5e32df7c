/*
 * Plays a list service's OAuth sign-in and REST API on a FakeHttpServer for tests. The constructor
 * saves three environment variables and registers the routes. start() listens and points those
 * variables at this server, and the destructor restores or unsets them. The user's anime and manga
 * lists are kept as node-and-status items beside the search catalogues. Sign-in issues one-use
 * codes, then access and refresh tokens that every API route checks. Public switches such as
 * failPage, denySignIn or tokenAnswerOverride make particular answers fail or go wrong on purpose.
 */
#include "support/FakeListService.h"

#include <QDateTime>
#include <tuple>

#include "core/Settings.h"

#include <QJsonArray>
#include <algorithm>
#include <QRegularExpression>
#include <QUrl>

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

namespace {
// start() relies on this order: index 0 gets the sign-in base, 1 the API base and 2 the client id.
const char* const EnvNames[3] = {"SORVANE_MAL_AUTH_URL", "SORVANE_MAL_API_URL", "SORVANE_MAL_CLIENT_ID"};

// The message member is omitted when message is empty.
Response error(int status, const QString& error, const QString& message = {}) {
    QJsonObject o{{"error", error}};
    if (!message.isEmpty()) o.insert("message", message);
    return Response::json(status, o);
}

// What the service answers a request without a valid bearer token.
Response unauthorized() {
    Response r = error(401, "invalid_token");
    // The header names the same error as the JSON body.
    r.headers.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", "Bearer error=\"invalid_token\""));
    return r;
}

// A node without a numeric id gives 0.
int idOf(const QJsonObject& node) { return node.value("id").toInt(); }

// A node cut to the members "fields" names (a member with {sub-fields} counts by its name), with
// the id, title and main picture the service always sends.
QJsonObject withFields(const QJsonObject& node, const QString& fields) {
    QJsonObject out;
    for (const char* always : {"id", "title", "main_picture"})
        if (node.contains(always)) out.insert(always, node.value(always));
    QString plain = fields;
    // Brace groups are cut first, so "list_status{tags},mean" becomes "list_status,mean" and a
    // comma inside braces cannot split a name.
    plain.remove(QRegularExpression("\\{[^}]*\\}"));
    for (const QString& f : plain.split(',', Qt::SkipEmptyParts))
        if (node.contains(f.trimmed())) out.insert(f.trimmed(), node.value(f.trimmed()));
    return out;
}

// Whether "fields" asks for `member` with `sub` among its sub-fields ("list_status{tags}").
bool asksSubField(const QString& fields, const QString& member, const QString& sub) {
    // The member must start the string or follow a comma, so "my_list_status{tags}" does not count
    // for "list_status". "list_status{tags,comments}" captures "tags,comments", which splits into
    // the two names.
    const QRegularExpression re("(^|,)" + QRegularExpression::escape(member) + "\\{([^}]*)\\}");
    const QRegularExpressionMatch m = re.match(fields);
    return m.hasMatch() && m.captured(2).split(',').contains(sub);
}
} // namespace

FakeListService::FakeListService() {
    for (int i = 0; i < 3; ++i) savedEnv_[i] = qgetenv(EnvNames[i]);

    http_.route("GET", "/v1/oauth2/authorize", [this](const Request& r) { return authorize(r); });
    http_.route("POST", "/v1/oauth2/token", [this](const Request& r) { return token(r); });
    http_.route("GET", "/v2/users/{user}", [this](const Request& r) {
        if (!authorized(r)) return unauthorized();
        // Only the "@me" user is served; any other name gets 403.
        if (r.param("user") != "@me") return error(403, "forbidden");
        return Response::json(200, QJsonObject{{"id", 4242},
                                               {"name", "tester"},
                                               {"location", ""},
                                               {"joined_at", "2015-03-04T05:06:07+00:00"},
                                               {"time_zone", "Europe/Berlin"},
                                               {"is_supporter", false},
                                               {"anime_statistics", QJsonObject{{"num_items", anime_.size()}}}});
    });
    // The same listPage code serves both lists, and its answer passes through delayed().
    http_.route("GET", "/v2/users/{user}/animelist", [this](const Request& r) { return delayed(listPage(r, anime_)); });
    http_.route("GET", "/v2/users/{user}/mangalist", [this](const Request& r) { return delayed(listPage(r, manga_)); });
    http_.route("GET", "/v2/anime", [this](const Request& r) { return search(r, true); });
    http_.route("GET", "/v2/manga", [this](const Request& r) { return search(r, false); });
    http_.route("GET", "/v2/anime/season/{year}/{season}", [this](const Request& r) { return season(r); });
    http_.route("GET", "/v2/anime/{id}", [this](const Request& r) { return details(r); });
    http_.route("PATCH", "/v2/anime/{id}/my_list_status", [this](const Request& r) { return patch(r, anime_, true); });
    http_.route("PATCH", "/v2/manga/{id}/my_list_status", [this](const Request& r) { return patch(r, manga_, false); });
    http_.route("DELETE", "/v2/anime/{id}/my_list_status", [this](const Request& r) { return remove(r, anime_); });
    http_.route("DELETE", "/v2/manga/{id}/my_list_status", [this](const Request& r) { return remove(r, manga_); });
}

FakeListService::~FakeListService() {
    for (int i = 0; i < 3; ++i) {
        // A variable whose saved value is null is unset; every other variable gets its saved value
        // back.
        if (savedEnv_[i].isNull())
            qunsetenv(EnvNames[i]);
        else
            qputenv(EnvNames[i], savedEnv_[i]);
    }
}

bool FakeListService::start() {
    // The variables are set only after listen() succeeds, because the URLs carry the port it
    // chose.
    if (!http_.listen()) return false;
    qputenv(EnvNames[0], authBase().toUtf8());
    qputenv(EnvNames[1], apiBase().toUtf8());
    qputenv(EnvNames[2], ClientId);
    return true;
}

QString FakeListService::authBase() const { return http_.baseUrl() + "/v1/oauth2"; }
QString FakeListService::apiBase() const { return http_.baseUrl() + "/v2"; }

// Linear search by node id, returning the first match or -1.
int FakeListService::animeIndex(int id) const {
    for (int i = 0; i < anime_.size(); ++i)
        if (idOf(anime_[i].node) == id) return i;
    return -1;
}

int FakeListService::mangaIndex(int id) const {
    for (int i = 0; i < manga_.size(); ++i)
        if (idOf(manga_[i].node) == id) return i;
    return -1;
}

// An item with the same id is replaced in place and keeps its position; otherwise the item is
// appended.
void FakeListService::putAnime(const QJsonObject& node, const QJsonObject& status) {
    const int i = animeIndex(idOf(node));
    if (i >= 0)
        anime_[i] = {node, status};
    else
        anime_.append({node, status});
}

void FakeListService::putManga(const QJsonObject& node, const QJsonObject& status) {
    const int i = mangaIndex(idOf(node));
    if (i >= 0)
        manga_[i] = {node, status};
    else
        manga_.append({node, status});
}

void FakeListService::removeAnime(int id) {
    const int i = animeIndex(id);
    if (i >= 0) anime_.removeAt(i);
}

// An empty object when the id is not on the list.
QJsonObject FakeListService::animeStatus(int id) const {
    const int i = animeIndex(id);
    return i < 0 ? QJsonObject() : anime_[i].status;
}

QJsonObject FakeListService::mangaStatus(int id) const {
    const int i = mangaIndex(id);
    return i < 0 ? QJsonObject() : manga_[i].status;
}

// Builds a full node with fixed values in which only id and title vary. The picture names end in
// the id, and in the id followed by "l" for the large one. The alternative titles and synopsis are
// built from the title.
QJsonObject FakeListService::animeNode(int id, const QString& title) {
    return QJsonObject{
        {"id", id},
        {"title", title},
        {"main_picture", QJsonObject{{"medium", QString("https://cdn.example/images/anime/%1.jpg").arg(id)},
                                     {"large", QString("https://cdn.example/images/anime/%1l.jpg").arg(id)}}},
        {"alternative_titles",
         QJsonObject{{"synonyms", QJsonArray{title + " TV", "Short, Title"}}, {"en", title + " (en)"}, {"ja", "タイトル"}}},
        {"start_date", "2019-04-06"},
        {"end_date", "2019-06-29"},
        {"synopsis", "A story about " + title + "."},
        {"mean", 7.85},
        {"rank", 812},
        {"popularity", 455},
        {"num_list_users", 512345},
        {"num_scoring_users", 301234},
        {"nsfw", "white"},
        {"genres", QJsonArray{QJsonObject{{"id", 1}, {"name", "Action"}}, QJsonObject{{"id", 10}, {"name", "Fantasy"}}}},
        {"created_at", "2018-11-20T10:12:13+00:00"},
        {"updated_at", "2024-02-01T08:00:00+00:00"},
        {"media_type", "tv"},
        {"status", "finished_airing"},
        {"num_episodes", 12},
        {"start_season", QJsonObject{{"year", 2019}, {"season", "spring"}}},
        {"broadcast", QJsonObject{{"day_of_the_week", "saturday"}, {"start_time", "23:30"}}},
        {"source", "manga"},
        {"average_episode_duration", 1440},
        {"rating", "pg_13"},
        {"studios", QJsonArray{QJsonObject{{"id", 7}, {"name", "Studio A"}}}}};
}

// All other members are fixed, and the counters are zero.
QJsonObject FakeListService::animeListStatus(const QString& status, int watched, int score) {
    return QJsonObject{{"status", status},
                       {"score", score},
                       {"num_episodes_watched", watched},
                       {"is_rewatching", false},
                       {"updated_at", "2024-03-01T12:00:00+00:00"},
                       {"start_date", "2024-01-05"},
                       {"priority", 0},
                       {"num_times_rewatched", 0},
                       {"rewatch_value", 0},
                       {"tags", QJsonArray()},
                       {"comments", ""}};
}

QJsonObject FakeListService::mangaNode(int id, const QString& title) {
    return QJsonObject{
        {"id", id},
        {"title", title},
        {"main_picture", QJsonObject{{"medium", QString("https://cdn.example/images/manga/%1.jpg").arg(id)},
                                     {"large", QString("https://cdn.example/images/manga/%1l.jpg").arg(id)}}},
        {"alternative_titles", QJsonObject{{"synonyms", QJsonArray()}, {"en", title}, {"ja", ""}}},
        {"start_date", "2010-09"},
        {"media_type", "manga"},
        {"status", "currently_publishing"},
        {"num_volumes", 0},
        {"num_chapters", 0},
        {"authors", QJsonArray{QJsonObject{{"node", QJsonObject{{"id", 1868}, {"first_name", "Ken"}, {"last_name", "Mori"}}},
                                           {"role", "Story & Art"}}}}};
}

QJsonObject FakeListService::mangaListStatus(const QString& status, int chapters, int volumes) {
    return QJsonObject{{"status", status},
                       {"is_rereading", false},
                       {"num_volumes_read", volumes},
                       {"num_chapters_read", chapters},
                       {"score", 0},
                       {"updated_at", "2024-03-01T12:00:00+00:00"},
                       {"priority", 0},
                       {"num_times_reread", 0},
                       {"reread_value", 0},
                       {"tags", QJsonArray()},
                       {"comments", ""}};
}

// Returns 400 unless response_type is "code", client_id equals ClientId and a redirect_uri is
// given. After that, only the plain challenge method with a 43 to 128 character challenge is
// accepted.
Response FakeListService::authorize(const Request& r) {
    const QString redirect = r.queryValue("redirect_uri");
    if (r.queryValue("response_type") != "code" || r.queryValue("client_id") != ClientId || redirect.isEmpty())
        return error(400, "invalid_request", "bad authorization request");
    const QString challenge = r.queryValue("code_challenge");
    if (r.queryValue("code_challenge_method") != "plain" || challenge.size() < 43 || challenge.size() > 128)
        return error(400, "invalid_request", "bad code challenge");
    // The challenge and state are stored even when the sign-in is then denied.
    lastCodeChallenge = challenge;
    lastState = r.queryValue("state");
    QUrlQuery answer;
    if (denySignIn) {
        answer.addQueryItem("error", "access_denied");
        answer.addQueryItem("message", "The user denied the request");
    } else {
        // Codes hold characters that must be percent-encoded in a query.
        const QString code = QString("def50200+/%1=").arg(++serial_);
        // The code maps to its challenge and redirect URI so token() can check both. serial_ also
        // numbers tokens, so no code or token repeats a number within one fake.
        codes_.insert(code, {challenge, redirect});
        answer.addQueryItem("code", QString::fromLatin1(QUrl::toPercentEncoding(code)));
    }
    answer.addQueryItem("state", QString::fromLatin1(QUrl::toPercentEncoding(lastState)));
    // The answer is a 302 to the redirect URI, carrying the code or the error, together with the
    // state, in its query.
    return Response::redirect((redirect + "?" + answer.query(QUrl::FullyEncoded)).toUtf8());
}

Response FakeListService::issueTokens() {
    // The override replaces the whole answer with that text as HTML, and no tokens are issued.
    if (!tokenAnswerOverride.isEmpty()) return Response::text(200, tokenAnswerOverride, "text/html");
    ++serial_;
    // serial_ is incremented once per issue, so the access and refresh tokens of one answer share
    // a number, for example access-3-… and refresh-3-….
    const QString access = QString("access-%1-eyJ0eXAiOiJKV1Qi").arg(serial_);
    const QString refresh = QString("refresh-%1-def502").arg(serial_);
    // Access tokens are never removed from the valid set, so every issued one keeps working.
    // Refresh tokens are removed when used, in token().
    validAccess_.insert(access);
    validRefresh_.insert(refresh);
    issuedAccessTokens.append(access);
    return Response::json(200, QJsonObject{{"token_type", "Bearer"},
                                           {"expires_in", expiresIn},
                                           {"access_token", access},
                                           {"refresh_token", refresh}});
}

// Issues a working pair even while tokenAnswerOverride is set, by clearing it for the call and
// restoring it afterwards, then reads both tokens from the JSON body.
std::pair<QString, QString> FakeListService::grantTokens() {
    const QByteArray saved = tokenAnswerOverride;
    tokenAnswerOverride.clear();
    const QJsonObject o = QJsonDocument::fromJson(issueTokens().body).object();
    tokenAnswerOverride = saved;
    return {o.value("access_token").toString(), o.value("refresh_token").toString()};
}

// Writes the pair into the program's settings as if the user had signed in, with the expiry 100000
// seconds after now.
void FakeListService::storeGrantedTokens() {
    std::tie(Sys_AccessToken, Sys_RefToken) = grantTokens();
    Sys_AccTokenLastRef = QDateTime::currentSecsSinceEpoch();
    Sys_AccTokenExpires = Sys_AccTokenLastRef + 100000;
}

Response FakeListService::token(const Request& r) {
    // Both grant types need a form body and the right client id; the remaining checks depend on
    // grant_type.
    if (!r.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return error(400, "invalid_request", "form body expected");
    if (r.formValue("client_id") != ClientId) return error(401, "invalid_client", "unknown client");
    const QString grant = r.formValue("grant_type");
    if (grant == "authorization_code") {
        const QString code = r.formValue("code");
        const auto it = codes_.constFind(code);
        if (it == codes_.constEnd()) return error(400, "invalid_grant", "Authorization code is invalid");
        // Plain PKCE: the verifier is the challenge itself.
        if (r.formValue("code_verifier") != it->challenge)
            return error(400, "invalid_grant", "Failed to verify code_verifier");
        if (r.formValue("redirect_uri") != it->redirectUri)
            return error(400, "invalid_grant", "redirect_uri does not match");
        // The code is spent only after the verifier and redirect URI have matched, so a failed
        // exchange leaves it usable.
        codes_.remove(code);
        return issueTokens();
    }
    if (grant == "refresh_token") {
        const QString refresh = r.formValue("refresh_token");
        // QSet::remove reports whether the token was present, so each refresh token works once and
        // is spent by a successful exchange.
        if (!validRefresh_.remove(refresh)) return error(400, "invalid_grant", "Refresh token is invalid");
        return issueTokens();
    }
    return error(400, "unsupported_grant_type");
}

bool FakeListService::authorized(const Request& r) const {
    const QByteArray h = r.header("Authorization");
    // The header must start with exactly "Bearer " followed by an access token that this fake
    // issued.
    return h.startsWith("Bearer ") && validAccess_.contains(QString::fromUtf8(h.mid(7)));
}

Response FakeListService::listPage(const Request& r, const QList<Item>& items) {
    if (!authorized(r)) return unauthorized();
    if (r.param("user") != "@me") return error(403, "forbidden");
    bool ok = false;
    const int requested = r.queryValue("limit").toInt(&ok);
    // limit must parse and lie between 1 and 1000; the page is then cut to pageSize items at most.
    if (!ok || requested < 1 || requested > 1000) return error(400, "invalid_parameters", "limit is invalid");
    // The reference names a Boolean: "true" or "false".
    if (r.query.hasQueryItem("nsfw") && r.queryValue("nsfw") != "true" && r.queryValue("nsfw") != "false")
        return error(400, "invalid_parameters", "nsfw is invalid");
    const int limit = qMin(requested, pageSize);
    const int offset = qMax(0, r.queryValue("offset").toInt());
    // Pages count from 1. With limit 100, offset 0 is page 1 and offset 250 is page 3; failPage,
    // garbagePage and noDataPage compare against this number.
    const int page = offset / limit + 1;
    if (page == failPage) return error(500, "internal_error", failMessage);
    if (page == garbagePage) return Response::text(200, "<html><body>Maintenance</body></html>", "text/html");
    if (page == noDataPage) return Response::json(200, QJsonObject{{"paging", QJsonObject()}});

    // This is a plain substring test, so any fields value containing my_list_status adds the
    // status inside the node.
    const bool withStatus = r.queryValue("fields").contains("my_list_status");
    // The entry's own list status holds its tags only when the request asks for them.
    const bool withTags = asksSubField(r.queryValue("fields"), "list_status", "tags");
    QJsonArray data;
    for (int i = offset; i < qMin<int>(items.size(), offset + limit); ++i) {
        QJsonObject node = items[i].node;
        if (withStatus) node.insert("my_list_status", items[i].status);
        QJsonObject listStatus = items[i].status;
        if (!withTags) listStatus.remove("tags");
        data.append(QJsonObject{{"node", node}, {"list_status", listStatus}});
    }
    // With nodeWithoutId set, every page gets one extra entry without an id after its items.
    if (nodeWithoutId) data.append(QJsonObject{{"node", QJsonObject{{"title", "No id"}}}, {"list_status", QJsonObject()}});

    QJsonObject paging;
    // r.path.mid(3) drops the leading "/v2", which apiBase() already ends with. nextBaseOverride
    // lets the paging links point at another base.
    const QString base = (nextBaseOverride.isEmpty() ? apiBase() : nextBaseOverride) + r.path.mid(3);
    auto link = [&](int at) {
        QUrlQuery q;
        q.addQueryItem("offset", QString::number(at));
        q.addQueryItem("limit", QString::number(limit));
        q.addQueryItem("fields", r.query.queryItemValue("fields", QUrl::PrettyDecoded));
        q.addQueryItem("nsfw", r.queryValue("nsfw"));
        return base + "?" + q.query(QUrl::FullyEncoded);
    };
    // previous never drops below offset 0, and next appears only while items remain. For example,
    // 250 items, limit 100 and offset 200 give previous at offset 100 and no next.
    if (offset > 0) paging.insert("previous", link(qMax(0, offset - limit)));
    if (offset + limit < items.size()) paging.insert("next", link(offset + limit));
    return Response::json(200, QJsonObject{{"data", data}, {"paging", paging}});
}

// The title search as the public reference describes it: "q" of at least 3 characters, "limit"
// 1 to 100 (default 100), "offset", the node's "id" and "title" always and its other members only
// when "fields" names them; "paging" links to the neighbouring pages. A title matches when each
// word of the query is part of its title or of one of its alternative titles, case ignored.
Response FakeListService::search(const Request& r, bool anime) {
    if (!authorized(r)) return unauthorized();
    const QString q = r.queryValue("q");
    if (q.size() < 3) return error(400, "bad_request", "invalid q");
    bool ok = true;
    // ok starts true, so a missing limit or offset counts as valid and takes its default.
    const int limit = r.query.hasQueryItem("limit") ? r.queryValue("limit").toInt(&ok) : 100;
    if (!ok || limit < 1 || limit > 100) return error(400, "bad_request", "invalid limit");
    const int offset = r.query.hasQueryItem("offset") ? r.queryValue("offset").toInt(&ok) : 0;
    if (!ok || offset < 0) return error(400, "bad_request", "invalid offset");

    // Catalogue titles come before list entries, and `seen` keeps only the first node per id, so a
    // catalogue entry hides a list entry with the same id.
    QList<QJsonObject> titles = anime ? catalogueAnime_ : catalogueManga_;
    for (const Item& i : anime ? anime_ : manga_) titles.append(i.node);
    const auto matches = [&q](const QJsonObject& node) {
        QStringList names{node.value("title").toString()};
        const QJsonObject alt = node.value("alternative_titles").toObject();
        names << alt.value("en").toString() << alt.value("ja").toString();
        for (const QJsonValue s : alt.value("synonyms").toArray()) names << s.toString();
        // Each word must occur within a single name; joining the names with newlines keeps a word
        // from matching across two of them.
        const QString all = names.join('\n');
        for (const QString& word : q.split(' ', Qt::SkipEmptyParts))
            if (!all.contains(word, Qt::CaseInsensitive)) return false;
        return true;
    };
    const QStringList fields = r.queryValue("fields").split(',', Qt::SkipEmptyParts);
    QList<QJsonObject> found;
    QSet<int> seen;
    for (const QJsonObject& node : titles)
        if (matches(node) && !seen.contains(idOf(node))) {
            seen.insert(idOf(node));
            found.append(node);
        }
    QJsonArray data;
    for (int i = offset; i < qMin<int>(found.size(), offset + limit); ++i) {
        // Only id, title and the members named in fields are copied. Unlike withFields(), brace
        // groups are not removed, so "list_status{tags}" names nothing.
        QJsonObject node{{"id", found[i].value("id")}, {"title", found[i].value("title")}};
        for (const QString& f : fields)
            if (found[i].contains(f.trimmed())) node.insert(f.trimmed(), found[i].value(f.trimmed()));
        data.append(QJsonObject{{"node", node}});
    }
    QJsonObject paging;
    auto link = [&](int at) {
        QUrlQuery next = r.query;
        next.removeAllQueryItems("offset");
        next.addQueryItem("offset", QString::number(at));
        // The request's other query items are kept, and only offset is replaced.
        return apiBase() + r.path.mid(3) + "?" + next.query(QUrl::FullyEncoded);
    };
    if (offset > 0) paging.insert("previous", link(qMax(0, offset - limit)));
    if (offset + limit < found.size()) paging.insert("next", link(offset + limit));
    return Response::json(200, QJsonObject{{"data", data}, {"paging", paging}});
}

Response FakeListService::patch(const Request& r, QList<Item>& items, bool anime) {
    if (!authorized(r)) return unauthorized();
    if (!r.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return error(400, "invalid_request", "form body expected");
    // A non-numeric id gives 0.
    const int id = r.param("id").toInt();
    int i = -1;
    // If several items share the id, the last one is updated.
    for (int k = 0; k < items.size(); ++k)
        if (idOf(items[k].node) == id) i = k;
    if (i < 0) {
        // An id that is not on the list is added with an "Added" node and an empty status before
        // the form is applied.
        items.append({anime ? animeNode(id, "Added") : mangaNode(id, "Added"), QJsonObject()});
        i = int(items.size()) - 1;
    }
    QJsonObject status = items[i].status;
    const QUrlQuery form = r.form();
    const QStringList ints = anime ? QStringList{"score", "num_watched_episodes"}
                                   : QStringList{"score", "num_volumes_read", "num_chapters_read"};
    for (const auto& [name, raw] : form.queryItems(QUrl::FullyDecoded)) {
        // The request names the watched episodes "num_watched_episodes"; answers call it
        // "num_episodes_watched".
        const QString key = name == "num_watched_episodes" ? "num_episodes_watched" : name;
        if (name == "tags") {
            // The service takes the tags comma-separated and answers them as an array.
            QJsonArray tags;
            for (const QString& t : raw.split(',', Qt::SkipEmptyParts))
                if (!t.trimmed().isEmpty()) tags.append(t.trimmed());
            status.insert("tags", tags);
        } else if (name == "status") {
            // An empty status value leaves the current status unchanged.
            if (!raw.isEmpty()) status.insert(key, raw);
        } else if (name == "is_rewatching" || name == "is_rereading") {
            status.insert(key, raw == "true");
        } else if (ints.contains(name)) {
            // Text that is not a number is stored as 0.
            status.insert(key, raw.toInt());
        } else {
            // Any other field is stored as text under its own name.
            status.insert(key, raw);
        }
    }
    // updated_at is set after the loop, so it overrides any value sent in the form.
    status.insert("updated_at", "2024-06-01T00:00:00+00:00");
    items[i].status = status;
    return Response::json(200, status);
}

Response FakeListService::remove(const Request& r, QList<Item>& items) {
    if (!authorized(r)) return unauthorized();
    const int id = r.param("id").toInt();
    for (int k = 0; k < items.size(); ++k) {
        if (idOf(items[k].node) == id) {
            items.removeAt(k);
            // Success answers with the text "[]" as JSON; an id not on the list gets 404.
            return Response::text(200, "[]", "application/json; charset=utf-8");
        }
    }
    return error(404, "not_found");
}

// Catalogue titles come first, followed by list entries whose ids the catalogue lacks.
QList<QJsonObject> FakeListService::allAnime() const {
    QList<QJsonObject> titles = catalogueAnime_;
    QSet<int> seen;
    for (const QJsonObject& n : titles) seen.insert(idOf(n));
    for (const Item& i : anime_)
        if (!seen.contains(idOf(i.node))) titles.append(i.node);
    return titles;
}

// The season's anime as the public reference describes the call: "sort" anime_score or
// anime_num_list_users (none: as listed), "limit" 1 to 500 (default 100), "offset"; the root
// names the season; "paging.next" links to the next page.
Response FakeListService::season(const Request& r) {
    if (!authorized(r)) return unauthorized();
    bool ok = false;
    const int year = r.param("year").toInt(&ok);
    const QString name = r.param("season");
    if (!ok || !QStringList{"winter", "spring", "summer", "fall"}.contains(name))
        return error(400, "bad_request", "invalid season");
    const int requested = r.query.hasQueryItem("limit") ? r.queryValue("limit").toInt(&ok) : 100;
    if (!ok || requested < 1 || requested > 500) return error(400, "bad_request", "invalid limit");
    // The limit is checked against 500 first and only then cut to pageSize.
    const int limit = qMin(requested, pageSize);
    const int offset = r.query.hasQueryItem("offset") ? r.queryValue("offset").toInt(&ok) : 0;
    if (!ok || offset < 0) return error(400, "bad_request", "invalid offset");
    const QString sort = r.queryValue("sort");
    if (!sort.isEmpty() && sort != "anime_score" && sort != "anime_num_list_users")
        return error(400, "bad_request", "invalid sort");

    QList<QJsonObject> found;
    for (const QJsonObject& n : allAnime()) {
        const QJsonObject s = n.value("start_season").toObject();
        if (s.value("year").toInt() == year && s.value("season").toString() == name) found.append(n);
    }
    // Without sort the key is unused, and the titles keep the order of allAnime().
    const QString key = sort == "anime_score" ? "mean" : "num_list_users";
    if (!sort.isEmpty())
        std::stable_sort(found.begin(), found.end(), [&key](const QJsonObject& a, const QJsonObject& b) {
            return a.value(key).toDouble() > b.value(key).toDouble();
        });
    QJsonArray data;
    for (int i = offset; i < qMin<int>(found.size(), offset + limit); ++i)
        data.append(QJsonObject{{"node", withFields(found[i], r.queryValue("fields"))}});
    QJsonObject paging;
    // Only a next link is built; this answer has no previous link.
    if (offset + limit < found.size()) {
        QUrlQuery next = r.query;
        next.removeAllQueryItems("offset");
        next.addQueryItem("offset", QString::number(offset + limit));
        paging.insert("next", apiBase() + r.path.mid(3) + "?" + next.query(QUrl::FullyEncoded));
    }
    return Response::json(200, QJsonObject{{"data", data},
                                           {"paging", paging},
                                           {"season", QJsonObject{{"year", year}, {"season", name}}}});
}

Response FakeListService::details(const Request& r) {
    if (!authorized(r)) return unauthorized();
    bool ok = false;
    const int id = r.param("id").toInt(&ok);
    if (!ok) return error(400, "bad_request", "invalid id");
    for (const QJsonObject& n : allAnime()) {
        if (idOf(n) != id) continue;
        QJsonObject node = withFields(n, r.queryValue("fields"));
        const int i = animeIndex(id);
        // my_list_status is added only when the title is on the user's list and fields mentions
        // it.
        if (i >= 0 && r.queryValue("fields").contains("my_list_status"))
            node.insert("my_list_status", anime_[i].status);
        return Response::json(200, node);
    }
    return error(404, "not_found");
}
