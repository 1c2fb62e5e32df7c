#include "app/AppLogin.h"

#include <QCoreApplication>
#include <QLabel>
#include <QUrl>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "ui/AccountBox.h"
#include "ui/SettingsTexts.h"
#include "ui/main.h"

namespace {

constexpr quint32 kOrange = 33023; // 0x0080FF
constexpr quint32 kRed = 255;

void enableLoginButton() {
    if (SorvMain) SorvMain->LoginButton->setEnabled(true);
}

// What a failure or success was about: a failure stays on the label until work of the same
// kind succeeds (a failed anime-list fetch is not cleared by the manga fetch after it).
QString callKind(CallbackReasons Reason) {
    if (Reason != crApiCallComplete || !MALApi) return QStringLiteral("sign-in");
    switch (MALApi->LastCommand) {
    case 3: return QStringLiteral("user information");
    case 10:
        return QUrl(MALApi->LastURL).path().endsWith(QLatin1String("/mangalist")) ? QStringLiteral("manga list")
                                                                                 : QStringLiteral("anime list");
    case 11:
    case 12:
    case 13: return QStringLiteral("anime update");
    case 21:
    case 22:
    case 33: return QStringLiteral("manga update");
    case 50: return QStringLiteral("season");
    case 51: return QStringLiteral("anime details");
    default: return QString::number(MALApi->LastCommand);
    }
}

// A request that got no answer at all (refused, timed out, held back): the service itself could
// not be reached, whatever the call was. That failure leaves the label with the next request to
// the service that succeeds; a failure the service answered stays until the same kind succeeds.
const QString kUnreachable = QStringLiteral("list service unreachable");

// Whether a press of the login button has met a failure (reported once: its later steps would
// ask the same service and say the same again).
bool roundFailed = false;

// Whether the user was told that the stored sign-in has expired: told once, until a sign-in or a
// token refresh succeeds again.
bool expiryTold = false;

QString sentence(const QString& text) { return text.left(1).toUpper() + text.mid(1); }

// The connection label while the browser sign-in waits; the note under the pages says for what (the
// label is short: it has little room on a narrow window).
const QString kSigningIn = QStringLiteral("Signing in..");

// The browser sign-in waits for its redirect: the note under the pages says so.
void showWaitingForBrowser() {
    SetStatusLabel(kSigningIn, kOrange, true, QStringLiteral("ConnState"));
    if (SorvMain) SorvMain->ShowSignInNote(SettingsText("AccountWaitingNote"));
}

// No web browser could be opened for the sign-in's address: the main window and the account
// boxes show the address, to be opened by hand in any browser; the sign-in goes on waiting.
void browserNotOpened() {
    if (!MALApi || SorvaneApplication::quitPending() || ShuttingDown) return;
    const QString address = QString::fromLatin1(MALApi->mAuth->SignInURL.toEncoded());
    SetStatusLabel(kSigningIn, kOrange, true, QStringLiteral("ConnState"));
    if (SorvMain) SorvMain->ShowSignInNote(SettingsText("AccountNoBrowser"), address);
    AccountBoxBrowserNotOpened(address);
}

// The service refused the stored grant, or there is no refresh token to renew the access token
// with: no network failed, the sign-in has expired. Told once, in one notice, and not while a
// browser sign-in the user started is under way (it tells how it ends).
void signInExpired() {
    roundFailed = true;
    if (SorvaneApplication::quitPending() || ShuttingDown) return;
    if (LoginPending) return;
    const QString why = SettingsText("AccountExpired");
    AccountBoxSignInFailed(why);
    if (expiryTold) return;
    expiryTold = true;
    SetConnectionState(2);
    ShowStatusFailure(callKind(crRefreshFailed), QStringLiteral("Sign-in expired."));
    SendEvent(EvTrayNotify, 1, 1, 5000, QStringLiteral("Sign-in expired"), sentence(why), QStringLiteral("btWarning"),
              QStringLiteral("Sign-in Expired"));
}

void networkError(CallbackReasons Reason) {
    roundFailed = true;
    // A request that the quit ended did not fail: nothing is reported on the way out.
    if (SorvaneApplication::quitPending() || ShuttingDown) return;
    // The browser step ended at its time limit: no network failed, the user's browser never came
    // back. Told in the account box's words, as a failed sign-in; the label says it in short, the
    // note under the pages whole.
    if (Reason == crAuthTimeout && MALApi && MALApi->mAuth->SignInTimedOut()) {
        const QString why = SettingsText("AccountNoBrowserAnswer");
        SendEvent(EvNetworkError, 0, 0, 0, QStringLiteral("Sign-in failed"), sentence(why), QString());
        AccountBoxSignInFailed(why);
        SetConnectionState(2);
        ShowStatusFailure(callKind(Reason), QStringLiteral("Sign-in failed."));
        if (SorvMain) SorvMain->ShowSignInNote(SettingsText("AccountSignInFailed").arg(why));
        return;
    }
    const int code = MALApi ? MALApi->mAuth->Response.HTTPCode : 0;
    const QString msg = MALApi ? MALApi->mAuth->Response.ErrorMsg : QString();
    const bool unanswered = MALApi && code == 0 && !MALApi->mAuth->Response.RequestURL.isEmpty();
    // The balloon's title says what happened; its text names host and reason (an HTTP status
    // with the service's words, or the system's own reason when no answer came).
    const QString failure = MALApi ? ResponseFailureText(MALApi->mAuth->Response) : QString();
    SendEvent(EvNetworkError, 0, 0, 0, QStringLiteral("Network error"), failure, QString());
    // The client's own failure ends a sign-in started from an account box (another part's failed
    // request, such as the version check, does not).
    AccountBoxSignInFailed(failure.isEmpty() ? QStringLiteral("Network error") : failure);
    SetConnectionState(5);
    // An answer, even a refusal, shows that the service is reached again.
    if (code != 0) ClearStatusFailure(kUnreachable);
    // The browser sign-in failed (its listener, its redirect, the token exchange): the label says
    // so in short and the note under the pages says why, whole (a sign-in that ended has no address
    // left to open). Any other failure: the label says why, not only that it failed.
    if (Reason == crAuthFailed || Reason == crAuthTimeout) {
        ShowStatusFailure(callKind(Reason), QStringLiteral("Sign-in failed."));
        if (SorvMain) SorvMain->ShowSignInNote(SettingsText("AccountSignInFailed").arg(failure));
        return;
    }
    ShowStatusFailure(unanswered ? kUnreachable : callKind(Reason), NetworkErrorLabel(code, msg));
}

// A later success of the same kind takes its failure off the label; an authorized call that
// succeeded also shows that the sign-in works, and any answer shows the service is reached again.
void networkRecovered(CallbackReasons Reason) {
    ClearStatusFailure(callKind(Reason));
    if (Reason == crApiCallComplete) ClearStatusFailure(callKind(crAuthorized));
    ClearStatusFailure(kUnreachable);
}

bool refreshRunning = false;
bool refreshAgain = false;

// Without a client id the service refuses every sign-in and every token refresh: nothing is
// sent, and the user learns what is missing and where to set it, in a message box and on the
// status line (the login label beside the login button says it in short). The client takes the
// id entered since the last attempt.
bool clientIdMissing() {
    MALApi->mAuth->OAData.ClientID = ServiceAddresses::malClientId(Opt_System_MALClientId);
    if (!MALApi->mAuth->OAData.ClientID.isEmpty()) return false;
    SetStatusLabel(QStringLiteral("No client id set."), kRed, true, QStringLiteral("ConnState"));
    SetStatusBarText(NoClientIdMessage());
    Dialogs::message(NoClientIdMessage(), QStringLiteral("Sorvane"), Dialogs::Ok, Dialogs::IconWarning);
    return true;
}

} // namespace

QString NoClientIdMessage() {
    return QStringLiteral("Cannot sign in: no MyAnimeList client id is set. Enter the client id you registered "
                          "under Settings > System > Account (see \"Pointing the program at your client id\" "
                          "in the README).");
}

QString NetworkErrorLabel(int httpCode, const QString& message) {
    QString reason;
    if (httpCode != 0 && httpCode != 200)
        reason = QStringLiteral("HTTP %1").arg(httpCode) + (message.isEmpty() ? QString() : QLatin1Char(' ') + message);
    else
        reason = message.isEmpty() ? QStringLiteral("no answer") : message;
    return QStringLiteral("Network Error: ") + reason;
}

void SetConnectionState(int State) {
    if (State == 4) {
        if (SorvMain) {
            SorvMain->AppUpdateCaption->setText(QStringLiteral("New update available!"));
            SorvMain->UpdatesBar->show();
            int tag = SorvMain->UpdatesBar->property("Tag").toInt();
            if (tag >= 72) tag = 0;
            SorvMain->UpdatesBar->setProperty("Tag", tag + 1);
        }
        return;
    }
    // What each state shows. Taskbar: 0 untouched, -1 cleared, else value 1 of 1 in that state.
    struct Shown {
        const char* label;
        quint32 colour;
        int trayPicture;
        const char* trayText;
        int taskbar;
        quint8 loginState;
        bool endsAttempt; // gives the login button back and ends the busy state
    };
    static const Shown states[] = {
        {"Logging in (MAL)..", kOrange, 1, "Logging In", 0, 0, false},
        {"", kOrange, 2, "Logged In", -1, 1, true},
        {"Login failed.", kRed, 0, "Login Failed", 4, 7, true},
        {"Service Disabled.", kRed, 0, "Service Disabled", 8, 7, true},
        {nullptr, 0, 0, nullptr, 0, 0, false}, // 4: new version, above
        {"Network Error.", kRed, 0, "Network Error", 4, 7, true},
        {"Checking Service..", kOrange, 1, "Checking Service", 0, 6, false},
        {"Offline", kRed, 0, "Offline", -1, 7, true},
    };
    if (State < 0 || State > 7) return;
    const Shown& st = states[State];
    SetStatusLabel(QString::fromLatin1(st.label), st.colour, true, QStringLiteral("ConnState"));
    SetTrayStatus(st.trayPicture, QString::fromLatin1(st.trayText));
    if (st.taskbar < 0) {
        ClearTaskbarProgress(false);
    } else if (st.taskbar > 0) {
        SetTaskbarProgressValue(false, 1, 1);
        SetTaskbarProgressState(st.taskbar);
    }
    LoginState = st.loginState;
    // The button's hint says what a click does now: once signed in, it fetches the lists again.
    if (SorvMain && State != 6 && State != 0)
        SorvMain->LoginButton->setToolTip(State == 1 ? QStringLiteral("Logged In (click to fetch the lists again)")
                                                     : QStringLiteral("Sign in"));
    if (st.endsAttempt) {
        // The end of a sign-in attempt does not end the protection of work still holding the
        // program busy (a list fetch whose call failed holds it until it returns).
        if (!BusyGuard::Held()) BusyOff();
        enableLoginButton();
    }
    if (State == 1) LoggedOff = false;
    SorvaneApplication::pumpEvents();
}

void CreateMALApi() {
    MALApi = new TMALApi();
    MALApi->FAuthCallback = MALApiCallback;
    ROAResponse& t = MALApi->mAuth->Tokens;
    t.access_token = Sys_AccessToken;
    t.refresh_token = Sys_RefToken;
    t.TokenRefreshTime = Sys_AccTokenExpires;
    t.LastTokenRefresh = Sys_AccTokenLastRef;
    MALApi->AuthReady = !Sys_AccessToken.isEmpty() && !Sys_RefToken.isEmpty();
    // The client's debug lines go nowhere.
    MALApi->FAddDebug = [](const QString&, quint8, bool) {};
    MALApi->mAuth->FAddDebug = [](const QString&, quint8, bool) {};
}

void RefreshAfterLogin() {
    if (!MALApi || ShuttingDown) return;
    if (refreshRunning) {
        refreshAgain = true;
        return;
    }
    struct Running {
        Running() { refreshRunning = true; }
        ~Running() { refreshRunning = false; }
    } running;
    do {
        refreshAgain = false;
        roundFailed = false;
        // Stored tokens are renewed with the client id too: without one, nothing is sent.
        if (clientIdMissing()) break;
        // The user asks: a token refresh paused after a failure may go out again (a pause the
        // service asked for holds all the same).
        MALApi->mAuth->AllowRefreshNow();
        if (MALApi->AuthReady) {
            LoginPending = false;
            MALApi->Api_GetUserInfo();
            // The user information call keeps the event loop running: the client, the sign-in
            // and the plug-in may all have changed meanwhile, and a quit may be waiting for this
            // sign-in to return (nothing more is fetched then). A step that failed ends the press:
            // its failure is told once, and the next press tries again.
            const auto goOn = [] {
                return MALApi && MALApi->AuthReady && !roundFailed && !SorvaneApplication::quitPending();
            };
            if (goOn() && PlgAnimeListLoaded && PlgAnimeList) PlgAnimeList->RetrieveAnimeList2();
            // The anime fetch keeps the event loop running too.
            if (goOn() && PlgMangaListLoaded && PlgMangaList) PlgMangaList->RetrieveMangaList2();
        } else {
            LoginPending = true;
            MALApi->Login();
            if (MALApi && MALApi->mAuth->WebSrv.isListening()) showWaitingForBrowser();
        }
    } while (refreshAgain && MALApi && !ShuttingDown && !SorvaneApplication::quitPending());
}

void MALApiCallback(CallbackReasons Reason, const QString& Caller) {
    if (!MALApi) return;
    const ROAResponse& t = MALApi->mAuth->Tokens;
    bool changed = Sys_AccessToken != t.access_token || Sys_RefToken != t.refresh_token ||
                   Sys_AccTokenExpires != t.TokenRefreshTime || Sys_AccTokenLastRef != t.LastTokenRefresh;
    Sys_AccessToken = t.access_token;
    Sys_RefToken = t.refresh_token;
    Sys_AccTokenExpires = t.TokenRefreshTime;
    Sys_AccTokenLastRef = t.LastTokenRefresh;
    // The signed-in user's name, from the service's user information, is kept with the tokens.
    const QString& name = MALApi->MyInfo.Name;
    if (Caller == QLatin1String("Api_GetUserInfo") && !name.isEmpty() && name != Opt_System_UserBox) {
        Opt_System_UserBox = name;
        changed = true;
    }
    // New tokens reach the disk at once: a crash or a killed session must not cost the sign-in.
    if (changed) SaveSettingsFileNow();
    switch (Reason) {
    case crAuthTimeout:
    case crAuthFailed:
        networkError(Reason);
        if (MALApi) MALApi->AuthReady = false;
        break;
    case crRefreshFailed:
        // Only a refused grant ends the sign-in; after a passing failure the stored tokens are
        // tried again at the next call, without a new browser sign-in.
        if (MALApi->mAuth->GrantRefused) {
            MALApi->AuthReady = false;
            signInExpired();
        } else {
            networkError(Reason);
        }
        break;
    case crBrowserNotOpened:
        browserNotOpened();
        break;
    case crAuthorized:
        expiryTold = false;
        networkRecovered(Reason);
        // The wait for the browser is over.
        SetStatusLabel(QString(), 0, false, QStringLiteral("ConnState"));
        if (SorvMain) {
            SorvMain->ShowSignInNote(QString());
            SorvMain->raise();
            SorvMain->activateWindow();
        }
        if (LoginPending) RefreshAfterLogin();
        break;
    case crApiCallComplete:
        if (!MALApi->mAuth->Response.Success)
            networkError(Reason);
        else
            networkRecovered(Reason);
        break;
    case crTokenRefreshed:
        expiryTold = false;
        networkRecovered(Reason);
        break;
    default:
        break;
    }
}

void LogOff() {
    SendEventCode(EvLoggingOff);
    SendEventCode(EvLoggedOff);
    LoggedOff = true;
    SelectMainPage(CoreTabMainPanels, false);
}

QString AutoLoginNeedsSignInText() {
    return QStringLiteral("Auto-login needs a first sign-in: press \"Sign in\".");
}

void AutoLogin() {
    if (Sys_AccessToken.isEmpty() || Sys_RefToken.isEmpty()) {
        SetStatusBarText(AutoLoginNeedsSignInText());
        return;
    }
    if (SorvMain) SorvMain->DoLogin();
    SorvaneApplication::pumpEvents();
}
