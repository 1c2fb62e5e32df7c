#pragma once
// The anime list's airing text and the time to an anime's next weekly broadcast.
#include <QDateTime>
#include <QString>

// The airing text of an anime: the caption of its airing status (0 to 3) and, while it airs,
// ", " + aired + " of " + total + " [Next ep in: " + eta + "]", where an unknown (negative)
// count reads "?"; "Airing status error." for any other status.
QString AiringCaptionText(int status, int aired, int total, const QString& eta);
// The time from `now` to the next weekly broadcast on `day` ("monday" ... "sunday") at `time`
// ("hh:mm", Japan time, UTC+9): "2 days 5 hours", "5 hours 12 minutes", "12 minutes";
// "unknown" without a readable day or time.
QString NextBroadcastEta(const QString& day, const QString& time, const QDateTime& now);
