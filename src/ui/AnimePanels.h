#pragma once
// The anime panels: the anime page of the main window with its status tabs around one list
// view, the filter bar and its pop-up filters, and the info panel of one anime with the panel
// menu. A window plug-in: AnimePanelsLoad, AnimePanelsUnload and AnimePanelsPluginEvent are
// its entry points, AnimePanelsLoaded its shown flag. The panels never change an entry
// themselves: every change goes out as a request event and comes back as an "updated" event.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "listservice/PluginAnimeList.h"
#include "ui/AnimeListView.h"
#include "ui/ListPanels.h"

// What the panels read from the anime list and now-playing plug-ins: the live list, its airing
// counts, folders and bookmarks, and the anime being played. The anime list plug-in fills them
// while it lives (LinkAnimePanels); empty members read as "nothing".
struct AnimePanelsLinks {
    const std::vector<std::unique_ptr<TAnime>>* Entries = nullptr;
    std::function<int(int id)> AiredEpisodes;
    std::function<QString(int id)> AnimeFolder;
    std::function<void(int id, int episode)> AddOrUpdateBookmark;
    std::function<void(int id, int episode)> DeleteBookmark;
    std::function<void()> RedoBookmarksView; // fills the open bookmarks window
    std::function<int()> NowPlayingId;
    // The hidden tabs: the airing items, the related shows the user misses and the blocked ones;
    // `ProcessRelated` lists the related shows anew under a filter text, `BlockRelated` and
    // `UnblockRelated` move the entry at an index of their list.
    const QList<AiringData>* AiringItems = nullptr;
    QList<RelatedEntry>* Related = nullptr;
    const QList<RelatedEntry>* BlockedRelated = nullptr;
    std::function<void(const QString& filter)> ProcessRelated;
    std::function<void(const RelatedEntry& entry, int index)> BlockRelated;
    std::function<void(int index)> UnblockRelated;
};

// The legend picture's items (a swatch and its meaning each), cut apart where a run of the
// picture's background colour (its top-left pixel's) at least `gap` pixels wide separates them.
QList<QImage> LegendItems(const QImage& legend, int gap = 10);

// The status line of the airing tab for `count` items.
QString AiringStatusText(int count);
extern AnimePanelsLinks AnimePanelsData;

// The score captions of the info panel (index = score) and the status box: caption and the
// list status sent for each index (0 for the delete entry, which sends a delete request).
extern const char* const AnimeScoreCaptions[11];
struct AnimeStatusItem {
    const char* caption;
    int status;
};
extern const AnimeStatusItem AnimeStatusItems[8];
// The status box index that shows a list status, or -1.
int AnimeStatusIndexOf(int status);

// The anime page and all its controls (object names = the names below).
class TAnimePanels : public QWidget {
    Q_OBJECT
public:
    // `filterText` is the main window's text filter edit; without one the page makes its own.
    explicit TAnimePanels(QWidget* parent = nullptr, QLineEdit* filterText = nullptr);
    ~TAnimePanels() override;

    // Status tabs and the list.
    QTabWidget* AnimeTabs;
    QWidget* TabCurrent;
    QWidget* TabOnHold;
    QWidget* TabPlanToWatch;
    QWidget* TabCompleted;
    QWidget* TabDropped;
    QWidget* TabAiringSchedules;
    QWidget* TabRelated;
    QTreeView* AnimeListView2;
    TAnimeListModel* AnimeListModel;
    TAnimeListDelegate* AnimeListPainter;
    QTreeWidget* AiringListView2;
    QTreeWidget* RelatedListView;
    // The hidden tabs' controls.
    QLabel* AiringStatusLabel;
    QLineEdit* RelatedFilters;
    QPushButton* RelatedAddButton;
    QMenu* RelatedAddMenu;
    QPushButton* RelatedBlockButton;
    QPushButton* RelatedUnblockButton;
    QPushButton* RelatedManageBlocked;
    QPushButton* RelatedVisitButton;
    bool RelatedShowsBlocked = false; // the list shows the blocked entries
    QWidget* APanelLegend;
    QWidget* APanelLegendPicture; // the legend picture, its items on as many rows as the width needs
    QPushButton* SpeedButton1;

    // Filter bar.
    QLabel* FilterLabelType;
    QLabel* FilterLabelAir;
    QLabel* FilterLabelSeason;
    QLabel* FilterLabelDate;
    QToolButton* FiltersOnlyNewEps;
    QToolButton* FiltersOnlyAllEps;
    QToolButton* FiltersNotScored;
    QToolButton* FiltersNotStarted;
    QToolButton* filter30days;
    QPushButton* AFiltersReset;
    QPushButton* ButtonAddAnime;
    QPushButton* ButtonBookmarks;
    QPushButton* PNFindButton;
    QLineEdit* FiltersIncludeText;

    // Filter pop-ups.
    QMenu* MenuAirStatus;
    QAction* FiltersAiring;
    QAction* FiltersFinished;
    QAction* FiltersNotAired;
    QMenu* MenuAType;
    QAction* FiltersTypeTV;
    QAction* FiltersTypeOVA;
    QAction* FiltersTypeONA;
    QAction* FiltersTypeMovie;
    QAction* FiltersTypeSpecial;
    QAction* FiltersTypeMusicVideo;
    QGroupBox* GroupSeasonFilter;
    QRadioButton* FiltersAllSeasons;
    QRadioButton* FiltersBySeason;
    QComboBox* FiltersSeasonIndex;
    QSpinBox* FiltersSeasonYear;
    QGroupBox* GroupSeasonAir;
    QRadioButton* FiltersDateStarted2;
    QRadioButton* FiltersDateBetween2;
    QRadioButton* AFiltersAiredAnyDates2;
    QDateEdit* FiltersDateStart;
    QDateEdit* FiltersDateEnd;
    QMenu* FindNewEpsPopup;

    // Info panel.
    QFrame* APanelContainer;
    int APanelContainerTag = 0; // the anime shown
    QLabel* APanelImage;
    int APanelImageTag = 0;     // 1 while the cover picture is missing
    QLabel* APanelImageGif;
    QLabel* APanelAnimeCaption;
    QProgressBar* APanelEpsControl;
    QLineEdit* APanelEp;
    QLabel* APanelEpLast;
    QPushButton* APanelEpBack;
    QPushButton* APanelEpPlus;
    QPushButton* APanelUpdateEpButton;
    QPushButton* APanelPlayButton;
    QComboBox* APanelScore;
    QComboBox* APanelStatus;
    QPushButton* APanelMenuButton;
    QPushButton* JvSpeedButton4;
    QPushButton* APanelButtonAnimeInfoWindow;
    QPushButton* APanelButtonPlayNext;
    QPushButton* APanelButtonOpenFolder;
    bool APanelButtonOpenFolderGreyed = true;
    QPushButton* APanelButtonTT;
    QLabel* Label6;

    // Panel menu.
    QMenu* APanelMenu;
    QAction* PlayNextEpisode2;
    QAction* PlayCurrentEpisode1;
    QAction* PlayPreviousEpisode1;
    QMenu* PlayEpisode1;
    QAction* SetAnimeFolder1;
    QAction* MoveAnimeFolder1;
    QAction* OpenAnimeFolder1;
    QMenu* SendToIRC;
    QAction* CopyIRCinfotoClipboard1;
    QAction* AllChannelsfromSettingslist1;
    QAction* MenuItem4; // "All Channels (gather from IRC)"
    QAction* AnimeChat1;
    QAction* SearchinTokyoToshoAlternatename1;
    QAction* SendCommentstoAnimeForum1;
    QAction* AnimeForuminMAL1;
    QAction* EditAnimeinMAL1;
    QAction* Setalternatenames1;
    QAction* OfflineEditepisode1;

    // The values of the filter controls.
    AnimeFilterState FilterState() const;
    // The episode controls of the info panel.
    CountControls episodeControls() const;

    // Handlers.
    void AnimeTabsChange(int index);
    void APanelEpKeyEnter();
    void APanelEpBackClick();
    void APanelEpPlusClick();
    // Requests an episode count (nothing for -1).
    void RequestEpisode(int episode);
    void APanelEpsControlDrag(int x);
    void APanelScoreSelect(int index);
    void APanelStatusSelect(int index);
    void APanelPlayButtonClick();
    void AFiltersResetClick();
    void ButtonBookmarksClick();
    void SpeedButton1Click();
    // Prepares the panel menu for the selected row (its entries, the episode submenu).
    void PrepareAPanelMenu();
    // The hidden tabs' commands.
    void FillAiringView();
    void FillRelatedView();
    void RelatedFilterChanged();
    void RelatedAddClick(int status);
    void RelatedBlockClick();
    void RelatedUnblockClick();
    void RelatedManageBlockedClick();
    void RelatedVisitClick();
    // The index in the shown related list of the selected row, or -1.
    int SelectedRelatedIndex() const;
    void PlayEpisodeRequest(int episode, const QString& label);
    void SetAnimeFolderClick();
    void MoveAnimeFolderClick();
    void OpenAnimeFolderClick();
    void APanelButtonOpenFolderClick();
    void SetOpenFolderGreyed(bool greyed);
    void APanelButtonTTClick();
    void SearchAlternateNameClick();
    void SetAlternateNameClick();
    void APanelButtonAnimeInfoWindowClick();
    void BookmarkButtonClick();
    void ListDoubleClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The on/off filters: the air status and type menus' entries and the five toggle buttons.
    std::vector<FilterCheck<AnimeFilterState>> FilterChecks_;
    void buildFilterBar(QWidget* bar);
    void buildInfoPanel();
    void buildPanelMenu();
    void buildHiddenTabs();
    void connectFilters();
    // Refills the IRC submenu's channel entries from the IRC client (kept when it names none).
    void RefreshIrcChannels();
};

// The page, while it exists (made by the main window for its anime page).
extern QPointer<TAnimePanels> AnimePanelsPage;
// The anime id last shown by a selection (0 after loading).
extern int AnimeInfoPanelID;

void AnimePanelsLoad();
void AnimePanelsUnload();
void AnimePanelsPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                            const QString& st3);
void RenderAnimeList();
void ApplyAnimeFilters();
void MarkActiveFilters();
void RefreshAnimeInfoPanel();
void ShowAnimeInfoPanel(int id);
void SelectAnimeInfo(int id);
void SelectAnimeInList(int id);
// The filter test with the page's filter values and the anime being played.
bool IsAnimeFilteredOut(TAnime& a);

// What the anime list shows while it holds no entry at all: how to load it.
QString EmptyAnimeListText();
