/*
 * Fakes the service's OAuth 1.0a token endpoints, authorization pages and posting endpoint on a
 * local FakeHttpServer. The constructor saves four environment variables and routes each path to a
 * handler. start listens and points those variables at the server and at the fixed consumer
 * credentials, and the destructor restores them. Each signed handler first checks for a forced
 * failure, then calls verify, which rebuilds the HMAC-SHA1 signature from the request and the
 * secret of the token it names. Request and access secrets sit in two hashes filled by
 * requestToken and grantAccess, and public fields let a test see what was issued and posted, or
 * force answers.
 */
#include "support/FakeTwitterService.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

const char* const EnvNames[4] = {"SORVANE_TWITTER_API_URL", "SORVANE_TWITTER_WEB_URL",
                                 "SORVANE_TWITTER_CONSUMER_KEY", "SORVANE_TWITTER_CONSUMER_SECRET"};

// RFC 3986 encoding of the UTF-8 bytes (unreserved characters kept, upper-case hexadecimal).
QByteArray enc(const QString& s) {
    return s.toUtf8().toPercentEncoding();
}

// Decodes percent escapes only; a '+' stays as it is.
QString decoded(const QString& s) {
    return QUrl::fromPercentEncoding(s.toUtf8());
}

// The Authorization header's parameters (name="value", separated by commas and blanks), decoded.
bool parseAuthorization(const QByteArray& header, QHash<QString, QString>& out) {
    // Only the OAuth scheme is accepted, and one malformed part rejects the whole header. A name
    // given twice keeps its last value.
    if (!header.startsWith("OAuth ")) return false;
    for (const QByteArray& part : header.mid(6).split(',')) {
        const QByteArray p = part.trimmed();
        const qsizetype eq = p.indexOf('=');
        // Each part must be name="value" with a name that is not empty. For a="xy", eq is 1 and
        // the value is mid(3, 2), which is "xy"; a="" gives an empty value.
        if (eq <= 0 || p.size() < eq + 3 || p[eq + 1] != '"' || !p.endsWith('"')) return false;
        out.insert(QString::fromLatin1(p.left(eq)),
                   decoded(QString::fromLatin1(p.mid(eq + 2, p.size() - eq - 3))));
    }
    return true;
}

// The form body's pairs, decoded ("+" is a blank).
QList<std::pair<QString, QString>> formPairs(const QByteArray& body) {
    QList<std::pair<QString, QString>> out;
    for (const QByteArray& item : body.split('&')) {
        if (item.isEmpty()) continue;
        QByteArray i = item;
        // '+' becomes a blank before percent-decoding, so an encoded "%2B" still comes out as a
        // literal '+'.
        i.replace('+', ' ');
        const qsizetype eq = i.indexOf('=');
        const QByteArray name = eq < 0 ? i : i.left(eq);
        // An item without '=' gives a name with an empty value.
        const QByteArray value = eq < 0 ? QByteArray() : i.mid(eq + 1);
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

} // namespace

FakeTwitterService::FakeTwitterService() {
    for (int i = 0; i < 4; ++i)
        savedEnv_[i] = qgetenv(EnvNames[i]);
    // Both token steps take POST only, as the service documents them.
    http_.route("POST", "/oauth/request_token", [this](const auto& r) { return requestToken(r); });
    http_.route("POST", "/oauth/access_token", [this](const auto& r) { return accessToken(r); });
    http_.route("POST", "/2/tweets", [this](const auto& r) { return tweet(r); });
    http_.route("GET", "/oauth/authorize", [this](const auto& r) { return authorizePage(r); });
    http_.route("POST", "/oauth/authorize", [this](const auto& r) { return authorizeForm(r); });
}

FakeTwitterService::~FakeTwitterService() {
    for (int i = 0; i < 4; ++i) {
        // Unset variables are removed again, and set ones get back their old value.
        if (savedEnv_[i].isNull())
            qunsetenv(EnvNames[i]);
        else
            qputenv(EnvNames[i], savedEnv_[i]);
    }
}

bool FakeTwitterService::start() {
    if (!http_.listen()) return false;
    // The variables are set only after listening succeeds, so a failed start leaves the program's
    // endpoints untouched. Both the API and web URLs go to the same server.
    qputenv(EnvNames[0], http_.baseUrl().toUtf8());
    qputenv(EnvNames[1], http_.baseUrl().toUtf8());
    qputenv(EnvNames[2], ConsumerKey);
    qputenv(EnvNames[3], ConsumerSecret);
    return true;
}

std::pair<QString, QString> FakeTwitterService::grantAccess() {
    // The same counter as request tokens, so every token and secret issued is distinct. The user
    // id in the token ties it to the fake account.
    ++serial_;
    const QString token = userId + QStringLiteral("-AccessToken") + QString::number(serial_);
    const QString secret = QStringLiteral("AccessSecret") + QString::number(serial_);
    accessSecrets_.insert(token, secret);
    lastAccessToken = token;
    lastAccessSecret = secret;
    return {token, secret};
}

QString FakeTwitterService::verify(const FakeHttpServer::Request& r, QHash<QString, QString>& oauth,
                                   QString& tokenSecret) {
    if (!parseAuthorization(r.header("Authorization"), oauth))
        return QStringLiteral("no OAuth Authorization header");
    if (oauth.value("oauth_consumer_key") != QLatin1String(ConsumerKey))
        return QStringLiteral("unknown consumer key");
    if (oauth.value("oauth_signature_method") != QLatin1String("HMAC-SHA1"))
        return QStringLiteral("signature method");
    if (oauth.contains("oauth_version") && oauth.value("oauth_version") != QLatin1String("1.0"))
        return QStringLiteral("version");
    const qint64 stamp = oauth.value("oauth_timestamp").toLongLong();
    // Accepts a clock difference of up to 300 seconds either way: a stamp 350 seconds old is
    // refused.
    if (qAbs(QDateTime::currentSecsSinceEpoch() - stamp) > 300)
        return QStringLiteral("timestamp out of range");
    const QString nonce = oauth.value("oauth_nonce");
    // The nonce counts as used only together with its timestamp, and it is recorded only after the
    // signature checks out. A refused request therefore does not use up its nonce.
    if (nonce.isEmpty() || nonces_.contains(nonce + oauth.value("oauth_timestamp")))
        return QStringLiteral("nonce reused");

    // Every parameter but the signature (and realm): header, query and form body.
    QList<std::pair<QByteArray, QByteArray>> params;
    for (auto it = oauth.cbegin(); it != oauth.cend(); ++it)
        if (it.key() != QLatin1String("oauth_signature") && it.key() != QLatin1String("realm"))
            params.append({enc(it.key()), enc(it.value())});
    // Query and form values are gathered decoded and then encoded again, which gives the same
    // encoding as the client's signature base.
    for (const auto& [name, value] : r.query.queryItems(QUrl::FullyDecoded))
        params.append({enc(name), enc(value)});
    if (r.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        for (const auto& [name, value] : formPairs(r.body))
            params.append({enc(name), enc(value)});
    // Sorting the encoded pairs orders by name and then by value, so repeated names are ordered by
    // value.
    std::sort(params.begin(), params.end());
    QByteArray normalized;
    for (const auto& [name, value] : params) {
        if (!normalized.isEmpty()) normalized += '&';
        normalized += name + '=' + value;
    }
    // The base is method, URL and parameter string, each percent-encoded and joined by '&'. The
    // URL is the server's base URL plus the path, without the query.
    const QByteArray base =
        r.method + '&' + enc(http_.baseUrl() + r.path) + '&' + normalized.toPercentEncoding();

    tokenSecret.clear();
    const QString token = oauth.value("oauth_token");
    if (!token.isEmpty()) {
        // Request secrets are searched first, then access secrets. A token in neither set is
        // refused before any signature is computed.
        if (requestSecrets_.contains(token))
            tokenSecret = requestSecrets_.value(token);
        else if (accessSecrets_.contains(token))
            tokenSecret = accessSecrets_.value(token);
        else
            return QStringLiteral("unknown token");
    }
    // With no token, the token secret is empty, so the key is just the encoded consumer secret
    // followed by '&'.
    const QByteArray key = enc(QLatin1String(ConsumerSecret)) + '&' + enc(tokenSecret);
    const QByteArray expected =
        QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
    if (oauth.value("oauth_signature").toLatin1() != expected) return QStringLiteral("signature mismatch");
    nonces_.insert(nonce + oauth.value("oauth_timestamp"));
    return {};
}

FakeHttpServer::Response FakeTwitterService::refuse(const QString& reason) {
    rejections.append(reason);
    // Every refusal gets the same 401 body, so tests tell the causes apart through rejections.
    return FakeHttpServer::Response::text(401, "Could not authenticate you.");
}

bool FakeTwitterService::faulted(const QString& path, FakeHttpServer::Response& out) const {
    // failWith is keyed by path, and the value it gives is the status code returned.
    if (!failWith.contains(path)) return false;
    out = FakeHttpServer::Response::text(failWith.value(path), "Something went wrong.");
    return true;
}

FakeHttpServer::Response FakeTwitterService::requestToken(const FakeHttpServer::Request& r) {
    FakeHttpServer::Response fault;
    // A forced failure comes before any signature check, so it answers even a badly signed
    // request.
    if (faulted(r.path, fault)) return fault;
    QHash<QString, QString> oauth;
    QString secret;
    if (const QString why = verify(r, oauth, secret); !why.isEmpty()) return refuse(why);
    // Only out-of-band (PIN) authorization is accepted, and a request for a request token must not
    // carry a token.
    if (oauth.value("oauth_callback") != QLatin1String("oob"))
        return refuse(QStringLiteral("callback not oob"));
    if (!oauth.value("oauth_token").isEmpty()) return refuse(QStringLiteral("token on a request-token call"));
    // The override answers only after verification passes, and it issues no token.
    if (answerOverride.contains(r.path))
        return FakeHttpServer::Response::text(200, answerOverride.value(r.path));
    ++serial_;
    ++requestTokensIssued;
    const QString token = QStringLiteral("RequestToken-") + QString::number(serial_);
    const QString tokenSecret = QStringLiteral("RequestSecret") + QString::number(serial_);
    requestSecrets_.insert(token, tokenSecret);
    lastRequestToken = token;
    // The token and secret are form-encoded, but the content type is text/html.
    return FakeHttpServer::Response::text(200,
                                          ("oauth_token=" + enc(token) + "&oauth_token_secret=" +
                                           enc(tokenSecret) + "&oauth_callback_confirmed=true"),
                                          "text/html; charset=utf-8");
}

FakeHttpServer::Response FakeTwitterService::accessToken(const FakeHttpServer::Request& r) {
    FakeHttpServer::Response fault;
    if (faulted(r.path, fault)) return fault;
    QHash<QString, QString> oauth;
    QString secret;
    if (const QString why = verify(r, oauth, secret); !why.isEmpty()) return refuse(why);
    QHash<QString, QString> form;
    for (const auto& [name, value] : formPairs(r.body))
        form.insert(name, value);
    // xAuth exchanges the account's user name and password directly; no request token or verifier
    // is involved.
    if (form.contains("x_auth_mode")) { // xAuth
        if (form.value("x_auth_mode") != QLatin1String("client_auth"))
            return refuse(QStringLiteral("x_auth_mode"));
        if (form.value("x_auth_username") != webUser || form.value("x_auth_password") != webPassword)
            return refuse(QStringLiteral("wrong user name or password"));
    } else {
        const QString token = oauth.value("oauth_token");
        // The token must still be unused. Since verify already matched its secret, any token that
        // is not a request token here must be an access token.
        if (!requestSecrets_.contains(token)) return refuse(QStringLiteral("not a request token"));
        if (oauth.value("oauth_verifier") != pin) return refuse(QStringLiteral("wrong verifier"));
        requestSecrets_.remove(token); // a request token is good for one exchange
    }
    if (answerOverride.contains(r.path))
        return FakeHttpServer::Response::text(200, answerOverride.value(r.path));
    // Both branches end in a new access token, which tweet accepts from then on.
    const auto [token, tokenSecret] = grantAccess();
    return FakeHttpServer::Response::text(200,
                                          "oauth_token=" + enc(token) +
                                              "&oauth_token_secret=" + enc(tokenSecret) +
                                              "&user_id=" + enc(userId) + "&screen_name=" + enc(screenName),
                                          "text/html; charset=utf-8");
}

FakeHttpServer::Response FakeTwitterService::problem(int status, const QString& title, const QString& detail) {
    // Builds a JSON problem body with title, detail, type and status, in the shape the posting
    // endpoint uses for errors.
    return FakeHttpServer::Response::json(
        status, QJsonObject{{"title", title}, {"detail", detail}, {"type", "about:blank"}, {"status", status}});
}

FakeHttpServer::Response FakeTwitterService::tweet(const FakeHttpServer::Request& r) {
    FakeHttpServer::Response fault;
    if (faulted(r.path, fault)) return fault;
    QHash<QString, QString> oauth;
    QString secret;
    QString why = verify(r, oauth, secret);
    // A request token signs correctly but cannot post; only tokens from grantAccess can.
    if (why.isEmpty() && !accessSecrets_.contains(oauth.value("oauth_token"))) why = QStringLiteral("not an access token");
    if (!why.isEmpty()) {
        rejections.append(why);
        return problem(401, "Unauthorized", "Unauthorized");
    }
    const QJsonValue text = QJsonDocument::fromJson(r.body).object().value("text");
    // The body must be JSON with a string "text"; anything else gets a 400.
    if (!r.header("Content-Type").startsWith("application/json") || !text.isString())
        return problem(400, "Invalid Request", "One or more parameters to your request was invalid.");
    // Duplicates are checked only against the most recent post, so A, B, A is accepted.
    if (!statuses.isEmpty() && statuses.last() == text.toString())
        return problem(403, "Forbidden", "You are not allowed to create a Tweet with duplicate content.");
    statuses.append(text.toString());
    auto answer = FakeHttpServer::Response::json(
        201, QJsonObject{{"data", QJsonObject{{"id", QString::number(statuses.size())}, {"text", text}}}});
    // postDelayMs lets a test hold back the answer, for example to see the program while it waits.
    answer.delayMs = postDelayMs;
    return answer;
}

FakeHttpServer::Response FakeTwitterService::authorizePage(const FakeHttpServer::Request& r) {
    FakeHttpServer::Response fault;
    if (faulted(r.path, fault)) return fault;
    // Only a live request token opens the page, and a token already exchanged is refused.
    if (!requestSecrets_.contains(r.queryValue("oauth_token")))
        return FakeHttpServer::Response::text(403, "<html><body>Invalid request token.</body></html>",
                                              "text/html");
    // The page carries the authenticity token and the session cookie that authorizeForm requires
    // back.
    FakeHttpServer::Response page = FakeHttpServer::Response::text(
        200,
        "<html><head><script>twttr.form_authenticity_token = 'AuthTok3n';</script></head>"
        "<body><form action=\"/oauth/authorize\" method=\"post\"></form></body></html>",
        "text/html; charset=utf-8");
    page.headers.append({QByteArray("Set-Cookie"), QByteArray("_twitter_sess=Sess1on; Path=/")});
    page.headers.append({QByteArray("Set-Cookie"), QByteArray("guest_id=v1%3A42; Path=/")});
    return page;
}

FakeHttpServer::Response FakeTwitterService::authorizeForm(const FakeHttpServer::Request& r) {
    QHash<QString, QString> form;
    for (const auto& [name, value] : formPairs(r.body))
        form.insert(name, value);
    const QByteArray cookie = r.header("Cookie");
    // The form is refused with 403 unless it brings back both the page's authenticity token and
    // the session cookie, for a request token that is still live.
    if (form.value("authenticity_token") != QLatin1String("AuthTok3n") ||
        !cookie.contains("_twitter_sess=Sess1on") || !requestSecrets_.contains(form.value("oauth_token")))
        return FakeHttpServer::Response::text(403, "<html><body>Forbidden.</body></html>", "text/html");
    // Wrong credentials get a 200 page with no PIN, not an error status, so the client has to look
    // for the PIN element.
    if (form.value("session[username_or_email]") != webUser || form.value("session[password]") != webPassword)
        return FakeHttpServer::Response::text(200, "<html><body>Wrong password.</body></html>", "text/html");
    // Blanks surround the PIN inside the element, so a client must trim it before using it as the
    // verifier.
    return FakeHttpServer::Response::text(
        200, "<html><body><div id=\"oauth_pin\"> " + pin.toUtf8() + " </div></body></html>",
        "text/html; charset=utf-8");
}
