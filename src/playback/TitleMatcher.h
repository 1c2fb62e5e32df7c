#pragma once
// The title matchers: one implementation for recognition, play-next, the file tools and the
// torrent feeds, taking the entries and the status filters explicitly, so it can be used and
// tested on any list.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "playback/TitleTraits.h"

class QAbstractItemView;
class TAnime;
class TitleKeyIndex;

// Which list statuses the matchers look at (watching, on hold, plan to watch, completed).
struct MatchStatusFilters {
    bool Watching = true;
    bool OnHold = true;
    bool PlanToWatch = true;
    bool Completed = true;
    // The four recognition settings.
    static MatchStatusFilters fromSettings();
};

// The title matchers over one list of entries, walked in list order. Every matcher answers the
// anime id of the entry it picked, -1 when none matched (or the episode lies beyond the
// matched entry's known episode count), -2 when the matched entry is already watched past
// `TTepcheck` (or, for MatchID, when the tag leads to no usable entry).
//
// Common arguments: TTepcheck -1 or the episode the user must not have reached yet; NPepcheck
// -1 or the episode being played (0 makes every matcher answer -1); MaxEps -1 or the episode
// count the entry must have; Limit1Ep only entries of one episode; FolderMode skips the status,
// airing and count filters; SingleIDCheck restricts the walk to the entry with id SID.
class TitleMatcher {
public:
    using Entries = std::vector<std::unique_ptr<TAnime>>;
    // `entries` null means the anime list is not loaded: every matcher answers -1. A matcher keeps
    // the entries in range that it found: make a new one once the list changed.
    TitleMatcher(const Entries* entries, MatchStatusFilters filters) : entries_(entries), filters_(filters) {}

    int MatchID(const QString& name, int episodeCheck, int& tagEpisode) const;
    // Display title (lower-cased) equal to the name; for a name naming a later season or part, a
    // title naming the same season and part in another spelling.
    int Match1(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep, bool FolderMode,
               bool SingleIDCheck, int SID) const;
    // A synonym equal to the name, or naming the same later season and part.
    int Match2(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep, bool FolderMode,
               bool SingleIDCheck, int SID) const;
    // Title key words against the name's long words (or against PNList when given).
    int Match3(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, const QStringList* PNList,
               bool Limit1Ep, bool FolderMode, bool SingleIDCheck, int SID,
               const QAbstractItemView* FIDs) const;
    // Synonym key words against the name's long words (or against PNList when given).
    int Match4(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, const QStringList* PNList,
               bool Limit1Ep, bool FolderMode, bool SingleIDCheck, int SID,
               const QAbstractItemView* FIDs) const;
    // The title reduced to letters, digits and blanks (or without blanks) equal to the name's.
    int Match5(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep, bool FolderMode,
               bool SingleIDCheck, int SID) const;
    // A synonym reduced to letters, digits and blanks equal to the name's.
    int Match6(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep, bool FolderMode,
               bool SingleIDCheck, int SID) const;
    // A name of several words that starts the title.
    int Match7(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep, bool FolderMode,
               bool SingleIDCheck, int SID) const;

    // True when an entry's title is the name followed by a version ("show ver2 0b" for "show"),
    // status and count filters aside.
    bool HoldsVersionedTitle(const QString& name) const;
    // The entry a recognised media text names, told by the marks on its title's words: `id` when
    // the text carries the marks of the entry's title (or none), the id of another entry whose
    // title has the same words and the text's marks ("Gintama'" next to "Gintama"), or -1 when the
    // text's marks are no entry's ("Gintama." is neither) or that entry cannot hold `episode`.
    int TellApartByMarks(int id, const QString& media, int episode) const;
    // True when the media text holds a title of the entry with exactly that title's marks.
    static bool MarkedAsTitled(const TAnime& e, const QString& media);
    // Of entries whose titles the media text holds without any mark, and whose marks differ only
    // in how often a mark repeats ("Show?" and its sequel "Show??"), the one of the fewest marks:
    // a text that lost its marks names the show, not the sequel its doubled mark names (as a name
    // without a season names the first). Null when they differ otherwise or two have the fewest.
    static const TAnime* PlainestMarked(const std::vector<const TAnime*>& entries, const QString& media);
    // The entry a name fits by leaving out words of its title ("kaidan kissa" for "[Shinya] Kaidan
    // Kissa") gives way to the one sibling whose other title words, all of letters, the media text
    // holds ("[Grp] [Hakuchuu] Kaidan Kissa - 06"), and that can hold `episode`. Otherwise `id`.
    int TellApartByWords(int id, const QString& media, const QString& name, int episode) const;

    // The entry the list titles by a tag in brackets and the name ("[Yoru] Kage Neko"), where the
    // media text opens with that bracket, or with the release group's and then that one, and goes
    // on with the name ("[Yoru] Kage Neko - 04", "[Yoru][Kage Neko][04]", "[Grp] [Yoru] Kage Neko -
    // 04"; a tag that is a word of a kind or a side story, "[Gaiden]", alike): that entry's id, or
    // -1 when it cannot hold `episode`. `id` when the text opens otherwise, no such entry or two
    // are listed.
    int TaggedTitle(int id, const QString& media, const QString& name, int episode) const;

    // True when an entry has a title or synonym that goes on from `key`, a cleaned, lower-case
    // key, with words of its own: the list names the show's entries by subtitles ("iron legion the
    // last fortress" after "iron legion"). Numbers and kind marks alone ("deep line 0", "night
    // gate ona") are no subtitle. Status and count filters aside.
    bool HasSubtitledSibling(QStringView key) const;

    // A recognition round (RecognizeMedia) sets the year its name gives ("Show (2021) - 05"; 0 for
    // none) until it ends (nullopt). Within a round the matchers pass over entries known to have
    // started airing in another year, beyond a few weeks' leeway (a remake or an older series of
    // the title), and leave trying the name without its years to the round, which does so only
    // after every matcher has compared the name with them. Outside a round a matcher tries the
    // name without its years itself.
    void SetRoundYear(std::optional<int> year) const {
        roundYear_ = year;
        roundYearOnward_ = false;
        yearTitlesOnly_ = false;
    }
    // Within a round, the media text the round reads (empty outside a round): the marks on its
    // words tell entries of the same key apart.
    void SetRoundMedia(const QString& media) const { roundMedia_ = media; }
    // Within a round, a year that dates a show's first season: the matchers look at the entries
    // known to have started after it, its later seasons ("Show (2019) - S02E05" is the second
    // season of the series of 2019, aired in 2020).
    void SetRoundYearOnward() const { roundYearOnward_ = true; }
    // Within a round, the kinds of entry its text names (`TitleTraits` kind bits of an OVA, an ONA,
    // a special or a film, and `TvSeries`; 0 for none): the matchers pass over entries of
    // another kind, unless a title of theirs names one of those ("Show OVA" listed as a special).
    void SetRoundKinds(quint32 kinds) const { roundKinds_ = kinds; }
    static constexpr quint32 TvSeries = 1u << 20;
    // Within a round, the matchers look only at entries a title of which holds the round's year
    // as a word ("Show 2011"): the only ones a name that carries the year can match.
    void SetYearTitlesOnly(bool only) const { yearTitlesOnly_ = only; }

    // True when the last matcher call found an entry for the name whose known episode count
    // excludes the episode (it then answered -1).
    bool MatchedOutOfRange() const { return outOfRange_; }
    // That entry's id (0 when the last call found none such).
    int OutOfRangeId() const { return outOfRange_ ? outOfRangeId_ : 0; }
    // The one other series of an entry's title, dated by a year in its title ("Show (2011)" for
    // "Show", or "Show" for "Show 2011"), that can hold the episode; -1 when there is none or more.
    int SameTitleOfAnotherYear(int id, int episode) const;
    // The later season or part of an entry's show that holds `episode`, where the entry's known
    // count excludes it and the name counts on past it ("Show - 29" beside a 24-episode "Show" and
    // "Show 2nd Season": its episode 5 in `continued`), or counts from the show's first episode
    // ("Show 2nd Season - 26" beside a 25-episode "Show": its episode 1). The seasons and parts
    // are those the entries' titles number ("2nd Season", "S2", "II", "Part 2", "Cour 2"), each
    // in between listed with a known count; `namedSeason` (0 for none) is the season the name
    // names, which the answer stays in. -1 when the titles tell no single answer.
    int ContinuedSeason(int id, int episode, int namedSeason, int& continued) const;
    // The episode of a later part that a name counts from its season's first episode ("Show Season
    // 3 Part 2 - 14" beside a 12-episode "Show Season 3": episode 2 of the part, in `own`): `id`
    // when the season's earlier parts are listed, each with a known count, and the episode lies
    // beyond them and within the entry's known count; -1 otherwise.
    int CountedFromSeasonStart(int id, int episode, int& own) const;
    // True when the list holds a later season of the show a name names at its first season, as a
    // series (TV or web) under any spelling of its number ("Show 2", "Show II", "Show Season 2",
    // "Show 2nd Season", "Show S2"): the show of `name` (its words) or of a title of the entry
    // `id`. Status filters and the round's kinds aside.
    bool HoldsLaterSeasonOf(int id, const QString& name) const;
    // The one entry in range whose title or synonym, folded over the spellings of romanised
    // Japanese (FoldedTitleKey), is the name's; -1 when none or more than one. An entry whose
    // count excludes the episode gives -1 and MatchedOutOfRange().
    int MatchFolded(const QString& name, int NPepcheck, int MaxEps, bool Limit1Ep) const;
    // True when a title or synonym of an entry holds `word` (lower case) as a word.
    bool HoldsWord(QStringView word) const;
    // False when no title or synonym of an entry can be a name ending in the number `n` ("Show 2"):
    // none ends a word in it, nor names it as a season or part.
    bool MayTitleEndIn(int n) const;
    // The entry of the id, in the whole list; null when none.
    const TAnime* entryOf(int id) const;

    // True when an entry is known to have started within the year (give or take a few weeks).
    bool HoldsSeriesOfYear(int year) const;
    // True when an entry's show has an earlier season that started within the year: the entry
    // is a later season of the series that year dates.
    bool LaterSeasonOfSeriesOf(int id, int year) const;
    // Forgets that the last matcher found an entry whose count excludes the episode.
    void ForgetOutOfRange() const { outOfRange_ = false; }

    struct Args {
        int TTepcheck;
        int NPepcheck;
        int MaxEps;
        bool Limit1Ep;
        bool FolderMode;
        bool SingleIDCheck;
        int SID;
    };

private:
    // Calls `visit` for each entry in range that passes the filters, until it returns true.
    template <class Visit> void walk(const Args& a, Visit&& visit) const;
    bool passesStatus(const TAnime& e) const;
    // The answer for the first entry whose key matched.
    int resultFor(const TAnime& e, const Args& a) const;
    // The answer among entries whose keys match the name alike: the year the round's name gives,
    // then a count that can hold the episode, then the name's own spelling of a title ("KUMO×KUMO"
    // or "Kumo x Kumo"), then the marks of the round's media text (of the name outside a round)
    // on the title's words (the one entry whose title they are exactly, the plainest where the
    // text lost them, else TellApartByMarks answering alike whichever entry it starts from) pick
    // one; -1 when none of them picks a single entry.
    int sameKeyChoice(std::vector<const TAnime*> hits, const QString& name, const Args& a) const;
    static bool excludesEpisode(const TAnime& e, const Args& a);
    // The name and then each later season spelling of it tried over the list in turn;
    // `prepare(spelling, round)` makes the entry test of one spelling (round 0 is the name as
    // given), `preparePrefix(start)` a test that an entry may match some spelling starting with
    // `start` (it must hold for every entry that a later spelling matches).
    template <class Prepare, class PreparePrefix>
    int walkVariants(const QString& name, const Args& a, Prepare&& prepare, PreparePrefix&& preparePrefix) const;
    int matchWords(bool synonyms, const QString& name, const Args& a, const QStringList* PNList,
                   const QAbstractItemView* FIDs) const;
    // A name naming a later season or part ("show s2", "show part 2"), compared as numbers with the
    // season and part each entry's title (`synonyms`: each synonym) gives in any spelling or script
    // ("Show 2nd Season", "Show II", "ショー 第2期", "Show Season 2: Subtitle"): the entries whose title
    // stands where the name does, told apart as entries of one key are. -1 when none does.
    int matchPosition(bool synonyms, const QString& name, const Args& a) const;

    // The entries in range that pass the filters of `a` and the round's year, in list order. A
    // poll runs several matchers (and season spellings) with the same filters: the range is made
    // once for them.
    const std::vector<const TAnime*>& range(const Args& a) const;
    // The same range, with a flag for each position of the list telling whether its entry is in it.
    struct RangeSlot;
    const RangeSlot& rangeSlot(const Args& a) const;
    // The index of the list's title keys (made at the first use).
    const TitleKeyIndex& keyIndex() const;
    // What the matchers read of a name, each part made at its first use and kept for the name
    // last given: a round hands every matcher the same name, and a long one costs much to read.
    struct NameReading;
    std::shared_ptr<NameReading> readingOf(const QString& name) const;
    // The longest title or user's name of an entry (made at the first use).
    qsizetype longestShownTitle() const;
    // True when an entry may be taken for a name in place of the one it fits: the status filters
    // pass it, it has aired, and the round's year does not name another series than it.
    bool mayTakeInstead(const TAnime& e) const;
    // True when the entry is of a kind the round's text names, or the text names none.
    bool ofRoundKind(const TAnime& e) const;
    // True when the round's year names another series than the entry: it is known to have started
    // away from that year, and no title of it holds the year.
    bool startedInAnotherYear(const TAnime& e) const;
    // An entry's key traits as a name's are compared with them: with the entry's kind, and
    // without the year that dates it where the name gives none.
    TitleTraits keyTraitsFor(TitleTraits key, const TAnime& e, const TitleTraits& name) const;

    const Entries* entries_;
    MatchStatusFilters filters_;
    // The ranges last made (a round's passes with and without its year take several), each with
    // the filters it was made for; an empty key marks a slot not made.
    using RangeKey = std::tuple<int, bool, bool, bool, int, int, bool, bool, quint32>;
    struct RangeSlot {
        std::optional<RangeKey> key;
        std::vector<const TAnime*> entries;
        std::vector<char> inRange; // by position in the list
    };
    // The index of the list's title key words, found (or made) at the first word comparison and
    // kept for the matcher's life.
    mutable std::shared_ptr<const TitleKeyIndex> keyIndex_;
    mutable std::array<RangeSlot, 4> ranges_;
    mutable std::shared_ptr<NameReading> reading_;
    mutable qsizetype longestShown_ = -1;
    mutable size_t nextRange_ = 0;
    mutable bool outOfRange_ = false;
    mutable int outOfRangeId_ = 0;
    mutable std::optional<int> roundYear_;
    mutable QString roundMedia_;
    mutable bool roundYearOnward_ = false;
    mutable int yearBoundsOf_ = 0;
    mutable qint64 yearFirstDay_ = 0, yearLastDay_ = 0;
    mutable bool yearTitlesOnly_ = false;
    mutable quint32 roundKinds_ = 0;
};
