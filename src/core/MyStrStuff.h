#pragma once
// Text helpers used all over the program.
//
// Conventions: positions count from 1 and 0 means "not found"; searching for an empty text
// finds nothing; a "blank" is U+0020 only; "ignoring case" folds the ASCII letters A-Z only, so
// positions never shift. Procedures taking a `QString&` change the caller's variable.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class QAbstractItemView;

// ---- 1-based position helpers -------------------------------------------------------------
// They never throw and clamp every out-of-range argument, so rules written with 1-based
// positions port without off-by-one errors.

// Position of `sub` in `s` starting the search at `from` (1-based); 0 when absent, when `sub`
// is empty or when `from` lies past the end. A `from` below 1 counts as 1.
qsizetype Pos(QStringView sub, QStringView s, qsizetype from = 1);
// `count` characters of `s` from position `index`; an index below 1 counts as 1, the count is
// cut at the end of the text, a negative count gives an empty text.
QString Copy(const QString& s, qsizetype index, qsizetype count);
// Everything of `s` from position `index` to the end.
QString CopyFrom(const QString& s, qsizetype index);
// Removes `count` characters of `s` from position `index`; nothing when `index` lies outside
// the text or `count` < 1; the count is cut at the end of the text.
void Delete(QString& s, qsizetype index, qsizetype count);
// Inserts `sub` into `s` before position `index` (below 1: at the front; past the end: appended).
void Insert(const QString& sub, QString& s, qsizetype index);

// ---- helpers of our own ------------------------------------------------------------------

// The text with ASCII letters lower-cased and every other character kept.
QString asciiLower(QStringView s);
// True when the texts are equal with ASCII letters compared without case.
bool equalsNoCase(QStringView a, QStringView b);
// Orders two texts with ASCII letters folded to upper case (so "_" sorts after the letters):
// below 0, 0 or above 0 as `a` comes before, with or after `b`.
int compareTextNoCase(QStringView a, QStringView b);
// 0-based index of `sub` in `s` at or after `from`, ASCII letters compared without case; -1
// when absent or `sub` is empty.
qsizetype indexOfNoCase(QStringView sub, QStringView s, qsizetype from = 0);
// True when `s` holds `word` as a word of its own (no letter or digit either side), ASCII
// letters compared without case.
bool containsWordNoCase(QStringView word, QStringView s);
// Integer conversion as the original platform does it: leading blanks, an optional sign, then
// decimal digits or a hexadecimal number after "$" or "0x". No value when the text is anything
// else or lies outside [min, max].
std::optional<qint64> parseInteger(QStringView s, qint64 min, qint64 max);
int strToIntDef(QStringView s, int def);
qint64 strToInt64Def(QStringView s, qint64 def);

// ---- substring and position tests --------------------------------------------------------
// (Functions taking QStringView also come with QString overloads further down, so that both
// u"" literals and plain "" literals can be passed.)

bool InStr(QStringView sub, QStringView s);
bool InStrNoCase(QStringView sub, QStringView s);
// True when every entry occurs in `s` ignoring case (true for an empty list).
bool InStrAllNoCase(const QStringList& list, QStringView s);
qsizetype PosNoCase(QStringView sub, QStringView s);
// Position of the last occurrence of the one-character text `ch`; 0 when absent or when `ch`
// is not exactly one character long.
qsizetype LastCharPos(QStringView ch, QStringView s);
// True when `s` holds a character above U+00FF.
bool HasWideChar(QStringView s);
// 0-based index of the first entry equal to (Exact) or containing `text`; -1 when none.
int IndexOfTextInList(const QStringList& list, const QString& text, bool Exact, bool IgnoreCase);
// The same over the captions (first column, display role) of a list view's items.
int IndexOfTextInListView(const QAbstractItemView* view, const QString& text, bool Exact, bool IgnoreCase);

// ---- number and truth texts --------------------------------------------------------------

// True when `s` is not empty and holds only the digits 0-9.
bool IsNumeric(QStringView s);
QString BoolToBit(bool b);
// `Default` for an empty text, otherwise true only for exactly "1".
bool BitToBool(QStringView s, bool Default);
// Decimal text of n, "?" for 0.
QString NumberOrUnknown(qint64 n);
QString MinuteWord(qint64 n);
QString SecondWord(qint64 n);
QString HourWord(qint64 n);

// ---- splitting and joining ---------------------------------------------------------------

// Adds the blank-trimmed, non-empty pieces of `text` between `delim`s to `list` (which is not
// cleared). With DoRemove, entries equal to RemoveText (ignoring case) are deleted afterwards.
void SplitToList(QStringList& list, QChar delim, const QString& text, const QString& RemoveText = {},
                 bool DoRemove = false);
QString JoinList(const QStringList& list, QChar delim);
// Keeps the words (separated by characters up to U+0020; a double-quoted run is one word) that
// are at least 4 characters long or hold a character above U+00FF, joined by single blanks.
void KeepLongWords(QString& s);
QString LongWordsOf(const QString& s);

// ---- trimming and removing ---------------------------------------------------------------

void TrimBlanks(QString& s);
void TrimLeftBlanks(QString& s);
void TrimRightBlanks(QString& s);
QString TrimRightBlanksOf(const QString& s);
// Removes characters up to U+0020 at both ends.
void TrimControlChars(QString& s);
void RemoveBlanks(QString& s);
QString WithoutBlanks(const QString& s);
// Replaces every run of blanks by one blank.
void CollapseBlanks(QString& s);
void RemoveChar(QString& s, QChar ch, bool IgnoreCase);
// Removes `text` again and again from its first occurrence until none is left.
void RemoveText(QString& s, const QString& text, bool IgnoreCase);
void DeleteFirst(QString& s, const QString& sub);
// Keeps blanks, digits and ASCII letters only.
QString KeepAlphaNumeric(const QString& s);
// Characters not allowed in file names become blanks; then trimmed and blank runs collapsed.
QString CleanFileName(const QString& s);
// Cuts a text longer than `limit` to its first limit - 3 characters plus "...".
void Ellipsize(QString& s, qsizetype limit);

// ---- markers and pieces ------------------------------------------------------------------

// The part before the first `marker`; empty when the marker is absent.
QString CopyBefore(const QString& text, const QString& marker);
// Deletes from the start through the end of the first `marker`. When the marker is absent
// nothing follows it, so `s` becomes empty.
void DeleteThrough(QString& s, const QString& marker);
// Deletes from the start through the first character of the first `marker`, plus `extra`
// further characters; no change when the marker is absent.
void DeleteToMarker(QString& s, const QString& marker, qsizetype extra);
// The text after the first `start` and before the next `stop` (empty when either is absent).
QString CopyBetween(const QString& text, const QString& start, const QString& stop);
// Deletes what lies strictly between the first `open` and the first `close` when that close
// stands at least two places after that open.
void DeleteBetween(QString& s, const QString& open, const QString& close);
// Deletes whole "open ... close" groups from the left while a close follows the first open.
void RemoveEnclosed(QString& s, const QString& open, const QString& close);
// The group "open ... close" around position `pos`; empty when there is none.
QString GetEnclosingGroup(const QString& text, QChar open, qsizetype pos, QChar close);
// The quoted string value of a JSON member, found by text search (unless CaseSensitive the
// text is lower-cased and `key` must be given in lower case); empty when absent. The value is
// not unescaped.
QString GetJSONValue(const QString& text, const QString& key, bool CaseSensitive);

// ---- replacing ---------------------------------------------------------------------------

void ReplaceFirst(QString& s, const QString& search, const QString& replacement);
// While `search` occurs, replaces its first occurrence, so a replacement that forms a new
// occurrence with its neighbours is replaced again ("aaa", "aa" -> "b" gives "ba"; "&amp;amp;",
// "&amp;" -> "&" gives "&"). A replacement containing `search` is applied in one pass instead
// of looping forever.
void ReplaceAll(QString& s, const QString& search, const QString& replacement);
QString ReplacedAll(const QString& s, const QString& search, const QString& replacement);
// While `search` occurs, the character at its first position becomes the first character of
// `replacement`. Does nothing for an empty replacement or search, or when that character would
// stay the same.
void ReplaceChar(QString& s, const QString& search, const QString& replacement);

// ---- QString overloads of the QStringView functions (for "" literals) ----------------------

inline qsizetype Pos(const QString& sub, const QString& s, qsizetype from = 1) {
    return Pos(QStringView(sub), QStringView(s), from);
}
inline int strToIntDef(const QString& s, int def) {
    return strToIntDef(QStringView(s), def);
}
inline qint64 strToInt64Def(const QString& s, qint64 def) {
    return strToInt64Def(QStringView(s), def);
}
inline bool InStr(const QString& sub, const QString& s) {
    return InStr(QStringView(sub), QStringView(s));
}
inline bool InStrNoCase(const QString& sub, const QString& s) {
    return InStrNoCase(QStringView(sub), QStringView(s));
}
inline bool InStrAllNoCase(const QStringList& list, const QString& s) {
    return InStrAllNoCase(list, QStringView(s));
}
inline qsizetype PosNoCase(const QString& sub, const QString& s) {
    return PosNoCase(QStringView(sub), QStringView(s));
}
inline qsizetype LastCharPos(const QString& ch, const QString& s) {
    return LastCharPos(QStringView(ch), QStringView(s));
}
inline bool HasWideChar(const QString& s) {
    return HasWideChar(QStringView(s));
}
inline bool IsNumeric(const QString& s) {
    return IsNumeric(QStringView(s));
}
inline bool BitToBool(const QString& s, bool Default) {
    return BitToBool(QStringView(s), Default);
}
