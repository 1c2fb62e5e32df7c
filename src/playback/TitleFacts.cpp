/*
 * Builds an entry's per-title facts in one pass over its title and then each synonym, appending to
 * parallel lists, so index 0 holds the title and index n the nth synonym.
 */
#include "playback/TitleFacts.h"

#include <QHash>

#include "playback/ReleaseSeasons.h"
#include "playback/TitleWords.h"

using namespace TitleWords;
using ReleaseRules::SpacedSeasonMarks;

TitleFacts::TitleFacts(const QString& title, const QStringList& synonyms) : title_(title), synonyms_(synonyms) {
    marked_.reserve(1 + synonyms.size());
    folded_.reserve(1 + synonyms.size());
    // Index -1 stands for the title itself, so one loop body serves the title and every synonym.
    for (qsizetype i = -1; i < synonyms.size(); ++i) {
        const QString& t = i < 0 ? title : synonyms[i];
        marked_.append(MarkedWordsOf(t));
        // This one lower-cased clean text feeds the key, its traits, the folded key and the year
        // scan.
        const QString clean = CleanTitleChars(t).toLower();
        keys_.append(clean);
        keyTraits_.append(keyTitleTraits(clean, t));
        folded_.append(FoldedTitleKey(clean));
        foldedKeys_.append(qHash(folded_.back()));
        for (QStringView w : QStringView(clean).tokenize(u' ', Qt::SkipEmptyParts))
            if (w.size() == 4 && allDigits(w) && (w.startsWith(u"19") || w.startsWith(u"20")) && !years_.contains(w.toInt()))
                years_.append(w.toInt());
        // (a CJK mark glued to the title's letters is a word of its own: "キャプテン翼シーズン2")
        for (SeasonPosition& p : SeasonPositionsOf(SpacedSeasonMarks(t))) {
            // Shifted by one so that the title is 0: the second synonym (i = 1) gets 2.
            p.title = i + 1;
            positions_.append(std::move(p));
        }
    }
}
