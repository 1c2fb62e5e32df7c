/*
 * Formats the anime list's airing text and the countdown to the next weekly broadcast. The caption
 * adds counts and the countdown only for status 2, so a caller passes the result of
 * NextBroadcastEta in as eta.
 */
#include "listservice/AiringText.h"

#include <QStringList>
#include <QTimeZone>

#include "listservice/MALApi.Vars.h"

QString AiringCaptionText(int status, int aired, int total, const QString& eta)
{
    if (status < 0 || status >= 4)
        return QStringLiteral("Airing status error.");
    QString caption = MALAiringCaption(status);
    // Only status 2 gets counts and the countdown: aired 5, total -1, eta "3 hours" gives the
    // caption plus ", 5 of ? [Next ep in: 3 hours]".
    if (status == 2) {
        const auto count = [](int n) { return n < 0 ? QStringLiteral("?") : QString::number(n); };
        caption += QStringLiteral(", ") + count(aired) + QStringLiteral(" of ") + count(total)
            + QStringLiteral(" [Next ep in: ") + eta + QLatin1Char(']');
    }
    return caption;
}

QString NextBroadcastEta(const QString& day, const QString& time, const QDateTime& now)
{
    static const QStringList days = {QStringLiteral("monday"), QStringLiteral("tuesday"), QStringLiteral("wednesday"),
                                     QStringLiteral("thursday"), QStringLiteral("friday"), QStringLiteral("saturday"),
                                     QStringLiteral("sunday")};
    const qsizetype weekday = days.indexOf(day.trimmed().toLower());
    const QTime at = QTime::fromString(time.trimmed(), QStringLiteral("H:mm"));
    if (weekday < 0 || !at.isValid() || !now.isValid())
        return QStringLiteral("unknown");
    // Broadcast times are Japan time, which keeps no daylight saving time.
    const QDateTime japanNow = now.toOffsetFromUtc(9 * 3600);
    QDateTime next(japanNow.date(), at, QTimeZone(9 * 3600));
    // QDate's dayOfWeek counts Monday as 1, so index + 1 matches it: a Friday broadcast (index 4)
    // seen on a Wednesday (3) moves (5 - 3 + 7) % 7 = 2 days ahead.
    next = next.addDays((weekday + 1 - japanNow.date().dayOfWeek() + 7) % 7);
    // The right weekday but already past, or exactly now, means next week's broadcast.
    if (next <= japanNow)
        next = next.addDays(7);
    // Rounds up, so a broadcast 30 seconds away reads "1 minute" rather than "0 minutes".
    const qint64 minutes = (japanNow.secsTo(next) + 59) / 60;
    const auto unit = [](qint64 n, const char* one) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(one) + (n == 1 ? QString() : QStringLiteral("s"));
    };
    const qint64 d = minutes / 1440, h = minutes % 1440 / 60, m = minutes % 60;
    if (d > 0)
        return unit(d, "day") + QLatin1Char(' ') + unit(h, "hour");
    if (h > 0)
        return unit(h, "hour") + QLatin1Char(' ') + unit(m, "minute");
    return unit(m, "minute");
}
