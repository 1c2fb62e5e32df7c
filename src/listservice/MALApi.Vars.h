#pragma once
// The list service's objects as its API version 2 returns them, the records nested in them and
// the word tables that turn the service's status and type words into small integers.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The empty date: stands for "no date" in every record and is never sent to the service.
inline constexpr QDate MALNoDate = QDate::fromJulianDay(2415021); // 1900-01-01
// The same as a date-time (midnight UTC).
QDateTime MALNoDateTime();

// Date format of the readers and of the update bodies.
struct TMALFormatSettings {
    const char* ShortDateFormat = "yyyy-MM-dd";
    char DateSeparator = '-';
};
inline constexpr TMALFormatSettings MALFormatSettings;

struct RPicture {
    QString medium, large;
};

struct RSynonyms {
    QStringList Syns;
    QString en, jp;
    // en, jp and every synonym, each followed by ";" (the separator the lists split them at).
    QString tmp_alt_synonyms;
};

struct RAnimeUserEntry {
    qint32 status = 0, score = 0, num_watched_episodes = 0;
    bool is_rewatching = false;
    QDate start_date = MALNoDate, finish_date = MALNoDate;
    qint32 priority = 0, num_times_rewatched = 0, rewatch_value = 0;
    QString tags, comments;
    QDateTime updated_at = MALNoDateTime();
};

struct RMangaUserEntry {
    qint32 status = 0, score = 0, num_volumes_read = 0, num_chapters_read = 0;
    bool is_rereading = false;
    QDate start_date = MALNoDate, finish_date = MALNoDate;
    qint32 priority = 0, num_times_reread = 0, reread_value = 0;
    QString tags, comments;
    QDateTime updated_at = MALNoDateTime();
};

struct RAuthor {
    QString id, first_name, last_name, role;
};

struct RSerialization {
    QString id, name, role;
};

struct RRelatedEntry {
    QString ID, title;
    RPicture main_picture;
    QString rel_type, rel_type_formatted;
};

struct RRec {
    QString ID, title;
    RPicture main_picture;
    qint32 num_rec = 0;
};

struct RAnimeStats {
    qint32 watching = 0, completed = 0, on_hold = 0, dropped = 0, ptw = 0, num_list_users = 0;
};

struct RPromoVideo {
    QString title, url, player_url, thumbnail_url;
};

struct RFavEntry {
    QString ID, Title;
    RPicture main_picture;
};

struct RUserAnimeStats {
    qint32 num_items_watching = 0, num_items_completed = 0, num_items_on_hold = 0, num_items_dropped = 0,
           num_items_plan_to_watch = 0, num_items = 0;
    double num_days_watched = 0, num_days_watching = 0, num_days_completed = 0, num_days_on_hold = 0,
           num_days_dropped = 0, num_days = 0;
    qint32 num_episodes = 0, num_times_rewatched = 0;
    double mean_score = 0;
};

struct RUserInfo {
    QString ID, Name, PictureURL, Gender, Birthday, TimeZone, Location;
    QDateTime Joined;
    bool IsSupporter = false, IsOnline = false;
    QDateTime LastActivity;
    RUserAnimeStats AnimeStats;
};

// What an anime and a manga of the service hold alike.
class ServiceListEntry {
public:
    QString id;
    QString title;
    RPicture main_picture;
    RSynonyms alt_titles;
    QDate start_date = MALNoDate;
    QDate end_date = MALNoDate;
    QString synopsis;
    double mean = 0;
    quint32 rank = 0;
    quint32 popularity = 0;
    quint32 num_list_users = 0;
    quint32 num_scoring_users = 0;
    QString nsfw;
    QString genres;
    QDateTime created_at = MALNoDateTime();
    QDateTime updated_at = MALNoDateTime();
    qint32 media_type = 0;
    qint32 status = 3;
    QList<RPicture> pictures;
    QString background;
    QList<RRelatedEntry> related_anime;
    QList<RRelatedEntry> related_manga;
    QList<RRec> recommendations;
    bool MyList = false;
};

class TAnimeEntry : public ServiceListEntry {
public:
    qint32 num_episodes = 0;
    qint32 start_season_year = 0;
    QString start_season;
    QString broadcast_day;
    QString broadcast_time;
    QString source;
    qint32 avg_ep_time = 0;
    QString rating;
    QString studios;
    QDateTime favorites_added_at = MALNoDateTime();
    RAnimeStats statistics;
    QList<RPromoVideo> promo_videos;
    RAnimeUserEntry User;
};

class TMangaEntry : public ServiceListEntry {
public:
    qint32 num_volumes = 0;
    qint32 num_chapters = 0;
    QList<RAuthor> authors;
    QList<RSerialization> serialization;
    RMangaUserEntry User;
};

// One word table: numbers and the service's words, matched ignoring case.
struct MALWordTable {
    struct Word {
        qint32 value;
        const char* word;
    };
    const Word* words;
    int count;
    qint32 fallback; // the number of a word outside the table (and of an absent member)

    // The number of `word`, or `fallback`.
    qint32 toValue(const QString& word) const;
    // The word of `value`, or an empty text for a number without a word.
    QString toWord(qint32 value) const;
};

extern const MALWordTable MALAnimeTypes;       // media_type of an anime
extern const MALWordTable MALAiringStatus;     // status of an anime
extern const MALWordTable MALAnimeListStatus;  // status of the user's anime list entry
extern const MALWordTable MALMangaTypes;       // media_type of a manga
extern const MALWordTable MALPublishingStatus; // status of a manga
extern const MALWordTable MALMangaListStatus;  // status of the user's manga list entry

// Captions of the airing numbers 1 to 3, as the anime list shows them; empty for other numbers.
QString MALAiringCaption(qint32 status);
