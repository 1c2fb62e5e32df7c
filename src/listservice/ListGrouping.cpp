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
