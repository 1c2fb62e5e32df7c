#pragma once
// File processing: when a played episode ends (the recognition events 5025 to 5028), the file of
// the episode that just ended (the now-playing plug-in's LastPlaySet) is renamed by the rename
// pattern and/or tagged with its anime id and episode, then moved into the anime's folder. The
// outcome goes out as EvFileRenamed, EvFileRenameFailed, EvFileMoved and EvFileMoveFailed.
//
// Nothing is ever replaced, and a file that a watched player still holds open is left where it
// is (its rename or move fails), as a file in use cannot be renamed or moved on other systems.
#include <QString>

#include "core/PluginsEngine_definitions.h"

// Looks for a video file named `name` (only the video extensions the players list): first among
// the files the current player holds open, then under the play-next root folders. On success
// `name` becomes the full path. Only while the play-next plug-in is loaded.
bool LocateFile(QString& name);

class TPlgFileProcessing {
public:
    TPlgFileProcessing();
    ~TPlgFileProcessing();
    TPlgFileProcessing(const TPlgFileProcessing&) = delete;
    TPlgFileProcessing& operator=(const TPlgFileProcessing&) = delete;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

private:
    void renameFile();
    void moveFile();
};
