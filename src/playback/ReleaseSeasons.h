#pragma once
// Season and part marks of a release name, in either script and any spelling ("Season 2", "S2",
// "Staffel 2", "Saison 2", "Temporada 2", "Stagione 2", "Sezon 2", "Series 2",
// "2nd Season", "Second Season", "Season II", "Part 2", "Cour 2", "2nd Cour", "第2期", "2期",
// "第二季", "第２期", "第2部", "第2クール", "シーズン2"): read as numbers and taken out of the name, so
// that the title stands without them wherever they stood.
#include <QString>
#include <QStringView>

#include "playback/ReleaseParser.h"
#include "playback/ReleaseTokens.h"

namespace ReleaseRules {

// The season and the part a name names (0 for none), and whether the season came from a CJK mark
// (a title in Latin letters that ends in its own number for that season gives it once: "波神乐
// 第二季 / Nami Kagura 2").
struct SeasonMarks {
    int season = 0;
    int part = 0;
    bool cjkSeason = false;
    bool specials = false; // a season numbered 0 ("S00", "Season 0"): the show's specials
};

// Takes every season and part mark out of `s`, wherever it stands (before or after the title, in
// its bracket or in one of its own), and gives the first season and the first part named in
// `marks`. A mark becomes blanks, so the text keeps its length. A number standing right before a
// mark is the title's ("Show 100 S01"): its digits are kept. Marks after an episode marker
// ("Ep05", "S01E05", "第6話") or after an episode between two " - " belong to the episode's title
// and stay; marks after an episode's number that follows a " - " are the episode's words ("Show -
// 14 Forever Part 2"): they leave the text, and name no season or part. `alone`: the text is a
// folder's name, whose "S2" needs no title before it.
void takeSeasonMarks(QString& s, SeasonMarks& marks, bool alone = false);

// The number a title word spells ("2", "II", "2nd", "second"); 0 for any other word.
int titleWordNumber(QStringView w);

// The text with a blank on either side of each CJK season or part mark glued to other letters
// ("キャプテン翼シーズン2 ジュニア編" as "キャプテン翼 シーズン2 ジュニア編"), so that the mark is a word of its
// own; the text itself when it holds none.
QString SpacedSeasonMarks(const QString& text);

} // namespace ReleaseRules
