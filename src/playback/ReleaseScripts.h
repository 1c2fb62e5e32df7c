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

// What a CJK count word counts: a season ("第2期", "2期", "第二季", "第2シーズン"), a part of one ("第2部",
// "第2クール", "2クール") or an episode ("第6話", "06話", "第6集", "第6回").
enum class CjkCount { Season, Part, Episode };

// The number of a CJK count word: its digits (ASCII or full-width) or numeral ("二", "十二"), and
// what it counts in `kind`; 0 for any other word. A count of seasons by "季" and one of parts by
// "部" need their "第" ("四季" and "全部" are words).
int cjkCountOf(QStringView w, CjkCount& kind);

// The value of a number written in ASCII or full-width digits (at most four) or in Chinese
// numerals to ninety-nine ("二", "十", "十二", "二十一"); 0 for any other text.
int cjkNumeralValue(QStringView number);

// True for a character of such a number.
bool isCjkNumeralChar(QChar c);

// True when the text holds a CJK letter.
bool hasWideLetter(QStringView text);

// Which of a name's two titles a parse gives: the first (of a name in two scripts, its Latin
// one), the second, or both together.
enum class TitleChoice { First, Second, Both };

// The title the parse in progress gives.
extern thread_local TitleChoice titleChoice;
// Whether the last parse met a second title: an alternative is looked for only in a name that has
// one.
extern thread_local bool secondTitleSeen;

// A name giving its title twice, in a CJK script and in Latin letters, side by side or split by a
// "/" ("咒术回战 Jujutsu Kaisen - 41", "中文名 / Show - 07", "中文/Aoi Kumo 05", "Show - 葬送 - 27", "86
// 不存在的戰區 - 09"): one of the two is kept, the Latin one (`wide` false) or the other. The Latin
// one must hold a word of its own before the episode (not "Episode" or "Watch" of "Watch カフェ
// Episode 5"), or be a number that starts the name. Names in one script, or whose scripts
// alternate more than once, stay whole. (The season and part marks are gone by then: the parse
// gives them apart, whichever half held them.)
void keepOneScript(QString& s, bool wide);

} // namespace ReleaseRules
