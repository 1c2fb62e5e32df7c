// The Messenger plug-in: the record it builds (against golden bytes), the line's tokens and its
// 92-character cut, and when it shows or clears the line.
#include <gtest/gtest.h>

#include <memory>

#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/CopyDataMessages.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginMSNVideo.h"
#include "support/RecordingPlugins.h"

namespace {

// The template uses every token the plug-in fills in. The ShowAndClear test shows what each one
// gives for a listed entry, with %SORV% giving the product name.
const QString kTemplate = "Anime: %ANIME% ~ %EP%/%EPTOTAL% ~ Score: %SCORE% ~ %URL% ~ %SORV%";

// The record's text as UTF-16 little-endian bytes, written out independently of the code.
const QByteArray kShowGolden = QByteArray::fromHex(
    "5c0030004d0075007300690063005c00300031005c0030007b0030007d005c00300041006e0069006d0065003a00"
    "2000530068006f00770020004e0061006d00650020007e00200036002f003100320020007e00200053006300"
    "6f00720065003a002000380020007e0020006c006900730074002e006500780061006d0070006c0065002f00"
    "61006e0069006d0065002f0031003000310020007e00200053006f007200760061006e0065005c0030005c00"
    "30005c00300057004d0043006f006e00740065006e00740049004400");
// These are the bytes of the record that clears the line. The ShowAndClear test compares them with
// MessengerPayload(false, empty string) after padding.
const QByteArray kClearGolden = QByteArray::fromHex(
    "5c0030004d0075007300690063005c00300030005c0030007b0030007d005c0030005c0030005c0030005c00"
    "300057004d0043006f006e00740065006e00740049004400");

// Records are always 256 bytes long, as the long-line test asserts, so golden text is extended
// with zero bytes to that length. The text must be 256 bytes or shorter.
QByteArray padded(const QByteArray& text) { return text + QByteArray(256 - text.size(), '\0'); }

// The text a record carries, up to its first zero unit.
QString recordText(const QByteArray& record) {
    QString s;
    // The loop reads only whole two-byte units, so a trailing odd byte is never read.
    for (qsizetype i = 0; i + 1 < record.size(); i += 2) {
        // The low byte comes first. Each byte goes through quint8 so that a byte such as 0xE9 is
        // not sign-extended into the high bits. For example, bytes 0x41 and 0x00 give the unit
        // 0x0041.
        const char16_t u = char16_t(quint8(record[i]) | (quint8(record[i + 1]) << 8));
        // The first zero unit ends the text, so the zero padding after a record's end never
        // reaches the result.
        if (u == 0) break;
        s += QChar(u);
    }
    return s;
}

class WebHost : public ::testing::Test {
protected:
    void SetUp() override {
        // A null result means the variable was not set, and TearDown then unsets it instead of
        // writing an empty value.
        saved_ = qgetenv("SORVANE_MAL_WEB_URL");
        qputenv("SORVANE_MAL_WEB_URL", "https://list.example/");
        SetDefaults();
    }
    void TearDown() override {
        if (saved_.isNull())
            qunsetenv("SORVANE_MAL_WEB_URL");
        else
            qputenv("SORVANE_MAL_WEB_URL", saved_);
    }

private:
    QByteArray saved_;
};

using MessengerRecord = WebHost;

TEST_F(MessengerRecord, ShowAndClearMatchTheGoldenBytes) {
    MessengerLineArgs a;
    a.anime = "Show Name";
    a.ep = 6;
    a.eptotal = 12;
    a.score = 8;
    a.AnID = 101;
    const QString line = MessengerLine(kTemplate, a);
    // For a listed entry %URL% is the host followed by anime/ and the AnID, so AnID 101 gives
    // list.example/anime/101.
    EXPECT_EQ(line, "Anime: Show Name ~ 6/12 ~ Score: 8 ~ list.example/anime/101 ~ Sorvane");
    EXPECT_EQ(MessengerPayload(true, line), padded(kShowGolden));
    // A clear carries no line, so an empty string is passed.
    EXPECT_EQ(MessengerPayload(false, QString()), padded(kClearGolden));
}

TEST_F(MessengerRecord, LongLineIsCutTo92CharactersAndTheRecordStillEndsInAZeroUnit) {
    MessengerLineArgs a;
    // The name is 100 characters long, which is already past the 92-unit cut before the product
    // text is added.
    a.anime = QString(100, 'x');
    a.ep = 1;
    a.AnID = 101;
    const QString line = MessengerLine("%ANIME%", a);
    ASSERT_EQ(line.size(), 92);
    // The template holds only %ANIME%, so " ~ Sorvane" is appended first. Cutting the resulting
    // 110 units to 92 then leaves only x's.
    EXPECT_EQ(line, QString(92, 'x')) << "the product is appended before the cut";
    const QByteArray record = MessengerPayload(true, line);
    ASSERT_EQ(record.size(), 256);
    const QString text = recordText(record);
    // Fields are separated by the two characters backslash and zero. The flag "1" marks a shown
    // line, and the line itself is the fifth field.
    EXPECT_EQ(text, "\\0Music\\01\\0{0}\\0" + QString(92, 'x') + "\\0\\0\\0WMContentID");
    // There are 17 units before the line, 92 in the line and 17 after it, giving 126 units, or 252
    // bytes.
    EXPECT_EQ(text.size(), 126);
    // 256 minus 252 leaves 4 bytes, that is two zero units, so even the longest line keeps its
    // terminator.
    EXPECT_EQ(record.right(4), QByteArray(4, '\0'));

    // A cut never leaves half of a character made of two units.
    a.anime = QString(91, 'x') + QString::fromUcs4(U"\U0001F600") + "yy";
    // 91 x's are followed by a surrogate pair at units 92 and 93. Cutting at 92 would split the
    // pair, so the whole character is dropped and 91 units remain.
    const QString emoji = MessengerLine("%ANIME%", a);
    EXPECT_EQ(emoji, QString(91, 'x'));
}

// Each row is one token case. An empty templ means kTemplate, an AnID of 0 marks an anime not in
// the list, and line is the expected result.
struct LineCase {
    const char* name;
    const char* templ;
    int ep, eptotal, score, AnID;
    bool unknownEps;
    const char* subGroup;
    const char* line;
};

TEST_F(MessengerRecord, TokensFollowTheEntryAndTheProductIsNamed) {
    // The club text is written as "\x03" "2" so the hex escape ends after 03 instead of also
    // taking the 2. Rows: a total of -1 or unknownEps gives "?", a score of 0 gives "?", a
    // negative score switches to the club page and empties %SUBNAME%, and a template without
    // %SORV% gets " ~ Sorvane" appended.
    const LineCase cases[] = {
        {"not in the list", "", 3, -1, 0, 0, false, "", "Anime: Odd ~ 3/? ~ Score: ? ~ \x03" "2list.example/clubs.php?cid=13021 ~ Sorvane"},
        {"not in the list, total known", "", 3, 24, 0, 0, false, "", "Anime: Odd ~ 3/24 ~ Score: ? ~ \x03" "2list.example/clubs.php?cid=13021 ~ Sorvane"},
        {"listed, unknown length", "", 3, 0, 7, 105, true, "", "Anime: Odd ~ 3/? ~ Score: 7 ~ list.example/anime/105 ~ Sorvane"},
        {"listed, no score", "", 3, 12, 0, 101, false, "", "Anime: Odd ~ 3/12 ~ Score: ? ~ list.example/anime/101 ~ Sorvane"},
        {"negative score: club page, no group", "%SUBNAME%|%URL%", 3, 12, -1, 101, false, "Grp",
         "|list.example/clubs.php?cid=13021 ~ Sorvane"},
        {"group", "[%SUBNAME%] %ANIME% %SORV%", 3, 12, 5, 101, false, "Grp", "[Grp] Odd Sorvane"},
        {"product missing", "%ANIME% %EP%", 3, 12, 5, 101, false, "", "Odd 3 ~ Sorvane"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessengerLineArgs a;
        a.anime = "Odd";
        a.ep = c.ep;
        a.eptotal = c.eptotal;
        a.score = c.score;
        a.AnID = c.AnID;
        a.unknownEps = c.unknownEps;
        a.subGroup = c.subGroup;
        // *c.templ is false only for the empty string, which selects kTemplate.
        EXPECT_EQ(MessengerLine(*c.templ ? QString(c.templ) : kTemplate, a), QString::fromUtf8(c.line));
    }
}

// The plug-in with a now-playing record, the anime list and a receiver standing for one
// Messenger window.
class Messenger : public WebHost {
protected:
    void SetUp() override {
        WebHost::SetUp();
        // setReceiver returns the receiver it replaces, which is kept so TearDown can restore it.
        // Each record must go to this window class and message id.
        previous_ = CopyDataMessages::setReceiver([this](const QString& cls, quint32 id, const QByteArray& data) {
            EXPECT_EQ(cls, "MsnMsgrUIManager");
            EXPECT_EQ(id, 1351u);
            // When split on the backslash-zero separator, field 4 is the line and field 2 the
            // flag. A shown record therefore gives "line|1", and a clear, whose line is empty,
            // gives "|0".
            texts << recordText(data).section("\\0", 4, 4) + "|" + recordText(data).section("\\0", 2, 2);
        });
        nowPlaying = std::make_unique<TPlgNowPlaying>();
        // Every test starts with anime 101, episode 6, playing; that entry is in the list fixture.
        playing(101, "Show Name", 6);
    }
    void TearDown() override {
        // The plug-in goes first because unloading sends a clear. That clear must still reach this
        // fixture's receiver, and the now-playing record must still exist when it is sent.
        plugin.reset();
        nowPlaying.reset();
        CopyDataMessages::setReceiver(previous_);
        WebHost::TearDown();
    }
    // Only the id, name and episode vary between calls; the total stays 12 and the score 8.
    void playing(int id, const QString& name, int ep) {
        AnimeEpSet& r = nowPlaying->NowPlaySet;
        r.MyAnimeDB = id;
        r.Name = name;
        r.Ep = ep;
        r.EpTotal = 12;
        r.Score = 8;
    }
    // The playing episode's data is in (extended information on).
    void dataIn() { plugin->PluginEvent(EvFullMediaLoaded, 0, nowPlaying->NowPlaySet.MyAnimeDB, 0, {}, {}, {}); }

    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
    std::unique_ptr<TPlgNowPlaying> nowPlaying;
    std::unique_ptr<TPlgMSNVideo> plugin;
    QStringList texts; // "line|1" or "|0" per record sent

private:
    CopyDataMessages::Receiver previous_;
};

TEST_F(Messenger, ShowsEachEpisodeOnceAndClearsOnlyWhatIsShown) {
    plugin = std::make_unique<TPlgMSNVideo>();
    // Nothing has been shown yet, so this clear sends no record.
    plugin->PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
    EXPECT_TRUE(texts.isEmpty()) << "a clear with nothing shown sends nothing";

    dataIn();
    // The identical line is not sent a second time.
    dataIn();
    ASSERT_EQ(texts, QStringList{"Anime: Show Name ~ 6/12 ~ Score: 8 ~ list.example/anime/101 ~ Sorvane|1"});
    // A new episode gives a different line, and that line is sent.
    playing(101, "Show Name", 7);
    dataIn();
    EXPECT_EQ(texts.size(), 2);

    for (const int ev : {EvNoMedia, EvMediaNotRecognised, EvMediaClosed}) {
        SCOPED_TRACE(ev);
        texts.clear();
        // A non-empty MsnLastString makes the plug-in treat a line as shown. Each of the three
        // events must then send one clear and empty the string.
        plugin->MsnLastString = "x";
        plugin->PluginEvent(ev, 0, 0, 0, {}, {}, {});
        EXPECT_EQ(texts, QStringList{"|0"});
        EXPECT_TRUE(plugin->MsnLastString.isEmpty());
    }
    texts.clear();
    dataIn();
    plugin.reset();
    EXPECT_EQ(texts.last(), "|0") << "unloading clears the line";
}

TEST_F(Messenger, TriggerNeedsThePlayingAnimeListedAndNotAdult) {
    plugin = std::make_unique<TPlgMSNVideo>();
    plugin->PluginEvent(EvFullMediaLoaded, 0, 102, 0, {}, {}, {}); // another anime's data
    plugin->PluginEvent(EvFullMediaLoaded, 1, 101, 0, {}, {}, {}); // a later step
    plugin->PluginEvent(EvLivePlayGathered, 0, 0, 0, "0", "101", {}); // the other mode's trigger
    EXPECT_TRUE(texts.isEmpty());

    // With extended information off, the live-play event becomes the trigger, and its st2 names
    // the anime id.
    PlgOpt_NowPlaying_DisableExtendedInfo = true;
    plugin->PluginEvent(EvLivePlayGathered, 0, 0, 0, "0", "101", {});
    EXPECT_EQ(texts.size(), 1);

    texts.clear();
    // Each new episode keeps the line different from the one already sent. A silence here
    // therefore comes from the tag rule, not from repeat suppression.
    playing(101, "Show Name", 9);
    // One "HENTAI" tag among other tags is enough to stop the line while MSNDisableHentai keeps
    // its default.
    list.entry(101).my_tags = "favourite, HENTAI";
    plugin->PluginEvent(EvLivePlayGathered, 0, 0, 0, "0", "101", {});
    EXPECT_TRUE(texts.isEmpty());
    PlgOpt_MSNVideo_MSNDisableHentai = false;
    plugin->PluginEvent(EvLivePlayGathered, 0, 0, 0, "0", "101", {});
    EXPECT_EQ(texts.size(), 1);

    texts.clear();
    playing(555, "Elsewhere", 1); // not in the list
    plugin->PluginEvent(EvLivePlayGathered, 0, 0, 0, "0", "555", {});
    EXPECT_TRUE(texts.isEmpty());

    // With MSNInfo off, nothing is sent even for a listed anime with a new episode.
    PlgOpt_MSNVideo_MSNInfo = false;
    playing(101, "Show Name", 10);
    plugin->PluginEvent(EvLivePlayGathered, 0, 0, 0, "0", "101", {});
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(Messenger, MediaNotInTheListClearsOrShowsTheClubPage) {
    plugin = std::make_unique<TPlgMSNVideo>();
    // A line is shown first so that the not-in-list event has something to clear and sends "|0".
    dataIn();
    texts.clear();
    playing(0, "Odd", 3);
    plugin->PluginEvent(EvMediaNotInList, 3, 0, 0, "Odd", {}, {});
    EXPECT_EQ(texts, QStringList{"|0"});

    // With only-match off, the same event shows the club line instead, with "?" for the unknown
    // total and score.
    PlgOpt_MSNVideo_MSNOnlyMatch = false;
    plugin->PluginEvent(EvMediaNotInList, 3, 0, 0, "Odd", {}, {});
    EXPECT_EQ(texts.last(), "Anime: Odd ~ 3/? ~ Score: ? ~ \x03" "2list.example/clubs.php?cid=13021 ~ Sorvane|1");
}

TEST_F(Messenger, LoadedDuringPlaybackShowsTheEpisodeAtOnce) {
    // The player already has basic media data when the plug-in loads, so constructing it is enough
    // to send the line.
    nowPlaying->NowLivePlayStat = lpsMediaBasic;
    plugin = std::make_unique<TPlgMSNVideo>();
    EXPECT_EQ(texts.size(), 1);
    EXPECT_TRUE(PlgMSNVideoLoaded);
}

TEST_F(Messenger, WithoutAMessengerWindowNothingIsReached) {
    CopyDataMessages::setReceiver(nullptr);
    // With no receiver set, a send reaches nothing and returns 0.
    EXPECT_EQ(CopyDataMessages::send("MsnMsgrUIManager", 1351, QByteArray(256, '\0')), 0);
    plugin = std::make_unique<TPlgMSNVideo>();
    dataIn();
    EXPECT_FALSE(plugin->MsnLastString.isEmpty()) << "the line counts as shown all the same";
}

} // namespace
