// What people read, gathered from the flows a new user meets first: no environment variable's name
// (those belong in the README), no error number of another system ("Host not found (11001)"),
// no status number standing for a reason ("Network error: 0").
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/AppLogin.h"
#include "core/AppCore.h"
#include "core/WholeText.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/MALApiV3.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/AnimeChat.h"
#include "support/CoreHarness.h"
#include "support/FakeListService.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/AboutBox.h"
#include "ui/PluginNotifications.h"
#include "ui/SettingsTexts.h"
#include "ui/main.h"

namespace {

// The reason a text fails to be plain words; empty when it is fine.
QString unreadable(const QString& text) {
    static const QRegularExpression variable(QStringLiteral("\\bSORVANE_[A-Z_]+"));
    static const QRegularExpression foreignNumber(QStringLiteral("\\(\\s*\\d{4,}\\s*\\)"));
    static const QRegularExpression bareStatus(QStringLiteral("error:?\\s*0\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (variable.match(text).hasMatch()) return QStringLiteral("names an environment variable");
    if (foreignNumber.match(text).hasMatch()) return QStringLiteral("shows an error number");
    if (bareStatus.match(text).hasMatch()) return QStringLiteral("gives a status number for a reason");
    return {};
}

class UserTexts : public ::testing::Test {
protected:
    void expectPlain(const QString& where, const QString& text) {
        const QString why = unreadable(text);
        EXPECT_TRUE(why.isEmpty()) << where.toStdString() << ": \"" << text.toStdString() << "\" " << why.toStdString();
    }
    void expectShownPlain(const QString& flow) {
        for (const auto& b : h.balloons) {
            expectPlain(flow + " balloon title", b.title);
            expectPlain(flow + " balloon text", b.text);
        }
        expectPlain(flow + " connection label", h.window->StatusLabel->text());
        expectPlain(flow + " status line", MainFace.statusLine->text());
        for (const QString& t : dialogs.texts().split('\n')) expectPlain(flow + " message box", t);
    }
    // Frees the notifications plug-in and the list-service client a test made, however it ends.
    struct NotificationsAndApiUnload {
        ~NotificationsAndApiUnload() {
            delete std::exchange(PlgNotifications, nullptr);
            delete std::exchange(MALApi, nullptr);
        }
    };

    static QString closedPort() { return QString::number(TestUtil::closedLoopbackPort()); }

    TestUtil::ScopedEnv noMaker{"SORVANE_MAKER_URL", ""};
    CoreHarness h;
    ScriptedDialogs dialogs;
    RecordingUrlOpener opener;
};

TEST_F(UserTexts, SignInFailuresSayWhatHappenedInWords) {
    FakeListService fake;
    ASSERT_TRUE(fake.start());
    new TPlgNotifications();
    const NotificationsAndApiUnload unload;
    fake.storeGrantedTokens();
    CreateMALApi();
    {
        TestUtil::ScopedEnv down("SORVANE_MAL_API_URL", ("http://127.0.0.1:" + closedPort() + "/v2").toUtf8());
        h.window->DoLogin();
        ASSERT_FALSE(h.balloons.isEmpty());
        expectShownPlain("unreachable service");
    }
    fake.http().route("POST", "/v1/oauth2/token", [](const FakeHttpServer::Request&) {
        auto r = FakeHttpServer::Response::json(503, QJsonObject{{"error", "maintenance"}});
        r.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "60"));
        return r;
    });
    MALApi->mAuth->Tokens.TokenRefreshTime = 0; // due
    for (const char* press : {"refresh refused for now", "a press during the pause"}) {
        h.balloons.clear();
        h.window->DoLogin();
        ASSERT_FALSE(h.balloons.isEmpty()) << press;
        expectShownPlain(press);
    }
}

// A browser sign-in that nobody answers in time failed for want of the user's browser, not of the
// network: the connection label (in short), the note under the pages and the notification say so
// in the words the account box uses.
TEST_F(UserTexts, ABrowserThatNeverAnswersIsNoNetworkError) {
    FakeListService fake;
    ASSERT_TRUE(fake.start());
    new TPlgNotifications();
    const NotificationsAndApiUnload unload;
    CreateMALApi(); // no stored sign-in: the browser is asked, and never comes back
    MALApi->mAuth->ServerPort = "0";
    MALApi->mAuth->Timer.setInterval(300);
    h.window->DoLogin();
    ASSERT_EQ(opener.opened().size(), 1);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !h.balloons.isEmpty(); }, 20000)) << "nothing was told";
    const QString why = SettingsText("AccountNoBrowserAnswer");
    EXPECT_EQ(WholeTextOf(h.window->StatusLabel).toStdString(), "Sign-in failed.");
    EXPECT_EQ(h.window->SignInBarText->text().toStdString(), SettingsText("AccountSignInFailed").arg(why).toStdString());
    ASSERT_EQ(h.balloons.size(), 1);
    EXPECT_EQ(h.balloons.first().title.toStdString(), "Sign-in failed");
    EXPECT_EQ(h.balloons.first().text.toStdString(), (why.left(1).toUpper() + why.mid(1)).toStdString());
    for (const QString& shown : {WholeTextOf(h.window->StatusLabel), h.window->SignInBarText->text(),
                                 h.balloons.first().title, h.balloons.first().text,
                                 TrayIcon ? TrayIcon->toolTip() : QString()})
        EXPECT_FALSE(shown.contains("network", Qt::CaseInsensitive) || shown.contains("authorise"))
            << shown.toStdString();
    expectShownPlain("a browser that never answers");
}

// A sign-in with no browser to open, and one that has expired: each is told in words, and none
// is called a network error.
TEST_F(UserTexts, ASignInWithoutABrowserOrExpiredIsNoNetworkError) {
    FakeListService fake;
    ASSERT_TRUE(fake.start());
    new TPlgNotifications();
    const NotificationsAndApiUnload unload;
    opener.setNoBrowser(true);
    CreateMALApi();
    MALApi->mAuth->ServerPort = "0";
    h.window->DoLogin();
    auto* note = h.window->findChild<QLabel*>("SignInBarText");
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !h.window->SignInBarAddress.row->isHidden(); }, 5000))
        << "nothing was told";
    expectPlain("sign-in note", note->text());
    expectShownPlain("no browser");
    for (const QString& shown : {note->text(), WholeTextOf(h.window->StatusLabel)})
        EXPECT_FALSE(shown.contains("network", Qt::CaseInsensitive)) << shown.toStdString();

    delete std::exchange(MALApi, nullptr);
    fake.storeGrantedTokens();
    fake.revokeRefreshTokens();
    Sys_AccTokenExpires = 0; // due: the service refuses to renew it
    CreateMALApi();
    h.window->DoLogin();
    ASSERT_EQ(h.balloons.size(), 1);
    expectShownPlain("expired sign-in");
    for (const QString& shown : {h.balloons[0].title, h.balloons[0].text, WholeTextOf(h.window->StatusLabel)})
        EXPECT_FALSE(shown.contains("network", Qt::CaseInsensitive)) << shown.toStdString();
}

TEST_F(UserTexts, WindowsOpenedWithoutTheMakersServiceSayItInWords) {
    TAboutWindow* about = ShowAboutBox();
    for (QLabel* l : about->findChildren<QLabel*>())
        if (l->isVisibleTo(about)) expectPlain("about box " + l->objectName(), l->text());
    about->close();

    auto nowPlaying = std::make_unique<TPlgNowPlaying>();
    nowPlaying->ListMostWatchedXML(15);
    expectPlain("statistics", h.window->StatsLabel->text());
    EXPECT_FALSE(OpenMakerPage(ServiceAddresses::DonationsPath));
    expectShownPlain("a maker's page");

    // The chat: a server where nothing listens.
    TestUtil::ScopedEnv ircHost{"SORVANE_CHAT_IRC_HOST", "127.0.0.1"};
    TestUtil::ScopedEnv ircPort{"SORVANE_CHAT_IRC_PORT", closedPort().toUtf8()};
    TAnimeChatWindow* chat = OpenChatWindow(101, "Show Name", 4);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return chat->RichEdit1->toPlainText().contains("Error: "); }));
    for (const QString& line : chat->RichEdit1->toPlainText().split('\n')) expectPlain("chat", line);
    chat->close();
    delete chat;
}

TEST_F(UserTexts, TheSettingsWindowNamesNoVariable) {
    const QStringList texts = SettingsWindowTexts();
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& t : texts) expectPlain("settings window", t);
}

} // namespace
