// The wrong-recognition report: the posted line, missing fields, failures that keep the typed
// texts, and the main window's red label that opens the dialog.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/ServiceAddresses.h"
#include "listservice/XTagsEditor.h"
#include "playback/AnimeDBHelp.h"
#include "support/CoreHarness.h"
#include "support/FakeMakerService.h"
#include "support/ScriptedDialogs.h"
#include "ui/main.h"

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

// The cases show that spaces, '&' and '+' in the file name are percent-encoded while its commas
// stay literal, and that a non-ASCII name's UTF-8 bytes become %XX triplets; the id and episode go
// in unchanged after "addline=".
TEST(RecognitionReport, BodyIsTheEncodedLine) {
    const struct {
        const char* file;
        const char* id;
        const char* ep;
        const char* body;
    } cases[] = {
        {"Show - 01", "3667", "1", "addline=3667,1,Show%20-%2001"},
        {"a,b&c+d", "1", "2", "addline=1,2,a,b%26c%2Bd"},
        {"\xE6\x97\xA5", "x", "y", "addline=x,y,%E6%97%A5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecognitionReportBody(QString::fromUtf8(c.file), c.id, c.ep), QByteArray(c.body)) << c.file;
}

namespace {

class RecognitionReportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler reads status on each request, so a test can change the reply code for later
        // reports without registering the route again.
        maker.http().route("POST", "/Sorvane/rec.php", [this](const Request&) { return Response::text(status, "ok"); });
        ASSERT_TRUE(maker.start());
    }
    void fill(TAnimeDB& d, const QString& file, const QString& id, const QString& ep) {
        d.Edit1->setText(file);
        d.Edit2->setText(id);
        d.Edit3->setText(ep);
    }
    // Gives the file, id and episode texts in fill's order, so one list comparison checks all
    // three fields.
    QStringList texts(const TAnimeDB& d) { return {d.Edit1->text(), d.Edit2->text(), d.Edit3->text()}; }

    FakeMakerService maker;
    ScriptedDialogs dialogs;
    // 200 means accepted; MissingFieldsAndFailuresKeepTheTexts sets it to 500 to get a refused
    // report.
    int status = 200;
};

} // namespace

// Sending twice checks that emptying the fields after a success does not stop the next report, and
// that a success shows no message.
TEST_F(RecognitionReportDialog, SendsEachReportAndEmptiesTheFields) {
    TAnimeDB d;
    EXPECT_EQ(d.windowTitle(), "Report wrong recognition of files");
    for (const char* file : {"Show - 01", "Show - 02"}) {
        fill(d, file, "3667", "1");
        d.Button1->click();
        EXPECT_EQ(texts(d), (QStringList{"", "", ""}));
    }
    const auto sent = maker.http().requests("POST", "/Sorvane/rec.php");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].body, "addline=3667,1,Show%20-%2001");
    EXPECT_EQ(sent[1].body, "addline=3667,1,Show%20-%2002");
    EXPECT_EQ(sent[0].header("User-Agent"), ServiceAddresses::clientKey().toUtf8());
    EXPECT_EQ(sent[0].header("Referer"), ServiceAddresses::makerHome().toUtf8());
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(RecognitionReportDialog, MissingFieldsAndFailuresKeepTheTexts) {
    TAnimeDB d;
    const QStringList partial[] = {{"", "3667", "1"}, {"Show - 01", "", "1"}, {"Show - 01", "3667", ""}};
    for (const QStringList& p : partial) {
        fill(d, p[0], p[1], p[2]);
        // Each case leaves exactly one field empty, so the call returns false, shows the fill-in
        // message and posts nothing.
        EXPECT_FALSE(d.SendRecognitionReport());
        EXPECT_EQ(texts(d), p);
    }
    EXPECT_EQ(dialogs.count(), 3);
    EXPECT_EQ(dialogs.asked()[0].text, "Please fill in all the details");
    EXPECT_TRUE(maker.http().requests().isEmpty());

    // A refused report and an unreachable service are failures; the typed texts stay.
    fill(d, "Show - 01", "3667", "1");
    // With all fields filled, the 500 reply is a failure even though the request reaches the
    // server, which gives the count of 1 that follows.
    status = 500;
    EXPECT_FALSE(d.SendRecognitionReport());
    EXPECT_EQ(maker.http().requests().size(), 1);
    // After close the service cannot be reached, so this second failure adds a dialog but no
    // request; dialogs then total 3 + 2 = 5, with index 3 being the 500 refusal.
    maker.http().close();
    EXPECT_FALSE(d.SendRecognitionReport());
    EXPECT_EQ(texts(d), (QStringList{"Show - 01", "3667", "1"}));
    EXPECT_EQ(dialogs.count(), 5);
    EXPECT_TRUE(dialogs.asked()[3].text.contains("500"));
}

TEST(MainWindowTools, RedLabelAndTagsButtonOpenTheirWindows) {
    CoreHarness core;
    // A left-button release at (2, 2), inside the label, is the click that should open the report
    // window.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(core.window->Label10, &release);
    TAnimeDB* report = nullptr;
    // The report is found among the top-level widgets as a visible TAnimeDB.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TAnimeDB*>(top); d && d->isVisible())
            report = d;
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isModal());
    delete report;

    core.window->ButtonTagsEditor->click();
    // The tags button stays disabled while the editor is open and is enabled again once the editor
    // closes.
    EXPECT_FALSE(core.window->ButtonTagsEditor->isEnabled());
    ASSERT_NE(TagsEditorForm, nullptr);
    EXPECT_TRUE(TagsEditorForm->isVisible());
    TagsEditorForm->close();
    EXPECT_TRUE(core.window->ButtonTagsEditor->isEnabled());
    delete TagsEditorForm;
}
