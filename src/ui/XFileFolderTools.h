#pragma once
// The file and folder tools window: assigns folders to the anime of the list (folder scan, drag
// of a row onto the folder tree, one new folder per anime), moves, renames and un-tags video
// files, and keeps a coloured log with the undo of the last batches. The rules it applies are
// the plain functions of playback/PluginFileFolderTools; this window shows what they return.
#include <QString>
#include <QWidget>

#include "playback/PluginFileFolderTools.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeView;
class QTreeWidget;
class QAction;

void FileFolderToolsUnload();

// Where the window keeps its size and place among the profile's window placements.
inline const QString FileFolderToolsPlacement = QStringLiteral("Software/Sorvane2/BatchTags2/");
// The filter edit's background (0x00BBGGRR): normal, and while the mouse is over it.
inline constexpr quint32 FilterEditColour = 15724510;
inline constexpr quint32 FilterEditHoverColour = 13882275;

class TFileFolderTools : public QWidget {
public:
    TFileFolderTools();
    ~TFileFolderTools() override;

    void FillAnimeList();
    void FillRootFolders();
    void RequestSetFolder(int id, const QString& folder);
    void FindFolders(bool full);
    void AcceptFolderUpdates();
    void ProposeNewFolders();
    void CreateProposedFolders();
    void MoveSelectedFiles(const QString& target);
    void RenameSelectedFiles();
    void RemoveSelectedTags();
    void UndoMoves();
    void UndoRenames();
    void LogText(const QString& text, quint32 color);
    void LogLineEnd();
    // The event reaction of the window.
    void PluginEvent(int ev, int v1, const QString& st1);

    // The folder the tree and the file list show; `GoToFolder` sets it.
    QString CurrentFolder() const;
    void GoToFolder(const QString& folder);
    // The selected file names of the file list, in list order.
    QStringList SelectedFileNames() const;

    // True while a scan or a batch runs (it lets events through).
    bool Running() const { return running_ > 0; }

    QTabWidget* PageControl1;
    QComboBox* RootAnimeFolders;
    QTreeView* FoldersTree;
    QListView* FilesView;
    QTreeWidget* ListView1;
    QLineEdit* Anime1Filter;
    QAction* Anime1FilterClear; // the filter's right-hand button: shown while it holds text
    QCheckBox *FilterWatching, *FilterOnHold, *FilterPtw, *FilterCompleted, *FilterAiring, *FilterError, *CheckBox1;
    QPushButton *ClearAllFoldersButton, *SelectAllButton, *RenameFiles, *RenameSetup, *RemoveTags;
    QLabel *Label2, *Label3;
    QPushButton *BtSelect, *BtFindFolders, *BtAcceptUpdates, *BtCancelUpdates, *BtCreateFolders, *BtAcceptFolders,
        *BtCancelFolders, *SpeedButton1;
    QAction *UseAnimeRootFolders1, *UseSelectedPathintool1;
    QTextEdit* Logs;
    QPushButton *ClearLog, *ButtonUndoRename, *ButtonUndoMove;
    QLabel *JvStatusBar1, *JvStatusBar2;

    UndoList RenameUndoList;
    UndoList MoveUndoList;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks a loop of the window running; the window closed meanwhile is freed when the last one
    // ends, and the loops stop at their next step.
    class Running_ {
    public:
        explicit Running_(TFileFolderTools* w);
        ~Running_();

    private:
        TFileFolderTools* w_;
    };
    friend class Running_;
    friend void FileFolderToolsUnload();

    static void freeWhenIdle(TFileFolderTools* w);
    std::vector<FolderToolRow> rows() const;
    void showRows(const std::vector<FolderToolRow>& rows);
    void setStatus(const QString& text);
    void writeLog(const BatchResult& r);
    void rowSelectionChanged();
    void refreshFiles();
    FolderToolFilters filters() const;
    int selectedRowId() const;

    QFileSystemModel* dirs_;
    QFileSystemModel* files_;
    int running_ = 0;
    bool closed_ = false;
};

// The window plug-in (id 26).
extern TFileFolderTools* FileFolderTools;
extern bool FolderUpdateBatch;
extern int FolderToolsSortColumn;
void FileFolderToolsLoad();
void FileFolderToolsUnload();
void FileFolderToolsPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                const QString& st3);

// Opens the settings window on its file-processing page; registered by the settings window.
// Until then "Rename Setup" does nothing.
using FileProcessingSettingsOpener = void (*)();
void SetFileProcessingSettingsOpener(FileProcessingSettingsOpener opener);
