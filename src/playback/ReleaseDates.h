#pragma once
// Whether a media text reads as a release (LooksLikeRelease, declared with the parser): the dates
// and times a camera, a phone or a screen recorder writes, and their counter names, are no
// episode.
#include "playback/ReleaseParser.h"
