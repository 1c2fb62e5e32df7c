#pragma once
// The release-name parser: turns a player title, a file name or a torrent title into a series name
// and an episode number, and the word comparison that the title matchers use.
#include <QString>
#include <QStringList>

// The result of a parse.
struct NameEpSet {
    QString Name;        // the series name, cleaned for comparison; empty when none
    QString Ep = "-1";   // the episode as written (digits only, 1-4 characters); "0" none; "-1" not parsed
    QString TagID;       // the list-service tag found in the name (ParseMalTagId only)
    qint32 AnimeID = 0;  // the anime id of that tag (ParseMalTagId only)
    bool IsRaw = false;  // an untranslated release
    bool UnNumbered = false; // the name carried no episode number; the parser supplied one
    qint32 MaxEps = -1;  // the episode total an "x of y" group states; -1 when none
    // Parts of the title kept apart from Name, as written; empty when the name has none:
    QString Year;        // a year standing as one ("Show (2019) - 15", "Show.2025.1080p")
    QString Version;     // a dotted version or edition of the title ("Ver2.0b", "v2.22 Remaster")
    QString Qualifier;   // the words of a bracket group right after the title ("Kaede (DSA)")
    // The season and the part (or cour) of it the name names, as numbers, whatever their spelling
    // and wherever they stand ("Season 2", "S2", "2nd Season", "第二季", "Part 2", "第2クール"); 0 when
    // it names none. The title in Name keeps none of their words.
    qint32 Season = 0;
    qint32 Part = 0;
    // The name is one of the show's specials: season 0 ("S00E02", "Season 0"), or a file in a
    // "Specials" folder. The matchers then compare the title as the specials' ("Show Specials").
    bool Specials = false;
    // The last folder of a path holds a number the parse cannot place ("Disc 2", "Show 2" above
    // "Show - 05.mkv"): the name may be a later season's although it names none.
    bool FolderNumber = false;
    // The episode with the fraction the parse dropped from it ("12.5" of "Show - 12.5"), empty
    // when it had none: the list may hold that decimal as a title's ("Show 1.5", a special).
    QString EpDecimal;
};

// The name the title matchers compare: Name with a later season and the part the parse gave (as
// " s2" and " part 2", the forms the matchers read in any other spelling), or " specials" for a
// special, then the qualifier, version and year it kept apart (each only when `with…` says so),
// cleaned as Name is.
QString MatchNameOf(const NameEpSet& r, bool withQualifier = true, bool withVersion = true, bool withYear = true);

// Fills Name, Ep, IsRaw, UnNumbered, MaxEps, Season and Part (and the parts kept apart) of `result`
// from `name`; TagID and AnimeID are left as the caller set them. A path's folders are no part of
// the name (MediaFileNameStart). Reads the recognition settings at every call.
void ParseReleaseName(const QString& name, NameEpSet& result);
// The same for a name that is a file's (a file found on disk, a torrent's title): its extension
// is cut also while players are not read, when only web titles keep their dots.
void ParseFileName(const QString& name, NameEpSet& result);
// The parse of a name whose title is given twice, in two scripts ("[漆黑之翼][Black Wing][05]", "咒术回战
// Jujutsu Kaisen - 41"), with the other title as its Name (the second of bracket groups, the CJK
// one beside a Latin one), or with `bothScripts` the two together ("ハイキュー!! TO THE TOP").
// False (and `result` of no use) for any other name.
bool ParseAlternativeTitle(const QString& name, NameEpSet& result, bool bothScripts = false);
// The normalisation behind ParseReleaseName: strips extension, bracket groups, tags, season and part
// marks and noise and leaves the episode number as the last word. May set Ep ("0" as a mark),
// MaxEps, UnNumbered, Season and Part.
void NormalizeReleaseName(QString& name, NameEpSet& result);
// True when a media text reads as a release, the only kind of name the automatic search may send
// to the service: a release group in front, a technical tag (resolution, codec, checksum, source),
// or an episode number that is no part of a date or a time. A camera's, phone's or recorder's
// name (a maker's prefix joined to digits, a screen recorder's word, or a date with a time) never
// does.
bool LooksLikeRelease(const QString& media);
// True for a lower-case word that tags a release rather than naming its show: a source, a
// resolution, a codec, an audio tag, a release mark ("web", "bd", "1080p", "flac", "end").
bool IsReleaseTagWord(QStringView lower);
// The season a CJK season mark names ("第2期", "第二季", "第2シーズン"); 0 for any other word.
int CjkSeasonNumber(QStringView word);
// The part a CJK part mark names ("第2部", "第2クール"); 0 for any other word.
int CjkPartNumber(QStringView word);
// Where the file's name starts in a media text that is a path ("/mnt/nas/Show/[Grp] Show - 05.mkv",
// "nas/動画/Show/[Grp] Show - 05.mkv", "Z:\Show\Show 05.mkv"): after its last folder separator. 0
// for a text that is no path: a "/" inside brackets or beside a blank, or one alone between two
// words ("22/7 - 12", "中文/Title 05", "[中文 / Title][05]"), parts no folder.
qsizetype MediaFileNameStart(QStringView media);
// True for a raw (untranslated) release.
bool IsRawRelease(const QString& name);
// The text between a leading "[" and the first "]"; empty when the name does not start with one.
QString GetReleaseGroup(const QString& name);
// Every character below code 256 that is not a letter, digit, "&", "!" or blank becomes a blank,
// but an accented Latin letter becomes its base letter ("è" -> "e"); blanks are then trimmed and
// runs of them collapsed. Characters from code 256 up are kept.
QString CleanTitleChars(const QString& text);
// The first number below 500 that stands alone in square brackets; 0 when none.
qint32 BracketEpisodeNumber(const QString& name);
// Word comparison of two titles; on a match `count` may be set to the number of matching words.
bool MatchWords(const QString& a, const QString& b, qint32& count);
// The same comparison on word lists that the caller has prepared (no case folding, no splitting).
bool MatchWordLists(const QStringList& a, const QStringList& b, qint32& count);

// A text's words, lower-cased, with the marks that its spelling puts on each ("Gintama'",
// "Gintama°", "Days!!", "Doremi #"): marks that end a word (followed by a blank, a separator or the
// end; "!" even before a letter, "Durarara!!x2"), or that stand alone after it, not those that
// join two words ("journey's") or lead a number ("#12"). The dots of a dotted name
// ("Show.Name.KAI.-.01") separate its words: they mark none. `key` is a hash of the words.
struct MarkedWords {
    QStringList words;
    QStringList marks;
    quint64 key = 0;
    quint64 wordMarks = 0; // the wordMark of each word: a text lacking one lacks that word
};
MarkedWords MarkedWordsOf(const QString& text);

// A cleaned, lower-case title key with its words joined and folded over the ways romanised
// Japanese is written: a long vowel ("ou", "oh", "uu", "oo") as its short one, the particle "wo"
// as "o", marks left out. "Yojouhan" and "Yojohan", "Boku tachi" and "Bokutachi" fold alike.
QString FoldedTitleKey(QStringView key);

// Marks that let the word comparison pass over a word list without reading it. A word's mark is
// one bit chosen by a hash of its characters: two equal words have the same mark. A character's
// mark is one bit chosen by the character with ASCII letters folded to lower case (as
// InStrNoCase compares): a text within another has no character mark that the other lacks.
inline quint64 wordMark(QStringView w) {
    quint64 h = quint64(w.size());
    for (const QChar c : w)
        h = (h ^ c.unicode()) * 0x100000001B3ull;
    return quint64(1) << ((h * 0x9E3779B97F4A7C15ull) >> 58);
}
quint64 charMarks(QStringView text);

// A word list compared with many others (a name against every entry of the list): its joined
// text and marks are made once instead of for every comparison.
class PreparedWords {
public:
    explicit PreparedWords(const QStringList& words);
    const QStringList& words() const { return words_; }
    qsizetype joinedSize() const { return joined_.size(); }
    QStringView joined() const { return joined_; }
    // False when no word can be `w`: no word of the list has the mark of `w`.
    bool mayHold(const QString& w) const { return (marks_ & wordMark(w)) != 0; }
    // False when a list whose words leave `marks` cannot hold two of these words (a word that
    // stands here twice counts twice): that needs two marks in common, or one mark that two of
    // these words share.
    bool maySharePair(quint64 marks) const {
        const quint64 shared = marks & marks_;
        return (shared & (shared - 1)) != 0 || (marks & repeatedMarks_) != 0;
    }
    quint64 marks() const { return marks_; }
    quint64 chars() const { return chars_; }

private:
    QStringList words_;
    QString joined_;
    quint64 marks_ = 0;
    quint64 repeatedMarks_ = 0; // marks left by more than one word
    quint64 chars_ = 0;
};

// What the word comparison reads of a title's key words, made once when the keys are made and
// kept with them: their joined size and the marks of their words and characters. It keeps a
// shared copy of the list it was made from (the words are not copied), so a list changed or
// replaced since then no longer shares that data, and `describes` tells that the marks are stale.
class WordListMarks {
public:
    WordListMarks() = default;
    explicit WordListMarks(const QStringList& words);
    bool describes(const QStringList& words) const {
        return source_.constData() == words.constData() && source_.size() == words.size();
    }
    qsizetype joinedSize() const { return joinedSize_; }
    quint64 marks() const { return marks_; }
    quint64 chars() const { return chars_; }

private:
    QStringList source_;
    qsizetype joinedSize_ = 0;
    quint64 marks_ = 0;
    quint64 chars_ = 0;
};

// MatchWordLists with the second list prepared.
bool MatchWordLists(const QStringList& a, const PreparedWords& b, qint32& count);
// The same with the marks kept for `a` (read only when they describe `a`): the same answer and
// count, most lists passed over without reading their words.
bool MatchWordLists(const QStringList& a, const WordListMarks& marksOfA, const PreparedWords& b, qint32& count);
