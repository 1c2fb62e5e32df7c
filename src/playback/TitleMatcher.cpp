#include "playback/TitleMatcher.h"

#include <QDate>

#include <algorithm>
#include <optional>

#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/Settings.h"
#include "listservice/TAnimeObject.h"
#include "playback/MalTagId.h"
#include "playback/TitleComparison.h"
#include "playback/ReleaseParser.h"
#include "playback/SeasonPositions.h"
#include "playback/SeasonSpellings.h"
#include "playback/TitleFacts.h"
#include "playback/TitleKeyIndex.h"
#include "playback/TitleWordRules.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

MatchStatusFilters MatchStatusFilters::fromSettings() {
    return {PlgOpt_Recognition_CheckWatching, PlgOpt_Recognition_CheckOnHold, PlgOpt_Recognition_CheckPtw,
            PlgOpt_Recognition_CheckCompleted};
}

bool TitleMatcher::passesStatus(const TAnime& e) const {
    switch (e.my_status) {
    case 1:
        return filters_.Watching;
    case 2:
        return filters_.Completed;
    case 3:
        return filters_.OnHold;
    case 6:
        return filters_.PlanToWatch;
    default:
        return true;
    }
}

namespace {
// True when a title of the entry holds the year as a word of its own ("Shinjuku 1999"): a name
// giving that year names the title, not when the show started.
bool titleHoldsYear(const TAnime& e, int year) {
    if (e.titleFacts().years().contains(year)) return true;
    if (e.pd_NameOverride.isEmpty()) return false;
    // (a name the user gave the entry)
    const QString y = QString::number(year);
    for (QStringView w : QStringView(e.process_name_CleanW).tokenize(u' ', Qt::SkipEmptyParts))
        if (w == y) return true;
    return false;
}

// True when `name` holds a "2" after a blank, or after an "s" or "S" that follows one: the
// spellings NextSeasonVariant rewrites (" 2nd", " s2", " 2nd season", " season 2") all do.
bool mayNameSecondSeason(QStringView name) {
    for (qsizetype i = name.indexOf(u'2', 1); i >= 0; i = name.indexOf(u'2', i + 1)) {
        const QChar before = name[i - 1];
        if (before == u' ' || ((before == u's' || before == u'S') && i >= 2 && name[i - 2] == u' ')) return true;
    }
    return false;
}

} // namespace

const std::vector<const TAnime*>& TitleMatcher::range(const Args& a) const {
    return rangeSlot(a).entries;
}

const TitleMatcher::RangeSlot& TitleMatcher::rangeSlot(const Args& a) const {
    // (the round's year is a filter of the range as well: the walks of a round share it)
    const RangeKey key = std::make_tuple(a.MaxEps, a.Limit1Ep, a.FolderMode, a.SingleIDCheck, a.SID,
                                         roundYear_.value_or(0), roundYearOnward_, yearTitlesOnly_, roundKinds_);
    for (const RangeSlot& slot : ranges_)
        if (slot.key == key) return slot;
    RangeSlot& slot = ranges_[nextRange_];
    nextRange_ = (nextRange_ + 1) % ranges_.size();
    std::vector<const TAnime*>& range_ = slot.entries;
    range_.clear();
    slot.inRange.assign(entries_->size(), 0);
    if (!a.SingleIDCheck && !yearTitlesOnly_) range_.reserve(entries_->size());
    const bool kindsNamed = roundKinds_ != 0;
    for (size_t at = 0; at < entries_->size(); ++at) {
        const TAnime& e = *(*entries_)[at];
        if (a.SingleIDCheck && e.series_animedb_id != a.SID) continue;
        if (yearTitlesOnly_ && !titleHoldsYear(e, roundYear_.value_or(0))) continue;
        if (!a.FolderMode) {
            if (!passesStatus(e) || e.series_airingstatus == 3) continue;
            // (a name without an episode names a film, though the list may count a film's parts)
            if (a.Limit1Ep && e.series_episodes != 1 &&
                entryKindOf(e) != TitleTraits::Movie)
                continue;
            // (a count the list does not know excludes no count the name gives: "[01 of 24]")
            if (a.MaxEps > -1 && e.series_episodes != a.MaxEps && e.series_episodes > 0 && !e.data_UnknownEps)
                continue;
        }
        if (startedInAnotherYear(e) || (kindsNamed && !ofRoundKind(e))) continue;
        range_.push_back(&e);
        slot.inRange[at] = 1;
        if (a.SingleIDCheck) break; // ids are unique: the one entry in range was found
    }
    slot.key = key;
    return slot;
}

const TitleKeyIndex& TitleMatcher::keyIndex() const {
    if (!keyIndex_) keyIndex_ = TitleKeyIndex::of(*entries_);
    return *keyIndex_;
}

struct TitleMatcher::NameReading {
    QString name;
    // The name lower-cased, and that reduced as the blank-free matchers compare it: every matcher
    // of a round reads them, and a long name costs much to make them.
    std::optional<QString> lower, reduced;
    const QString& lowered() {
        if (!lower) lower = lowerCased(name);
        return *lower;
    }
    const QString& reducedLower() {
        if (!reduced) reduced = reducedTitle(lowered());
        return *reduced;
    }
    std::optional<QList<SeasonPosition>> positions; // SeasonPositionsOf the name
    // The spellings walkVariants tries: the name lower-cased, its later season spellings (with the
    // name without its years and that one's spellings, or not), and the length of their common start.
    struct Variants {
        QString given;
        std::vector<QString> later;
        qsizetype common = 0;
    };
    std::optional<Variants> variants[2]; // [with the yearless spellings]
    // The name as the word comparison reads it: its long words (none when it is too short for
    // the comparison), and all its words and traits, lower-cased.
    struct Words {
        QString words;
        QStringList list;
        std::optional<PreparedWords> prepared;
        QString lower;
        std::optional<TitleTraits> traits;
        std::optional<QList<QStringView>> all;
    };
    std::optional<Words> words;
};

std::shared_ptr<TitleMatcher::NameReading> TitleMatcher::readingOf(const QString& name) const {
    if (!reading_ || reading_->name != name) {
        reading_ = std::make_shared<NameReading>();
        reading_->name = name;
    }
    return reading_;
}

qsizetype TitleMatcher::longestShownTitle() const {
    if (longestShown_ < 0) {
        longestShown_ = 0;
        if (entries_)
            for (const auto& e : *entries_)
                longestShown_ = std::max(longestShown_, (e->pd_NameOverride.isEmpty() ? e->show_title : e->pd_NameOverride).size());
    }
    return longestShown_;
}

const TAnime* TitleMatcher::entryOf(int id) const {
    if (id <= 0 || !entries_) return nullptr;
    const auto found = std::find_if(entries_->begin(), entries_->end(),
                                    [id](const auto& p) { return p->series_animedb_id == id; });
    return found != entries_->end() ? found->get() : nullptr;
}

bool TitleMatcher::mayTakeInstead(const TAnime& e) const {
    return passesStatus(e) && e.series_airingstatus != 3 && !startedInAnotherYear(e) && ofRoundKind(e);
}

bool TitleMatcher::ofRoundKind(const TAnime& e) const {
    if (roundKinds_ == 0 || e.series_type <= 0) return true; // (no kind named, or the entry's unknown)
    const quint32 kind = entryKindOf(e);
    if (kind == 0 ? (roundKinds_ & TvSeries) != 0 : (kind & roundKinds_) != 0) return true;
    // (a title naming a kind named: "Show OVA" listed as a special, "[OVA] Show" as a series)
    const QList<TitleTraits>& titles = e.titleFacts().keyTraits();
    return std::any_of(titles.begin(), titles.end(), [&](const TitleTraits& t) { return (t.kinds & roundKinds_) != 0; });
}

bool TitleMatcher::startedInAnotherYear(const TAnime& e) const {
    const int year = roundYear_.value_or(0);
    if (year == 0) return false;
    // A show that started within a few weeks of the year's bounds may be dated by either year; a
    // show of the year before or after is another series of the title ("Berserk (2017)" is not the
    // series of 2016). (The titles are read only for an entry that started away from the year.)
    // (looking at later seasons, only an entry known to have started after the year is one)
    // (the bounds as days, made once for the year)
    if (yearBoundsOf_ != year) {
        yearBoundsOf_ = year;
        yearFirstDay_ = QDate(year, 1, 1).addDays(-45).toJulianDay();
        yearLastDay_ = QDate(year, 12, 31).addDays(45).toJulianDay();
    }
    const qint64 start = e.series_start.isValid() ? e.series_start.toJulianDay() : 0;
    if (roundYearOnward_) return !(start != 0 ? start > yearLastDay_ : e.apiSeasonYear > year);
    const bool away = start != 0 ? start < yearFirstDay_ || start > yearLastDay_
                                 : e.apiSeasonYear > 0 && e.apiSeasonYear != year;
    return away && !titleHoldsYear(e, year);
}

TitleTraits TitleMatcher::keyTraitsFor(TitleTraits key, const TAnime& e, const TitleTraits& name) const {
    key = withEntryKind(std::move(key), e, name.kinds);
    // A year the title holds that dates the series ("Show (2011)", started then) may be missing
    // from a name that gives none; a title's other numbers may not ("SAC_2045", of 2020).
    const int started = e.series_start.isValid() ? e.series_start.year() : e.apiSeasonYear;
    if (started > 0 && roundYear_.value_or(0) == 0 &&
        std::none_of(name.numbers.begin(), name.numbers.end(), isYearNumber))
        key.numbers.removeIf([&](const QString& n) { return isYearNumber(n) && std::abs(n.toInt() - started) <= 1; });
    return key;
}

template <class Visit> void TitleMatcher::walk(const Args& a, Visit&& visit) const {
    for (const TAnime* e : range(a)) {
        if (visit(*e)) return;
    }
}

bool TitleMatcher::excludesEpisode(const TAnime& e, const Args& a) {
    return a.NPepcheck != -1 && a.NPepcheck > e.series_episodes && !e.data_UnknownEps;
}

int TitleMatcher::resultFor(const TAnime& e, const Args& a) const {
    if (a.TTepcheck != -1 && e.my_watched_episodes >= a.TTepcheck) return -2;
    if (excludesEpisode(e, a)) {
        outOfRange_ = true;
        outOfRangeId_ = e.series_animedb_id;
        return -1;
    }
    return e.series_animedb_id;
}

template <class Prepare, class PreparePrefix>
int TitleMatcher::walkVariants(const QString& name, const Args& a, Prepare&& prepare,
                               PreparePrefix&& preparePrefix) const {
    outOfRange_ = false;
    if (name.isEmpty() || a.NPepcheck == 0 || !entries_) return -1;
    // (the spellings are the same for every matcher of a round: made once for the name)
    const std::shared_ptr<NameReading> reading = readingOf(name);
    std::optional<NameReading::Variants>& made = reading->variants[roundYear_ ? 0 : 1];
    if (!made) {
        NameReading::Variants& v = made.emplace();
        v.given = reading->lowered();
        const QString& given = v.given;
        std::vector<QString>& later = v.later;
        // The later spellings of the chain (five in all; the bound only guards against a name that
        // keeps rewriting), and the text they all start with. (Every spelling the chain rewrites
        // holds a " 2" or an " s2": a name without one is not read for them.)
        for (QString variant = given; later.size() < 15 && mayNameSecondSeason(given);) {
            const QString before = variant;
            if (!NextSeasonVariant(variant) || variant == before) break;
            later.push_back(variant);
        }
        // The season the name names in every other spelling; then, since a year the name holds
        // ("show 2019 s2") may be missing from the list's title, the name without it and its season
        // spellings (a recognition round tries those after every matcher instead).
        addSeasonSpellings(given, later);
        if (!roundYear_) {
            if (const QString yearless = withoutYears(given); !yearless.isEmpty()) {
                if (std::find(later.begin(), later.end(), yearless) == later.end()) later.push_back(yearless);
                addSeasonSpellings(yearless, later);
            }
        }
        if (!later.empty()) {
            QStringView common = later.front();
            for (const QString& l : later) {
                qsizetype n = 0;
                while (n < common.size() && n < l.size() && common[n] == l[n])
                    ++n;
                common.truncate(n);
            }
            v.common = common.size();
        }
    }
    const QString& given = made->given;
    const std::vector<QString>& later = made->later;
    const QStringView common = later.empty() ? QStringView() : QStringView(later.front()).left(made->common);
    // The name as given walks the whole list. An entry that no later spelling can match (its key
    // does not start as they all start) is dropped on the way: the later spellings walk only the
    // rest, in list order, each in turn, so the answer is the one a walk per spelling gives.
    // Every entry a spelling matches has the same key: they are told apart by sameKeyChoice, never
    // by their order in the list.
    std::vector<const TAnime*> candidates, hits;
    {
        const auto matches = prepare(given, 0);
        const auto mayMatchLater = preparePrefix(common);
        walk(a, [&](const TAnime& e) {
            if (matches(e)) {
                hits.push_back(&e);
                // (an entry no other can share a key with is the only hit)
                return hits.size() == 1 && !keyIndex().mayShareKey(e);
            }
            if (hits.empty() && !later.empty() && mayMatchLater(e)) candidates.push_back(&e);
            return false;
        });
    }
    if (!hits.empty()) return sameKeyChoice(hits, name, a);
    for (size_t i = 0; i < later.size() && !candidates.empty(); ++i) {
        const auto matches = prepare(later[i], int(i) + 1);
        for (const TAnime* e : candidates)
            if (matches(*e)) {
                hits.push_back(e);
                if (hits.size() == 1 && !keyIndex().mayShareKey(*e)) break;
            }
        if (!hits.empty()) return sameKeyChoice(hits, name, a);
    }
    return -1;
}

namespace {
// True when a title or synonym of the entry (`cleaned`: cleaned as names are) is `name` as it is
// written, capitals and all.
bool spelledAs(const TAnime& e, const QString& name, bool cleaned) {
    const auto same = [&](const QString& t) { return (cleaned ? CleanTitleChars(t) : t) == name; };
    return same(e.show_title) || std::any_of(e.series_synonym.begin(), e.series_synonym.end(), same);
}

// The length of the entry's longest title or synonym that the media text holds as it is written,
// capitals and marks included, standing apart from the words around it; 0 when it holds none. A
// title the text goes on to mark ("Title ♪♪" for a listed "Title") does not count: the
// text spells another title.
qsizetype longestTitleHeld(const TAnime& e, const QString& text) {
    const auto heldAlone = [&text](const QString& t) {
        if (t.isEmpty()) return false;
        for (qsizetype i = text.indexOf(t); i >= 0; i = text.indexOf(t, i + 1)) {
            if (i > 0 && text[i - 1].isLetterOrNumber()) continue;
            qsizetype k = i + t.size();
            if (k < text.size() && text[k].isLetterOrNumber()) continue;
            while (k < text.size() && text[k] == u' ')
                ++k;
            if (k < text.size() && IsTitleMark(text[k])) continue;
            return true;
        }
        return false;
    };
    qsizetype longest = heldAlone(e.show_title) ? e.show_title.size() : 0;
    for (const QString& s : e.series_synonym)
        if (s.size() > longest && heldAlone(s)) longest = s.size();
    return longest;
}
} // namespace

int TitleMatcher::sameKeyChoice(std::vector<const TAnime*> hits, const QString& name, const Args& a) const {
    // (the entries an episode narrows them to, when it narrows them at all)
    const auto narrow = [&hits](auto&& keep) {
        std::vector<const TAnime*> kept;
        std::copy_if(hits.begin(), hits.end(), std::back_inserter(kept), keep);
        if (!kept.empty()) hits = std::move(kept);
    };
    if (hits.size() > 1 && roundYear_.value_or(0) > 0) {
        // the year the name gives: an entry known to have started then, or whose title holds it
        const int year = *roundYear_;
        narrow([&](const TAnime* e) {
            const bool started = e->series_start.isValid() ? e->series_start.year() == year : e->apiSeasonYear == year;
            return started || e->titleFacts().years().contains(year);
        });
    }
    // the count that can hold the episode
    if (hits.size() > 1) narrow([&](const TAnime* e) { return !excludesEpisode(*e, a); });
    // the longest title the media text spells as it stands ("Title:" beside "Title" when the text
    // writes "Title:"), where a round has the text
    if (hits.size() > 1 && !roundMedia_.isEmpty()) {
        std::vector<qsizetype> held;
        for (const TAnime* e : hits)
            held.push_back(longestTitleHeld(*e, roundMedia_));
        const qsizetype most = *std::max_element(held.begin(), held.end());
        if (most > 0) {
            std::vector<const TAnime*> kept;
            for (size_t i = 0; i < hits.size(); ++i)
                if (held[i] == most) kept.push_back(hits[i]);
            hits = std::move(kept);
        }
    }
    // the name's own spelling: a title as the name writes it, then as the name cleaned of marks
    // writes it, capitals and all
    if (hits.size() > 1) narrow([&](const TAnime* e) { return spelledAs(*e, name, false); });
    if (hits.size() > 1) {
        const QString cleanName = CleanTitleChars(name);
        narrow([&](const TAnime* e) { return spelledAs(*e, cleanName, true); });
    }
    if (hits.size() == 1) return resultFor(*hits.front(), a);
    // the marks of the text on the title's words ("Gintama'" beside "Gintama"): the entry they
    // name from whichever entry of the key they start
    const QString& text = roundMedia_.isEmpty() ? name : roundMedia_;
    if (hits.size() > 1) narrow([&](const TAnime* e) { return MarkedAsTitled(*e, text); });
    if (hits.size() == 1) return resultFor(*hits.front(), a);
    if (const TAnime* plainest = PlainestMarked(hits, text)) return resultFor(*plainest, a);
    std::optional<int> marked;
    for (const TAnime* e : hits) {
        const int told = TellApartByMarks(e->series_animedb_id, text, std::max(a.NPepcheck, 0));
        if (marked && *marked != told) {
            marked.reset();
            break;
        }
        marked = told;
    }
    if (marked && *marked > 0)
        if (const TAnime* e = entryOf(*marked)) return resultFor(*e, a);
    // Nothing tells them apart, or the text's marks are none of theirs: the name is none of them.
    outOfRange_ = false;
    return -1;
}

int TitleMatcher::MatchID(const QString& name, int episodeCheck, int& tagEpisode) const {
    if (name.isEmpty() || episodeCheck == 0) return -1;
    NameEpSet tag;
    ParseMalTagId(name, tag);
    if (tag.Ep == QLatin1String("-1")) return -1;
    if (!entries_) return -2;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        if (!passesStatus(e) || e.series_airingstatus == 3 || e.series_animedb_id != tag.AnimeID) continue;
        if (episodeCheck != -1 && e.my_watched_episodes >= episodeCheck) return -2;
        tagEpisode = strToIntDef(tag.Ep, 0);
        return tag.AnimeID;
    }
    return -2;
}

int TitleMatcher::matchPosition(bool synonyms, const QString& name, const Args& a) const {
    if (name.isEmpty() || a.NPepcheck == 0 || !entries_) return -1;
    outOfRange_ = false;
    // (a name naming a later season or part holds a word starting with "s" and a digit, or
    // "season", "part" or "cour"; most names hold none)
    bool marked = false;
    const char16_t* const d = QStringView(name).utf16();
    for (qsizetype i = 0; i + 1 < name.size() && !marked; ++i) {
        if (i > 0 && d[i - 1] != u' ') continue;
        const char16_t c = foldAsciiLetter(d[i]);
        const auto wordIs = [&](QStringView w) { return QStringView(name).mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0; };
        marked = (c == u's' && (name[i + 1].isDigit() || wordIs(u"season"))) ||
                 ((c == u'p' || c == u'c') && (wordIs(u"part") || wordIs(u"cour")));
    }
    if (!marked) return -1;
    const std::shared_ptr<NameReading> reading = readingOf(name);
    if (!reading->positions) reading->positions = SeasonPositionsOf(name);
    const QList<SeasonPosition>& positions = *reading->positions;
    if (positions.isEmpty() || (positions.front().season < 2 && positions.front().part < 2)) return -1;
    const RangeSlot& slot = rangeSlot(a);
    std::vector<qsizetype> at; // the entries' places in the list
    for (const TitleKeyIndex::PlacedPosition* placed : keyIndex().samePosition(positions.front()))
        if ((placed->position.title > 0) == synonyms && slot.inRange[size_t(placed->at)]) at.push_back(placed->at);
    if (at.empty()) return -1;
    // (each entry once, in list order, as a walk finds them)
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<const TAnime*> hits;
    for (const qsizetype i : at)
        hits.push_back((*entries_)[size_t(i)].get());
    return sameKeyChoice(hits, name, a);
}

int TitleMatcher::Match1(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    // (a later season or part is looked up by its numbers first: the other spellings of the name
    // walk the list)
    if (const int id = matchPosition(false, name, a); id != -1 || outOfRange_) return id;
    return walkVariants(
        name, a, [](const QString& n, int) { return [&n](const TAnime& e) { return e.process_name_CleanW == n; }; },
        [](QStringView p) { return [p](const TAnime& e) { return startsWithText(e.process_name_CleanW, p); }; });
}

int TitleMatcher::Match2(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    if (const int id = matchPosition(true, name, a); id != -1 || outOfRange_) return id;
    // Entries whose synonym keys were not built from all their synonyms. The boxes are shown
    // after the walk: a modal box runs the event loop, which must not happen over the range.
    QStringList mismatched;
    const int result = walkVariants(name, a, [&mismatched](const QString& n, int) {
        return [&n, &mismatched](const TAnime& e) {
            if (!e.data_hassynonym) return false;
            if (e.series_synonym.size() != e.process_series_synonym_CleanW.size() &&
                !mismatched.contains(e.show_title))
                mismatched << e.show_title;
            const qsizetype n2 = std::min(e.series_synonym.size(), e.process_series_synonym_CleanW.size());
            for (qsizetype i = 0; i < n2; ++i)
                if (e.process_series_synonym_CleanW[i] == n) return true;
            return false;
        };
    }, [](QStringView p) {
        return [p](const TAnime& e) {
            return e.data_hassynonym &&
                   std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                               [p](const QString& syn) { return startsWithText(syn, p); });
        };
    });
    if (!mismatched.isEmpty()) {
        for (const QString& title : mismatched)
            Dialogs::message(QStringLiteral("MisMatch: ") + title, QString());
        for (RangeSlot& slot : ranges_) // the list may have changed while a box was open
            slot.key.reset();
        keyIndex_.reset();
        longestShown_ = -1;
    }
    return result;
}

int TitleMatcher::Match5(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    // The blank-free form is made once from the name as given, before the season rounds.
    outOfRange_ = false;
    const std::shared_ptr<NameReading> reading = readingOf(name);
    const QString noBlanks = WithoutBlanks(reading->reducedLower());
    if (!hasLetter(noBlanks)) return -1;
    // (the first round's spelling is the name lower-cased, already reduced)
    return walkVariants(name, a, [&noBlanks, &reading](const QString& n, int round) {
        // The blank-free comparison is the same in every round: only the first can succeed.
        return [reduced = round == 0 ? reading->reducedLower() : reducedTitle(n), &noBlanks, round](const TAnime& e) {
            return reducesTo(e.process_name_CleanW, reduced, false) ||
                   (round == 0 && reducesTo(e.process_name_CleanW, noBlanks, true));
        };
    }, [](QStringView p) {
        return [start = reducedTitle(p.toString())](const TAnime& e) {
            return reducedStartsWith(e.process_name_CleanW, start);
        };
    });
}

int TitleMatcher::Match6(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    outOfRange_ = false;
    const std::shared_ptr<NameReading> reading = readingOf(name);
    if (!hasLetter(reading->reducedLower())) return -1;
    return walkVariants(name, a, [&reading](const QString& n, int round) {
        return [reduced = round == 0 ? reading->reducedLower() : reducedTitle(n)](const TAnime& e) {
            return e.data_hassynonym &&
                   std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                               [&](const QString& syn) { return reducesTo(syn, reduced, false); });
        };
    }, [](QStringView p) {
        return [start = reducedTitle(p.toString())](const TAnime& e) {
            return e.data_hassynonym &&
                   std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                               [&](const QString& syn) { return reducedStartsWith(syn, start); });
        };
    });
}

int TitleMatcher::Match7(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep,
                         bool FolderMode, bool SingleIDCheck, int SID) const {
    const Args a{TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID};
    outOfRange_ = false;
    if (name.isEmpty() || NPepcheck == 0 || !entries_) return -1;
    // A name longer than every title starts none (lower-casing never shortens it): a long one is
    // not read.
    if (!FolderMode && name.size() > 256) {
        qsizetype from = 0, to = name.size();
        while (from < to && name[from] == u' ')
            ++from;
        while (to > from && name[to - 1] == u' ')
            --to;
        if (to - from > longestShownTitle()) return -1;
    }
    QString n = readingOf(name)->lowered();
    TrimBlanks(n);
    if (!n.contains(QLatin1Char(' '))) return -1;
    // The rest of the title must not add a number or a kind the name lacks ("Show" is not
    // "Show 2.5", nor "Show OVA").
    const TitleTraits traits = TitleTraitsOf(n);
    QList<QStringView> nameWords;
    for (QStringView w : QStringView(n).tokenize(u' ', Qt::SkipEmptyParts))
        nameWords.push_back(w);
    const auto traitsAgree = [&](const TAnime& e) {
        return TitleTraitsAgree(
            traits, keyTraitsFor(cachedKeyTraits(e, 0, e.process_name_CleanW, e.DisplayName()), e, traits), !roundYear_);
    };
    const TAnime* first = nullptr;
    walk(a, [&](const TAnime& e) {
        const qsizetype shown = (e.pd_NameOverride.isEmpty() ? e.show_title : e.pd_NameOverride).size();
        if (!FolderMode && n.size() > shown) return false;
        const QStringView start = QStringView(e.process_name_CleanW).left(n.size());
        if (!sameIgnoringCase(start, n)) return false;
        if (!traitsAgree(e)) return false;
        // A name that ends where a word of the title ends is a whole title, not a cut one: the
        // short words it leaves out tell a sibling ("shiro kage" is not "shiro kage re").
        const QStringView key(e.process_name_CleanW);
        if (key.size() > n.size() && key[n.size()] == u' ' &&
            !coversDistinctiveWords(nameWords, mainPartKey(e.DisplayName(), e.process_name_CleanW), true))
            return false;
        first = &e;
        return true;
    });
    if (!first) return -1;
    if (!keyIndex().mayShareKey(*first)) return resultFor(*first, a);
    // The first entry whose title the name starts, and every other of its key, wherever it stands
    // in the list and however its title is shown ("KUMO×KUMO" beside "Kumo x Kumo").
    std::vector<const TAnime*> hits;
    walk(a, [&](const TAnime& e) {
        if (&e == first || (e.process_name_CleanW == first->process_name_CleanW && traitsAgree(e))) hits.push_back(&e);
        return false;
    });
    return sameKeyChoice(hits, name, a);
}

int TitleMatcher::matchWords(bool synonyms, const QString& name, const Args& a, const QStringList* PNList,
                             const QAbstractItemView* FIDs) const {
    outOfRange_ = false;
    if (name.isEmpty() || a.NPepcheck == 0 || !entries_) return -1;
    // The name's words and their joined text, made once for the name (the titles' and the
    // synonyms' comparisons read the same), or the words given.
    const std::shared_ptr<NameReading> reading = PNList ? nullptr : readingOf(name);
    std::optional<PreparedWords> givenWords;
    NameReading::Words* own = nullptr;
    if (reading) {
        if (!reading->words) {
            NameReading::Words& w = reading->words.emplace();
            w.lower = reading->lowered();
            if (w.lower.size() >= 4) {
                w.words = w.lower;
                KeepLongWords(w.words);
                TrimRightBlanks(w.words);
            }
            if (w.words.size() >= 4) {
                // The name's words, split once: comparing them with an entry's ready word list is
                // the word comparison of the name with the entry's key.
                SplitToList(w.list, QLatin1Char(' '), w.words);
                w.prepared.emplace(w.list);
            }
        }
        own = &*reading->words;
        if (!own->prepared) return -1;
    } else {
        givenWords.emplace(*PNList);
    }
    static const QString noWords;
    const QString& words = own ? own->words : noWords;
    const QStringList& nameWords = own ? own->list : *PNList;
    const PreparedWords& preparedName = own ? *own->prepared : *givenWords;
    // The key words leave out short words, and with them numbers and kind marks ("2", "s3",
    // "iii", "2.5", "OVA"): a name must not land on another season, part or kind of its show
    // (its first season's TV series, most often). An entry is taken only when its full key and
    // the name carry the same numbers and kinds. (The name's traits and all its words are read
    // at the first key that shares its words.)
    const auto traits = [own]() -> const TitleTraits& {
        if (!own->traits) own->traits = TitleTraitsOf(own->lower);
        return *own->traits;
    };
    const auto allWords = [own]() -> const QList<QStringView>& {
        if (!own->all) {
            QList<QStringView>& all = own->all.emplace();
            for (QStringView w : QStringView(own->lower).tokenize(u' ', Qt::SkipEmptyParts))
                all.push_back(w);
        }
        return *own->all;
    };
    struct Candidate {
        int id;
        int count;
        bool excluded; // its episode count excludes the episode
        const TAnime* entry;
        QString key; // the full key that matched
    };
    std::vector<Candidate> candidates; // a fresh table for every call
    bool watched = false;
    const auto visit = [&](const TAnime& e) {
        const auto tryKey = [&](const QString& key, const QStringList& keyWords, const WordListMarks& marks,
                                const QString& fullKey, const QString& title, qsizetype titleIndex) {
            // A match by containment leaves the count as it was: it starts at 0 for every key,
            // so such a candidate never outranks one that shares words. A key shorter than four
            // characters matches nothing; the word lists are compared first, since most entries
            // fail there on the marks beside the words, without reading the key.
            qint32 count = 0;
            bool hit;
            if (PNList || !keyWords.isEmpty())
                hit = MatchWordLists(keyWords, marks, preparedName, count) && key.size() >= 4;
            else
                hit = key.size() >= 4 && MatchWords(words, key, count);
            if (!hit) return false;
            if (own) {
                const TitleTraits& nameTraits = traits();
                const QList<QStringView>& allNameWords = allWords();
                const TitleTraits keyTraits = keyTraitsFor(cachedKeyTraits(e, titleIndex, fullKey, title), e, nameTraits);
                // (a key's number a subtitle the name gives stands for may be left out: that helps
                // only a name whose numbers are all the key's)
                const auto relaxable = [&] {
                    return std::all_of(nameTraits.numbers.begin(), nameTraits.numbers.end(), [&](const QString& n) {
                        return keyTraits.numbers.contains(n) || isYearNumber(n);
                    });
                };
                if (!TitleTraitsAgree(nameTraits, keyTraits, !roundYear_) &&
                    !(relaxable() &&
                      TitleTraitsAgree(nameTraits,
                                       withoutNumberNamedBySubtitle(
                                           withoutPartsNamedBySubtitle(keyTraits, fullKey, allNameWords), title,
                                           allNameWords),
                                       !roundYear_)))
                    return false;
            }
            // The entry's title says nothing the name leaves out: a name of one long word is not a
            // longer title that merely holds that word ("soraumi" is not "the end of soraumi"), and
            // short words tell siblings apart ("kuro hana s2" is not "kuro hana re 2nd season").
            if (own && ((nameWords.size() == 1 && !coversDistinctiveWords(allWords(), fullKey)) ||
                        !wordsAgree(allWords(), fullKey, mainPartKey(title, fullKey), e)))
                return false;
            if (a.TTepcheck != -1 && e.my_watched_episodes >= a.TTepcheck) {
                watched = true;
                return true;
            }
            candidates.push_back({e.series_animedb_id, count, excludesEpisode(e, a), &e, fullKey});
            return false;
        };
        if (!synonyms)
            return tryKey(e.process_name_4chars, e.process_name_4chars_delimited, e.nameKeyMarks,
                          e.process_name_CleanW, e.pd_NameOverride.isEmpty() ? e.show_title : e.pd_NameOverride, 0);
        if (!e.data_hassynonym) return false;
        for (qsizetype i = 0; i < e.process_series_synonym_4chars.size(); ++i) {
            static const QStringList none;
            static const WordListMarks noMarks;
            const QStringList& kw = i < e.process_series_synonym_4chars_delimited.size()
                                        ? e.process_series_synonym_4chars_delimited[i]
                                        : none;
            const WordListMarks& marks = i < e.synonymKeyMarks.size() ? e.synonymKeyMarks[i] : noMarks;
            static const QString noKey;
            const QString& full =
                i < e.process_series_synonym_CleanW.size() ? e.process_series_synonym_CleanW[i] : noKey;
            if (tryKey(e.process_series_synonym_4chars[i], kw, marks, full,
                       i < e.series_synonym.size() ? e.series_synonym[i] : noKey, i + 1))
                return true;
        }
        return false;
    };
    if (PNList || a.SingleIDCheck) {
        walk(a, visit);
    } else {
        // Only the entries whose keys may match the name's words are compared, in list order: an
        // entry whose keys cannot match adds no candidate.
        const RangeSlot& slot = rangeSlot(a);
        std::vector<qsizetype> at;
        keyIndex().candidates(synonyms, preparedName, at);
        for (const qsizetype i : at)
            if (slot.inRange[size_t(i)] && visit(*(*entries_)[size_t(i)])) break;
    }
    if (watched) return -2;
    if (candidates.empty()) return -1;
    const Candidate* picked = nullptr;
    for (const Candidate& c : candidates) {
        if (c.count <= 0 || (picked && c.count <= picked->count)) continue;
        if (a.FolderMode && FIDs &&
            IndexOfTextInListView(FIDs, QString::number(c.id), /*Exact=*/true, /*IgnoreCase=*/true) < 0)
            continue;
        picked = &c;
    }
    if (!picked) {
        if (a.FolderMode) return -1;
        picked = &candidates.front();
    }
    // Other entries of the same key that fit the name as well are told apart, never taken by their
    // order in the list.
    std::vector<const TAnime*> sameKey{picked->entry};
    for (const Candidate& c : candidates)
        if (&c != picked && c.entry != picked->entry && c.count == picked->count && c.key == picked->key &&
            std::find(sameKey.begin(), sameKey.end(), c.entry) == sameKey.end() &&
            !(a.FolderMode && FIDs &&
              IndexOfTextInListView(FIDs, QString::number(c.id), /*Exact=*/true, /*IgnoreCase=*/true) < 0))
            sameKey.push_back(c.entry);
    if (sameKey.size() > 1) return sameKeyChoice(std::move(sameKey), name, a);
    // The entry the name fits best cannot hold the episode: no other entry is taken instead.
    if (picked->excluded) {
        outOfRange_ = true;
        outOfRangeId_ = picked->id;
        return -1;
    }
    return picked->id;
}

int TitleMatcher::MatchFolded(const QString& name, int NPepcheck, int MaxEps, bool Limit1Ep) const {
    outOfRange_ = false;
    const QString folded = FoldedTitleKey(lowerCased(CleanTitleChars(name)));
    if (folded.size() < 4 || NPepcheck == 0 || !entries_) return -1;
    const Args a{-1, NPepcheck, MaxEps, Limit1Ep, false, false, 0};
    const TAnime* picked = nullptr;
    bool two = false;
    const size_t key = qHash(folded);
    walk(a, [&](const TAnime& e) {
        const TitleFacts& facts = e.titleFacts();
        const QList<size_t>& keys = facts.foldedKeys();
        bool same = false;
        for (qsizetype k = 0; k < keys.size() && !same; ++k)
            same = keys[k] == key && facts.folded()[k] == folded;
        if (!same) return false;
        two = picked && picked != &e;
        picked = &e;
        return two;
    });
    if (!picked || two) return -1;
    return resultFor(*picked, a);
}

bool TitleMatcher::MayTitleEndIn(int n) const {
    return entries_ && keyIndex().mayEndInNumber(n);
}

bool TitleMatcher::HoldsWord(QStringView word) const {
    if (!entries_ || word.isEmpty()) return false;
    const QString w = word.toString().toLower();
    const quint64 mark = wordMark(w);
    return std::any_of(entries_->begin(), entries_->end(), [&](const auto& p) {
        const QList<MarkedWords>& titles = p->titleFacts().marked();
        return std::any_of(titles.begin(), titles.end(),
                           [&](const MarkedWords& t) { return (t.wordMarks & mark) != 0 && t.words.contains(w); });
    });
}

bool TitleMatcher::HoldsVersionedTitle(const QString& name) const {
    if (!entries_ || name.isEmpty()) return false;
    const QString start = lowerCased(name) + u' ';
    for (const auto& e : *entries_) {
        const QString& key = e->process_name_CleanW;
        if (!startsWithText(key, start)) continue;
        // the next word: "v2", "ver2" (a dotted version's first part)
        QStringView next = QStringView(key).mid(start.size());
        next = next.left(next.indexOf(u' ') < 0 ? next.size() : next.indexOf(u' '));
        const qsizetype letters = next.startsWith(u"ver") ? 3 : next.startsWith(u'v') ? 1 : 0;
        if (letters > 0 && next.size() > letters && allDigits(next.mid(letters))) return true;
    }
    return false;
}

int TitleMatcher::Match3(const QString& name, int TTepcheck, int NPepcheck, int MaxEps,
                         const QStringList* PNList, bool Limit1Ep, bool FolderMode, bool SingleIDCheck,
                         int SID, const QAbstractItemView* FIDs) const {
    return matchWords(false, name, {TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID},
                      PNList, FIDs);
}

int TitleMatcher::Match4(const QString& name, int TTepcheck, int NPepcheck, int MaxEps,
                         const QStringList* PNList, bool Limit1Ep, bool FolderMode, bool SingleIDCheck,
                         int SID, const QAbstractItemView* FIDs) const {
    return matchWords(true, name, {TTepcheck, NPepcheck, MaxEps, Limit1Ep, FolderMode, SingleIDCheck, SID},
                      PNList, FIDs);
}
