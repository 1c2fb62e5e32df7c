#include "listservice/MALApi.Helpers.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Arrays of an answer are walked as const objects: walking a non-const one detaches it, that is
// copies the parsed document's array first.

QString MALJsonText(const QJsonObject& o, QStringView name) {
    const QJsonValue v = o.value(name);
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::fabs(d) < 9.0e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool()) return v.toBool() ? "true"_L1 : "false"_L1;
    return {};
}

qint64 MALJsonInt(const QJsonObject& o, QStringView name) {
    const QJsonValue v = o.value(name);
    if (v.isDouble()) return v.toInteger(qint64(v.toDouble()));
    if (v.isString()) return v.toString().toLongLong();
    return 0;
}

double MALJsonFloat(const QJsonObject& o, QStringView name) {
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
QString joinNames(const QJsonObject& o, QStringView member) {
    const QJsonArray items = o.value(member).toArray();
    QString names;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) names += QLatin1Char(',');
        names += MALJsonText(items.at(i).toObject(), u"name");
    }
    return names;
}

void parseAltTitles(const QJsonObject& node, RSynonyms& alt) {
    const QJsonValue v = node.value(u"alternative_titles");
    if (!v.isObject()) return;
    const QJsonObject o = v.toObject();
    keep(alt.en, MALJsonText(o, u"en"));
    // The service names the Japanese title "ja"; "jp" is read when that is absent.
    keep(alt.jp, MALJsonText(o, u"ja"));
    if (alt.jp.isEmpty()) alt.jp = MALJsonText(o, u"jp");
    const QJsonValue syns = o.value(u"synonyms");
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
        const QJsonObject n = e.value(u"node").toObject();
        RRelatedEntry r;
        keep(r.ID, MALJsonText(n, u"id"));
        keep(r.title, MALJsonText(n, u"title"));
        ParsePicture(n, u"main_picture", r.main_picture);
        keep(r.rel_type, MALJsonText(e, u"relation_type"));
        keep(r.rel_type_formatted, MALJsonText(e, u"relation_type_formatted"));
        out.append(r);
    }
    return out;
}

// The members common to anime and manga, steps shared by both readers.
template <typename Entry>
void parseCommon(const QString& id, Entry& e, const QJsonObject& node, const MALWordTable& types,
                 const MALWordTable& states, bool Full) {
    e.id = id;
    keep(e.title, MALJsonText(node, u"title"));
    ParsePicture(node, u"main_picture", e.main_picture);
    parseAltTitles(node, e.alt_titles);
    e.start_date = ParseMALDate(MALJsonText(node, u"start_date"));
    e.end_date = ParseMALDate(MALJsonText(node, u"end_date"));
    keep(e.synopsis, MALJsonText(node, u"synopsis"));
    e.mean = MALJsonFloat(node, u"mean");
    e.rank = quint32(MALJsonInt(node, u"rank"));
    e.popularity = quint32(MALJsonInt(node, u"popularity"));
    e.num_list_users = quint32(MALJsonInt(node, u"num_list_users"));
    e.num_scoring_users = quint32(MALJsonInt(node, u"num_scoring_users"));
    keep(e.nsfw, MALJsonText(node, u"nsfw"));
    keep(e.genres, joinNames(node, u"genres"));
    e.created_at = dateAsTime(MALJsonText(node, u"created_at"));
    e.updated_at = dateAsTime(MALJsonText(node, u"updated_at"));
    e.media_type = types.toValue(MALJsonText(node, u"media_type"));
    e.status = states.toValue(MALJsonText(node, u"status"));
    if (!Full) return;
    e.pictures.clear();
    const QJsonArray pictures = node.value(u"pictures").toArray();
    for (const QJsonValue& v : pictures) {
        RPicture p;
        const QJsonObject o = v.toObject();
        keep(p.medium, MALJsonText(o, u"medium"));
        keep(p.large, MALJsonText(o, u"large"));
        e.pictures.append(p);
    }
    keep(e.background, MALJsonText(node, u"background"));
    e.related_anime = parseRelated(node.value(u"related_anime").toArray());
    e.related_manga = parseRelated(node.value(u"related_manga").toArray());
    e.recommendations.clear();
    const QJsonArray recommendations = node.value(u"recommendations").toArray();
    for (const QJsonValue& v : recommendations) {
        const QJsonObject n = v.toObject().value(u"node").toObject();
        RRec r;
        keep(r.ID, MALJsonText(n, u"id"));
        keep(r.title, MALJsonText(n, u"title"));
        ParsePicture(n, u"main_picture", r.main_picture);
        r.num_rec = qint32(MALJsonInt(v.toObject(), u"num_recommendations"));
        e.recommendations.append(r);
    }
}

template <typename Entry>
void parseUserCommon(Entry& u, const QJsonObject& m) {
    u.score = qint32(MALJsonInt(m, u"score"));
    u.start_date = ParseMALDate(MALJsonText(m, u"start_date"));
    u.finish_date = ParseMALDate(MALJsonText(m, u"finish_date"));
    u.priority = qint32(MALJsonInt(m, u"priority"));
    keep(u.comments, MALJsonText(m, u"comments"));
    u.updated_at = ParseMALTime(MALJsonText(m, u"updated_at"));
    QStringList tags;
    const QJsonArray tagArray = m.value(u"tags").toArray();
    for (const QJsonValue& t : tagArray) tags.append(t.toString());
    keep(u.tags, tags.join(QLatin1Char(' ')).trimmed());
}

} // namespace

bool ParsePicture(const QJsonObject& parent, QStringView name, RPicture& picture) {
    const QJsonValue v = parent.value(name);
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    keep(picture.medium, MALJsonText(o, u"medium"));
    keep(picture.large, MALJsonText(o, u"large"));
    return true;
}

void ParseAnimeEntry(const QString& id, TAnimeEntry& e, const QJsonObject& node, bool Full) {
    parseCommon(id, e, node, MALAnimeTypes, MALAiringStatus, Full);
    e.num_episodes = qint32(MALJsonInt(node, u"num_episodes"));
    const QJsonValue season = node.value(u"start_season");
    if (season.isObject()) {
        const QJsonObject s = season.toObject();
        keep(e.start_season, MALJsonText(s, u"season"));
        e.start_season_year = qint32(MALJsonInt(s, u"year"));
    }
    const QJsonValue broadcast = node.value(u"broadcast");
    if (broadcast.isObject()) {
        const QJsonObject b = broadcast.toObject();
        keep(e.broadcast_day, MALJsonText(b, u"day_of_the_week"));
        keep(e.broadcast_time, MALJsonText(b, u"start_time"));
    }
    keep(e.source, MALJsonText(node, u"source"));
    e.avg_ep_time = qint32(MALJsonInt(node, u"average_episode_duration"));
    keep(e.rating, MALJsonText(node, u"rating"));
    keep(e.studios, joinNames(node, u"studios"));
    const QJsonValue fav = node.value(u"favorites_info");
    if (fav.isObject()) e.favorites_added_at = ParseMALTime(MALJsonText(fav.toObject(), u"added_at"));
    if (Full) {
        const QJsonObject st = node.value(u"statistics").toObject();
        const QJsonObject s = st.value(u"status").toObject();
        e.statistics.watching = qint32(MALJsonInt(s, u"watching"));
        e.statistics.completed = qint32(MALJsonInt(s, u"completed"));
        e.statistics.on_hold = qint32(MALJsonInt(s, u"on_hold"));
        e.statistics.dropped = qint32(MALJsonInt(s, u"dropped"));
        e.statistics.ptw = qint32(MALJsonInt(s, u"plan_to_watch"));
        e.statistics.num_list_users = qint32(MALJsonInt(st, u"num_list_users"));
        e.promo_videos.clear();
        const QJsonArray videos = node.value(u"videos").toArray();
        for (const QJsonValue& v : videos) {
            const QJsonObject o = v.toObject();
            e.promo_videos.append({MALJsonText(o, u"title"), MALJsonText(o, u"url"),
                                   MALJsonText(o, u"player_url"),
                                   MALJsonText(o, u"thumbnail")});
        }
    }
}

void ParseMangaEntry(const QString& id, TMangaEntry& e, const QJsonObject& node, bool Full) {
    parseCommon(id, e, node, MALMangaTypes, MALPublishingStatus, Full);
    e.num_volumes = qint32(MALJsonInt(node, u"num_volumes"));
    e.num_chapters = qint32(MALJsonInt(node, u"num_chapters"));
    e.authors.clear();
    const QJsonArray authors = node.value(u"authors").toArray();
    for (const QJsonValue& v : authors) {
        const QJsonObject a = v.toObject();
        const QJsonObject n = a.value(u"node").toObject();
        e.authors.append({MALJsonText(n, u"id"), MALJsonText(n, u"first_name"),
                          MALJsonText(n, u"last_name"), MALJsonText(a, u"role")});
    }
    if (Full) {
        e.serialization.clear();
        const QJsonArray serialization = node.value(u"serialization").toArray();
        for (const QJsonValue& v : serialization) {
            const QJsonObject n = v.toObject().value(u"node").toObject();
            e.serialization.append({MALJsonText(n, u"id"), MALJsonText(n, u"name"),
                                    MALJsonText(v.toObject(), u"role")});
        }
    }
}

void ParseAnimeListStatus(TAnimeEntry& entry, const QJsonObject& m) {
    RAnimeUserEntry& u = entry.User;
    u.status = MALAnimeListStatus.toValue(MALJsonText(m, u"status"));
    parseUserCommon(u, m);
    u.num_watched_episodes = qint32(MALJsonInt(m, u"num_episodes_watched"));
    u.is_rewatching = m.value(u"is_rewatching").toBool();
    u.num_times_rewatched = qint32(MALJsonInt(m, u"num_times_rewatched"));
    u.rewatch_value = qint32(MALJsonInt(m, u"rewatch_value"));
}

void ParseMangaListStatus(TMangaEntry& entry, const QJsonObject& m) {
    RMangaUserEntry& u = entry.User;
    u.status = MALMangaListStatus.toValue(MALJsonText(m, u"status"));
    parseUserCommon(u, m);
    u.num_volumes_read = qint32(MALJsonInt(m, u"num_volumes_read"));
    u.num_chapters_read = qint32(MALJsonInt(m, u"num_chapters_read"));
    u.is_rereading = m.value(u"is_rereading").toBool();
    u.num_times_reread = qint32(MALJsonInt(m, u"num_times_reread"));
    u.reread_value = qint32(MALJsonInt(m, u"reread_value"));
}
