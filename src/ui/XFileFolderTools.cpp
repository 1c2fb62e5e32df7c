/*
 * Runs the batch tool window that ties anime list entries to folders on disk and moves, renames or
 * untags video files. The left pane browses folders and their video files. The right pane lists
 * the entries as checkable rows with their folders. Dragging files onto a row moves them; dragging
 * a row onto the tree assigns a folder; scans and proposals fill rows that the accept buttons send
 * as folder requests. Steps are logged with undo. FileFolderTools holds the single window.
 * running_ counts scans and batches on the stack, and a window closed meanwhile is freed only once
 * that count returns to zero.
 */
#include "ui/XFileFolderTools.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QPointer>
#include <QTextCursor>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "core/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/SortedTreeItem.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "core/libunit.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"
#include "ui/main.h"
#include "ui/ListPanels.h"

// The open window, or null. Unload and the destructor clear it, so plug-in events stop reaching a
// closing window.
TFileFolderTools* FileFolderTools = nullptr;
// This is set during the accept and create loops. While it is set, PluginEvent ignores
// folder-updated events, so rows keep their proposed folders until the loop's closing refill.
bool FolderUpdateBatch = false;
int FolderToolsSortColumn = 0;

namespace {

// This is set through SetFileProcessingSettingsOpener. While it is null, the Rename Setup button
// does nothing.
FileProcessingSettingsOpener settingsOpener = nullptr;

const QString kPluginsNeeded = QStringLiteral("AnimeList and PlayNext plugins must be enabled.");
// The file list's name filters. With setNameFilterDisables(false), files that do not match are
// hidden rather than greyed.
const QStringList kVideoMask = {"*.avi", "*.mpg", "*.mp4", "*.rmvb", "*.mkv", "*.mov", "*.ogm",
                                "*.divx", "*.vob", "*.wmv", "*.flv", "*.rm", "*.3gp"};

// Column order of ListView1's rows; a row's check box lives in the ID column.
enum Column { RowColId = 0, RowColName, RowColType, RowColFolder, RowColSeason };

// Colours a row by its entry, its folder and its check, as they stand now.
void paintRow(QTreeWidgetItem* it) {
    const int id = it->text(RowColId).toInt();
    const int status = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_my_status(id) : 0;
    const int airing = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_series_airingstatus(id) : 0;
    const QString folder = it->text(RowColFolder);
    // A folder error means a folder that is set but is not an existing directory. An empty folder
    // is never an error.
    const qint64 back = FolderToolRowBackground(!folder.isEmpty() && !QFileInfo(folder).isDir(),
                                                it->checkState(RowColId) == Qt::Checked, airing);
    const QBrush text(fromColorRef(FolderToolRowTextColor(status)));
    // A negative background means no fill, so the default brush gives the view's own colour.
    const QBrush fill = back >= 0 ? QBrush(fromColorRef(quint32(back))) : QBrush();
    // All five columns are painted, so the whole row carries one colour.
    for (int c = RowColId; c <= RowColSeason; ++c) {
        it->setForeground(c, text);
        it->setBackground(c, fill);
    }
}

void setFilterEditColour(QLineEdit* edit, quint32 colorRef) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, fromColorRef(colorRef));
    edit->setPalette(p);
}

bool listsLoaded() {
    // Both plug-ins must be loaded and the list object must exist; FillAnimeList and double-click
    // refuse otherwise.
    return IsPluginLoaded(PlugAnimeList) && IsPluginLoaded(PlugPlayNext) && PlgAnimeList;
}

QString currentFolderOf(int id) {
    // A lookup passed to ChangedFolderRows; it gives an empty folder while the list is absent.
    return PlgAnimeList ? PlgAnimeList->AnimeInfobyID_AnimeFolder(id) : QString();
}

} // namespace

void SetFileProcessingSettingsOpener(FileProcessingSettingsOpener opener) {
    settingsOpener = opener;
}

// A scope counter that marks a scan or batch as running; nested scopes add up.
TFileFolderTools::Running_::Running_(TFileFolderTools* w) : w_(w) {
    ++w_->running_;
}

TFileFolderTools::Running_::~Running_() {
    // When the last scope ends on a window already closed, that scope queues the window's
    // deletion.
    if (--w_->running_ == 0 && w_->closed_) freeWhenIdle(w_);
}

void TFileFolderTools::freeWhenIdle(TFileFolderTools* w) {
    // Freed once control is back in the event loop, unless a loop of the window started again
    // meanwhile (that loop's end queues it anew).
    QPointer<TFileFolderTools> p(w);
    // The QPointer skips the deletion if the window is already gone. The second running_ check
    // covers a loop started between queuing and running.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [p] {
            if (p && p->running_ == 0) delete p.data();
        },
        Qt::QueuedConnection);
}

// A top-level window with no parent; FileFolderToolsUnload ends its life, not a parent.
TFileFolderTools::TFileFolderTools() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("FileFolderTools"));
    setWindowTitle(QStringLiteral("Batch tool: Rename/Set Folder/Add ID tags"));
    resize(1114, 713);
    CloseOnEscape(this);
    WindowPlacements::restore(FileFolderToolsPlacement, this);

    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1);
    auto* page1 = new QWidget;
    auto* page4 = new QWidget;
    PageControl1->addTab(page1, QStringLiteral("ID Tags, Renaming, Moving, Create/Find/Assign Folders"));
    PageControl1->addTab(page4, QStringLiteral("Logs / Undo"));

    // Left: root folders, the folder tree, the file list.
    auto* split = new QSplitter(page1);
    auto* left = new QWidget;
    auto* leftL = new QVBoxLayout(left);
    // The page's frame and the splitter's handle part the columns: no margins of their own above
    // and below, so that the window fits a small screen at scale 2 in the taller fonts too.
    leftL->setContentsMargins(0, 0, 4, 0);
    RootAnimeFolders = new QComboBox;
    FoldersTree = new QTreeView;
    dirs_ = new QFileSystemModel(this);
    // The tree shows directories only, from the file system root.
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirs_->setRootPath(QDir::rootPath());
    FoldersTree->setModel(dirs_);
    // All columns after the name (size, type and date) are hidden.
    for (int c = 1; c < dirs_->columnCount(); ++c) FoldersTree->hideColumn(c);
    FoldersTree->setAcceptDrops(true);
    // Drag and drop events arrive at the viewport, so the filter sits there; eventFilter tells the
    // two views apart by their viewport.
    FoldersTree->viewport()->installEventFilter(this);
    // Two rows of two: the whole window then fits a 1280-pixel screen beside the anime list.
    auto* fileButtons = new QGridLayout;
    SelectAllButton = new QPushButton(QStringLiteral("Select All"));
    RenameFiles = new QPushButton(QStringLiteral("Rename selected files"));
    RenameFiles->setEnabled(false);
    RenameSetup = new QPushButton(QStringLiteral("Rename Setup"));
    RemoveTags = new QPushButton(QStringLiteral("Remove Mal ID Tags"));
    fileButtons->addWidget(SelectAllButton, 0, 0);
    fileButtons->addWidget(RenameFiles, 0, 1);
    fileButtons->addWidget(RenameSetup, 1, 0);
    fileButtons->addWidget(RemoveTags, 1, 1);
    Label2 = new QLabel(QStringLiteral("Selected Rename Output [Anime]:"));
    Label3 = new QLabel(QStringLiteral("None selected"));
    FilesView = new QListView;
    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    files_->setNameFilters(kVideoMask);
    // Files are listed with the video masks, and files that do not match are hidden.
    files_->setNameFilterDisables(false);
    FilesView->setModel(files_);
    FilesView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesView->setDragEnabled(true);
    leftL->addWidget(RootAnimeFolders);
    leftL->addWidget(FoldersTree, 2);
    leftL->addLayout(fileButtons);
    leftL->addWidget(Label2);
    leftL->addWidget(Label3);
    leftL->addWidget(FilesView, 2);

    // Right: the anime rows, filters and proposal buttons.
    auto* right = new QWidget;
    auto* rightL = new QVBoxLayout(right);
    rightL->setContentsMargins(4, 0, 0, 0);
    // The filters and the proposal buttons wrap onto more rows where the pane is narrow: every
    // control stays whole and in view (Cancel above all).
    auto* filterRow = new WrappingRow(nullptr);
    Anime1Filter = new QLineEdit;
    Anime1Filter->setObjectName(QStringLiteral("Anime1Filter"));
    Anime1Filter->setPlaceholderText(QStringLiteral("Filter by.."));
    Anime1Filter->setAutoFillBackground(true);
    setFilterEditColour(Anime1Filter, FilterEditColour);
    Anime1Filter->installEventFilter(this);
    // The clear action shows only while the filter has text (see the textChanged handler).
    Anime1FilterClear = Anime1Filter->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                                QLineEdit::TrailingPosition);
    Anime1FilterClear->setObjectName(QStringLiteral("Anime1FilterClear"));
    Anime1FilterClear->setVisible(false);
    connect(Anime1FilterClear, &QAction::triggered, Anime1Filter, &QLineEdit::clear);
    FilterWatching = new QCheckBox(QStringLiteral("Watching"));
    FilterOnHold = new QCheckBox(QStringLiteral("On-Hold"));
    FilterPtw = new QCheckBox(QStringLiteral("Plan to Watch"));
    FilterCompleted = new QCheckBox(QStringLiteral("Completed"));
    for (QCheckBox* c : {FilterWatching, FilterOnHold, FilterPtw, FilterCompleted}) c->setChecked(true);
    FilterAiring = new QCheckBox(QStringLiteral("Airing"));
    FilterAiring->setToolTip(QStringLiteral("Show/Only Airing Anime"));
    FilterError = new QCheckBox(QStringLiteral("Errors"));
    FilterError->setToolTip(QStringLiteral("Show/Only Folder Errors"));
    // Grayed means "no filter", checked "filter on"; a click moves between the two.
    for (QCheckBox* c : {FilterAiring, FilterError}) {
        c->setTristate(true);
        c->setCheckState(Qt::PartiallyChecked);
    }
    CheckBox1 = new QCheckBox(QStringLiteral("Grid"));
    ClearAllFoldersButton = new QPushButton(QStringLiteral("Clear All"));
    Anime1Filter->setMinimumWidth(160);
    filterRow->addWidget(Anime1Filter);
    for (QWidget* wdg : std::initializer_list<QWidget*>{FilterWatching, FilterOnHold, FilterPtw, FilterCompleted,
                                                       FilterAiring, FilterError, CheckBox1, ClearAllFoldersButton})
        filterRow->addWidget(wdg);
    ListView1 = new QTreeWidget;
    ListView1->setHeaderLabels({"ID", "Name", "Type", "Folder", "Season"});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setDragEnabled(true);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* propRow = new WrappingRow(nullptr);
    BtSelect = new QPushButton(QStringLiteral("Select.."));
    BtFindFolders = new QPushButton(QStringLiteral("Find Folders"));
    BtAcceptUpdates = new QPushButton(QStringLiteral("Accept Updates"));
    BtCancelUpdates = new QPushButton(QStringLiteral("Cancel"));
    BtCreateFolders = new QPushButton(QStringLiteral("Create Folders"));
    BtAcceptFolders = new QPushButton(QStringLiteral("Accept Folders"));
    BtCancelFolders = new QPushButton(QStringLiteral("Cancel"));
    SpeedButton1 = new QPushButton(QStringLiteral("Help"));
    // Accept and Cancel stay disabled until a scan or a proposal fills the rows.
    for (QPushButton* b : {BtAcceptUpdates, BtCancelUpdates, BtAcceptFolders, BtCancelFolders}) b->setEnabled(false);
    for (QPushButton* b : {BtSelect, BtFindFolders, BtAcceptUpdates, BtCancelUpdates, BtCreateFolders, BtAcceptFolders,
                           BtCancelFolders, SpeedButton1})
        propRow->addWidget(b);
    rightL->addLayout(filterRow);
    rightL->addWidget(ListView1, 1);
    rightL->addLayout(propRow);
    split->addWidget(left);
    split->addWidget(right);
    auto* p1 = new QVBoxLayout(page1);
    p1->setContentsMargins(4, 4, 4, 4);
    p1->addWidget(split);

    // Popups.
    auto* selectPopup = new QMenu(this);
    QAction* selectAll = selectPopup->addAction(QStringLiteral("Select All"));
    QAction* selectMissing = selectPopup->addAction(QStringLiteral("Select Missing Folders"));
    QAction* selectErrors = selectPopup->addAction(QStringLiteral("Select Folders with Error"));
    auto* findPopup = new QMenu(this);
    QAction* strict = findPopup->addAction(QStringLiteral("Strict Scan (recommended)"));
    QAction* full = findPopup->addAction(QStringLiteral("Full Scan (might get false results)"));
    findPopup->addSeparator();
    UseAnimeRootFolders1 = findPopup->addAction(QStringLiteral("Use Anime Root Folders"));
    UseSelectedPathintool1 = findPopup->addAction(QStringLiteral("<- Use Selected Path in tool"));
    // The two search-place choices act as a pair; their handlers below keep exactly one checked.
    for (QAction* a : {UseAnimeRootFolders1, UseSelectedPathintool1}) a->setCheckable(true);
    UseAnimeRootFolders1->setChecked(true);
    auto* animePopup = new QMenu(this);
    QAction* animeInfo = animePopup->addAction(QStringLiteral("Anime Info (MAL)"));

    // The log page.
    auto* p4 = new QVBoxLayout(page4);
    Logs = new QTextEdit;
    Logs->setReadOnly(true);
    // This heading is part of the log text, so Clear Log removes it too.
    Logs->setPlainText(QStringLiteral("Logs\n\n"));
    auto* logButtons = new QHBoxLayout;
    ClearLog = new QPushButton(QStringLiteral("Clear Log"));
    ButtonUndoRename = new QPushButton(QStringLiteral("Undo Rename"));
    ButtonUndoMove = new QPushButton(QStringLiteral("Undo Move"));
    ButtonUndoRename->setEnabled(false);
    ButtonUndoMove->setEnabled(false);
    for (QPushButton* b : {ClearLog, ButtonUndoRename, ButtonUndoMove}) logButtons->addWidget(b);
    p4->addWidget(Logs);
    p4->addLayout(logButtons);

    JvStatusBar1 = new QLabel;
    JvStatusBar2 = new QLabel(QStringLiteral("Drag anime series to the folders on the left to assign them."));
    auto* bars = new QHBoxLayout;
    bars->addWidget(JvStatusBar1, 1);
    bars->addWidget(JvStatusBar2);
    top->addLayout(bars);

    // Reactions.
    connect(Anime1Filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        Anime1FilterClear->setVisible(!text.isEmpty());
        FillAnimeList();
    });
    // Any status box change rebuilds the rows from the list.
    for (QCheckBox* c : {FilterWatching, FilterOnHold, FilterPtw, FilterCompleted})
        connect(c, &QCheckBox::clicked, this, [this] { FillAnimeList(); });
    for (QCheckBox* c : {FilterAiring, FilterError})
        connect(c, &QCheckBox::clicked, this, [this, c] {
            // Skip the unchecked state: grayed and checked alternate.
            if (c->checkState() == Qt::Unchecked) c->setCheckState(Qt::PartiallyChecked);
            FillAnimeList();
        });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // An item border gives the grid look; unchecking restores the view's default style.
        ListView1->setStyleSheet(on ? QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }") : QString());
    });
    connect(ClearAllFoldersButton, &QPushButton::clicked, this, [this] {
        if (Dialogs::message(this, QStringLiteral("This will clear all the Anime/Folder associations. Please confirm to proceed."),
                             windowTitle(), Dialogs::OkCancel, Dialogs::IconQuestion) != Dialogs::IdOk)
            return;
        ClearAllFoldersButton->setEnabled(false);
        // Only the rows shown now are cleared, since rows() reads the filtered view. An empty
        // folder passes RequestSetFolder's check as a request to clear.
        for (const FolderToolRow& r : rows())
            if (!r.folder.isEmpty()) RequestSetFolder(r.id, QString());
        SaveSettings(true, ListPlayNextFolders, true); // the folder list is on disk at once
        ClearAllFoldersButton->setEnabled(true);
    });
    connect(RootAnimeFolders, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        const QString f = RootAnimeFolders->itemText(i);
        // Only an entry that is an existing directory moves the tree and file list.
        if (i >= 0 && QFileInfo(f).isDir()) GoToFolder(f);
    });
    connect(BtSelect, &QPushButton::clicked, this, [selectPopup] { selectPopup->popup(QCursor::pos()); });
    connect(BtFindFolders, &QPushButton::clicked, this, [findPopup] { findPopup->popup(QCursor::pos()); });
    // Refills first, so the checks apply to fresh rows. Mode 0 checks every row, mode 1 rows
    // without a folder, and mode 2 rows whose folder is set but is not a directory.
    const auto checkRows = [this](int mode) {
        FillAnimeList();
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = ListView1->topLevelItem(i);
            const QString f = it->text(RowColFolder);
            const bool on = mode == 0 || (mode == 1 && f.isEmpty()) || (mode == 2 && !f.isEmpty() && !QFileInfo(f).isDir());
            it->setCheckState(RowColId, on ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(selectAll, &QAction::triggered, this, [checkRows] { checkRows(0); });
    connect(selectMissing, &QAction::triggered, this, [checkRows] { checkRows(1); });
    connect(selectErrors, &QAction::triggered, this, [checkRows] { checkRows(2); });
    connect(strict, &QAction::triggered, this, [this] { FindFolders(false); });
    connect(full, &QAction::triggered, this, [this] { FindFolders(true); });
    connect(UseAnimeRootFolders1, &QAction::triggered, this, [this] {
        // Triggering a checkable action toggles it, so the clicked one is checked again here. This
        // keeps a click on the already-checked choice from leaving none checked.
        UseAnimeRootFolders1->setChecked(true);
        UseSelectedPathintool1->setChecked(false);
    });
    connect(UseSelectedPathintool1, &QAction::triggered, this, [this] {
        UseSelectedPathintool1->setChecked(true);
        UseAnimeRootFolders1->setChecked(false);
    });
    connect(BtAcceptUpdates, &QPushButton::clicked, this, [this] { AcceptFolderUpdates(); });
    connect(BtCancelUpdates, &QPushButton::clicked, this, [this] {
        // During a scan, Find Folders is disabled and this button reads "Stop". Clicking it then
        // only sets FolderSearchDone, which the scan checks before each root folder.
        if (BtFindFolders->isEnabled()) {
            BtAcceptUpdates->setEnabled(false);
            BtCancelUpdates->setEnabled(false);
            FillAnimeList();
        } else {
            FolderSearchDone = true;
        }
    });
    connect(BtCreateFolders, &QPushButton::clicked, this, [this] { ProposeNewFolders(); });
    connect(BtAcceptFolders, &QPushButton::clicked, this, [this] { CreateProposedFolders(); });
    connect(BtCancelFolders, &QPushButton::clicked, this, [this] {
        BtAcceptFolders->setEnabled(false);
        BtCancelFolders->setEnabled(false);
        FillAnimeList();
    });
    connect(SpeedButton1, &QPushButton::clicked, this,
            [] { OpenMakerPage(ServiceAddresses::HelpFileFolderToolsPath); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [animePopup] { animePopup->popup(QCursor::pos()); });
    connect(animeInfo, &QAction::triggered, this, [this] {
        const int id = selectedRowId();
        // Acts on the first selected row; with none selected, the ID is 0 and nothing opens.
        if (id > 0) OpenURL(ServiceAddresses::malWebUrl() + QStringLiteral("/anime/") + QString::number(id));
    });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { rowSelectionChanged(); });
    // A check, a folder or the ID column's toggle changes a row: its colours follow at once.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it) {
        // paintRow's colour calls would emit itemChanged again; the blocker stops that recursion.
        const QSignalBlocker block(ListView1);
        paintRow(it);
        ListView1->viewport()->update();
    });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking the ID header checks every row if the first row is unchecked, and unchecks
        // every row otherwise. Any other header sorts ascending by that column and stores the
        // column.
        if (column == RowColId && ListView1->topLevelItemCount() > 0) {
            const bool on = ListView1->topLevelItem(0)->checkState(RowColId) != Qt::Checked;
            for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
                ListView1->topLevelItem(i)->setCheckState(RowColId, on ? Qt::Checked : Qt::Unchecked);
            return;
        }
        FolderToolsSortColumn = column;
        ListView1->sortItems(column, Qt::AscendingOrder);
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!listsLoaded()) {
            Dialogs::message(this, kPluginsNeeded, windowTitle());
            return;
        }
        QTreeWidgetItem* it = ListView1->currentItem();
        // Only an existing directory is opened in the tree.
        if (it && QFileInfo(it->text(RowColFolder)).isDir()) GoToFolder(it->text(RowColFolder));
    });
    connect(FoldersTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        const QString path = dirs_->filePath(i);
        // The file list follows the tree's current folder.
        FilesView->setRootIndex(files_->setRootPath(path));
        setStatus(path);
    });
    // The status bar names the folder the file list shows, however it got there.
    connect(files_, &QFileSystemModel::rootPathChanged, this, [this](const QString& path) { setStatus(path); });
    connect(SelectAllButton, &QPushButton::clicked, this, [this] { FilesView->selectAll(); });
    connect(RenameFiles, &QPushButton::clicked, this, [this] { RenameSelectedFiles(); });
    connect(RemoveTags, &QPushButton::clicked, this, [this] { RemoveSelectedTags(); });
    connect(RenameSetup, &QPushButton::clicked, this, [] {
        if (settingsOpener) settingsOpener();
    });
    connect(ClearLog, &QPushButton::clicked, Logs, &QTextEdit::clear);
    connect(ButtonUndoMove, &QPushButton::clicked, this, [this] { UndoMoves(); });
    connect(ButtonUndoRename, &QPushButton::clicked, this, [this] { UndoRenames(); });
}

TFileFolderTools::~TFileFolderTools() {
    if (FileFolderTools == this) FileFolderTools = nullptr;
}

// ---- rows ------------------------------------------------------------------------------------

FolderToolFilters TFileFolderTools::filters() const {
    FolderToolFilters f;
    f.text = Anime1Filter->text();
    f.watching = FilterWatching->isChecked();
    f.onHold = FilterOnHold->isChecked();
    f.planToWatch = FilterPtw->isChecked();
    f.completed = FilterCompleted->isChecked();
    // A greyed box means no filter, so only a full check narrows the rows.
    f.onlyAiring = FilterAiring->checkState() == Qt::Checked;
    f.onlyFolderErrors = FilterError->checkState() == Qt::Checked;
    return f;
}

std::vector<FolderToolRow> TFileFolderTools::rows() const {
    // A snapshot of the rows as shown, with each check read from the ID column. Scans and batches
    // work on this copy.
    std::vector<FolderToolRow> out;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = ListView1->topLevelItem(i);
        out.push_back({it->text(RowColId).toInt(), it->text(RowColName), it->text(RowColType), it->text(RowColFolder),
                       it->text(RowColSeason), it->checkState(RowColId) == Qt::Checked});
    }
    return out;
}

void TFileFolderTools::showRows(const std::vector<FolderToolRow>& rows) {
    // Blocks itemChanged so that adding and painting many rows does not repaint each one through
    // the handler.
    const QSignalBlocker block(ListView1);
    ListView1->clear();
    for (const FolderToolRow& r : rows) {
        auto* it = new TextSortedItem(ListView1, {QString::number(r.id), r.name, r.type, r.folder, r.season});
        it->setCheckState(RowColId, r.checked ? Qt::Checked : Qt::Unchecked);
        paintRow(it);
    }
    ListView1->viewport()->update();
}

int TFileFolderTools::selectedRowId() const {
    const QList<QTreeWidgetItem*> sel = ListView1->selectedItems();
    // Uses the first selected item; 0 means no row is selected.
    return sel.isEmpty() ? 0 : sel.first()->text(RowColId).toInt();
}

void TFileFolderTools::rowSelectionChanged() {
    const QList<QTreeWidgetItem*> sel = ListView1->selectedItems();
    if (sel.isEmpty()) {
        Label3->setText(QStringLiteral("None selected"));
        // Renaming needs a selected row as its target anime.
        RenameFiles->setEnabled(false);
    } else {
        Label3->setText(QLatin1Char('[') + sel.first()->text(RowColName) + QLatin1Char(']'));
        RenameFiles->setEnabled(true);
    }
}

void TFileFolderTools::FillAnimeList() {
    if (!listsLoaded()) {
        Dialogs::message(this, kPluginsNeeded, windowTitle());
        return;
    }
    // The rows are rebuilt from the list's entries and the current filters.
    showRows(BuildFolderToolRows(PlgAnimeList->CurrentAnimes, filters()));
    // The rebuild drops any pending proposal, so its accept and cancel buttons are disabled with
    // it.
    for (QPushButton* b : {RenameFiles, BtAcceptUpdates, BtAcceptFolders, BtCancelUpdates, BtCancelFolders})
        b->setEnabled(false);
}

void TFileFolderTools::FillRootFolders() {
    RootAnimeFolders->clear();
    // The root folders come first, then each entry's folder that exists on disk, appended as
    // found.
    RootAnimeFolders->addItems(PlgPlayNextRootFolders);
    if (IsPluginLoaded(PlugAnimeList) && PlgAnimeList)
        for (const auto& a : PlgAnimeList->CurrentAnimes)
            if (!a->pd_AnimeFolder.isEmpty() && QFileInfo(a->pd_AnimeFolder).isDir())
                RootAnimeFolders->addItem(a->pd_AnimeFolder);
}

void TFileFolderTools::RequestSetFolder(int id, const QString& folder) {
    // Only a whole path names a folder for good: a relative one would change with the working
    // folder.
    if (!folder.isEmpty() && !(QFileInfo(folder).isAbsolute() && QFileInfo(folder).isDir())) return;
    // The folder is sent as a request event; the row's text changes only when an
    // EvAnimeFolderUpdated event comes back.
    SendEvent(EvSetAnimeFolderRequest, id, 0, 0, folder, QString(), QString(),
              QStringLiteral("Plug FileFolders SetAnimeFolder"));
}

void TFileFolderTools::setStatus(const QString& text) {
    JvStatusBar1->setText(text);
}

// ---- the folder scan -------------------------------------------------------------------------

void TFileFolderTools::FindFolders(bool full) {
    // running_ keeps a second scan or batch from starting while pumped events run this window's
    // handlers.
    if (running_ > 0 || !IsPluginLoaded(PlugAnimeList) || !PlgAnimeList || PlgAnimeList->CurrentAnimes.empty()) return;
    const bool useRoots = UseAnimeRootFolders1->isChecked();
    if (useRoots && PlgPlayNextRootFolders.isEmpty()) {
        Dialogs::message(this, QStringLiteral("There are no root Anime folders setup to search. Add them in PlayNext plugin."),
                         windowTitle());
        return;
    }
    // The tree's folder, when chosen instead: never the program's working folder.
    const QString selected = useRoots ? QString() : CurrentFolder();
    if (!useRoots && (selected.isEmpty() || !QFileInfo(selected).isAbsolute() || !QFileInfo(selected).isDir())) {
        Dialogs::message(this, QStringLiteral("You must select a folder on the left to search in."), windowTitle());
        return;
    }
    // From here the window is kept alive; any early return lets the guard queue the free of a
    // closed window.
    Running_ guard(this);
    // The taskbar shows the scan until it ends, whichever way it ends (the window closed meanwhile).
    struct TaskbarScan {
        TaskbarScan() { SetTaskbarProgressState(1); }
        ~TaskbarScan() { ClearTaskbarProgress(false); }
        TaskbarScan(const TaskbarScan&) = delete;
        TaskbarScan& operator=(const TaskbarScan&) = delete;
    } taskbarScan;
    BusyGuard busy;
    BtFindFolders->setEnabled(false);
    BtAcceptUpdates->setEnabled(false);
    BtCancelUpdates->setEnabled(true);
    BtCancelUpdates->setText(QStringLiteral("Stop"));
    // Events are pumped so the button changes show and Stop or close can be clicked. Unload may
    // run inside the pump, so closed_ is checked after every pump.
    SorvaneApplication::pumpEvents();
    if (closed_) return;
    setStatus(QStringLiteral("Searching..."));

    std::vector<FolderToolRow> current = rows();
    // The scan works on the rows kept by KeepCheckedRows, and the view shows that set while it
    // runs.
    KeepCheckedRows(current, true);
    showRows(current);
    FolderSearchDone = false;
    QStringList found;
    if (!current.empty()) {
        const QStringList roots = useRoots ? PlgPlayNextRootFolders : QStringList{selected};
        for (const QString& root : roots) {
            // Stop, close and quit end the search between root folders; folders found so far are
            // still processed.
            if (closed_ || FolderSearchDone || SorvaneApplication::quitPending()) break;
            SearchFolders(found, root, false, false);
        }
        if (!closed_) BtCancelUpdates->setEnabled(false);
    }
    if (!closed_) {
        setStatus(QStringLiteral("Processing..."));
        SorvaneApplication::pumpEvents();
    }
    // The shared matchers; with recognition switched off, the same matchers over the live list.
    const TitleMatcher matcher = PlgRecognition ? PlgRecognition->Matcher()
                                                : TitleMatcher(PlgAnimeList ? &PlgAnimeList->CurrentAnimes : nullptr,
                                                               MatchStatusFilters::fromSettings());
    const qsizetype entries = PlgAnimeList ? qsizetype(PlgAnimeList->CurrentAnimes.size()) : 0;
    if (!closed_)
        ProposeFoundFolders(
            current, found, matcher, full, ListView1,
            [&](qsizetype i) {
                if (i % 100 == 0)
                    setStatus(QStringLiteral("Processing %1...").arg((found.size() - i) * entries));
                SorvaneApplication::pumpEvents();
            },
            [&] { return !closed_ && !SorvaneApplication::quitPending(); });
    if (closed_) return;
    showRows(current);
    setStatus(QStringLiteral("Idle."));
    BtFindFolders->setEnabled(true);
    // After a finished scan, the proposals wait for Accept Updates or Cancel, and the Stop label
    // returns to Cancel.
    BtAcceptUpdates->setEnabled(true);
    BtCancelUpdates->setEnabled(true);
    BtCancelUpdates->setText(QStringLiteral("Cancel"));
}

void TFileFolderTools::AcceptFolderUpdates() {
    if (running_ > 0) return;
    Running_ guard(this);
    FolderUpdateBatch = true;
    BtAcceptUpdates->setEnabled(false);
    BtCancelUpdates->setEnabled(false);
    // The requests come from ChangedFolderRows over the shown rows and the list's current folders.
    // Each one is logged as "* Assigning Folder <folder> to <name>".
    for (const FolderRequest& r : ChangedFolderRows(rows(), currentFolderOf, false)) {
        // A quit waits for this loop: the rows not yet done stay as they are.
        if (closed_ || SorvaneApplication::quitPending()) break;
        setStatus(QStringLiteral("Updating ") + r.name + QStringLiteral("..."));
        SorvaneApplication::pumpEvents();
        LogText(QStringLiteral("* Assigning Folder "), FolderToolsLogColor::Success);
        LogText(r.folder, FolderToolsLogColor::Source);
        LogText(QStringLiteral(" to "), FolderToolsLogColor::Success);
        LogText(r.name, FolderToolsLogColor::Target);
        LogLineEnd();
        RequestSetFolder(r.id, r.folder);
    }
    // The folder list is saved once after the loop, even when it stopped early. The batch flag is
    // then cleared before the closed check, so it never stays set.
    SaveSettings(true, ListPlayNextFolders, true);
    FolderUpdateBatch = false;
    if (closed_) return;
    setStatus(QStringLiteral("Updates Finished."));
    // The refill shows the list's folders as they now stand and disables the accept buttons.
    FillAnimeList();
}

void TFileFolderTools::ProposeNewFolders() {
    if (running_ > 0) return;
    // The tree's current folder is the base under which new folders are proposed.
    const QString base = CurrentFolder();
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        Dialogs::message(this, QStringLiteral("You must select a base folder on the left."), windowTitle());
        return;
    }
    if (!IsPluginLoaded(PlugAnimeList) || !PlgAnimeList || PlgAnimeList->CurrentAnimes.empty()) return;
    std::vector<FolderToolRow> current = rows();
    ::ProposeNewFolders(current, base);
    showRows(current);
    BtAcceptFolders->setEnabled(true);
    BtCancelFolders->setEnabled(true);
}

void TFileFolderTools::CreateProposedFolders() {
    if (running_ > 0) return;
    Running_ guard(this);
    FolderUpdateBatch = true;
    BtAcceptFolders->setEnabled(false);
    BtCancelFolders->setEnabled(false);
    int errors = 0;
    for (const FolderRequest& r : ChangedFolderRows(rows(), currentFolderOf, true)) {
        // A quit waits for this loop: the rows not yet done stay as they are.
        if (closed_ || SorvaneApplication::quitPending()) break;
        setStatus(QStringLiteral("Creating ") + r.name + QStringLiteral("..."));
        SorvaneApplication::pumpEvents();
        // mkpath also creates missing parent folders; only a created or existing folder is
        // assigned to the entry.
        if (QDir().mkpath(r.folder)) {
            LogText(QStringLiteral("* Created Folder "), FolderToolsLogColor::Success);
            RequestSetFolder(r.id, r.folder);
        } else {
            LogText(QStringLiteral("*! Folder Creation FAILED "), FolderToolsLogColor::Failure);
            ++errors;
        }
        LogText(r.folder, FolderToolsLogColor::Source);
        LogText(QStringLiteral(" for "), FolderToolsLogColor::Success);
        LogText(r.name, FolderToolsLogColor::Target);
        LogLineEnd();
    }
    SaveSettings(true, ListPlayNextFolders, true);
    FolderUpdateBatch = false;
    if (closed_) return;
    setStatus(QStringLiteral("Updates Finished."));
    FillAnimeList();
    // Any failure switches to the log page (index 1), where the failed lines are.
    if (errors > 0) PageControl1->setCurrentIndex(1);
}

// ---- files -----------------------------------------------------------------------------------

QString TFileFolderTools::CurrentFolder() const {
    return dirs_->filePath(FoldersTree->currentIndex());
}

void TFileFolderTools::GoToFolder(const QString& folder) {
    // An empty path after RemoveBackslash is taken as the file system root.
    const QModelIndex i = dirs_->index(RemoveBackslash(folder).isEmpty() ? QStringLiteral("/") : RemoveBackslash(folder));
    FoldersTree->setCurrentIndex(i);
    FoldersTree->scrollTo(i);
    FilesView->setRootIndex(files_->setRootPath(folder));
}

QStringList TFileFolderTools::SelectedFileNames() const {
    QModelIndexList sel = FilesView->selectionModel()->selectedIndexes();
    // Selected indexes come in selection order; sorting by row gives the files in the view's
    // order.
    std::sort(sel.begin(), sel.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList names;
    for (const QModelIndex& i : sel) names << files_->fileName(i);
    return names;
}

void TFileFolderTools::refreshFiles() {
    const QString folder = files_->rootPath();
    // Clearing the root path and setting the same folder again makes the file list show the folder
    // anew after files changed.
    files_->setRootPath(QString());
    FilesView->setRootIndex(files_->setRootPath(folder));
}

void TFileFolderTools::LogText(const QString& text, quint32 color) {
    QTextCursor c = Logs->textCursor();
    // Text is always appended at the end. Setting the cursor back moves the edit to the new text.
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(fromColorRef(color));
    c.insertText(text, f);
    Logs->setTextCursor(c);
}

void TFileFolderTools::LogLineEnd() {
    QTextCursor c = Logs->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n"));
}

void TFileFolderTools::writeLog(const BatchResult& r) {
    // Repainting is paused while many segments are inserted, then resumed once.
    Logs->setUpdatesEnabled(false);
    for (const LogLine& l : r.log) {
        for (const LogSegment& s : l) LogText(s.text, s.color);
        LogLineEnd();
    }
    Logs->setUpdatesEnabled(true);
}

void TFileFolderTools::MoveSelectedFiles(const QString& target) {
    const QStringList names = SelectedFileNames();
    // Moves the selected files from the shown folder into the target, recording the moves in
    // MoveUndoList. An empty log means nothing was done, so no refresh follows.
    const BatchResult r = MoveFilesToFolder(files_->rootPath(), names, target, MoveUndoList);
    if (r.log.empty()) return;
    writeLog(r);
    ButtonUndoMove->setEnabled(!MoveUndoList.empty());
    refreshFiles();
    if (r.errors > 0) PageControl1->setCurrentIndex(1);
}

void TFileFolderTools::RenameSelectedFiles() {
    const int id = selectedRowId();
    if (id <= 0 || !PlgAnimeList) return;
    RenameTarget t;
    t.id = id;
    t.title = PlgAnimeList->AnimeInfobyID_series_title(id);
    t.episodes = PlgAnimeList->AnimeInfobyID_series_episodes(id);
    // The rename target takes its title and episode count from the selected row's anime, plus the
    // tag-only setting.
    t.tagOnly = PlgOpt_FileProcessing_RenameUseOnlyTag;
    const BatchResult r = RenameFilesFor(files_->rootPath(), SelectedFileNames(), t, RenameUndoList);
    if (r.log.empty()) return;
    writeLog(r);
    ButtonUndoRename->setEnabled(!RenameUndoList.empty());
    refreshFiles();
    if (r.errors > 0) PageControl1->setCurrentIndex(1);
}

void TFileFolderTools::RemoveSelectedTags() {
    if (selectedRowId() <= 0) return; // a row must be selected, though its anime is not used
    // Untagged names share RenameUndoList with renames, so Undo Rename also reverses them.
    const BatchResult r = RemoveTagsFrom(files_->rootPath(), SelectedFileNames(), RenameUndoList);
    if (r.log.empty()) return;
    writeLog(r);
    ButtonUndoRename->setEnabled(!RenameUndoList.empty());
    refreshFiles();
    if (r.errors > 0) PageControl1->setCurrentIndex(1);
}

void TFileFolderTools::UndoMoves() {
    // The true flag marks the list as moves and the false one below as renames. The button stays
    // disabled until a new batch adds undo entries.
    writeLog(UndoBatch(MoveUndoList, true));
    ButtonUndoMove->setEnabled(false);
    refreshFiles();
}

void TFileFolderTools::UndoRenames() {
    writeLog(UndoBatch(RenameUndoList, false));
    ButtonUndoRename->setEnabled(false);
    refreshFiles();
}

// ---- events ----------------------------------------------------------------------------------

void TFileFolderTools::PluginEvent(int ev, int v1, const QString& st1) {
    switch (ev) {
    case EvLoggingOff:
        // On logging off, the rows are cleared.
        ListView1->clear();
        break;
    case EvAnimeListParsed:
    case EvStatusUpdated:
        // Refills come only while no scan or batch runs, since those would lose their proposals.
        if (running_ > 0) break; // a scan or batch holds the rows; it refills them at its end
        FillAnimeList();
        FillRootFolders();
        break;
    case EvAnimeFolderUpdated:
        if (FolderUpdateBatch) break;
        // Only the first row with the entry's ID takes the new folder. The itemChanged handler
        // then repaints that row.
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            if (ListView1->topLevelItem(i)->text(RowColId) == QString::number(v1)) {
                ListView1->topLevelItem(i)->setText(RowColFolder, st1);
                break;
            }
        break;
    default:
        break;
    }
}

void TFileFolderTools::closeEvent(QCloseEvent* e) {
    e->accept();
    // Closing goes through the same unload as the plug-in, which hides the window and frees it
    // later.
    FileFolderToolsUnload();
}

bool TFileFolderTools::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Anime1Filter) {
        // The filter edit takes its hover colour while the mouse is over it; the event goes on
        // unchanged.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            setFilterEditColour(Anime1Filter,
                                event->type() == QEvent::Enter ? FilterEditHoverColour : FilterEditColour);
        return false;
    }
    const bool onRows = watched == ListView1->viewport();
    const bool onTree = watched == FoldersTree->viewport();
    // Delete clears the current row's folder and saves at once. The key is eaten whether or not
    // the row had a folder.
    if (watched == ListView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        QTreeWidgetItem* it = ListView1->currentItem();
        if (it && !it->text(RowColFolder).isEmpty()) {
            RequestSetFolder(it->text(RowColId).toInt(), QString());
            SaveSettings(true, ListPlayNextFolders, true);
        }
        rowSelectionChanged();
        return true;
    }
    if (!onRows && !onTree) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* d = static_cast<QDropEvent*>(event);
        // Rows accept only files dragged from the file list, and only while there are rows. The
        // tree accepts only rows dragged from ListView1.
        const bool ok = onRows ? (d->source() == FilesView && ListView1->topLevelItemCount() > 0)
                               : d->source() == ListView1;
        if (ok) d->acceptProposedAction();
        else d->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(event);
        d->acceptProposedAction();
        if (onRows) {
            QTreeWidgetItem* it = ListView1->itemAt(d->position().toPoint());
            // A drop off any row, or on a row without a folder, does nothing.
            if (!it || it->text(RowColFolder).isEmpty()) return true;
            if (!QFileInfo(it->text(RowColFolder)).isDir()) {
                Dialogs::message(this, QStringLiteral("Error: directory doesn't exist."), windowTitle());
                return true;
            }
            MoveSelectedFiles(it->text(RowColFolder));
        } else {
            const QModelIndex node = FoldersTree->indexAt(d->position().toPoint());
            const int id = selectedRowId();
            if (id > 0) {
                // The selected row takes the folder that TreeDropFolder gives for the node under
                // the drop, or for an empty path when there is none.
                RequestSetFolder(id, TreeDropFolder(node.isValid() ? dirs_->filePath(node) : QString()));
                SaveSettings(true, ListPlayNextFolders, true);
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the window plug-in ----------------------------------------------------------------------

void FileFolderToolsLoad() {
    // Only one window is created; a second load while it is open does nothing.
    if (FileFolderTools) return;
    FileFolderTools = new TFileFolderTools();
    if (MainFace.topMost && MainFace.topMost->AlwaysOnTop())
        FileFolderTools->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FileFolderTools->show();
    // Undo lists start empty with each window.
    FileFolderTools->RenameUndoList.clear();
    FileFolderTools->MoveUndoList.clear();
    FileFolderToolsLoaded = 1;
    FileFolderTools->FillAnimeList();
    FileFolderTools->FillRootFolders();
    SendPluginSignal(18033, NPlugFileFolderTools);
}

void FileFolderToolsUnload() {
    if (!FileFolderTools) return;
    FileFolderToolsLoaded = 0;
    if (SorvMain && SorvMain->ButtonBatchId) SorvMain->ButtonBatchId->setEnabled(true);
    TFileFolderTools* w = FileFolderTools;
    // The global is cleared first, so plug-in events stop reaching the closing window.
    FileFolderTools = nullptr;
    WindowPlacements::store(FileFolderToolsPlacement, w);
    w->RenameUndoList.clear();
    w->MoveUndoList.clear();
    SendPluginSignal(18032, NPlugFileFolderTools);
    // A scan or batch still on the stack stops at its next step and frees the window then.
    w->hide();
    // closed_ tells a running scan or batch to stop at its next check. When none runs, the window
    // is freed from the event loop.
    w->closed_ = true;
    if (w->Running())
        FolderSearchDone = true;
    else
        TFileFolderTools::freeWhenIdle(w);
}

void FileFolderToolsPluginEvent(int ev, int v1, int, int, const QString& st1, const QString&, const QString&) {
    // Events are forwarded only while the window is open.
    if (FileFolderTools) FileFolderTools->PluginEvent(ev, v1, st1);
}
