// Reading the list service's JSON objects: dates, word tables, entries and list statuses, on
// the shapes the service sends.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <limits>
#include <gtest/gtest.h>

#include "listservice/MALApi.Helpers.h"
#include "support/FakeListService.h"

// Only the 10, 7 and 4 character forms give a date, a missing month or day reading as the first;
// every other text, impossible months included, gives MALNoDate.
TEST(MALApiHelpers, DatesByLengthAndMalformedDatesAreEmpty) {
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"2024-05-17", QDate(2024, 5, 17)},
        {"2024-05", QDate(2024, 5, 1)},
        {"2024", QDate(2024, 1, 1)},
        {"", MALNoDate},
        {"2024-5-7", MALNoDate},                   // 8 characters
        {"2019-04-06T12:00:00+00:00", MALNoDate}, // full time stamp
        {"2024-02-30", MALNoDate},                 // no such day: empty, never an error
        {"2024/05/17", MALNoDate},
        {"abcd", MALNoDate},
        {"2024-13", MALNoDate},
    };
    // Streaming the text into the check labels a failure with the case that caused it.
    for (const auto& c : cases) EXPECT_EQ(ParseMALDate(c.text), c.expected) << c.text;
    // Pins the empty-date value, so a change to it fails here and not only through the cases
    // above.
    EXPECT_EQ(MALNoDate, QDate(1900, 1, 1));
}

// The offset is subtracted to reach UTC: 12:00 at +09:00 gives 03:00, and 22:30 at -05:00 gives
// 03:30 on the next day. Milliseconds are kept, and an impossible day or hour gives
// MALNoDateTime().
TEST(MALApiHelpers, TimeStampsAreTakenAsUtc) {
    const auto utc = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); };
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-01T12:00:00+09:00", utc(2024, 3, 1, 3, 0)},
        {"2024-03-01T22:30:00-05:00", utc(2024, 3, 2, 3, 30)},
        {"2024-03-01T12:00:00Z", utc(2024, 3, 1, 12, 0)},
        {"2024-03-01T12:00:00.250+00:00", utc(2024, 3, 1, 12, 0).addMSecs(250)},
        {"2024-02-30T12:00:00+00:00", MALNoDateTime()},
        {"2024-03-01T25:00:00+00:00", MALNoDateTime()},
        {"", MALNoDateTime()},
        {"soon", MALNoDateTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMALTime(c.text), c.expected) << c.text;
}

// Lookups ignore case, as "TV" and "Light_Novel" show. Words matching no entry give each table's
// fallback, here 0 for anime types, 3 for airing status and -1 for list status, and toWord gives
// an empty text for values 0 and 5.
TEST(MALApiHelpers, WordTablesIgnoreCaseAndFallBack) {
    EXPECT_EQ(MALAnimeTypes.toValue("TV"), 1);
    EXPECT_EQ(MALAnimeTypes.toValue("cm"), 0);
    EXPECT_EQ(MALAiringStatus.toValue(""), 3);
    EXPECT_EQ(MALAnimeListStatus.toValue("rewatching"), -1);
    EXPECT_EQ(MALMangaTypes.toValue("Light_Novel"), 8);
    EXPECT_EQ(MALPublishingStatus.toValue("finished"), 1);
    EXPECT_EQ(MALMangaListStatus.toValue("plan_to_read"), 6);
    EXPECT_EQ(MALAnimeListStatus.toWord(6), "plan_to_watch");
    EXPECT_EQ(MALAnimeListStatus.toWord(0), "");
    EXPECT_EQ(MALAnimeListStatus.toWord(5), "");
    EXPECT_EQ(MALAiringCaption(3), "Not Aired yet");
}

TEST(MALApiHelpers, AnimeNodeAsTheServiceSendsIt) {
    QJsonObject node = FakeListService::animeNode(5114, "Full Metal");
    // The offset +02:00 on 22:30 makes the expected favourite time 20:30 UTC.
    node.insert("favorites_info", QJsonObject{{"added_at", "2023-07-01T22:30:00+02:00"}});
    TAnimeEntry e;
    ParseAnimeEntry("5114", e, node, false);
    EXPECT_EQ(e.id, "5114");
    EXPECT_EQ(e.title, "Full Metal");
    EXPECT_EQ(e.main_picture.large, "https://cdn.example/images/anime/5114l.jpg");
    EXPECT_EQ(e.alt_titles.en, "Full Metal (en)");
    EXPECT_EQ(e.alt_titles.jp, "タイトル");
    EXPECT_EQ(e.alt_titles.Syns, QStringList({"Full Metal TV", "Short, Title"}));
    // A synonym holding a comma stays one synonym at the ";" separator.
    EXPECT_EQ(e.alt_titles.tmp_alt_synonyms, "Full Metal (en);タイトル;Full Metal TV;Short, Title;");
    EXPECT_EQ(e.start_date, QDate(2019, 4, 6));
    EXPECT_EQ(e.end_date, QDate(2019, 6, 29));
    EXPECT_DOUBLE_EQ(e.mean, 7.85);
    EXPECT_EQ(e.rank, 812u);
    EXPECT_EQ(e.num_list_users, 512345u);
    EXPECT_EQ(e.nsfw, "white");
    EXPECT_EQ(e.genres, "Action,Fantasy");
    EXPECT_EQ(e.created_at, MALNoDateTime()); // a full time stamp is no date of the accepted forms
    EXPECT_EQ(e.media_type, 1);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.num_episodes, 12);
    EXPECT_EQ(e.start_season, "spring");
    EXPECT_EQ(e.start_season_year, 2019);
    EXPECT_EQ(e.broadcast_day, "saturday");
    EXPECT_EQ(e.broadcast_time, "23:30");
    EXPECT_EQ(e.avg_ep_time, 1440);
    EXPECT_EQ(e.rating, "pg_13");
    EXPECT_EQ(e.studios, "Studio A");
    EXPECT_EQ(e.favorites_added_at, QDateTime(QDate(2023, 7, 1), QTime(20, 30), QTimeZone::utc()));
}

// A second parse of a bare object resets the scalar fields to their defaults, here 0 episodes,
// status 3 and media type 0, while nested objects it lacks keep the first parse's values.
TEST(MALApiHelpers, AbsentMembersGiveDefaultsButAbsentObjectsKeepOldValues) {
    TAnimeEntry e;
    ParseAnimeEntry("1", e, FakeListService::animeNode(1, "Old"), false);
    ParseAnimeEntry("1", e, QJsonObject{{"id", 1}, {"title", "New"}}, false);
    EXPECT_EQ(e.title, "New");
    EXPECT_EQ(e.num_episodes, 0);
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.media_type, 0);
    EXPECT_EQ(e.start_date, MALNoDate);
    EXPECT_EQ(e.genres, "");
    // Objects the answer does not carry leave their fields as they were.
    EXPECT_EQ(e.start_season, "spring");
    EXPECT_EQ(e.broadcast_day, "saturday");
    EXPECT_EQ(e.main_picture.medium, "https://cdn.example/images/anime/1.jpg");
    EXPECT_EQ(e.alt_titles.en, "Old (en)");
}

// An impossible day in finish_date gives MALNoDate, updated_at at +09:00 becomes 03:00 UTC, and
// tags are joined with ", ".
TEST(MALApiHelpers, ListStatusesReadTheServiceNames) {
    TAnimeEntry a;
    ParseAnimeListStatus(a, QJsonObject{{"status", "watching"},
                                        {"score", 8},
                                        {"num_episodes_watched", 7},
                                        {"is_rewatching", true},
                                        {"start_date", "2024-01"},
                                        {"finish_date", "2024-02-31"},
                                        {"updated_at", "2024-03-01T12:00:00+09:00"},
                                        {"num_times_rewatched", 2},
                                        {"rewatch_value", 4},
                                        {"tags", QJsonArray{"a", "b c"}},
                                        {"comments", "fine"}});
    EXPECT_EQ(a.User.status, 1);
    EXPECT_EQ(a.User.score, 8);
    EXPECT_EQ(a.User.num_watched_episodes, 7);
    EXPECT_TRUE(a.User.is_rewatching);
    EXPECT_EQ(a.User.start_date, QDate(2024, 1, 1));
    EXPECT_EQ(a.User.finish_date, MALNoDate);
    EXPECT_EQ(a.User.updated_at, QDateTime(QDate(2024, 3, 1), QTime(3, 0), QTimeZone::utc()));
    EXPECT_EQ(a.User.num_times_rewatched, 2);
    EXPECT_EQ(a.User.tags, "a, b c"); // a tag holding a blank stays one tag
    EXPECT_EQ(a.User.comments, "fine");

    TMangaEntry m;
    ParseMangaEntry("2", m, FakeListService::mangaNode(2, "Berserk"), false);
    ParseMangaListStatus(m, FakeListService::mangaListStatus("reading", 120, 14));
    EXPECT_EQ(m.start_date, QDate(2010, 9, 1));
    EXPECT_EQ(m.status, 2);
    ASSERT_EQ(m.authors.size(), 1);
    EXPECT_EQ(m.authors[0].id, "1868");
    EXPECT_EQ(m.authors[0].last_name, "Mori");
    EXPECT_EQ(m.authors[0].role, "Story & Art");
    EXPECT_EQ(m.User.status, 1);
    EXPECT_EQ(m.User.num_chapters_read, 120);
    EXPECT_EQ(m.User.num_volumes_read, 14);
    EXPECT_EQ(m.User.updated_at, QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));

    // An unknown status word reads as -1, and an unreadable time as MALNoDateTime(), over the
    // values the earlier call set.
    ParseMangaListStatus(m, QJsonObject{{"status", "rereading"}, {"updated_at", "yesterday"}});
    EXPECT_EQ(m.User.status, -1);
    EXPECT_EQ(m.User.updated_at, MALNoDateTime());
}

// Each case gives the value clamped to qint64, qint32 and quint32: 4294967296 fits the 64-bit
// field but is held at the top of both 32-bit fields, -5 becomes 0 unsigned, and 2.5 drops its
// fraction to 2.
TEST(MALApiHelpers, NumbersPastTheirFieldsAreHeldAtTheEnds) {
    // Parsed from text, as a page brings them: 1e19 and -1e19 lie outside the 64-bit range.
    const struct {
        const char* json;
        qint64 whole;
        qint32 narrow;
        quint32 unsignedNarrow;
    } cases[] = {
        {"1e19", std::numeric_limits<qint64>::max(), std::numeric_limits<qint32>::max(), 4294967295u},
        {"-1e19", std::numeric_limits<qint64>::min(), std::numeric_limits<qint32>::min(), 0},
        {"1e300", std::numeric_limits<qint64>::max(), std::numeric_limits<qint32>::max(), 4294967295u},
        {"4294967296", 4294967296LL, std::numeric_limits<qint32>::max(), 4294967295u},
        {"-5", -5, -5, 0},
        {"12", 12, 12, 12},
        {"2.5", 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray("{\"n\":") + c.json + "}").object();
        // Checks that the text parsed to a number, so a case cannot pass by reading as an absent
        // member.
        ASSERT_TRUE(o.value("n").isDouble());
        EXPECT_EQ(MALJsonInt(o, QLatin1StringView("n")), c.whole);
        EXPECT_EQ(MALJsonInt32(o, QLatin1StringView("n")), c.narrow);
        EXPECT_EQ(MALJsonUInt32(o, QLatin1StringView("n")), c.unsignedNarrow);
    }
    // A whole node with such numbers reads without undefined behaviour (the sanitizer build
    // stops on any).
    QJsonObject node = FakeListService::animeNode(7, "Huge");
    for (const char* field : {"rank", "popularity", "num_list_users", "num_episodes", "average_episode_duration"})
        node.insert(field, 1e19);
    TAnimeEntry e;
    ParseAnimeEntry("7", e, node, false);
    // rank is held at the quint32 top and num_episodes at the qint32 top, matching the narrow
    // readers above.
    EXPECT_EQ(e.rank, 4294967295u);
    EXPECT_EQ(e.num_episodes, std::numeric_limits<qint32>::max());
    QJsonObject status = FakeListService::animeListStatus("watching", 1);
    status.insert("num_episodes_watched", -1e19);
    ParseAnimeListStatus(e, status);
    // The negative value is held at the qint32 bottom.
    EXPECT_EQ(e.User.num_watched_episodes, std::numeric_limits<qint32>::min());
}
