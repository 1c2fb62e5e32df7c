#pragma once
// Names in two scripts: CJK counts of seasons and episodes, which of a name's two titles a parse
// keeps (and the season mark that goes with it), and the title a parse was asked for.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "playback/ReleaseParser.h"
#include "playback/ReleaseTokens.h"

namespace ReleaseRules {

// The number of a CJK count word ("第2期", "2期", "第二季", "第6話", "06話", "第6集"): its digits or numeral
// ("二", "十二"), and whether it counts seasons or episodes; 0 for any other word.
int cjkCountOf(QStringView w, bool& season);

// True when the text holds a CJK letter.
bool hasWideLetter(QStringView text);

// Which of a name's two titles a parse gives: the first (of a name in two scripts, its Latin
// one), the second, or both together.
enum class TitleChoice { First, Second, Both };

// The title the parse in progress gives.
extern thread_local TitleChoice titleChoice;
// Whether the last parse met a second title, and of which name: an alternative is looked for only
// in a name that has one.
extern thread_local bool secondTitleSeen;
extern thread_local QString lastParsedName;
extern thread_local bool lastParseFirst;

// A name giving its title twice, in a CJK script and in Latin letters, side by side or split by a
// "/" ("咒术回战 Jujutsu Kaisen - 41", "中文名 第二季 / Show Season 2 - 07", "中文/Aoi Kumo 05", "Show -
// 葬送 - 27", "86 不存在的戰區 - 09"): one of the two is kept, the Latin one (`wide` false) or the
// other. The Latin one must hold a word of its own before the episode (not "Season 3" of "進撃の巨人
// Season 3", nor "Episode" or "Watch" of "Watch カフェ Episode 5"), or be a number that starts the
// name. Names in one script, or whose scripts alternate more than once, stay whole. A CJK season
// mark ("第2期", "2期", "第二季") belongs to the title whichever half holds it: the Latin title
// keeps it as " s<N>" after its last word, unless it names its season itself.
void keepOneScript(QString& s, bool wide);

} // namespace ReleaseRules
