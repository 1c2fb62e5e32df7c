/*
 * Reads the list service's JSON answers into anime and manga entries and into the user's list
 * status for each entry. Templated member readers turn a member into text, a clamped integer, a
 * float, a date or a UTC time. The entry readers are built on them: parseCommon fills what anime
 * and manga share, the per-kind readers add their own members, and the list-status readers fill
 * the entry's User. The exported functions only instantiate these templates for QJsonObject and,
 * where an overload exists, JsonItem. Text fields go through keep, so an unchanged text keeps its
 * stored copy.
 */
#include "listservice/MALApi.Helpers.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// Every reader below is written once for both JSON forms: QJsonObject (answers read with
// QJsonDocument) and JsonItem (list pages read with JsonTree). Both give a value's accessors the
// same meaning, so an answer gives the same entry whichever way it was read.
// Arrays of an answer are walked as const objects: walking a non-const QJsonArray detaches it,
// that is copies the parsed document's array first.

namespace {

// Any member as text. A string is returned as it is, a bool as "true" or "false", and an absent,
// null, array or object member as an empty string.
template <typename Object>
QString jsonText(const Object& o, QLatin1StringView name) {
    const auto v = o.value(name);
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number below the bound prints through qint64 without a fraction, so 42.0 gives
        // "42". A fractional or larger number uses the double form, so 1.5 gives "1.5".
        return d == std::floor(d) && std::fabs(d) < 9.0e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool()) return v.toBool() ? "true"_L1 : "false"_L1;
    return {};
}

// Reads numbers and numeric strings; every other member gives 0.
template <typename Object>
qint64 jsonInt(const Object& o, QLatin1StringView name) {
    const auto v = o.value(name);
    if (v.isDouble()) {
        // A number past the 64-bit range (or not a number) has no integer: it is held at the
        // nearest end instead of being cast, which would be undefined.
        const double d = v.toDouble();
        if (std::isnan(d)) return 0;
        if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        // The truncated value is passed as the fallback, so a fractional number such as 7.9 yields
        // 7 rather than the default of 0.
        return v.toInteger(qint64(d));
    }
    // toLongLong gives 0 for a string that is not an integer, so "abc" reads as 0.
    if (v.isString()) return v.toString().toLongLong();
    return 0;
}

// Clamps the 64-bit result rather than casting it, so 5000000000 becomes 2147483647 instead of
// wrapping.
template <typename Object>
qint32 jsonInt32(const Object& o, QLatin1StringView name) {
    return qint32(std::clamp<qint64>(jsonInt(o, name), std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// Negative values clamp to 0, so a rank of -3 reads as 0.
template <typename Object>
quint32 jsonUInt32(const Object& o, QLatin1StringView name) {
    return quint32(std::clamp<qint64>(jsonInt(o, name), 0, std::numeric_limits<quint32>::max()));
}

template <typename Object>
double jsonFloat(const Object& o, QLatin1StringView name) {
    const auto v = o.value(name);
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) return v.toString().toDouble();
    return 0;
}

} // namespace

// Of the scalar readers, only MALJsonText is exported for JsonItem; the numeric readers are
// exported for QJsonObject alone.
QString MALJsonText(const QJsonObject& o, QLatin1StringView name) { return jsonText(o, name); }
QString MALJsonText(const JsonItem& o, QLatin1StringView name) { return jsonText(o, name); }
qint64 MALJsonInt(const QJsonObject& o, QLatin1StringView name) { return jsonInt(o, name); }
qint32 MALJsonInt32(const QJsonObject& o, QLatin1StringView name) { return jsonInt32(o, name); }
quint32 MALJsonUInt32(const QJsonObject& o, QLatin1StringView name) { return jsonUInt32(o, name); }
double MALJsonFloat(const QJsonObject& o, QLatin1StringView name) { return jsonFloat(o, name); }

namespace {
// Stores a text read from an answer. A list is read again and again with mostly the same texts:
// keeping the stored copy when it is equal spares the allocator the churn of replacing it.
void keep(QString& field, QString&& value) {
    // Moves the new text in only when it differs; an equal text leaves the old buffer in place.
    if (field != value) field = std::move(value);
}

// The decimal number of `count` digits at `pos`, or -1 when one of them is no digit.
int digits(const QString& s, int pos, int count) {
    // The caller must guarantee that pos + count is within s. readDate checks the length before
    // calling, and ParseMALTime checks it before calling. There is no overflow check, which is
    // enough for the widths of four and two digits used here.
    int v = 0;
    for (int i = pos; i < pos + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd" (MALFormatSettings), read by hand: this runs several times for every list entry.
QDate readDate(const QString& s) {
    const QChar sep = QLatin1Char(MALFormatSettings.DateSeparator);
    // Only the first ten characters are read, so a longer text with the right separators still
    // yields its date part.
    if (s.size() < 10 || s[4] != sep || s[7] != sep) return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    // For example, "2021-02-30" passes the digit checks but gives an invalid QDate, which
    // ParseMALDate turns into MALNoDate.
    return QDate(y, m, d); // invalid for a day that does not exist
}
} // namespace

QDate ParseMALDate(const QString& s) {
    QDate d;
    switch (s.size()) {
    case 10: d = readDate(s); break;
    // A month-only text is padded to the first day, so "2021-07" reads as 2021-07-01. A year-only
    // text is padded the same way, so "2021" reads as 2021-01-01.
    case 7: d = readDate(s + "-01"_L1); break;
    case 4: d = readDate(s + "-01-01"_L1); break;
    default: return MALNoDate;
    }
    // An invalid padded date, such as month 13, also falls back to MALNoDate, so callers see a
    // single "no date" value.
    return d.isValid() ? d : MALNoDate;
}

QDateTime ParseMALTime(const QString& s) {
    // The service's form "yyyy-MM-ddTHH:mm:ss+HH:mm" is read directly; other ISO forms by Qt.
    if (s.size() == 25 && s[10] == QLatin1Char('T') && s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':') &&
        (s[19] == QLatin1Char('+') || s[19] == QLatin1Char('-')) && s[22] == QLatin1Char(':')) {
        // left(10) hands readDate exactly the date part. readDate checks that the separators match
        // MALFormatSettings.DateSeparator.
        const QDate d = readDate(s.left(10));
        const int h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
        const int oh = digits(s, 20, 2), om = digits(s, 23, 2);
        const QTime t(h, mi, sec);
        // digits gives -1 for a non-digit, and QTime rejects it, so a bad clock field makes t
        // invalid. The offset checks reject offsets of 24 hours or more.
        if (d.isValid() && t.isValid() && oh >= 0 && om >= 0 && oh < 24 && om < 60) {
            const int offset = (oh * 3600 + om * 60) * (s[19] == QLatin1Char('-') ? -1 : 1);
            // Subtracting the offset converts local time to UTC. For example,
            // "2023-05-01T10:00:00+09:00" gives an offset of 32400 seconds and the result 01:00:00
            // UTC.
            return QDateTime(d, t, Qt::UTC).addSecs(-offset);
        }
        // A text that has the fast-path shape but bad fields is not retried with Qt's parser.
        return MALNoDateTime();
    }
    const QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    // Other ISO forms, such as one ending in "Z", go to Qt. A valid result is converted to UTC.
    return t.isValid() ? t.toUTC() : MALNoDateTime();
}

namespace {

// The text goes through ParseMALDate, so only texts of length 10, 7 or 4 give a value. The result
// is midnight UTC on that date.
QDateTime dateAsTime(const QString& s) {
    const QDate d = ParseMALDate(s);
    return d == MALNoDate ? MALNoDateTime() : QDateTime(d, QTime(0, 0), Qt::UTC);
}

template <typename Object>
bool parsePicture(const Object& parent, QLatin1StringView name, RPicture& picture) {
    const auto v = parent.value(name);
    if (!v.isObject()) return false;
    // Only medium and large are overwritten. A missing member inside the object stores an empty
    // text.
    const auto o = v.toObject();
    keep(picture.medium, jsonText(o, "medium"_L1));
    keep(picture.large, jsonText(o, "large"_L1));
    return true;
}

// The "name" members of the array's elements, joined by ",".
template <typename Object>
QString joinNames(const Object& o, QLatin1StringView member) {
    // A member that is not an array gives an empty array and so an empty result. For example,
    // [{"name":"Action"},{"name":"Drama"}] gives "Action,Drama".
    const auto items = o.value(member).toArray();
    QString names;
    bool first = true;
    for (const auto& item : items) {
        if (!first) names += QLatin1Char(',');
        first = false;
        names += jsonText(item.toObject(), "name"_L1);
    }
    return names;
}

template <typename Object>
void parseAltTitles(const Object& node, RSynonyms& alt) {
    const auto v = node.value("alternative_titles"_L1);
    // Without the object, every alternative-title field keeps its earlier value.
    if (!v.isObject()) return;
    const auto o = v.toObject();
    keep(alt.en, jsonText(o, "en"_L1));
    // The service names the Japanese title "ja"; "jp" is read when that is absent.
    keep(alt.jp, jsonText(o, "ja"_L1));
    // The fallback is assigned directly, since the cleared field can never equal the stored copy.
    if (alt.jp.isEmpty()) alt.jp = jsonText(o, "jp"_L1);
    const auto syns = o.value("synonyms"_L1);
    // Syns is emptied before the array check. A non-array synonyms member therefore leaves the
    // list empty and returns before tmp_alt_synonyms is rebuilt.
    alt.Syns.clear();
    if (!syns.isArray()) return;
    const auto synArray = syns.toArray();
    for (const auto& s : synArray) alt.Syns.append(s.toString());
    // ";" is the separator at which the lists split the alternative titles, so a synonym that
    // holds a comma stays one synonym.
    QString joined = alt.en + QLatin1Char(';') + alt.jp + QLatin1Char(';');
    for (const QString& s : alt.Syns) {
        joined += s;
        joined += QLatin1Char(';');
    }
    // For example, en "A", jp "B" and synonyms ["C"] give "A;B;C;". Empty titles still leave their
    // separator, so an entry with no titles gives ";;".
    keep(alt.tmp_alt_synonyms, std::move(joined));
}

template <typename Array>
QList<RRelatedEntry> parseRelated(const Array& a) {
    QList<RRelatedEntry> out;
    // Each element builds a fresh record. An element without a node object yields a record whose
    // fields are empty, and it is still appended.
    for (const auto& v : a) {
        const auto e = v.toObject();
        const auto n = e.value("node"_L1).toObject();
        RRelatedEntry r;
        keep(r.ID, jsonText(n, "id"_L1));
        keep(r.title, jsonText(n, "title"_L1));
        parsePicture(n, "main_picture"_L1, r.main_picture);
        keep(r.rel_type, jsonText(e, "relation_type"_L1));
        keep(r.rel_type_formatted, jsonText(e, "relation_type_formatted"_L1));
        out.append(r);
    }
    return out;
}

// The members common to anime and manga, steps shared by both readers.
template <typename Entry, typename Object>
void parseCommon(const QString& id, Entry& e, const Object& node, const MALWordTable& types,
                 const MALWordTable& states, bool Full) {
    // The id comes from the caller and is not read from node.
    e.id = id;
    keep(e.title, jsonText(node, "title"_L1));
    parsePicture(node, "main_picture"_L1, e.main_picture);
    parseAltTitles(node, e.alt_titles);
    e.start_date = ParseMALDate(jsonText(node, "start_date"_L1));
    e.end_date = ParseMALDate(jsonText(node, "end_date"_L1));
    keep(e.synopsis, jsonText(node, "synopsis"_L1));
    e.mean = jsonFloat(node, "mean"_L1);
    e.rank = jsonUInt32(node, "rank"_L1);
    e.popularity = jsonUInt32(node, "popularity"_L1);
    e.num_list_users = jsonUInt32(node, "num_list_users"_L1);
    e.num_scoring_users = jsonUInt32(node, "num_scoring_users"_L1);
    keep(e.nsfw, jsonText(node, "nsfw"_L1));
    keep(e.genres, joinNames(node, "genres"_L1));
    e.created_at = dateAsTime(jsonText(node, "created_at"_L1));
    e.updated_at = dateAsTime(jsonText(node, "updated_at"_L1));
    // The media type and status texts are mapped to values through the table the caller passes in:
    // anime and manga use different tables.
    e.media_type = types.toValue(jsonText(node, "media_type"_L1));
    e.status = states.toValue(jsonText(node, "status"_L1));
    // When Full is false, the members read below keep whatever an earlier full read stored.
    if (!Full) return;
    // Cleared and rebuilt each time, so pictures from a previous read do not pile up.
    e.pictures.clear();
    const auto pictures = node.value("pictures"_L1).toArray();
    for (const auto& v : pictures) {
        RPicture p;
        const auto o = v.toObject();
        keep(p.medium, jsonText(o, "medium"_L1));
        keep(p.large, jsonText(o, "large"_L1));
        e.pictures.append(p);
    }
    keep(e.background, jsonText(node, "background"_L1));
    e.related_anime = parseRelated(node.value("related_anime"_L1).toArray());
    e.related_manga = parseRelated(node.value("related_manga"_L1).toArray());
    e.recommendations.clear();
    const auto recommendations = node.value("recommendations"_L1).toArray();
    for (const auto& v : recommendations) {
        const auto n = v.toObject().value("node"_L1).toObject();
        RRec r;
        keep(r.ID, jsonText(n, "id"_L1));
        keep(r.title, jsonText(n, "title"_L1));
        parsePicture(n, "main_picture"_L1, r.main_picture);
        // The count sits on the element itself, beside its node object, not inside node.
        r.num_rec = jsonInt32(v.toObject(), "num_recommendations"_L1);
        e.recommendations.append(r);
    }
}

// The tags are joined by ", ", the form the list cache and the tags editor keep: a tag holding a
// blank stays one tag.
template <typename Object>
QString parseTags(const Object& m) {
    QStringList tags;
    const auto tagArray = m.value("tags"_L1).toArray();
    // Each tag element is converted with toString. JoinTags then trims the tags and drops the
    // empty ones.
    for (const auto& t : tagArray)
        tags.append(t.toString());
    return JoinTags(tags);
}

template <typename Entry, typename Object>
void parseUserCommon(Entry& u, const Object& m) {
    u.score = jsonInt32(m, "score"_L1);
    u.start_date = ParseMALDate(jsonText(m, "start_date"_L1));
    u.finish_date = ParseMALDate(jsonText(m, "finish_date"_L1));
    u.priority = jsonInt32(m, "priority"_L1);
    keep(u.comments, jsonText(m, "comments"_L1));
    // updated_at is a full timestamp here and goes through ParseMALTime, unlike the date-only
    // fields above.
    u.updated_at = ParseMALTime(jsonText(m, "updated_at"_L1));
    keep(u.tags, parseTags(m));
}


template <typename Object>
void parseAnimeEntry(const QString& id, TAnimeEntry& e, const Object& node, bool Full) {
    parseCommon(id, e, node, MALAnimeTypes, MALAiringStatus, Full);
    e.num_episodes = jsonInt32(node, "num_episodes"_L1);
    const auto season = node.value("start_season"_L1);
    // The season and year are kept as they were when start_season is absent. broadcast is handled
    // the same way below.
    if (season.isObject()) {
        const auto s = season.toObject();
        keep(e.start_season, jsonText(s, "season"_L1));
        e.start_season_year = jsonInt32(s, "year"_L1);
    }
    const auto broadcast = node.value("broadcast"_L1);
    if (broadcast.isObject()) {
        const auto b = broadcast.toObject();
        keep(e.broadcast_day, jsonText(b, "day_of_the_week"_L1));
        keep(e.broadcast_time, jsonText(b, "start_time"_L1));
    }
    keep(e.source, jsonText(node, "source"_L1));
    e.avg_ep_time = jsonInt32(node, "average_episode_duration"_L1);
    keep(e.rating, jsonText(node, "rating"_L1));
    keep(e.studios, joinNames(node, "studios"_L1));
    const auto fav = node.value("favorites_info"_L1);
    // favorites_added_at changes only when favorites_info is present; otherwise the earlier value
    // stays.
    if (fav.isObject()) e.favorites_added_at = ParseMALTime(jsonText(fav.toObject(), "added_at"_L1));
    if (Full) {
        // Missing statistics or status objects read as empty objects, so every count becomes 0.
        const auto st = node.value("statistics"_L1).toObject();
        const auto s = st.value("status"_L1).toObject();
        e.statistics.watching = jsonInt32(s, "watching"_L1);
        e.statistics.completed = jsonInt32(s, "completed"_L1);
        e.statistics.on_hold = jsonInt32(s, "on_hold"_L1);
        e.statistics.dropped = jsonInt32(s, "dropped"_L1);
        e.statistics.ptw = jsonInt32(s, "plan_to_watch"_L1);
        e.statistics.num_list_users = jsonInt32(st, "num_list_users"_L1);
        // The videos are cleared first so a repeated full read replaces them instead of adding to
        // them.
        e.promo_videos.clear();
        const auto videos = node.value("videos"_L1).toArray();
        for (const auto& v : videos) {
            const auto o = v.toObject();
            e.promo_videos.append({jsonText(o, "title"_L1), jsonText(o, "url"_L1),
                                   jsonText(o, "player_url"_L1),
                                   jsonText(o, "thumbnail"_L1)});
        }
    }
}

template <typename Object>
void parseMangaEntry(const QString& id, TMangaEntry& e, const Object& node, bool Full) {
    parseCommon(id, e, node, MALMangaTypes, MALPublishingStatus, Full);
    e.num_volumes = jsonInt32(node, "num_volumes"_L1);
    e.num_chapters = jsonInt32(node, "num_chapters"_L1);
    // Authors are read on every call, not only with Full. Each record takes its id and names from
    // node and its role from the element.
    e.authors.clear();
    const auto authors = node.value("authors"_L1).toArray();
    for (const auto& v : authors) {
        const auto a = v.toObject();
        const auto n = a.value("node"_L1).toObject();
        e.authors.append({jsonText(n, "id"_L1), jsonText(n, "first_name"_L1),
                          jsonText(n, "last_name"_L1), jsonText(a, "role"_L1)});
    }
    if (Full) {
        // Serialization is Full-only and is rebuilt from scratch; with Full false it keeps its
        // earlier contents.
        e.serialization.clear();
        const auto serialization = node.value("serialization"_L1).toArray();
        for (const auto& v : serialization) {
            const auto n = v.toObject().value("node"_L1).toObject();
            e.serialization.append({jsonText(n, "id"_L1), jsonText(n, "name"_L1),
                                    jsonText(v.toObject(), "role"_L1)});
        }
    }
}

template <typename Object>
void parseAnimeListStatus(TAnimeEntry& entry, const Object& m) {
    RAnimeUserEntry& u = entry.User;
    // The status text is mapped through MALAnimeListStatus; the manga reader uses
    // MALMangaListStatus.
    u.status = MALAnimeListStatus.toValue(jsonText(m, "status"_L1));
    parseUserCommon(u, m);
    u.num_watched_episodes = jsonInt32(m, "num_episodes_watched"_L1);
    // toBool gives false for an absent or non-bool member.
    u.is_rewatching = m.value("is_rewatching"_L1).toBool();
    u.num_times_rewatched = jsonInt32(m, "num_times_rewatched"_L1);
    u.rewatch_value = jsonInt32(m, "rewatch_value"_L1);
}

template <typename Object>
void parseMangaListStatus(TMangaEntry& entry, const Object& m) {
    RMangaUserEntry& u = entry.User;
    u.status = MALMangaListStatus.toValue(jsonText(m, "status"_L1));
    parseUserCommon(u, m);
    u.num_volumes_read = jsonInt32(m, "num_volumes_read"_L1);
    u.num_chapters_read = jsonInt32(m, "num_chapters_read"_L1);
    // is_rereading reads as false when the member is absent or not a bool, the same as
    // is_rewatching for anime.
    u.is_rereading = m.value("is_rereading"_L1).toBool();
    u.num_times_reread = jsonInt32(m, "num_times_reread"_L1);
    u.reread_value = jsonInt32(m, "reread_value"_L1);
}

} // namespace

// Only the QJsonObject form is exported; JsonItem callers reach parsePicture through the entry
// readers.
bool ParsePicture(const QJsonObject& parent, QLatin1StringView name, RPicture& picture) {
    return parsePicture(parent, name, picture);
}
void ParseAnimeEntry(const QString& id, TAnimeEntry& e, const QJsonObject& node, bool Full) {
    parseAnimeEntry(id, e, node, Full);
}
void ParseAnimeEntry(const QString& id, TAnimeEntry& e, const JsonItem& node, bool Full) {
    parseAnimeEntry(id, e, node, Full);
}
void ParseMangaEntry(const QString& id, TMangaEntry& e, const QJsonObject& node, bool Full) {
    parseMangaEntry(id, e, node, Full);
}
void ParseMangaEntry(const QString& id, TMangaEntry& e, const JsonItem& node, bool Full) {
    parseMangaEntry(id, e, node, Full);
}
// Each tag is trimmed, and one that is empty or blank is dropped. For example, [" a ", "", "b c"]
// gives "a, b c".
QString JoinTags(const QStringList& tags) {
    QStringList kept;
    for (const QString& t : tags)
        if (!t.trimmed().isEmpty()) kept.append(t.trimmed());
    return kept.join(QStringLiteral(", "));
}

// These exported forms only instantiate parseTags, which feeds its tags through JoinTags.
QString ParseListTags(const QJsonObject& m) { return parseTags(m); }
QString ParseListTags(const JsonItem& m) { return parseTags(m); }
// The list-status readers come in both JSON forms and fill only entry.User.
void ParseAnimeListStatus(TAnimeEntry& entry, const QJsonObject& m) { parseAnimeListStatus(entry, m); }
void ParseAnimeListStatus(TAnimeEntry& entry, const JsonItem& m) { parseAnimeListStatus(entry, m); }
void ParseMangaListStatus(TMangaEntry& entry, const QJsonObject& m) { parseMangaListStatus(entry, m); }
void ParseMangaListStatus(TMangaEntry& entry, const JsonItem& m) { parseMangaListStatus(entry, m); }
