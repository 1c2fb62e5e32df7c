#include "playback/TitleKeyIndex.h"

#include <QMutex>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "listservice/TAnimeObject.h"

namespace {
// A mark of each pair of neighbouring characters of a text, ASCII letters folded to lower case as
// the containment test of the word comparison folds them: a text within another has no pair mark
// that the other lacks.
quint64 pairMarks(QStringView text) {
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    quint64 m = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const quint64 pair = quint64(fold(text[i].unicode())) << 16 | fold(text[i + 1].unicode());
        m |= quint64(1) << ((pair * 0x9E3779B97F4A7C15ull) >> 58);
    }
    return m;
}

} // namespace

void TitleKeyIndex::Side::add(qsizetype at, const QStringList& words) {
    const qsizetype id = qsizetype(keys.size());
    const QString joined = words.join(QString());
    keys.push_back({at, words.size(), joined.size(), charMarks(joined), pairMarks(joined)});
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.indexOf(words[i]) < i) continue; // (a word the key holds twice is listed once)
        byWord[words[i]].push_back(id);
    }
    byJoined[joined].push_back(id);
    if (words.size() > 1 && joined.size() >= 10) {
        if (byCount.size() <= size_t(words.size())) byCount.resize(words.size() + 1);
        byCount[words.size()].push_back(id);
    }
}

void TitleKeyIndex::Side::candidates(const PreparedWords& name, std::vector<qsizetype>& out) const {
    out = always;
    const QStringList& words = name.words();
    const qsizetype nb = words.size(), jb = name.joinedSize();
    if (nb > 0 && jb > 0) {
        // The words the name shares with each key, a word the name holds twice counting twice
        // (two are enough).
        std::vector<quint8> shared(keys.size(), 0);
        std::vector<qsizetype> touched;
        for (qsizetype i = 0; i < nb; ++i) {
            if (words.indexOf(words[i]) < i) continue;
            const auto found = byWord.constFind(words[i]);
            if (found == byWord.cend()) continue;
            const int times = int(words.count(words[i]));
            for (qsizetype id : *found) {
                if (shared[id] == 0) touched.push_back(id);
                shared[id] = quint8(std::min(2, shared[id] + times));
            }
        }
        for (qsizetype id : touched) {
            const Key& k = keys[id];
            if ((k.words == 1 && nb == 1) || (k.words > 1 && nb > 1 && shared[id] >= 2)) out.push_back(k.at);
        }
        // (a joined text within another has no character or pair mark that the other lacks)
        if (nb > 1 && jb >= 10 && size_t(nb) < byCount.size()) {
            const quint64 chars = name.chars(), pairs = pairMarks(name.joined());
            const auto within = [](quint64 inner, quint64 outer) { return (inner & ~outer) == 0; };
            for (qsizetype id : byCount[nb]) {
                const Key& k = keys[id];
                if ((k.joined <= jb && within(k.chars, chars) && within(k.pairs, pairs)) ||
                    (jb <= k.joined && within(chars, k.chars) && within(pairs, k.pairs)))
                    out.push_back(k.at);
            }
        }
        if (const auto found = byJoined.constFind(name.joined().toString()); found != byJoined.cend())
            for (qsizetype id : *found) {
                const Key& k = keys[id];
                if (!(k.words > 1 && nb > 1) && !(k.words == 1 && nb == 1)) out.push_back(k.at);
            }
    }
    if (out.size() < 64) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return;
    }
    // (many: put in order by the list's positions)
    std::vector<char> taken(listSize, 0);
    for (const qsizetype at : out)
        taken[size_t(at)] = 1;
    out.clear();
    for (size_t at = 0; at < listSize; ++at)
        if (taken[at]) out.push_back(qsizetype(at));
}

TitleKeyIndex::TitleKeyIndex(const Entries& entries) : list_(&entries), keyChanges_(TitleKeyChanges::now()) {
    names_.listSize = synonyms_.listSize = entries.size();
    order_.reserve(entries.size());
    std::unordered_map<size_t, const TAnime*> firstWithFolded;
    for (size_t at = 0; at < entries.size(); ++at) {
        const TAnime& e = *entries[at];
        order_.push_back(&e);
        if (e.process_name_4chars_delimited.isEmpty()) names_.always.push_back(qsizetype(at));
        else names_.add(qsizetype(at), e.process_name_4chars_delimited);
        for (const size_t k : e.titleFacts().foldedKeys()) {
            const auto [first, fresh] = firstWithFolded.emplace(k, &e);
            if (!fresh && first->second != &e) sharedFolded_.insert(k);
        }
        // (a base of the words before a subtitle names no single entry: "Show IV: One" and "Show
        // IV: Two" are both "show" at season 4)
        for (const SeasonPosition& p : e.titleFacts().positions()) {
            if ((p.season > 1 || p.part > 1) && !p.leadingWords) positions_[p.key].push_back({qsizetype(at), p});
            for (const int n : {p.season, p.part})
                if (n >= 0 && size_t(n) < numbers_.size()) numbers_.set(size_t(n));
        }
        noteEndingNumbers(e.process_name_CleanW);
        for (const QString& key : e.process_series_synonym_CleanW)
            noteEndingNumbers(key);
        if (e.show_title.startsWith(u'[') || std::any_of(e.series_synonym.begin(), e.series_synonym.end(),
                                                          [](const QString& t) { return t.startsWith(u'['); }))
            tagged_.push_back(qsizetype(at));
        const QList<QStringList>& synonymWords = e.process_series_synonym_4chars_delimited;
        for (qsizetype i = 0; i < e.process_series_synonym_4chars.size(); ++i) {
            if (i >= synonymWords.size() || synonymWords[i].isEmpty()) synonyms_.always.push_back(qsizetype(at));
            else synonyms_.add(qsizetype(at), synonymWords[i]);
        }
    }
}

void TitleKeyIndex::noteEndingNumbers(QStringView key) {
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (!key[i].isDigit() || (i + 1 < key.size() && key[i + 1].isDigit())) continue;
        // (the run of digits ending at i, when a word ends there)
        if (i + 1 < key.size() && key[i + 1].isLetterOrNumber()) continue;
        qsizetype start = i;
        while (start > 0 && key[start - 1].isDigit())
            --start;
        if (i - start < 3) numbers_.set(size_t(key.mid(start, i + 1 - start).toInt()));
    }
}

bool TitleKeyIndex::describes(const Entries& entries) const {
    // (a list's owning pointers hold nothing but the entries' addresses: the two orders are
    // compared as bytes, a round's check of a list of thousands in a few thousand instructions)
    static_assert(sizeof(Entries::value_type) == sizeof(const TAnime*));
    return list_ == &entries && entries.size() == order_.size() && keyChanges_ == TitleKeyChanges::now() &&
           (order_.empty() || std::memcmp(static_cast<const void*>(entries.data()), order_.data(),
                                          order_.size() * sizeof(const TAnime*)) == 0);
}

std::shared_ptr<const TitleKeyIndex> TitleKeyIndex::of(const Entries& entries) {
    // (the lists a session matches against: the anime list, its hidden entries, a test's lists)
    static QMutex lock;
    static std::array<std::shared_ptr<const TitleKeyIndex>, 4> made;
    static size_t next = 0;
    const QMutexLocker locked(&lock);
    for (auto& index : made) {
        if (!index || index->list_ != &entries) continue;
        if (!index->describes(entries)) index = std::make_shared<const TitleKeyIndex>(entries);
        return index;
    }
    auto& slot = made[next];
    next = (next + 1) % made.size();
    slot = std::make_shared<const TitleKeyIndex>(entries);
    return slot;
}
