// Desktop services of the platform layer on real parts: the taskbar progress signal on the
// (private) session bus, posted messages through the event loop,
// termination signals turned into main-thread calls, and the browser opener's outcome read from
// the desktop's opener program.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QVariantMap>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "platform/PointerButtons.h"
#include "platform/PostedMessages.h"
#include "platform/TaskbarProgress.h"
#include "platform/TerminationSignals.h"
#include "platform/UrlOpener.h"
#include "support/TestUtil.h"

namespace {

class UpdateListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> updates;
    QStringList uris;
public slots:
    void onUpdate(const QDBusMessage& m) {
        uris << m.arguments().value(0).toString();
        updates << qdbus_cast<QVariantMap>(m.arguments().value(1));
    }
};

} // namespace

TEST(TaskbarProgress, LauncherEntrySignalCarriesProgressAndState) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    // A connection of its own, as a dock would have.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock");
    UpdateListener l;
    ASSERT_TRUE(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &l,
                            SLOT(onUpdate(QDBusMessage))));
    // A round trip makes sure the bus has taken the match rule before anything is sent.
    bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    LauncherEntryTaskbar t("sorvane.desktop");
    ASSERT_TRUE(t.init());
    auto last = [&](const char* key) { return l.updates.isEmpty() ? QVariant() : l.updates.last().value(key); };
    t.setProgressState(2);
    t.setProgressValue(1, 4);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return last("progress").toDouble() == 0.25; }));
    EXPECT_TRUE(last("progress-visible").toBool());
    EXPECT_EQ(l.uris.last(), "application://sorvane.desktop");
    t.setProgressState(4);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return last("urgent").toBool(); }));
    t.setProgressState(0);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !last("progress-visible").toBool(); }));
    EXPECT_FALSE(last("urgent").toBool());
}

TEST(PostedMessages, ArriveLaterFromTheEventLoopInOrder) {
    QList<QList<qintptr>> got;
    auto old = PostedMessages::setReceiver([&](int m, qintptr w, qintptr lp) { got.append({m, w, lp}); });
    PostedMessages::post(1033, 0);
    PostedMessages::post(6031, 42, 7);
    EXPECT_TRUE(got.isEmpty()); // never delivered inside the caller
    ASSERT_TRUE(TestUtil::waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], (QList<qintptr>{1033, 0, 71421}));
    EXPECT_EQ(got[1], (QList<qintptr>{6031, 42, 7}));
    PostedMessages::setReceiver(old);
}

TEST(TerminationSignals, TermAndHupArriveOnTheMainThreadFromTheLoop) {
    QList<int> got;
    ASSERT_TRUE(TerminationSignals::install([&](int s) { got << s; }));
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    EXPECT_TRUE(got.isEmpty()); // never inside the signal handler
    ASSERT_TRUE(TestUtil::waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (QList<int>{SIGTERM, SIGHUP}));
    TerminationSignals::uninstall();
}

TEST(PointerButtons, TheDisplayAnswersAndTheSeamOverrides) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    EXPECT_TRUE(PointerButtons::anyHeld().has_value()) << "the X server tells the button state";
    PointerButtons::setOverride(1);
    EXPECT_EQ(PointerButtons::anyHeld(), std::optional<bool>(true));
    PointerButtons::setOverride(-2);
    EXPECT_FALSE(PointerButtons::anyHeld().has_value());
    PointerButtons::setOverride(-1);
    EXPECT_TRUE(PointerButtons::anyHeld().has_value());
}

#include "PlatformDesktopTest.moc"

namespace {
// What this process and its children write to the standard error while it lives.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const QString& path) : path_(path) {
        fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedStandardError() { text(); }
    // Ends the capture (once) and gives what was written.
    QByteArray text() {
        if (saved_ >= 0) {
            fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        return TestUtil::readAll(path_);
    }

private:
    QString path_;
    int saved_ = -1;
};
} // namespace

// A web address goes to the desktop's opener (xdg-open) as one argument, never through a shell;
// its failure ("no method available", exit status 3), or no opener and no browser at all, is told
// from the event loop, and only then. An opener still running after its start opened a browser.
// The address (a sign-in's carries its secrets) reaches no output of the program: neither the
// opener's complaint nor Qt's warning that it found no browser.
TEST(UrlOpener, ABrowserThatCouldNotBeOpenedIsTold) {
    const TestUtil::TempDir bin;
    const QString argsFile = bin.file("args");
    const struct {
        const char* name;
        const char* opener; // the script's body; none: no opener on the PATH
        bool opened;
    } cases[] = {
        {"no method available", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false},
        {"a browser opened", "exit 0", true},
        {"a browser runs in the opener's foreground", "/bin/sleep 0.5; exit 0", true},
        {"the opener cannot run", nullptr, false},
        {"no opener and no browser", nullptr, false},
    };
    // Only this folder on the PATH: no browser of the machine is found either.
    const TestUtil::ScopedEnv path("PATH", bin.path().toUtf8());
    const TestUtil::ScopedEnv browser("BROWSER", "");
    const TestUtil::ScopedEnv defaultBrowser("DEFAULT_BROWSER", "");
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1:9/v1/oauth2/authorize?a=1&b='x;y'&c=%20d");
    CapturedStandardError output(bin.file("stderr"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(bin.file("xdg-open"));
        QFile::remove(argsFile);
        if (c.opener) {
            bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + argsFile.toUtf8() + "'\n" + c.opener + "\n");
            QFile::setPermissions(bin.file("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else if (QByteArray(c.name) == "the opener cannot run") {
            bin.write("xdg-open", "#!/nonexistent/interpreter\n"); // found on the PATH, fails to start
            QFile::setPermissions(bin.file("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        int told = 0;
        UrlOpener::openInBrowser(url, [&told] { ++told; });
        EXPECT_EQ(told, 0) << "told before the event loop ran";
        TestUtil::pumpEvents(c.opened ? 1500 : 0);
        if (!c.opened) {
            EXPECT_TRUE(TestUtil::waitUntil([&] { return told > 0; }, 10000));
        }
        TestUtil::pumpEvents(100);
        EXPECT_EQ(told, c.opened ? 0 : 1);
        if (c.opener) {
            EXPECT_EQ(TestUtil::readAll(argsFile), "1\n" + url.toEncoded() + "\n");
        }
    }
    const QByteArray written = output.text();
    EXPECT_FALSE(written.contains("authorize?a=1")) << written.toStdString();
    EXPECT_FALSE(written.contains("authorize%3Fa%3D1")) << written.toStdString();
}
