#pragma once
// What a title carries beside its words: its numbers (seasons, parts, years, versions) and its
// kind marks, and whether a name's and an entry's agree.
#include <QString>
#include <QStringList>
#include <QStringView>

class TAnime;

// What a title carries beside its words, which two titles of one show (seasons, parts, OVAs,
// films) differ in: its numbers ("2", "2.5" as 2 and 5, "0", "zero", a season as "s2", "2nd",
// "second season", "II"; a first season is none) and its kind marks.
struct TitleTraits {
    // Sequel, NewSeries and SideStory: the words that mark a continuation ("zoku"), a new series
    // ("shin") or a spin-off ("gaiden", "nikki") of a show, each with an entry of its own.
    enum Kind : quint32 {
        Ova = 1,
        Ona = 2,
        Special = 4,
        Preview = 8,
        Pilot = 16,
        Movie = 32,
        Recap = 64,
        Sequel = 128,
        NewSeries = 256,
        SideStory = 512
    };
    QStringList numbers; // without leading zeros, each once; a part ("part 2", "cour 2") as "p2"
    QStringList repeated; // numbers given by a season mark and by another word ("major 2nd 2nd season")
    quint32 kinds = 0;
};
// Reads a lower-case title or name.
TitleTraits TitleTraitsOf(QStringView lower);
// A name and an entry's key agree: the same kinds, and the same numbers, except that a year the
// name adds may be missing from the key when `yearsOptional` (a recognition round gives the name's
// year apart, and a number of four digits left in its name is the title's: "Love 2000%"); a number
// the name gives both by a season mark and by a title word must be given so by the key as well.
bool TitleTraitsAgree(const TitleTraits& name, const TitleTraits& key, bool yearsOptional = true);

namespace TitleWords {
quint32 KindOf(QStringView w);
quint32 entryKindOf(const TAnime& e);
TitleTraits withEntryKind(TitleTraits key, const TAnime& e, quint32 nameKinds);
TitleTraits keyTitleTraits(const QString& key, const QString& title);
} // namespace TitleWords
