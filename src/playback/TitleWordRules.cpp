#include "playback/TitleWordRules.h"

#include <algorithm>

#include "listservice/TAnimeObject.h"
#include "playback/ReleaseParser.h"
#include "playback/TitleFacts.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

namespace TitleWords {
// keyTitleTraits of an entry's key, the title's at `index` (0 the title, then each synonym), read
// from what was made of the entry's titles where the key is theirs (a name the user gave the
// entry is not).
TitleTraits cachedKeyTraits(const TAnime& e, qsizetype index, const QString& key, const QString& title) {
    const TitleFacts& facts = e.titleFacts();
    if (index < facts.keys().size() && facts.keys()[index] == key) return facts.keyTraits()[index];
    return keyTitleTraits(key, title);
}

// The key of a title's main part, before a subtitle (": " and what follows, "Movie 2: The Lost
// Key"); the whole key when the title has no subtitle. A name may leave the subtitle out.
QString mainPartKey(const QString& title, const QString& key) {
    const qsizetype colon = title.indexOf(QLatin1String(": "));
    return colon > 0 ? CleanTitleChars(title.left(colon)).toLower() : key;
}

} // namespace

namespace {
// True when a title of the entry other than `key` gives the words the name adds to the key: as
// a run of its words when `asRun` (a name giving the title and its English one together:
// "shingeki no kyojin attack on titan"), or with every other word of the name, in the name's
// order (a name mixing two titles: "detective kurogane movie 5 requiem of the deep sea").
// Articles, particles, numbers and kinds aside. Words picked from here and there in another title
// are no title ("gurren lagann movie lagann hen" is not "gurren lagann movie 1: gurren-hen").
bool otherTitleGives(const TAnime& e, QStringView key, const QList<QStringView>& extra,
                     const QList<QStringView>& nameWords, bool asRun) {
    const auto gives = [&](QStringView other) {
        if (other == key) return false;
        QList<QStringView> words;
        for (QStringView w : other.tokenize(u' ', Qt::SkipEmptyParts))
            if (!isMinorWord(w) && !IsReleaseTagWord(w) && !isOrdinalWord(w)) words.push_back(w);
        for (qsizetype i = 0; asRun && i + extra.size() <= words.size(); ++i)
            if (std::equal(extra.begin(), extra.end(), words.begin() + i)) return true;
        qsizetype at = 0;
        for (qsizetype i = 0; i < nameWords.size(); ++i) {
            const QStringView w = nameWords[i];
            if (isMinorWord(w) || isTagWordAt(nameWords, i) || isOrdinalWord(w) || isEditionWord(w)) continue;
            while (at < words.size() && words[at] != w)
                ++at;
            if (at == words.size()) return false;
            ++at;
        }
        return true;
    };
    return gives(e.process_name_CleanW) ||
           std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(), gives);
}

// The entry's title and synonyms.
QStringList titles(const TAnime& e) {
    QStringList t{e.show_title};
    t += e.series_synonym;
    return t;
}

} // namespace

namespace TitleWords {
// The words of a name and of an entry's key tell the same title: the key's short words (those
// of its main part) stand in the name ("kuro hana s2" is not "kuro hana re 2nd season", "mugen
// jou hen" is not "mugen ressha hen"); the name holds no word that no title of the entry holds
// ("sora no oto" is not "sora", "iron legion dawn of steel" not "iron legion", "kamen sekai forte"
// not "kamen sekai"), release tags and words of an edition aside; and the words the name shares
// with the key stand in the key's order, each as often as the key has it ("kuro to shiro" is not
// "shiro to kuro"). The key may hold more words than the name (a name may shorten a long title).
// Words another title of the entry holds count as the entry's: a name may give the title and its
// English one together.
bool wordsAgree(const QList<QStringView>& nameWords, QStringView key, QStringView mainKey, const TAnime& e) {
    if (!coversDistinctiveWords(nameWords, mainKey, true)) return false;
    QList<QStringView> keyWords;
    for (QStringView w : key.tokenize(u' ', Qt::SkipEmptyParts))
        keyWords.push_back(w);
    qsizetype lastInKey = -1; // where the name's last word of the key stands in the key
    QList<QStringView> extra; // the name's words beyond the key's, in the name's order
    for (qsizetype i = 0; i < nameWords.size(); ++i) {
        const QStringView w = nameWords[i];
        if (isMinorWordAt(w, i + 1 == nameWords.size()) || isTagWordAt(nameWords, i) || isOrdinalWord(w))
            continue;
        qsizetype k = lastInKey + 1;
        while (k < keyWords.size() && keyWords[k] != w)
            ++k;
        if (k < keyWords.size()) {
            lastInKey = k;
            continue;
        }
        if (isEditionWord(w)) continue;
        // a name giving the title in two scripts ("漆黑之翼 Black Wing"): a word in a script none
        // of the entry's titles is written in cannot be compared
        if (beyondLatin(w)) {
            const QStringList all = titles(e);
            if (std::none_of(all.begin(), all.end(), [](const QString& t) { return beyondLatin(t); })) continue;
        }
        extra.push_back(w);
    }
    // Words of the key alone, that the name repeats or moves ("gurren lagann movie gurren hen"
    // against "... lagann hen"), are no run of another title that merely holds the show's name.
    const bool keyWordsOnly =
        std::all_of(extra.begin(), extra.end(), [&](QStringView w) { return holdsWord(keyWords, w); });
    return extra.isEmpty() || otherTitleGives(e, key, extra, nameWords, !keyWordsOnly);
}

// The key's traits without each later part the title names by a subtitle the name gives instead
// ("jojo no kimyou na bouken stardust crusaders" for "... part 3: stardust crusaders", "... the
// movie rebellion" for "... the movie part iii: rebellion"): the part's first distinctive word
// after its number stands in the name.
TitleTraits withoutPartsNamedBySubtitle(TitleTraits key, QStringView fullKey,
                                        const QList<QStringView>& nameWords) {
    if (std::none_of(key.numbers.begin(), key.numbers.end(), [](const QString& n) { return n.startsWith(u'p'); }))
        return key;
    QList<QStringView> words;
    for (QStringView w : fullKey.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        if (words[i] != u"part" && words[i] != u"cour") continue;
        const TitleTraits part = TitleTraitsOf(QString(words[i].toString() + u' ' + words[i + 1].toString()));
        if (part.numbers.size() != 1 || !part.numbers.front().startsWith(u'p')) continue;
        for (qsizetype k = i + 2; k < words.size(); ++k) {
            if (isMinorWordAt(words[k], k + 1 == words.size())) continue;
            if (holdsWord(nameWords, words[k])) key.numbers.removeAll(part.numbers.front());
            break;
        }
    }
    return key;
}

// The same for a film's or a chapter's number that ends the title's main part ("Kara no Kyoukai 3:
// Tsuukaku Zanryuu", "... Chapter 3: Remaining Sense of Pain"): a name giving the subtitle may
// leave it out.
TitleTraits withoutNumberNamedBySubtitle(TitleTraits key, const QString& title, const QList<QStringView>& nameWords) {
    if (!title.contains(u':')) return key;
    const qsizetype colon = title.indexOf(QLatin1String(": "));
    if (colon <= 0) return key;
    const QString main = CleanTitleChars(title.left(colon)).toLower();
    const QStringView last = QStringView(main).mid(main.lastIndexOf(u' ') + 1);
    if (!allDigits(last)) return key;
    const QString sub = CleanTitleChars(title.mid(colon + 2)).toLower();
    QList<QStringView> words;
    for (QStringView w : QStringView(sub).tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (isMinorWordAt(words[k], k + 1 == words.size())) continue;
        if (holdsWord(nameWords, words[k])) key.numbers.removeAll(numberText(last));
        break;
    }
    return key;
}

} // namespace
