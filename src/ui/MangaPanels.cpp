/*
 * Builds and drives the manga page: filter controls, status tabs over one list view, and an info
 * panel for the selected entry. The free functions below serve as the page's plug-in entry points.
 * They reach the page through the global MangaPanelsPage pointer and find entries by id in the
 * loaded manga list. Filter changes call RenderMangaList, which rebuilds the rows and tab captions
 * from FilterState. A row click opens the entry through SelectMangaInfo and ShowMangaInfoPanel,
 * which keep its id in MPanelContainerTag. Panel edits never touch an entry directly; they send
 * request events, and the result events return through MangaPanelsPluginEvent, which reselects the
 * row and refreshes the panel.
 */
#include "ui/MangaPanels.h"

#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginMangaList.h"
#include "ui/BarMenus.h"

// A QPointer becomes null when the page is destroyed, which is why every entry point checks it
// before use.
QPointer<TMangaPanels> MangaPanelsPage;
// The text of the id last opened by SelectMangaInfo, compared against QString::number(id).
// Resetting it to "0" on load lets the next selection fill the panel again.
QString MangaInfoPanelID = QStringLiteral("0");

// The box index equals the score: index 0 is unscored and indexes 1..10 are the scores.
const char* const MangaScoreCaptions[11] = {"Not Scored", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
// Box order pairs each caption with the code sent. Code 0 is turned into a delete request by
// MPanelStatusSelect, while 9 and 10 are sent as ordinary status updates.
const MangaStatusItem MangaStatusItems[8] = {{"Reading", 1},          {"On-Hold", 3},
                                             {"Plan to Read", 6},     {"Completed", 2},
                                             {"Dropped", 4},          {"* Set Re-Reading", 9},
                                             {"* Unset Re-Read", 10}, {"* Delete", 0}};

int MangaStatusIndexOf(int status) { return StatusIndexIn(MangaStatusItems, status); }

namespace {

// Null until the list plugin is loaded and has a list, so every lookup through it must accept
// null.
const TMangaList* entries() { return PlgMangaListLoaded && PlgMangaList ? &PlgMangaList->CurrentMangas : nullptr; }

TManga* entryOf(int id) { return EntryWithId(entries(), &TManga::manga_mangadb_id, id); }

// MPanelContainerTag holds the id of the entry the info panel shows, so this is null while no
// known entry is shown.
TManga* shownEntry(const TMangaPanels* p) { return entryOf(p->MPanelContainerTag); }

void send(int ev, int v1, int v2, int v3, const QString& st1, const QString& label)
{
    // Only the first string slot and the label are used; the two middle strings go out empty.
    SendEvent(ev, v1, v2, v3, st1, QString(), QString(), label);
}

// The table holds pointers, so each call reads the option values as they are at that moment. Its
// order matches the five tabs and MangaTabCaptions.
const std::array<const bool*, 5> IncludedTabs = {&PlgOpt_MangaList_IncludeCurrent, &PlgOpt_MangaList_IncludeOnHold,
                                                  &PlgOpt_MangaList_IncludePlanToRead, &PlgOpt_MangaList_IncludeComplete,
                                                  &PlgOpt_MangaList_IncludeDropped};

void applyGradient(TMangaPanels* p) { ApplyPanelGradient(p->MPanelContainer, 0xE1D7D0, 0xFFFFFF); }

ListPanelParts partsOf(TMangaPanels* p)
{
    // With no page, the helpers receive default parts.
    if (!p)
        return {};
    return {p, p->MangaTabs, p->MangaListView, p->MangaListModel, p->MPanelContainer, p->MPanelImage,
            p->MPanelImageGif, &p->MPanelContainerTag, &p->MPanelImageTag};
}

QCheckBox* check(const char* name, const char* caption, QWidget* parent, bool checked)
{
    // The checked state is set before any signal is connected, so building the box triggers no
    // render.
    auto* c = NamedWidget<QCheckBox>(name, parent);
    c->setText(QString::fromUtf8(caption));
    c->setChecked(checked);
    return c;
}

// An offline edit: a number sent as a result event without any call to the service.
void offlineEdit(QWidget* asker, const QString& title, const QString& prompt, int ev, int id, const char* label)
{
    QString text;
    if (!Dialogs::prompt(asker, title, prompt, text))
        return;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (text.isEmpty() || !ok || !IsNumeric(text))
        return;
    send(ev, id, value, 0, QString(), QString::fromLatin1(label));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The page

TMangaPanels::TMangaPanels(QWidget* parent)
    : QWidget(parent)
{
    // The filters are built first so that they sit above the tabs in the left column. The info
    // panel comes last and sits to the right.
    setObjectName(QStringLiteral("MangaPanels"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto* filters = new QWidget(this);
    left->addWidget(filters);
    buildFilters(filters);

    MangaTabs = NamedWidget<QTabWidget>("MangaTabs", this);
    left->addWidget(MangaTabs, 1);
    AddStatusTabs(MangaTabs, {{&MTabCurrent, "MTabCurrent", "Current [0]"},
                              {&MTabOnHold, "MTabOnHold", "On-Hold [0]"},
                              {&MTabPlanToRead, "MTabPlanToRead", "Plan To Read [0]"},
                              {&MTabCompleted, "MTabCompleted", "Completed [0]"},
                              {&MTabDropped, "MTabDropped", "Dropped [0]"}});

    MangaListView = NamedWidget<QTreeView>("MangaListView", MTabCurrent);
    MangaListModel = new TMangaListModel(this);
    MangaListPainter = new TListRowsDelegate(this);
    // Eight widths, one per column of the model.
    SetupListView(MangaListView, MangaListModel, MangaListPainter, {1, 180, 60, 55, 60, 39, 80, 1});
    MangaListView->header()->setSectionsClickable(true);
    MTabCurrent->layout()->addWidget(MangaListView);
    // Clicks on the viewport reach eventFilter, which opens the row under the pointer even when
    // the selection does not change.
    MangaListView->viewport()->installEventFilter(this);
    FollowListSelection(MangaListView, this, &MPanelContainerTag, [](int id) { SelectMangaInfo(id); });
    // A header click re-sorts only the rows currently shown; the next render rebuilds them in list
    // order.
    connect(MangaListView->header(), &QHeaderView::sectionClicked, this, [this](int c) { MangaListHeaderClick(c); });

    buildInfoPanel();
    outer->addWidget(InfoPanelPlace(MPanelContainer));
    buildPanelMenu();
    // Tabs whose include option is off are hidden from the start.
    ApplyStatusTabVisibility(MangaTabs, IncludedTabs);
    connect(MangaTabs, &QTabWidget::currentChanged, this, [this](int i) { MangaTabsChange(i); });
}

QCheckBox* TMangaPanels::filterBox(bool MangaFilterState::*field, const char* name, const char* caption, QWidget* parent)
{
    // Each box starts from the default of its own field, so a fresh page matches a default
    // MangaFilterState. Registering it in FilterChecks_ lets ReadFilterChecks copy the state back
    // into that field.
    return AddFilterCheck(FilterChecks_, field, check(name, caption, parent, MangaFilterState {}.*field));
}

void TMangaPanels::buildFilters(QWidget* host)
{
    using F = MangaFilterState;
    auto* v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    MFiltersIncludeText = NamedWidget<QLineEdit>("MFiltersIncludeText", host);
    MFiltersIncludeText->setToolTip(QStringLiteral("Filter by Manga name or Tags"));
    MFiltersIncludeText->setPlaceholderText(QStringLiteral("Filter by Manga name or Tags"));
    // The edit's right button: the clear image while it holds text, nothing when empty.
    MFiltersIncludeText->setClearButtonEnabled(true);
    v->addWidget(MFiltersIncludeText);

    MCategoryPanelGroup2 = NamedWidget<QWidget>("MCategoryPanelGroup2", host);
    auto* group = new QVBoxLayout(MCategoryPanelGroup2);
    group->setContentsMargins(0, 0, 0, 0);
    MCategoryPanel1 = NamedWidget<QToolButton>("MCategoryPanel1", MCategoryPanelGroup2);
    MCategoryPanel1->setText(QStringLiteral("Advanced Filters"));
    MCategoryPanel1->setCheckable(true);
    MCategoryPanel1->setChecked(true);
    group->addWidget(MCategoryPanel1);
    MCategoryPanelBody = new QWidget(MCategoryPanelGroup2);
    group->addWidget(MCategoryPanelBody);
    auto* grid = new QGridLayout(MCategoryPanelBody);
    grid->setContentsMargins(2, 0, 2, 0);
    // The Airing and NotAired widget names are kept, but they drive the Publishing and
    // NotPublished fields.
    MFiltersAiring = filterBox(&F::Publishing, "MFiltersAiring", "Publishing", MCategoryPanelBody);
    MFiltersFinished = filterBox(&F::Finished, "MFiltersFinished", "Finished", MCategoryPanelBody);
    MFiltersNotAired = filterBox(&F::NotPublished, "MFiltersNotAired", "Not Published", MCategoryPanelBody);
    MFiltersTypeManga = filterBox(&F::TypeManga, "MFiltersTypeManga", "Manga", MCategoryPanelBody);
    MFiltersTypeNovel = filterBox(&F::TypeNovel, "MFiltersTypeNovel", "Novel", MCategoryPanelBody);
    MFiltersTypeOneShot = filterBox(&F::TypeOneShot, "MFiltersTypeOneShot", "One Shot", MCategoryPanelBody);
    MFiltersTypeDoujin = filterBox(&F::TypeDoujin, "MFiltersTypeDoujin", "Doujin", MCategoryPanelBody);
    // Each type box carries the caption of the type it filters (5 Manhwa, 6 Manhua).
    MFiltersTypeManhwa = filterBox(&F::TypeManhwa, "MFiltersTypeManhwa", "Manhwa", MCategoryPanelBody);
    MFiltersTypeManhua = filterBox(&F::TypeManhua, "MFiltersTypeManhua", "Manhua", MCategoryPanelBody);
    MFiltersTypeOEL = filterBox(&F::TypeOEL, "MFiltersTypeOEL", "OEL", MCategoryPanelBody);
    MJvLabel4 = NamedWidget<QLabel>("MJvLabel4", MCategoryPanelBody);
    MJvLabel4->setText(QStringLiteral("Publishing Dates"));
    MJvLabel4->setCursor(Qt::PointingHandCursor);
    MJvLabel4->installEventFilter(this);
    // The Dates box has no caption of its own; pressing the label next to it toggles it through
    // eventFilter.
    MFiltersDates = filterBox(&F::Dates, "MFiltersDates", "", MCategoryPanelBody);
    MFiltersDateStarted = NamedWidget<QRadioButton>("MFiltersDateStarted", MCategoryPanelBody);
    MFiltersDateStarted->setText(QStringLiteral("Started publishing in.."));
    MFiltersDateStarted->setChecked(true);
    MFiltersDateBetween = NamedWidget<QRadioButton>("MFiltersDateBetween", MCategoryPanelBody);
    MFiltersDateBetween->setText(QStringLiteral("Published between.."));
    MFiltersDateStart = NamedWidget<QDateEdit>("MFiltersDateStart", MCategoryPanelBody);
    MFiltersDateEnd = NamedWidget<QDateEdit>("MFiltersDateEnd", MCategoryPanelBody);
    // Both editors start at today's date.
    for (QDateEdit* d : {MFiltersDateStart, MFiltersDateEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    // The "from" date stays within 1950 .. 2050; the "to" date keeps the editor's own range.
    MFiltersDateStart->setDateRange(QDate(1950, 1, 1), QDate(2050, 12, 31));
    MFiltersNotScored = filterBox(&F::NotScored, "MFiltersNotScored", "Not Scored", MCategoryPanelBody);
    MFiltersNotStarted = filterBox(&F::NotStarted, "MFiltersNotStarted", "Not Started", MCategoryPanelBody);
    // These two are made with check() and not filterBox, so they are wired by hand further down.
    MFiltersOnlyNewEps = check("MFiltersOnlyNewEps", "New Chapters", MCategoryPanelBody, false);
    MFiltersOnlyAllEps = check("MFiltersOnlyAllEps", "All Chapters", MCategoryPanelBody, false);
    // Twenty cells fill a four-column grid: cell i goes to row i/4 and column i%4, so
    // MFiltersDates (cell 12) lands at row 3, column 0.
    const QList<QWidget*> cells = {MFiltersAiring,     MFiltersFinished,    MFiltersNotAired,   MFiltersNotScored,
                                   MFiltersTypeManga,  MFiltersTypeNovel,   MFiltersTypeOneShot, MFiltersNotStarted,
                                   MFiltersTypeDoujin, MFiltersTypeManhwa,  MFiltersTypeManhua, MFiltersTypeOEL,
                                   MFiltersDates,      MJvLabel4,           MFiltersDateStarted, MFiltersDateBetween,
                                   MFiltersDateStart,  MFiltersDateEnd,     MFiltersOnlyNewEps, MFiltersOnlyAllEps};
    for (int i = 0; i < cells.size(); ++i)
        grid->addWidget(cells[i], i / 4, i % 4);
    v->addWidget(MCategoryPanelGroup2);
    // 138 is the expanded height, and MCategoryPanelToggle switches between it and 25.
    MCategoryPanelGroup2->setFixedHeight(138);

    // Every filter control renders the list again.
    ConnectFilterChecks(FilterChecks_, this, [] { RenderMangaList(); });
    for (QCheckBox* c : {MFiltersOnlyNewEps, MFiltersOnlyAllEps})
        connect(c, &QCheckBox::toggled, this, [] { RenderMangaList(); });
    // Switching radio buttons fires toggled on both of them; reacting only to the one turned on
    // renders once per switch.
    for (QRadioButton* r : {MFiltersDateStarted, MFiltersDateBetween})
        connect(r, &QRadioButton::toggled, this, [](bool on) {
            if (on)
                RenderMangaList();
        });
    for (QDateEdit* d : {MFiltersDateStart, MFiltersDateEnd})
        connect(d, &QDateEdit::dateChanged, this, [] { RenderMangaList(); });
    connect(MFiltersIncludeText, &QLineEdit::textChanged, this, [] { RenderMangaList(); });
    connect(MCategoryPanel1, &QToolButton::toggled, this, [this](bool on) { MCategoryPanelToggle(on); });
}

void TMangaPanels::buildInfoPanel()
{
    // The top part supplies the container, the cover images, the caption and the layout that the
    // controls below are added to.
    const InfoPanelTop top = BuildInfoPanelTop(this, "MPanelContainer", "MPanelImage", "MPanelImageGif",
                                               "MPanelMangaCaption");
    MPanelContainer = top.Container;
    MPanelImage = top.Image;
    MPanelImageGif = top.ImageGif;
    MPanelMangaCaption = top.Caption;
    MPanelMangaCaption->setToolTip(QStringLiteral("Left-Click for Manga Info\r\nRight-Click for Manga Forum"));
    QVBoxLayout* v = top.Layout;

    // Chapters and volumes use the same builder. The three lambdas handle Enter, back and plus in
    // that order.
    BuildCountControls(
        top, this, {MPanelChpsControl, MPanelEp, MPanelChLast, MPanelChpBack, MPanelChpPlus, MPanelUpdateChpButton},
        {"MPanelChpsControl", "MPanelEp", "MPanelChLast", "MPanelChpBack", "MPanelChpPlus", "MPanelUpdateChpButton"},
        {[this] { MPanelEpKeyEnter(); }, [this] { MPanelChpBackClick(); }, [this] { MPanelChpPlusClick(); }});
    BuildCountControls(
        top, this, {MPanelVolsControl, MPanelVol, MPanelVolLast, MPanelVolBack, MPanelVolPlus, MPanelUpdateVolButton},
        {"MPanelVolsControl", "MPanelVol", "MPanelVolLast", "MPanelVolBack", "MPanelVolPlus", "MPanelUpdateVolButton"},
        {[this] { MPanelVolKeyEnter(); }, [this] { MPanelVolBackClick(); }, [this] { MPanelVolPlusClick(); }});

    BuildScoreAndStatusBoxes(top, MPanelScore, "MPanelScore", MangaScoreCaptions, MPanelStatus, "MPanelStatus",
                             MangaStatusItems);

    // Every button is parented to the container, so hiding the container with Collapse hides them
    // all.
    MPanelMenuButton = NamedButton("MPanelMenuButton", "Menu", MPanelContainer);
    MPanelButtonOpenFolder = NamedButton("MPanelButtonOpenFolder", "Open Folder", MPanelContainer);
    JvSpeedButton1 = NamedButton("JvSpeedButton1", "Search in TokyoTosho", MPanelContainer);
    MPanelButtonAInfo = NamedButton("MPanelButtonAInfo", "Manga info in Mal", MPanelContainer);
    MNImgButton1 = NamedButton("MNImgButton1", "Collapse", MPanelContainer);
    MPanelButtonPlayNext = NamedButton("MPanelButtonPlayNext", "Next", MPanelContainer);
    MPanelButtonPlayNext->hide(); // it has no command on the manga page
    AddButtonGrid(top, 2, {MPanelMenuButton, MPanelButtonOpenFolder, JvSpeedButton1, MPanelButtonAInfo, MNImgButton1});
    v->addStretch(1);

    // Only the user's choice sends a request; filling the panel changes the boxes silently.
    connect(MPanelScore, &QComboBox::activated, this, [this](int i) { MPanelScoreSelect(i); });
    connect(MPanelStatus, &QComboBox::activated, this, [this](int i) { MPanelStatusSelect(i); });
    // The menu opens at the pointer, not under the button.
    connect(MPanelMenuButton, &QPushButton::clicked, this, [this] { MPanelMenu->popup(QCursor::pos()); });
    connect(MPanelButtonOpenFolder, &QPushButton::clicked, this, [this] { MPanelButtonOpenFolderClick(); });
    connect(JvSpeedButton1, &QPushButton::clicked, this, [this] { JvSpeedButton1Click(); });
    connect(MPanelButtonAInfo, &QPushButton::clicked, this, [this] { MPanelButtonAInfoClick(); });
    connect(MNImgButton1, &QPushButton::clicked, this, [this] { MPanelContainer->hide(); });
}

void TMangaPanels::buildPanelMenu()
{
    // Only entries about the manga shown: the anime panel's commands would act on whatever
    // anime is selected on the other page.
    MPanelMenu = NamedWidget<QMenu>("MPanelMenu", this);
    MPanelMenu->setTitle(QStringLiteral("Manga Panel"));
    // Both links put the id of the shown entry into the path. Example: id 42 gives
    // "/forum/?mangaid=42&referer=sorvane".
    MangaForuminMAL1 = NamedAction(MPanelMenu, "MangaForuminMAL1", "Manga Forum in MAL");
    EditMangainMAL1 = NamedAction(MPanelMenu, "EditMangainMAL1", "Edit Manga in MAL");
    MPanelMenu->addSeparator();
    OfflineEditChapter1 = NamedAction(MPanelMenu, "OfflineEditChapter1", "Offline: Edit Chapter");
    OfflineEditVolume1 = NamedAction(MPanelMenu, "OfflineEditVolume1", "Offline: Edit Volume");
    // Both offline edits start disabled.
    OfflineEditChapter1->setEnabled(false);
    OfflineEditVolume1->setEnabled(false);
    connect(MangaForuminMAL1, &QAction::triggered, this, [this] {
        OpenPanelWebPage(ListServiceLink(QStringLiteral("/forum/?mangaid=%1&referer=sorvane").arg(MPanelContainerTag)));
    });
    connect(EditMangainMAL1, &QAction::triggered, this, [this] {
        OpenPanelWebPage(
            ListServiceLink(QStringLiteral("/ownlist/manga/%1/edit?referer=sorvane").arg(MPanelContainerTag)));
    });
    connect(OfflineEditChapter1, &QAction::triggered, this, [this] { OfflineEditChapterClick(); });
    connect(OfflineEditVolume1, &QAction::triggered, this, [this] { OfflineEditVolumeClick(); });
    MakeBarMenu(MPanelMenu, QStringLiteral("Manga Panel"));
}

MangaFilterState TMangaPanels::FilterState() const
{
    // The check box fields come through FilterChecks_, and the text and dates are read directly.
    // Every render calls this, so the result always reflects the widgets as they are now.
    MangaFilterState f;
    ReadFilterChecks(f, FilterChecks_);
    f.IncludeText = MFiltersIncludeText->text();
    f.DateStart = MFiltersDateStart->date();
    f.DateEnd = MFiltersDateEnd->date();
    return f;
}

bool TMangaPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Label and caption presses are consumed so nothing else handles them. On the caption,
        // left opens the info page, right opens the forum, and any other button does nothing.
        if (watched == MJvLabel4) {
            MFiltersDates->toggle();
            return true;
        }
        if (watched == MPanelMangaCaption) {
            if (me->button() == Qt::LeftButton)
                MPanelButtonAInfoClick();
            else if (me->button() == Qt::RightButton)
                MangaForuminMAL1->trigger();
            return true;
        }
        // A press on a list row is not consumed, so the view still updates its own selection after
        // the panel is filled.
        if (watched == MangaListView->viewport() && me->button() == Qt::LeftButton) {
            const QModelIndex under = MangaListView->indexAt(me->position().toPoint());
            // While shutting down, the press opens nothing.
            if (under.isValid() && !ShuttingDown)
                SelectMangaInfo(under.data(TListRowsModel::IdRole).toInt());
        }
    } else if (event->type() == QEvent::MouseMove && (watched == MPanelChpsControl || watched == MPanelVolsControl)) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The drag follows the pointer's x only while the left button is held.
        if (me->buttons() & Qt::LeftButton) {
            if (watched == MPanelChpsControl)
                MPanelChpsControlDrag(int(me->position().x()));
            else
                MPanelVolsControlDrag(int(me->position().x()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Handlers of the page

void TMangaPanels::MangaTabsChange(int index) { ChangeStatusTab(partsOf(this), index, RenderMangaList); }

void TMangaPanels::MangaListHeaderClick(int column)
{
    // The model's rows are copied, sorted, and handed back whole.
    std::vector<MangaRow> rows = MangaListModel->rows();
    if (rows.size() < 2)
        return;
    const int current = MPanelContainerTag;
    SortMangaRows(rows, column);
    MangaListModel->setRows(std::move(rows));
    const int row = MangaListModel->rowOfId(current);
    if (row >= 0) {
        // Blocking the selection model stops FollowListSelection from reacting while the shown
        // entry's row is selected again at its new place.
        const QSignalBlocker block(MangaListView->selectionModel());
        MangaListView->setCurrentIndex(MangaListModel->index(row, MColName));
    }
}

void TMangaPanels::sendCount(int ev, int value, const char* label)
{
    // Without a shown entry nothing is sent. Otherwise the event carries the list id, the user's
    // record id, the value and the title.
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    send(ev, m->manga_mangadb_id, m->my_id, value, m->manga_title, QString::fromLatin1(label));
}

CountControls TMangaPanels::chapterControls() const
{
    return {MPanelChpsControl, MPanelEp, MPanelChLast, MPanelChpBack, MPanelChpPlus, MPanelUpdateChpButton};
}

CountControls TMangaPanels::volumeControls() const
{
    return {MPanelVolsControl, MPanelVol, MPanelVolLast, MPanelVolBack, MPanelVolPlus, MPanelUpdateVolButton};
}

void TMangaPanels::MPanelEpKeyEnter()
{
    // The entry's total and unknown flag bound what TakeCountInput accepts. sendChapter drops a
    // negative result.
    if (const TManga* m = shownEntry(this))
        sendChapter(TakeCountInput(chapterControls(), m->manga_chapters, m->data_UnknownChaps));
}

void TMangaPanels::MPanelVolKeyEnter()
{
    if (const TManga* m = shownEntry(this))
        sendVolume(TakeCountInput(volumeControls(), m->manga_volumes, m->data_UnknownVols));
}

// The four buttons move the count by one step: back is -1 and plus is +1.
void TMangaPanels::MPanelChpBackClick() { stepChapters(-1); }

void TMangaPanels::MPanelChpPlusClick() { stepChapters(+1); }

void TMangaPanels::MPanelVolBackClick() { stepVolumes(-1); }

void TMangaPanels::MPanelVolPlusClick() { stepVolumes(+1); }

void TMangaPanels::stepChapters(int step)
{
    // The step starts from the stored read count, not from the text in the edit.
    if (const TManga* m = shownEntry(this))
        sendChapter(TakeCountStep(chapterControls(), m->my_read_chapters, m->manga_chapters, m->data_UnknownChaps, step));
}

void TMangaPanels::stepVolumes(int step)
{
    if (const TManga* m = shownEntry(this))
        sendVolume(TakeCountStep(volumeControls(), m->my_read_volumes, m->manga_volumes, m->data_UnknownVols, step));
}

void TMangaPanels::sendChapter(int chapter)
{
    // A negative value means there is nothing to send.
    if (chapter >= 0)
        sendCount(EvUpdateChapterRequest, chapter, "Plug MPanels Req Update Chapter");
}

void TMangaPanels::sendVolume(int volume)
{
    if (volume >= 0)
        sendCount(EvUpdateVolumeRequest, volume, "Plug MPanels Req Update Vol");
}

void TMangaPanels::MPanelChpsControlDrag(int x)
{
    if (const TManga* m = shownEntry(this))
        DragCount(chapterControls(), x, m->data_UnknownChaps);
}

void TMangaPanels::MPanelVolsControlDrag(int x)
{
    if (const TManga* m = shownEntry(this))
        DragCount(volumeControls(), x, m->data_UnknownVols);
}

void TMangaPanels::MPanelScoreSelect(int index)
{
    // The index is the score itself; the -1 reported for no choice is ignored.
    if (index >= 0)
        sendCount(EvUpdateMangaScoreRequest, index, "Plug MPanels Req Update Score");
}

void TMangaPanels::MPanelStatusSelect(int index)
{
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    const int id = m->manga_mangadb_id;
    // A zero result asks for deletion with only the id. A positive result is sent as the new
    // status. A negative result sends nothing.
    const int status = StatusBoxChoice(MangaStatusItems, MPanelStatus, index, m->my_status, m->manga_title,
                                       QStringLiteral("manga"), QStringLiteral("Delete Manga"));
    if (status == 0)
        send(EvDeleteMangaRequest, id, 0, 0, QString(), QStringLiteral("Main Delete Manga"));
    else if (status > 0)
        sendCount(EvUpdateMangaStatusRequest, status, "Plug MPanels Req Update Status");
}

void TMangaPanels::MPanelButtonOpenFolderClick()
{
    // Without the list plugin, OpenEntryFolder receives an empty path.
    OpenEntryFolder(PlgMangaList ? PlgMangaList->MangaInfobyID_MangaFolder(MPanelContainerTag) : QString(), this);
}

void TMangaPanels::JvSpeedButton1Click()
{
    if (const TManga* m = shownEntry(this))
        OpenPanelWebPage(TorrentSearchUrl(m->manga_title, 3));
}

void TMangaPanels::MPanelButtonAInfoClick()
{
    OpenPanelWebPage(ListServiceLink(QStringLiteral("/manga/%1?referer=sorvane").arg(MPanelContainerTag)));
}

void TMangaPanels::MCategoryPanelToggle(bool expanded)
{
    MCategoryPanelBody->setVisible(expanded);
    // Hiding the body and fixing the height are done together, so the collapsed group leaves no
    // empty space above the tabs.
    MCategoryPanelGroup2->setFixedHeight(expanded ? 138 : 25);
}

void TMangaPanels::OfflineEditChapterClick()
{
    // The request is skipped and the Updated event is sent directly, so MangaPanelsPluginEvent
    // reselects the row and refreshes the panel as it would after an online edit.
    offlineEdit(this, QStringLiteral("Offline Edit: Chapter (will not sync when api returns)"),
                QStringLiteral("Enter new chapter number"), EvChapterUpdated, MPanelContainerTag,
                "Offline Edit Chapter");
}

void TMangaPanels::OfflineEditVolumeClick()
{
    offlineEdit(this, QStringLiteral("Offline Edit: Volume (will not sync when api returns)"),
                QStringLiteral("Enter new volume number"), EvVolumeUpdated, MPanelContainerTag,
                "Offline Edit Volume");
}

// ---------------------------------------------------------------------------------------------
// The window plug-in

bool IsMangaFilteredOut(const TManga& m)
{
    // With no page nothing is hidden. Otherwise the current widgets decide.
    if (!MangaPanelsPage)
        return false;
    return IsMangaFilteredOut(m, MangaPanelsPage->FilterState());
}

void MangaPanelsLoad()
{
    // The page is created only once and is reused on later loads.
    if (!MangaPanelsPage)
        MangaPanelsPage = new TMangaPanels();
    TMangaPanels* p = MangaPanelsPage;
    // Resetting the remembered id lets the first selection after a load fill the panel.
    MangaInfoPanelID = QStringLiteral("0");
    applyGradient(p);
    ApplyStatusTabVisibility(p->MangaTabs, IncludedTabs);
    LoadListPage(p, MangaPanelsLoaded, PlugMangaPanels);
    // If a list is already loaded, a parsed event is replayed with v1 0 so the page fills without
    // waiting for the next parse.
    if (IsLoggedIn() && IsPluginLoaded(PlugMangaList) && entries() && !entries()->empty())
        MangaPanelsPluginEvent(EvMangaListParsed, 0, 0, 0, QString(), QString(), QString());
}

void MangaPanelsUnload() { UnloadListPage(partsOf(MangaPanelsPage), MangaPanelsLoaded, PlugMangaPanels); }

void MangaPanelsPluginEvent(int ev, int v1, int v2, int, const QString&, const QString&, const QString&)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p)
        return;
    switch (ev) {
    case EvMangaListParsed:
        // v1 == 1 is passed on as a flag. The three callbacks let the shared handler refresh,
        // render and select.
        OnListParsed(partsOf(p), v1 == 1, IsOnline(), PlgOpt_MangaList_LastViewed, RefreshMangaInfoPanel,
                     RenderMangaList, SelectMangaInList);
        break;
    case EvVolumeUpdated:
    case EvChapterUpdated:
    case EvMangaScoreUpdated:
    case EvMangaStatusUpdated:
    case EvMangaStartDateUpdated:
    case EvMangaFinishDateUpdated:
    case EvMangaTagsUpdated:
    case EvMangaUpdateFailed:
        // For these events v1 is the entry's id: its row is selected again and the panel is
        // refilled from the updated entry.
        SelectMangaInList(v1);
        RefreshMangaInfoPanel();
        break;
    case EvMangaRemoved:
        OnEntryRemoved(partsOf(p), v1, RenderMangaList);
        break;
    case EvSettingsSaved:
        applyGradient(p);
        break;
    case EvMainWindowWheel:
        // Wheel events from the main window scroll the list only while this page is visible; v2
        // carries the wheel amount.
        if (p->isVisible())
            ScrollListByWheel(p->MangaListView, v2);
        break;
    default:
        break;
    }
}

void UpdateMangaTabCaptions(const std::array<int, 5>& counters)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p)
        return;
    // Visibility is applied before the captions, so an include option changed since the last
    // render takes effect with the new counts.
    ApplyStatusTabVisibility(p->MangaTabs, IncludedTabs);
    SetStatusTabCaptions(p->MangaTabs, MangaTabCaptions, counters);
}

void RenderMangaList()
{
    TMangaPanels* p = MangaPanelsPage;
    // Nothing renders until the page is fully loaded (MangaPanelsLoaded == 1) or while shutting
    // down.
    if (!p || MangaPanelsLoaded != 1 || ShuttingDown)
        return;
    const int active = PrepareListRender(partsOf(p));
    MangaRender r;
    // Without a list, the default render is used, so the model is emptied.
    if (const auto* list = entries())
        r = BuildMangaRows(*list, p->FilterState(), active);
    // Rows are moved into the model, leaving r.Rows empty; the counters are still read afterwards.
    p->MangaListModel->setRows(std::move(r.Rows));
    UpdateMangaTabCaptions(r.Counters);
    // The rendered event goes out after the model and captions are both updated.
    SendEventCode(EvMangaPanelsRendered, QStringLiteral("Plug MPanels Rendered"));
}

void RefreshMangaInfoPanel()
{
    if (MangaPanelsPage)
        ShowMangaInfoPanel(MangaPanelsPage->MPanelContainerTag);
}

void ShowMangaInfoPanel(int id)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p || ShuttingDown)
        return;
    // An id with no entry leaves the panel unchanged.
    const TManga* m = entryOf(id);
    if (!m)
        return;
    SetInfoPanelEntry(partsOf(p), id, p->MPanelMangaCaption, m->manga_title);

    // The cover is fetched only while online. The fetch lets other handlers run: the panel may
    // show another manga afterwards (or be gone).
    const QPointer<TMangaPanels> page(p);
    if (!ShowListCover(partsOf(p), id, DataRoot + QStringLiteral("MangaPics/"), m->manga_series_imageurl_simple,
                       m->manga_series_imageurl, IsOnline(), [&] { return page && page == MangaPanelsPage; }))
        return;
    // The entry is looked up again because the list may have changed while the cover was fetched.
    m = entryOf(id);
    if (!m)
        return;

    p->MPanelMenu->setProperty("BarCaption", m->manga_title);
    ShowCount(p->chapterControls(), m->my_read_chapters, m->manga_chapters, m->data_UnknownChaps);
    ShowCount(p->volumeControls(), m->my_read_volumes, m->manga_volumes, m->data_UnknownVols);
    // A score outside 0..10 clears the box (index -1). setCurrentIndex does not emit activated, so
    // filling the box sends no request.
    p->MPanelScore->setCurrentIndex(m->my_score >= 0 && m->my_score <= 10 ? m->my_score : -1);
    p->MPanelStatus->setCurrentIndex(MangaStatusIndexOf(m->my_status));
    p->MPanelScore->setEnabled(true);
    p->MPanelStatus->setEnabled(true);
}

void SelectMangaInfo(int id)
{
    // RevealInfoPanel runs first on every call. The panel is refilled only when the id differs
    // from the one last opened, so clicking the same row again does nothing more.
    if (!RevealInfoPanel(partsOf(MangaPanelsPage), id, entryOf(id), PlgOpt_MangaList_LastViewed)
        || QString::number(id) == MangaInfoPanelID)
        return;
    MangaInfoPanelID = QString::number(id);
    ShowMangaInfoPanel(id);
}

void SelectMangaInList(int id)
{
    const TManga* m = entryOf(id);
    // The entry's tab comes from its list status, or -1 when the id is unknown. The row is
    // selected in the name column.
    SelectListRow(partsOf(MangaPanelsPage), id, m ? MangaTabOfStatus(m->my_status) : -1, IncludedTabs, MColName,
                  RenderMangaList, SelectMangaInfo);
}
