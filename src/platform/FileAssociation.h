#pragma once
// Registers a file type with the desktop (freedesktop shared-mime-info and desktop entries in
// the user's own data folder) so that files with the extension open with the program.
#include <QString>

namespace FileAssociation {

// The MIME type the program uses for files ending in "." + ext.
QString mimeTypeFor(const QString& ext);
// The desktop entry's file name for ext.
QString desktopFileFor(const QString& ext);

// Makes `exePath` the program that opens files ending in "." + ext: a MIME package, a desktop
// entry (its Exec line quotes the path) and the default-application line. Writes only what
// differs; when anything was written the desktop's caches are refreshed. Returns true when
// something was written. Empty folders mean the user's XDG data and configuration homes.
bool registerFileType(const QString& ext, const QString& exePath, const QString& dataHome = {}, const QString& configHome = {});

// `program` as one quoted argument of a desktop entry's Exec value (quoting rules, then the
// string escape of desktop entries; "%" doubled).
QString quotedExecArgument(const QString& program);
// The Exec value that runs `exePath` with one file argument, quoted by the desktop entry rules.
QString execLine(const QString& exePath);

// Where a shared desktop file (one the program edits but does not own, such as mimeapps.list)
// is changed: the file its symbolic links lead to, or `path` itself when it is no link.
QString sharedFileTarget(const QString& path);

// Replaces `path` with `content` (temporary file, then rename) unless it already holds exactly
// that; true when written. Sets *failed when the write failed.
bool writeIfDifferent(const QString& path, const QByteArray& content, bool* failed);

} // namespace FileAssociation
