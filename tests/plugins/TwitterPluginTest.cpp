// The Twitter plug-in: the PIN sign-in from the settings window's request to a stored access
// token, the messages it posts for list and playback events, and its posting rules, against a
// loopback fake of the service that checks every signature.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>

#include "core/AppCore.h"
#include "core/ResourceModule.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "plugins/PluginTwitter.h"
#include "plugins/twitter.pinauth.h"
#include "support/FakeTwitterService.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"

namespace {

// The tests expect this appended to each posted text while the hashtag option is on and the result
// fits in 140 characters.
const QString kTag = " #Sorvane";

// Each test gets a fresh fake service, a recorder of dispatched events, a URL opener and scripted
// dialogs. The plug-in is held in `plugin` so a test can destroy and rebuild it to act as a new
// session.
class TwitterPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        savedWeb_ = qgetenv("SORVANE_MAL_WEB_URL");
        qputenv("SORVANE_MAL_WEB_URL", "https://list.example");
        // If the fake is not listening, every request would fail, so the test stops here.
        ASSERT_TRUE(fake.start());
        // Options changed by an earlier test go back to their defaults.
        SetDefaults();
        // With the logging plug-in loaded, the recorder sees each event the bus dispatches.
        recorder.load(PlugLogging);
    }
    void TearDown() override {
        // The plug-in is destroyed while the fake is still alive, because fixture members are
        // destroyed only after TearDown.
        plugin.reset();
        // A null saved value means the variable was not set before, so it is removed rather than
        // set to empty.
        if (savedWeb_.isNull())
            qunsetenv("SORVANE_MAL_WEB_URL");
        else
            qputenv("SORVANE_MAL_WEB_URL", savedWeb_);
    }

    // Loads the plug-in with a stored, valid access token.
    void loadSignedIn() {
        // The fake issues a token pair it will accept, so the plug-in starts authorised without a
        // PIN round trip.
        const auto [token, secret] = fake.grantAccess();
        // The flag and a non-empty token are what make a new plug-in count as signed in, as
        // LoadingWithoutAuthorisationAsksForIt checks.
        PlgOpt_Twitter_CAuthenticated = true;
        PlgOpt_Twitter_Username = token;
        PlgOpt_Twitter_Password = secret;
        plugin = std::make_unique<TPlgTwitter>();
        // A failed ASSERT in a void helper only returns from the helper, and the calling test
        // carries on.
        ASSERT_TRUE(plugin->Authenticated);
    }
    // Filters the recorder's log down to dispatched events with code `ev`, in dispatch order.
    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }
    // Waits until the fake has accepted `n` posts and the plug-in has nothing left to send.
    bool posted(int n) {
        // Posting is asynchronous, so the fake's count alone is not enough. The queue must also be
        // drained with no request running, or the next step could race the last post.
        return TestUtil::waitUntil([&] {
            return fake.statuses.size() >= n && plugin->PendingPosts.isEmpty() &&
                   !plugin->Twit->RequestInProgress();
        });
    }
    // Used where nothing may be posted: it waits for the plug-in to go quiet, and the caller then
    // checks that the fake's count did not change.
    bool idle() {
        return TestUtil::waitUntil(
            [&] { return !plugin->Twit->RequestInProgress() && plugin->PendingPosts.isEmpty(); });
    }

    FakeTwitterService fake;
    RecordingPlugins recorder{{PlugLogging}};
    RecordingUrlOpener opener;
    ScriptedDialogs dialogs;
    // Reset in TearDown before the environment is restored; tests also reset it themselves to
    // unload the plug-in or start a new session.
    std::unique_ptr<TPlgTwitter> plugin;

private:
    QByteArray savedWeb_;
};

TEST_F(TwitterPlugin, PinSignInStoresTheTokenAndPostsWithIt) {
    QLabel label;
    // Registering the settings page's status label lets the test check the plug-in's sign-in text
    // and colour. It is unregistered at the end, before the label is destroyed.
    RegisterTwitterAuthLabel(&label);
    plugin = std::make_unique<TPlgTwitter>();
    EXPECT_FALSE(plugin->Authenticated);
    EXPECT_EQ(label.text(), "Authentication required.");

    // Cleared so the counts below only include events caused by the sign-in request.
    recorder.clear();
    SendEventCode(EvTwitterAuthRequest);
    ASSERT_EQ(seen(EvShowStatusWindow).size(), 1);
    EXPECT_EQ(seen(EvShowStatusWindow)[0].st1, "Initiating Twitter authentication");
    // The request token arrives asynchronously, and the PIN window opens only after it does.
    ASSERT_TRUE(TestUtil::waitUntil([] { return TwitterAuthShown; }));

    // The page carries the request token the fake handed out, as in
    // <base>/oauth/authorize?oauth_token=<token>.
    const QString page = fake.http().baseUrl() + "/oauth/authorize?oauth_token=" + fake.lastRequestToken;
    ASSERT_EQ(opener.opened().size(), 1) << "the authorisation page is opened once";
    EXPECT_EQ(opener.opened()[0].toString(), page);
    // The same link is also put on the clipboard, in case the browser did not open.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);
    ASSERT_EQ(seen(EvTrayNotify).size(), 1);
    const auto notice = seen(EvTrayNotify)[0];
    EXPECT_EQ(notice.v1, 1);
    EXPECT_EQ(notice.v2, 1);
    EXPECT_EQ(notice.v3, 10000);
    EXPECT_EQ(notice.st1, "Twitter authorization required");
    EXPECT_EQ(notice.st3, "btInfo");
    // The request-token call has to carry the maker's home page as its Referer header.
    EXPECT_EQ(fake.http().requests("POST", "/oauth/request_token")[0].header("Referer"),
              ServiceAddresses::makerHome().toUtf8());

    ASSERT_TRUE(twitterauth);
    // The spaces and newline around the PIN must be trimmed before it is sent.
    twitterauth->PinEdit->setText("  " + fake.pin + "\n");
    twitterauth->Button1Click();
    // The window closes as soon as the PIN is submitted, before the access token comes back.
    EXPECT_FALSE(TwitterAuthShown);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !seen(EvTwitterLoggedIn).isEmpty(); }));
    EXPECT_TRUE(plugin->Authenticated);
    EXPECT_TRUE(PlgOpt_Twitter_CAuthenticated);
    // The access token and its secret are stored in the Username and Password options.
    EXPECT_EQ(PlgOpt_Twitter_Username, fake.lastAccessToken);
    EXPECT_EQ(PlgOpt_Twitter_Password, fake.lastAccessSecret);
    EXPECT_EQ(label.text(), "Authentication correct.");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    EXPECT_TRUE(seen(EvTwitterLoginFailed).isEmpty());

    // A manual send request posts its st1 text as given, with the tag added.
    SendEvent(EvTwitterSendRequest, 0, 0, 0, "hello world", {}, {});
    ASSERT_TRUE(posted(1));
    EXPECT_EQ(fake.statuses, QStringList{"hello world" + kTag});
    EXPECT_EQ(seen(EvTwitterUpdated).size(), 1);

    // A later session starts signed in from the stored token.
    plugin.reset();
    EXPECT_TRUE(PlgOpt_Twitter_CAuthenticated);
    // Rebuilt from the stored options alone, the plug-in must post without another PIN.
    plugin = std::make_unique<TPlgTwitter>();
    SendEvent(EvTwitterSendRequest, 0, 0, 0, "next session", {}, {});
    ASSERT_TRUE(posted(2));
    EXPECT_EQ(fake.statuses.last(), "next session" + kTag);
    // Any request whose signature the fake could not verify would be listed here.
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
    RegisterTwitterAuthLabel(nullptr);
}

TEST_F(TwitterPlugin, AFailingSignInStepOrPostIsReportedWhateverTheStatus) {
    const struct {
        const char* path;
        int status; // 0: the step answers 200 with text that does not parse
        bool post;
    } rows[] = {
        {"/oauth/request_token", 401, false},     {"/oauth/request_token", 503, false},
        {"/oauth/request_token", 0, false},       {"/oauth/access_token", 401, false},
        {"/oauth/access_token", 404, false},      {"/oauth/access_token", 0, false},
        {"/2/tweets", 401, true},                 {"/2/tweets", 403, true},
        {"/2/tweets", 500, true},
    };
    // Each row loads a signed-in plug-in and makes one step fail. failWith answers the path with
    // that HTTP status, and answerOverride answers it 200 with a body that is not a token reply.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.path) + " " + std::to_string(r.status));
        // The previous row's failure settings are cleared, so only this row's failure applies.
        fake.failWith.clear();
        fake.answerOverride.clear();
        if (r.status)
            fake.failWith.insert(r.path, r.status);
        else
            fake.answerOverride.insert(r.path, "oauth_problem=nope");
        recorder.clear();
        // Closes the PIN window an access-token row left open, before the next plug-in loads.
        CloseTwitterAuth();
        // Every row starts signed in, so the sign-in rows show that a failed new sign-in also
        // drops the old authorisation.
        loadSignedIn();
        if (r.post) {
            SendEvent(EvTwitterSendRequest, 0, 0, 0, "post " + QString::number(r.status), {}, {});
            ASSERT_TRUE(TestUtil::waitUntil([&] { return !seen(EvTwitterSendFailed).isEmpty(); }));
            EXPECT_TRUE(plugin->Authenticated) << "a failed post keeps the authorisation";
            EXPECT_TRUE(seen(EvTwitterLoginFailed).isEmpty());
        } else {
            SendEventCode(EvTwitterAuthRequest);
            // For access-token rows the request-token step succeeds, so the PIN window opens and
            // the PIN is entered directly to reach the failing step.
            if (QByteArray(r.path) == "/oauth/access_token") {
                ASSERT_TRUE(TestUtil::waitUntil([] { return TwitterAuthShown; }));
                // True here only means a well-formed PIN was sent; the failure is reported later
                // by event.
                ASSERT_TRUE(plugin->PINEntered(fake.pin));
            }
            ASSERT_TRUE(TestUtil::waitUntil([&] { return !seen(EvTwitterLoginFailed).isEmpty(); }));
            EXPECT_FALSE(plugin->Authenticated);
            EXPECT_FALSE(PlgOpt_Twitter_CAuthenticated);
            EXPECT_TRUE(seen(EvTwitterSendFailed).isEmpty());
            EXPECT_TRUE(seen(EvTwitterLoggedIn).isEmpty());
        }
        // Each row reports exactly one failure, of the kind that matches the failing step.
        EXPECT_EQ(seen(EvTwitterLoginFailed).size() + seen(EvTwitterSendFailed).size(), 1);
        plugin.reset();
    }
    CloseTwitterAuth();
}

// A post the service refuses is reported with the service's own reason, which the balloon shows.
TEST_F(TwitterPlugin, ARefusedPostReportsTheServiceReason) {
    loadSignedIn();
    fake.statuses = QStringList{"again" + kTag}; // the service already has this text
    SendEvent(EvTwitterSendRequest, 0, 0, 0, "again", {}, {});
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !seen(EvTwitterSendFailed).isEmpty(); }));
    // st1 carries the service's own reason text unchanged.
    EXPECT_EQ(seen(EvTwitterSendFailed)[0].st1, "You are not allowed to create a Tweet with duplicate content.");
    EXPECT_TRUE(plugin->Authenticated);
}

// Without the application's key and secret the sign-in does not start: one message says what is
// missing and where to set it. Set on the settings page (no variables), they sign the sign-in.
TEST_F(TwitterPlugin, SignInNeedsTheAppKeyAndSecretFromTheSettings) {
    // The key and secret are blanked in the environment, so only the settings options can supply
    // them. ScopedEnv restores them when the test ends.
    TestUtil::ScopedEnv noKey("SORVANE_TWITTER_CONSUMER_KEY", "");
    TestUtil::ScopedEnv noSecret("SORVANE_TWITTER_CONSUMER_SECRET", "");
    const struct {
        const char* key;
        const char* secret;
        const char* missing; // nullptr: the sign-in starts
    } rows[] = {
        {"", "", "no API key and no API key secret"},
        {FakeTwitterService::ConsumerKey, " ", "no API key secret"},
        {"", FakeTwitterService::ConsumerSecret, "no API key"},
        {FakeTwitterService::ConsumerKey, FakeTwitterService::ConsumerSecret, nullptr},
    };
    plugin = std::make_unique<TPlgTwitter>();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.key) + "/" + r.secret);
        PlgOpt_Twitter_ConsumerKey = r.key;
        PlgOpt_Twitter_ConsumerSecret = r.secret;
        // The dialog count is read before each row, so each failing row expects exactly one new
        // message.
        const int shown = dialogs.count();
        recorder.clear();
        SendEventCode(EvTwitterAuthRequest);
        if (r.missing) {
            ASSERT_EQ(dialogs.count(), shown + 1);
            EXPECT_TRUE(dialogs.texts().endsWith("Cannot sign in to Twitter: " + QString(r.missing) +
                                                 " of your Twitter app is set. Enter them on the Twitter page of "
                                                 "the settings."))
                << dialogs.texts().toStdString();
            EXPECT_TRUE(seen(EvShowStatusWindow).isEmpty());
            // Nothing reached the network: no request is running and the fake saw no request-token
            // call.
            EXPECT_FALSE(plugin->Twit->RequestInProgress());
            EXPECT_TRUE(fake.http().requests("POST", "/oauth/request_token").isEmpty());
        } else {
            EXPECT_EQ(dialogs.count(), shown);
            ASSERT_TRUE(TestUtil::waitUntil([] { return TwitterAuthShown; }));
            // Taken from the settings, the key and secret sign the request-token call, and the
            // fake accepts that signature.
            EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
        }
    }
    CloseTwitterAuth();
}

TEST_F(TwitterPlugin, OnlyAPinOfDigitsIsSent) {
    plugin = std::make_unique<TPlgTwitter>();
    SendEventCode(EvTwitterAuthRequest);
    ASSERT_TRUE(TestUtil::waitUntil([] { return TwitterAuthShown; }));
    // Empty, blank, letters, an inner space, a sign and full-width digits are each refused without
    // a request.
    for (const QString& bad : {QString(), QString("   "), QString("12a4"), QString("12 34"), QString("-1234"),
                               QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92")}) // full-width digits
        EXPECT_FALSE(plugin->PINEntered(bad)) << bad.toStdString();
    EXPECT_FALSE(plugin->Twit->RequestInProgress());

    // Entered through the window, a bad PIN shows one message and sends nothing.
    twitterauth->PinEdit->setText("no pin");
    twitterauth->Button1Click();
    EXPECT_TRUE(TwitterAuthShown) << "the window stays open for another try";
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(fake.http().requests("POST", "/oauth/access_token").isEmpty());

    plugin.reset();
    EXPECT_FALSE(TwitterAuthShown) << "unloading the plug-in closes its PIN window";
}

TEST_F(TwitterPlugin, LoadingWithoutAuthorisationAsksForIt) {
    const struct {
        bool flag;
        const char* token;
        bool authenticated;
    } rows[] = {{false, "", false}, {true, "", false}, {false, "T", false}, {true, "T", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.flag) + r.token);
        recorder.clear();
        PlgOpt_Twitter_CAuthenticated = r.flag;
        PlgOpt_Twitter_Username = r.token;
        PlgOpt_Twitter_Password = r.token;
        plugin = std::make_unique<TPlgTwitter>();
        EXPECT_EQ(plugin->Authenticated, r.authenticated);
        EXPECT_EQ(PlgOpt_Twitter_CAuthenticated, r.authenticated);
        const auto status = seen(EvShowStatusWindow);
        if (r.authenticated) {
            EXPECT_TRUE(status.isEmpty());
        } else {
            ASSERT_EQ(status.size(), 1);
            EXPECT_EQ(status[0].st1, "Twitter plugin needs authentication, please check Settings");
        }
        // Unauthorised, nothing is posted.
        SendEvent(EvTwitterSendRequest, 0, 0, 0, "quiet", {}, {});
        // Right after the request, a signed-in plug-in has a post running or queued, and an
        // unauthorised one has neither.
        EXPECT_EQ(plugin->Twit->RequestInProgress() || !plugin->PendingPosts.isEmpty(), r.authenticated);
        // Waiting lets the signed-in row's post finish before its plug-in is destroyed.
        ASSERT_TRUE(idle());
        plugin.reset();
    }
}

TEST_F(TwitterPlugin, TheMenuSwitchLoadsAndUnloadsIt) {
    // The menu toggle loads the plug-in through the engine and sets PlgTwitter. Loaded with no
    // token, it shows one status message.
    TogglePlugin(PlugTwitter);
    ASSERT_TRUE(IsPluginLoaded(PlugTwitter));
    ASSERT_NE(PlgTwitter, nullptr);
    EXPECT_EQ(seen(EvShowStatusWindow).size(), 1);
    TogglePlugin(PlugTwitter);
    // Toggling off only retires the plug-in; it is unloaded and the global cleared once retired
    // plug-ins are freed.
    FreeRetiredPlugins();
    EXPECT_FALSE(IsPluginLoaded(PlugTwitter));
    EXPECT_EQ(PlgTwitter, nullptr);
}

// One message event, the options it needs, and the text it posts (nothing when empty).
struct MessageCase {
    const char* name;
    // v1 and v2 hold ids, episode numbers or status codes depending on the event, as the rows
    // show.
    int ev, v1, v2;
    const char* st1;
    const char* st3;
    // Runs after SetDefaults to switch on or off the options this row needs.
    std::function<void()> options;
    // The expected post without the tag; an empty string means nothing may be posted.
    const char* text;
};

TEST_F(TwitterPlugin, MessagesFollowTheEventsAndOptions) {
    AnimeFixture::LoadedList list; // "Show Name" (101) watched up to episode 5
    const auto none = [] {};
    // A match posts only for an episode past the watched one (6 over 5), unless SendOlderEp allows
    // 4. Status 4 posts dropped, 2 posts completed and 1 posts nothing.
    const MessageCase cases[] = {
        {"new episode", EvMatchFound, 6, 101, "Show Name", "", none,
         "Watching Show Name # 6 ( https://list.example/anime/101 )"},
        {"episode already watched", EvMatchFound, 5, 101, "Show Name", "", none, ""},
        {"older episode allowed", EvMatchFound, 4, 101, "Show Name", "",
         [] { PlgOpt_Twitter_SendOlderEp = true; },
         "Watching Show Name # 4 ( https://list.example/anime/101 )"},
        {"now playing off", EvMatchFound, 6, 101, "Show Name", "",
         [] { PlgOpt_Twitter_SendNowPlaying = false; }, ""},
        {"anime messages off", EvEpisodeUpdated, 101, 7, "Show Name", "",
         [] { PlgOpt_Twitter_Anime = false; }, ""},
        {"added, off by default", EvAnimeAdded, 55, 0, "New Show", "", none, ""},
        {"added", EvAnimeAdded, 55, 0, "New Show", "", [] { PlgOpt_Twitter_SendAdd = true; },
         "Anime added to my list: New Show ( https://list.example/anime/55 )"},
        {"anime deleted", EvAnimeDeleted, 55, 0, "New Show", "", none,
         "Anime deleted from my list: New Show ( https://list.example/anime/55 )"},
        {"anime dropped", EvStatusUpdated, 55, 4, "New Show", "", none,
         "Anime dropped: New Show ( https://list.example/anime/55 )"},
        {"anime completed", EvStatusUpdated, 55, 2, "New Show", "", none,
         "Anime completed: New Show ( https://list.example/anime/55 )"},
        {"anime watching", EvStatusUpdated, 55, 1, "New Show", "", none, ""},
        {"dropped off", EvStatusUpdated, 55, 4, "New Show", "",
         [] { PlgOpt_Twitter_SendDroppedDeleted = false; }, ""},
        {"episode", EvEpisodeUpdated, 101, 7, "Show Name", "", none,
         "Anime episode updated: Show Name # 7 ( https://list.example/anime/101 )"},
        {"episode updates off", EvEpisodeUpdated, 101, 7, "Show Name", "",
         [] { PlgOpt_Twitter_SendEpUpdates = false; }, ""},
        {"not recognised, off by default", EvMediaNotRecognised, 0, 0, "/videos/[G] Odd - 01.mkv", "", none,
         ""},
        {"not recognised", EvMediaNotRecognised, 0, 0, "/videos/[G] Odd - 01.mkv", "",
         [] { PlgOpt_Twitter_SendAnyMedia = true; }, "Watching [G] Odd - 01.mkv"},
        {"not in list", EvMediaNotInList, 3, 0, "Odd", "/videos/[G] Odd - 03.mkv",
         [] { PlgOpt_Twitter_SendAnyMedia = true; }, "Watching Odd # 3 ( [G] Odd - 03.mkv )"},
        {"manga added", EvMangaAdded, 9, 0, "A Manga", "", [] { PlgOpt_Twitter_SendAdd = true; },
         "Manga added to my list: A Manga ( https://list.example/manga/9 )"},
        {"manga deleted needs adds too", EvMangaDeleted, 9, 0, "A Manga", "", none, ""},
        {"manga deleted", EvMangaDeleted, 9, 0, "A Manga", "", [] { PlgOpt_Twitter_SendAdd = true; },
         "Manga deleted from my list: A Manga ( https://list.example/manga/9 )"},
        {"manga dropped", EvMangaStatusUpdated, 9, 4, "A Manga", "", none,
         "Manga dropped: A Manga ( https://list.example/manga/9 )"},
        {"manga completed", EvMangaStatusUpdated, 9, 2, "A Manga", "", none,
         "Manga completed: A Manga ( https://list.example/manga/9 )"},
        {"chapter", EvChapterUpdated, 9, 12, "A Manga", "", none,
         "Manga chapter updated: A Manga # 12 ( https://list.example/manga/9 )"},
        {"volume", EvVolumeUpdated, 9, 3, "A Manga", "", none,
         "Manga volume updated: A Manga # 3 ( https://list.example/manga/9 )"},
        {"manga messages off", EvChapterUpdated, 9, 12, "A Manga", "", [] { PlgOpt_Twitter_Manga = false; },
         ""},
    };
    loadSignedIn();
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The authorisation flag is set again after SetDefaults, because every row needs a plug-in
        // that may post.
        SetDefaults();
        PlgOpt_Twitter_CAuthenticated = true;
        c.options();
        // Cleared so the repeat check does not swallow a text equal to the previous row's.
        plugin->LastMsg.clear();
        const qsizetype before = fake.statuses.size();
        // st3 carries the media file path, which only the not-in-list row uses.
        SendEvent(c.ev, c.v1, c.v2, 0, c.st1, {}, c.st3);
        // Tests whether the expected text is empty.
        if (*c.text) {
            ASSERT_TRUE(posted(before + 1));
            EXPECT_EQ(fake.statuses.last(), c.text + kTag);
        } else {
            ASSERT_TRUE(idle());
            EXPECT_EQ(fake.statuses.size(), before);
        }
    }
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
}

TEST_F(TwitterPlugin, HashtagOnlyWhenWantedAndTheTextStaysWithin140Characters) {
    loadSignedIn();
    // The tag here has 9 characters, so 131 letters plus the tag make exactly 140. tooLong has 132
    // letters, the tag would give 141, so that text goes out without the tag.
    const QString fits(140 - kTag.size(), QLatin1Char('a'));
    const QString tooLong(141 - kTag.size(), QLatin1Char('b'));
    SendEvent(EvTwitterSendRequest, 0, 0, 0, fits, {}, {});
    ASSERT_TRUE(posted(1));
    SendEvent(EvTwitterSendRequest, 0, 0, 0, tooLong, {}, {});
    ASSERT_TRUE(posted(2));
    // With the hashtag option off, a text that would fit goes out as it is.
    PlgOpt_Twitter_IncludeAd = false;
    const QString short_ = QStringLiteral("Watching Show # 3");
    SendEvent(EvTwitterSendRequest, 0, 0, 0, short_, {}, {});
    ASSERT_TRUE(posted(3));
    EXPECT_EQ(fake.statuses, (QStringList{fits + kTag, tooLong, short_}));
}

TEST_F(TwitterPlugin, RepeatsArePostedOnceAndQuickPostsGoOutInOrder) {
    fake.postDelayMs = 150; // the first post is still running when the next ones come
    loadSignedIn();
    // The first "same" starts posting, and the second is dropped as a repeat of it. "other",
    // "same" and "third" wait, giving 3 pending and 4 posts in all.
    for (const char* text : {"same", "same", "other", "same", "third"})
        SendEvent(EvTwitterSendRequest, 0, 0, 0, text, {}, {});
    EXPECT_EQ(plugin->PendingPosts.size(), 3) << "posts wait for the one running";
    ASSERT_TRUE(posted(4));
    EXPECT_EQ(fake.statuses, (QStringList{"same" + kTag, "other" + kTag, "same" + kTag, "third" + kTag}));
    EXPECT_EQ(seen(EvTwitterUpdated).size(), 4);

    // An episode update and the completion that follows it.
    SendEvent(EvEpisodeUpdated, 101, 12, 0, "Show Name", {}, {});
    SendEvent(EvStatusUpdated, 101, 2, 0, "Show Name", {}, {});
    ASSERT_TRUE(posted(6));
    EXPECT_TRUE(fake.statuses[4].startsWith("Anime episode updated: Show Name # 12"));
    EXPECT_TRUE(fake.statuses[5].startsWith("Anime completed: Show Name"));
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
}

TEST_F(TwitterPlugin, ASignInAskedDuringAPostStartsAfterIt) {
    fake.postDelayMs = 150;
    loadSignedIn();
    SendEvent(EvTwitterSendRequest, 0, 0, 0, "running", {}, {});
    SendEvent(EvTwitterSendRequest, 0, 0, 0, "held back", {}, {});
    // The sign-in waits for the running post, then drops the held post and fetches a single
    // request token.
    SendEventCode(EvTwitterAuthRequest);
    ASSERT_TRUE(TestUtil::waitUntil([] { return TwitterAuthShown; }));
    EXPECT_EQ(fake.statuses, QStringList{"running" + kTag})
        << "a post held for the old authorisation is dropped";
    EXPECT_EQ(fake.requestTokensIssued, 1);
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
    CloseTwitterAuth();
}

TEST_F(TwitterPlugin, UnloadingDuringAPostClosesCleanly) {
    fake.postDelayMs = 200;
    loadSignedIn();
    SendEvent(EvTwitterSendRequest, 0, 0, 0, "bye", {}, {});
    // The plug-in is destroyed while the fake is still delaying its answer to "bye".
    plugin.reset();
    EXPECT_FALSE(PlgTwitterLoaded);
    // Pumping past the fake's 200 ms delay lets a late reply arrive; it must not surface as any
    // event.
    TestUtil::pumpEvents(400);
    EXPECT_TRUE(seen(EvTwitterUpdated).isEmpty());
    EXPECT_TRUE(seen(EvTwitterSendFailed).isEmpty());
}

TEST(TwitterPinWindow, ShowsItsPictureBesideTheInstructions) {
    // The PIN window's picture comes from the resource module built next to the tests.
    ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
    ShowTwitterAuth();
    ASSERT_TRUE(twitterauth);
    EXPECT_FALSE(twitterauth->Image1->pixmap().isNull());
    EXPECT_TRUE(twitterauth->Image1->isVisible());
    CloseTwitterAuth();
    FreeResourceModule();
}

} // namespace
