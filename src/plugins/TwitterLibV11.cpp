/*
 * Implements an OAuth 1.0a client for Twitter: it signs each request with HMAC-SHA1, sends it
 * asynchronously over a fresh QNetworkAccessManager and reports the outcome through FOnReqDone. A
 * PIN sign-in takes two requests: Login fetches a request token, and ContinuePINLogin exchanges it
 * and the PIN for an access token. SendTwit posts a JSON text. Every request follows the same
 * order: GenerateBaseURL builds the base string with a new nonce and timestamp, BuildSignature
 * signs it, AuthorizationHeader turns the values into ExtraHeader, and Start sends it. LastReq,
 * LastInternalReq and LoginMode decide the parameters, key and follow-up step each of these uses.
 */
#include "plugins/TwitterLibV11.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include "core/AppCore.h"
#include "core/ServiceAddresses.h"
#include "platform/SyncHttp.h"

// Encodes the UTF-8 bytes and leaves only letters, digits and "-._~" as they are, as OAuth
// requires. For example, "a b&c" becomes "a%20b%26c".
QString PercentEncode(const QString& s) {
    return QString::fromLatin1(s.toUtf8().toPercentEncoding());
}

namespace OAuth1 {

// For example, POST with URL U and the parameters b=2 and a=1 gives "POST&", then the encoded U,
// then "&a%3D1%26b%3D2". The pairs are joined in sorted order and the joined string is encoded
// once more as a whole.
QString SignatureBaseString(const QString& method, const QString& baseUrl, const Params& params) {
    QList<std::pair<QString, QString>> encoded;
    encoded.reserve(params.size());
    for (const auto& [name, value] : params)
        encoded.append({PercentEncode(name), PercentEncode(value)});
    std::sort(encoded.begin(), encoded.end()); // by name, then by value (ASCII after encoding)
    QString text;
    for (const auto& [name, value] : encoded) {
        if (!text.isEmpty()) text += QLatin1Char('&');
        text += name + QLatin1Char('=') + value;
    }
    return method + QLatin1Char('&') + PercentEncode(baseUrl) + QLatin1Char('&') + PercentEncode(text);
}

// Both parts are always present with the "&" between them, so an empty token secret still leaves a
// trailing "&": "cs" and "" give "cs&".
QString SigningKey(const QString& consumerSecret, const QString& tokenSecret) {
    return PercentEncode(consumerSecret) + QLatin1Char('&') + PercentEncode(tokenSecret);
}

// The HMAC-SHA1 digest goes out as Base64. Its '+', '/' and '=' are why the header encodes the
// signature.
QString Signature(const QString& base, const QString& consumerSecret, const QString& tokenSecret) {
    const QByteArray digest = QMessageAuthenticationCode::hash(
        base.toUtf8(), SigningKey(consumerSecret, tokenSecret).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}

} // namespace OAuth1

namespace {

const QString kSignatureMethod = QStringLiteral("HMAC-SHA1");
const QString kVersion = QStringLiteral("1.0");

// Trailing slashes are dropped so a base ending in "/" and a path starting with "/" do not produce
// "//".
QString apiAddress(const char* path) {
    QString base = ServiceAddresses::twitterApiUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}

// Same trimming as apiAddress, for the web pages of the sign-in.
QString webAddress(const char* path) {
    QString base = ServiceAddresses::twitterWebUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}

// name="value" with the value percent-encoded (the tokens, keys, nonce and timestamp are letters
// and digits, so only the signature actually changes).
QString headerPair(const char* name, const QString& value) {
    // For example, the name oauth_nonce and the value ABC give oauth_nonce="ABC".
    return QLatin1String(name) + QStringLiteral("=\"") + PercentEncode(value) + QLatin1Char('"');
}

// A form-encoded answer ("a=1&b=2") read by name; "+" is a blank there.
QUrlQuery formAnswer(const QString& text) {
    QString t = text.trimmed();
    // Done before parsing so '+' decodes to a blank instead of staying a plus; an encoded %2B
    // still yields a literal '+'.
    t.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrlQuery(t);
}

QString formValue(const QUrlQuery& q, const char* name) {
    // Fully decoded, so the caller gets the plain value; a name that is absent gives an empty
    // string.
    return q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

QNetworkRequest baseRequest(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    // A stalled transfer ends after the shared default timeout instead of waiting forever.
    request.setTransferTimeout(SyncHttp::DefaultTransferTimeoutMs);
    // The signed header must never follow a redirect to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

} // namespace

// Tries, in order, the top-level "detail", the first "errors" entry's "message" and then its
// "detail", and finally the top-level "title". A body that is not JSON gives an empty object and
// falls through. With no text found, status 0 returns the network error, and any other status
// gives text such as "HTTP 403".
QString TwitterErrorText(const QString& body, int status, const QString& networkError) {
    const QJsonObject o = QJsonDocument::fromJson(body.toUtf8()).object();
    QString text = o.value(QStringLiteral("detail")).toString().trimmed();
    if (text.isEmpty()) {
        const QJsonObject first = o.value(QStringLiteral("errors")).toArray().at(0).toObject();
        text = first.value(QStringLiteral("message")).toString().trimmed();
        if (text.isEmpty()) text = first.value(QStringLiteral("detail")).toString().trimmed();
    }
    if (text.isEmpty()) text = o.value(QStringLiteral("title")).toString().trimmed();
    if (!text.isEmpty()) return text;
    if (status == 0) return networkError.isEmpty() ? QStringLiteral("No answer from Twitter") : networkError;
    return QStringLiteral("HTTP %1").arg(status);
}

// The endpoint addresses are fixed when the client is made, so a change of the configured API
// address applies only to the next client.
TwitterCli::TwitterCli(const QString& CKey, const QString& CSecret)
    : ConsumerKey(CKey), ConsumerSecret(CSecret), URLRequestToken(apiAddress("/oauth/request_token")),
      URLRequestAccess(apiAddress("/oauth/access_token")), URLTwit(apiAddress("/2/tweets")) {}

TwitterCli::~TwitterCli() {
    *alive_ = false;
    if (HTTPClient) {
        // A request still running ends without its completion: nobody waits for it any more.
        for (QNetworkReply* reply : HTTPClient->findChildren<QNetworkReply*>()) {
            // Disconnecting before the abort keeps the finished signal that abort emits from
            // reaching SocketRequestDone on an object being destroyed.
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
        }
        // Deleting the manager also deletes the replies it owns.
        delete HTTPClient;
        HTTPClient = nullptr;
    }
}

void TwitterCli::TriggerReqDone() {
    // A client without a handler still completes, and its result stays readable in its fields.
    if (FOnReqDone) FOnReqDone(this);
}

void TwitterCli::TriggerBeforeSocketCall() {
    if (FOnBeforeSocketCall) FOnBeforeSocketCall(this);
}

// ---- sign-in ----------------------------------------------------------------------------------

void TwitterCli::Login(TwitterLoginModes Mode, bool AutoRequestPIN) {
    // A status of 0 means failure, so any mode other than PIN reports a failed sign-in at once.
    LastHttpStatus = 0;
    LastReq = trLogin;
    if (Mode != tlPIN) {
        TriggerReqDone();
        return;
    }
    LoginMode = tlPIN;
    AutoReqPIN = AutoRequestPIN;
    // Marks the token step, so the signing code and RequestFinished treat the answer as a request
    // token.
    LastInternalReq = trRequestToken;
    // Cleared so this request signs with an empty oauth_token and an empty token secret in the
    // key.
    OAuthToken.clear();
    OAuthTokenSecret.clear();
    RequestToken();
}

void TwitterCli::ContinuePINLogin() {
    LastReq = trLogin; // the answer completes a sign-in, whatever was asked in between
    LastInternalReq = trRequestAccess;
    RequestAccess();
}

QString TwitterCli::AuthorizeURL() const {
    // For example, token "ab" gives the web base followed by "/oauth/authorize?oauth_token=ab".
    return webAddress("/oauth/authorize") + QStringLiteral("?oauth_token=") + PercentEncode(OAuthToken);
}

void TwitterCli::RequestPIN() {
    OpenURL(AuthorizeURL());
}

// The access pair and the signing pair are both set, because requests sign with OAuthToken and
// OAuthTokenSecret.
void TwitterCli::SetStoredLogin(const QString& AToken, const QString& ATokenSecret) {
    AccessToken = AToken;
    AccessTokenSecret = ATokenSecret;
    OAuthToken = AToken;
    OAuthTokenSecret = ATokenSecret;
}

void TwitterCli::RequestToken() {
    // Drops everything from an earlier sign-in or stored login, so the token request carries no
    // token or verifier.
    OAuthToken.clear();
    OAuthTokenSecret.clear();
    AccessToken.clear();
    AccessTokenSecret.clear();
    AccessPIN.clear();
    // Both sign-in steps are POST requests with an empty body; the OAuth values travel in the
    // Authorization header, and the signature names the method the request uses.
    GenerateBaseURL(QStringLiteral("POST"), URLRequestToken);
    BuildSignature();
    ExtraHeader = AuthorizationHeader();
    Start("POST", URLRequestToken, {});
}

void TwitterCli::RequestAccess() {
    // Signed with the request token and secret from ParseRequestToken, plus AccessPIN as
    // oauth_verifier.
    GenerateBaseURL(QStringLiteral("POST"), URLRequestAccess);
    BuildSignature();
    ExtraHeader = AuthorizationHeader();
    Start("POST", URLRequestAccess, {});
}

void TwitterCli::RequestXAuthAccess() {
    // The raw name and password go into the signed parameters, where the base-string builder
    // encodes them.
    GenerateBaseURL(QStringLiteral("POST"), URLRequestAccess);
    BuildSignature();
    // The user name and password are form values: encoded, so that "&" or "=" in a password
    // cannot add or change fields.
    Postvars =
        (QStringLiteral("x_auth_username=") + PercentEncode(xUser) + QStringLiteral("&x_auth_password=") +
         PercentEncode(xPass) + QStringLiteral("&x_auth_mode=client_auth"))
            .toLatin1();
    ExtraHeader = AuthorizationHeader();
    Start("POST", URLRequestAccess, Postvars);
}

// ---- posts ------------------------------------------------------------------------------------

void TwitterCli::SendTwit(const QString& twit) {
    // Both fields become trTwit, which selects the post's parameters, header pairs and JSON
    // content type further on.
    LastReq = trTwit;
    LastInternalReq = trTwit;
    // Today's endpoint takes the text as JSON; a JSON body is not part of the signature, so the
    // base string holds the OAuth parameters alone.
    SendStatus.clear();
    // Cleared so no verifier from a sign-in is signed into the post.
    AccessPIN.clear();
    GenerateBaseURL(QStringLiteral("POST"), URLTwit);
    BuildSignature();
    // Compact JSON such as {"text":"Hi"}.
    Postvars = QJsonDocument(QJsonObject{{QStringLiteral("text"), twit}}).toJson(QJsonDocument::Compact);
    ExtraHeader = AuthorizationHeader();
    Start("POST", URLTwit, Postvars);
}

// ---- signing ----------------------------------------------------------------------------------

void TwitterCli::GenerateBaseURL(const QString& Method, const QString& URL) {
    // A timestamp in seconds and a 20-letter nonce of capitals A to Z, both new for every request.
    TStamp = QString::number(QDateTime::currentSecsSinceEpoch());
    Nonce.clear();
    for (int i = 0; i < 20; ++i)
        Nonce += QChar(u'A' + QRandomGenerator::global()->bounded(26));

    OAuth1::Params params;
    // The xAuth exchange signs the user name, password and mode alongside the OAuth values, and no
    // token.
    if (LastInternalReq == trRequestAccess && LoginMode == tlxAuth) {
        params = {{QStringLiteral("oauth_consumer_key"), ConsumerKey},
                  {QStringLiteral("oauth_nonce"), Nonce},
                  {QStringLiteral("oauth_signature_method"), kSignatureMethod},
                  {QStringLiteral("oauth_timestamp"), TStamp},
                  {QStringLiteral("oauth_version"), kVersion},
                  {QStringLiteral("x_auth_mode"), QStringLiteral("client_auth")},
                  {QStringLiteral("x_auth_password"), xPass},
                  {QStringLiteral("x_auth_username"), xUser}};
    } else {
        // The oob callback is signed for both sign-in steps but never for a post.
        if (LastInternalReq != trTwit)
            params.append({QStringLiteral("oauth_callback"), QStringLiteral("oob")});
        params.append({QStringLiteral("oauth_consumer_key"), ConsumerKey});
        params.append({QStringLiteral("oauth_nonce"), Nonce});
        params.append({QStringLiteral("oauth_signature_method"), kSignatureMethod});
        params.append({QStringLiteral("oauth_timestamp"), TStamp});
        params.append({QStringLiteral("oauth_token"), OAuthToken}); // also when empty
        // Only the access step has a PIN set, since RequestToken and SendTwit clear it first.
        if (!AccessPIN.isEmpty()) params.append({QStringLiteral("oauth_verifier"), AccessPIN});
        params.append({QStringLiteral("oauth_version"), kVersion});
    }
    SignBase = OAuth1::SignatureBaseString(Method, URL, params);
    // The status sorts after every oauth_ name: its pair is appended, its value (already
    // encoded once in SendStatus) encoded a second time as the base string requires.
    if (!SendStatus.isEmpty())
        SignBase += PercentEncode(QStringLiteral("&status=")) + PercentEncode(SendStatus);
}

void TwitterCli::BuildSignature() {
    // The xAuth exchange names no token, so its key holds no token secret (a request token's
    // secret left from an earlier step would make the signature one the service cannot check).
    const bool tokenless = LastInternalReq == trRequestAccess && LoginMode == tlxAuth;
    Signature = OAuth1::Signature(SignBase, ConsumerSecret, tokenless ? QString() : OAuthTokenSecret);
}

QString TwitterCli::AuthorizationHeader() const {
    // Each branch must carry the same OAuth names that GenerateBaseURL signed for that request.
    // Their order in the header does not affect the signature.
    const QString sep = QStringLiteral(", ");
    QString h = QStringLiteral("Authorization: OAuth ");
    if (LastInternalReq == trTwit) {
        h += headerPair("oauth_consumer_key", ConsumerKey) + sep +
             headerPair("oauth_signature_method", kSignatureMethod) + sep +
             headerPair("oauth_timestamp", TStamp) + sep + headerPair("oauth_nonce", Nonce) + sep +
             headerPair("oauth_version", kVersion) + sep + headerPair("oauth_token", OAuthToken) +
             QStringLiteral(",  ") + headerPair("oauth_signature", Signature);
    } else if (LastInternalReq == trRequestAccess && LoginMode == tlxAuth) {
        h += headerPair("oauth_nonce", Nonce) + sep + headerPair("oauth_signature_method", kSignatureMethod) +
             sep + headerPair("oauth_timestamp", TStamp) + sep +
             headerPair("oauth_consumer_key", ConsumerKey) + sep + headerPair("oauth_signature", Signature) +
             sep + headerPair("oauth_version", kVersion);
    } else {
        // Both sign-in steps send the oob callback and the token, which is empty on the first
        // step.
        h += headerPair("oauth_nonce", Nonce) + sep + headerPair("oauth_callback", QStringLiteral("oob")) +
             sep + headerPair("oauth_token", OAuthToken) + sep;
        // The verifier appears only on the access step, matching the signed parameters.
        if (LastInternalReq == trRequestAccess) h += headerPair("oauth_verifier", AccessPIN) + sep;
        h += headerPair("oauth_signature_method", kSignatureMethod) + sep +
             headerPair("oauth_timestamp", TStamp) + sep + headerPair("oauth_consumer_key", ConsumerKey) +
             sep + headerPair("oauth_signature", Signature) + sep + headerPair("oauth_version", kVersion);
    }
    return h;
}

// ---- requests ---------------------------------------------------------------------------------

void TwitterCli::NewHttpClient() {
    // A new manager for every request. Start ties the reply to it, SocketRequestDone frees it, and
    // the owner's hook gets to set its proxy first.
    HTTPClient = new QNetworkAccessManager();
    TriggerBeforeSocketCall();
}

void TwitterCli::Start(const QByteArray& verb, const QString& url, const QByteArray& body) {
    NewHttpClient();
    QNetworkRequest request = baseRequest(url);
    // The extra header line goes out with this request only.
    const qsizetype colon = ExtraHeader.indexOf(QLatin1Char(':'));
    if (colon > 0)
        request.setRawHeader(ExtraHeader.left(colon).trimmed().toLatin1(),
                             ExtraHeader.mid(colon + 1).trimmed().toUtf8());
    ExtraHeader.clear();
    if (!RefURL.isEmpty()) request.setRawHeader("Referer", RefURL.toUtf8());
    request.setRawHeader("Accept", "*/*");
    // Clears the previous answer so nothing stale is read while this request runs.
    ResultStrings.clear();
    QNetworkReply* reply = nullptr;
    if (verb == "POST") {
        // Posts send JSON, and the sign-in steps send a form body, which is empty for both PIN
        // steps.
        request.setHeader(QNetworkRequest::ContentTypeHeader, LastInternalReq == trTwit
                                                                  ? QByteArrayLiteral("application/json")
                                                                  : QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = HTTPClient->post(request, body);
    } else {
        reply = HTTPClient->get(request);
    }
    // The manager is the connection's context, so the connection ends when the manager is deleted.
    QObject::connect(reply, &QNetworkReply::finished, HTTPClient,
                     [this, reply] { SocketRequestDone(reply); });
}

void TwitterCli::SocketRequestDone(QNetworkReply* reply) {
    // The connection belongs to this request only; the owner may start the next one from the
    // notification below, which gets a connection of its own.
    QNetworkAccessManager* connection = HTTPClient;
    HTTPClient = nullptr;
    const QString text = QString::fromUtf8(reply->readAll());
    ResultStrings = text.split(QLatin1Char('\n'));
    for (QString& line : ResultStrings)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // With no HTTP answer at all, such as a network failure or timeout, the attribute is invalid
    // and the status becomes 0.
    LastHttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A post is created with 201; the rest of the program knows success as 200.
    if (LastInternalReq == trTwit && LastHttpStatus >= 200 && LastHttpStatus < 300) LastHttpStatus = 200;
    LastErrorText = LastHttpStatus == 200 ? QString() : TwitterErrorText(text, LastHttpStatus, reply->errorString());
    if (connection) connection->deleteLater(); // the reply goes with it
    RequestFinished();
}

void TwitterCli::RequestFinished() {
    // Any failure ends the exchange here, and no follow-up step starts.
    if (LastHttpStatus != 200) {
        TriggerReqDone();
        return;
    }
    if (LastInternalReq == trRequestToken) {
        // Without a request token there is no page to open and nothing to continue with.
        if (!ParseRequestToken()) {
            TriggerReqDone();
            return;
        }
        switch (LoginMode) {
        case tlSimulatexAuth: {
            // RetrievePIN calls the owner's proxy hook and waits on network requests, either of
            // which may destroy this client. The weak copy tells whether that happened, so no
            // member is touched afterwards.
            const std::weak_ptr<bool> alive = alive_;
            RetrievePIN(xUser, xPass);
            if (alive.expired()) return;
            // RetrievePIN leaves 200 only when the second page answered 200 and a PIN was found.
            if (LastHttpStatus == 200)
                ContinuePINLogin();
            else
                TriggerReqDone();
            break;
        }
        case tlxAuth:
            LastInternalReq = trRequestAccess;
            RequestXAuthAccess();
            break;
        case tlPIN:
            // PIN mode stops after the token: the owner is told, and it calls ContinuePINLogin
            // once the user gives the PIN.
            if (AutoReqPIN) RequestPIN();
            TriggerReqDone();
            break;
        }
        return;
    }
    // A bad access answer sets status 0 inside ParseAccessData before the owner is told.
    if (LastInternalReq == trRequestAccess) ParseAccessData();
    TriggerReqDone();
}

bool TwitterCli::ParseRequestToken() {
    // For example, "oauth_token=t&oauth_token_secret=s&oauth_callback_confirmed=true" succeeds.
    const QUrlQuery answer = formAnswer(ResultStrings.join(QLatin1Char('\n')));
    const QString token = formValue(answer, "oauth_token");
    const QString secret = formValue(answer, "oauth_token_secret");
    // All three values are required; any one missing sets status 0, which callers treat as a
    // failed request.
    if (formValue(answer, "oauth_callback_confirmed") != QLatin1String("true") || token.isEmpty() ||
        secret.isEmpty()) {
        LastHttpStatus = 0;
        return false;
    }
    OAuthToken = token;
    OAuthTokenSecret = secret;
    return true;
}

bool TwitterCli::ParseAccessData() {
    const QUrlQuery answer = formAnswer(ResultStrings.join(QLatin1Char('\n')));
    const QString token = formValue(answer, "oauth_token");
    const QString secret = formValue(answer, "oauth_token_secret");
    // The user_id item must be present, even if empty, along with both token parts.
    if (!answer.hasQueryItem(QStringLiteral("user_id")) || token.isEmpty() || secret.isEmpty()) {
        LastHttpStatus = 0;
        return false;
    }
    AccessToken = token;
    AccessTokenSecret = secret;
    AccessUserID = formValue(answer, "user_id");
    AccessScreenName = formValue(answer, "screen_name");
    // Later requests sign with the access pair.
    OAuthToken = AccessToken;
    OAuthTokenSecret = AccessTokenSecret;
    return true;
}

// ---- simulated web sign-in --------------------------------------------------------------------

void TwitterCli::RetrievePIN(const QString& User, const QString& Pass) {
    LastInternalReq = trRequestRawAccess;
    // Starts as failed; only a 200 answer that yields a PIN leaves 200.
    LastHttpStatus = 0;
    FCookie.clear();
    AccessPIN.clear();
    const std::weak_ptr<bool> alive = alive_;

    // One local manager serves both steps, so cookies from the first page carry over to the
    // second. The calls wait for their answers, so it outlives them.
    QNetworkAccessManager connection;
    HTTPClient = &connection; // lets the owner apply its proxy to it
    TriggerBeforeSocketCall();
    if (alive.expired()) return;
    // Named only while the hook runs, because the destructor deletes whatever HTTPClient points to
    // and this manager is a local.
    HTTPClient = nullptr;

    const QString page = AuthorizeURL();
    QNetworkRequest first = baseRequest(page);
    if (!RefURL.isEmpty()) first.setRawHeader("Referer", RefURL.toUtf8());
    // The alive check after each call catches the client having been destroyed while the call ran.
    const SyncHttp::Result r1 = SyncHttp::send(connection, first, "GET");
    if (alive.expired()) return;
    if (r1.status != 200) {
        LastHttpStatus = r1.status;
        ResultStrings = {QStringLiteral("Error in raw authentication on 1st step")};
        return;
    }
    // The page's cookies are joined as "a=1;b=2" for the manual Cookie header of the second step.
    for (const QNetworkCookie& cookie : connection.cookieJar()->cookiesForUrl(QUrl(page)))
        FCookie += QString::fromUtf8(cookie.name() + '=' + cookie.value()) + QLatin1Char(';');
    if (FCookie.endsWith(QLatin1Char(';'))) FCookie.chop(1);

    const QString text = QString::fromUtf8(r1.body);
    static const QString marker = QStringLiteral("twttr.form_authenticity_token");
    const qsizetype at = text.indexOf(marker);
    // The token is the text from a fixed offset after the marker up to the next single quote;
    // without the marker or the quote, this step fails.
    const qsizetype end = at < 0 ? -1 : text.indexOf(QLatin1Char('\''), at + 33);
    if (at < 0 || end < 0) {
        LastHttpStatus = 0;
        ResultStrings = {QStringLiteral("Error in raw authentication prelogin")};
        return;
    }
    const QString authenticityToken = text.mid(at + 33, end - (at + 33));

    QNetworkRequest second = baseRequest(webAddress("/oauth/authorize"));
    second.setHeader(QNetworkRequest::ContentTypeHeader,
                     QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Manual cookie control sends only the joined FCookie header, and the jar adds none on top.
    second.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (!FCookie.isEmpty()) second.setRawHeader("Cookie", FCookie.toUtf8());
    second.setRawHeader("Origin", webAddress("").toUtf8());
    second.setRawHeader("Referer", page.toUtf8());
    // Every value is percent-encoded; the field names are written already encoded, with %5B and
    // %5D standing for the brackets.
    const QByteArray body = (QStringLiteral("authenticity_token=") + PercentEncode(authenticityToken) +
                             QStringLiteral("&oauth_token=") + PercentEncode(OAuthToken) +
                             QStringLiteral("&session%5Busername_or_email%5D=") + PercentEncode(User) +
                             QStringLiteral("&session%5Bpassword%5D=") + PercentEncode(Pass))
                                .toLatin1();
    const SyncHttp::Result r2 = SyncHttp::send(connection, second, "POST", body);
    if (alive.expired()) return;

    const QString answer = QString::fromUtf8(r2.body);
    QString pin;
    // Matches the div whose id is oauth_pin, in either quote style and any letter case.
    static const QRegularExpression pinTag(QStringLiteral("<div[^>]*\\bid\\s*=\\s*[\"']oauth_pin[\"'][^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pinTag.match(answer);
    if (m.hasMatch()) {
        // Collects the ASCII digits up to the next '<' and skips blanks and other text, so "\n
        // 1234 \n</div>" gives "1234".
        for (qsizetype i = m.capturedEnd(); i < answer.size() && answer[i] != QLatin1Char('<'); ++i)
            if (answer[i].isDigit() && answer[i].unicode() < 128) pin += answer[i];
    }
    LastHttpStatus = r2.status;
    AccessPIN = pin;
    // A 200 answer without a PIN still counts as a failure.
    if (pin.isEmpty()) LastHttpStatus = 0;
    if (r2.status != 200)
        ResultStrings = {QStringLiteral("Error in raw authentication on 2nd step")};
    else
        ResultStrings = answer.split(QLatin1Char('\n'));
}
