#pragma once
// Play-next: finds the file of a wanted episode under the user's anime folders and starts it,
// remembers which folder belongs to which anime, scans the anime folders for episode files (the
// new-episodes scan), and plays the next episode when the user clicks the middle mouse button
// twice. Requests arrive as events: 12038 the next episode of the last played anime, 12037 a
// given episode, 12030 set an anime's folder, 12026 the folder an episode was found in.
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

#include "core/PluginsEngine.h"
#include "listservice/PluginAnimeList.h"

class TAnime;

// Reads a line of the folder list, "[|" + anime id + "|][|" + folder + "|]". False for an empty
// line, a line without the two fields, or an id that is not a number.
bool ParseAnimeFolderLine(const QString& line, int& id, QString& folder);
// The folder-list line of an anime.
QString AnimeFolderLine(int id, const QString& folder);

// The search in progress.
struct SearchStuff {
    std::unique_ptr<TAnime> TA; // the anime searched for, copied from the list
    bool FromPanel = false;
    quint16 WantedEpisode = 0;
    quint32 AFIndex = 0; // the root folder being searched
    QString StartFolder;
    QString PlayingFile;
    // 0 find the playing file's name under the roots, 1 search one folder, 2 search all roots.
    quint8 SearchType = 0;
};

class TPlgPlayNext {
public:
    TPlgPlayNext();
    ~TPlgPlayNext();
    TPlgPlayNext(const TPlgPlayNext&) = delete;
    TPlgPlayNext& operator=(const TPlgPlayNext&) = delete;

    SearchStuff MySearch;
    QStringList ProcessFiles; // candidate files of the search
    bool SearchSuccess = false;
    bool BusySearching = false;
    bool StopSignal = false;
    bool StartUpChecked = false;
    QTimer FindNewEpsTimer;
    AnimeEpSet LastPlayedAnime; // only MyAnimeDB and Ep are used
    bool hkPnMouse = false;     // the middle-button watch is installed
    quint32 LastHookCall = 0;   // time of the last middle-button release

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Assigns `folder` to anime `id` in the folder list (an existing line is replaced; a folder
    // that does not exist removes the line) and sends EvAnimeFolderUpdated. False when the list
    // is not loaded, the anime is not in it, or there was nothing to remove.
    bool SetAnimeFolder(int id, const QString& folder);
    // The new-episodes scan over every root folder: mode 1 strict, 2 full.
    void FindNewEpisodes(int mode);
    // A middle-button release at `time` (milliseconds): a second one within 500 ms asks for the
    // next episode.
    void MiddleButtonUp(quint32 time);
    // Installs the middle-button watch when none is installed, else removes it.
    void ToggleMouseHook();
    // Refills the main window's root-folder menu.
    void FillRootFolderMenu();

    // Switches the plug-in off: it stops at once and is freed when its own running code (a search
    // or scan that lets events run) has unwound. The plug-in table's way of freeing it.
    static void Release(TPlgPlayNext* plugin);

private:
    // Marks code of the plug-in running; the last one out frees a released plug-in.
    class InUse {
    public:
        explicit InUse(TPlgPlayNext* p);
        ~InUse();

    private:
        TPlgPlayNext* p_;
    };

    void shutDown();
    void playEpisode(int id, int episode);
    void searchRequest(int id, int episode, int type, const QString& folder, const QString& file);
    void runSearch();
    bool matchFiles();
    void dropRaws(QStringList& files) const;
    void autoAssignFolder(int id, const QString& folder);
    void scan(int mode);
    void armTimer();

    int inUse_ = 0;
    bool released_ = false;
    bool deleteQueued_ = false;
    bool scanning_ = false;
    bool hookCalled_ = false; // a middle-button release was seen
};

// The table entry of the play-next plug-in: like a class plug-in, but freed through Release.
PluginHandlers PlayNextPluginHandlers();

// Opens the settings window on the play-next group; registered by the settings window. Until
// then asking for it does nothing.
using PlayNextSettingsOpener = void (*)();
void SetPlayNextSettingsOpener(PlayNextSettingsOpener opener);

// Starts a media file: with the custom player option on, that program (only when it exists) with
// the file as its one argument, in the program's folder; otherwise the desktop's default
// application. False when nothing was started.
bool StartEpisodeFile(const QString& path);
