#pragma once
// Recognition: every five seconds the plug-in asks the player detection what plays, parses the
// text and matches the series name against the user's anime list, then tells the rest of the
// program by events (new media, no media, not recognised, match found, not in the list).
//
// The title matchers are shared: play-next, the file and folder tools and the torrent feeds call
// them through PlgRecognition->Matcher(). They live in TitleMatcher, which takes the entries and
// the status filters explicitly, so it can be used and tested on any list.
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "core/PluginsEngine_definitions.h"
#include "playback/ReleaseParser.h"

class QAbstractItemView;
class TAnime;
class TitleKeyIndex;

// Reads an id tag "[MID#<anime id>#<episode>#]" from a name into TagID, AnimeID and Ep. Ep is
// "-1" when the name holds no tag or the tag has no episode (which then counts as no tag).
void ParseMalTagId(const QString& name, NameEpSet& result);

// Removes every occurrence (case ignored) of the id tag that ParseMalTagId finds in Name; true
// when a tag with an episode was found and removed.
bool RemoveMalTag(QString& Name);

// Rewrites a lower-case season suffix to the next spelling of the chain " 2nd", " s2",
// " 2nd season", " season 2", " second season". False when no rule applies.
bool NextSeasonVariant(QString& name);

// The season a lower-case title or release name names for itself, 0 when it names none: "s3" or
// "s03", "season 3", "3rd season", "third season", a final "3rd", or "ii"/"iii"/"iv" as a word
// after the first.
int NamedSeason(QStringView lower);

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

// Where a title stands among its show's seasons: the title without the words that number its
// season and part ("Show 2nd Season Part 2": base "show", season 2, part 2; a title numbering
// neither is season 1, part 1). The base keeps the marks on its words ("Gintama'" is not
// "Gintama").
struct SeasonPosition {
    QString base;
    int season = 1;
    int part = 1;
    size_t key = 0; // a hash of the base
};
// The positions a title gives: under the title without its season words, and, where those stand
// before a subtitle ("Show Season 2 - Arise"), under the words before them ("show"). None for a
// title that names a kind (a film's, an OVA's) or names two seasons or parts.
QList<SeasonPosition> SeasonPositionsOf(const QString& title);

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
    // Display title (lower-cased) equal to the name.
    int Match1(const QString& name, int TTepcheck, int NPepcheck, int MaxEps, bool Limit1Ep, bool FolderMode,
               bool SingleIDCheck, int SID) const;
    // A synonym equal to the name.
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
    // The entry a name fits by leaving out words of its title ("kaidan kissa" for "[Shinya] Kaidan
    // Kissa") gives way to the one sibling whose other title words, all of letters, the media text
    // holds ("[Grp] [Hakuchuu] Kaidan Kissa - 06"), and that can hold `episode`. Otherwise `id`.
    int TellApartByWords(int id, const QString& media, const QString& name, int episode) const;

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
    // Within a round, a year that dates a show's first season: the matchers look at the entries
    // known to have started after it, its later seasons ("Show (2019) - S02E05" is the second
    // season of the series of 2019, aired in 2020).
    void SetRoundYearOnward() const { roundYearOnward_ = true; }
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
    // The one entry in range whose title or synonym, folded over the spellings of romanised
    // Japanese (FoldedTitleKey), is the name's; -1 when none or more than one. An entry whose
    // count excludes the episode gives -1 and MatchedOutOfRange().
    int MatchFolded(const QString& name, int NPepcheck, int MaxEps, bool Limit1Ep) const;
    // True when a title or synonym of an entry holds `word` (lower case) as a word.
    bool HoldsWord(QStringView word) const;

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
    static bool excludesEpisode(const TAnime& e, const Args& a);
    // The name and then each later season spelling of it tried over the list in turn;
    // `prepare(spelling, round)` makes the entry test of one spelling (round 0 is the name as
    // given), `preparePrefix(start)` a test that an entry may match some spelling starting with
    // `start` (it must hold for every entry that a later spelling matches).
    template <class Prepare, class PreparePrefix>
    int walkVariants(const QString& name, const Args& a, Prepare&& prepare, PreparePrefix&& preparePrefix) const;
    int matchWords(bool synonyms, const QString& name, const Args& a, const QStringList* PNList,
                   const QAbstractItemView* FIDs) const;

    // The entries in range that pass the filters of `a` and the round's year, in list order. A
    // poll runs several matchers (and season spellings) with the same filters: the range is made
    // once for them.
    const std::vector<const TAnime*>& range(const Args& a) const;
    // The same range, with a flag for each position of the list telling whether its entry is in it.
    struct RangeSlot;
    const RangeSlot& rangeSlot(const Args& a) const;
    // The entry of the id, in the whole list; null when none.
    const TAnime* entryOf(int id) const;
    // True when an entry may be taken for a name in place of the one it fits: the status filters
    // pass it, it has aired, and the round's year does not name another series than it.
    bool mayTakeInstead(const TAnime& e) const;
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
    using RangeKey = std::tuple<int, bool, bool, bool, int, int, bool, bool>;
    struct RangeSlot {
        std::optional<RangeKey> key;
        std::vector<const TAnime*> entries;
        std::vector<char> inRange; // by position in the list
    };
    // The index of the list's title key words, found (or made) at the first word comparison and
    // kept for the matcher's life.
    mutable std::shared_ptr<const TitleKeyIndex> keyIndex_;
    mutable std::array<RangeSlot, 4> ranges_;
    mutable size_t nextRange_ = 0;
    mutable bool outOfRange_ = false;
    mutable int outOfRangeId_ = 0;
    mutable std::optional<int> roundYear_;
    mutable bool roundYearOnward_ = false;
    mutable int yearBoundsOf_ = 0;
    mutable qint64 yearFirstDay_ = 0, yearLastDay_ = 0;
    mutable bool yearTitlesOnly_ = false;
};

class TPlgRecognition {
public:
    TPlgRecognition();
    ~TPlgRecognition();
    TPlgRecognition(const TPlgRecognition&) = delete;
    TPlgRecognition& operator=(const TPlgRecognition&) = delete;

    QString CurrentMedia; // the text of the last poll
    QString LastMedia;    // the text last acted on
    QTimer TimerMPCQuery; // the 5000 ms poll

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // One poll; `force` reports a still-playing episode again.
    void CheckMedia(bool force);

    // The shared matchers over the anime list's live entries with the recognition settings (no
    // entries while the list is not loaded): PlgRecognition->Matcher().Match1(...). One matcher
    // may serve a whole batch of names while the list stays as it is.
    TitleMatcher Matcher() const;

    // Where a poll reads what plays; the player detection unless a test puts a source here.
    using MediaSource = std::function<QString()>;
    static MediaSource SetMediaSource(MediaSource source);

private:
    void forgetMedia();

    // The series name (lower-cased) and episode last reported as new media, so that a new
    // title text of the same episode (pause, full screen, a changed display title) is no news.
    QString lastParsedName_;
    int lastParsedEp_ = -1;
};

// The program's parse-and-match round for one media text, as a poll runs it: the anime id
// found (> 0), or -1/-2 when the name is not in the list. `parsed` receives the parse.
int RecognizeMedia(const TitleMatcher& matcher, const QString& media, NameEpSet& parsed, int level,
                   bool onlyTags);

// Whether media reported as not in the list (EvMediaNotInList: st1 the parsed title, st3 the media
// text it came from) is worth telling: a balloon, a sound and the automatic search are for a name
// that reads as a release; a personal video (a camera's or phone's name, a screen recording, a
// bare date) raises nothing.
bool NotInListWorthTelling(const QString& st1, const QString& st3);

// The search window's searches: the service's API search for the query Q (H: hide the user's own
// entries) into the window's anime or manga result list; a failure shows a balloon.
void SearchAnimeOnMal(const QString& Q, bool H);
void SearchMangaOnMal(const QString& Q, bool H);
