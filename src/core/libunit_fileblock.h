#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// ==== Files and folders: searches, folder operations, renaming media files, streams ==========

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
