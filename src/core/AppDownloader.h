#pragma once
// The installer download window: a small borderless window with a progress bar that fetches the
// address the version check named (DownloadURL) into the user's own update folder.
//
// What it fetches is a program from the network, so it is never started from here: only an https
// address is fetched, only a complete "200 OK" answer is kept (a redirection or error page is
// never saved, and a failed download leaves no partial file), and after a complete download the
// folder is shown and a balloon says where the file is, so the user decides what to do with it.
#include <QPointer>
#include <QString>
#include <QByteArray>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class TTopMost;

class TDownloadForm : public QWidget {
    Q_OBJECT
public:
    explicit TDownloadForm(QWidget* parent = nullptr);
    ~TDownloadForm() override;

    QProgressBar* ProgressBar1;
    TTopMost* TopMost1;
    QNetworkAccessManager* HttpCli1;

    // Starts the download of DownloadURL.
    void Start();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void HttpCli1DocBegin();
    void HttpCli1DocData();
    void HttpCli1RequestDone();
    void fail(const QString& statusText, int status);
    void finish();

    QPointer<QNetworkReply> reply_;
    QByteArray body_; // the answer so far; written as a whole once it is complete
    qint64 received_ = 0;
    bool begun_ = false;
};

// The folder that downloaded installers go to (created 0700 by the download), with a trailing "/".
QString UpdateDownloadFolder();
// The installer's file in that folder.
QString UpdateInstallerFile();

// Opens the download window and starts the download; the window frees itself when it closes.
TDownloadForm* StartAppUpdateDownload();
