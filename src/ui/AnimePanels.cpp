/*
 * Builds and drives the anime list page: a filter bar, status tabs whose first tab holds the list
 * view, hidden airing-time and related-show tabs, a colour legend, and an info panel with episode,
 * score, status and action controls. One page lives in AnimePanelsPage. Free functions such as
 * RenderAnimeList, ShowAnimeInfoPanel, SelectAnimeInList and AnimePanelsPluginEvent reach the page
 * through that pointer and return early when it is null. Data comes in through the AnimePanelsData
 * links, and user actions go out as events through SendEvent rather than editing entries here.
 * APanelContainerTag holds the id of the anime in the info panel, and most panel and menu actions
 * act on that id. The filter controls are read into an AnimeFilterState on each render, and
 * ApplyAnimeFilters only renders once AnimePanelsLoaded is 1.
 */
#include "ui/AnimePanels.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <cstring>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "playback/PluginNowPlaying.h"
#include "ui/BarMenus.h"
#include "ui/Bookmarks.h"
#include "ui/MainCommands.h"

// Links set by the rest of the program: the entry list, the now-playing id, folders, and the
// airing and related lists. The optional callbacks are tested before each call in this file.
AnimePanelsLinks AnimePanelsData;
// Held as a QPointer, so it reads as null once the page widget is destroyed; every free function
// below checks it before use.
QPointer<TAnimePanels> AnimePanelsPage;
// The id last shown through SelectAnimeInfo, used to skip repeated selections of the same anime.
// AnimePanelsLoad resets it to 0 so the first selection after a load always fills the panel.
int AnimeInfoPanelID = 0;

// Caption i belongs to score i, so the score box index and the score are the same number.
// ShowAnimeInfoPanel selects index my_score for scores 0..10 and clears the box for any other
// value.
const char* const AnimeScoreCaptions[11] = {"(0) Not Scored", "(1) Appalling", "(2) Horrible", "(3) Very Bad",
                                            "(4) Bad",        "(5) Average",   "(6) Fine",     "(7) Good",
                                            "(8) Very Good",  "(9) Great",     "(10) Masterpiece"};
// Items follow the order of the status box, not the order of the codes: "Completed" is item 3 but
// code 2. Code 0 is the delete choice that APanelStatusSelect turns into a delete request.
const AnimeStatusItem AnimeStatusItems[8] = {{"Watching", 1},          {"On-Hold", 3},
                                             {"Plan to Watch", 6},     {"Completed", 2},
                                             {"Dropped", 4},           {"* Set Re-Watching", 9},
                                             {"* Unset Re-Watch", 10}, {"* Delete", 0}};

// Maps a status code to its position in AnimeStatusItems. For example, code 6 ("Plan to Watch")
// gives index 2, which is the index the status box is set to.
int AnimeStatusIndexOf(int status) { return StatusIndexIn(AnimeStatusItems, status); }

namespace {

// Null while the link is unset; entryOf and the callers below pass or test this null rather than
// assuming a list.
const std::vector<std::unique_ptr<TAnime>>* entries() { return AnimePanelsData.Entries; }

// Finds the entry whose series_animedb_id equals id in the current list, so the pointer reflects
// the list at the moment of the call.
TAnime* entryOf(int id) { return EntryWithId(entries(), &TAnime::series_animedb_id, id); }

// The anime being played: the now-playing plug-in's record, unless a link supplies it.
int nowPlayingId()
{
    // A set NowPlayingId link takes precedence over the plug-in; 0 means nothing is playing, and
    // callers test for a value above 0.
    if (AnimePanelsData.NowPlayingId)
        return AnimePanelsData.NowPlayingId();
    return PlgNowPlaying ? PlgNowPlaying->NowPlaySet.MyAnimeDB : 0;
}

// Gives an empty string when no AnimeFolder link is set, which folderExists then reports as no
// folder.
QString animeFolder(int id) { return AnimePanelsData.AnimeFolder ? AnimePanelsData.AnimeFolder(id) : QString(); }

// An empty path and a path that is not a directory both count as no folder; that result greys the
// open-folder button and switches the menu captions.
bool folderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

// Fills SendEvent's two middle text slots with empty strings, for requests that carry only one
// text and a label.
void send(int ev, int v1, int v2, int v3, const QString& st1, const QString& label)
{
    SendEvent(ev, v1, v2, v3, st1, QString(), QString(), label);
}

// Pointers to the option flags, so each call reads their current values. The order matches status
// tabs 0..4 as added in the constructor: Current, On-Hold, Plan to Watch, Completed, Dropped.
const std::array<const bool*, 5> IncludedTabs = {&PlgOpt_AnimeList_IncludeCurrent, &PlgOpt_AnimeList_IncludeOnHold,
                                                  &PlgOpt_AnimeList_IncludePlanToWatch, &PlgOpt_AnimeList_IncludeComplete,
                                                  &PlgOpt_AnimeList_IncludeDropped};

// The five status tabs by the settings; the airing and related tabs stay hidden and disabled.
void applyTabVisibility(TAnimePanels* p)
{
    ApplyStatusTabVisibility(p->AnimeTabs, IncludedTabs);
    // Tab signals are blocked while tabs are hidden and disabled, so these changes do not reach
    // AnimeTabsChange and start a render from inside a render.
    const QSignalBlocker block(p->AnimeTabs);
    // Tabs 5 and 6 are Airing Times and Related, by the order given to AddStatusTabs.
    for (int tab = 5; tab < 7; ++tab) {
        p->AnimeTabs->setTabVisible(tab, false);
        p->AnimeTabs->setTabEnabled(tab, false);
    }
}

// Re-applied on every load and on EvSettingsSaved, so the panel background follows saved settings.
void applyGradient(TAnimePanels* p) { ApplyPanelGradient(p->APanelContainer, 0xFFFFFF, 0xFFF0EC); }

// Bundles the page widgets, with the addresses of the two tags so the shared list-page helpers can
// read and change APanelContainerTag. A null page gives a default bundle, which is how
// AnimePanelsUnload passes a destroyed page.
ListPanelParts partsOf(TAnimePanels* p)
{
    if (!p)
        return {};
    return {p, p->AnimeTabs, p->AnimeListView2, p->AnimeListModel, p->APanelContainer, p->APanelImage,
            p->APanelImageGif, &p->APanelContainerTag, &p->APanelImageTag};
}

// The anime shown in the info panel, with its entry.
TAnime* shownEntry(TAnimePanels* p) { return entryOf(p->APanelContainerTag); }

// A checkable tool button registered under name; the filter bar uses it for its on/off filters.
QToolButton* toggle(const char* name, const char* caption, QWidget* parent)
{
    auto* b = NamedWidget<QToolButton>(name, parent);
    b->setText(QString::fromUtf8(caption));
    b->setCheckable(true);
    return b;
}

// The open-folder button greys its caption when the shown anime has no folder. The grey is a
// palette given only to the painting, kept and reused: the button's own palette and style never
// change, so the style's cached button pictures (keyed on the palette) are made once per look
// instead of once per anime shown.
class GreyableButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Returns early when nothing changes, so repeated calls from ShowAnimeInfoPanel cause no
    // repaint.
    void setGreyed(bool greyed)
    {
        if (greyed == greyed_)
            return;
        greyed_ = greyed;
        setProperty("greyed", greyed); // as the settings window's plug-in buttons tell theirs
        update();
    }

protected:
    // Paints as a push button would, but swaps the palette only inside the style option, so the
    // widget's own palette stays untouched.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (greyed_)
            option.palette = greyedPalette(option.palette);
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    // Rebuilds the greyed copy only when the button's own palette changes, as seen by its
    // cacheKey. Otherwise it returns the same kept palette, whose unchanged key lets the style
    // reuse its cached pictures.
    const QPalette& greyedPalette(const QPalette& own)
    {
        if (own.cacheKey() != ownKey_) {
            ownKey_ = own.cacheKey();
            greyedPalette_ = own;
            greyedPalette_.setColor(QPalette::ButtonText, fromColorRef(0x999999));
        }
        return greyedPalette_;
    }

    bool greyed_ = false;
    // The cacheKey of the own palette the greyed copy was last built from.
    qint64 ownKey_ = 0;
    QPalette greyedPalette_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The page

TAnimePanels::TAnimePanels(QWidget* parent, QLineEdit* filterText)
    : QWidget(parent)
{
    // The page stacks the filter bar over a row whose left column holds the tabs and legend; the
    // info panel is added to the right of that row later.
    setObjectName(QStringLiteral("AnimePanels"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    page->addWidget(bar);
    auto* outer = new QHBoxLayout;
    page->addLayout(outer, 1);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    // A caller may hand in a line edit placed elsewhere. It must be stored before buildFilterBar,
    // which creates its own field only when this is null.
    FiltersIncludeText = filterText;
    buildFilterBar(bar);

    AnimeTabs = NamedWidget<QTabWidget>("AnimeTabs", this);
    left->addWidget(AnimeTabs, 1);
    // This order fixes the tab indexes used elsewhere: 0..4 for IncludedTabs and the wheel check
    // in AnimePanelsPluginEvent, and 5 and 6 for applyTabVisibility.
    AddStatusTabs(AnimeTabs, {{&TabCurrent, "TabCurrent", "Current [0]"},
                              {&TabOnHold, "TabOnHold", "On-Hold [0]"},
                              {&TabPlanToWatch, "TabPlanToWatch", "Ptw [0]"},
                              {&TabCompleted, "TabCompleted", "Completed [0]"},
                              {&TabDropped, "TabDropped", "Dropped [0]"},
                              {&TabAiringSchedules, "TabAiringSchedules", "Airing Times"},
                              {&TabRelated, "TabRelated", "Related"}});

    // One list view serves the status tabs; it is created inside the first tab.
    AnimeListView2 = NamedWidget<QTreeView>("AnimeListView2", TabCurrent);
    AnimeListModel = new TAnimeListModel(this);
    AnimeListPainter = new TAnimeListDelegate(this);
    SetupListView(AnimeListView2, AnimeListModel, AnimeListPainter, {1, 152, 88, 55, 27, 35, 40, 85, 120});
    AnimeListView2->setFont(QFont(QStringLiteral("Segoe UI")));
    TabCurrent->layout()->addWidget(AnimeListView2);
    // Plain type icons until the main window hands over its pictures.
    for (const char* type : {"TV", "OVA", "MOV", "SP", "ONA", "MV"}) {
        QPixmap icon(16, 16);
        icon.fill(Qt::transparent);
        QPainter g(&icon);
        g.setPen(Qt::NoPen);
        g.setBrush(fromColorRef(0x996633));
        g.drawRoundedRect(QRectF(0, 2, 16, 12), 2, 2);
        g.setPen(Qt::white);
        QFont f = g.font();
        // Longer captions get the smaller font so they fit in 16 pixels: "OVA" has 3 letters and
        // gets 6 px, "TV" gets 8 px.
        f.setPixelSize(std::strlen(type) > 2 ? 6 : 8);
        f.setBold(true);
        g.setFont(f);
        g.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, QString::fromLatin1(type));
        g.end();
        AnimeListPainter->TypeImages.append(QIcon(icon));
    }
    // Presses on list rows pass through eventFilter first, for right-click menus and for showing
    // the clicked anime.
    AnimeListView2->viewport()->installEventFilter(this);
    // An empty list says how to fill it.
    auto* emptyHint = NamedWidget<QLabel>("AnimeListEmptyHint", AnimeListView2->viewport());
    emptyHint->setText(EmptyAnimeListText());
    emptyHint->setWordWrap(true);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    (new QVBoxLayout(AnimeListView2->viewport()))->addWidget(emptyHint);
    // The hint shows only when the model has no rows and there are no entries at all. A list that
    // has entries but is filtered down to nothing shows no hint.
    const auto followEmpty = [this, emptyHint] {
        emptyHint->setVisible(AnimeListModel->rowCount() == 0 && !(entries() && !entries()->empty()));
    };
    connect(AnimeListModel, &QAbstractItemModel::modelReset, emptyHint, followEmpty);
    connect(AnimeListModel, &QAbstractItemModel::layoutChanged, emptyHint, followEmpty);
    connect(AnimeListModel, &QAbstractItemModel::rowsInserted, emptyHint, followEmpty);
    connect(AnimeListModel, &QAbstractItemModel::rowsRemoved, emptyHint, followEmpty);
    // Run once by hand for the starting state, since no model signal has fired yet.
    followEmpty();
    // Selection changes in the view go to SelectAnimeInfo with the row's id; the tag address is
    // handed over with them.
    FollowListSelection(AnimeListView2, this, &APanelContainerTag, [](int id) { SelectAnimeInfo(id); });
    connect(AnimeListView2, &QTreeView::doubleClicked, this, [this] { ListDoubleClick(); });

    // Built after AddStatusTabs, because it fills the layouts of TabAiringSchedules and
    // TabRelated.
    buildHiddenTabs();

    APanelLegend = NamedWidget<QWidget>("APanelLegend", this);
    auto* legend = new QHBoxLayout(APanelLegend);
    legend->setContentsMargins(2, 0, 2, 0);
    // The legend picture explains the row colours of the list. Its items wrap onto more rows
    // where the page is narrow, so that none is cut.
    APanelLegendPicture = NamedWidget<QWidget>("APanelLegendPicture", APanelLegend);
    auto* items = new WrappingRow(APanelLegendPicture);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(4);
    QImage legendPicture;
    // When the LEGEND resource fails to load, the legend stays without pictures and only the hide
    // button shows.
    if (LoadGraphicFromResource(legendPicture, QStringLiteral("LEGEND"), true))
        for (const QImage& item : LegendItems(legendPicture)) {
            auto* l = new QLabel(APanelLegendPicture);
            l->setObjectName(QStringLiteral("APanelLegendItem"));
            l->setPixmap(QPixmap::fromImage(item));
            items->addWidget(l);
        }
    legend->addWidget(APanelLegendPicture, 1);
    SpeedButton1 = NamedButton("SpeedButton1", "Hide forever", APanelLegend);
    legend->addWidget(SpeedButton1, 0, Qt::AlignTop);
    left->addWidget(APanelLegend);
    // The button hides the legend row for good; see SpeedButton1Click.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

    // The order of these calls matters. buildPanelMenu turns MenuAirStatus, MenuAType and
    // FindNewEpsPopup into bar menus, so buildFilterBar must run first. connectFilters connects
    // widgets that both builders create.
    buildInfoPanel();
    outer->addWidget(InfoPanelPlace(APanelContainer));
    buildPanelMenu();
    connectFilters();
    applyTabVisibility(this);
    // Connected last, so tab setup and the first visibility pass start no render.
    connect(AnimeTabs, &QTabWidget::currentChanged, this, [this](int i) { AnimeTabsChange(i); });
}

TAnimePanels::~TAnimePanels() = default;

void TAnimePanels::buildFilterBar(QWidget* bar)
{
    using F = AnimeFilterState;
    // Each toggle and menu entry is registered with its AnimeFilterState field in FilterChecks_.
    // Reading, resetting and connecting then treat all of them the same way.
    auto filterToggle = [this, bar](bool F::*field, const char* name, const char* caption) {
        return AddFilterCheck(FilterChecks_, field, toggle(name, caption, bar));
    };
    auto filterEntry = [this](QMenu* menu, bool F::*field, const char* name, const char* caption) {
        return AddFilterCheck(FilterChecks_, field, NamedAction(menu, name, caption));
    };
    // On a narrow window the bar wraps onto a second row rather than squashing its controls.
    auto* l = new WrappingRow(bar);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(4);
    FilterLabelType = NamedWidget<QLabel>("FilterLabelType", bar);
    FilterLabelType->setText(QStringLiteral("Type"));
    FilterLabelAir = NamedWidget<QLabel>("FilterLabelAir", bar);
    FilterLabelAir->setText(QStringLiteral("Air Status"));
    FilterLabelSeason = NamedWidget<QLabel>("FilterLabelSeason", bar);
    FilterLabelSeason->setText(QStringLiteral("Season (start)"));
    FilterLabelDate = NamedWidget<QLabel>("FilterLabelDate", bar);
    FilterLabelDate->setText(QStringLiteral("Airing Dates"));
    // The labels act as buttons: eventFilter opens a menu or a floating group box when one is
    // pressed.
    for (QLabel* label : {FilterLabelType, FilterLabelAir, FilterLabelSeason, FilterLabelDate}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        l->addWidget(label);
    }
    FiltersOnlyNewEps = filterToggle(&F::OnlyNewEps, "FiltersOnlyNewEps", "New");
    FiltersOnlyNewEps->setToolTip(QStringLiteral("Only entries with new episodes on disk"));
    FiltersOnlyAllEps = filterToggle(&F::OnlyAllEps, "FiltersOnlyAllEps", "All");
    FiltersOnlyAllEps->setToolTip(QStringLiteral("Only entries with all episodes on disk"));
    FiltersNotScored = filterToggle(&F::NotScored, "FiltersNotScored", "0\u2605");
    FiltersNotScored->setToolTip(QStringLiteral("Only entries not scored"));
    FiltersNotStarted = filterToggle(&F::NotStarted, "FiltersNotStarted", "0/");
    FiltersNotStarted->setToolTip(QStringLiteral("Only entries not started"));
    filter30days = filterToggle(&F::Last30Days, "filter30days", "30d");
    filter30days->setToolTip(QStringLiteral("Only entries updated in the last 30 days"));
    for (QToolButton* b : {FiltersOnlyNewEps, FiltersOnlyAllEps, FiltersNotScored, FiltersNotStarted, filter30days})
        l->addWidget(b);
    AFiltersReset = NamedButton("AFiltersReset", "Reset", bar);
    ButtonAddAnime = NamedButton("ButtonAddAnime", "+", bar);
    ButtonAddAnime->setEnabled(false);
    ButtonBookmarks = NamedButton("ButtonBookmarks", "Toggle Bookmarks", bar);
    PNFindButton = NamedButton("PNFindButton", "New Eps", bar);
    for (QPushButton* b : {AFiltersReset, ButtonAddAnime, ButtonBookmarks, PNFindButton})
        l->addWidget(b);
    ButtonAddAnime->setFixedWidth(24);
    // Fixed size policy keeps every control at its size, so the row wraps instead of squashing.
    // The text field added below comes after this loop, so it is not fixed and keeps its 160-pixel
    // minimum.
    for (int i = 0; i < l->count(); ++i)
        if (QWidget* w = l->itemAt(i)->widget())
            w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A field supplied by the caller is reused as it is; only without one is a field made in the
    // bar.
    if (!FiltersIncludeText) {
        FiltersIncludeText = NamedWidget<QLineEdit>("FiltersIncludeText", bar);
        FiltersIncludeText->setMinimumWidth(160);
        l->addWidget(FiltersIncludeText);
    }
    FiltersIncludeText->setPlaceholderText(QStringLiteral("Filter by Anime name/tags/genres"));
    FiltersIncludeText->setToolTip(QStringLiteral("Filter by Anime name/tags/genres"));
    FiltersIncludeText->setClearButtonEnabled(true);

    MenuAirStatus = NamedWidget<QMenu>("MenuAirStatus", this);
    FiltersAiring = filterEntry(MenuAirStatus, &F::Airing, "FiltersAiring", "Airing");
    FiltersFinished = filterEntry(MenuAirStatus, &F::Finished, "FiltersFinished", "Finished");
    FiltersNotAired = filterEntry(MenuAirStatus, &F::NotAired, "FiltersNotAired", "Not Aired");
    MenuAType = NamedWidget<QMenu>("MenuAType", this);
    FiltersTypeTV = filterEntry(MenuAType, &F::TypeTV, "FiltersTypeTV", "TV");
    FiltersTypeOVA = filterEntry(MenuAType, &F::TypeOVA, "FiltersTypeOVA", "OVA");
    FiltersTypeONA = filterEntry(MenuAType, &F::TypeONA, "FiltersTypeONA", "ONA");
    FiltersTypeMovie = filterEntry(MenuAType, &F::TypeMovie, "FiltersTypeMovie", "Movie");
    FiltersTypeSpecial = filterEntry(MenuAType, &F::TypeSpecial, "FiltersTypeSpecial", "Special");
    FiltersTypeMusicVideo = filterEntry(MenuAType, &F::TypeMusicVideo, "FiltersTypeMusicVideo", "Music Video");
    // Every air-status and type entry starts checked; AFiltersResetClick and ResetFilterChecks
    // bring the entries back to their registered start.
    for (QMenu* m : {MenuAirStatus, MenuAType})
        for (QAction* a : m->actions()) {
            a->setCheckable(true);
            a->setChecked(true);
        }

    // The two group boxes are children of the page, not of the bar. They float as popups that
    // eventFilter places and shows, and hides on Leave.
    GroupSeasonFilter = NamedWidget<QGroupBox>("GroupSeasonFilter", this);
    auto* gs = new QVBoxLayout(GroupSeasonFilter);
    FiltersAllSeasons = NamedWidget<QRadioButton>("FiltersAllSeasons", GroupSeasonFilter);
    FiltersAllSeasons->setText(QStringLiteral("All Seasons"));
    FiltersAllSeasons->setChecked(true);
    FiltersBySeason = NamedWidget<QRadioButton>("FiltersBySeason", GroupSeasonFilter);
    FiltersBySeason->setText(QStringLiteral("Season:"));
    FiltersSeasonIndex = NamedWidget<QComboBox>("FiltersSeasonIndex", GroupSeasonFilter);
    FiltersSeasonIndex->addItems({QStringLiteral("Spring"), QStringLiteral("Summer"), QStringLiteral("Fall"),
                                  QStringLiteral("Winter")});
    FiltersSeasonYear = NamedWidget<QSpinBox>("FiltersSeasonYear", GroupSeasonFilter);
    // The year box starts at the current year, within 1900..2100.
    FiltersSeasonYear->setRange(1900, 2100);
    FiltersSeasonYear->setValue(QDate::currentDate().year());
    for (QWidget* w : std::initializer_list<QWidget*> {FiltersAllSeasons, FiltersBySeason, FiltersSeasonIndex,
                                                       FiltersSeasonYear})
        gs->addWidget(w);

    GroupSeasonAir = NamedWidget<QGroupBox>("GroupSeasonAir", this);
    auto* ga = new QVBoxLayout(GroupSeasonAir);
    FiltersDateStarted2 = NamedWidget<QRadioButton>("FiltersDateStarted2", GroupSeasonAir);
    FiltersDateStarted2->setText(QStringLiteral("Started airing in.."));
    FiltersDateBetween2 = NamedWidget<QRadioButton>("FiltersDateBetween2", GroupSeasonAir);
    FiltersDateBetween2->setText(QStringLiteral("Aired between.."));
    AFiltersAiredAnyDates2 = NamedWidget<QRadioButton>("AFiltersAiredAnyDates2", GroupSeasonAir);
    AFiltersAiredAnyDates2->setText(QStringLiteral("Any dates"));
    AFiltersAiredAnyDates2->setChecked(true);
    FiltersDateStart = NamedWidget<QDateEdit>("FiltersDateStart", GroupSeasonAir);
    FiltersDateEnd = NamedWidget<QDateEdit>("FiltersDateEnd", GroupSeasonAir);
    for (QDateEdit* d : {FiltersDateStart, FiltersDateEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    // The "from" date stays within 1950 .. 2050; the "to" date keeps the editor's own range.
    FiltersDateStart->setDateRange(QDate(1950, 1, 1), QDate(2050, 12, 31));
    for (QWidget* w : std::initializer_list<QWidget*> {FiltersDateStarted2, FiltersDateBetween2,
                                                       AFiltersAiredAnyDates2, FiltersDateStart, FiltersDateEnd})
        ga->addWidget(w);
    // The background is filled so the floating box hides what lies under it. adjustSize gives the
    // box its size before it is first shown, and the event filter is needed for the Leave hiding.
    for (QGroupBox* g : {GroupSeasonFilter, GroupSeasonAir}) {
        g->setAutoFillBackground(true);
        g->adjustSize();
        g->hide();
        g->installEventFilter(this);
    }

    FindNewEpsPopup = NamedWidget<QMenu>("FindNewEpsPopup", this);
    // The scan mode goes out as v1: 1 for the strict scan, 2 for the full scan.
    connect(FindNewEpsPopup->addAction(QStringLiteral("Strict Scan (accurate, -results)")), &QAction::triggered, this,
            [] { send(EvSetScanMode, 1, 0, 0, QString(), QStringLiteral("Plug APanels Scan Strict")); });
    connect(FindNewEpsPopup->addAction(QStringLiteral("Full Scan (might get false results)")), &QAction::triggered,
            this, [] { send(EvSetScanMode, 2, 0, 0, QString(), QStringLiteral("Plug APanels Scan Full")); });
    connect(PNFindButton, &QPushButton::clicked, this, [this] { FindNewEpsPopup->popup(QCursor::pos()); });
    connect(ButtonBookmarks, &QPushButton::clicked, this, [this] { ButtonBookmarksClick(); });
}

void TAnimePanels::buildInfoPanel()
{
    // BuildInfoPanelTop makes the container, cover images, caption and layout that the rest of the
    // panel is added to.
    const InfoPanelTop top = BuildInfoPanelTop(this, "APanelContainer", "APanelImage", "APanelImageGif",
                                               "APanelAnimeCaption");
    APanelContainer = top.Container;
    APanelImage = top.Image;
    APanelImageGif = top.ImageGif;
    APanelAnimeCaption = top.Caption;
    QVBoxLayout* v = top.Layout;
    // The three callbacks handle Enter in the episode field, the back button and the plus button,
    // in that order.
    BuildCountControls(
        top, this, {APanelEpsControl, APanelEp, APanelEpLast, APanelEpBack, APanelEpPlus, APanelUpdateEpButton},
        {"APanelEpsControl", "APanelEp", "APanelEpLast", "APanelEpBack", "APanelEpPlus", "APanelUpdateEpButton"},
        {[this] { APanelEpKeyEnter(); }, [this] { APanelEpBackClick(); }, [this] { APanelEpPlusClick(); }});
    APanelPlayButton = NamedButton("APanelPlayButton", "Play", APanelContainer);
    v->addWidget(APanelPlayButton);
    BuildScoreAndStatusBoxes(top, APanelScore, "APanelScore", AnimeScoreCaptions, APanelStatus, "APanelStatus",
                             AnimeStatusItems);

    APanelMenuButton = NamedButton("APanelMenuButton", "Menu", APanelContainer);
    JvSpeedButton4 = NamedButton("JvSpeedButton4", "Bookmark", APanelContainer);
    APanelButtonAnimeInfoWindow = NamedButton("APanelButtonAnimeInfoWindow", "Info", APanelContainer);
    APanelButtonPlayNext = NamedButton("APanelButtonPlayNext", "Next", APanelContainer);
    // Made as a GreyableButton because SetOpenFolderGreyed casts to that class; a plain button
    // here would break that cast.
    APanelButtonOpenFolder = new GreyableButton(QStringLiteral("Open/Set Folder"), APanelContainer);
    APanelButtonOpenFolder->setObjectName(QStringLiteral("APanelButtonOpenFolder"));
    APanelButtonTT = NamedButton("APanelButtonTT", "Torrents", APanelContainer);
    AddButtonGrid(top, 3,
                  {APanelMenuButton, JvSpeedButton4, APanelButtonAnimeInfoWindow, APanelButtonPlayNext, APanelButtonTT});
    v->addWidget(APanelButtonOpenFolder);
    Label6 = NamedWidget<QLabel>("Label6", APanelContainer);
    // Label6 is created hidden and is not shown anywhere in this file.
    Label6->hide();
    v->addStretch(1);

    // The episode buttons light up under the mouse, as the window's setup buttons do.
    InstallHoverSchemes(APanelContainer);
    connect(APanelPlayButton, &QPushButton::clicked, this, [this] { APanelPlayButtonClick(); });
    // Only the user's choice sends a request; filling the panel changes the boxes silently.
    connect(APanelScore, &QComboBox::activated, this, [this](int i) { APanelScoreSelect(i); });
    connect(APanelStatus, &QComboBox::activated, this, [this](int i) { APanelStatusSelect(i); });
    // PrepareAPanelMenu runs first, so the panel id, the episode submenu and the folder entries
    // match the current row before the menu appears.
    connect(APanelMenuButton, &QPushButton::clicked, this, [this] {
        PrepareAPanelMenu();
        APanelMenu->popup(QCursor::pos());
    });
    connect(JvSpeedButton4, &QPushButton::clicked, this, [this] { BookmarkButtonClick(); });
    connect(APanelButtonAnimeInfoWindow, &QPushButton::clicked, this, [this] { APanelButtonAnimeInfoWindowClick(); });
    connect(APanelButtonPlayNext, &QPushButton::clicked, this,
            [this] { PlayNextEpisode2->trigger(); });
    connect(APanelButtonOpenFolder, &QPushButton::clicked, this, [this] { APanelButtonOpenFolderClick(); });
    connect(APanelButtonTT, &QPushButton::clicked, this, [this] { APanelButtonTTClick(); });
}

void TAnimePanels::buildPanelMenu()
{
    APanelMenu = NamedWidget<QMenu>("APanelMenu", this);
    APanelMenu->setTitle(QStringLiteral("Anime Panel"));
    PlayNextEpisode2 = NamedAction(APanelMenu, "PlayNextEpisode2", "Play Next Episode");
    PlayCurrentEpisode1 = NamedAction(APanelMenu, "PlayCurrentEpisode1", "Play Current Episode");
    PlayPreviousEpisode1 = NamedAction(APanelMenu, "PlayPreviousEpisode1", "Play Previous Episode");
    PlayEpisode1 = APanelMenu->addMenu(QStringLiteral("Play Episode #"));
    PlayEpisode1->setObjectName(QStringLiteral("PlayEpisode1"));
    APanelMenu->addSeparator();
    SetAnimeFolder1 = NamedAction(APanelMenu, "SetAnimeFolder1", "Set Anime Folder");
    MoveAnimeFolder1 = NamedAction(APanelMenu, "MoveAnimeFolder1", "Move Anime Folder");
    OpenAnimeFolder1 = NamedAction(APanelMenu, "OpenAnimeFolder1", "Open Anime Folder");
    APanelMenu->addSeparator();
    SendToIRC = APanelMenu->addMenu(QStringLiteral("Send Anime Info to IRC"));
    SendToIRC->setObjectName(QStringLiteral("SendToIRC"));
    CopyIRCinfotoClipboard1 = NamedAction(SendToIRC, "CopyIRCinfotoClipboard1", "Copy IRC info to Clipboard");
    SendToIRC->addSeparator();
    AllChannelsfromSettingslist1 = NamedAction(SendToIRC, "AllChannelsfromSettingslist1", "All Channels (from Settings list)");
    MenuItem4 = NamedAction(SendToIRC, "MenuItem4", "All Channels (gather from IRC)");
    AnimeChat1 = NamedAction(APanelMenu, "AnimeChat1", "Anime Chat");
    APanelMenu->addSeparator();
    SearchinTokyoToshoAlternatename1 =
        NamedAction(APanelMenu, "SearchinTokyoToshoAlternatename1", "Search TokyoTosho (Alternate)");
    SendCommentstoAnimeForum1 = NamedAction(APanelMenu, "SendCommentstoAnimeForum1", "Send Episode Discussion");
    SendCommentstoAnimeForum1->setEnabled(false); // until a row is chosen
    AnimeForuminMAL1 = NamedAction(APanelMenu, "AnimeForuminMAL1", "Anime Forum in MAL");
    EditAnimeinMAL1 = NamedAction(APanelMenu, "EditAnimeinMAL1", "Edit Anime in MAL");
    Setalternatenames1 = NamedAction(APanelMenu, "Setalternatenames1", "Override Anime Name");
    OfflineEditepisode1 = NamedAction(APanelMenu, "OfflineEditepisode1", "Offline: Edit episode");
    // Created disabled and never connected in this file.
    OfflineEditepisode1->setEnabled(false);

    // Reads the shown entry's watched count at trigger time, not at connect time; it gives 0 when
    // no entry is shown.
    auto watched = [this] {
        const TAnime* a = shownEntry(this);
        return a ? a->my_watched_episodes : 0;
    };
    // With 5 episodes watched, the three actions ask for episode 6, 5 and 4.
    connect(PlayNextEpisode2, &QAction::triggered, this,
            [this, watched] { PlayEpisodeRequest(watched() + 1, QStringLiteral("Plug APanels PN Req 2")); });
    connect(PlayCurrentEpisode1, &QAction::triggered, this,
            [this, watched] { PlayEpisodeRequest(watched(), QStringLiteral("Plug APanels PN Req 3")); });
    connect(PlayPreviousEpisode1, &QAction::triggered, this,
            [this, watched] { PlayEpisodeRequest(watched() - 1, QStringLiteral("Plug APanels PN Req 4")); });
    // Each entry of the episode submenu carries its episode number as data; PrepareAPanelMenu sets
    // it.
    connect(PlayEpisode1, &QMenu::triggered, this, [this](QAction* a) {
        PlayEpisodeRequest(a->data().toInt(), QStringLiteral("Plug APanels PN Req Menu"));
    });
    connect(SetAnimeFolder1, &QAction::triggered, this, [this] { SetAnimeFolderClick(); });
    connect(MoveAnimeFolder1, &QAction::triggered, this, [this] { MoveAnimeFolderClick(); });
    connect(OpenAnimeFolder1, &QAction::triggered, this, [this] { OpenAnimeFolderClick(); });
    connect(CopyIRCinfotoClipboard1, &QAction::triggered, this, [this, watched] {
        send(EvIrcCopyRequest, APanelContainerTag, watched(), 0, QString(), QStringLiteral("Plug APanels Irc Req Clipb"));
    });
    connect(AllChannelsfromSettingslist1, &QAction::triggered, this, [this, watched] {
        send(EvIrcSendRequest, APanelContainerTag, watched(), 1, QString(), QStringLiteral("Plug APanels Irc Send All"));
    });
    // The channel list is read when the action is triggered, and one request goes out per channel;
    // an empty list sends nothing.
    connect(MenuItem4, &QAction::triggered, this, [this, watched] {
        QStringList channels;
        DdeGetChannels(channels, PlgOpt_IRCVideo_IRCDDE);
        for (const QString& c : channels)
            send(EvIrcSendRequest, APanelContainerTag, watched(), 1, c, QStringLiteral("Plug APanels Irc Send AllIrc"));
    });
    // The channel entries are refreshed each time the submenu opens.
    connect(SendToIRC, &QMenu::aboutToShow, this, [this] { RefreshIrcChannels(); });
    connect(AnimeChat1, &QAction::triggered, this, [this, watched] {
        send(EvIrcChatRequest, APanelContainerTag, watched(), 0, QString(), QStringLiteral("Plug APanels Irc Req Chat"));
    });
    connect(SearchinTokyoToshoAlternatename1, &QAction::triggered, this, [this] { SearchAlternateNameClick(); });
    // Sends nothing when no entry is shown; the request carries the id, the watched and total
    // episode counts, and the title.
    connect(SendCommentstoAnimeForum1, &QAction::triggered, this, [this] {
        const TAnime* a = shownEntry(this);
        if (a)
            send(EvForumCommentsRequest, a->series_animedb_id, a->my_watched_episodes, a->series_episodes, a->show_title,
                 QStringLiteral("Plug APanels Forum Comments"));
    });
    connect(AnimeForuminMAL1, &QAction::triggered, this, [this] {
        OpenPanelWebPage(ListServiceLink(QStringLiteral("/forum/?animeid=%1&referer=sorvane").arg(APanelContainerTag)));
    });
    connect(EditAnimeinMAL1, &QAction::triggered, this, [this] {
        OpenPanelWebPage(
            ListServiceLink(QStringLiteral("/ownlist/anime/%1/edit?referer=sorvane").arg(APanelContainerTag)));
    });
    connect(Setalternatenames1, &QAction::triggered, this, [this] { SetAlternateNameClick(); });
    // The panel menu also becomes a bar menu titled "Anime Panel"; the three popup menus below get
    // one without a title.
    MakeBarMenu(APanelMenu, QStringLiteral("Anime Panel"));
    for (QMenu* m : {MenuAirStatus, MenuAType, FindNewEpsPopup})
        MakeBarMenu(m, QString());
}

void TAnimePanels::connectFilters()
{
    ConnectFilterChecks(FilterChecks_, this, [] { ApplyAnimeFilters(); });
    for (QRadioButton* r : {FiltersAllSeasons, FiltersBySeason, FiltersDateStarted2, FiltersDateBetween2,
                            AFiltersAiredAnyDates2})
        connect(r, &QRadioButton::toggled, this, [](bool on) {
            if (on)
                ApplyAnimeFilters();
        });
    // Each change goes through ApplyAnimeFilters, which does nothing until the page is loaded.
    connect(FiltersSeasonIndex, &QComboBox::currentIndexChanged, this, [] { ApplyAnimeFilters(); });
    connect(FiltersSeasonYear, &QSpinBox::valueChanged, this, [] { ApplyAnimeFilters(); });
    for (QDateEdit* d : {FiltersDateStart, FiltersDateEnd})
        connect(d, &QDateEdit::dateChanged, this, [] { ApplyAnimeFilters(); });
    connect(FiltersIncludeText, &QLineEdit::textChanged, this, [] { ApplyAnimeFilters(); });
    connect(AFiltersReset, &QPushButton::clicked, this, [this] { AFiltersResetClick(); });
}

AnimeFilterState TAnimePanels::FilterState() const
{
    // A fresh snapshot of every filter control, taken on each render and each filtered-out check.
    AnimeFilterState f;
    ReadFilterChecks(f, FilterChecks_);
    f.BySeason = FiltersBySeason->isChecked();
    f.SeasonName = FiltersSeasonIndex->currentText();
    f.SeasonYear = FiltersSeasonYear->value();
    // "Any dates" wins when checked. If no date radio is checked, the state also falls back to
    // AnyDates.
    f.Dates = AFiltersAiredAnyDates2->isChecked() ? AnimeFilterState::AnyDates
        : FiltersDateStarted2->isChecked()        ? AnimeFilterState::StartedIn
        : FiltersDateBetween2->isChecked()        ? AnimeFilterState::AiredBetween
                                                  : AnimeFilterState::AnyDates;
    f.DateStart = FiltersDateStart->date();
    f.DateEnd = FiltersDateEnd->date();
    f.IncludeText = FiltersIncludeText->text();
    return f;
}

bool TAnimePanels::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // Presses that this filter handles are consumed by returning true; all other events go on to
    // QWidget's filter.
    if (t == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint global = me->globalPosition().toPoint();
        if (watched == FilterLabelAir) {
            MenuAirStatus->popup(global);
            return true;
        }
        if (watched == FilterLabelType) {
            MenuAType->popup(global);
            return true;
        }
        // The box opens up and to the left of the press, then is clamped to the page. For example,
        // a Season press at page point (30, 10) gives (30-50, 10-25) = (-20, -15), which is
        // clamped to (0, 0).
        if (watched == FilterLabelSeason || watched == FilterLabelDate) {
            QGroupBox* g = watched == FilterLabelSeason ? GroupSeasonFilter : GroupSeasonAir;
            const QPoint offset = watched == FilterLabelSeason ? QPoint(50, 25) : QPoint(200, 50);
            QPoint at = mapFromGlobal(global) - offset;
            at.setX(std::max(at.x(), 0));
            at.setY(std::max(at.y(), 0));
            g->move(at);
            g->show();
            g->raise();
            return true;
        }
        // A left press opens the anime's web page for the shown id; a right press triggers the
        // forum action. Both are consumed.
        if (watched == APanelAnimeCaption) {
            const int id = APanelContainerTag;
            if (me->button() == Qt::LeftButton)
                OpenPanelWebPage(ListServiceLink(QStringLiteral("/anime/%1?referer=sorvane").arg(id)));
            else if (me->button() == Qt::RightButton)
                AnimeForuminMAL1->trigger();
            return true;
        }
        // Handled only when the view already has a selection. A left press on a row shows that
        // anime but is not consumed, so the view still selects the row. A right press makes the
        // row current, prepares the menu and opens it.
        if (watched == AnimeListView2->viewport() && AnimeListView2->selectionModel()->hasSelection()) {
            const QModelIndex under = AnimeListView2->indexAt(me->position().toPoint());
            if (me->button() == Qt::LeftButton && under.isValid())
                SelectAnimeInfo(under.data(TAnimeListModel::IdRole).toInt());
            if (me->button() == Qt::RightButton) {
                if (under.isValid())
                    AnimeListView2->setCurrentIndex(under);
                PrepareAPanelMenu();
                APanelMenu->popup(global);
                return true;
            }
        }
    } else if (t == QEvent::MouseMove && watched == APanelEpsControl) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only a drag with the left button held moves the episode count.
        if (me->buttons() & Qt::LeftButton)
            APanelEpsControlDrag(int(me->position().x()));
    } else if (t == QEvent::Leave && (watched == GroupSeasonFilter || watched == GroupSeasonAir)) {
        auto* g = static_cast<QWidget*>(watched);
        // The box is hidden only when the cursor really lies outside its rectangle, so a Leave
        // that arrives while the cursor is still inside the box leaves it open.
        if (!g->rect().contains(g->mapFromGlobal(QCursor::pos())))
            g->hide();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Handlers of the page

void TAnimePanels::AnimeTabsChange(int index) { ChangeStatusTab(partsOf(this), index, RenderAnimeList); }

void TAnimePanels::PlayEpisodeRequest(int episode, const QString& label)
{
    // Asks to play an episode of the anime in the panel, by its id.
    send(EvPlayEpisodeRequest, APanelContainerTag, episode, 0, QString(), label);
}

CountControls TAnimePanels::episodeControls() const
{
    // The same six widgets, in the same order, as given to BuildCountControls in buildInfoPanel.
    return {APanelEpsControl, APanelEp, APanelEpLast, APanelEpBack, APanelEpPlus, APanelUpdateEpButton};
}

void TAnimePanels::RequestEpisode(int episode)
{
    const TAnime* a = shownEntry(this);
    // Negative episode numbers are dropped. The request carries both the database id and my_id,
    // with the title as text.
    if (a && episode >= 0)
        send(EvUpdateEpisodeRequest, a->series_animedb_id, a->my_id, episode, a->show_title,
             QStringLiteral("Plug APanels Req Update Ep"));
}

void TAnimePanels::APanelEpKeyEnter()
{
    // TakeCountInput reads the typed value, given the series' episode total and its unknown-count
    // flag; the result then goes through RequestEpisode.
    if (const TAnime* a = shownEntry(this))
        RequestEpisode(TakeCountInput(episodeControls(), a->series_episodes, a->data_UnknownEps));
}

void TAnimePanels::RefreshIrcChannels()
{
    QStringList channels;
    DdeGetChannels(channels, PlgOpt_IRCVideo_IRCDDE);
    // With no channels found, the entries already in the submenu are left as they are.
    if (channels.isEmpty()) return;
    // The 4 equals the number of fixed actions already in the submenu: copy, the separator and the
    // two all-channel entries.
    const QList<QAction*> added = SetChannelEntries(SendToIRC, 4, channels, this, [this](const QString& c) {
        const TAnime* entry = shownEntry(this);
        send(EvIrcSendRequest, APanelContainerTag, entry ? entry->my_watched_episodes : 0, 1, c,
             QStringLiteral("Plug APanels Irc Req Item"));
    });
    for (QAction* a : added)
        a->setData(-2);
}

void TAnimePanels::buildHiddenTabs()
{
    AiringListView2 = NamedWidget<QTreeWidget>("AiringListView2", TabAiringSchedules);
    AiringListView2->setHeaderLabels(
        {QStringLiteral("Anime"), QStringLiteral("Airs in"), QStringLiteral("Air time"), QStringLiteral("Station")});
    AiringListView2->setRootIsDecorated(false);
    AiringListView2->setSortingEnabled(true);
    AiringStatusLabel = NamedWidget<QLabel>("AiringStatusLabel", TabAiringSchedules);
    TabAiringSchedules->layout()->addWidget(AiringListView2);
    TabAiringSchedules->layout()->addWidget(AiringStatusLabel);
    // The anime id comes from the UserRole data that FillAiringView stores in column 0.
    connect(AiringListView2, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
        OpenPanelWebPage(ListServiceLink(
            QStringLiteral("/anime/%1?referer=sorvane").arg(item->data(0, Qt::UserRole).toInt())));
    });

    RelatedListView = NamedWidget<QTreeWidget>("RelatedListView", TabRelated);
    RelatedListView->setHeaderLabels({QStringLiteral("Missing Show"), QStringLiteral("Related to")});
    RelatedListView->setRootIsDecorated(false);
    RelatedFilters = NamedWidget<QLineEdit>("RelatedFilters", TabRelated);
    RelatedAddButton = NamedButton("RelatedAddButton", "Add to your list", TabRelated);
    RelatedAddMenu = new QMenu(RelatedAddButton);
    RelatedAddMenu->setObjectName(QStringLiteral("RelatedAddMenu"));
    RelatedBlockButton = NamedButton("RelatedBlockButton", "Block this entry from showing up in the related list", TabRelated);
    RelatedUnblockButton = NamedButton("RelatedUnblockButton", "Unblock entry", TabRelated);
    RelatedManageBlocked = NamedButton("RelatedManageBlocked", "Manage entries you previously blocked", TabRelated);
    RelatedManageBlocked->setCheckable(true);
    RelatedVisitButton = NamedButton("RelatedVisitButton", "Visit MAL info page", TabRelated);
    // The filter and the buttons wrap onto more rows where the page is narrower than their
    // captions in the user's font: every button stays whole and in view.
    auto* tools = new WrappingRow(nullptr);
    RelatedFilters->setMinimumWidth(160);
    tools->addWidget(RelatedFilters);
    for (QPushButton* b : {RelatedAddButton, RelatedBlockButton, RelatedUnblockButton, RelatedManageBlocked,
                           RelatedVisitButton})
        tools->addWidget(b);
    // The cast relies on AddStatusTabs giving each tab a vertical box layout.
    static_cast<QVBoxLayout*>(TabRelated->layout())->addLayout(tools);
    TabRelated->layout()->addWidget(RelatedListView);

    // These status codes are the same as in AnimeStatusItems: 1 Watching, 3 On-Hold, 6 Plan to
    // Watch, 2 Completed.
    const struct {
        const char* caption;
        int status;
    } adds[] = {{"Add as Watching", 1}, {"Add as On-Hold", 3}, {"Add as Plan To Watch", 6}, {"Add as Completed", 2}};
    for (const auto& a : adds) {
        // Copied into a local so each action's lambda keeps its own status by value.
        const int status = a.status;
        connect(RelatedAddMenu->addAction(QString::fromLatin1(a.caption)), &QAction::triggered, this,
                [this, status] { RelatedAddClick(status); });
    }
    connect(RelatedAddButton, &QPushButton::clicked, this, [this] { RelatedAddMenu->popup(QCursor::pos()); });
    connect(RelatedFilters, &QLineEdit::textChanged, this, [this] { RelatedFilterChanged(); });
    connect(RelatedBlockButton, &QPushButton::clicked, this, [this] { RelatedBlockClick(); });
    connect(RelatedUnblockButton, &QPushButton::clicked, this, [this] { RelatedUnblockClick(); });
    connect(RelatedManageBlocked, &QPushButton::clicked, this, [this] { RelatedManageBlockedClick(); });
    connect(RelatedVisitButton, &QPushButton::clicked, this, [this] { RelatedVisitClick(); });
    connect(RelatedListView, &QTreeWidget::itemDoubleClicked, this, [this] { RelatedVisitClick(); });
}

QList<QImage> LegendItems(const QImage& legend, int gap)
{
    QList<QImage> out;
    if (legend.isNull()) return out;
    // Converted once so every pixel read returns a comparable 32-bit colour.
    const QImage picture = legend.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = picture.pixel(0, 0);
    const auto empty = [&](int x) {
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(x, y) != background) return false;
        return true;
    };
    const int margin = 2;
    int start = -1, lastFilled = -1;
    const auto cut = [&] {
        const int left = std::max(0, start - margin), right = std::min(picture.width() - 1, lastFilled + margin);
        out << picture.copy(left, 0, right - left + 1, picture.height());
    };
    for (int x = 0; x < picture.width(); ++x) {
        if (empty(x)) continue;
        // x - lastFilled - 1 counts the empty columns since the last filled one: filled at 9 and
        // next filled at 15 gives 5.
        if (start >= 0 && x - lastFilled - 1 >= gap) {
            cut();
            start = -1;
        }
        if (start < 0) start = x;
        lastFilled = x;
    }
    if (start >= 0) cut();
    return out;
}

QString AiringStatusText(int count)
{
    // For example, 12 gives "12 series | Double Click for Anime Info".
    return QString::number(count) + QStringLiteral(" series") + QStringLiteral(" | Double Click for Anime Info");
}

void TAnimePanels::FillAiringView()
{
    // Sorting is off while rows are added, so they are not re-sorted on each insert; turning it
    // back on sorts once.
    AiringListView2->setSortingEnabled(false);
    AiringListView2->clear();
    const QList<AiringData> none;
    // Without the link, the view is cleared and the label reads 0 series.
    const QList<AiringData>& items = AnimePanelsData.AiringItems ? *AnimePanelsData.AiringItems : none;
    for (const AiringData& a : items) {
        auto* row = new QTreeWidgetItem(AiringListView2, {a.Name, a.Eta, a.AirTimeStr, a.Station});
        // Column 0 keeps the anime id that the double-click handler opens.
        row->setData(0, Qt::UserRole, a.MalID);
        // The "Airs in" column sorts by the minutes to air, the air time column by the day.
        row->setData(1, Qt::UserRole, a.MinutesToAir);
    }
    AiringListView2->setSortingEnabled(true);
    AiringStatusLabel->setText(AiringStatusText(int(items.size())));
}

void TAnimePanels::FillRelatedView()
{
    // The header caption tells which list is shown: the related shows, or the blocked ones.
    RelatedListView->headerItem()->setText(0, RelatedShowsBlocked ? QStringLiteral("Missing Show (blocked entries)")
                                                                    : QStringLiteral("Missing Show"));
    RelatedListView->clear();
    const QList<RelatedEntry>* list = RelatedShowsBlocked ? AnimePanelsData.BlockedRelated : AnimePanelsData.Related;
    // Without a list the view stays cleared and the buttons keep their previous states.
    if (!list)
        return;
    for (qsizetype i = 0; i < list->size(); ++i) {
        const RelatedEntry& e = list->at(i);
        auto* row = new QTreeWidgetItem(RelatedListView, {e.ShowName, e.MainParentShowName});
        // Each row stores its index in the source list, and SelectedRelatedIndex maps the current
        // row back through it.
        row->setData(0, Qt::UserRole, int(i));
    }
    RelatedBlockButton->setEnabled(!RelatedShowsBlocked);
    RelatedAddButton->setEnabled(!RelatedShowsBlocked);
    RelatedUnblockButton->setEnabled(RelatedShowsBlocked);
}

// Gives -1 when no row is current, no list is set, or the stored index is no longer inside the
// list the current mode shows.
int TAnimePanels::SelectedRelatedIndex() const
{
    const QTreeWidgetItem* row = RelatedListView->currentItem();
    const QList<RelatedEntry>* list = RelatedShowsBlocked ? AnimePanelsData.BlockedRelated : AnimePanelsData.Related;
    if (!row || !list)
        return -1;
    const int i = row->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < list->size() ? i : -1;
}

void TAnimePanels::RelatedFilterChanged()
{
    // The link rebuilds the related lists for the filter text; the view is then filled from them.
    if (AnimePanelsData.ProcessRelated)
        AnimePanelsData.ProcessRelated(RelatedFilters->text());
    FillRelatedView();
}

void TAnimePanels::RelatedAddClick(int status)
{
    const int i = SelectedRelatedIndex();
    // Adding works only in the related mode, never on blocked entries, and needs a selected row.
    if (i < 0 || RelatedShowsBlocked)
        return;
    if (!IsLoggedIn()) {
        // Not logged in: a tray notice with a warning icon is asked for, and nothing is sent.
        SendEvent(EvTrayNotify, 1, 1, 3500, QStringLiteral("You are not logged in"),
                  QStringLiteral("Please login first to add Anime"), QStringLiteral("btWarning"),
                  QStringLiteral("Plug APanels Related"));
        return;
    }
    // The entry is copied: the request may run other code that changes the list.
    const RelatedEntry e = AnimePanelsData.Related->at(i);
    SendEvent(EvAddAnimeRequest, e.ShowID, status, 0, e.ShowName, QString(), QString(),
              QStringLiteral("Plug APanels Related Add"));
    // After the request, the entry is removed from Related by ShowID, first match only. The
    // earlier index i may no longer point at it.
    QList<RelatedEntry>* list = AnimePanelsData.Related;
    if (!list)
        return;
    for (qsizetype n = 0; n < list->size(); ++n)
        if (list->at(n).ShowID == e.ShowID) {
            list->removeAt(n);
            break;
        }
    FillRelatedView();
}

void TAnimePanels::RelatedBlockClick()
{
    const int i = SelectedRelatedIndex();
    if (i < 0 || RelatedShowsBlocked || !AnimePanelsData.BlockRelated)
        return;
    // The entry is copied before BlockRelated, which gets both the entry and its index.
    const RelatedEntry e = AnimePanelsData.Related->at(i);
    AnimePanelsData.BlockRelated(e, i);
    FillRelatedView();
}

void TAnimePanels::RelatedUnblockClick()
{
    const int i = SelectedRelatedIndex();
    // Unblocking needs the blocked mode and the UnblockRelated link.
    if (i < 0 || !RelatedShowsBlocked || !AnimePanelsData.UnblockRelated)
        return;
    AnimePanelsData.UnblockRelated(i);
    FillRelatedView();
}

void TAnimePanels::RelatedManageBlockedClick()
{
    // The button is checkable; setting its state from the flag keeps the two in step.
    RelatedShowsBlocked = !RelatedShowsBlocked;
    RelatedManageBlocked->setChecked(RelatedShowsBlocked);
    FillRelatedView();
}

void TAnimePanels::RelatedVisitClick()
{
    const int i = SelectedRelatedIndex();
    if (i < 0)
        return;
    const QList<RelatedEntry>* list = RelatedShowsBlocked ? AnimePanelsData.BlockedRelated : AnimePanelsData.Related;
    // Opens the page for the selected entry of whichever list the current mode shows.
    OpenPanelWebPage(ListServiceLink(QStringLiteral("/anime/%1?referer=sorvane").arg(list->at(i).ShowID)));
}

void TAnimePanels::APanelEpBackClick()
{
    // TakeCountStep moves the count one step down from the watched number, within the series
    // total, and RequestEpisode sends the result.
    if (const TAnime* a = shownEntry(this))
        RequestEpisode(TakeCountStep(episodeControls(), a->my_watched_episodes, a->series_episodes,
                                     a->data_UnknownEps, -1));
}

void TAnimePanels::APanelEpPlusClick()
{
    // The same as the back button, one step up.
    if (const TAnime* a = shownEntry(this))
        RequestEpisode(TakeCountStep(episodeControls(), a->my_watched_episodes, a->series_episodes,
                                     a->data_UnknownEps, +1));
}

void TAnimePanels::APanelEpsControlDrag(int x)
{
    // Passes the press x position with the unknown-count flag to DragCount.
    if (const TAnime* a = shownEntry(this))
        DragCount(episodeControls(), x, a->data_UnknownEps);
}

void TAnimePanels::APanelScoreSelect(int index)
{
    const TAnime* a = shownEntry(this);
    // Since the captions are indexed by score, the chosen index is sent as the score itself; index
    // -1 is ignored.
    if (!a || index < 0)
        return;
    send(EvUpdateScoreRequest, a->series_animedb_id, a->my_id, index, a->show_title,
         QStringLiteral("Plug APanels Req Update Score"));
}

void TAnimePanels::APanelStatusSelect(int index)
{
    const TAnime* a = shownEntry(this);
    if (!a)
        return;
    // The entry's values are taken first: the delete question lets other handlers run.
    const int id = a->series_animedb_id, myId = a->my_id;
    const QString title = a->show_title;
    // StatusBoxChoice gives 0 for delete, a status code above 0 for a change, and a negative value
    // when nothing should be sent.
    const int status = StatusBoxChoice(AnimeStatusItems, APanelStatus, index, a->my_status, title,
                                       QStringLiteral("anime"), QStringLiteral("Delete Anime"));
    if (status == 0)
        send(EvDeleteAnimeRequest, id, 0, 0, QString(), QStringLiteral("Main Delete Anime"));
    else if (status > 0)
        send(EvUpdateStatusRequest, id, myId, status, title, QStringLiteral("Plug APanels Req Update Status"));
}

void TAnimePanels::APanelPlayButtonClick()
{
    if (!APanelPlayButton->isEnabled())
        return;
    // Plays the typed episode; text that is not a number gives 0 through strToIntDef.
    PlayEpisodeRequest(strToIntDef(APanelEp->text(), 0), QStringLiteral("Plug APanels PN Req PlayButton"));
}

void TAnimePanels::AFiltersResetClick()
{
    {
        // One render for the whole reset.
        const QSignalBlocker b6(FiltersAllSeasons), b7(FiltersBySeason), b8(AFiltersAiredAnyDates2),
            b9(FiltersDateStarted2), b10(FiltersDateBetween2);
        ResetFilterChecks(FilterChecks_);
        FiltersAllSeasons->setChecked(true);
        AFiltersAiredAnyDates2->setChecked(true);
    }
    // This single call also recolours the filter labels through MarkActiveFilters.
    ApplyAnimeFilters();
}

void TAnimePanels::ButtonBookmarksClick()
{
    // The bookmarks window enables the button again when it closes.
    if (ButtonBookmarks->isEnabled())
        OpenEpisodeBookmarks();
}

void TAnimePanels::SpeedButton1Click()
{
    // The Tag property is set on the legend before it is hidden.
    APanelLegend->setProperty("Tag", 2);
    APanelLegend->hide();
}

void TAnimePanels::PrepareAPanelMenu()
{
    const QModelIndex current = AnimeListView2->currentIndex();
    // Does nothing without a current row, leaving the menu as it was last prepared.
    if (!current.isValid())
        return;
    // Right-click and the menu button make the current row the panel's anime, so every menu action
    // then acts on it.
    APanelContainerTag = current.data(TAnimeListModel::IdRole).toInt();
    const TAnime* a = shownEntry(this);
    PlayEpisode1->clear();
    const int n = a ? a->series_episodes : 0;
    // One entry per episode, numbered from 1. For example, 12 episodes give entries 1..12 with
    // data 1..12; a total of 0 leaves the submenu empty.
    for (int i = 1; i <= n; ++i)
        PlayEpisode1->addAction(QString::number(i))->setData(i);
    for (QAction* x : {PlayNextEpisode2, PlayCurrentEpisode1, PlayPreviousEpisode1, SetAnimeFolder1,
                       SendCommentstoAnimeForum1})
        x->setEnabled(true);
    PlayEpisode1->setEnabled(true);
    // Follows the greyed flag that ShowAnimeInfoPanel or SetAnimeFolderClick last set.
    MoveAnimeFolder1->setEnabled(!APanelButtonOpenFolderGreyed);
    const QString folder = animeFolder(APanelContainerTag);
    // With a folder on disk, the Set entry reads as an edit and both entries show the path as
    // their status tip.
    if (folderExists(folder)) {
        SetAnimeFolder1->setText(QStringLiteral("[Set] Edit Anime Folder"));
        SetAnimeFolder1->setStatusTip(folder);
        OpenAnimeFolder1->setStatusTip(folder);
    } else {
        SetAnimeFolder1->setText(QStringLiteral("Set Anime Folder"));
        SetAnimeFolder1->setStatusTip(QString());
        OpenAnimeFolder1->setStatusTip(QString());
    }
    // The IRC submenu is enabled only while the IRC plug-in is loaded.
    SendToIRC->setEnabled(IsPluginLoaded(PlugIRCVideo));
}

void TAnimePanels::SetAnimeFolderClick()
{
    // The id is taken before the folder dialog, so the request goes to the anime that was shown
    // when the user clicked.
    const int id = APanelContainerTag;
    QString folder = animeFolder(id);
    if (!BrowseForFolder(folder,
                         QStringLiteral("Set a folder where the files should be moved/renamed to after watching. It also "
                                        "speeds-up PlayNext and tells uTorrent where to store files. Set the options in "
                                        "Settings/File/Folders"),
                         this, false))
        return;
    // An invalid choice greys the button and disables Move, and sends no request.
    if (!folderExists(folder)) {
        Dialogs::message(this, QStringLiteral("Invalid Folder"), QCoreApplication::applicationName());
        SetOpenFolderGreyed(true);
        MoveAnimeFolder1->setEnabled(false);
        return;
    }
    SetOpenFolderGreyed(false);
    MoveAnimeFolder1->setEnabled(true);
    SetAnimeFolder1->setStatusTip(folder);
    OpenAnimeFolder1->setStatusTip(folder);
    SetAnimeFolder1->setText(QStringLiteral("[Set] Edit Anime Folder"));
    // A valid folder is sent for this id, and the play-next folder settings are saved.
    send(EvSetAnimeFolderRequest, id, 0, 0, folder, QStringLiteral("Plug APanels Set AFolder"));
    SaveSettings(true, ListPlayNextFolders, true);
}

void TAnimePanels::MoveAnimeFolderClick()
{
    const int id = APanelContainerTag;
    const QString current = animeFolder(id);
    QString target = current;
    if (!BrowseForFolder(target,
                         QStringLiteral("Move this folder and all the files in it to a new location. This Anime path will "
                                        "also be updated in Sorvane if the move was succesful."),
                         this, false))
        return;
    // Both the current and the chosen folder must exist. The move is only requested here; the
    // panel changes when an EvAnimeFolderUpdated event arrives for this id.
    if (folderExists(target) && folderExists(current)) {
        SendEvent(EvMoveAnimeFolderRequest, id, 0, 0, current, target, QString(),
                  QStringLiteral("Plug APanels Move Folder Req"));
        return;
    }
    Dialogs::message(this, QStringLiteral("Invalid Folder (either source or destination doesn't exist)"),
                     QCoreApplication::applicationName());
}

void TAnimePanels::OpenAnimeFolderClick()
{
    // An empty or unset folder is passed to OpenEntryFolder as it is.
    OpenEntryFolder(animeFolder(APanelContainerTag), this);
}

void TAnimePanels::SetOpenFolderGreyed(bool greyed)
{
    // Greyed is a look, not a state: the greyed button still works (it sets the folder).
    APanelButtonOpenFolderGreyed = greyed;
    // The cast relies on buildInfoPanel having made this button as a GreyableButton.
    static_cast<GreyableButton*>(APanelButtonOpenFolder)->setGreyed(greyed);
}

void TAnimePanels::APanelButtonOpenFolderClick()
{
    // A greyed button sets the folder; otherwise it opens the folder.
    if (APanelButtonOpenFolderGreyed)
        SetAnimeFolderClick();
    else
        OpenAnimeFolderClick();
}

void TAnimePanels::APanelButtonTTClick()
{
    // The search is a page of the torrent index, opened in the browser: it needs no plug-in.
    if (const TAnime* a = shownEntry(this))
        OpenPanelWebPage(TorrentSearchUrl(a->show_title));
}

void TAnimePanels::SearchAlternateNameClick()
{
    const TAnime* a = shownEntry(this);
    // Searches by the first synonym only; with no synonyms nothing opens.
    if (a && !a->series_synonym.isEmpty())
        OpenPanelWebPage(TorrentSearchUrl(a->series_synonym.first()));
}

void TAnimePanels::SetAlternateNameClick()
{
    const TAnime* a = shownEntry(this);
    if (!a)
        return;
    const int id = a->series_animedb_id;
    // The prompt starts with the current override. Cancelling sends nothing, and an accepted text
    // is sent as the new override for this id.
    QString name = a->pd_NameOverride;
    if (!Dialogs::prompt(this, QStringLiteral("Anime name override (for display and local search)"),
                         QStringLiteral("Original show name: ") + a->show_title, name))
        return;
    send(EvNameOverrideChanged, id, 0, 0, name, QStringLiteral("EditNameQuery"));
}

void TAnimePanels::APanelButtonAnimeInfoWindowClick()
{
    // Offline, a message is shown and no window is requested.
    if (!IsOnline()) {
        Dialogs::message(this, QStringLiteral("Not available offline."), QCoreApplication::applicationName());
        return;
    }
    send(EvAnimeDataWindowOpen, APanelContainerTag, 0, 0, QString(), QStringLiteral("Plug APanels New AData Window"));
}

void TAnimePanels::BookmarkButtonClick()
{
    // Bookmarks the shown anime at the episode typed in the panel, or 0 when the text is not a
    // number.
    if (AnimePanelsData.AddOrUpdateBookmark && shownEntry(this))
        AnimePanelsData.AddOrUpdateBookmark(APanelContainerTag, strToIntDef(APanelEp->text(), 0));
}

void TAnimePanels::ListDoubleClick()
{
    // A double-click plays the next episode of the current row, through the same action as the
    // menu.
    if (AnimeListView2->currentIndex().isValid())
        PlayNextEpisode2->trigger();
}

// ---------------------------------------------------------------------------------------------
// The window plug-in

bool IsAnimeFilteredOut(TAnime& a)
{
    // Without a page, nothing counts as filtered out. Otherwise the page's current filters, the
    // now-playing id and the current UTC time decide.
    if (!AnimePanelsPage)
        return false;
    return IsAnimeFilteredOut(a, AnimePanelsPage->FilterState(), nowPlayingId(), NowUTC());
}

void AnimePanelsLoad()
{
    // The page is made only once; later loads reuse it while it exists.
    if (!AnimePanelsPage)
        AnimePanelsPage = new TAnimePanels();
    TAnimePanels* p = AnimePanelsPage;
    // Reset so the first selection after a load is not skipped as the already-shown id.
    AnimeInfoPanelID = 0;
    p->AnimeListPainter->Colors = EpisodeBarColors {};
    applyGradient(p);
    applyTabVisibility(p);
    p->FillAiringView();
    p->FillRelatedView();
    LoadListPage(p, AnimePanelsLoaded, PlugAnimePanels);
    // When the list plug-in has already parsed entries, the parse event is replayed so the page
    // renders at once.
    if (IsPluginLoaded(PlugAnimeList) && entries() && !entries()->empty())
        AnimePanelsPluginEvent(EvAnimeListParsed, 0, 0, 0, QString(), QString(), QString());
}

// A destroyed page reaches the helper as a default bundle through partsOf.
void AnimePanelsUnload() { UnloadListPage(partsOf(AnimePanelsPage), AnimePanelsLoaded, PlugAnimePanels); }

void AnimePanelsPluginEvent(int ev, int v1, int v2, int, const QString&, const QString&, const QString&)
{
    TAnimePanels* p = AnimePanelsPage;
    // Events are ignored while no page exists.
    if (!p)
        return;
    // An entry changed, or its change failed: the page shows that entry.
    if (IsAnimeFieldUpdated(ev) || ev == EvUpdateFailed || ev == EvNameOverrideChanged) {
        SelectAnimeInList(v1);
        RefreshAnimeInfoPanel();
        return;
    }
    switch (ev) {
    case EvAnimeListParsed:
        // After the list is handled, the related view is refilled from the freshly parsed data.
        OnListParsed(partsOf(p), v1 == 1, true, PlgOpt_AnimeList_LastViewed, RefreshAnimeInfoPanel, RenderAnimeList,
                     SelectAnimeInList);
        p->FillRelatedView();
        break;
    case EvAiringTimesUpdated:
        p->FillAiringView();
        break;
    case EvMatchFound:
        // For this event the anime id travels in v2, not v1.
        SelectAnimeInList(v2);
        break;
    case EvNewEpisodesScanDone:
    case EvTorrentDownloaded:
        RenderAnimeList();
        // After a scan or a download the list is redrawn, and the playing anime, when there is
        // one, is selected again.
        if (nowPlayingId() > 0)
            SelectAnimeInList(nowPlayingId());
        break;
    case EvAnimeRemoved:
        OnEntryRemoved(partsOf(p), v1, RenderAnimeList);
        p->FillRelatedView(); // the list plug-in listed the related shows anew
        break;
    case EvAnimeFolderUpdated:
        // Only a folder change for the anime in the panel refreshes it.
        if (v1 == p->APanelContainerTag)
            RefreshAnimeInfoPanel();
        break;
    case EvSettingsSaved:
        applyGradient(p);
        break;
    case EvMainWindowWheel:
        // The wheel scrolls the list only while the page is visible and a status tab (0..4) is
        // current, not the airing or related tab.
        if (p->isVisible() && p->AnimeTabs->currentIndex() <= 4)
            ScrollListByWheel(p->AnimeListView2, v2);
        break;
    default:
        break;
    }
}

void RenderAnimeList()
{
    TAnimePanels* p = AnimePanelsPage;
    // Renders only while the page exists, is loaded, and the program is not shutting down.
    if (!p || AnimePanelsLoaded != 1 || ShuttingDown)
        return;
    const int active = PrepareListRender(partsOf(p));
    AnimeRender r;
    // Without an entry list the render stays default-built, so the model is emptied.
    if (const auto* list = entries())
        r = BuildAnimeRows(*list, p->FilterState(), active, nowPlayingId(), NowUTC(), AnimePanelsData.AiredEpisodes);
    const int rows = int(r.Rows.size());
    p->AnimeListModel->setRows(std::move(r.Rows));
    // The tab captions get their counts from this render; visibility is then applied again, after
    // the captions change.
    SetStatusTabCaptions(p->AnimeTabs, AnimeTabCaptions, r.Counters);
    applyTabVisibility(p);
    // Tells other plug-ins how many rows were rendered.
    SendEvent(EvAnimePanelsRendered, rows, 0, 0, QString(), QString(), QString(), QStringLiteral("Plug APanels Rendered"));
}

void ApplyAnimeFilters()
{
    // Filter changes made before the page is loaded neither recolour nor render.
    if (AnimePanelsLoaded != 1)
        return;
    MarkActiveFilters();
    RenderAnimeList();
}

void MarkActiveFilters()
{
    TAnimePanels* p = AnimePanelsPage;
    if (!p)
        return;
    const AnimeFilterState f = p->FilterState();
    auto mark = [](QLabel* label, bool active) {
        // Each label gets one colour when its filter is active and another when not; the style
        // sheet is only set when it changes.
        SetStyleSheetIfChanged(label, QStringLiteral("color: %1;").arg(fromColorRef(active ? 0x0000FF : 0x333333).name()));
    };
    mark(p->FilterLabelAir, f.AirStatusActive());
    mark(p->FilterLabelType, f.TypeActive());
    mark(p->FilterLabelSeason, f.SeasonActive());
    mark(p->FilterLabelDate, f.DatesActive());
}

void RefreshAnimeInfoPanel()
{
    // Redraws the panel for the anime it already shows.
    if (AnimePanelsPage)
        ShowAnimeInfoPanel(AnimePanelsPage->APanelContainerTag);
}

void ShowAnimeInfoPanel(int id)
{
    TAnimePanels* p = AnimePanelsPage;
    if (!p || ShuttingDown)
        return;
    // An unknown id leaves the panel unchanged.
    TAnime* a = entryOf(id);
    if (!a)
        return;
    SetInfoPanelEntry(partsOf(p), id, p->APanelAnimeCaption, a->DisplayName());

    // The fetch of a missing cover lets other handlers run: the panel may show another anime
    // afterwards (or be gone).
    const QPointer<TAnimePanels> page(p);
    if (!ShowListCover(partsOf(p), id, DataRoot + QStringLiteral("AnimePics/"), a->series_imageurl_simple,
                       a->series_imageurl, true, [&] { return page && page == AnimePanelsPage; }))
        return;
    // Looked up again: the pointer taken before the fetch may no longer be in the list.
    a = entryOf(id);
    if (!a)
        return;

    p->APanelMenu->setProperty("BarCaption", a->DisplayName());
    ShowCount(p->episodeControls(), a->my_watched_episodes, a->series_episodes, a->data_UnknownEps);
    p->SearchinTokyoToshoAlternatename1->setEnabled(a->data_hassynonym);
    // Scores outside 0..10 leave the score box empty.
    p->APanelScore->setCurrentIndex(a->my_score >= 0 && a->my_score <= 10 ? a->my_score : -1);
    p->APanelStatus->setCurrentIndex(AnimeStatusIndexOf(a->my_status));
    p->APanelButtonPlayNext->setEnabled(true);
    // The open-folder button is greyed when the anime has no existing folder.
    p->SetOpenFolderGreyed(!folderExists(animeFolder(id)));
    for (QWidget* w : std::initializer_list<QWidget*> {p->APanelScore, p->APanelStatus, p->APanelPlayButton})
        w->setEnabled(true);
}

void SelectAnimeInfo(int id)
{
    // RevealInfoPanel decides whether the panel may show id. Selecting the id already shown stops
    // here, so the panel is not rebuilt.
    if (!RevealInfoPanel(partsOf(AnimePanelsPage), id, entryOf(id), PlgOpt_AnimeList_LastViewed)
        || id == AnimeInfoPanelID)
        return;
    AnimeInfoPanelID = id;
    ShowAnimeInfoPanel(id);
}

void SelectAnimeInList(int id)
{
    const TAnime* a = entryOf(id);
    // The target tab comes from the entry's status; an unknown id passes -1.
    SelectListRow(partsOf(AnimePanelsPage), id, a ? AnimeTabOfStatus(a->my_status) : -1, IncludedTabs, ColName,
                  RenderAnimeList, SelectAnimeInfo);
}

QString EmptyAnimeListText() {
    // The text of the hint shown over an empty list view.
    return QStringLiteral("Your anime list is empty here. Press \"Sign in\" at the top to load it from MyAnimeList "
                          "(the first time, enter your client id in the setup wizard or under Settings > System > "
                          "Account).");
}
