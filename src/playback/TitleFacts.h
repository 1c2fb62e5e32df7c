#pragma once
// What recognition reads of an entry's titles, made once per title change.
#include <QList>
#include <QString>
#include <QStringList>

#include "playback/ReleaseParser.h"
#include "playback/SeasonPositions.h"
#include "playback/TitleTraits.h"

// What recognition reads of an entry's titles (its title, then each synonym) beside the match
// keys: their marked words, folded keys and season positions, made once for the texts it keeps
// shared copies of (TAnime::titleFacts).
class TitleFacts {
public:
    TitleFacts(const QString& title, const QStringList& synonyms);
    const QList<MarkedWords>& marked() const { return marked_; }
    const QStringList& folded() const { return folded_; }
    const QList<size_t>& foldedKeys() const { return foldedKeys_; } // their hashes
    const QList<SeasonPosition>& positions() const { return positions_; } // of all the titles
    const QList<int>& years() const { return years_; } // the years the titles hold as words ("Show 2011")
    // Each title's cleaned lower-case key (as the match keys are made) and its traits.
    const QStringList& keys() const { return keys_; }
    const QList<TitleTraits>& keyTraits() const { return keyTraits_; }

private:
    QString title_;
    QStringList synonyms_;
    QList<MarkedWords> marked_;
    QStringList folded_;
    QList<size_t> foldedKeys_;
    QList<SeasonPosition> positions_;
    QList<int> years_;
    QStringList keys_;
    QList<TitleTraits> keyTraits_;
};
