#pragma once
// One entry of the user's anime list as the program keeps it in memory.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>

#include "playback/ReleaseParser.h"

class TitleFacts;

// Caption tables, indexed by the entry's code (index 0 holds no caption).
inline constexpr std::array<const char*, 7> AnimeTypeNames = {"", "TV", "OVA", "Movie", "Special", "ONA", "Music Video"};
inline constexpr std::array<const char*, 7> AnimeStatusNames = {"",        "Watching", "Completed", "On-Hold",
                                                                 "Dropped", "",         "Plan To Watch"};

// The caption of a code, empty for a code outside the table.
template <size_t N>
QString CaptionOf(const std::array<const char*, N>& table, int code)
{
    if (code < 1 || code >= static_cast<int>(N))
        return {};
    return QString::fromLatin1(table[static_cast<size_t>(code)]);
}

// The precomputed title keys the title matchers compare against.
struct TitleMatchKeys {
    QString CleanW;     // cleaned lower-case name
    QString FourChars;  // its long words joined by single blanks
    QStringList Words;  // the same long words, one per line
};

// The keys of one title: the title cleaned and lower-cased, its words of at least 4 characters
// (or holding a character above U+00FF), and those words one by one.
TitleMatchKeys TitleMatchKeysOf(const QString& title);
// Fills the name keys of an entry from its display name.
void FillNameKeys(const QString& name, QString& cleanW, QString& fourChars, QStringList& words);
// Fills the synonym keys of an entry, one set per synonym in order.
void FillSynonymKeys(const QStringList& synonyms, QStringList& cleanW, QStringList& fourChars,
                     QList<QStringList>& words);

// Whether two texts are equal, as QString's == tells (a null and an empty text are equal), without
// its call: the merge of a fetch compares every text of every entry.
inline bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size()
        && (a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()) * sizeof(QChar)) == 0);
}

inline bool SameTexts(const QStringList& a, const QStringList& b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), SameText);
}

// The count used for range tests when the service reports none (episodes, chapters, volumes):
// the count done plus 10, held at the largest integer for a count that large (from a page or a
// hand-edited cache).
inline int UnknownCountTotal(int done) {
    int total = 0;
    return __builtin_add_overflow(done, 10, &total) ? std::numeric_limits<int>::max() : total;
}

// A count of the changes of anime entries that may leave an index of a list's title keys
// (TitleKeyIndex) stale: an entry's keys built or taken over (BuildNameKeys, BuildSynonymKeys,
// Assign), an entry copied over or destroyed (a new entry may take a destroyed one's place at
// the same address). An index made at one count still describes its list while the count is the
// same and the list holds the same entries in the same order. Code that writes an entry's titles
// or keys otherwise calls `note()`.
class TitleKeyChanges {
public:
    static quint64 now() { return count_.load(std::memory_order_acquire); }
    static void note() { count_.fetch_add(1, std::memory_order_acq_rel); }
    TitleKeyChanges() = default;
    TitleKeyChanges(const TitleKeyChanges&) { note(); }
    TitleKeyChanges& operator=(const TitleKeyChanges&)
    {
        note();
        return *this;
    }
    ~TitleKeyChanges() { note(); }

private:
    static inline std::atomic<quint64> count_ {0};
};

// What an anime and a manga entry hold alike: the user's fields, the title keys the matchers
// compare against and the season captions' caches.
class TListEntry {
public:
    // Leaves the entry as a fresh entry that Assign copied it into would be: the year-first
    // season caption, which Assign does not carry, is worked out again when next read.
    void ResetAsCopy()
    {
        SeasonRProcessed = false;
        SeasonR = QString();
    }

protected:
    bool SeasonProcessed = false;
    QString Season;
    // Not copied by Assign. The regrouping moves entries and counts on ResetAsCopy to leave
    // them as copies: a field that Assign leaves out is cleared there too.
    bool SeasonRProcessed = false;
    QString SeasonR;

public:
    int my_id = 0;
    QDate my_start_date;
    QDate my_finish_date;
    int my_score = 0;
    int my_status = 0;
    QString my_tags;
    // A last change never set reads as far in the future.
    QDateTime my_last_updated {QDate(2100, 1, 1), QTime(0, 0), Qt::UTC};
    int extra_priority = 0;
    int extra_storage = 0;
    QString extra_storageVal;
    QString extra_comments;
    bool data_hassynonym = false;
    QString process_name_CleanW;
    QString process_name_4chars;
    QStringList process_series_synonym_CleanW;
    QStringList process_series_synonym_4chars;
    QList<QStringList> process_series_synonym_4chars_delimited;
    QStringList process_name_4chars_delimited;
    bool ExtraDataLoaded = false;
};

class TAnime : public TListEntry {
public:
    TAnime();

    // Copies src into this entry. PreserveLocalData keeps this entry's folder, disk count, name
    // override, airing data and extras; UpdateMode keeps the name keys computed from an override.
    void Assign(const TAnime& src, bool PreserveLocalData, bool UpdateMode);
    // Season caption, season word first ("Spring 2024") or year first ("2024 Spring").
    QString ReadSeason();
    QString ReadSeasonReverse();

    // pd_NameOverride when set, else show_title.
    QString DisplayName() const;
    // Computes the name keys from the display name and the synonym keys from series_synonym.
    void BuildNameKeys();
    void BuildSynonymKeys();

    int series_animedb_id = 0;
    QString show_title;
    QStringList series_synonym;
    int series_type = 0;
    int series_episodes = 0;
    int series_airingstatus = 0;
    QString series_imageurl;
    QDate series_start;
    QDate series_end;
    QString apiSeason;
    int apiSeasonYear = 0;
    QString series_genres;
    QString series_related;
    QString series_imageurl_simple;
    int my_watched_episodes = 0;
    bool my_rewatching = false;
    QString extra_fansub;
    int extra_epsDled = 0;
    int extra_TimesRewatched = 0;
    int extra_RewatchVal = 0;
    bool data_UnknownEps = false;
    int data_RealEps = 0;
    bool AirData_HasData = false;
    QString AirData_AirTime;
    QString AirData_Station;
    qint64 AirData_MinutesToAir = 0;
    // The word matchers' marks of process_name_4chars_delimited and of each list of
    // process_series_synonym_4chars_delimited, made with them (stale marks are not read).
    WordListMarks nameKeyMarks;
    QList<WordListMarks> synonymKeyMarks;
    // What recognition reads of show_title and series_synonym beside the keys, made at the first
    // read after they changed. (The facts keep shared copies of the texts they were made from, so
    // the texts' data stay where they were while the facts describe them.)
    const TitleFacts& titleFacts() const
    {
        if (titleFacts_ && factsTitle_ == show_title.constData() && factsTitleSize_ == show_title.size() &&
            factsSynonyms_ == series_synonym.constData() && factsSynonymsSize_ == series_synonym.size())
            return *titleFacts_;
        return makeTitleFacts();
    }
    const TitleFacts& makeTitleFacts() const;
    mutable std::shared_ptr<const TitleFacts> titleFacts_;
    mutable const QChar* factsTitle_ = nullptr;
    mutable qsizetype factsTitleSize_ = 0;
    mutable const QString* factsSynonyms_ = nullptr;
    mutable qsizetype factsSynonymsSize_ = 0;
    QString pd_AnimeFolder;
    int pd_DiskEpisodes = 0;
    QString pd_NameOverride;

private:
    TitleKeyChanges keyChanges_;
};

// Sort order of the anime list: display names, ordinal and case-sensitive (<0, 0, >0).
int CompareAnimeDisplayName(const TAnime& a, const TAnime& b);

// The cover picture's file name without folder and extension: the text after the last "/" up
// to the first "."; empty when the URL has no "/" or the rest no ".".
QString SimpleImageName(const QString& url);
