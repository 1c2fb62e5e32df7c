#pragma once
// How names spell a season: the chain of spellings the exact matchers try, the season a name
// names, and where in its words it names it.
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// Rewrites a lower-case season suffix to the next spelling of the chain " 2nd", " s2",
// " 2nd season", " season 2", " second season". False when no rule applies.
bool NextSeasonVariant(QString& name);

// The season a lower-case title or release name names for itself, 0 when it names none: "s3" or
// "s03", "season 3", "3rd season", "third season", a final "3rd", or "ii"/"iii"/"iv" as a word
// after the first.
int NamedSeason(QStringView lower);

namespace TitleWords {
// The season a lower-case name names, as its words: the season N (0 when none) and the words the
// spelling takes ("s3", "season 3", "3rd season", "third season", "3rd", "iii", or a trailing
// "3" after two words or more).
struct SeasonSpelling {
    int season = 0;
    qsizetype from = 0, to = 0; // the words [from, to)
};

SeasonSpelling seasonSpellingOf(const QList<QStringView>& words);
// seasonSpellingOf the words of `name` (split at blanks), which `words` receives where it names a
// later season; a long name without a season word is not split whole.
SeasonSpelling seasonSpellingOfText(QStringView name, QList<QStringView>& words);
void addSeasonSpellings(const QString& name, std::vector<QString>& out);
} // namespace TitleWords
