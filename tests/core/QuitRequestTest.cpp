// A quit asked for at any moment runs once, back at the top-level event loop: never inside a
// handler that is still on the stack, however the handler lets events run meanwhile.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/Dialogs.h"
#include "core/SorvaneApplication.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

namespace {

// Runs `handler` as an event delivery of the application's loop (as a click or a socket's data
// would run it) and turns the loop until `done` holds.
void runAsHandler(const std::function<void()>& handler, const std::function<bool()>& done) {
    QTimer::singleShot(0, qApp, handler);
    ASSERT_TRUE(TestUtil::waitUntil(done, 5000));
}

} // namespace

TEST(QuitRequest, RunsOnceAfterTheHandlerThatWasRunningHasReturned) {
    // Where the quit is asked: from the handler itself, or from another delivery that the
    // handler's own pump lets in (a signal's notifier, the window manager's close).
    const struct {
        const char* name;
        bool fromNestedDelivery;
    } cases[] = {{"from the handler", false}, {"from a delivery inside the handler's pump", true}};
    for (const auto& c : cases) {
        QStringList order;
        bool handlerDone = false;
        bool ranInPump = false;
        const auto quit = [&] {
            order << "quit";
            EXPECT_TRUE(SorvaneApplication::atTopLevel()) << c.name;
        };
        runAsHandler(
            [&] {
                order << "handler starts";
                if (c.fromNestedDelivery) {
                    QTimer::singleShot(0, qApp, [&] {
                        SorvaneApplication::requestQuit(quit);
                        SorvaneApplication::requestQuit(quit); // asked again: still once
                    });
                    // The handler waits, letting events in, as a request's wait does.
                    QEventLoop wait;
                    QTimer::singleShot(50, &wait, &QEventLoop::quit);
                    wait.exec();
                } else {
                    SorvaneApplication::requestQuit(quit);
                }
                EXPECT_TRUE(SorvaneApplication::quitPending()) << c.name;
                EXPECT_FALSE(SorvaneApplication::atTopLevel()) << c.name;
                // Long work that pumps events stops doing so once a quit is pending.
                QTimer::singleShot(0, qApp, [&] { ranInPump = true; });
                EXPECT_FALSE(SorvaneApplication::pumpEvents()) << c.name;
                EXPECT_FALSE(ranInPump) << c.name;
                order << "handler ends";
                handlerDone = true;
            },
            [&] { return order.contains("quit") && ranInPump; }); // the event left waiting runs later
        EXPECT_TRUE(handlerDone) << c.name;
        EXPECT_EQ(order, QStringList({"handler starts", "handler ends", "quit"})) << c.name;
        EXPECT_FALSE(SorvaneApplication::quitPending()) << c.name << ": no longer pending once it has run";
    }
}

TEST(QuitRequest, AtTheTopLevelItRunsAtOnce) {
    int runs = 0;
    ASSERT_TRUE(SorvaneApplication::atTopLevel());
    SorvaneApplication::requestQuit([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(SorvaneApplication::pumpEvents());
}

TEST(QuitRequest, WaitsForTheProgramsStartToEnd) {
    // The start runs before the event loop, outside any delivery, and lets events in (a sign-in
    // at start): a quit that such an event asks for waits until the start is over.
    QStringList order;
    {
        SorvaneApplication::Held starting;
        EXPECT_FALSE(SorvaneApplication::atTopLevel());
        QTimer::singleShot(0, qApp, [&] { SorvaneApplication::requestQuit([&] { order << "quit"; }); });
        TestUtil::pumpEvents(50);
        order << "start ends";
    }
    ASSERT_TRUE(TestUtil::waitUntil([&] { return order.contains("quit"); }, 5000));
    EXPECT_EQ(order, QStringList({"start ends", "quit"}));
}

TEST(QuitRequest, EndsEveryOpenQuestionAsItsCancelWouldAndAsksNothingMore) {
    // Real boxes, each asked from a handler (a click); the quit comes while the box is open. A
    // prompt may sit over a modal window of its own (Manage Users > New User): both end.
    const struct {
        const char* name;
        Dialogs::Request::Kind kind;
        int buttons;
        bool overModalWindow;
        int cancelAnswer;
    } cases[] = {
        {"message", Dialogs::Request::Message, Dialogs::Ok, false, Dialogs::IdOk},
        {"OK or Cancel", Dialogs::Request::Message, Dialogs::OkCancel, false, Dialogs::IdCancel},
        {"Yes or No", Dialogs::Request::Message, Dialogs::YesNo, false, Dialogs::IdNo},
        {"Yes, No or Cancel", Dialogs::Request::Message, Dialogs::YesNoCancel, false, Dialogs::IdCancel},
        {"prompt over a modal window", Dialogs::Request::Prompt, 0, true, Dialogs::IdCancel},
    };
    for (const auto& c : cases) {
        int answer = -1, askedAfter = -1;
        bool quitRan = false, windowOpenAtQuit = false, laterDialogRejected = false;
        QPointer<QDialog> window;
        runAsHandler(
            [&] {
                if (c.overModalWindow) {
                    window = new QDialog;
                    window->setAttribute(Qt::WA_DeleteOnClose);
                    window->setWindowModality(Qt::ApplicationModal);
                    window->show();
                }
                QTimer::singleShot(200, qApp, [&] {
                    windowOpenAtQuit = QApplication::activeModalWidget() != nullptr;
                    SorvaneApplication::requestQuit([&] { quitRan = true; });
                });
                if (c.kind == Dialogs::Request::Prompt) {
                    QString text = "typed";
                    answer = Dialogs::prompt("New profile", "Name", text) ? Dialogs::IdOk : Dialogs::IdCancel;
                } else {
                    answer = Dialogs::message("Go on?", "Test", c.buttons);
                }
                // On the way out nothing more is asked: neither a box nor a window of one's own.
                ScriptedDialogs script({Dialogs::IdYes, "answered"});
                askedAfter = Dialogs::message("Another question?", "Test", Dialogs::YesNo);
                EXPECT_EQ(script.count(), 0) << c.name;
                QDialog later;
                later.setModal(true);
                laterDialogRejected = later.exec() == QDialog::Rejected;
            },
            [&] { return quitRan; });
        EXPECT_TRUE(windowOpenAtQuit) << c.name;
        EXPECT_EQ(answer, c.cancelAnswer) << c.name;
        EXPECT_EQ(askedAfter, Dialogs::IdNo) << c.name;
        EXPECT_TRUE(laterDialogRejected) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << c.name << ": the modal window was not closed";
    }
}
