#include "listservice/MALApi.Helpers.h"

#include <QJsonArray>
#include <QTimeZone>
#include <cmath>

QString MALJsonText(const QJsonObject& o, const QString& name) {
    const QJsonValue v = o.value(name);
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::fabs(d) < 9.0e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 MALJsonInt(const QJsonObject& o, const QString& name) {
    const QJsonValue v = o.value(name);
    if (v.isDouble()) return v.toInteger(qint64(v.toDouble()));
    if (v.isString()) return v.toString().toLongLong();
    return 0;
}

double MALJsonFloat(const QJsonObject& o, const QString& name) {
    const QJsonValue v = o.value(name);
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) return v.toString().toDouble();
    return 0;
}

QDate ParseMALDate(const QString& s) {
    QString full;
    switch (s.size()) {
    case 10: full = s; break;
    case 7: full = s + QStringLiteral("-01"); break;
    case 4: full = s + QStringLiteral("-01-01"); break;
    default: return MALNoDate;
    }
    const QDate d = QDate::fromString(full, QLatin1String(MALFormatSettings.ShortDateFormat));
    return d.isValid() ? d : MALNoDate;
}

QDateTime ParseMALTime(const QString& s) {
    const QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    return t.isValid() ? t.toUTC() : MALNoDateTime();
}

namespace {

QDateTime dateAsTime(const QString& s) { return QDateTime(ParseMALDate(s), QTime(0, 0), QTimeZone::utc()); }

// The "name" members of the array's elements, joined by ",".
QString joinNames(const QJsonObject& o, const QString& member) {
    QStringList names;
    for (const QJsonValue& v : o.value(member).toArray()) names.append(MALJsonText(v.toObject(), QStringLiteral("name")));
    return names.join(QLatin1Char(','));
}

void parseAltTitles(const QJsonObject& node, RSynonyms& alt) {
    const QJsonValue v = node.value(QStringLiteral("alternative_titles"));
    if (!v.isObject()) return;
    const QJsonObject o = v.toObject();
    alt.en = MALJsonText(o, QStringLiteral("en"));
    alt.jp = MALJsonText(o, QStringLiteral("ja"));
    if (alt.jp.isEmpty()) alt.jp = MALJsonText(o, QStringLiteral("jp"));
    const QJsonValue syns = o.value(QStringLiteral("synonyms"));
    if (!syns.isArray()) {
        alt.Syns.clear();
        return;
    }
    alt.Syns.clear();
    for (const QJsonValue& s : syns.toArray()) alt.Syns.append(s.toString());
    // ";" is the separator at which the lists split the alternative titles, so a synonym that
    // holds a comma stays one synonym.
    alt.tmp_alt_synonyms = alt.en + QLatin1Char(';') + alt.jp + QLatin1Char(';');
    for (const QString& s : alt.Syns) alt.tmp_alt_synonyms += s + QLatin1Char(';');
}

QList<RRelatedEntry> parseRelated(const QJsonArray& a) {
    QList<RRelatedEntry> out;
    for (const QJsonValue& v : a) {
        const QJsonObject e = v.toObject();
        const QJsonObject n = e.value(QStringLiteral("node")).toObject();
        RRelatedEntry r;
        r.ID = MALJsonText(n, QStringLiteral("id"));
        r.title = MALJsonText(n, QStringLiteral("title"));
        ParsePicture(n, QStringLiteral("main_picture"), r.main_picture);
        r.rel_type = MALJsonText(e, QStringLiteral("relation_type"));
        r.rel_type_formatted = MALJsonText(e, QStringLiteral("relation_type_formatted"));
        out.append(r);
    }
    return out;
}

// The members common to anime and manga, steps shared by both readers.
template <typename Entry>
void parseCommon(const QString& id, Entry& e, const QJsonObject& node, const MALWordTable& types,
                 const MALWordTable& states, bool Full) {
    e.id = id;
    e.title = MALJsonText(node, QStringLiteral("title"));
    ParsePicture(node, QStringLiteral("main_picture"), e.main_picture);
    parseAltTitles(node, e.alt_titles);
    e.start_date = ParseMALDate(MALJsonText(node, QStringLiteral("start_date")));
    e.end_date = ParseMALDate(MALJsonText(node, QStringLiteral("end_date")));
    e.synopsis = MALJsonText(node, QStringLiteral("synopsis"));
    e.mean = MALJsonFloat(node, QStringLiteral("mean"));
    e.rank = quint32(MALJsonInt(node, QStringLiteral("rank")));
    e.popularity = quint32(MALJsonInt(node, QStringLiteral("popularity")));
    e.num_list_users = quint32(MALJsonInt(node, QStringLiteral("num_list_users")));
    e.num_scoring_users = quint32(MALJsonInt(node, QStringLiteral("num_scoring_users")));
    e.nsfw = MALJsonText(node, QStringLiteral("nsfw"));
    e.genres = joinNames(node, QStringLiteral("genres"));
    e.created_at = dateAsTime(MALJsonText(node, QStringLiteral("created_at")));
    e.updated_at = dateAsTime(MALJsonText(node, QStringLiteral("updated_at")));
    e.media_type = types.toValue(MALJsonText(node, QStringLiteral("media_type")));
    e.status = states.toValue(MALJsonText(node, QStringLiteral("status")));
    if (!Full) return;
    e.pictures.clear();
    for (const QJsonValue& v : node.value(QStringLiteral("pictures")).toArray()) {
        RPicture p;
        const QJsonObject o = v.toObject();
        p.medium = MALJsonText(o, QStringLiteral("medium"));
        p.large = MALJsonText(o, QStringLiteral("large"));
        e.pictures.append(p);
    }
    e.background = MALJsonText(node, QStringLiteral("background"));
    e.related_anime = parseRelated(node.value(QStringLiteral("related_anime")).toArray());
    e.related_manga = parseRelated(node.value(QStringLiteral("related_manga")).toArray());
    e.recommendations.clear();
    for (const QJsonValue& v : node.value(QStringLiteral("recommendations")).toArray()) {
        const QJsonObject n = v.toObject().value(QStringLiteral("node")).toObject();
        RRec r;
        r.ID = MALJsonText(n, QStringLiteral("id"));
        r.title = MALJsonText(n, QStringLiteral("title"));
        ParsePicture(n, QStringLiteral("main_picture"), r.main_picture);
        r.num_rec = qint32(MALJsonInt(v.toObject(), QStringLiteral("num_recommendations")));
        e.recommendations.append(r);
    }
}

template <typename Entry>
void parseUserCommon(Entry& u, const QJsonObject& m) {
    u.score = qint32(MALJsonInt(m, QStringLiteral("score")));
    u.start_date = ParseMALDate(MALJsonText(m, QStringLiteral("start_date")));
    u.finish_date = ParseMALDate(MALJsonText(m, QStringLiteral("finish_date")));
    u.priority = qint32(MALJsonInt(m, QStringLiteral("priority")));
    u.comments = MALJsonText(m, QStringLiteral("comments"));
    u.updated_at = ParseMALTime(MALJsonText(m, QStringLiteral("updated_at")));
    QStringList tags;
    for (const QJsonValue& t : m.value(QStringLiteral("tags")).toArray()) tags.append(t.toString());
    u.tags = tags.join(QLatin1Char(' ')).trimmed();
}

} // namespace

bool ParsePicture(const QJsonObject& parent, const QString& name, RPicture& picture) {
    const QJsonValue v = parent.value(name);
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    picture.medium = MALJsonText(o, QStringLiteral("medium"));
    picture.large = MALJsonText(o, QStringLiteral("large"));
    return true;
}

void ParseAnimeEntry(const QString& id, TAnimeEntry& e, const QJsonObject& node, bool Full) {
    parseCommon(id, e, node, MALAnimeTypes, MALAiringStatus, Full);
    e.num_episodes = qint32(MALJsonInt(node, QStringLiteral("num_episodes")));
    const QJsonValue season = node.value(QStringLiteral("start_season"));
    if (season.isObject()) {
        e.start_season = MALJsonText(season.toObject(), QStringLiteral("season"));
        e.start_season_year = qint32(MALJsonInt(season.toObject(), QStringLiteral("year")));
    }
    const QJsonValue broadcast = node.value(QStringLiteral("broadcast"));
    if (broadcast.isObject()) {
        e.broadcast_day = MALJsonText(broadcast.toObject(), QStringLiteral("day_of_the_week"));
        e.broadcast_time = MALJsonText(broadcast.toObject(), QStringLiteral("start_time"));
    }
    e.source = MALJsonText(node, QStringLiteral("source"));
    e.avg_ep_time = qint32(MALJsonInt(node, QStringLiteral("average_episode_duration")));
    e.rating = MALJsonText(node, QStringLiteral("rating"));
    e.studios = joinNames(node, QStringLiteral("studios"));
    const QJsonValue fav = node.value(QStringLiteral("favorites_info"));
    if (fav.isObject()) e.favorites_added_at = ParseMALTime(MALJsonText(fav.toObject(), QStringLiteral("added_at")));
    if (Full) {
        const QJsonObject st = node.value(QStringLiteral("statistics")).toObject();
        const QJsonObject s = st.value(QStringLiteral("status")).toObject();
        e.statistics.watching = qint32(MALJsonInt(s, QStringLiteral("watching")));
        e.statistics.completed = qint32(MALJsonInt(s, QStringLiteral("completed")));
        e.statistics.on_hold = qint32(MALJsonInt(s, QStringLiteral("on_hold")));
        e.statistics.dropped = qint32(MALJsonInt(s, QStringLiteral("dropped")));
        e.statistics.ptw = qint32(MALJsonInt(s, QStringLiteral("plan_to_watch")));
        e.statistics.num_list_users = qint32(MALJsonInt(st, QStringLiteral("num_list_users")));
        e.promo_videos.clear();
        for (const QJsonValue& v : node.value(QStringLiteral("videos")).toArray()) {
            const QJsonObject o = v.toObject();
            e.promo_videos.append({MALJsonText(o, QStringLiteral("title")), MALJsonText(o, QStringLiteral("url")),
                                   MALJsonText(o, QStringLiteral("player_url")),
                                   MALJsonText(o, QStringLiteral("thumbnail"))});
        }
    }
}

void ParseMangaEntry(const QString& id, TMangaEntry& e, const QJsonObject& node, bool Full) {
    parseCommon(id, e, node, MALMangaTypes, MALPublishingStatus, Full);
    e.num_volumes = qint32(MALJsonInt(node, QStringLiteral("num_volumes")));
    e.num_chapters = qint32(MALJsonInt(node, QStringLiteral("num_chapters")));
    e.authors.clear();
    for (const QJsonValue& v : node.value(QStringLiteral("authors")).toArray()) {
        const QJsonObject a = v.toObject();
        const QJsonObject n = a.value(QStringLiteral("node")).toObject();
        e.authors.append({MALJsonText(n, QStringLiteral("id")), MALJsonText(n, QStringLiteral("first_name")),
                          MALJsonText(n, QStringLiteral("last_name")), MALJsonText(a, QStringLiteral("role"))});
    }
    if (Full) {
        e.serialization.clear();
        for (const QJsonValue& v : node.value(QStringLiteral("serialization")).toArray()) {
            const QJsonObject n = v.toObject().value(QStringLiteral("node")).toObject();
            e.serialization.append({MALJsonText(n, QStringLiteral("id")), MALJsonText(n, QStringLiteral("name")),
                                    MALJsonText(v.toObject(), QStringLiteral("role"))});
        }
    }
}

void ParseAnimeListStatus(TAnimeEntry& entry, const QJsonObject& m) {
    RAnimeUserEntry& u = entry.User;
    u.status = MALAnimeListStatus.toValue(MALJsonText(m, QStringLiteral("status")));
    parseUserCommon(u, m);
    u.num_watched_episodes = qint32(MALJsonInt(m, QStringLiteral("num_episodes_watched")));
    u.is_rewatching = m.value(QStringLiteral("is_rewatching")).toBool();
    u.num_times_rewatched = qint32(MALJsonInt(m, QStringLiteral("num_times_rewatched")));
    u.rewatch_value = qint32(MALJsonInt(m, QStringLiteral("rewatch_value")));
}

void ParseMangaListStatus(TMangaEntry& entry, const QJsonObject& m) {
    RMangaUserEntry& u = entry.User;
    u.status = MALMangaListStatus.toValue(MALJsonText(m, QStringLiteral("status")));
    parseUserCommon(u, m);
    u.num_volumes_read = qint32(MALJsonInt(m, QStringLiteral("num_volumes_read")));
    u.num_chapters_read = qint32(MALJsonInt(m, QStringLiteral("num_chapters_read")));
    u.is_rereading = m.value(QStringLiteral("is_rereading")).toBool();
    u.num_times_reread = qint32(MALJsonInt(m, QStringLiteral("num_times_reread")));
    u.reread_value = qint32(MALJsonInt(m, QStringLiteral("reread_value")));
}
