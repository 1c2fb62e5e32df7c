#include "listservice/MALApi.Helpers.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// Arrays of an answer are walked as const objects: walking a non-const one detaches it, that is
// copies the parsed document's array first.

QString MALJsonText(const QJsonObject& o, QLatin1StringView name) {
    const QJsonValue v = o.value(name);
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::fabs(d) < 9.0e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool()) return v.toBool() ? "true"_L1 : "false"_L1;
    return {};
}

qint64 MALJsonInt(const QJsonObject& o, QLatin1StringView name) {
    const QJsonValue v = o.value(name);
    if (v.isDouble()) {
        // A number past the 64-bit range (or not a number) has no integer: it is held at the
        // nearest end instead of being cast, which would be undefined.
        const double d = v.toDouble();
        if (std::isnan(d)) return 0;
        if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        return v.toInteger(qint64(d));
    }
    if (v.isString()) return v.toString().toLongLong();
    return 0;
}

qint32 MALJsonInt32(const QJsonObject& o, QLatin1StringView name) {
    return qint32(std::clamp<qint64>(MALJsonInt(o, name), std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

quint32 MALJsonUInt32(const QJsonObject& o, QLatin1StringView name) {
    return quint32(std::clamp<qint64>(MALJsonInt(o, name), 0, std::numeric_limits<quint32>::max()));
}

double MALJsonFloat(const QJsonObject& o, QLatin1StringView name) {
    const QJsonValue v = o.value(name);
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) return v.toString().toDouble();
    return 0;
}

namespace {
// Stores a text read from an answer. A list is read again and again with mostly the same texts:
// keeping the stored copy when it is equal spares the allocator the churn of replacing it.
void keep(QString& field, QString&& value) {
    if (field != value) field = std::move(value);
}

// The decimal number of `count` digits at `pos`, or -1 when one of them is no digit.
int digits(const QString& s, int pos, int count) {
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
    if (s.size() < 10 || s[4] != sep || s[7] != sep) return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    return QDate(y, m, d); // invalid for a day that does not exist
}
} // namespace

QDate ParseMALDate(const QString& s) {
    QDate d;
    switch (s.size()) {
    case 10: d = readDate(s); break;
    case 7: d = readDate(s + "-01"_L1); break;
    case 4: d = readDate(s + "-01-01"_L1); break;
    default: return MALNoDate;
    }
    return d.isValid() ? d : MALNoDate;
}

QDateTime ParseMALTime(const QString& s) {
    // The service's form "yyyy-MM-ddTHH:mm:ss+HH:mm" is read directly; other ISO forms by Qt.
    if (s.size() == 25 && s[10] == QLatin1Char('T') && s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':') &&
        (s[19] == QLatin1Char('+') || s[19] == QLatin1Char('-')) && s[22] == QLatin1Char(':')) {
        const QDate d = readDate(s.left(10));
        const int h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
        const int oh = digits(s, 20, 2), om = digits(s, 23, 2);
        const QTime t(h, mi, sec);
        if (d.isValid() && t.isValid() && oh >= 0 && om >= 0 && oh < 24 && om < 60) {
            const int offset = (oh * 3600 + om * 60) * (s[19] == QLatin1Char('-') ? -1 : 1);
            return QDateTime(d, t, Qt::UTC).addSecs(-offset);
        }
        return MALNoDateTime();
    }
    const QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    return t.isValid() ? t.toUTC() : MALNoDateTime();
}

namespace {

QDateTime dateAsTime(const QString& s) {
    const QDate d = ParseMALDate(s);
    return d == MALNoDate ? MALNoDateTime() : QDateTime(d, QTime(0, 0), Qt::UTC);
}

// The "name" members of the array's elements, joined by ",".
QString joinNames(const QJsonObject& o, QLatin1StringView member) {
    const QJsonArray items = o.value(member).toArray();
    QString names;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) names += QLatin1Char(',');
        names += MALJsonText(items.at(i).toObject(), "name"_L1);
    }
    return names;
}

void parseAltTitles(const QJsonObject& node, RSynonyms& alt) {
    const QJsonValue v = node.value("alternative_titles"_L1);
    if (!v.isObject()) return;
    const QJsonObject o = v.toObject();
    keep(alt.en, MALJsonText(o, "en"_L1));
    // The service names the Japanese title "ja"; "jp" is read when that is absent.
    keep(alt.jp, MALJsonText(o, "ja"_L1));
    if (alt.jp.isEmpty()) alt.jp = MALJsonText(o, "jp"_L1);
    const QJsonValue syns = o.value("synonyms"_L1);
    alt.Syns.clear();
    if (!syns.isArray()) return;
    const QJsonArray synArray = syns.toArray();
    for (const QJsonValue& s : synArray) alt.Syns.append(s.toString());
    // ";" is the separator at which the lists split the alternative titles, so a synonym that
    // holds a comma stays one synonym.
    QString joined = alt.en + QLatin1Char(';') + alt.jp + QLatin1Char(';');
    for (const QString& s : alt.Syns) {
        joined += s;
        joined += QLatin1Char(';');
    }
    keep(alt.tmp_alt_synonyms, std::move(joined));
}

QList<RRelatedEntry> parseRelated(const QJsonArray& a) {
    QList<RRelatedEntry> out;
    for (const QJsonValue& v : a) {
        const QJsonObject e = v.toObject();
        const QJsonObject n = e.value("node"_L1).toObject();
        RRelatedEntry r;
        keep(r.ID, MALJsonText(n, "id"_L1));
        keep(r.title, MALJsonText(n, "title"_L1));
        ParsePicture(n, "main_picture"_L1, r.main_picture);
        keep(r.rel_type, MALJsonText(e, "relation_type"_L1));
        keep(r.rel_type_formatted, MALJsonText(e, "relation_type_formatted"_L1));
        out.append(r);
    }
    return out;
}

// The members common to anime and manga, steps shared by both readers.
template <typename Entry>
void parseCommon(const QString& id, Entry& e, const QJsonObject& node, const MALWordTable& types,
                 const MALWordTable& states, bool Full) {
    e.id = id;
    keep(e.title, MALJsonText(node, "title"_L1));
    ParsePicture(node, "main_picture"_L1, e.main_picture);
    parseAltTitles(node, e.alt_titles);
    e.start_date = ParseMALDate(MALJsonText(node, "start_date"_L1));
    e.end_date = ParseMALDate(MALJsonText(node, "end_date"_L1));
    keep(e.synopsis, MALJsonText(node, "synopsis"_L1));
    e.mean = MALJsonFloat(node, "mean"_L1);
    e.rank = MALJsonUInt32(node, "rank"_L1);
    e.popularity = MALJsonUInt32(node, "popularity"_L1);
    e.num_list_users = MALJsonUInt32(node, "num_list_users"_L1);
    e.num_scoring_users = MALJsonUInt32(node, "num_scoring_users"_L1);
    keep(e.nsfw, MALJsonText(node, "nsfw"_L1));
    keep(e.genres, joinNames(node, "genres"_L1));
    e.created_at = dateAsTime(MALJsonText(node, "created_at"_L1));
    e.updated_at = dateAsTime(MALJsonText(node, "updated_at"_L1));
    e.media_type = types.toValue(MALJsonText(node, "media_type"_L1));
    e.status = states.toValue(MALJsonText(node, "status"_L1));
    if (!Full) return;
    e.pictures.clear();
    const QJsonArray pictures = node.value("pictures"_L1).toArray();
    for (const QJsonValue& v : pictures) {
        RPicture p;
        const QJsonObject o = v.toObject();
        keep(p.medium, MALJsonText(o, "medium"_L1));
        keep(p.large, MALJsonText(o, "large"_L1));
        e.pictures.append(p);
    }
    keep(e.background, MALJsonText(node, "background"_L1));
    e.related_anime = parseRelated(node.value("related_anime"_L1).toArray());
    e.related_manga = parseRelated(node.value("related_manga"_L1).toArray());
    e.recommendations.clear();
    const QJsonArray recommendations = node.value("recommendations"_L1).toArray();
    for (const QJsonValue& v : recommendations) {
        const QJsonObject n = v.toObject().value("node"_L1).toObject();
        RRec r;
        keep(r.ID, MALJsonText(n, "id"_L1));
        keep(r.title, MALJsonText(n, "title"_L1));
        ParsePicture(n, "main_picture"_L1, r.main_picture);
        r.num_rec = MALJsonInt32(v.toObject(), "num_recommendations"_L1);
        e.recommendations.append(r);
    }
}

template <typename Entry>
void parseUserCommon(Entry& u, const QJsonObject& m) {
    u.score = MALJsonInt32(m, "score"_L1);
    u.start_date = ParseMALDate(MALJsonText(m, "start_date"_L1));
    u.finish_date = ParseMALDate(MALJsonText(m, "finish_date"_L1));
    u.priority = MALJsonInt32(m, "priority"_L1);
    keep(u.comments, MALJsonText(m, "comments"_L1));
    u.updated_at = ParseMALTime(MALJsonText(m, "updated_at"_L1));
    QStringList tags;
    const QJsonArray tagArray = m.value("tags"_L1).toArray();
    for (const QJsonValue& t : tagArray) tags.append(t.toString());
    keep(u.tags, tags.join(QLatin1Char(' ')).trimmed());
}

} // namespace

bool ParsePicture(const QJsonObject& parent, QLatin1StringView name, RPicture& picture) {
    const QJsonValue v = parent.value(name);
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    keep(picture.medium, MALJsonText(o, "medium"_L1));
    keep(picture.large, MALJsonText(o, "large"_L1));
    return true;
}

void ParseAnimeEntry(const QString& id, TAnimeEntry& e, const QJsonObject& node, bool Full) {
    parseCommon(id, e, node, MALAnimeTypes, MALAiringStatus, Full);
    e.num_episodes = MALJsonInt32(node, "num_episodes"_L1);
    const QJsonValue season = node.value("start_season"_L1);
    if (season.isObject()) {
        const QJsonObject s = season.toObject();
        keep(e.start_season, MALJsonText(s, "season"_L1));
        e.start_season_year = MALJsonInt32(s, "year"_L1);
    }
    const QJsonValue broadcast = node.value("broadcast"_L1);
    if (broadcast.isObject()) {
        const QJsonObject b = broadcast.toObject();
        keep(e.broadcast_day, MALJsonText(b, "day_of_the_week"_L1));
        keep(e.broadcast_time, MALJsonText(b, "start_time"_L1));
    }
    keep(e.source, MALJsonText(node, "source"_L1));
    e.avg_ep_time = MALJsonInt32(node, "average_episode_duration"_L1);
    keep(e.rating, MALJsonText(node, "rating"_L1));
    keep(e.studios, joinNames(node, "studios"_L1));
    const QJsonValue fav = node.value("favorites_info"_L1);
    if (fav.isObject()) e.favorites_added_at = ParseMALTime(MALJsonText(fav.toObject(), "added_at"_L1));
    if (Full) {
        const QJsonObject st = node.value("statistics"_L1).toObject();
        const QJsonObject s = st.value("status"_L1).toObject();
        e.statistics.watching = MALJsonInt32(s, "watching"_L1);
        e.statistics.completed = MALJsonInt32(s, "completed"_L1);
        e.statistics.on_hold = MALJsonInt32(s, "on_hold"_L1);
        e.statistics.dropped = MALJsonInt32(s, "dropped"_L1);
        e.statistics.ptw = MALJsonInt32(s, "plan_to_watch"_L1);
        e.statistics.num_list_users = MALJsonInt32(st, "num_list_users"_L1);
        e.promo_videos.clear();
        const QJsonArray videos = node.value("videos"_L1).toArray();
        for (const QJsonValue& v : videos) {
            const QJsonObject o = v.toObject();
            e.promo_videos.append({MALJsonText(o, "title"_L1), MALJsonText(o, "url"_L1),
                                   MALJsonText(o, "player_url"_L1),
                                   MALJsonText(o, "thumbnail"_L1)});
        }
    }
}

void ParseMangaEntry(const QString& id, TMangaEntry& e, const QJsonObject& node, bool Full) {
    parseCommon(id, e, node, MALMangaTypes, MALPublishingStatus, Full);
    e.num_volumes = MALJsonInt32(node, "num_volumes"_L1);
    e.num_chapters = MALJsonInt32(node, "num_chapters"_L1);
    e.authors.clear();
    const QJsonArray authors = node.value("authors"_L1).toArray();
    for (const QJsonValue& v : authors) {
        const QJsonObject a = v.toObject();
        const QJsonObject n = a.value("node"_L1).toObject();
        e.authors.append({MALJsonText(n, "id"_L1), MALJsonText(n, "first_name"_L1),
                          MALJsonText(n, "last_name"_L1), MALJsonText(a, "role"_L1)});
    }
    if (Full) {
        e.serialization.clear();
        const QJsonArray serialization = node.value("serialization"_L1).toArray();
        for (const QJsonValue& v : serialization) {
            const QJsonObject n = v.toObject().value("node"_L1).toObject();
            e.serialization.append({MALJsonText(n, "id"_L1), MALJsonText(n, "name"_L1),
                                    MALJsonText(v.toObject(), "role"_L1)});
        }
    }
}

void ParseAnimeListStatus(TAnimeEntry& entry, const QJsonObject& m) {
    RAnimeUserEntry& u = entry.User;
    u.status = MALAnimeListStatus.toValue(MALJsonText(m, "status"_L1));
    parseUserCommon(u, m);
    u.num_watched_episodes = MALJsonInt32(m, "num_episodes_watched"_L1);
    u.is_rewatching = m.value("is_rewatching"_L1).toBool();
    u.num_times_rewatched = MALJsonInt32(m, "num_times_rewatched"_L1);
    u.rewatch_value = MALJsonInt32(m, "rewatch_value"_L1);
}

void ParseMangaListStatus(TMangaEntry& entry, const QJsonObject& m) {
    RMangaUserEntry& u = entry.User;
    u.status = MALMangaListStatus.toValue(MALJsonText(m, "status"_L1));
    parseUserCommon(u, m);
    u.num_volumes_read = MALJsonInt32(m, "num_volumes_read"_L1);
    u.num_chapters_read = MALJsonInt32(m, "num_chapters_read"_L1);
    u.is_rereading = m.value("is_rereading"_L1).toBool();
    u.num_times_reread = MALJsonInt32(m, "num_times_reread"_L1);
    u.reread_value = MALJsonInt32(m, "reread_value"_L1);
}
