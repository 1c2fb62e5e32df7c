// The single-instance guard with real processes: a small program around the guard is started
// several times in this test's own runtime folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <utime.h>

#include "support/TestUtil.h"

namespace {

// Starts one copy of the probe program from the build folder and collects the lines it prints; the
// tests tell instances apart only by these lines.
class Probe {
public:
    // Starting does not wait for the process: the constructor returns at once and saw() waits for
    // output. Standard output is captured and standard error goes to the test's own error output.
    explicit Probe(const QStringList& args) {
        proc_.setProgram(TestUtil::binaryDir() + QStringLiteral("/tests/sorvane_instance_probe"));
        proc_.setArguments(args);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
    }
    // A probe still running when its test ends is killed, so the next test does not start while
    // another instance holds the guard.
    ~Probe() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    // readAllStandardOutput empties the channel, so each read is added to out_ and the list is
    // rebuilt from everything read so far. Repeated calls still see earlier lines, and empty lines
    // are dropped.
    QStringList lines() {
        out_ += proc_.readAllStandardOutput();
        return QString::fromUtf8(out_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Polls until the exact line has been printed or ms milliseconds pass, 20 seconds by default.
    bool saw(const QString& line, int ms = 20000) {
        return TestUtil::waitUntil([&] { return lines().contains(line); }, ms);
    }
    // True only if the process stopped in time, exited normally and returned code 0; a crash or a
    // nonzero code counts as failure.
    bool ended(int ms = 20000) {
        return TestUtil::waitUntil([&] { return proc_.state() == QProcess::NotRunning; }, ms) && proc_.exitStatus() == QProcess::NormalExit
               && proc_.exitCode() == 0;
    }
    // Sends a "quit" line to the probe's standard input.
    void quit() { proc_.write("quit\n"); }
    // SIGKILL ends the process without any cleanup, so whatever it held of the guard is left as it
    // stood.
    void killHard() {
        ::kill(pid_t(proc_.processId()), SIGKILL);
        proc_.waitForFinished(5000);
    }

private:
    QProcess proc_;
    QByteArray out_;
};

} // namespace

// After the second probe ends, the events are pumped briefly so the first can print anything else.
// The second start had no arguments, so the first must print no "param:" line.
TEST(InstanceGuard, SecondStartEndsAndRaisesTheFirst) {
    Probe first({});
    ASSERT_TRUE(first.saw("first"));
    ASSERT_TRUE(first.saw("stays"));
    Probe second({});
    EXPECT_TRUE(second.saw("later"));
    EXPECT_TRUE(second.saw("ends"));
    EXPECT_TRUE(second.ended());
    EXPECT_TRUE(first.saw("raised"));
    TestUtil::pumpEvents(200);
    EXPECT_EQ(first.lines().filter("param:").size(), 0);
}

// With "--allow" the second start stays instead of ending, and the first must not be raised within
// 300 ms.
TEST(InstanceGuard, WithPermissionBothRunAndTheFirstStaysBehind) {
    Probe first({"--allow"});
    ASSERT_TRUE(first.saw("stays"));
    Probe second({"--allow"});
    EXPECT_TRUE(second.saw("later"));
    EXPECT_TRUE(second.saw("stays"));
    TestUtil::pumpEvents(300);
    EXPECT_FALSE(first.lines().contains("raised"));
}

TEST(InstanceGuard, ThemePathArrivesWholeOnlyAtTheSameProfile) {
    // 300 characters, far beyond any old length byte, with letters of several scripts.
    QString path = QStringLiteral("/home/u/Téléchargements/テーマ/Ωmega-");
    while (path.size() < 300 - 11) path += QStringLiteral("ä");
    // The loop stops at 289 characters and this suffix has 11, which gives exactly 300; the next
    // line checks that sum.
    path += QStringLiteral(".sorv2theme");
    ASSERT_EQ(path.size(), 300);

    // Instances are told apart by title. The start with another user part ends and raises the
    // first without passing its path. Only the start with the same title delivers the path, and
    // the count shows that it arrives once.
    Probe first({"--allow", "--title", "Sorvane 2 [User: a]"});
    ASSERT_TRUE(first.saw("stays"));
    Probe otherProfile({"--allow", "--title", "Sorvane 2 [User: b]", "/tmp/x.sorv2theme"});
    EXPECT_TRUE(otherProfile.saw("ends"));
    EXPECT_TRUE(first.saw("raised"));
    Probe sameProfile({"--allow", "--title", "Sorvane 2 [User: a]", path});
    EXPECT_TRUE(sameProfile.saw("ends"));
    EXPECT_TRUE(sameProfile.ended());
    EXPECT_TRUE(first.saw("param:" + path));
    EXPECT_EQ(first.lines().filter("param:").size(), 1) << first.lines().join("|").toStdString();
}

// reset() destroys the killed probe before the next start, which must then report itself as the
// first.
TEST(InstanceGuard, AfterTheFirstIsKilledTheNextStartIsFirst) {
    auto first = std::make_unique<Probe>(QStringList{});
    ASSERT_TRUE(first->saw("stays"));
    first->killHard();
    first.reset();
    Probe next({});
    EXPECT_TRUE(next.saw("first"));
    EXPECT_TRUE(next.saw("stays"));
}

TEST(InstanceGuard, ALockThatNoRunningProcessHoldsNeverEndsTheNextStart) {
    // A holder killed while it could not write (a full disk) or whose process id went to another
    // process leaves a lock its own check cannot call stale: the next start must still be first.
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Sorvane2.lock";
    QProcess other; // a live process of another program, named in the lock as its holder
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted(5000));
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"unreadable", QByteArray("\0\0\0garbage", 10)},
        {"names a live process", QByteArray::number(other.processId()) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
    };
    // Each round leaves a lock on disk that no running probe holds, overwrites it with the case's
    // content, and then starts a new probe.
    for (const auto& c : cases) {
        auto first = std::make_unique<Probe>(QStringList{});
        ASSERT_TRUE(first->saw("stays")) << c.name;
        first->killHard();
        first.reset();
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.name;
        f.write(c.content);
        f.close();
        // Moves the lock's access and modification times one minute into the past before the next
        // start reads the lock.
        const utimbuf minuteAgo{time(nullptr) - 60, time(nullptr) - 60};
        ASSERT_EQ(::utime(QFile::encodeName(lock).constData(), &minuteAgo), 0);
        Probe next({});
        EXPECT_TRUE(next.saw("first")) << c.name;
        EXPECT_TRUE(next.saw("stays")) << c.name;
        // Each round ends its probe cleanly, so the next round's first start finds no running
        // holder.
        next.quit();
        EXPECT_TRUE(next.ended()) << c.name;
    }
    // The sleep process was needed only for its live process id.
    other.kill();
    other.waitForFinished(5000);
}

TEST(InstanceGuard, AFirstInstanceThatDoesNotAnswerIsToldBeforeTheStartEnds) {
    // The guard is held by a live process that never answers (here: this test).
    QLockFile held(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Sorvane2.lock");
    // tryLock(0) takes the lock without waiting. The QLockFile object keeps it until it is
    // destroyed at the end of the test, so the probe finds a live holder that never answers.
    ASSERT_TRUE(held.tryLock(0));
    Probe next({});
    EXPECT_TRUE(next.saw("later"));
    EXPECT_TRUE(next.saw("ends"));
    EXPECT_TRUE(next.ended());
    // Exactly one "message:" line is expected, and it must name this test's own process id as the
    // holder.
    const QStringList told = next.lines().filter("message:");
    ASSERT_EQ(told.size(), 1) << next.lines().join('|').toStdString();
    EXPECT_TRUE(told[0].contains(QString("is already running for this user (process %1), but it does not answer")
                                     .arg(QCoreApplication::applicationPid())))
        << told[0].toStdString();
}

// The first prints "released" when it quits and the second reports "tookover". A later start
// without "--allow" then ends and raises the second, which shows that the second now holds the
// guard.
TEST(InstanceGuard, WhenTheFirstEndsARunningLaterInstanceTakesOver) {
    Probe first({"--allow"});
    ASSERT_TRUE(first.saw("stays"));
    Probe second({"--allow"});
    ASSERT_TRUE(second.saw("stays"));
    first.quit();
    ASSERT_TRUE(first.saw("released"));
    EXPECT_TRUE(second.saw("tookover"));
    Probe third({});
    EXPECT_TRUE(third.saw("later"));
    EXPECT_TRUE(third.ended());
    EXPECT_TRUE(second.saw("raised"));
}

// The third ends before the first quits, so the handover must pass it by and reach the second,
// which the fourth start then raises.
TEST(InstanceGuard, HandOverSkipsALaterInstanceThatAlreadyEnded) {
    Probe first({"--allow"});
    ASSERT_TRUE(first.saw("stays"));
    Probe second({"--allow"});
    ASSERT_TRUE(second.saw("stays"));
    Probe third({"--allow"});
    ASSERT_TRUE(third.saw("stays"));
    third.quit();
    ASSERT_TRUE(third.ended());
    first.quit();
    ASSERT_TRUE(first.ended());
    EXPECT_TRUE(second.saw("tookover"));
    Probe fourth({});
    EXPECT_TRUE(fourth.saw("later"));
    EXPECT_TRUE(second.saw("raised"));
}
