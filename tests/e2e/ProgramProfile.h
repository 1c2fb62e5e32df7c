#pragma once
// The real program run by an end-to-end test: a profile "e2e" under a temporary home that is past
// its first start (no prompts), and the environment that points the program at that home.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "core/AppCore.h"
#include "core/Settings.h"

namespace ProgramProfile {

// Creates the profile under `home` and returns its folder (".../Users/e2e/", with "Settings/").
// A profile not `pastFirstStart` is the one the program has just made for a new user: an empty
// folder, never set up.
inline QString create(const QString& home, bool pastFirstStart = true) {
    const QString root = home + "/data/Sorvane 2/";
    QDir().mkpath(root + (pastFirstStart ? "Users/e2e/Settings" : "Users/e2e"));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    };
    write(root + "defuser", "e2e\r\n");
    if (pastFirstStart)
        write(root + "Users/e2e/Settings/PreInit", "System_JoinedClub=1\r\nSystem_WizardUsed=1\r\n");
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return root + "Users/e2e/";
}

// This process's environment with the home folders at `home`, Qt on the X server, and the maker's
// host on a closed loopback port. The list service's addresses are taken as they are here (a
// test's fake sets them) unless `closedListService` points them at the closed port too.
inline QProcessEnvironment environment(const QString& home, bool closedListService) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Nothing may reach a real service.
    if (closedListService) {
        env.insert("SORVANE_MAL_AUTH_URL", "http://127.0.0.1:9/v1/oauth2");
        env.insert("SORVANE_MAL_API_URL", "http://127.0.0.1:9/v2");
    }
    env.insert("SORVANE_MAL_WEB_URL", "http://127.0.0.1:9");
    env.insert("SORVANE_MAKER_URL", "http://127.0.0.1:9");
    return env;
}

// Puts the program's widgets on the desktop's accessibility bus, where a test presses its
// buttons and reads its labels as assistive technology does.
inline void withAccessibility(QProcessEnvironment& env) {
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_ACCESSIBILITY", "1");
}

// Starts the program (built beside the tests) with this environment, its output on the test's
// (its standard error into `errorFile` when one is named).
inline bool start(QProcess& program, const QProcessEnvironment& env, const QString& binaryDir,
                  const QString& errorFile = {}) {
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(errorFile.isEmpty() ? QProcess::ForwardedChannels : QProcess::ForwardedOutputChannel);
    if (!errorFile.isEmpty()) program.setStandardErrorFile(errorFile);
    program.start(binaryDir + "/src/sorvane", {});
    return program.waitForStarted(10000);
}

// Makes a small video of `seconds` at `path` (its name is what players show) with ffmpeg.
inline bool makeVideo(const QString& path, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t",
                            QString::number(seconds), "-c:v", "mpeg4", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The settings of a profile past its first start, signed in with stored tokens and logging in
// at start (the caller saves them into the profile).
inline void setSignedIn(const QString& access, const QString& refresh) {
    SetDefaults();
    Sys_AccessToken = access;
    Sys_RefToken = refresh;
    Sys_AccTokenLastRef = QDateTime::currentSecsSinceEpoch();
    Sys_AccTokenExpires = Sys_AccTokenLastRef + 100000;
    Opt_System_AutoLogin = true;
    Opt_System_UserBox = "tester";
    PasswordBox_Text = "unused";
    Opt_System_TipofthedayStartup = false;
}

// Saves this process's settings into the profile folder `profile` (as `create` returned it), as
// the program saves its own; this process's profile folder is left as it was.
inline bool saveSettings(const QString& profile) {
    const QString savedUserDir = UserDir;
    UserDir = profile;
    const bool saved = SaveSettings(false, 0, true);
    UserDir = savedUserDir;
    return saved;
}

} // namespace ProgramProfile
