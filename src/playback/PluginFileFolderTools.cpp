/*
 * Holds the logic of the file and folder tools window apart from its widgets. Anime entries are
 * filtered into rows, and checked rows get folder proposals either from the scan (FolderMatchName,
 * then MatchFolderName over the title matchers) or from NewFolderName. The batch functions move or
 * rename files, append coloured LogLines to a BatchResult and replace the caller's UndoList.
 * UndoBatch later moves those files back and empties the list. The only state shared between calls
 * is that UndoList, passed in by reference.
 */
#include "playback/PluginFileFolderTools.h"

#include <QDir>
#include <QFileInfo>

#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "listservice/TAnimeObject.h"
#include "platform/MoveFileNoReplace.h"
#include "playback/PluginRecognition.h"
#include "playback/ReleaseParser.h"

using namespace FolderToolsLogColor;

QString LogLineText(const LogLine& line) {
    QString s;
    // The segments are joined without separators and their colours are dropped.
    for (const LogSegment& seg : line) s += seg.text;
    return s;
}

// ---- anime rows ------------------------------------------------------------------------------

QString FolderToolName(const TAnime& a) {
    return a.DisplayName();
}

bool IsFolderToolFilteredOut(const TAnime& a, const FolderToolFilters& f) {
    // The text filter is a case-insensitive substring test on the shown name.
    if (!f.text.isEmpty() && !InStrNoCase(f.text, FolderToolName(a))) return true;
    switch (a.my_status) {
    // Status 4 rows are left out whatever the filters say; statuses without a case pass this step.
    case 4: return true;
    case 1: if (!f.watching) return true; break;
    case 3: if (!f.onHold) return true; break;
    case 6: if (!f.planToWatch) return true; break;
    case 2: if (!f.completed) return true; break;
    default: break;
    }
    if (f.onlyAiring && a.series_airingstatus != 2) return true;
    // With the folder-error filter, a row stays only when its folder is set but is not an existing
    // directory.
    if (f.onlyFolderErrors && (a.pd_AnimeFolder.isEmpty() || QFileInfo(a.pd_AnimeFolder).isDir())) return true;
    return false;
}

std::vector<FolderToolRow> BuildFolderToolRows(const std::vector<std::unique_ptr<TAnime>>& entries,
                                               const FolderToolFilters& f) {
    std::vector<FolderToolRow> rows;
    for (const auto& e : entries) {
        // Null entries are skipped, so there can be fewer rows than entries even with every filter
        // open.
        if (!e || IsFolderToolFilteredOut(*e, f)) continue;
        FolderToolRow r;
        r.id = e->series_animedb_id;
        r.name = FolderToolName(*e);
        // A type outside the name table leaves the caption empty.
        if (e->series_type >= 0 && e->series_type < int(AnimeTypeNames.size()))
            r.type = QString::fromLatin1(AnimeTypeNames[e->series_type]);
        r.folder = e->pd_AnimeFolder;
        // A season text containing "2049" shows as "No Data"; any other row gets the text of
        // ReadSeasonReverse.
        r.season = e->ReadSeason().contains(QLatin1String("2049")) ? QStringLiteral("No Data") : e->ReadSeasonReverse();
        rows.push_back(std::move(r));
    }
    return rows;
}

void KeepCheckedRows(std::vector<FolderToolRow>& rows, bool emptyFolders) {
    // Row order is kept for the rows that stay.
    std::erase_if(rows, [](const FolderToolRow& r) { return !r.checked; });
    if (emptyFolders)
        for (FolderToolRow& r : rows) r.folder.clear();
}

QString NewFolderName(const QString& title, int id) {
    // The longest name a Linux file system takes, in bytes.
    constexpr qsizetype MaxNameBytes = 255;
    constexpr QChar Blank = u' ';
    QString name = title;
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = Blank;
    name = CleanFileName(name);
    // A leading dot hides the folder (and "." or ".." name no new folder at all).
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(Blank)) name.remove(0, 1);
    // Cut whole characters (a surrogate pair stays together) until the UTF-8 form fits.
    while (name.toUtf8().size() > MaxNameBytes) name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    TrimBlanks(name);
    // A title of only dots, blanks or control characters gives the id as the name, e.g. "42".
    return name.isEmpty() ? QString::number(id) : name;
}

void ProposeNewFolders(std::vector<FolderToolRow>& rows, const QString& base) {
    // Unchecked rows are removed; the folders of the rest need no emptying because the loop below
    // overwrites each one.
    KeepCheckedRows(rows, false);
    // The trailing separator is added once, so each row's folder is the base path directly
    // followed by its folder name.
    const QString b = AddBackslash(base);
    for (FolderToolRow& r : rows) r.folder = b + NewFolderName(r.name, r.id);
}

// Statuses without a case, 4 among them, share the default colour.
quint32 FolderToolRowTextColor(int myStatus) {
    switch (myStatus) {
    case 1: return 0xFF0000;
    case 2: return 0x0000FF;
    case 3: return 0x008000;
    case 6: return 0x800080;
    default: return 0xC0C0C0;
    }
}

qint64 FolderToolRowBackground(bool folderMissing, bool checked, int airingStatus) {
    if (folderMissing) return 0xC080FF;
    if (checked) return 16115681;
    if (airingStatus == 2) return 5632715;
    return -1;
}

// ---- the folder scan -------------------------------------------------------------------------

QString FolderMatchName(const QString& folder) {
    NameEpSet parsed;
    // (the folder's name as the title of an episode of its own, apart from any number it ends in:
    // "Show Season 2", "Show Part 2")
    ParseFileName(ExtractLastFolder(folder) + QStringLiteral(" - 01.mkv"), parsed);
    QString n = MatchNameOf(parsed);
    n.replace(QLatin1Char('_'), QLatin1Char(' '));
    RemoveEnclosed(n, QStringLiteral("["), QStringLiteral("]"));
    RemoveEnclosed(n, QStringLiteral("("), QStringLiteral(")"));
    TrimBlanks(n);
    CollapseBlanks(n);
    return n;
}

int MatchFolderName(const TitleMatcher& m, const QString& matchName, bool full, const QAbstractItemView* FIDs) {
    QString K = CleanTitleChars(matchName);
    // A name that cleans to nothing matches no anime.
    if (K.isEmpty()) return -1;
    const QString K0 = K;
    // Folder mode: no status, airing or episode-count filter; no single-id restriction.
    int r = m.Match1(K, -1, -1, -1, false, true, false, 0);
    if (r == -1) r = m.Match2(K, -1, -1, -1, false, true, false, 0);
    if (r == -1) r = m.Match5(K, -1, -1, -1, false, true, false, 0);
    if (r == -1) r = m.Match6(K, -1, -1, -1, false, true, false, 0);
    // The strict scan stops here, and so does any scan once an exact matcher has hit.
    if (!full || r != -1) return r;
    K = K.toLower();
    // Word matching is not tried for keys under four characters, checked both before and after
    // short words are dropped.
    if (K.size() < 4) return -1;
    KeepLongWords(K);
    TrimRightBlanks(K);
    if (K.size() < 4) return -1;
    QStringList W;
    SplitToList(W, QLatin1Char(' '), K);
    r = m.Match3(K, -1, -1, -1, &W, false, true, false, 0, FIDs);
    if (r == -1) r = m.Match4(K, -1, -1, -1, &W, false, true, false, 0, FIDs);
    // Match7 gets K0, the cleaned name from before lowercasing and word filtering.
    if (r == -1) r = m.Match7(K0, -1, -1, -1, false, true, false, 0);
    return r;
}

QString TreeDropFolder(const QString& nodePath) {
    // An empty path and the tree's top node "/" both clear the assignment.
    if (nodePath.isEmpty() || nodePath == QLatin1String("/")) return QString();
    return AddBackslash(nodePath);
}

// ---- batch file operations -------------------------------------------------------------------

bool IsAcceptableNewName(const QString& name) {
    // For example, ".mkv", left when a tag made up the whole base name, is refused because the
    // file would be hidden.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
}

namespace {

LogLine line(std::initializer_list<LogSegment> segs) {
    return LogLine(segs);
}

// The folder part of a path up to and including its last "/".
QString folderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b/file.mkv" gives "/a/b/"; a path without "/" gives an empty string.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString fileNamePart(const QString& path) {
    return ExtractAfterLastBackslash(path);
}

} // namespace

BatchResult MoveFilesToFolder(const QString& sourceFolder, const QStringList& names, const QString& targetFolder,
                              UndoList& undo) {
    BatchResult res;
    // These early returns give an empty log and leave undo untouched.
    if (names.isEmpty() || targetFolder.isEmpty() || !QFileInfo(AddBackslash(targetFolder)).isDir()) return res;
    const QString T = AddBackslash(targetFolder);
    const QString S = AddBackslash(sourceFolder);
    // The folders are compared as texts, each with its trailing separator added.
    if (S == T) {
        res.log.push_back(line({{QStringLiteral("!!! Error: Same Folders"), Failure}}));
        return res;
    }
    // The previous undo data is dropped only once the batch really starts.
    undo.clear();
    for (const QString& n : names) {
        const QString from = S + n;
        if (!FileExistsChecked(from)) {
            res.log.push_back(line({{QStringLiteral("! MOVE FAILED (Source File Error): "), Failure}, {from, Source}}));
            ++res.errors;
            continue;
        }
        LogLine l;
        if (MoveFileNoReplace(from, T + n)) {
            l.push_back({QStringLiteral("# Move successful: "), Success});
            // Only successful moves enter undo, as (old path, new path).
            undo.emplace_back(from, T + n);
        } else {
            l.push_back({QStringLiteral("! MOVE FAILED: "), Failure});
            ++res.errors;
        }
        l.push_back({from, Source});
        l.push_back({QStringLiteral(" -> "), Success});
        l.push_back({T, Target});
        res.log.push_back(std::move(l));
    }
    return res;
}

BatchResult RenameFilesFor(const QString& folder, const QStringList& names, const RenameTarget& target,
                           UndoList& undo) {
    BatchResult res;
    const QString D = AddBackslash(folder);
    if (names.isEmpty() || folder.isEmpty() || !QFileInfo(D).isDir()) return res;
    undo.clear();
    for (const QString& n : names) {
        NameEpSet R;
        ParseFileName(n, R);
        // toInt gives 0 for text that is not a number and -1 for "-1", so both cases are skipped
        // with the log line below.
        const int episode = R.Ep.toInt();
        if (episode < 1) {
            res.log.push_back(line({{QStringLiteral("!!! Unable to identify episode: "), Failure}, {n, Source}}));
            ++res.errors;
            continue;
        }
        const QString old = D + n;
        QString P = old;
        int r;
        // TemplateFileName only plans the name, so the check below can stop a rename before
        // RenameByTemplate touches the file.
        const QString planned = TemplateFileName(n, target.title, episode, target.tagOnly, target.episodes, target.id);
        if (!planned.isEmpty() && !IsAcceptableNewName(planned)) {
            // A template that leaves nothing before the extension would hide the file.
            r = -1;
            // The log then shows the refused planned name as the target.
            P = D + planned;
        } else {
            // RenameByTemplate leaves the new path in P. A result of -2 is logged as skipped, -1
            // as failed, and any other value as success.
            r = RenameByTemplate(P, target.title, episode, target.tagOnly, target.episodes, target.id);
        }
        LogLine l;
        if (r == -2) {
            l.push_back({QStringLiteral("! Skipped: "), Skipped});
            ++res.errors;
            // On a skip the log shows the name unchanged.
            P = old;
        } else if (r == -1) {
            l.push_back({QStringLiteral("! Rename FAILED: "), Failure});
            ++res.errors;
        } else {
            l.push_back({QStringLiteral("# Rename successful: "), Success});
            undo.emplace_back(old, P);
        }
        l.push_back({fileNamePart(old), Source});
        l.push_back({QStringLiteral(" -> "), Success});
        l.push_back({fileNamePart(P), Target});
        res.log.push_back(std::move(l));
    }
    return res;
}

BatchResult RemoveTagsFrom(const QString& folder, const QStringList& names, UndoList& undo) {
    BatchResult res;
    const QString D = AddBackslash(folder);
    if (names.isEmpty() || folder.isEmpty() || !QFileInfo(D).isDir()) return res;
    undo.clear();
    for (const QString& n : names) {
        QString m = n;
        // The tag is removed from a copy, so n stays the file's current name.
        if (!RemoveMalTag(m)) {
            res.log.push_back(line({{QStringLiteral("!!! Unable to identify Mal ID Tag: "), Failure}, {n, Source}}));
            ++res.errors;
            continue;
        }
        if (!FileExistsChecked(D + n)) {
            res.log.push_back(
                line({{QStringLiteral("! Remove Tag FAILED (Source File Error): "), Failure}, {m, Source}}));
            ++res.errors;
            continue;
        }
        LogLine l;
        // Example: "[MID#1#2#].mkv" becomes ".mkv", which is refused here and logged as a failure.
        if (IsAcceptableNewName(m) && MoveFileNoReplace(D + n, D + m)) {
            l.push_back({QStringLiteral("# Remove Tag successful: "), Success});
            undo.emplace_back(D + n, D + m);
        } else {
            l.push_back({QStringLiteral("! Remove Tag FAILED: "), Failure});
            ++res.errors;
        }
        l.push_back({n, Source});
        l.push_back({QStringLiteral(" -> "), Success});
        l.push_back({m, Target});
        res.log.push_back(std::move(l));
    }
    return res;
}

BatchResult UndoBatch(UndoList& undo, bool moves) {
    BatchResult res;
    // Entries are moved back in the order they were made.
    for (const auto& [oldPath, newPath] : undo) {
        if (oldPath.isEmpty() || newPath.isEmpty()) {
            res.log.push_back(
                line({{QStringLiteral("! Error in undo data: "), Failure}, {oldPath + QLatin1Char('|') + newPath, Source}}));
            ++res.errors;
            continue;
        }
        // The file must still be at its new path; a file moved or renamed since then is logged and
        // skipped.
        if (!FileExistsChecked(newPath)) {
            res.log.push_back(line({{moves ? QStringLiteral("! Undo MOVE FAILED (Source File Error): ")
                                           : QStringLiteral("! Undo RENAME FAILED (Source File Error): "),
                                     Failure},
                                    {newPath, Source}}));
            ++res.errors;
            continue;
        }
        LogLine l;
        if (MoveFileNoReplace(newPath, oldPath)) {
            l.push_back({moves ? QStringLiteral("# Undo Move successful: ") : QStringLiteral("# Undo Rename successful: "),
                         Success});
        } else {
            l.push_back({moves ? QStringLiteral("! Undo MOVE FAILED: ") : QStringLiteral("! Undo REMOVE FAILED: "),
                         Failure});
            ++res.errors;
        }
        // A move undo logs the full file path and its old folder; a rename undo logs only the two
        // file names.
        l.push_back({moves ? newPath : fileNamePart(newPath), Source});
        l.push_back({QStringLiteral(" -> "), Success});
        l.push_back({moves ? folderPart(oldPath) : fileNamePart(oldPath), Target});
        res.log.push_back(std::move(l));
    }
    // The list is emptied even when some moves back failed, so those cannot be tried again by a
    // second undo.
    undo.clear();
    return res;
}
