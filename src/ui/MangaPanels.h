#pragma once
// The manga panels: the manga page of the main window with its five status tabs around one list
// view, the filters and the info panel of one manga with its chapter and volume controls. A
// window plug-in: MangaPanelsLoad, MangaPanelsUnload and MangaPanelsPluginEvent are its entry
// points, MangaPanelsLoaded its shown flag. The panels never change an entry themselves: every
// change goes out as a request event and comes back as an "updated" event.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include "ui/ListPanels.h"
#include "ui/MangaListView.h"

// The score box's captions (index = score) and the status box: caption and the list status
// each index sends (0 for the delete entry, which sends a delete request instead).
extern const char* const MangaScoreCaptions[11];
struct MangaStatusItem {
    const char* caption;
    int status;
};
extern const MangaStatusItem MangaStatusItems[8];
// The status box index that shows a list status, or -1.
int MangaStatusIndexOf(int status);

// The manga page and all its controls (object names = the names below).
class TMangaPanels : public QWidget {
    Q_OBJECT
public:
    explicit TMangaPanels(QWidget* parent = nullptr);

    // Status tabs and the list.
    QTabWidget* MangaTabs;
    QWidget* MTabCurrent;
    QWidget* MTabOnHold;
    QWidget* MTabPlanToRead;
    QWidget* MTabCompleted;
    QWidget* MTabDropped;
    QTreeView* MangaListView;
    TMangaListModel* MangaListModel;
    TListRowsDelegate* MangaListPainter;

    // Filters.
    QLineEdit* MFiltersIncludeText;
    QWidget* MCategoryPanelGroup2;
    QToolButton* MCategoryPanel1; // the "Advanced Filters" header: collapses and expands them
    QWidget* MCategoryPanelBody;
    QCheckBox* MFiltersAiring;
    QCheckBox* MFiltersFinished;
    QCheckBox* MFiltersNotAired;
    QCheckBox* MFiltersTypeManga;
    QCheckBox* MFiltersTypeNovel;
    QCheckBox* MFiltersTypeOneShot;
    QCheckBox* MFiltersTypeDoujin;
    QCheckBox* MFiltersTypeManhwa;
    QCheckBox* MFiltersTypeManhua;
    QCheckBox* MFiltersTypeOEL;
    QLabel* MJvLabel4;
    QCheckBox* MFiltersDates;
    QRadioButton* MFiltersDateStarted;
    QRadioButton* MFiltersDateBetween;
    QDateEdit* MFiltersDateStart;
    QDateEdit* MFiltersDateEnd;
    QCheckBox* MFiltersNotScored;
    QCheckBox* MFiltersNotStarted;
    QCheckBox* MFiltersOnlyNewEps;
    QCheckBox* MFiltersOnlyAllEps;

    // Info panel.
    QFrame* MPanelContainer;
    int MPanelContainerTag = 0; // the manga shown
    QLabel* MPanelImage;
    int MPanelImageTag = 0;     // 1 while the cover picture is missing
    QLabel* MPanelImageGif;
    QLabel* MPanelMangaCaption;
    QProgressBar* MPanelChpsControl;
    QLineEdit* MPanelEp;
    QLabel* MPanelChLast;
    QPushButton* MPanelChpBack;
    QPushButton* MPanelChpPlus;
    QPushButton* MPanelUpdateChpButton;
    QProgressBar* MPanelVolsControl;
    QLineEdit* MPanelVol;
    QLabel* MPanelVolLast;
    QPushButton* MPanelVolBack;
    QPushButton* MPanelVolPlus;
    QPushButton* MPanelUpdateVolButton;
    QComboBox* MPanelScore;
    QComboBox* MPanelStatus;
    QPushButton* MPanelMenuButton;
    QPushButton* MPanelButtonOpenFolder;
    QPushButton* JvSpeedButton1;
    QPushButton* MPanelButtonAInfo;
    QPushButton* MNImgButton1;
    QPushButton* MPanelButtonPlayNext;

    // Panel menu: the manga's pages on the service and the two offline edits.
    QMenu* MPanelMenu;
    QAction* MangaForuminMAL1;
    QAction* EditMangainMAL1;
    QAction* OfflineEditChapter1;
    QAction* OfflineEditVolume1;

    // The values of the filter controls.
    MangaFilterState FilterState() const;
    // The chapter and the volume controls of the info panel.
    CountControls chapterControls() const;
    CountControls volumeControls() const;

    // Handlers.
    void MangaTabsChange(int index);
    void MangaListHeaderClick(int column);
    void MPanelEpKeyEnter();
    void MPanelVolKeyEnter();
    void MPanelChpBackClick();
    void MPanelChpPlusClick();
    void MPanelVolBackClick();
    void MPanelVolPlusClick();
    void MPanelChpsControlDrag(int x);
    void MPanelVolsControlDrag(int x);
    void MPanelScoreSelect(int index);
    void MPanelStatusSelect(int index);
    void MPanelButtonOpenFolderClick();
    void JvSpeedButton1Click();
    void MPanelButtonAInfoClick();
    void MCategoryPanelToggle(bool expanded);
    void OfflineEditChapterClick();
    void OfflineEditVolumeClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The check boxes that set a filter value (the "New Chapters" and "All Chapters" boxes set
    // none), each made checked as its value's default.
    std::vector<FilterCheck<MangaFilterState>> FilterChecks_;
    QCheckBox* filterBox(bool MangaFilterState::*field, const char* name, const char* caption, QWidget* parent);
    void buildFilters(QWidget* host);
    void buildInfoPanel();
    void buildPanelMenu();
    void sendCount(int ev, int value, const char* label);
    // Requests for a count (nothing for -1).
    void sendChapter(int chapter);
    void sendVolume(int volume);
    void stepChapters(int step);
    void stepVolumes(int step);
};

// The page, while it exists (made by the main window for its manga page).
extern QPointer<TMangaPanels> MangaPanelsPage;
// The id text of the manga last shown by a selection ("0" after loading).
extern QString MangaInfoPanelID;

void MangaPanelsLoad();
void MangaPanelsUnload();
void MangaPanelsPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                            const QString& st3);
void RenderMangaList();
// The filter test with the page's filter values.
bool IsMangaFilteredOut(const TManga& m);
void SelectMangaInList(int id);
void SelectMangaInfo(int id);
void ShowMangaInfoPanel(int id);
void RefreshMangaInfoPanel();
void UpdateMangaTabCaptions(const std::array<int, 5>& counters);
