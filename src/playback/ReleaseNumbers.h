#pragma once
// Numbers and episodes of a release name: an episode of a stated total, ranges and batches,
// technical words that are never the episode, explicit episode markers, the title's own numbers,
// dotted versions, bracketed episode numbers and season packs.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "playback/ReleaseParser.h"
#include "playback/ReleaseTokens.h"
#include "playback/ReleaseScripts.h"
#include "playback/ReleaseSeasons.h"

namespace ReleaseRules {

// "Show - 05 of 12", "Show (5 of 12)", "Show [05 of 12]": the episode of a count that states a
// total, in any bracket or in none. The count leaves the name and its episode is appended to `s`;
// the total is the record's MaxEps when its "of" is written in lower case. A count of seasons,
// parts, volumes or discs ("Part 1 of 2") is none of the episodes.
void takeEpisodeOfTotal(QString& s, NameEpSet& r);

// "Show - 01-03", "Show 11~12", "Show 01+02", "Show 01-12": an episode range, of which one number
// stays as the episode (the other would otherwise stay in the series name): the last of a short
// range or of a video file's (`videoFile`: the file holds them all), the first of a batch. Outside
// brackets both numbers have the same width and the second is the larger ("Show 2-05" and "Show
// 86-01" are no ranges).
void keepRangeOrBatch(QString& s, bool videoFile);

// Words that are never the episode or the series: resolutions, codecs, bit depths, audio tags,
// checksums and loose version marks; "05v3" keeps its number. Words of letters only are technical
// only after a number ("Show - 05 FLAC"), so a title word is kept. True when a word went.
// `tokens` receives the words of `s`; they are cleared when `s` changes.
bool dropTechnicalWords(QString& s, Tokens& tokens);

// An explicit episode marker wins over any later number (an episode title may hold one): the
// name is cut after the marker's episode. The season a marker holds ("S02E05", "2x05") goes to
// `marks` (a season named before stays). An episode word in
// front of the title ("Episode 14 Title Name", "Ep05 - Title") moves its episode after the title;
// any other marker with no series name before it, or one of season 0 (specials), is left to the
// later steps.
// `tokens`: the words of `s`, or empty (then they are read here); cleared when `s` changes.
void cutAfterEpisodeMarker(QString& s, Tokens& tokens, QString& decimal, bool videoFile, SeasonMarks& marks);

// Numbers that belong to the title stay in it and are never the episode, and a fraction of an
// episode ("04.5", "04.1") counts as its whole episode. `technicalDropped`: technical words went
// from the name (a scene name, whose trailing words are no title); `web`: a browser title, whose
// trailing words are most often the site's.
// `tokens`: the words of `s`, or empty (then they are read here).
void keepTitleNumbers(QString& s, Tokens& tokens, bool technicalDropped, bool web, QString& year, QString& decimal);

// "Ver1.1a", "v2.22", "Ver.2": a version or edition mark holding a dotted number goes whole, so
// that none of its digits is read as a number of the name; it is a part of the title, kept in
// `version` (the first one, as written).
void removeDottedVersions(QString& s, QString& version);

// True for a name that names a season and no kind ("Show S01", "Show Season 2", "Show 第2期"; or
// `seasonNamed`, the marks having left it): the release of the season's episodes, when it gives no
// episode. The digits may be kept ones.
bool namesSeasonPack(const QString& s, bool seasonNamed);

} // namespace ReleaseRules
