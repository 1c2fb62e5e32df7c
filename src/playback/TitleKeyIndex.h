#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <bitset>
#include <memory>
#include <unordered_set>
#include <vector>

#include "listservice/TAnimeObject.h"
#include "playback/ReleaseParser.h"
#include "playback/TitleFacts.h"
#include "playback/TitleMatcher.h"

// The list's title keys indexed for the word comparison of a name with each of them
// (MatchWordLists): a key of one word matches a name of one word equal to it; keys and names of
// more words match when they share two words, or, as many words each, when one's joined text
// holds the other's; a key and a name of one word against more match when their joined texts are
// the same. So the keys a name may match are those holding one of its words, those of its word
// count, and those of its joined text: the index finds them by word, by word count and by joined
// text, and a round compares only them. A key kept without its word list is compared as text: its
// entry is always a candidate. The index notes the count of title key changes (TitleKeyChanges)
// and the list's entries in order when it is made; an entry renamed or given other synonyms, or
// one destroyed, moves the count on, and an entry added, removed or moved changes the order: the
// index is then made anew.
class TitleKeyIndex {
public:
    using Entries = TitleMatcher::Entries;
    explicit TitleKeyIndex(const Entries& entries);
    // The index of the list's keys as they are now: the one made last for the list while it still
    // describes it, otherwise a new one.
    static std::shared_ptr<const TitleKeyIndex> of(const Entries& entries);
    bool describes(const Entries& entries) const;
    // The positions in the list, ascending, of the entries whose name key (with `synonyms`, one of
    // whose synonym keys) may match the name's words.
    void candidates(bool synonyms, const PreparedWords& name, std::vector<qsizetype>& out) const {
        (synonyms ? synonyms_ : names_).candidates(name, out);
    }
    // True when a title or synonym of the entry folds (FoldedTitleKey) as one of another entry
    // does, or the user named the entry: only then may another entry's key equal one of its keys,
    // and a matcher looks past its first hit for them.
    bool mayShareKey(const TAnime& e) const {
        if (!e.pd_NameOverride.isEmpty()) return true;
        const QList<size_t>& keys = e.titleFacts().foldedKeys();
        return std::any_of(keys.begin(), keys.end(), [this](size_t k) { return sharedFolded_.count(k) > 0; });
    }
    // The positions in the list of the entries a title or synonym of which starts with a bracket
    // ("[Yoru] Kage Neko").
    const std::vector<qsizetype>& taggedTitles() const { return tagged_; }
    // True when a title or synonym key of an entry holds `n` as the digits ending a word ("show 2",
    // "show2"), or names it as a season or part ("Show II", "Show 2nd Season"): only then may a
    // name ending in the number be a title of the list.
    bool mayEndInNumber(int n) const { return n >= 0 && size_t(n) < numbers_.size() && numbers_[size_t(n)]; }
    // An entry's title (`title` 0) or synonym standing at a season and part of a show (its season
    // position), with the entry's place in the list.
    struct PlacedPosition {
        qsizetype at;
        SeasonPosition position;
    };
    // Those standing where `p` stands: the same base, season and part.
    std::vector<const PlacedPosition*> samePosition(const SeasonPosition& p) const {
        std::vector<const PlacedPosition*> out;
        const auto found = positions_.constFind(p.key);
        if (found != positions_.cend())
            for (const PlacedPosition& placed : *found)
                if (placed.position.season == p.season && placed.position.part == p.part &&
                    placed.position.base == p.base)
                    out.push_back(&placed);
        return out;
    }

    // The later seasons of the base `p` stands under (any season past the first, any part).
    std::vector<const PlacedPosition*> laterSeasonsOf(const SeasonPosition& p) const {
        std::vector<const PlacedPosition*> out;
        const auto found = positions_.constFind(p.key);
        if (found != positions_.cend())
            for (const PlacedPosition& placed : *found)
                if (placed.position.season > 1 && placed.position.base == p.base) out.push_back(&placed);
        return out;
    }

private:
    struct Key {
        qsizetype at, words, joined;
        quint64 chars, pairs;
    };
    struct Side {
        std::vector<Key> keys;
        QHash<QString, std::vector<qsizetype>> byWord;   // the keys holding the word, each once
        QHash<QString, std::vector<qsizetype>> byJoined; // the keys of the joined text
        std::vector<std::vector<qsizetype>> byCount;     // by word count, keys joined to 10 or more
        std::vector<qsizetype> always;                   // positions of keys compared as text
        size_t listSize = 0;
        void add(qsizetype at, const QStringList& words);
        void candidates(const PreparedWords& name, std::vector<qsizetype>& out) const;
    };
    // Notes the numbers ending the words of a key.
    void noteEndingNumbers(QStringView key);
    Side names_, synonyms_;
    const Entries* list_;
    quint64 keyChanges_; // TitleKeyChanges::now() when it was made
    std::vector<const TAnime*> order_;
    std::unordered_set<size_t> sharedFolded_; // folded keys of more than one entry
    std::vector<qsizetype> tagged_;
    QHash<size_t, std::vector<PlacedPosition>> positions_; // by the base's hash; later seasons and parts of whole titles
    std::bitset<1000> numbers_; // the numbers below 1000 ending a key's word, or a title's season or part
};
