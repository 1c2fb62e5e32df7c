/*
 * Reads where a title stands among its show's seasons and parts, and answers the matcher's
 * questions that follow from it. SeasonPositionsOf splits a title into words, takes out the words
 * that number a season or part, and keys what is left by its text and hash. The TitleMatcher
 * methods group the list's entries whose titles share a base and key, then walk their positions in
 * order. They walk (season, part+1) first and then (season+1, 1), adding up episode counts to map
 * an episode number onto an entry. Each of them reads `entries_` and the positions kept in each
 * entry's title facts.
 */
#include "playback/SeasonPositions.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "listservice/TAnimeObject.h"
#include "playback/ReleaseParser.h"
#include "playback/TitleKeyIndex.h"
#include "playback/TitleFacts.h"
#include "playback/TitleMatcher.h"
#include "playback/TitleTraits.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

QList<SeasonPosition> SeasonPositionsOf(const QString& title) {
    // words of letters and digits, with the marks that end them ("gintama'", "gintama."), written
    // one after the other into one text that is never longer than the title (views of it: a long
    // title costs no copy a word)
    QList<QStringView> words;
    const QString t = lowerCased(title);
    // The words below are views into this buffer, so it is sized once and never grown. Each
    // character of the title is written at most once, so the buffer can never overflow and the
    // views stay valid.
    QString written(t.size(), Qt::Uninitialized);
    QChar* const text = written.data();
    qsizetype end = 0;
    const auto apostrophe = [](QChar c) { return c == u'\'' || c == QChar(0x2019); };
    for (qsizetype i = 0; i < t.size();) {
        if (!t[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = end;
        // An apostrophe followed by a letter keeps the word going but is not written, so
        // "shin'ichi" becomes "shinichi".
        while (i < t.size() && (t[i].isLetterOrNumber() || (apostrophe(t[i]) && i + 1 < t.size() && t[i + 1].isLetter()))) {
            if (!apostrophe(t[i])) text[end++] = t[i];
            ++i;
        }
        // Marks right after a word stay on it, so "gintama'" differs from "gintama". A dot counts
        // only at the end of the title or before a blank, and only after more than three
        // characters, so "gintama." keeps its dot and "vs." drops it.
        while (i < t.size() && (apostrophe(t[i]) || t[i] == QChar(0xB0) || t[i] == u'*' || t[i] == u'!' || t[i] == u'?' ||
                                t[i] == u'#' || (t[i] == u'.' && (i + 1 == t.size() || t[i + 1] == u' ') && end - start > 3)))
            text[end++] = t[i++];
        words.push_back(QStringView(text + start, end - start));
    }
    const auto joined = [](QList<QStringView>::const_iterator from, QList<QStringView>::const_iterator to) {
        QString j;
        for (auto w = from; w != to; ++w) {
            if (w != from) j += u' ';
            j += *w;
        }
        return j;
    };
    // Only one or two digits count as a number, so "2024" or "100" never reads as a season.
    const auto number = [](QStringView w) { return allDigits(w) && w.size() <= 2 ? w.toInt() : 0; };
    const auto ordinal = [&](QStringView w) {
        if (const int n = ordinalOf(w, number)) return n;
        for (int k = 0; k < 9; ++k)
            if (w == OrdinalWords[k]) return k + 2;
        return 0;
    };
    const auto roman = [](QStringView w) {
        for (int k = 0; k < 8; ++k)
            if (w == Romans[k]) return k + 2;
        return 0;
    };
    // A number glued to a head word: "season2" gives 2 and "s03" gives 3. A bare "season" or "s"
    // gives 0, because the word must be longer than its head.
    const auto glued = [&](QStringView w, QStringView head) {
        return w.size() > head.size() && w.startsWith(head) ? number(w.mid(head.size())) : 0;
    };
    SeasonPosition p;
    int seasons = 0, parts = 0;
    qsizetype firstMark = -1;
    QList<QStringView> kept;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        const QStringView next = i + 1 < words.size() ? QStringView(words[i + 1]) : QStringView();
        const qsizetype at = i;
        // A title that names a kind (other than ONA) gives no positions at all.
        if (const quint32 kind = KindOf(w); kind != 0 && kind != TitleTraits::Ona) return {};
        // Branches that read the next word as well skip it with ++i, so "season 2" is one mark and
        // neither word reaches `kept`.
        if (w == u"season" && (number(next) > 0 || roman(next) > 0)) { // "Season 2", "Season III"
            p.season = number(next) > 0 ? number(next) : roman(next), ++seasons, ++i;
        } else if (glued(w, u"season") > 0 || (i > 0 && glued(w, u"s") > 0)) {
            p.season = std::max(glued(w, u"season"), glued(w, u"s")), ++seasons;
        } else if (CjkSeasonNumber(w) > 0) {
            p.season = CjkSeasonNumber(w), ++seasons;
        } else if (CjkPartNumber(w) > 0) {
            p.part = CjkPartNumber(w), ++parts;
        } else if (ordinal(w) > 0 && next == u"season") {
            p.season = ordinal(w), ++seasons, ++i;
        } else if (ordinal(w) > 0 && (next == u"part" || next == u"cour")) {
            p.part = ordinal(w), ++parts, ++i;
        } else if ((w == u"part" || w == u"cour") && (number(next) > 0 || roman(next) > 0)) {
            p.part = number(next) > 0 ? number(next) : roman(next), ++parts, ++i;
        } else if (glued(w, u"part") > 0) {
            p.part = glued(w, u"part"), ++parts;
        } else if (i > 0 && roman(w) > 0 && (roman(w) <= 4 || i + 1 == words.size()) && words[i - 1] != u"part" &&
                   words[i - 1] != u"cour") {
            // A roman numeral after the first word reads as a season when it is at most "iv", or
            // anywhere when it is the last word. It does not count right after "part" or "cour",
            // which that branch already handles.
            p.season = roman(w), ++seasons;
        } else if (i >= 2 && i + 1 == words.size() && number(w) >= 2 && number(w) <= 20 && w.front() != u'0') {
            p.season = number(w), ++seasons;
        } else {
            kept << words[i];
            continue;
        }
        // `at` holds the index before any ++i, so firstMark is the index of the first marking word
        // itself.
        if (firstMark < 0) firstMark = at;
    }
    // A title that names two seasons or two parts is ambiguous and gives nothing.
    if (seasons > 1 || parts > 1) return {};
    p.base = joined(kept.cbegin(), kept.cend());
    p.key = qHash(p.base);
    QList<SeasonPosition> out;
    if (!p.base.isEmpty()) out << p;
    // Every word before firstMark is kept, so kept.size() > firstMark means words also follow the
    // marks. For "show season 2 arise", firstMark is 1 and kept is [show, arise], which adds base
    // "show" beside "show arise".
    if (firstMark > 0 && firstMark < kept.size()) {
        SeasonPosition before = p;
        before.base = joined(words.cbegin(), words.cbegin() + firstMark);
        before.key = qHash(before.base);
        before.leadingWords = true;
        if (before.base != p.base) out << before;
    }
    return out;
}

namespace {
// True for an entry whose episodes may continue a show's numbering: a TV or web series.
bool isSeriesEntry(const TAnime& e) {
    const quint32 kind = entryKindOf(e);
    return kind == 0 || kind == TitleTraits::Ona;
}

} // namespace

// Gives the entry and episode that an episode number past this entry's count lands on, or -1 when
// there is none or the answer is unclear. For example, a 12-episode season 1 given episode 15,
// with a 12-episode season 2 under the same base, gives season 2 and episode 3.
int TitleMatcher::ContinuedSeason(int id, int episode, int namedSeason, int& continued) const {
    const TAnime* const found = entryOf(id);
    if (!found || episode <= 0 || !isSeriesEntry(*found)) return -1;
    const auto known = [](const TAnime& e) { return e.series_episodes > 0 && !e.data_UnknownEps; };
    // Only an entry with a known count that the episode overruns can continue into another.
    if (!known(*found) || episode <= found->series_episodes) return -1;
    using Pos = std::pair<int, int>;
    // The answer of each base the entry's titles stand under, with the entries the base numbers.
    struct Answer {
        int id, episode;
        std::set<const TAnime*> numbered;
    };
    std::vector<Answer> answers;
    bool conflict = false;
    QStringList bases;
    for (const SeasonPosition& mine : found->titleFacts().positions()) {
        if (bases.contains(mine.base)) continue;
        bases << mine.base;
        // the entries the base numbers at each position
        std::map<Pos, std::vector<const TAnime*>> at;
        for (const auto& p : *entries_) {
            const TAnime& e = *p;
            for (const SeasonPosition& pos : e.titleFacts().positions()) {
                // Only series entries under the same key and base are placed. Entries with
                // series_airingstatus 3 are left out.
                if (pos.key != mine.key || pos.base != mine.base || !isSeriesEntry(e) || e.series_airingstatus == 3)
                    continue;
                std::vector<const TAnime*>& holders = at[{pos.season, pos.part}];
                if (std::find(holders.begin(), holders.end(), &e) == holders.end()) holders.push_back(&e);
            }
        }
        // Parts that split a season are counted from its first: a base whose parts start later
        // numbers something else by them (the story arcs of "Show Part 3: Subtitle")
        if (std::any_of(at.begin(), at.end(), [&](const auto& kv) {
                // A part above 1 whose previous part is missing in the same season makes this base
                // unusable for counting.
                return kv.first.second > 1 && !at.count({kv.first.first, kv.first.second - 1});
            }))
            continue;
        const Pos ownPos{mine.season, mine.part};
        // The one entry at a position that follows `after` (or, `before` set, precedes it) in time.
        const auto entryAt = [&](Pos pos, const TAnime& other, bool before) -> const TAnime* {
            const auto holders = at.find(pos);
            if (holders == at.end()) return nullptr;
            const TAnime* picked = nullptr;
            for (const TAnime* e : holders->second) {
                // With both dates valid, an entry that started on the wrong side of `other` is
                // passed over. An entry with no valid date is always a candidate.
                if (e->series_start.isValid() && other.series_start.isValid() &&
                    (before ? e->series_start > other.series_start : e->series_start < other.series_start))
                    continue;
                // A second candidate at the same position makes the answer unclear, so nullptr is
                // returned.
                if (picked) return nullptr;
                picked = e;
            }
            return picked;
        };
        // the next position: the season's next part, else the next season's first
        const auto next = [&](Pos pos) -> std::optional<Pos> {
            // The order here matters: the next part of the same season comes before the first part
            // of the next season.
            for (const Pos& n : {Pos{pos.first, pos.second + 1}, Pos{pos.first + 1, 1}})
                if (at.count(n)) return n;
            return std::nullopt;
        };
        std::optional<std::pair<int, int>> answer;
        const auto give = [&](const TAnime& e, int ep) {
            const std::pair<int, int> a{e.series_animedb_id, ep};
            if (answer && *answer != a) conflict = true;
            answer = a;
        };
        // counting on from an entry's end with `left` episodes still to go; a name naming a season
        // stays in its parts
        const auto countOn = [&](Pos from, const TAnime& fromEntry, int left) {
            const TAnime* previous = &fromEntry;
            for (auto pos = next(from); pos; pos = next(*pos)) {
                // When the name itself named a later season, counting stays within that season's
                // parts.
                if (namedSeason > 1 && pos->first != from.first) return;
                const TAnime* e = entryAt(*pos, *previous, false);
                if (!e) return;
                if (!known(*e)) {
                    // An entry with an unknown count can take the rest only as the last position.
                    // In any other place the count past it cannot be told.
                    if (!next(*pos)) give(*e, left); // the show's last season, still airing
                    return;
                }
                if (left <= e->series_episodes) {
                    give(*e, left);
                    return;
                }
                left -= e->series_episodes;
                previous = e;
            }
        };
        // First reading: the episode numbers on past this entry's own end.
        countOn(ownPos, *found, episode - found->series_episodes);
        // counted from the show's first episode: the episodes of the seasons before it
        if (ownPos != Pos{1, 1}) {
            // Second reading: the episode counts from the show's first episode. The entries before
            // this one are summed, each taken as one that started no later than `found`.
            int before = 0;
            auto pos = std::optional<Pos>(Pos{1, 1});
            for (; pos && *pos != ownPos; pos = next(*pos)) {
                const TAnime* e = entryAt(*pos, *found, true);
                if (!e || !known(*e)) break;
                before += e->series_episodes;
            }
            // The walk must reach ownPos with every earlier count known. Otherwise `before` is
            // incomplete and this reading gives nothing.
            if (pos && *pos == ownPos && episode > before) {
                if (episode - before <= found->series_episodes)
                    give(*found, episode - before);
                else
                    countOn(ownPos, *found, episode - before - found->series_episodes);
            }
        }
        if (answer) {
            Answer a{answer->first, answer->second, {}};
            // `numbered` collects every entry placed under this base, so answers from different
            // bases can be compared.
            for (const auto& [pos, holders] : at)
                a.numbered.insert(holders.begin(), holders.end());
            answers.push_back(std::move(a));
        }
    }
    if (answers.empty() || conflict) return -1;
    // Bases that tell two answers: the one whose base numbers every entry the others number (a
    // base missing a part counts past it).
    const Answer* picked = nullptr;
    for (const Answer& a : answers) {
        // An answer is agreed when every other answer either matches it or numbers only entries
        // this base also numbers. std::includes works here because std::set keeps its pointers
        // sorted.
        const bool agreed = std::all_of(answers.begin(), answers.end(), [&](const Answer& b) {
            return (b.id == a.id && b.episode == a.episode) ||
                   std::includes(a.numbered.begin(), a.numbered.end(), b.numbered.begin(), b.numbered.end());
        });
        if (!agreed) continue;
        // Two agreed answers that differ leave the episode unclear.
        if (picked && (picked->id != a.id || picked->episode != a.episode)) return -1;
        picked = &a;
    }
    if (!picked) return -1;
    continued = picked->episode;
    return picked->id;
}

namespace {
bool startedWithin(const TAnime& e, int year) {
    // A start up to 45 days either side of the year counts. Without a valid date, apiSeasonYear
    // has to match exactly.
    return e.series_start.isValid() ? e.series_start >= QDate(year, 1, 1).addDays(-45) &&
                                          e.series_start <= QDate(year, 12, 31).addDays(45)
                                    : e.apiSeasonYear == year;
}

} // namespace

bool TitleMatcher::HoldsSeriesOfYear(int year) const {
    return entries_ && std::any_of(entries_->begin(), entries_->end(), [&](const auto& p) { return startedWithin(*p, year); });
}

// True when one of the entry's titles names season 2 or later, and another entry under the same
// key and base with a lower season started within `year`.
bool TitleMatcher::LaterSeasonOfSeriesOf(int id, int year) const {
    const TAnime* const found = entryOf(id);
    if (!found) return false;
    for (const SeasonPosition& own : found->titleFacts().positions()) {
        if (own.season < 2) continue;
        for (const auto& p : *entries_) {
            const TAnime& e = *p;
            if (&e == found || !startedWithin(e, year)) continue;
            for (const SeasonPosition& pos : e.titleFacts().positions())
                if (pos.key == own.key && pos.base == own.base && pos.season < own.season) return true;
        }
    }
    return false;
}

// Reads `episode` as counted from the start of the season for a part-2-or-later title. It
// subtracts the episodes of the season's earlier parts. Example: part 1 with 12 episodes and
// episode 15 gives own = 3.
int TitleMatcher::CountedFromSeasonStart(int id, int episode, int& own) const {
    const TAnime* const found = entryOf(id);
    if (!found || episode <= 0 || !isSeriesEntry(*found)) return -1;
    const auto known = [](const TAnime& e) { return e.series_episodes > 0 && !e.data_UnknownEps; };
    std::optional<int> answer;
    for (const SeasonPosition& mine : found->titleFacts().positions()) {
        if (mine.part < 2) continue;
        // the episodes of the season's earlier parts, each listed once with its count: the
        // entry of each earlier part, found in one walk (`found` where two entries hold a part)
        std::vector<std::pair<int, const TAnime*>> holders; // by part
        for (const auto& p : *entries_) {
            const TAnime& e = *p;
            if (&e == found) continue;
            for (const SeasonPosition& pos : e.titleFacts().positions()) {
                if (pos.key != mine.key || pos.season != mine.season || pos.part < 1 || pos.part >= mine.part ||
                    pos.base != mine.base)
                    continue;
                // One disqualifying entry stops reading that entry's other positions. The part it
                // would have held stays empty, so the count fails below.
                if (!isSeriesEntry(e) || e.series_airingstatus == 3) break;
                const auto held = std::find_if(holders.begin(), holders.end(),
                                               [&](const auto& h) { return h.first == pos.part; });
                // A part held by two different entries is marked with `found`, and the loop below
                // then treats that part as uncounted.
                if (held == holders.end()) holders.emplace_back(pos.part, &e);
                else if (held->second != &e) held->second = found; // two entries: the count is not told
            }
        }
        int before = 0;
        bool counted = true;
        for (int part = 1; part < mine.part && counted; ++part) {
            const auto held = std::find_if(holders.begin(), holders.end(),
                                           [&](const auto& h) { return h.first == part; });
            // Every earlier part must have exactly one holder with a known count, or this position
            // is skipped.
            counted = held != holders.end() && held->second != found && known(*held->second);
            if (counted) before += held->second->series_episodes;
        }
        if (!counted || episode <= before) continue;
        const int ep = episode - before;
        // A result beyond this entry's own known count cannot be one of its episodes.
        if (known(*found) && ep > found->series_episodes) continue;
        if (answer && *answer != ep) return -1;
        answer = ep;
    }
    if (!answer) return -1;
    own = *answer;
    return id;
}

bool TitleMatcher::HoldsLaterSeasonOf(int id, const QString& name) const {
    if (!entries_) return false;
    // the first seasons the name's words and the entry's titles stand at
    QList<SeasonPosition> firsts = SeasonPositionsOf(name);
    // The name's positions and the entry's title positions are tried together. Any one of them at
    // season 1, part 1 can point to a later season.
    if (const TAnime* found = entryOf(id)) firsts += found->titleFacts().positions();
    const TitleKeyIndex& index = keyIndex();
    return std::any_of(firsts.begin(), firsts.end(), [&](const SeasonPosition& first) {
        // Positions from the words before a subtitle are skipped, along with any position that is
        // not season 1, part 1.
        if (first.season != 1 || first.part != 1 || first.leadingWords) return false;
        const auto later = index.laterSeasonsOf(first);
        return std::any_of(later.begin(), later.end(), [&](const TitleKeyIndex::PlacedPosition* placed) {
            // `placed->at` indexes `entries_`, and only a series entry counts as a later season.
            return isSeriesEntry(*(*entries_)[size_t(placed->at)]);
        });
    });
}
