/*
 * Downloads the installer named by DownloadURL into the user's update folder.
 * StartAppUpdateDownload builds and shows the window, then Start checks the address, prepares the
 * folder and sends one GET whose three reply signals drive the rest. HttpCli1DocBegin sizes the
 * progress bar once, HttpCli1DocData appends each chunk of a 200 answer to body_, and
 * HttpCli1RequestDone decides whether the answer is complete before writing the file in one go.
 * Both fail and finish close the window, which deletes itself. reply_ is the shared in-flight
 * request: closeEvent and the destructor abort it, and a handler that finds it null does nothing.
 */
#include "core/AppDownloader.h"

#include <QCloseEvent>
#include <algorithm>
#include <climits>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/OnlineModule.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/TopMost.h"
#include "platform/WholeFile.h"

namespace {

// Sends a tray balloon request.
void balloon(int forced, int timeMs, const QString& title, const QString& text, const QString& kind) {
    SendEvent(EvTrayNotify, 0, forced, timeMs, title, text, kind, QStringLiteral("App Download"));
}

} // namespace

QString UpdateDownloadFolder() { return DataRoot + QStringLiteral("Updates/"); }

QString UpdateInstallerFile() { return UpdateDownloadFolder() + QStringLiteral("Installer.exe"); }

TDownloadForm::TDownloadForm(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("DownloadForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A 0..0 range shows a busy bar until HttpCli1DocBegin learns the length.
    ProgressBar1->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(ProgressBar1);
    resize(300, 30);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TopMost1 = new TTopMost(this);
    HttpCli1 = new QNetworkAccessManager(this);
    HttpCli1->setProxy(QNetworkProxy::NoProxy);
    // A redirection is an answer of its own, never followed: only a 200 answer is the installer.
    HttpCli1->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TDownloadForm::~TDownloadForm() {
    // Disconnecting first keeps the finished signal that abort emits from reaching
    // HttpCli1RequestDone, which would otherwise call fail on a window that is already going away.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    // An unfinished download leaves nothing behind: nothing is on disk before it is complete.
}

void TDownloadForm::closeEvent(QCloseEvent* e) {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    QWidget::closeEvent(e);
}

void TDownloadForm::Start() {
    const QUrl url(DownloadURL);
    // The address comes from the network: only a checked https connection may deliver a program.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        fail(QStringLiteral("The update address is not an https address"), 0);
        return;
    }
    const QString folder = UpdateDownloadFolder();
    QDir().mkpath(folder);
    // The folder is owner-only (0700), even when it already existed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0"));
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
    // The request is aborted when no bytes move for 60 seconds, and that ends in fail through
    // HttpCli1RequestDone.
    request.setTransferTimeout(60000);
    reply_ = HttpCli1->get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &TDownloadForm::HttpCli1DocBegin);
    connect(reply_, &QNetworkReply::readyRead, this, &TDownloadForm::HttpCli1DocData);
    connect(reply_, &QNetworkReply::finished, this, &TDownloadForm::HttpCli1RequestDone);
}

void TDownloadForm::HttpCli1DocBegin() {
    // metaDataChanged can fire more than once per reply, but the bar is sized only on the first.
    if (begun_ || !reply_) return;
    begun_ = true;
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // A missing Content-Length reads as 0 and keeps the busy bar, and a length above INT_MAX is
    // clamped to fit the bar's int range.
    ProgressBar1->setRange(0, int(std::clamp<qint64>(length, 0, INT_MAX)));
    SetTaskbarProgressValue(true, 0, length);
}

void TDownloadForm::HttpCli1DocData() {
    if (!reply_) return;
    const QByteArray data = reply_->readAll();
    // Only the body of a 200 answer is the installer; any other answer's body is dropped.
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
    body_ += data;
    received_ += data.size();
    // received_ stays 64-bit while only the bar's value is clamped.
    ProgressBar1->setValue(int(std::min<qint64>(received_, INT_MAX)));
    SetTaskbarProgressValue(true, received_, ProgressBar1->maximum());
}

void TDownloadForm::HttpCli1RequestDone() {
    if (!reply_) return;
    // Drains bytes that arrived after the last readyRead, so received_ is final before it is
    // compared.
    HttpCli1DocData();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Without a Content-Length any error-free 200 answer counts; with one, 1000 announced and 900
    // received is incomplete and fails.
    const bool complete = status == 200 && reply_->error() == QNetworkReply::NoError &&
                          (length <= 0 || length == received_);
    QString statusText = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (statusText.isEmpty()) statusText = reply_->errorString();
    // deleteLater, because this runs inside the reply's own signal; nulling reply_ keeps
    // closeEvent from aborting a finished reply.
    reply_->deleteLater();
    reply_ = nullptr;
    SetTaskbarProgressValue(true, 0, ProgressBar1->maximum());
    if (!complete) {
        fail(statusText, status);
        return;
    }
    QString error;
    if (!WholeFile::write(UpdateInstallerFile(), body_, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail(error, status);
        return;
    }
    body_.clear();
    // A 0..1 range set to 1 shows a full bar even when the length was never known.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(1);
    finish();
}

void TDownloadForm::fail(const QString& statusText, int status) {
    body_.clear();
    // status is 0 when the address was refused or no HTTP answer came.
    balloon(0, 0, statusText, QStringLiteral("Download error (%1)").arg(status), QString());
    close();
}

void TDownloadForm::finish() {
    // The installer is not started: the user finds it in its folder and runs it when they wish.
    OpenFolderInExplorer(UpdateDownloadFolder());
    balloon(1, 10000, QStringLiteral("Sorvane update downloaded"),
            QStringLiteral("Saved as ") + UpdateInstallerFile() +
                QStringLiteral(". It is not started automatically: check it and run it yourself."),
            QStringLiteral("btInfo"));
    close();
}

TDownloadForm* StartAppUpdateDownload() {
    // The window has WA_DeleteOnClose, so the returned pointer lives only until it closes.
    auto* form = new TDownloadForm();
    form->show();
    form->Start();
    return form;
}
