#pragma once
// One recognition round: the parse of a media text matched against the list, step by step.
#include <QString>

#include "playback/ReleaseParser.h"
#include "playback/TitleMatcher.h"

// found (> 0), or -1/-2 when the name is not in the list. `parsed` receives the parse.
int RecognizeMedia(const TitleMatcher& matcher, const QString& media, NameEpSet& parsed, int level,
                   bool onlyTags);
