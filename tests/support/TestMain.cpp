// The one main of every test program: the program's application object on the offscreen
// platform, with the home and XDG folders pointed at a fresh temporary folder so that no test
// touches the real home.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/SorvaneApplication.h"
#include "support/TestUtil.h"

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

    SorvaneApplication app(argc, argv);
    if (TestUtil::StartupHook()) TestUtil::StartupHook()();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
