/*
 * Runs the periodic version check: a QTimer calls TimerTick, CheckNow starts one HTTP GET, and the
 * reply's finished signal hands the status and body to RequestDone. CheckNow sets Running and
 * RequestDone clears it, so ticks never stack requests. The timer's interval marks progress: the
 * first-check delay until the first request, the retry delay once a request starts, and the daily
 * delay only after a valid answer. Results reach the rest of the program as events and through
 * DownloadURL.
 */
#include "core/OnlineModule.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"

TLoginHandler* VersionChecker = nullptr;
QString DownloadURL;

namespace {

const QString kFirewallHint = QStringLiteral("Check that your firewall isn't blocking SORV");
constexpr int kTimeoutMs = 5000;

// The step number tells where the check stopped; step 3 with status 200 reads "(3: 200)".
void versionError(int step, int status) {
    SendEvent(EvNetworkError, 0, 0, 0, kFirewallHint,
              QStringLiteral("Error checking for new version (%1: %2)").arg(step).arg(status), QString(),
              QStringLiteral("Version Check"));
}

} // namespace

TLoginHandler::TLoginHandler(bool Enabled) {
    // The client has no parent; the destructor deletes it.
    HttpCli = new QNetworkAccessManager();
    // The check always connects directly, and a redirection is an answer like any other.
    HttpCli->setProxy(QNetworkProxy::NoProxy);
    HttpCli->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    Timer = new QTimer(qApp);
    Timer->setInterval(VersionFirstCheckMs);
    QObject::connect(Timer, &QTimer::timeout, Timer, [this] { TimerTick(); });
    if (Enabled) Timer->start();
}

TLoginHandler::~TLoginHandler() {
    // The timer goes first so no tick can start a request during tear-down; reply_ is null when
    // the reply is already gone.
    delete Timer;
    // A request still under way goes with its client, without calling back.
    if (reply_) reply_->disconnect();
    delete HttpCli;
}

void TLoginHandler::TimerTick() { CheckNow(false); }

void TLoginHandler::CheckNow(bool manual) {
    // Without a maker's host there is nobody to ask: no request, and no error to report.
    if (Running || !ServiceAddresses::hasMakerService()) return;
    Running = true;
    // The retry interval is set before the request, so a failed answer leaves the next check 30
    // minutes away; only a valid answer moves it to daily.
    Timer->setInterval(VersionRetryMs);
    Manual = manual;

    QNetworkRequest request{QUrl(ServiceAddresses::makerAddress(ServiceAddresses::VersionPath))};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Sorvane"));
    request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
    request.setTransferTimeout(kTimeoutMs);
    reply_ = HttpCli->get(request);
    QNetworkReply* reply = reply_;
    // The callback uses HttpCli as context, so deleting the client drops it. A failed connection
    // carries no HTTP status and reports as 0.
    QObject::connect(reply, &QNetworkReply::finished, HttpCli, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        RequestDone(status, reply->readAll());
    });
}

void TLoginHandler::RequestDone(int Status, const QByteArray& Answer) {
    // Cleared first so that every failure below still lets the next tick ask again.
    Running = false;
    if (Status != 200) {
        versionError(1, Status);
        return;
    }
    TLibXML2 xml;
    xml.Data = QString::fromLatin1(Answer);
    xml.SetMainNode(QStringLiteral("version"));
    // Exactly one version node is accepted; none or several is failure step 3.
    if (xml.Nodes != 1) {
        versionError(3, Status);
        return;
    }
    xml.LoadNode(1);
    DownloadURL = xml.GetItem(QStringLiteral("DownloadURL"));
    const QString appver = xml.GetItem(QStringLiteral("appver"));
    bool ok = false;
    // Only all-digit text is converted. A number too large for qint64 makes toLongLong fail and,
    // like text with any other character, ends as 0, failure step 4.
    qint64 build = IsNumeric(appver) ? appver.toLongLong(&ok) : 0;
    if (!ok) build = 0;
    if (build == 0) {
        versionError(4, Status);
        return;
    }
    Timer->setInterval(VersionDailyMs);
    // An equal build number sends nothing; the daily interval applies either way.
    if (build != AppBuildNumber) SendEventCode(EvNewVersionAvailable, QStringLiteral("Version Check New"));
}
