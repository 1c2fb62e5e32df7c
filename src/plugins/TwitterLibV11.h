#pragma once
// A small asynchronous client of Twitter's web interface. Requests are signed with OAuth 1.0a
// (HMAC-SHA1). It obtains a user's access token through the PIN ("oob") sign-in: a request token,
// the user authorises the application on Twitter's web page and copies a PIN, then the access
// token; and it posts (POST /2/tweets with a JSON body {"text": …}, signed in the user's context). Two sign-in modes with the user's name and password (xAuth,
// and a simulated sign-in on the web form that reads the PIN from the page) are here as well;
// nothing in the program selects them.
//
// Every request runs on a connection of its own, created for it and freed when it completes. The
// client serves one request at a time: the owner starts a new one only after it was notified
// (FOnReqDone) of the previous one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

enum TwitterLoginModes { tlPIN, tlxAuth, tlSimulatexAuth };
enum TwitterRequests { trDummy, trRequestToken, trRequestAccess, trRequestRawAccess, trLogin, trTwit };

// RFC 3986 percent-encoding of the UTF-8 form of `s`: A-Z, a-z, 0-9, "-", ".", "_" and "~" stay,
// every other byte becomes "%" and two upper-case hexadecimal digits.
QString PercentEncode(const QString& s);

// The service's reason for refusing a request: the JSON answer's "detail", else its first error's
// message, else its "title"; without one, the network error (status 0) or "HTTP <status>".
QString TwitterErrorText(const QString& body, int status, const QString& networkError);

// OAuth 1.0a signing, for any request.
namespace OAuth1 {

using Params = QList<std::pair<QString, QString>>;

// The signature base string: method, the encoded base address (scheme, host, port and path, no
// query) and the encoded normalised parameters (each name and value encoded, sorted by name and
// then value, joined as name=value with "&").
QString SignatureBaseString(const QString& method, const QString& baseUrl, const Params& params);
// The HMAC-SHA1 key: the encoded consumer secret, "&" and the encoded token secret.
QString SigningKey(const QString& consumerSecret, const QString& tokenSecret);
// Base64 of the HMAC-SHA1 digest of `base` under the key of the two secrets.
QString Signature(const QString& base, const QString& consumerSecret, const QString& tokenSecret);

} // namespace OAuth1

class TwitterCli {
public:
    using Notify = std::function<void(TwitterCli* Sender)>;

    TwitterCli(const QString& CKey, const QString& CSecret);
    ~TwitterCli();
    TwitterCli(const TwitterCli&) = delete;
    TwitterCli& operator=(const TwitterCli&) = delete;

    QString FCookie;     // cookies of the simulated web sign-in, each followed by ";"
    QString ExtraHeader; // a header line added to the next request, cleared when sent
    TwitterLoginModes LoginMode = tlPIN;
    bool AutoReqPIN = false;    // open the authorisation page as soon as the request token is known
    Notify FOnReqDone;          // a request is finished
    Notify FOnBeforeSocketCall; // a new connection was created (the owner applies its proxy)
    QString xUser, xPass;       // the two password modes' user name and password
    QString ConsumerKey, ConsumerSecret;
    QString OAuthToken, OAuthTokenSecret;                                   // used for signing
    QString AccessToken, AccessTokenSecret, AccessUserID, AccessScreenName; // the sign-in's result
    TwitterRequests LastInternalReq = trDummy;                              // the step in progress
    QString URLRequestToken, URLRequestAccess, URLTwit;
    QString SignBase; // the signature base string of the request in progress
    QString TStamp, Nonce, Signature;
    QByteArray Postvars;                         // the request body
    QNetworkAccessManager* HTTPClient = nullptr; // the connection of the request in progress
    QString RefURL;                              // the Referer of every request
    QStringList ResultStrings;                   // the last answer's text
    TwitterRequests LastReq = trDummy;           // trLogin for the whole sign-in, trTwit for a post
    int LastHttpStatus = 0;                      // 0 when a step failed before or after the request
    QString LastErrorText;                       // why the last request failed (TwitterErrorText); empty on success
    QString AccessPIN;                           // the PIN the user typed (the OAuth verifier)
    QString SendStatus;                          // the encoded status text while a post is signed

    // Starts a sign-in. Only the PIN mode starts one; the others only notify the owner.
    void Login(TwitterLoginModes Mode, bool AutoRequestPIN);
    // Second half of the PIN sign-in: asks for the access token (the PIN must be in AccessPIN).
    void ContinuePINLogin();
    // The address of the authorisation page of the current request token.
    QString AuthorizeURL() const;
    // Opens the authorisation page in the browser.
    void RequestPIN();
    // A saved access token and secret, used for signing from now on.
    void SetStoredLogin(const QString& AToken, const QString& ATokenSecret);
    // Posts a status update; 201 (created) counts as 200, a refusal leaves its reason in
    // LastErrorText.
    void SendTwit(const QString& twit);
    // The simulated web sign-in (synchronous): leaves the PIN in AccessPIN and status 200 in
    // LastHttpStatus when it found one.
    void RetrievePIN(const QString& User, const QString& Pass);
    // True while a request runs.
    bool RequestInProgress() const { return HTTPClient != nullptr; }

    void TriggerReqDone();
    void TriggerBeforeSocketCall();

    // New nonce and timestamp, then SignBase for the step in LastInternalReq.
    void GenerateBaseURL(const QString& Method, const QString& URL);
    // Signature of SignBase.
    void BuildSignature();
    // The Authorization header line of the step in LastInternalReq.
    QString AuthorizationHeader() const;

private:
    void RequestToken();
    void RequestAccess();
    void RequestXAuthAccess();
    void NewHttpClient();
    void Start(const QByteArray& verb, const QString& url, const QByteArray& body);
    void SocketRequestDone(QNetworkReply* reply);
    void RequestFinished();
    bool ParseRequestToken();
    bool ParseAccessData();

    // Expires with the client: code that called out to the owner sees whether it still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
