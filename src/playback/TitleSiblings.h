#pragma once
// Telling an entry from its siblings once a matcher found it: by the marks on its title's words,
// by a tag the text gives, by a year in its title. (TitleMatcher::TellApartByMarks,
// TellApartByWords, SameTitleOfAnotherYear, HasSubtitledSibling.)
#include "playback/TitleMatcher.h"
