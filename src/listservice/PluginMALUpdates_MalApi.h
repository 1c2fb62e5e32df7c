#pragma once
// Every change of a list entry on the service goes through UpdateListEntry: an update record
// names only the fields to change ("#####" leaves a field as it is), the full entry is built from
// the live list entry with the record applied, and the API client sends it (or deletes the
// entry). Also the service's title search through its API, the older XML search (kept, but no
// longer called: the service retired it) and the season caption of a date text.
#include <QString>
#include <QStringList>

#include "listservice/MALApi.Vars.h"

class TAnime;
class TManga;

// The text of a record field that leaves the field unchanged.
inline const QString UpdateUnchanged = QStringLiteral("#####");

// What an anime and a manga list-entry update hold alike. Numbers are decimal texts, flags
// "1"/"0" or "True"/"False", dates "yyyy-mm-dd", "yyyy-mm" or "yyyy".
struct ListUpdateType {
    QString MalID = UpdateUnchanged;
    QString Status = UpdateUnchanged;
    QString Score = UpdateUnchanged;
    QString DateStart = UpdateUnchanged;
    QString DateFinish = UpdateUnchanged;
    QString Priority = UpdateUnchanged;
    QString EnableDiscussion = UpdateUnchanged;
    QString Comments = UpdateUnchanged;
    QString Tags = UpdateUnchanged;
};

// An anime list-entry update.
struct AnimeUpdateType : ListUpdateType {
    QString Episode = UpdateUnchanged;
    QString DownloadedEpisodes = UpdateUnchanged;
    QString StorageType = UpdateUnchanged;
    QString StorageValue = UpdateUnchanged;
    QString TimesRewatched = UpdateUnchanged;
    QString RewatchValue = UpdateUnchanged;
    QString EnableRewatching = UpdateUnchanged;
    QString FansubGroup = UpdateUnchanged;
};

// A manga list-entry update.
struct MangaUpdateType : ListUpdateType {
    QString Chapter = UpdateUnchanged;
    QString Volume = UpdateUnchanged;
    QString DownloadedChapters = UpdateUnchanged;
    QString TimesReRead = UpdateUnchanged;
    QString ReReadValue = UpdateUnchanged;
    QString EnableReReading = UpdateUnchanged;
    QString ScanGroup = UpdateUnchanged;
    QString RetailVolumes = UpdateUnchanged;
};

// Set every field of a record to "#####".
void InitAnimeUpdateType(AnimeUpdateType& r);
void InitMangaUpdateType(MangaUpdateType& r);

// The user part of a live list entry, as the service holds it.
RAnimeUserEntry AnimeUserPartOf(const TAnime& a);
RMangaUserEntry MangaUserPartOf(const TManga& m);

// Applies the record's fields that are not "#####" to a user part. Numbers must be decimal
// integers: false (and `u` partly changed) when one is not. A flag text that is no truth value
// leaves the flag as it was; a date that cannot be read becomes the no-date value.
bool ApplyAnimeUpdate(RAnimeUserEntry& u, const AnimeUpdateType& r);
bool ApplyMangaUpdate(RMangaUserEntry& u, const MangaUpdateType& r);

// Kind 0 anime (the anime record), 1 manga (the manga record); action 2 deletes the entry, any
// other action updates it (0 an entry in the list, 1 a new entry). True on success; on failure
// `Error` is "Update Failed".
bool UpdateListEntry(int Kind, int Action, AnimeUpdateType& Anime, QString& Error, MangaUpdateType& Manga);
// The tags of one entry (kind as above), alone: the rest of the entry stays as the service holds
// it. The same path as UpdateListEntry: nothing is sent unless signed in, and the program is busy
// meanwhile.
bool UpdateListTags(int Kind, const QString& Id, const QString& Tags, QString& Error);
// What a change that was not sent because nobody is signed in reports as its reason; once the
// service refused the stored sign-in, that it has expired, in the main window's words.
QString NotSignedInText();
// Why the list client's last request failed, as every window that made one tells it: an expired
// sign-in in the main window's words (never the refused refresh's own answer), else the host and
// the reason (ResponseFailureText).
QString RequestFailureText();

// After a failed UpdateListEntry or UpdateListTags: whether sending it again later may succeed (no answer, a server
// error, "too many requests", another request still waiting), and the service's reason for the
// failure. A refusal (any other answer) stays a refusal however often it is sent.
bool UpdateFailureIsPassing();
QString UpdateFailureReason();

// The service's title search through its API (signed in as every API call): `Answer` receives the
// JSON answer of one page. False with the reason in `Error`, for the window that searched to tell:
// without a request when the query has fewer than MinSearchLength characters (the service
// refuses those) or nobody is signed in (NotSignedInText()); "Search Failed: " with the host and
// its answer or the network's reason when the call fails or its answer is no page of titles.
inline constexpr int MinSearchLength = 3;
bool ApiSearch(bool Manga, const QString& Query, QByteArray& Answer, QString& Error);

// The service's older XML search (on its web site, with the user's name and password). Results
// receives the answer's lines. False with "Search Failed" unless the answer is an XML document;
// the password is only ever sent over https.
bool LegacyXmlSearch(bool Manga, const QString& Query, QStringList& Results, QString& Error, bool HideMyList);

// Season caption of a date text, year first ("2023 Winter" for 2024-01-15); "No Data" when the
// text holds no usable year and month.
QString DateToSeasonName(const QString& DateText);
