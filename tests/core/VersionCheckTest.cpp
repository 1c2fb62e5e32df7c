// The version check against a loopback fake of the maker's service: which answers raise the new
// version event, which raise a numbered network error, and when the next check comes.
#include <gtest/gtest.h>

#include <QTimer>

#include "core/OnlineModule.h"
#include "core/PluginsEngine.h"
#include "support/FakeMakerService.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

using Response = FakeHttpServer::Response;

// Builds the service's answer: a version node with the build number and an installer address, each
// line ended with CR LF.
QByteArray versionAnswer(const QByteArray& appver) {
    return "<?xml version=\"1.0\"?>\r\n<version>\r\n<appver>" + appver +
           "</appver>\r\n<DownloadURL>https://example.org/Installer.exe</DownloadURL>\r\n</version>\r\n";
}

class VersionCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The route returns whatever `answer` holds when the request arrives, so a test or case
        // can set it before starting a check.
        maker.http().route("GET", "/ver", [this](const FakeHttpServer::Request&) { return answer; });
        ASSERT_TRUE(maker.start());
        recorder.load(PlugLogging);
        // DownloadURL is global state that a valid answer sets; clearing it before and after keeps
        // one test's value from reaching another.
        DownloadURL.clear();
    }
    void TearDown() override { DownloadURL.clear(); }

    // Runs one check to its end.
    void check(TLoginHandler& checker) {
        checker.CheckNow(false);
        // CheckNow(false) must start the request at once; waitUntil then processes events until
        // the reply has been handled.
        ASSERT_TRUE(checker.Running);
        ASSERT_TRUE(TestUtil::waitUntil([&] { return !checker.Running; }));
    }
    // Keeps only the recorded events with this code, in the order they were raised.
    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }

    FakeMakerService maker;
    RecordingPlugins recorder{{PlugLogging}};
    // The default build 29016 is the one the cases treat as current, so it raises no event.
    Response answer = Response::text(200, versionAnswer("29016"), "text/xml");
};

TEST_F(VersionCheck, AnswersGiveTheirEventsAndTheNextCheck) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        int event;         // 0: none, else 3025 or 3027
        const char* error; // st2 of 3025
        int nextMs;
    };
    // Two version nodes give error 3, while a missing or non-numeric build gives 4. Any status but
    // 200, including a redirect, gives 1 with the status after the colon. Any other build, older
    // or newer, raises the new-version event. Success schedules VersionDailyMs and every error
    // VersionRetryMs.
    const QByteArray twoNodes = versionAnswer("29017") + versionAnswer("29017");
    const Case cases[] = {
        {"same build", 200, versionAnswer("29016"), 0, "", VersionDailyMs},
        {"newer build", 200, versionAnswer("29017"), EvNewVersionAvailable, "", VersionDailyMs},
        {"older build", 200, versionAnswer("29015"), EvNewVersionAvailable, "", VersionDailyMs},
        {"not a number", 200, versionAnswer("29a16"), EvNetworkError, "Error checking for new version (4: 200)",
         VersionRetryMs},
        {"no build", 200, "<version><DownloadURL>x</DownloadURL></version>", EvNetworkError,
         "Error checking for new version (4: 200)", VersionRetryMs},
        {"two answers", 200, twoNodes, EvNetworkError, "Error checking for new version (3: 200)", VersionRetryMs},
        {"not found", 404, "missing", EvNetworkError, "Error checking for new version (1: 404)", VersionRetryMs},
        {"redirected", 302, "", EvNetworkError, "Error checking for new version (1: 302)", VersionRetryMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The redirect points at another path on the same fake, so a followed redirect would show
        // up as a second logged request.
        answer = c.status == 302 ? Response::redirect(maker.http().baseUrl().toUtf8() + "/elsewhere")
                                 : Response::text(c.status, c.body, "text/xml");
        // The recorder, the request log and the checker are fresh for each case, so counts and
        // intervals belong to that case alone.
        recorder.clear();
        maker.http().clearLog();
        TLoginHandler checker(false);
        check(checker);
        EXPECT_EQ(maker.http().requests().size(), 1); // a redirection is not followed
        // The other event must never fire: an error case raises no new-version event, and every
        // other case raises no network error.
        EXPECT_TRUE(seen(c.event == EvNetworkError ? EvNewVersionAvailable : EvNetworkError).isEmpty());
        if (c.event == 0) {
            EXPECT_TRUE(seen(EvNewVersionAvailable).isEmpty());
        } else {
            ASSERT_EQ(seen(c.event).size(), 1);
            if (c.event == EvNetworkError) {
                EXPECT_EQ(seen(c.event)[0].st1, "Check that your firewall isn't blocking SORV");
                EXPECT_EQ(seen(c.event)[0].st2, c.error);
            }
        }
        EXPECT_EQ(checker.Timer->interval(), c.nextMs);
    }
}

TEST_F(VersionCheck, AValidAnswerKeepsTheInstallerAddressAndTheRequestNamesTheProgram) {
    answer = Response::text(200, versionAnswer("29020"), "text/xml");
    TLoginHandler checker(false);
    check(checker);
    EXPECT_EQ(DownloadURL, "https://example.org/Installer.exe");
    ASSERT_EQ(maker.http().requests().size(), 1);
    const auto& r = maker.http().requests()[0];
    EXPECT_EQ(r.path, "/ver");
    EXPECT_EQ(r.header("User-Agent"), "Sorvane");
}

TEST_F(VersionCheck, StartsAfterTenSecondsAndNeverRunsTwoRequestsAtOnce) {
    TLoginHandler idle(false);
    EXPECT_FALSE(idle.Timer->isActive());
    TLoginHandler checker(true);
    EXPECT_TRUE(checker.Timer->isActive());
    EXPECT_EQ(checker.Timer->interval(), VersionFirstCheckMs);

    // The 300 ms delay keeps the request open while the tick and the second CheckNow run.
    answer.delayMs = 300;
    checker.CheckNow(false);
    // Starting a check sets the retry interval before any answer arrives; only a successful answer
    // moves it to the daily one.
    EXPECT_EQ(checker.Timer->interval(), VersionRetryMs);
    checker.TimerTick();
    checker.CheckNow(true);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !checker.Running; }));
    // Events are processed for a while after the check ends, so a late second request would still
    // reach the log.
    TestUtil::pumpEvents(100);
    EXPECT_EQ(maker.http().requests().size(), 1);
    EXPECT_TRUE(checker.Timer->isActive()); // the timer is never stopped
}

TEST_F(VersionCheck, NoAnswerIsANetworkErrorWithStatusZero) {
    // With the server closed there is no HTTP answer, which is reported as error 1 with status 0.
    maker.http().close();
    TLoginHandler checker(false);
    check(checker);
    ASSERT_EQ(seen(EvNetworkError).size(), 1);
    EXPECT_EQ(seen(EvNetworkError)[0].st2, "Error checking for new version (1: 0)");
    EXPECT_EQ(checker.Timer->interval(), VersionRetryMs);
}

TEST_F(VersionCheck, FreeingTheCheckerDuringARequestCallsNothingBack) {
    answer.delayMs = 300;
    {
        TLoginHandler checker(false);
        checker.CheckNow(false);
        TestUtil::pumpEvents(50);
    }
    // Processing events for 500 ms outlasts the 300 ms delay, so a reply that still reached the
    // freed checker would have raised an event.
    TestUtil::pumpEvents(500);
    EXPECT_TRUE(seen(EvNetworkError).isEmpty());
    EXPECT_TRUE(seen(EvNewVersionAvailable).isEmpty());
}

} // namespace
