#include "playback/PluginFileProcessing.h"

#include <QFileInfo>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginAnimeList.h"
#include "platform/MoveFileNoReplace.h"
#include "playback/PluginNowPlaying.h"
#include "playback/players.h"

namespace {

// The record of the episode that just ended; nullptr without the now-playing plug-in. Fetched
// anew after anything that lets events run.
AnimeEpSet* lastPlayed() {
    return PlgNowPlaying ? &PlgNowPlaying->LastPlaySet : nullptr;
}

// Both steps need a recognised list entry with a file name.
bool recordReady() {
    const AnimeEpSet* r = lastPlayed();
    return PlgAnimeListLoaded && PlgAnimeList && r && r->FullData && !r->PlayingFile.isEmpty();
}

// The file of the record, found where the record says or located by name; the record's folder
// follows a located file.
bool findFile(QString& path) {
    AnimeEpSet* r = lastPlayed();
    if (!r) return false;
    path = AddBackslash(r->PlayingFolder) + r->PlayingFile;
    if (FileExistsChecked(path)) return true;
    if (!PlgOpt_FileProcessing_LookForTheFile) return false;
    QString located = r->PlayingFile;
    if (!LocateFile(located)) return false;
    r = lastPlayed();
    if (!r) return false;
    r->PlayingFolder = ExtractFilePath(located);
    path = located;
    return true;
}

// One rename step (by the pattern, or adding the id tag); `path` follows the file.
void renameStep(QString& path, bool tagOnly) {
    const AnimeEpSet* r = lastPlayed();
    if (!r) return;
    const int id = r->MyAnimeDB;
    const int episode = r->Ep;
    const QString folder = ExtractFilePath(path);
    const QString target = TemplateFileName(ExtractFileName(path), r->Name, episode, tagOnly, r->EpTotal, id);
    if (target.isEmpty()) return; // the name is as it should be
    const QString oldPath = path;
    QString renamed = path;
    // A file that a player holds open is in use: it keeps its name.
    const int result =
        IsFileOpenByPlayer(path) ? -1 : RenameByTemplate(renamed, r->Name, episode, tagOnly, r->EpTotal, id);
    if (result == 0) {
        path = renamed;
        SendEvent(EvFileRenamed, id, episode, 0, oldPath, path, QString(),
                  QStringLiteral("FileProcessing Rename"));
        if (AnimeEpSet* now = lastPlayed()) now->PlayingFile = ExtractFileName(path);
    } else if (result == -1) {
        // The file stays as it was; a later step starts from its real name.
        SendEvent(EvFileRenameFailed, id, episode, 0, oldPath, folder + target, QString(),
                  QStringLiteral("FileProcessing Rename"));
    }
}

} // namespace

bool LocateFile(QString& name) {
    if (!PlgPlayNextLoaded) return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || !IsVideoExtension(name.mid(dot))) return false;
    SetStatusLabel(QStringLiteral("Searching..."), 0, false, QStringLiteral("LocateFile"));
    struct ClearStatus {
        ~ClearStatus() { SetStatusLabel(QString(), 0, false, QStringLiteral("LocateFile")); }
    } clearStatus;

    QString open;
    LocatePlayerOpenFile(name, open);
    if (!open.isEmpty() && FileExistsChecked(open) && FolderExists(ExtractFilePath(open))) {
        name = open;
        return true;
    }
    FileSearchDone = false;
    QStringList found;
    const QStringList roots = PlgPlayNextRootFolders; // the list may change while events run
    for (const QString& root : roots) {
        QStringList hits;
        SearchFiles(hits, root, name, 0, false, true, false, true);
        found += hits;
        if (hits.size() == 1) break;
    }
    if (found.isEmpty()) return false;
    name = found.first();
    return true;
}

TPlgFileProcessing::TPlgFileProcessing() {
    PlgFileProcessing = this;
    PlgFileProcessingLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugFileProcessing);
}

TPlgFileProcessing::~TPlgFileProcessing() {
    PlgFileProcessingLoaded = false;
    SendPluginSignal(SigPluginUnloaded, PlugFileProcessing);
    if (PlgFileProcessing == this) PlgFileProcessing = nullptr;
}

void TPlgFileProcessing::PluginEvent(int ev, int, int, int, const QString&, const QString&, const QString&) {
    if (ev != EvMediaDetected && ev != EvNoMedia && ev != EvMediaNotRecognised && ev != EvMediaClosed) return;
    if (PlgOpt_Recognition_UseWeb || ShuttingDown) return;
    // No recognition poll runs while the file is handled (the searches let events run).
    BusyGuard busy;
    if (PlgOpt_FileProcessing_RenameFileAfterWatch) renameFile();
    if (PlgOpt_FileProcessing_MoveFileAfterWatch) moveFile();
}

void TPlgFileProcessing::PluginSignal(int, Plugins) {}

void TPlgFileProcessing::renameFile() {
    if (!recordReady()) return;
    QString path;
    if (!findFile(path) || !FileExistsChecked(path) || PlgOpt_FileProcessing_RenameFilePattern.isEmpty())
        return;
    if (PlgOpt_FileProcessing_RenameUsePattern) renameStep(path, false);
    if (PlgOpt_FileProcessing_RenameUseOnlyTag) renameStep(path, true);
}

void TPlgFileProcessing::moveFile() {
    if (!recordReady()) return;
    const int id = lastPlayed()->MyAnimeDB;
    const auto animeFolder = [id] {
        return PlgAnimeList ? PlgAnimeList->AnimeInfobyID_AnimeFolder(id) : QString();
    };
    if (!FolderExists(animeFolder())) return;
    QString path;
    if (!findFile(path)) return;
    const QString target = AddBackslash(animeFolder());
    if (!FolderExists(target) || !FileExistsChecked(path)) return;
    const QString from = AddBackslash(ExtractFilePath(path));
    // Already there, also when the two texts reach one folder through a link.
    if (from == target || QFileInfo(from).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    const AnimeEpSet* r = lastPlayed();
    if (!r) return;
    const QString name = r->Name;
    const QString newPath = target + ExtractFileName(path);
    // A file in use by a player stays; an existing file of that name in the folder is never replaced.
    const bool moved = !IsFileOpenByPlayer(path) && MoveFileNoReplace(path, newPath);
    if (moved) {
        SendEvent(EvFileMoved, id, 0, 0, path, newPath, name, QStringLiteral("FileProcessing Move"));
        if (AnimeEpSet* now = lastPlayed()) now->PlayingFolder = target;
    } else {
        SendEvent(EvFileMoveFailed, id, 0, 0, path, newPath, name, QStringLiteral("FileProcessing Move"));
    }
}
