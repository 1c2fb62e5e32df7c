#pragma once
// Recognition: what plays, matched against the user's list. For now the id tag reader that the
// file helpers need.
#include <QString>

#include "playback/ReleaseParser.h"

// Reads an id tag "[MID#<anime id>#<episode>#]" from a name into TagID, AnimeID and Ep. Ep is
// "-1" when the name holds no tag or the tag has no episode (which then counts as no tag).
void ParseMalTagId(const QString& name, NameEpSet& result);
