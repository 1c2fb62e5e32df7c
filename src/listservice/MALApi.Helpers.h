#pragma once
// Readers that fill the list service's objects from its JSON answers, and the date reader.
#include <QDate>
#include <QJsonObject>
#include <QString>

#include "listservice/JsonTree.h"
#include "listservice/MALApi.Vars.h"

// A date of the service: "yyyy-MM-dd", "yyyy-MM" (first of the month) or "yyyy" (first of the
// year). Any other length, and a text of those lengths that is no real date, reads as MALNoDate.
QDate ParseMALDate(const QString& s);

// An ISO 8601 time converted to UTC; MALNoDateTime() when it cannot be read.
QDateTime ParseMALTime(const QString& s);

// Fills `picture` from the member object `name` of `parent` ("medium", "large"). Without that
// object the record is left as it was and the result is false.
bool ParsePicture(const QJsonObject& parent, QLatin1StringView name, RPicture& picture);

// Fill an entry from an anime or manga object of the service. `Full` also reads the members the
// list fetch does not ask for (pictures, background, relations, recommendations, statistics).
// Each reader comes for both JSON forms and fills the same entry from the same answer.
void ParseAnimeEntry(const QString& id, TAnimeEntry& entry, const QJsonObject& node, bool Full);
void ParseAnimeEntry(const QString& id, TAnimeEntry& entry, const JsonItem& node, bool Full);
void ParseMangaEntry(const QString& id, TMangaEntry& entry, const QJsonObject& node, bool Full);
void ParseMangaEntry(const QString& id, TMangaEntry& entry, const JsonItem& node, bool Full);

// Tags as the lists keep them: trimmed, empty ones dropped, joined by ", ".
QString JoinTags(const QStringList& tags);
// The tags of a list status, joined by ", " (`JoinTags`).
QString ParseListTags(const QJsonObject& m);
QString ParseListTags(const JsonItem& m);
// Fill the entry's `User` from a "my_list_status" (or "list_status") object.
void ParseAnimeListStatus(TAnimeEntry& entry, const QJsonObject& m);
void ParseAnimeListStatus(TAnimeEntry& entry, const JsonItem& m);
void ParseMangaListStatus(TMangaEntry& entry, const QJsonObject& m);
void ParseMangaListStatus(TMangaEntry& entry, const JsonItem& m);

// Member readers: a text (numbers give their decimal text), an integer (numeric texts count), a
// floating-point number; absent or other members give an empty text or 0.
QString MALJsonText(const QJsonObject& o, QLatin1StringView name);
QString MALJsonText(const JsonItem& o, QLatin1StringView name);
// A number member as an integer; a number past the range is held at the range's nearest end.
qint64 MALJsonInt(const QJsonObject& o, QLatin1StringView name);
// The same narrowed to a 32-bit field, held at its range's ends.
qint32 MALJsonInt32(const QJsonObject& o, QLatin1StringView name);
quint32 MALJsonUInt32(const QJsonObject& o, QLatin1StringView name);
double MALJsonFloat(const QJsonObject& o, QLatin1StringView name);
