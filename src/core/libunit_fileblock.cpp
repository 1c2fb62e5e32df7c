/*
 * Implements the folder searches, tree move, delete and copy, file size and write permission, and
 * in-memory zlib inflation. SearchFiles and SearchFolders each seed a set of canonical paths with
 * the start folder, then recurse through helpers that share that set, so each real folder is
 * entered at most once. The global done flags are set on a first hit or at the end of a
 * non-recursive search, and are tested before each sub-folder descent. Events are pumped while
 * listing, so code run meanwhile can set a flag to end the search. MoveFolder and CopyFolder
 * resolve the destination with destinationFor and create its parent folder first.
 */
#include "core/libunit_fileblock.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zlib.h>

#include "platform/MoveFileNoReplace.h"

// ==== Files and folders: searches, folder operations, renaming media files, streams ==========

bool FileSearchDone = false;
bool FolderSearchDone = false;

namespace {

bool isVideoExt(const QString& ext) {
    // The empty test comes first because contains() finds an empty text in any string.
    return !ext.isEmpty() && QStringLiteral(".avi.mpg.mp4.rmvb.mkv.mov.ogm.divx.vob.wmv.flv.rm.3gp").contains(ext, Qt::CaseInsensitive);
}

QString slashed(const QString& folder) {
    // "a/b" gives "a/b/", while "a/b/" and "" come back unchanged.
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The visible sub-folders of `folder` in listing order; each real folder is searched once, so a
// link back up the tree ends instead of looping.
QStringList subFolders(const QString& folder, QSet<QString>& visited) {
    QStringList out;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : infos) {
        // Events are pumped for each entry, so code run here may set FileSearchDone or
        // FolderSearchDone.
        QCoreApplication::processEvents();
        if (fi.fileName().startsWith(QLatin1Char('.'))) continue;
        const QString real = fi.canonicalFilePath();
        // A broken link has an empty canonical path and is skipped. The path is marked before any
        // descent, so a second link to the same folder is dropped.
        if (real.isEmpty() || visited.contains(real)) continue;
        visited.insert(real);
        out.append(fi.fileName());
    }
    return out;
}

void searchFilesIn(QStringList& list, const QString& dir, const QStringList& filters, qint64 size, bool SizeMatch, bool VideoOnly,
                   bool NoRecursion, bool StopAtFirst, QSet<QString>& visited) {
    const QString folder = slashed(dir);
    QCoreApplication::processEvents();
    // Folders that the mask matches are entries like files; hidden entries are left out.
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        // Names starting with "." are skipped even when the mask matches them.
        if (name.startsWith(QLatin1Char('.'))) continue;
        // The first visible entry is taken before any extension or size check, folder or file
        // alike. The flag then ends every enclosing level of the search.
        if (StopAtFirst) {
            list.append(folder + name);
            FileSearchDone = true;
            return;
        }
        // "show.part1.mkv" gives ".mkv"; a name without a dot gives an empty extension, which no
        // video test accepts.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot >= 0 ? name.mid(dot) : QString();
        // With VideoOnly the size is never checked, even when SizeMatch is set.
        if (VideoOnly) {
            if (isVideoExt(ext)) list.append(folder + name);
        } else if (!SizeMatch || fi.size() == size) {
            list.append(folder + name);
        }
    }
    // Only the starting call can see NoRecursion set, since every recursive call passes false.
    if (NoRecursion) {
        FileSearchDone = true;
        return;
    }
    for (const QString& sub : subFolders(folder, visited)) {
        // Checked before each sub-folder, so a stop flag raised deep in one branch also skips the
        // remaining siblings at every level above it.
        if (FileSearchDone) return;
        searchFilesIn(list, folder + sub, filters, size, SizeMatch, VideoOnly, false, StopAtFirst, visited);
    }
}

void searchFoldersIn(QStringList& list, const QString& dir, bool StopAtFirst, bool NoRecursion, QSet<QString>& visited) {
    const QString folder = slashed(dir);
    QCoreApplication::processEvents();
    const QStringList subs = subFolders(folder, visited);
    // All direct sub-folders are listed before any is searched, which puts each level ahead of the
    // levels below it.
    for (const QString& sub : subs) {
        list.append(folder + sub);
        if (StopAtFirst) {
            FolderSearchDone = true;
            return;
        }
    }
    if (NoRecursion) {
        FolderSearchDone = true;
        return;
    }
    for (const QString& sub : subs) {
        if (FolderSearchDone) return;
        searchFoldersIn(list, folder + sub, StopAtFirst, false, visited);
    }
}

QSet<QString> startVisited(const QString& folder) {
    QSet<QString> visited;
    // Seeding the start folder stops a link back to it from being searched again. A missing folder
    // gives an empty path and seeds nothing.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty()) visited.insert(real);
    return visited;
}

bool isDeletablePath(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isRelative()) return false;
    // Cleaning makes paths such as "/tmp/.." count as the root.
    return QDir::cleanPath(path) != QStringLiteral("/");
}

void removeTree(const QFileInfo& fi) {
    // A link is removed as an entry, so the folder or file it points to is left alone.
    if (fi.isSymLink() || !fi.isDir()) {
        QFile::remove(fi.absoluteFilePath());
        return;
    }
    const QFileInfoList children =
        QDir(fi.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Children go first because rmdir removes only an empty folder. Any child that cannot be
    // removed leaves its folder in place, with no report.
    for (const QFileInfo& child : children) removeTree(child);
    QDir().rmdir(fi.absoluteFilePath());
}

bool copyTree(const QFileInfo& from, const QString& to) {
    // The link is recreated with the same target instead of copying what it points to.
    if (from.isSymLink()) return QFile::link(from.symLinkTarget(), to);
    if (from.isDir()) {
        // An existing folder at `to` is reused, so copying merges into it.
        if (!QFileInfo(to).isDir() && !QDir().mkdir(to)) return false;
        bool ok = true;
        const QFileInfoList children =
            QDir(from.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The call comes before "&& ok", so every child is still tried after a failure.
        for (const QFileInfo& child : children) ok = copyTree(child, to + QLatin1Char('/') + child.fileName()) && ok;
        return ok;
    }
    // QFile::copy never overwrites an existing file.
    return QFile::copy(from.absoluteFilePath(), to);
}

// Where a move or copy into `target` puts `source`: inside an existing folder, else `target`.
QString destinationFor(const QString& source, const QString& target) {
    const QFileInfo t(target);
    // Source "/a/b/" into the existing folder "/dst" gives "/dst/b". Cleaning first drops the
    // trailing "/", which would otherwise leave fileName() empty. A linked folder as target is
    // used as the path itself.
    if (t.isDir() && !t.isSymLink()) return QDir(target).filePath(QFileInfo(QDir::cleanPath(source)).fileName());
    return QDir::cleanPath(target);
}

} // namespace

void SearchFiles(QStringList& list, const QString& folder, const QString& mask, qint64 size, bool SizeMatch, bool VideoOnly,
                 bool NoRecursion, bool StopAtFirst) {
    // "*.*" matches every name, also one without a dot.
    const QStringList filters{mask == QLatin1String("*.*") || mask.isEmpty() ? QStringLiteral("*") : mask};
    QSet<QString> visited = startVisited(folder);
    searchFilesIn(list, folder, filters, size, SizeMatch, VideoOnly, NoRecursion, StopAtFirst, visited);
}

void SearchFolders(QStringList& list, const QString& folder, bool StopAtFirst, bool NoRecursion) {
    QSet<QString> visited = startVisited(folder);
    searchFoldersIn(list, folder, StopAtFirst, NoRecursion, visited);
}

bool MoveFolder(const QString& source, const QString& target) {
    const QFileInfo s(source);
    if (source.isEmpty() || target.isEmpty() || !s.isDir()) return false;
    const QString dest = destinationFor(source, target);
    // Creating the parent lets a move to a not-yet-existing path such as "/new/x" succeed.
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (!MoveFileNoReplace(QDir::cleanPath(source), dest)) return false;
    // The check is on `target` and `source` as passed, not on the resolved destination.
    return QFileInfo(target).isDir() && !QFileInfo::exists(source);
}

void DeleteFolder(const QString& path) {
    if (!isDeletablePath(path)) return;
    const QFileInfo fi(QDir::cleanPath(path));
    if (!fi.exists() && !fi.isSymLink()) return;
    removeTree(fi);
}

bool CopyFolder(const QString& source, const QString& target) {
    const QFileInfo s(source);
    if (source.isEmpty() || target.isEmpty() || !s.exists()) return false;
    const QString dest = destinationFor(source, target);
    QDir().mkpath(QFileInfo(dest).absolutePath());
    return copyTree(s, dest);
}

qint64 GetFileSize64(const QString& file) {
    const QFileInfo fi(file);
    // A folder is not a file, so it also gives 0.
    return fi.isFile() ? fi.size() : 0;
}

bool ClearReadOnly(const QString& file) {
    const QFileInfo fi(file);
    if (!fi.exists()) return false;
    // A file the owner can already write counts as success without any change.
    if (fi.permission(QFileDevice::WriteOwner)) return true;
    return QFile::setPermissions(file, fi.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

bool DecompressStreamInPlace(QByteArray& data) {
    // Zero-filling leaves the allocator fields null, which makes zlib use its default allocators.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    QByteArray out;
    // One 256 KiB buffer is reused for every inflate call, and its produced part is appended to
    // `out` each round.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = uInt(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk.constData(), chunk.size() - qsizetype(zs.avail_out));
        // Z_OK with all input consumed and output space left means the stream is cut short.
        // Stopping here reports failure instead of calling inflate again.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR; // input ended before the stream did
            break;
        }
    }
    inflateEnd(&zs);
    // On any error `data` keeps its original bytes, since `out` is discarded.
    if (rc != Z_STREAM_END) return false;
    data = out;
    return true;
}
