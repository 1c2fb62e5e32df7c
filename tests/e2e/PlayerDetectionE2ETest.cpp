// Real players the way a shared machine has them: an mpv on another X display and one without
// any display must not count, and a player started through a launcher script that shares its
// name is found behind it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <vector>

#include "core/Settings.h"
#include "platform/PlatformProcesses.h"
#include "playback/players.h"
#include "support/TestUtil.h"

namespace {

class PlayerDetectionE2E : public ::testing::Test {
protected:
    // Three videos are made once. ffmpegOk_ starts true and is ANDed with each result, so any one
    // failure leaves it false. Because ffmpegOk_ comes last in the &&, every ffmpeg is still
    // waited for.
    static void SetUpTestSuite() {
        dir_ = new TestUtil::TempDir;
        for (const char* name : {"Show Name - 05.mkv", "Other Show - 09.mkv", "Third Show - 03.mkv"}) {
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                                    "-t", "30", "-c:v", "mpeg4", dir_->file(name)});
            ffmpegOk_ = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && ffmpegOk_;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Recognition is forced to players only (no web), so the poll can only report what a player
    // holds open.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        ASSERT_TRUE(ffmpegOk_) << "ffmpeg could not make the test videos";
        ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
        savedPlayers_ = PlgRecognitionPlayers;
        savedUsePlayer_ = PlgOpt_Recognition_UsePlayer;
        savedUseWeb_ = PlgOpt_Recognition_UseWeb;
        PlgOpt_Recognition_UsePlayer = true;
        PlgOpt_Recognition_UseWeb = false;
    }

    // The launcher's player is a child of the script, not of this test, so it is found through
    // parentPid and killed first. The direct children are then killed newest first, so players go
    // before the Xvfb they draw on.
    void TearDown() override {
        // The test's processes and what they started (the launcher's player), newest first.
        QList<quint32> pids;
        for (const auto& p : children_)
            pids << quint32(p->processId());
        for (const ProcessEntry& e : platformProcesses().processes())
            if (pids.contains(e.parentPid))
                ::kill(pid_t(e.pid), SIGKILL);
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            (*it)->kill();
            (*it)->waitForFinished(10000);
        }
        children_.clear();
        PlgRecognitionPlayers = savedPlayers_;
        PlgOpt_Recognition_UsePlayer = savedUsePlayer_;
        PlgOpt_Recognition_UseWeb = savedUseWeb_;
    }

    static QString video(const char* name) { return dir_->file(name); }

    // Starts `program` with `args`, DISPLAY set to `display` (empty: none).
    QProcess& start(const QString& program, const QStringList& args, const QString& display) {
        // DISPLAY is removed and set again only when one is given, so an empty `display` yields a
        // process with no display at all.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        // Each QProcess is kept behind a unique_ptr, so the returned reference stays valid as the
        // vector grows, until TearDown clears it.
        children_.push_back(std::make_unique<QProcess>());
        QProcess& p = *children_.back();
        p.setProcessEnvironment(env);
        p.start(program, args);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
        return p;
    }

    static QStringList mpvArgs(const QString& vo, const QString& file) {
        // Unlike the other tests there is no --force-window, so "null" output gives an mpv that
        // opens no window.
        return {"--no-config", "--vo=" + vo, "--ao=null", "--loop-file=inf", "--really-quiet", file};
    }

    // True once some process holds `file` open.
    static bool heldOpen(const QString& file) {
        // Scans the open descriptors of every process, so it also sees grandchildren such as the
        // launcher's player.
        for (const ProcessEntry& e : platformProcesses().processes())
            for (const OpenFileEntry& f : platformProcesses().descriptorFiles(e.pid))
                if (f.path == file)
                    return true;
        return false;
    }

    // An X server of the test's own on a display number nobody uses; empty when none started.
    QString startOtherDisplay() {
        // Up to 10 random display numbers in 1000..8999; numbers whose socket or lock file already
        // exists are skipped.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const int number = 1000 + int(QRandomGenerator::global()->bounded(8000));
            if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) ||
                QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
                continue;
            const QString display = QString(":%1").arg(number);
            // Xvfb itself gets no DISPLAY. It is stored in children_, so TearDown stops it even
            // when this attempt is abandoned.
            QProcess& x =
                start("Xvfb", {display, "-screen", "0", "320x240x24", "-nolisten", "tcp", "-noreset"}, QString());
            // The socket file appears once the server accepts clients.
            if (TestUtil::waitUntil(
                    [&] { return QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)); }, 10000))
                return display;
            x.kill();
            x.waitForFinished(5000);
        }
        // After 10 failed tries an empty string is returned, and the test asserts on it.
        return {};
    }

    QString poll() {
        QString media;
        GetPlayingMedia(media);
        return media;
    }

    static TestUtil::TempDir* dir_;
    static bool ffmpegOk_;
    std::vector<std::unique_ptr<QProcess>> children_;
    QStringList savedPlayers_;
    bool savedUsePlayer_ = true;
    bool savedUseWeb_ = false;
};

TestUtil::TempDir* PlayerDetectionE2E::dir_ = nullptr;
// Starts true so the AND in SetUpTestSuite can only clear it.
bool PlayerDetectionE2E::ffmpegOk_ = true;

TEST_F(PlayerDetectionE2E, PlayersOfAnotherDisplayOrOfNoneAreIgnored) {
    const QString other = startOtherDisplay();
    ASSERT_FALSE(other.isEmpty()) << "no second X server could be started";
    // Started first, so they come first in the process list.
    start("mpv", mpvArgs("x11", video("Other Show - 09.mkv")), other);
    // A "null" output and no DISPLAY: this player has no display at all.
    start("mpv", mpvArgs("null", video("Third Show - 03.mkv")), QString());
    ASSERT_TRUE(TestUtil::waitUntil(
        [] { return heldOpen(video("Other Show - 09.mkv")) && heldOpen(video("Third Show - 03.mkv")); }, 20000))
        << "the other players never opened their videos";

    PlgRecognitionPlayers = {"24# MPV"};
    // Both running mpvs belong to a foreign display or to none, so the poll finds nothing.
    EXPECT_EQ(poll(), "No players/media found");

    // This mpv runs on the test's own display. The poll is repeated because the player takes time
    // to open the file.
    start("mpv", mpvArgs("x11", video("Show Name - 05.mkv")), qEnvironmentVariable("DISPLAY"));
    EXPECT_TRUE(TestUtil::waitUntil([&] { return poll() == video("Show Name - 05.mkv"); }, 20000))
        << "last poll: " << poll().toStdString();
    EXPECT_EQ(CurrentPlayerExe, "mpv.exe");
}

TEST_F(PlayerDetectionE2E, APlayerStartedThroughALauncherScriptIsFoundBehindIt) {
    // Laid out as a distribution starts such a player: a script named after the program starts
    // the program's binary (here mpv under the binary's name) and waits for it.
    const QString launcher = dir_->write("bin/kodi",
                                         "#!/bin/bash\n"
                                         "( exec -a kodi.bin mpv --no-config --vo=x11 --ao=null --loop-file=inf "
                                         "--really-quiet \"$1\" ) &\n"
                                         "wait\n");
    // The owner needs execute permission to start the script.
    ASSERT_TRUE(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The script gets the video as "$1". Its subshell execs mpv under the name kodi.bin, so the
    // player's parent is the script.
    start(launcher, {video("Show Name - 05.mkv")}, qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(TestUtil::waitUntil([] { return heldOpen(video("Show Name - 05.mkv")); }, 20000))
        << "the player never opened the video";

    // Only the Kodi entry is enabled. The file is held by kodi.bin, not by the script named kodi,
    // and the player is reported as Kodi.exe.
    PlgRecognitionPlayers = {"23# Kodi"};
    EXPECT_EQ(poll(), video("Show Name - 05.mkv"));
    EXPECT_EQ(CurrentPlayerExe, "Kodi.exe");
}

} // namespace
