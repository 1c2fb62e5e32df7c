// The installer download against a loopback HTTPS fake: only a complete 200 answer is saved, into
// the user's own update folder; nothing is ever started; failures leave no file behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QSslConfiguration>

#include "core/AppCore.h"
#include "core/AppDownloader.h"
#include "core/OnlineModule.h"
#include "core/PluginsEngine.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestCertificate.h"
#include "support/TestUtil.h"

namespace {

using Response = FakeHttpServer::Response;

// Runs the update download against a loopback HTTPS fake whose generated certificate is added to
// the process-wide default TLS configuration. The /Installer.exe route returns the answer member,
// so a test sets answer before calling download() to script the server. download() starts the
// update and waits until its form is deleted; tests then inspect the update folder, the tray
// balloons recorded through the logging plug-in, the URL opener and the launcher. TearDown
// restores the saved TLS default and DataRoot and clears DownloadURL.
class AppDownload : public ::testing::Test {
protected:
    void SetUp() override {
        cert = TestCertificate::generate();
        ASSERT_FALSE(cert.isNull()) << cert.error.toStdString();
        web.setTls(cert.certificate, cert.key);
        web.route("GET", "/Installer.exe", [this](const FakeHttpServer::Request&) { return answer; });
        web.route("GET", "/real/Installer.exe",
                  [](const FakeHttpServer::Request&) { return Response::text(200, "the redirect target"); });
        ASSERT_TRUE(web.listen());
        // The old default is kept so TearDown can put it back; without the added CA the download
        // would refuse the fake's certificate.
        savedTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusted = savedTls;
        trusted.addCaCertificate(cert.certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        savedDataRoot = DataRoot;
        // DataRoot points into the temporary directory for the test's duration and is restored in
        // TearDown.
        DataRoot = dir.path() + "/data/";
        recorder.load(PlugLogging);
        DownloadURL = web.baseUrl() + "/Installer.exe";
    }
    void TearDown() override {
        QSslConfiguration::setDefaultConfiguration(savedTls);
        DataRoot = savedDataRoot;
        DownloadURL.clear();
    }

    // Runs a download until its window has gone.
    void download() {
        QPointer<TDownloadForm> form = StartAppUpdateDownload();
        ASSERT_TRUE(TestUtil::waitUntil([&] {
            // The form goes away through a deferred delete, which only happens once that event is
            // delivered; the QPointer turns null only after that delete, and the wait gives up
            // after 10000 ms.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form.isNull();
        }, 10000));
    }
    QList<RecordingPlugins::Call> balloons() const {
        QList<RecordingPlugins::Call> out;
        // Only event calls for EvTrayNotify count as balloons; other recorded calls are ignored.
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == EvTrayNotify) out << c;
        return out;
    }
    // Files in the update folder (a temporary file left behind counts too).
    QStringList updateFiles() const {
        // Hidden and System are included so a leftover temporary file, such as a dot-named one,
        // still shows up.
        return QDir(UpdateDownloadFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    TestUtil::TempDir dir;
    TestCertificate cert;
    FakeHttpServer web;
    QSslConfiguration savedTls;
    QString savedDataRoot;
    RecordingPlugins recorder{{PlugLogging}};
    RecordingUrlOpener opener;
    RecordingLauncher launcher;
    // The body is 200000 'x' bytes followed by "end", 200003 bytes in all, so a truncated save
    // fails the comparison.
    Response answer = Response::text(200, QByteArray(200000, 'x') + "end", "application/octet-stream");
};

TEST_F(AppDownload, ACompleteDownloadIsSavedPrivatelyAndShownButNotRun) {
    download();
    EXPECT_EQ(TestUtil::readAll(UpdateInstallerFile()), QByteArray(200000, 'x') + "end");
    EXPECT_EQ(updateFiles(), QStringList{"Installer.exe"});
    // In Qt's permission flags, 0x0070 holds the group bits and 0x0007 the other bits, so the mask
    // checks both sets together.
    EXPECT_EQ(QFileInfo(UpdateDownloadFolder()).permissions() & 0x0077, 0); // no group or other rights
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(QDir(opener.opened()[0].toLocalFile()), QDir(UpdateDownloadFolder()));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_EQ(balloons()[0].st3, "btInfo");
    EXPECT_TRUE(balloons()[0].st2.contains(UpdateInstallerFile()));
    EXPECT_TRUE(launcher.started().isEmpty());
}

TEST_F(AppDownload, AnythingButAComplete200SavesAndRunsNothing) {
    struct Case {
        const char* name;
        Response answer;
        const char* error;
        int requests;
    };
    const Case cases[] = {
        {"redirect", Response::redirect(web.baseUrl().toUtf8() + "/real/Installer.exe"), "Download error (302)", 1},
        {"server error", Response::text(500, "oops"), "Download error (500)", 1},
        {"not found", Response::text(404, "gone"), "Download error (404)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        recorder.clear();
        // Clearing the log makes requests() count only this case's fetches.
        web.clearLog();
        download();
        EXPECT_EQ(web.requests().size(), c.requests);
        EXPECT_TRUE(updateFiles().isEmpty()) << updateFiles().join(", ").toStdString();
        ASSERT_EQ(balloons().size(), 1);
        EXPECT_EQ(balloons()[0].st2, c.error);
        EXPECT_TRUE(opener.opened().isEmpty());
        EXPECT_TRUE(launcher.started().isEmpty());
    }
}

TEST_F(AppDownload, OnlyAnHttpsAddressIsFetched) {
    // A plain http address on the fake's own port, a file URL, a bare name and an empty string
    // must all be refused before any request, each reported as "Download error (0)".
    for (const QString& url : {QString("http://127.0.0.1:%1/Installer.exe").arg(web.port()),
                               QString("file:///bin/sh"), QString("Installer.exe"), QString()}) {
        SCOPED_TRACE(url.toStdString());
        DownloadURL = url;
        recorder.clear();
        download();
        EXPECT_TRUE(web.requests().isEmpty());
        EXPECT_TRUE(updateFiles().isEmpty());
        ASSERT_EQ(balloons().size(), 1);
        EXPECT_EQ(balloons()[0].st2, "Download error (0)");
    }
}

} // namespace
