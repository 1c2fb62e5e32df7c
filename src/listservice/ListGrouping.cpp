#include "listservice/ListGrouping.h"

#include <QTime>

#include "core/libunit.h"

namespace {
constexpr qint64 kNoDateSeconds = -2208988800LL;
}

bool MergeAndRegroup(const QList<int>& idsBefore, const std::function<bool()>& merge,
                     const std::function<void()>& copyBack, const std::function<void()>& group,
                     const std::function<QList<int>()>& idsAfter)
{
    const bool firstLoad = idsBefore.isEmpty();
    bool changed = false;
    if (!firstLoad) {
        changed = merge();
        copyBack();
    }
    group();
    if (!firstLoad && idsAfter() != idsBefore)
        changed = true;
    return changed;
}

qint64 CacheSecondsOfDate(const QDate& d)
{
    if (!d.isValid())
        return kNoDateSeconds;
    // Midnight UTC of a day is a whole number of days from 1970-01-01 (Julian day 2440588): the
    // same figure as through QDateTime, without its conversions (a cache write does this for
    // every entry several times). Far outside the years a list holds, QDateTime decides.
    constexpr qint64 unixEpochDay = 2440588;
    if (const qint64 day = d.toJulianDay(); day > -34000000 && day < 38000000) // about 100,000 years either way
        return (day - unixEpochDay) * 86400;
    return QDateTime(d, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

qint64 CacheSecondsOfDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return kNoDateSeconds;
    return dt.toSecsSinceEpoch();
}

QDate CacheDateOfSeconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).date();
}

QDateTime CacheDateTimeOfSeconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
}

void DecodeServiceEntities(QString& s)
{
    if (s.contains(QLatin1Char('&')) || s.contains(QLatin1String("<br />")))
        DecodeHTMLEntities(s);
}

ListCacheSaver::ListCacheSaver(std::function<void()> save)
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, std::move(save));
}
