#pragma once
// The rules of the file and folder tools window: which anime rows it lists, how a folder name
// is turned into a name the title matchers can find, which proposals its Accept buttons send,
// and the batch file operations (move, rename, id-tag removal) with their undo. Everything here
// is a plain function of explicit inputs, so the window only shows what these return.
//
// Every move and rename goes through MoveFileNoReplace: no operation, and no undo, ever
// replaces a file that already has the target name.
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QAbstractItemView;
class TAnime;
class TitleMatcher;

// ---- the log -------------------------------------------------------------------------------

// Colours of the log (0x00BBGGRR values).
namespace FolderToolsLogColor {
inline constexpr quint32 Success = 0x0000FF; // success prefixes and " -> ", " to ", " for "
inline constexpr quint32 Failure = 0x800080; // failure prefixes
inline constexpr quint32 Skipped = 0x808000; // the skip prefix
inline constexpr quint32 Source = 0xFF0000;  // the source file or folder
inline constexpr quint32 Target = 0x008000;  // the target
} // namespace FolderToolsLogColor

struct LogSegment {
    QString text;
    quint32 color;
    bool operator==(const LogSegment&) const = default;
};
using LogLine = std::vector<LogSegment>;
// The line's text without its colours.
QString LogLineText(const LogLine& line);

// ---- anime rows ------------------------------------------------------------------------------

struct FolderToolFilters {
    QString text;            // the filter edit; empty: no text filter
    bool watching = true;
    bool onHold = true;
    bool planToWatch = true;
    bool completed = true;
    bool onlyAiring = false;       // the airing box checked (not grayed)
    bool onlyFolderErrors = false; // the folder-error box checked (not grayed)
};

struct FolderToolRow {
    int id = 0;
    QString name;   // the name override when set, else the display title
    QString type;   // the type caption
    QString folder; // the assigned folder, or a proposal of a scan or of Create Folders
    QString season; // "No Data" or the season text
    bool checked = false;
};

// The name a row shows for an entry.
QString FolderToolName(const TAnime& a);
// True when the entry gets no row (dropped entries never do).
bool IsFolderToolFilteredOut(const TAnime& a, const FolderToolFilters& f);
// One row per listed entry, in list order, unchecked.
std::vector<FolderToolRow> BuildFolderToolRows(const std::vector<std::unique_ptr<TAnime>>& entries,
                                               const FolderToolFilters& f);

// The start of a scan or of Create Folders: unchecked rows are removed; a scan also empties the
// folders of the rows that stay (a row the scan finds nothing for then proposes "no folder").
void KeepCheckedRows(std::vector<FolderToolRow>& rows, bool emptyFolders);
// The name of the folder Create Folders makes for an anime: `title` made safe as one file name
// (no path separators, no NUL or other control characters), never hidden (no leading "."), never
// "." or "..", and no longer than a file name may be (255 bytes in UTF-8). A title that leaves
// nothing gives the anime id, so a folder is never the base folder itself.
QString NewFolderName(const QString& title, int id);
// Create Folders' proposal: each row gets `base` + its folder name (NewFolderName).
void ProposeNewFolders(std::vector<FolderToolRow>& rows, const QString& base);

// An assignment the Accept buttons ask play-next for.
struct FolderRequest {
    int id;
    QString folder;
    QString name;
    bool operator==(const FolderRequest&) const = default;
};
// The checked rows whose folder differs from the anime's current assignment (read through
// `currentFolder`); `skipEmpty` leaves out rows without a folder (Create Folders).
template <class CurrentFolder>
std::vector<FolderRequest> ChangedFolderRows(const std::vector<FolderToolRow>& rows, CurrentFolder&& currentFolder,
                                             bool skipEmpty) {
    std::vector<FolderRequest> out;
    for (const FolderToolRow& r : rows) {
        if (!r.checked || r.folder == currentFolder(r.id)) continue;
        if (skipEmpty && r.folder.isEmpty()) continue;
        out.push_back({r.id, r.folder, r.name});
    }
    return out;
}

// Row colours (0x00BBGGRR): the text by list status; the background: a set but missing folder
// wins, then a checked row, then an airing show; -1 for the default background.
quint32 FolderToolRowTextColor(int myStatus);
qint64 FolderToolRowBackground(bool folderMissing, bool checked, int airingStatus);

// ---- the folder scan -------------------------------------------------------------------------

// The name a scan matches a folder under: the folder's last part parsed as a release name, with
// "_" as blanks, bracketed and parenthesised spans removed, blanks trimmed and collapsed.
QString FolderMatchName(const QString& folder);

// The anime id a folder's match name belongs to, or -1. The strict scan tries only the exact
// matchers; the full scan then tries key words (only for ids listed in `FIDs` when given) and a
// title start.
int MatchFolderName(const TitleMatcher& matcher, const QString& matchName, bool full, const QAbstractItemView* FIDs);

// Matches each folder of `folders` (in order) and writes it as the proposal of the row of the
// anime it matched; a later folder overwrites an earlier one. `keepGoing` is asked before each
// folder (false stops the loop: the window was closed); `progress(i)` before each one too.
template <class Progress, class KeepGoing>
void ProposeFoundFolders(std::vector<FolderToolRow>& rows, const QStringList& folders, const TitleMatcher& matcher,
                         bool full, const QAbstractItemView* FIDs, Progress&& progress, KeepGoing&& keepGoing) {
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!keepGoing()) return;
        progress(i);
        const int id = MatchFolderName(matcher, FolderMatchName(folders[i]), full, FIDs);
        if (id < 0) continue;
        for (FolderToolRow& r : rows)
            if (r.id == id) {
                r.folder = folders[i];
                break;
            }
    }
}

// The folder a row dropped on a tree node assigns: the node's path with a trailing "/"; empty
// (which removes the assignment) for the tree's top node or no node.
QString TreeDropFolder(const QString& nodePath);

// ---- batch file operations -------------------------------------------------------------------

// The undo data of the last batch: (old full path, new full path) of every operation that
// succeeded, in order. Kept as pairs, so a name holding "|" survives.
using UndoList = std::vector<std::pair<QString, QString>>;

struct BatchResult {
    std::vector<LogLine> log;
    int errors = 0;
};

// Moves the files `names` of `sourceFolder` into `targetFolder`. Nothing happens (empty result)
// without names or when the target does not exist. Moving into the files' own folder logs
// "!!! Error: Same Folders" and leaves `undo` as it was; otherwise `undo` is replaced.
BatchResult MoveFilesToFolder(const QString& sourceFolder, const QStringList& names, const QString& targetFolder,
                              UndoList& undo);

// What a rename batch works for: the selected anime.
struct RenameTarget {
    int id = 0;
    QString title;
    int episodes = 0;
    bool tagOnly = false; // only add the id tag
};
// Renames the files `names` of `folder` by the renaming template (or adds the id tag); files
// whose name gives no episode of 1 or more are left. `undo` is replaced.
BatchResult RenameFilesFor(const QString& folder, const QStringList& names, const RenameTarget& target,
                           UndoList& undo);
// Removes the id tag from the names of the files `names` of `folder`. `undo` is replaced.
BatchResult RemoveTagsFrom(const QString& folder, const QStringList& names, UndoList& undo);

// Moves every file of `undo` back (new → old) and empties it. `moves` picks the wording of the
// move undo, else that of the rename undo.
BatchResult UndoBatch(UndoList& undo, bool moves);

// False for a file name a rename must not produce: empty, or starting with "." (the file would
// vanish from the user's folder views).
bool IsAcceptableNewName(const QString& name);
