#pragma once
// OAuth 2 client of the list service: browser sign-in with the authorization-code flow and PKCE
// (method "plain"), the access and refresh tokens, their refresh when due, and every authorized
// API request as a synchronous HTTPS call with a bearer token.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/OAuthRedirectListener.h"

struct ROAResponse {
    QString token_type;
    qint64 expires_in = 0; // seconds
    QString access_token;
    QString refresh_token;
    qint64 TokenRefreshTime = 0; // Unix seconds (UTC) at which the token counts as due
    qint64 LastTokenRefresh = 0; // Unix seconds (UTC) of the last successful exchange or refresh
};

struct RClientVars {
    QString ClientID;
    QString ClientSecret;
    QString ClientWebPath;
    QString URLAuth;
    QString URLAuthToken;
    QString URLRedirect;
    QString URLAuthType;
};

struct RResponseVars {
    qint32 HTTPCode = 0;
    bool Success = false;
    QString ErrorMsg;
    QString Body;
    // The address the last request went to; empty when a step failed without sending one.
    QUrl RequestURL;
};

// A failed request as people read it: the host it asked and why it failed (the HTTP status with
// the service's words, or the transport's reason); a step that failed before sending anything
// gives its own message.
QString ResponseFailureText(const RResponseVars& r);

enum CallTypes { callGET, callPOST, callPUT, callPATCH, callDELETE };

enum CallbackReasons {
    crAuthTimeout,
    crWebSrvData,
    crAuthorized,
    crAuthFailed,
    crTokenRefreshed,
    crRefreshFailed,
    crApiCallComplete,
    // The browser sign-in runs, but no web browser could be opened for its address: the address
    // (`TOA::SignInURL`) is to be opened by hand, and the redirect listener keeps waiting.
    crBrowserNotOpened
};

using TCallbackEvent = std::function<void(CallbackReasons Reason, const QString& Caller)>;
using TAddDebug = std::function<void(const QString& txt, quint8 Level, bool LineFeed)>;

// The characters of the PKCE code verifier, in this order.
inline constexpr char PKCEAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstvuwxyz0123456789-._~";

// What the browser's redirect carries: the percent-decoded values of "code", "state" and "error".
struct RRedirectParams {
    bool hasCode = false;
    QString code, state, error;
};
RRedirectParams ParseRedirectQuery(const QString& query);

// A form body ("a=1&b=2") with every name and value percent-encoded.
QByteArray FormBody(const QList<std::pair<QString, QString>>& fields);

class TOA {
public:
    TOA();
    ~TOA();
    TOA(const TOA&) = delete;
    TOA& operator=(const TOA&) = delete;

    void ClearTokens();
    // Starts the browser sign-in; the outcome arrives through the callback.
    void StartAuth();
    // Refreshes the tokens (synchronously); without a refresh token, or with one the service has
    // refused, it fails at once, sending nothing. A new token that is due at once is no usable
    // token: the refresh fails.
    void RefreshToken();
    // One authorized request; the outcome is in `Response`. A request started while another one
    // is still waiting (a timer firing inside the wait) is refused: `Success` False, no callback.
    // An answer 401 (token expired or revoked) runs one refresh and then the request once more.
    void ApiCall(const QString& xURL, const QByteArray& Params, CallTypes CallType, const QString& PostType);
    // True when the token is due for a refresh: its refresh time (ahead of its expiry by half its
    // lifetime, at most an hour and a minute) is reached, or a day passed since the last refresh.
    bool RefRequired() const;
    // True while a request of this client is waiting for its answer.
    bool Busy() const { return inFlight_; }

    QTimer Timer;     // sign-in time-out
    QTimer RespTimer; // delay between the browser's redirect and its processing
    QString RespParams;
    QString AuthCode;
    QNetworkAccessManager SslHttpCli;
    // TLS settings of every request; peers are verified. Tests add their own CA certificate.
    QSslConfiguration SslC;
    OAuthRedirectListener WebSrv;
    QByteArray code_challenge;
    TCallbackEvent FAuthCallback;
    QString ServerIP;
    QString ServerPort;
    QString WebResponse;
    ROAResponse Tokens;
    // After a failed refresh: true when the service refused the grant itself (its answer 400 or
    // 401, or "invalid_grant"), or there was no refresh token: only a new sign-in helps. False
    // for a passing failure (no answer, a server error, an answer that is no token), after which
    // the tokens stay and the refresh is tried again at the next call.
    bool GrantRefused = false;
    RClientVars OAData;
    RResponseVars Response;
    qint32 AuthStage = 0;
    TAddDebug FAddDebug;
    // Transfer time-out of one request.
    int TransferTimeoutMs = 30000;
    // Whether answers may come compressed (the caller of a request whose compression the user
    // chose sets it for that request).
    bool CompressedAnswers = true;
    // The service asked (an answer 429 or 503 with "Retry-After") not to be asked again before
    // this time (milliseconds since the epoch, UTC): until then no request of this client is sent,
    // each fails at once saying how long is left. A wish beyond MaxRetryAfterSeconds is cut to it.
    qint64 QuietUntilMs = 0;
    static constexpr qint64 MaxRetryAfterSeconds = 3600;
    // After a refresh that failed for a passing reason (no answer, a server error, an answer that
    // is no token) the calls that need one do not send it again on their own before this time
    // (milliseconds since the epoch): each such failure in a row doubles the pause, from
    // FirstRefreshPauseMs up to MaxRefreshPauseMs. The user's own sign-in lifts the pause
    // (AllowRefreshNow); the service's Retry-After holds all the same.
    qint64 RefreshHeldUntilMs = 0;
    int RefreshFailuresInRow = 0;
    int FirstRefreshPauseMs = 30000;
    int MaxRefreshPauseMs = 600000;
    void AllowRefreshNow() { RefreshHeldUntilMs = 0; }
    // The last `ApiCall` failed because the sign-in has expired (its refresh token was refused, or
    // there is none): only a new sign-in helps, and the failed refresh has reported it already.
    bool SignInExpired() const { return signInExpired_; }
    // The last browser sign-in ended at its time limit: no redirect came back from the browser.
    bool SignInTimedOut() const { return signInTimedOut_; }
    // The address of the service's sign-in page that the last browser sign-in opened (or asked
    // the user to open).
    QUrl SignInURL;
    // No web browser could be opened for the browser sign-in that runs: its address waits to be
    // opened by hand, in any browser of this machine.
    bool BrowserNotOpened() const { return browserNotOpened_; }
    // The time limit of a sign-in whose address is opened by hand (copied into a browser, signed
    // in there): counted from the moment no browser could be opened, instead of `Timer`'s.
    int HandOpenedSignInTimeoutMs = 600000;
    // The seconds an answer's "Retry-After" asks to wait (a number of seconds or an HTTP date in
    // any of its three forms), at most MaxRetryAfterSeconds; -1 when it names none; `nowUtcMs` is
    // the time the answer came.
    static qint64 RetryAfterSeconds(const QByteArray& value, qint64 nowUtcMs);

private:
    void onTimeout();
    void onBrowserNotOpened();
    bool signInTimedOut_ = false;
    bool signInExpired_ = false;
    bool browserNotOpened_ = false;
    int browserWaitMs_ = 0;   // `Timer`'s own interval while a hand-opened sign-in waits longer
    quint64 signInSerial_ = 0; // tells a late report of an earlier sign-in's browser from this one's
    QString refusedRefreshToken_; // the refresh token the service refused: never sent again
    std::optional<QByteArray> onRedirect(const QString& path, const QString& query);
    void processRedirect();
    void exchangeCode();
    // Sends one request and fills `Response`; false (and no request) while another one runs.
    bool send(const QString& url, const QByteArray& verb, const QByteArray& body, const QByteArray& contentType,
              bool withBearer);
    // Takes new tokens from a token endpoint answer in `Response`; keeps the old ones otherwise.
    void readTokens();
    void callback(CallbackReasons reason);
    void debug(const QString& text) const;

    QString state_;
    bool inFlight_ = false;
    // Lets code that waited in a nested event loop learn whether this object still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
