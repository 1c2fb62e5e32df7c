#pragma once
// The general helper library: second names of the common text helpers, URL encoding, HTML
// entity decoding, single-byte texts, duration and date texts, the title-match record, and the
// file and clock helpers the rest of the library needs.
//
// Single-byte ("8-bit") texts are QByteArray; the system's 8-bit code page is UTF-8 here.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

#include "core/MyStrStuff.h"

class QIODevice;

// ---- second names of the common text helpers (one implementation each) ---------------------

inline bool StrContains(QStringView sub, QStringView s) {
    return InStr(sub, s);
}
inline qsizetype RPosChar(QStringView ch, QStringView s) {
    return LastCharPos(ch, s);
}
inline bool IsDigits(QStringView s) {
    return IsNumeric(s);
}
inline bool StrContains(const QString& sub, const QString& s) {
    return InStr(sub, s);
}
inline qsizetype RPosChar(const QString& ch, const QString& s) {
    return LastCharPos(ch, s);
}
inline bool IsDigits(const QString& s) {
    return IsNumeric(s);
}
inline void SplitString(QStringList& list, QChar delim, const QString& text, const QString& RemoveText = {},
                        bool DoRemove = false) {
    SplitToList(list, delim, text, RemoveText, DoRemove);
}
inline void TrimSpaces(QString& s) {
    TrimBlanks(s);
}
inline void TrimTrailingSpaces(QString& s) {
    TrimRightBlanks(s);
}
inline QString TrimTrailingSpacesOf(const QString& s) {
    return TrimRightBlanksOf(s);
}

// ---- files and the clock -------------------------------------------------------------------

// True when the file's folder exists and the file exists (a folder is not a file).
bool FileAndFolderExist(const QString& file);
inline bool FileExistsChecked(const QString& file) {
    return FileAndFolderExist(file);
}
// The system clock's current time in UTC, and the same as Unix seconds.
QDateTime NowUTC();
qint64 GetUTCUnixTime();
// Decodes the bytes of one of our text files: by its byte-order mark (UTF-8, UTF-16 LE or BE,
// the mark removed); without one as UTF-8 when the bytes are valid UTF-8, else as Windows-1252.
QString decodeText(const QByteArray& bytes);
// Windows-1252 text: every byte is one character; a character the code page lacks is written "?".
QString decodeCp1252(const QByteArray& bytes);
QByteArray encodeCp1252(const QString& text);
// Whether Windows-1252 has a byte for `c` (encodeCp1252 writes "?" for every other character).
bool holdsInCp1252(char16_t c);

// ---- URL encoding and HTML decoding ----------------------------------------------------------

// Keeps 0-9, A-Z, a-z and . - _ ~; every other character becomes "%XX" per UTF-8 byte.
QString URLEncode(const QString& s);
// Keeps the bytes 32..127 except blank # % & * + ; < = >; every other byte becomes "%XX".
QByteArray URLEncodeAnsi(const QByteArray& s);
// Keeps ASCII letters and digits, turns "&" into "+" and everything else into a blank, trims
// the blanks at both ends and passes the result through URLEncodeAnsi.
QString URLEncodeLetters(const QString& s);

// The named references decoded by DecodeHTMLEntities, index for index with their characters:
// "&amp;" first, then the other references of HTML 4.01 and "&apos;", then "<br />".
extern const std::array<QStringView, 254> HTMLEntityNames;
extern const std::array<QStringView, 254> HTMLEntityChars;
// Replaces every named reference of the table (names are case-sensitive; "&amp;" is decoded
// first, so a doubly escaped reference is decoded fully), then the numeric ones.
void DecodeHTMLEntities(QString& s);
// Decodes "&#NNN;" references. Code points above U+FFFF become surrogate pairs; 0, surrogates
// and numbers past U+10FFFF become U+FFFD. On a reference that is not a decimal number the
// text is restored to what it was on entry.
void DecodeNumericEntities(QString& s);

// The text with every character reference decoded in one pass, left to right: named ones of the
// table ("&amp;", "&eacute;"), decimal "&#39;" and hexadecimal "&#x27;" ones (0, surrogates and
// numbers past U+10FFFF become U+FFFD), and "&amp", "&lt", "&gt", "&quot" written without their
// ";" where no letter, digit or "=" follows. What a reference decodes to is never read again
// ("&amp;lt;" gives "&lt;"); an "&" that starts no known reference stays.
QString DecodedEntitiesOnce(QStringView s);

// ---- single-byte texts ---------------------------------------------------------------------

// Adds `count` copies of `ch` on the left (keeping a leading "-" in front when `ch` is a digit)
// or on the right; nothing when count < 1.
void PadAnsi(QByteArray& s, int count, bool Left, char ch);
// n in decimal, padded with `ch` to |width|: on the left when width >= 1, else on the right.
QByteArray IntToStrPadded(qint64 n, int width, char ch);
// A copy of `s` with `count` bytes deleted from the 1-based `index` (clamped).
QByteArray AnsiDeleted(const QByteArray& s, qsizetype index, qsizetype count);
// Every byte of the stream from position 0 / of the file (empty when it cannot be read).
QByteArray StreamToAnsi(QIODevice& stream);
QByteArray FileToAnsi(const QString& fileName);

// ---- durations and dates -------------------------------------------------------------------

// The date every parser answers for an unknown or unreadable date.
inline QDate UnknownDate() {
    return QDate(2050, 12, 31);
}

// "1d 1h " for 1500 minutes: days with "d ", hours with "h ", minutes with "m", each only when
// above 0; empty for 0.
QString MinutesToDHM(qint64 minutes);
// Hours, minutes and seconds, each at least two digits, joined by ":".
QString SecondsToHMS(qint64 seconds);
// The system time zone's standard offset east of UTC in whole hours (no daylight saving).
QString GetUTCOffsetHours();
// The current date and time in a browser's URL-encoded form, e.g.
// "Sun%20Dec%2013%202026%2019:08:00%20GMT+0100%20(Romance%20Standard%20Time)".
QByteArray GetBrowserDateText();
// "Apr 5, 2024" style dates (month word "Jan".."Dec", other words count as December; a missing
// day counts as 1). Unreadable text and years outside 1950..2050 give UnknownDate().
QDate ParseMonthNameDate(const QString& s);
// "Y-M-D h:m[:s]" with numbers of any width, as local time; unreadable text gives
// UnknownDate() at 00:00.
QDateTime ParseDateTimeText(const QString& s);
// True when Start < now < End; an invalid Start counts as 1950-01-01, an invalid End as
// 2050-12-31.
bool IsNowBetween(const QDateTime& Start, const QDateTime& End);

// ---- title-match candidates ------------------------------------------------------------------

struct MatchRecord {
    qint32 Aid = 0;   // anime (or manga) id
    qint32 Count = 0; // matching words or keys found for it
};

extern QList<MatchRecord> AnimeMatches;
extern QList<MatchRecord> MangaMatches;

// =============================================================================================
// ==== Files and folders: searches, folder operations, renaming media files, streams ==========
// =============================================================================================

// Paths use "/" as the separator.
// `path` with "/" appended unless it is empty or already ends with one.
QString AddBackslash(const QString& path);
// `path` without one trailing "/".
QString RemoveBackslash(const QString& path);
// The last component of a folder path (a trailing "/" is ignored); empty when it holds no "/".
QString ExtractLastFolder(const QString& path);
// The name of a file path: what follows its last "/" (the whole text when it holds none).
QString ExtractFileName(const QString& path);
// The folder of a file path with its trailing "/": up to its last "/" (empty when it holds none).
QString ExtractFilePath(const QString& path);
// Whether `path` names an existing folder (an empty path names none).
bool FolderExists(const QString& path);

// Set by `SearchFiles` when it stops at its first hit or ends a search without recursion, and
// tested before each sub-folder: a caller (or code running while the search pumps events) ends
// a search by setting it. Every caller clears it before a search.
extern bool FileSearchDone;
// The same for `SearchFolders`.
extern bool FolderSearchDone;

// Adds the full paths of the entries of `folder` that `mask` matches (ignoring case; "*.*"
// matches every name) and, unless NoRecursion, of its sub-folders, each folder's entries before
// its sub-folders' (hidden entries, "." and ".." are never listed; a linked folder already
// searched is not searched again). StopAtFirst: only the first entry, whatever its kind.
// VideoOnly: entries with a video extension; SizeMatch: entries of exactly `size` bytes.
void SearchFiles(QStringList& list, const QString& folder, const QString& mask, qint64 size, bool SizeMatch, bool VideoOnly,
                 bool NoRecursion, bool StopAtFirst);
// Adds the full paths of the sub-folders of `folder`: all direct sub-folders of a folder before
// any deeper one below it. StopAtFirst: only the first one.
void SearchFolders(QStringList& list, const QString& folder, bool StopAtFirst, bool NoRecursion);

// Moves a folder to `target`, or into it when `target` is an existing folder; never replaces
// anything. True when afterwards the target folder exists and the source does not.
bool MoveFolder(const QString& source, const QString& target);
// Deletes a file, a link (never what it points to) or a folder with everything in it. An empty,
// relative or root path deletes nothing.
void DeleteFolder(const QString& path);
// Copies a file or a folder with everything in it to `target`, or into it when `target` is an
// existing folder. Existing files are never overwritten; false when anything was not copied.
bool CopyFolder(const QString& source, const QString& target);

// The file's size; 0 when it does not exist.
qint64 GetFileSize64(const QString& file);
// Makes the file writable; true when it is (false for a missing file).
bool ClearReadOnly(const QString& file);

// Replaces `data` (a zlib stream with its header) by its inflated content. False, leaving
// `data` untouched, when it is not a complete zlib stream.
bool DecompressStreamInPlace(QByteArray& data);

// Renames a media file by the rename pattern setting (or, with TagOnly, only adds the id tag
// "[MID#<AnimeID>#<Episode>#]" before its extension) without ever replacing another file.
// 0 renamed, -1 missing file or failed rename, -2 nothing to do. After a rename attempt FilePath
// holds the new path, whether the rename succeeded or not.
int RenameByTemplate(QString& FilePath, const QString& Name, int Episode, bool TagOnly, int EpTotal, int AnimeID);
// The name RenameByTemplate gives a file named FileName; empty when there is nothing to change.
QString TemplateFileName(const QString& FileName, const QString& Name, int Episode, bool TagOnly, int EpTotal, int AnimeID);


// ---- list-view logs ----------------------------------------------------------------------------
// One "<LVItem>" block per row; inside, one line per column with the column's caption as the
// tag. UTF-8 without byte-order mark, CR LF line ends.

class QTreeWidget;

// Replaces the rows by those of the file; nothing happens when the file does not exist.
void LoadListViewLog(QTreeWidget* ListView, const QString& FileName);
// Writes every row; a failure is shown as "Failed to save log: " and the reason.
void SaveListViewLog(QTreeWidget* ListView, const QString& FileName);

// ---- proxy set-up ----------------------------------------------------------------------------
// With `Opt_System_UseProxy` on, these copy the proxy settings into a client right after its
// creation (and again on EvProxySettingsChanged); with it off the client is left as it is.
// The port is the stored text; an empty user name means no proxy authentication.

class QNetworkAccessManager;
class QAbstractSocket;

// An HTTPS client and a plain HTTP client: an HTTP proxy.
void ApplyProxyToSslClient(QNetworkAccessManager& client);
void ApplyProxyToWebClient(QNetworkAccessManager& client);
// A socket: a SOCKS 5 proxy.
void ApplyProxyToSocket(QAbstractSocket& socket);

// =============================================================================================
// ==== Paths and video files ==================================================================
// =============================================================================================
// The part after the last path separator ("/", or "\" of a marked name); `s` when it holds none.
QString ExtractAfterLastBackslash(const QString& s);
// True when `ext` (with its dot: ".mkv") is one of the video extensions, case ignored.
bool IsVideoExtension(const QString& ext);
