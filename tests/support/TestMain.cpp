// The one main of every test program: the program's application object on the offscreen
// platform, with the home and XDG folders pointed at a fresh temporary folder so that no test
// touches the real home.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/SorvaneApplication.h"
#include "support/TestUtil.h"

namespace {

// A test that runs the program's shut-down ends the application's event loop: from then on every
// event loop (a wait for a reply, a modal window) returns at once. So that no test leaves that
// behind for the tests after it in the same program, the end of each test gives the application
// a new run when its loops were ended.
class EventLoopReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        if (probe.exec() != -1) return; // the loops run as they should
        // The application's own run starts with its loops allowed again, and ends at once.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/sorvane-test-XXXXXX");
    if (!home.isValid()) {
        fprintf(stderr, "cannot create a temporary home folder\n");
        return 2;
    }
    const QString root = home.path();
    const struct {
        const char* var;
        const char* sub;
    } folders[] = {{"HOME", "home"},
                   {"XDG_DATA_HOME", "home/.local/share"},
                   {"XDG_CONFIG_HOME", "home/.config"},
                   {"XDG_CACHE_HOME", "home/.cache"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& f : folders) {
        const QString path = root + "/" + f.sub;
        QDir().mkpath(path);
        qputenv(f.var, path.toUtf8());
    }
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Unit tests never need a display; the e2e tests talk to the X server through the
    // platform layer's own connection, which reads DISPLAY itself.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test talks to the real services: unless a test's fake names itself, every outside
    // address is a loopback port where nothing listens.
    for (const char* var : {"SORVANE_MAL_AUTH_URL", "SORVANE_MAL_API_URL", "SORVANE_MAL_WEB_URL", "SORVANE_MAKER_URL",
                            "SORVANE_TORRENT_INDEX_URL"})
        if (qEnvironmentVariableIsEmpty(var)) qputenv(var, "http://127.0.0.1:1");
    // The chat's IRC network likewise.
    if (qEnvironmentVariableIsEmpty("SORVANE_CHAT_IRC_HOST")) {
        qputenv("SORVANE_CHAT_IRC_HOST", "127.0.0.1");
        qputenv("SORVANE_CHAT_IRC_PORT", "1");
    }

    SorvaneApplication app(argc, argv);
    if (TestUtil::StartupHook()) TestUtil::StartupHook()();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EventLoopReset);
    return RUN_ALL_TESTS();
}
