#include "listservice/MyOAuthV2.h"

#include <QDateTime>
#include <algorithm>
#include <optional>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include "core/libunit.h"
#include "platform/SyncHttp.h"
#include "platform/UrlOpener.h"

namespace {
constexpr int PKCEVerifierLength = 43;
constexpr qint64 MaxRefreshMargin = 3660;
constexpr char FormType[] = "application/x-www-form-urlencoded";
// Why a call fails once the sign-in can no longer be renewed.
constexpr char SignInExpiredMessage[] = "The sign-in has expired: press Sign in to renew it";

qint64 nowUtc() { return QDateTime::currentSecsSinceEpoch(); }
qint64 nowUtcMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Whole seconds from now to a time in milliseconds, rounded up.
qint64 secondsUntil(qint64 whenMs) { return (whenMs - nowUtcMs() + 999) / 1000; }

QByteArray enc(const QString& s) { return URLEncode(s).toLatin1(); }

void fail(RResponseVars& r, const QString& message) {
    r.HTTPCode = 0;
    r.Success = false;
    r.ErrorMsg = message;
    r.Body.clear();
    r.RequestURL.clear();
}
} // namespace

RRedirectParams ParseRedirectQuery(const QString& query) {
    // A browser may send "+" for a blank in a query; in a form-style query it is one.
    QString text = query;
    text.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery q(text);
    RRedirectParams p;
    p.hasCode = q.hasQueryItem(QStringLiteral("code"));
    p.code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    p.state = q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    p.error = q.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    return p;
}

QByteArray FormBody(const QList<std::pair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += enc(name) + '=' + enc(value);
    }
    return out;
}

TOA::TOA() {
    Timer.setInterval(60000);
    RespTimer.setInterval(500);
    QObject::connect(&Timer, &QTimer::timeout, &Timer, [this] { onTimeout(); });
    QObject::connect(&RespTimer, &QTimer::timeout, &RespTimer, [this] { processRedirect(); });
    SslC = QSslConfiguration::defaultConfiguration();
    SslC.setPeerVerifyMode(QSslSocket::VerifyPeer);
    SslHttpCli.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    WebSrv.setHandler([this](const QString& path, const QString& query) { return onRedirect(path, query); });
    ServerIP = QStringLiteral("localhost");
    ServerPort = QStringLiteral("7700");
}

TOA::~TOA() {
    *alive_ = false;
    Timer.stop();
    RespTimer.stop();
    WebSrv.close();
}

void TOA::ClearTokens() {
    Tokens.expires_in = 0;
    Tokens.TokenRefreshTime = 0;
    Tokens.LastTokenRefresh = 0;
    Tokens.access_token.clear();
    Tokens.refresh_token.clear();
}

void TOA::debug(const QString& text) const {
    if (FAddDebug) FAddDebug(text, 0, true);
}

void TOA::callback(CallbackReasons reason) {
    if (FAuthCallback) FAuthCallback(reason, QString());
}

void TOA::StartAuth() {
    ClearTokens();
    signInTimedOut_ = false;
    if (browserNotOpened_) Timer.setInterval(browserWaitMs_);
    browserNotOpened_ = false;
    ++signInSerial_;
    QRandomGenerator* rng = QRandomGenerator::system();
    const int alphabetSize = int(sizeof(PKCEAlphabet)) - 1;
    code_challenge.clear();
    for (int i = 0; i < PKCEVerifierLength; ++i) code_challenge += PKCEAlphabet[rng->bounded(alphabetSize)];
    quint32 stateWords[4];
    rng->fillRange(stateWords);
    state_ = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(stateWords), sizeof stateWords).toHex());

    RespTimer.stop();
    if (!WebSrv.listen(quint16(ServerPort.toUInt()))) {
        Timer.stop();
        fail(Response, QStringLiteral("Cannot listen for the sign-in answer on port %1: %2")
                           .arg(ServerPort, WebSrv.errorString()));
        callback(crAuthFailed);
        return;
    }
    // The redirect URI names the port actually listened on.
    QUrl redirect(OAData.URLRedirect.isEmpty() ? QStringLiteral("http://%1%2").arg(ServerIP, OAData.ClientWebPath)
                                               : OAData.URLRedirect);
    redirect.setPort(WebSrv.port());
    OAData.URLRedirect = redirect.toString(QUrl::FullyEncoded);

    const QByteArray url = OAData.URLAuth.toUtf8() + "?response_type=" + enc(OAData.URLAuthType) +
                           "&client_id=" + enc(OAData.ClientID) + "&state=" + enc(state_) +
                           "&redirect_uri=" + enc(OAData.URLRedirect) + "&code_challenge=" + enc(code_challenge) +
                           "&code_challenge_method=plain";
    AuthStage = 1;
    Timer.start();
    debug(QStringLiteral("Sign-in started, listening on port %1").arg(WebSrv.port()));
    SignInURL = QUrl::fromEncoded(url);
    UrlOpener::openInBrowser(SignInURL, [alive = std::weak_ptr<bool>(alive_), this, serial = signInSerial_] {
        if (!alive.expired() && serial == signInSerial_) onBrowserNotOpened();
    });
}

void TOA::onBrowserNotOpened() {
    // Only while this sign-in still waits for its redirect (it may have timed out, or come back
    // through a browser the user opened meanwhile).
    if (AuthStage != 1 || !Timer.isActive() || !WebSrv.isListening()) return;
    browserNotOpened_ = true;
    browserWaitMs_ = Timer.interval();
    Timer.start(qMax(browserWaitMs_, HandOpenedSignInTimeoutMs));
    debug(QStringLiteral("No web browser could be opened: the sign-in address waits to be opened by hand"));
    callback(crBrowserNotOpened);
}

void TOA::onTimeout() {
    Timer.stop();
    signInTimedOut_ = true;
    WebSrv.close();
    fail(Response, QStringLiteral("User didn't authorise in time"));
    callback(crAuthTimeout);
}

std::optional<QByteArray> TOA::onRedirect(const QString& path, const QString& query) {
    if (path != OAData.ClientWebPath) return std::nullopt;
    Timer.stop();
    WebResponse.clear();
    callback(crWebSrvData);
    RespParams = query;
    RespTimer.start();
    if (WebResponse.isEmpty()) return std::nullopt;
    return WebResponse.toUtf8();
}

void TOA::processRedirect() {
    if (inFlight_) return; // a request is still waiting: try again on the next tick
    RespTimer.stop();
    WebSrv.close();
    const RRedirectParams p = ParseRedirectQuery(RespParams);
    if (p.hasCode && !p.code.isEmpty()) {
        if (p.state != state_) {
            // An answer to another sign-in (or a forged one): its code is not exchanged.
            fail(Response, QStringLiteral("The sign-in answer does not belong to this sign-in"));
            callback(crAuthFailed);
            return;
        }
        Response.HTTPCode = 200;
        Response.Success = true;
        AuthCode = p.code;
        exchangeCode();
        return;
    }
    fail(Response, p.error.isEmpty() ? QStringLiteral("No authorisation code received") : p.error);
    Response.Body = RespParams;
    callback(crAuthFailed);
}

void TOA::exchangeCode() {
    const QByteArray body = FormBody({{QStringLiteral("client_id"), OAData.ClientID},
                                      {QStringLiteral("client_secret"), OAData.ClientSecret},
                                      {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                      {QStringLiteral("code"), AuthCode},
                                      {QStringLiteral("redirect_uri"), OAData.URLRedirect},
                                      {QStringLiteral("code_verifier"), QString::fromLatin1(code_challenge)}});
    AuthStage = 2;
    const std::weak_ptr<bool> alive = alive_;
    if (!send(OAData.URLAuthToken, "POST", body, FormType, false)) return;
    if (alive.expired()) return;
    if (Response.Success) readTokens();
    if (Response.Success) {
        callback(crAuthorized);
    } else {
        Tokens.TokenRefreshTime = 0;
        Tokens.LastTokenRefresh = 0;
        callback(crAuthFailed);
    }
}

void TOA::readTokens() {
    const QJsonDocument doc = QJsonDocument::fromJson(Response.Body.toUtf8());
    const QJsonObject o = doc.object();
    const QString access = o.value(QStringLiteral("access_token")).toString();
    if (!doc.isObject() || access.isEmpty()) {
        // Not a token answer: the tokens we hold stay as they are.
        Response.Success = false;
        Response.ErrorMsg = QStringLiteral("Error in data response");
        return;
    }
    const QString refresh = o.value(QStringLiteral("refresh_token")).toString();
    Tokens.token_type = o.value(QStringLiteral("token_type")).toString();
    // A lifetime past a century is no lifetime: held there, so that the times below cannot overflow.
    Tokens.expires_in = std::clamp<qint64>(o.value(QStringLiteral("expires_in")).toInteger(), 0, 100LL * 365 * 86400);
    Tokens.access_token = access;
    if (!refresh.isEmpty()) Tokens.refresh_token = refresh;
    const qint64 now = nowUtc();
    // Refresh ahead of expiry, but never so early that a short-lived token is due at once.
    const qint64 margin = qMin(MaxRefreshMargin, Tokens.expires_in / 2);
    Tokens.TokenRefreshTime = now + Tokens.expires_in - margin;
    Tokens.LastTokenRefresh = now;
}

bool TOA::RefRequired() const {
    // The refresh time already lies ahead of the expiry by the margin: a further allowance here
    // would make every token living two minutes or less due at once, and refreshed before
    // every call.
    const qint64 now = nowUtc();
    return now >= Tokens.TokenRefreshTime || now - Tokens.LastTokenRefresh >= 86400;
}

namespace {
// Whether a token endpoint's answer refuses the grant itself, rather than failing for a passing
// reason.
bool refusesGrant(const RResponseVars& r) {
    if (r.HTTPCode == 400 || r.HTTPCode == 401) return true;
    const QJsonDocument doc = QJsonDocument::fromJson(r.Body.toUtf8());
    return doc.isObject() && doc.object().value(QStringLiteral("error")).toString() == QLatin1String("invalid_grant");
}
} // namespace

namespace {
// The time an HTTP date names (RFC 9110: the preferred "Sun, 06 Nov 1994 08:49:37 GMT", and the
// obsolete "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994", all UTC), or nullopt.
std::optional<QDateTime> httpDate(const QString& value, int thisYear) {
    static const QRegularExpression preferred(
        QStringLiteral(R"(^[A-Za-z]{3}, (\d{1,2}) ([A-Za-z]{3}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    static const QRegularExpression rfc850(
        QStringLiteral(R"(^[A-Za-z]{6,9}, (\d{1,2})-([A-Za-z]{3})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    static const QRegularExpression asctime(
        QStringLiteral(R"(^[A-Za-z]{3} ([A-Za-z]{3}) (\d{1,2}) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)"));
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QString text = value.simplified(); // asctime pads a one-digit day with a blank
    int day = 0, year = 0, first = 0;
    QString month;
    QRegularExpressionMatch m;
    if ((m = preferred.match(text)).hasMatch()) {
        day = m.captured(1).toInt(), month = m.captured(2), year = m.captured(3).toInt(), first = 4;
    } else if ((m = rfc850.match(text)).hasMatch()) {
        day = m.captured(1).toInt(), month = m.captured(2), first = 4;
        // A two-digit year more than 50 years ahead is the last past year ending in those digits.
        year = thisYear / 100 * 100 + m.captured(3).toInt();
        if (year > thisYear + 50) year -= 100;
    } else if ((m = asctime.match(text)).hasMatch()) {
        month = m.captured(1), day = m.captured(2).toInt(), year = m.captured(6).toInt(), first = 3;
    } else {
        return std::nullopt;
    }
    const int monthNumber = int(months.indexOf(month, 0)) + 1;
    const QDate date(year, monthNumber, day);
    const QTime time(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt());
    if (monthNumber < 1 || !date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}
} // namespace

qint64 TOA::RetryAfterSeconds(const QByteArray& value, qint64 nowUtcMs) {
    const QByteArray v = value.trimmed();
    if (v.isEmpty()) return -1;
    const bool digits = std::all_of(v.cbegin(), v.cend(), [](char c) { return c >= '0' && c <= '9'; });
    bool number = false;
    const qint64 seconds = v.toLongLong(&number);
    // A number too long for any integer asks for a pause longer than the longest one kept.
    if (number || digits) return number ? std::clamp<qint64>(seconds, 0, MaxRetryAfterSeconds) : MaxRetryAfterSeconds;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowUtcMs, Qt::UTC);
    const std::optional<QDateTime> when = httpDate(QString::fromLatin1(v), now.date().year());
    if (!when) return -1;
    return std::clamp<qint64>((when->toMSecsSinceEpoch() - nowUtcMs + 999) / 1000, 0, MaxRetryAfterSeconds);
}

void TOA::RefreshToken() {
    if (Tokens.refresh_token.isEmpty() || Tokens.refresh_token == refusedRefreshToken_) {
        // Without a refresh token, or with the one the service refused, the grant can only fail:
        // only a new sign-in helps, and nothing is sent.
        fail(Response, QLatin1String(SignInExpiredMessage));
        Tokens.TokenRefreshTime = 0;
        GrantRefused = true;
        callback(crRefreshFailed);
        return;
    }
    // While the service asks for a pause, the request below says so without sending.
    const bool quiet = nowUtcMs() < QuietUntilMs;
    if (!quiet && nowUtcMs() < RefreshHeldUntilMs) {
        // The last refresh failed a moment ago: a call does not send it again on its own (a
        // service that stalls would hold every call for the whole time-out once more).
        fail(Response, QStringLiteral("The last token refresh failed; it is tried again in %1 s, or when you sign in")
                           .arg(secondsUntil(RefreshHeldUntilMs)));
        Response.RequestURL = QUrl(OAData.URLAuthToken);
        GrantRefused = false;
        callback(crRefreshFailed);
        return;
    }
    const QByteArray body = FormBody({{QStringLiteral("client_id"), OAData.ClientID},
                                      {QStringLiteral("client_secret"), OAData.ClientSecret},
                                      {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                      {QStringLiteral("refresh_token"), Tokens.refresh_token},
                                      {QStringLiteral("redirect_uri"), OAData.URLRedirect},
                                      {QStringLiteral("code_verifier"), QString::fromLatin1(code_challenge)}});
    AuthStage = 3;
    GrantRefused = false;
    const std::weak_ptr<bool> alive = alive_;
    if (!send(OAData.URLAuthToken, "POST", body, FormType, false)) return;
    if (alive.expired()) return;
    if (Response.Success) readTokens();
    if (Response.Success && RefRequired()) {
        // Kept (the old refresh token may be spent), but it cannot serve a call.
        Response.Success = false;
        Response.ErrorMsg = QStringLiteral("The service gave a token that has expired already");
    }
    if (!Response.Success) {
        Tokens.TokenRefreshTime = 0;
        GrantRefused = refusesGrant(Response);
        if (GrantRefused) refusedRefreshToken_ = Tokens.refresh_token;
        if (!GrantRefused && !quiet) {
            const int doublings = std::min(RefreshFailuresInRow++, 20);
            RefreshHeldUntilMs =
                nowUtcMs() + std::min<qint64>(qint64(FirstRefreshPauseMs) << doublings, MaxRefreshPauseMs);
        }
    } else {
        RefreshFailuresInRow = 0;
        RefreshHeldUntilMs = 0;
    }
    callback(Response.Success ? crTokenRefreshed : crRefreshFailed);
}

void TOA::ApiCall(const QString& xURL, const QByteArray& Params, CallTypes CallType, const QString& PostType) {
    if (inFlight_) {
        fail(Response, QStringLiteral("Another request is in progress"));
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    signInExpired_ = false;
    if (RefRequired()) {
        RefreshToken();
        if (alive.expired()) return;
        // A new token serves this call and the ones after it until it is due. A failed refresh
        // has reported itself.
        if (!Response.Success) {
            signInExpired_ = GrantRefused;
            Response.ErrorMsg = signInExpired_ ? QLatin1String(SignInExpiredMessage)
                                               : QLatin1String("Error during token refresh");
            return;
        }
    }
    AuthStage = 4;
    static const QByteArray verbs[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
    QString url = xURL;
    QByteArray body;
    if (CallType == callGET) {
        // Parameters go into the query; a URL that already carries one keeps it intact.
        if (!url.contains(QLatin1Char('?')))
            url += QLatin1Char('?') + QString::fromLatin1(Params);
        else if (!Params.isEmpty())
            url += QLatin1Char('&') + QString::fromLatin1(Params);
    } else if (CallType != callDELETE) {
        body = Params;
    }
    if (!send(url, verbs[CallType], body, PostType.toLatin1(), true)) return;
    if (alive.expired()) return;
    if (Response.HTTPCode == 401) {
        // The service no longer takes the access token (expired early or revoked): one refresh,
        // then the call once more. A failed refresh has reported itself and ends the call.
        RefreshToken();
        if (alive.expired()) return;
        if (!Response.Success) {
            signInExpired_ = GrantRefused;
            return;
        }
        AuthStage = 4;
        if (!send(url, verbs[CallType], body, PostType.toLatin1(), true)) return;
        if (alive.expired()) return;
    }
    callback(crApiCallComplete);
}

bool TOA::send(const QString& url, const QByteArray& verb, const QByteArray& body, const QByteArray& contentType,
               bool withBearer) {
    if (inFlight_) {
        fail(Response, QStringLiteral("Another request is in progress"));
        return false;
    }
    if (nowUtcMs() < QuietUntilMs) {
        // The service asked for a pause: nothing is sent before it ends.
        fail(Response, QStringLiteral("The service asked to wait; try again in %1 s").arg(secondsUntil(QuietUntilMs)));
        Response.RequestURL = QUrl(url);
        return true;
    }
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(SslC);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!body.isEmpty() || verb == "POST" || verb == "PUT" || verb == "PATCH")
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (withBearer) request.setRawHeader("Authorization", "Bearer " + Tokens.access_token.toUtf8());
    SyncHttp::askCompressedAnswers(request, CompressedAnswers);

    // Token requests and answers carry secrets: only their size is logged.
    const bool secret = !withBearer;
    debug(QStringLiteral("%1 %2").arg(QString::fromLatin1(verb), url));
    if (withBearer) debug(QStringLiteral("Authorization: Bearer (hidden)"));
    if (!body.isEmpty()) debug(secret ? QStringLiteral("(%1 bytes of form data)").arg(body.size()) : QString::fromUtf8(body));

    const std::weak_ptr<bool> alive = alive_;
    inFlight_ = true;
    const SyncHttp::Result r = SyncHttp::send(SslHttpCli, request, verb, body, TransferTimeoutMs);
    if (alive.expired()) return false;
    inFlight_ = false;

    Response.HTTPCode = r.status;
    Response.Success = r.status == 200;
    Response.RequestURL = request.url();
    Response.ErrorMsg = r.status != 0 ? r.reason : r.errorString;
    Response.Body = QString::fromUtf8(r.body);
    if (r.status == 429 || r.status == 503) {
        for (const auto& [name, value] : r.headers) {
            if (name.compare("Retry-After", Qt::CaseInsensitive) != 0) continue;
            const qint64 now = nowUtcMs();
            const qint64 seconds = RetryAfterSeconds(value, now);
            if (seconds > 0) QuietUntilMs = now + seconds * 1000;
        }
    }
    debug(QStringLiteral("Answer %1 %2").arg(r.status).arg(Response.ErrorMsg));
    if (r.status == 0) debug(QStringLiteral("Api Call Error: ") + r.errorString);
    debug(secret ? QStringLiteral("(%1 bytes of token answer)").arg(r.body.size()) : Response.Body);
    return true;
}

QString ResponseFailureText(const RResponseVars& r) {
    if (r.RequestURL.isEmpty()) return r.ErrorMsg;
    SyncHttp::Result answer;
    answer.status = r.HTTPCode == 200 ? 0 : r.HTTPCode; // a 200 with an unusable body: the message says why
    answer.reason = r.ErrorMsg;
    answer.errorString = r.ErrorMsg;
    return SyncHttp::failureText(r.RequestURL, answer);
}
