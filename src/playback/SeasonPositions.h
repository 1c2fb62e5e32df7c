#pragma once
// Where a title stands among its show's seasons and parts.
#include <QList>
#include <QString>

// Where a title stands among its show's seasons: the title without the words that number its
// season and part ("Show 2nd Season Part 2": base "show", season 2, part 2; a title numbering
// neither is season 1, part 1). The base keeps the marks on its words ("Gintama'" is not
// "Gintama").
struct SeasonPosition {
    QString base;
    int season = 1;
    int part = 1;
    size_t key = 0; // a hash of the base
    qsizetype title = 0; // which of an entry's titles gives it: 0 its title, 1 on its synonyms
    bool leadingWords = false; // the base is the words before the season's, without the subtitle after them
};
// The positions a title gives: under the title without its season words, and, where those stand
// before a subtitle ("Show Season 2 - Arise"), under the words before them ("show"). None for a
// title that names a kind (a film's, an OVA's) or names two seasons or parts.
QList<SeasonPosition> SeasonPositionsOf(const QString& title);
