#pragma once
// The id tag a name may carry to name its entry and episode outright.
#include <QString>

#include "playback/ReleaseParser.h"

// Reads an id tag "[MID#<anime id>#<episode>#]" from a name into TagID, AnimeID and Ep. Ep is
// "-1" when the name holds no tag or the tag has no episode (which then counts as no tag).
void ParseMalTagId(const QString& name, NameEpSet& result);

// Removes every occurrence (case ignored) of the id tag that ParseMalTagId finds in Name; true
// when a tag with an episode was found and removed.
bool RemoveMalTag(QString& Name);
