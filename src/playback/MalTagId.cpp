/*
 * Parses the "[MID#id#episode#]" tag out of a name, and removes that exact tag text using what
 * ParseMalTagId found.
 */
#include "playback/MalTagId.h"

#include <limits>
#include <optional>

#include "core/MyStrStuff.h"

void ParseMalTagId(const QString& name, NameEpSet& r) {
    r.Ep = QStringLiteral("-1");
    const qsizetype close = Pos(u"#]", name);
    if (!InStrNoCase(u"[MID#", name) || close == 0 || Pos(u"[MID#", name) > close) return;
    // Trace with 1-based positions: for "Show [MID#123#5#].mkv", t is "MID#123#5#].mkv", end is 10
    // and TagID is "[MID#123#5#]"; then t is "123#5#", the id is 123 and the episode is "5".
    QString t = CopyFrom(name, PosNoCase(u"[mid#", name) + 1); // from "MID#" on
    const qsizetype end = Pos(u"#]", t);
    r.TagID = QLatin1Char('[') + Copy(t, 1, end + 1);
    t = Copy(t, 5, end - 4); // "<id>#<episode>#"
    const qsizetype idEnd = Pos(u"#", t);
    const QString idText = Copy(t, 1, idEnd - 1);
    const std::optional<qint64> id =
        IsNumeric(idText) ? parseInteger(idText, 0, std::numeric_limits<qint32>::max()) : std::nullopt;
    if (!id) return;
    r.AnimeID = static_cast<qint32>(*id);
    t.remove(0, idEnd);
    const QString ep = Copy(t, 1, Pos(u"#", t) - 1);
    r.Ep = IsNumeric(ep) ? ep : QStringLiteral("-1");
}

bool RemoveMalTag(QString& Name) {
    NameEpSet tag;
    ParseMalTagId(Name, tag);
    // An Ep of "-1" covers both a name without a tag and a tag whose id or episode could not be
    // read.
    if (tag.Ep == QLatin1String("-1") || tag.TagID.isEmpty() || !InStrNoCase(tag.TagID, Name)) return false;
    RemoveText(Name, tag.TagID, true);
    return true;
}
