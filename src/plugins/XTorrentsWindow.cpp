#include "plugins/XTorrentsWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QApplication>
#include <algorithm>
#include <QUrl>

#include "core/AppCore.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "core/WholeText.h"
#include "core/libunit.h"
#include "listservice/TAnimeObject.h"
#include "platform/SystemTray.h"
#include "plugins/PluginTorrents.h"

const char* const TorrentsUsageLine =
    "Double-click = download | Right-click = remove | Middle-click = info (MAL) ::: "
    "(Name)= what Sorv thinks this torrent is about. (#)= your current episode.";

const char* const TorrentGroupNames[4] = {"Anime", "Raw", "Non-English", "Hentai"};

namespace {
const QString kPlacement = QStringLiteral("Software/Sorvane2/TorrentWindow/");
// The log panel's gradient colour, kept with the placement.
const QString kLogMarkValue = QStringLiteral("CategoryPanelGroup1.GradientBaseColor");
const QString kSetAside = QStringLiteral("-----");
// The plug-in row an item of the list shows; group headings carry none.
constexpr int kRowRole = Qt::UserRole + 1;

// The torrents window's own tray icon: the main tray icon's blue picture (the main window's
// pictures), else the program's icon.
QIcon torrentsTrayPicture() {
    if (MainFace.trayPictures && MainFace.trayPictures->size() > 3) return MainFace.trayPictures->at(3);
    return QApplication::windowIcon();
}
} // namespace

QColor TorrentRowColour(int group, bool setAside) {
    if (setAside) return fromColorRef(0xC0C0C0);
    switch (group) {
    case 0:
        return QColor(0x00, 0x00, 0xFF);
    case 1:
        return QColor(0xFF, 0x00, 0x00);
    case 2:
        return QColor(0x00, 0x80, 0x00);
    case 3:
        return QColor(0x80, 0x00, 0x80);
    default:
        return QColor(Qt::black);
    }
}

int TorrentsLogPanelHeight(bool expanded) {
    return expanded ? 300 : 32;
}

QColor TorrentsLogMarkColour(bool expanded) {
    return expanded ? QColor(0xFF, 0xB5, 0x91) : QColor(0xFF, 0x80, 0xFF);
}

QString TorrentsLogFile() {
    return ProfilePath(QStringLiteral("TorrentsLog2.log"));
}

void LoadTorrentsLog(QTreeWidget* log) {
    if (PgOpt_Torrents_KeepTorrentsLog && QFile::exists(TorrentsLogFile()))
        LoadListViewLog(log, TorrentsLogFile());
}

void SaveTorrentsLog(QTreeWidget* log) {
    if (PgOpt_Torrents_KeepTorrentsLog)
        SaveListViewLog(log, TorrentsLogFile());
    else if (QFile::exists(TorrentsLogFile()))
        QFile::remove(TorrentsLogFile());
}

TTokyoToshoWindow::TTokyoToshoWindow(TPlgTorrents* plugin) : plugin_(plugin) {
    setObjectName(QStringLiteral("TokyoToshoWindow"));
    setMinimumSize(TorrentsWindowMinimum);
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        if (hint) b->setToolTip(QString::fromLatin1(hint));
        bar->addWidget(b);
        return b;
    };
    ButtonTorrentCheck = button("ButtonTorrentCheck", "Manual Check", "Manual check");
    TorrentsDownloadAll = button("TorrentsDownloadAll", "Download All", "Download all (except gray ones)");
    TorrentsDiscardAll = button("TorrentsDiscardAll", "Discard All", nullptr);
    ButtonSettings = button("ButtonSettings", "Settings", "Open torrents settings");
    bar->addStretch();
    ButtonTorrentClearLog = button("ButtonTorrentClearLog", "Clear Log", "Clear the log");
    top->addLayout(bar);
    auto* timer = new QHBoxLayout;
    TorrentsTimerBar = new QProgressBar(this);
    TorrentsTimerBar->setObjectName(QStringLiteral("TorrentsTimerBar"));
    TorrentsTimerBar->setToolTip(QStringLiteral("Minutes left for auto check"));
    TorrentsTimerBar->setMaximumHeight(8);
    TorrentsTimerBar->setTextVisible(false);
    TorrentTimerLabel = new QLabel(QStringLiteral("-----"), this);
    TorrentTimerLabel->setObjectName(QStringLiteral("TorrentTimerLabel"));
    TorrentTimerLabel->setToolTip(QStringLiteral("Time left for next check"));
    timer->addWidget(TorrentsTimerBar, 1);
    timer->addWidget(TorrentTimerLabel);
    top->addLayout(timer);
    Label1 = new QLabel(QString::fromLatin1(TorrentsUsageLine), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true); // the usage line is read whole on a narrow window
    top->addWidget(Label1);

    CategoryPanel1 = new QGroupBox(QStringLiteral("Downloads Log"), this);
    CategoryPanel1->setObjectName(QStringLiteral("CategoryPanel1"));
    CategoryPanel1->setCheckable(true);
    auto* logLayout = new QVBoxLayout(CategoryPanel1);
    ListView2 = new QTreeWidget(CategoryPanel1);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    ListView2->setHeaderLabels({"Date", "Anime", "Episode", "Torrent"});
    ListView2->setRootIsDecorated(false);
    logLayout->addWidget(ListView2);
    top->addWidget(CategoryPanel1);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({"Type", "Anime Name", "Episode", "Torrent Name", "Size", "Torrent Link"});
    ListView1->setRootIsDecorated(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fitColumns();
    ShowCutCellsWhole(ListView1); // a name its column cuts shows whole as a tool tip
    ShowCutCellsWhole(ListView2);
    ListView1->viewport()->installEventFilter(this);
    // The rows are filed under one collapsible heading per feed type; a heading is shown only
    // while it has rows.
    for (int g = 0; g < 4; ++g) {
        auto* heading = new QTreeWidgetItem(ListView1, {QString::fromLatin1(TorrentGroupNames[g])});
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setFirstColumnSpanned(true);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        heading->setExpanded(true);
        heading->setHidden(true);
        groups_[g] = heading;
    }
    top->addWidget(ListView1, 1);
    StatusBar1 = new QLabel(QStringLiteral("Feeds: ") + QUrl(ServiceAddresses::torrentIndexUrl()).host() +
                                QStringLiteral(" and ") + QUrl(ServiceAddresses::torrentFeed2Url()).host(),
                            this);
    top->addWidget(StatusBar1);

    TopMostWindow1 = new TTopMostWindow(this);
    TrayIcon2 = new SystemTray(this);
    TrayIcon2->setObjectName(QStringLiteral("TrayIcon2"));
    TrayIcon2->setIcon(torrentsTrayPicture());
    TrayIcon2->setToolTip(QStringLiteral("Sorvane Torrents Plugin"));
    TrayIcon2->setVisible(true);
    connect(TrayIcon2, &SystemTray::mouseUp, this, [this](Qt::MouseButton b) {
        if (b == Qt::LeftButton) BringUp();
    });

    connect(ListView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ListView1DblClick(RowOf(item)); });
    connect(ButtonTorrentCheck, &QPushButton::clicked, this, [this] { ButtonTorrentCheckClick(); });
    connect(TorrentsDownloadAll, &QPushButton::clicked, this, [this] { TorrentsDownloadAllClick(); });
    connect(TorrentsDiscardAll, &QPushButton::clicked, this, [this] { TorrentsDiscardAllClick(); });
    connect(ButtonTorrentClearLog, &QPushButton::clicked, this, [this] { ButtonTorrentClearLogClick(); });
    connect(ButtonSettings, &QPushButton::clicked, this, [] {
        if (TorrentsSettings.showTorrentsPage) TorrentsSettings.showTorrentsPage();
    });
    connect(CategoryPanel1, &QGroupBox::toggled, this, [this](bool on) { setLogExpanded(on); });
    CategoryPanel1->setChecked(false);
    setLogExpanded(false);

    WindowPlacements::restore(kPlacement, this);
    setLogMark(QColor(WindowPlacements::value(kPlacement, kLogMarkValue)));
    LoadTorrentsLog(ListView2);
    TorrentsLogRows.clear();
    for (int r = 0; r < ListView2->topLevelItemCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << ListView2->topLevelItem(r)->text(c);
        TorrentsLogRows.push_back(row);
    }
    loggedRows_ = TorrentsLogRows.size();
    Refresh();
}

TTokyoToshoWindow::~TTokyoToshoWindow() {
    WindowPlacements::store(kPlacement, this);
    WindowPlacements::storeValue(kPlacement, kLogMarkValue, logMark_.isValid() ? logMark_.name() : QString());
    SaveTorrentsLog(ListView2);
}

void TTokyoToshoWindow::FollowMainTopMost() {
    TopMostWindow1->SetAlwaysOnTop(MainFace.topMost && MainFace.topMost->AlwaysOnTop());
}

void TTokyoToshoWindow::setLogExpanded(bool expanded) {
    ListView2->setVisible(expanded);
    CategoryPanel1->setFixedHeight(TorrentsLogPanelHeight(expanded));
    if (expanded && ListView2->topLevelItemCount() > 0) setLogMark(TorrentsLogMarkColour(true));
}

void TTokyoToshoWindow::setLogMark(const QColor& colour) {
    logMark_ = colour;
    SetStyleSheetIfChanged(CategoryPanel1, colour.isValid()
                                               ? QStringLiteral("QGroupBox { background: %1; }").arg(colour.name())
                                               : QString());
}

void TTokyoToshoWindow::Refresh() {
    if (!plugin_) return;
    setWindowTitle(plugin_->Caption);
    TorrentsTimerBar->setMaximum(std::max(1, plugin_->TimerBarMax));
    TorrentsTimerBar->setValue(plugin_->TimerBarPos);
    TorrentTimerLabel->setText(plugin_->TimerText);
    ButtonTorrentCheck->setEnabled(plugin_->CheckButtonEnabled);
    rebuildRows();
    // Rows the plug-in logged since the last paint.
    for (; loggedRows_ < TorrentsLogRows.size(); ++loggedRows_) {
        auto* item = new QTreeWidgetItem(ListView2, TorrentsLogRows[loggedRows_]);
        (void)item;
        setLogMark(TorrentsLogMarkColour(CategoryPanel1->isChecked()));
    }
    if (TorrentsLogRows.size() < loggedRows_) loggedRows_ = TorrentsLogRows.size();
}

QTreeWidgetItem* TTokyoToshoWindow::RowItem(int row) const {
    return row >= 0 && row < static_cast<int>(rowItems_.size()) ? rowItems_[row] : nullptr;
}

int TTokyoToshoWindow::RowOf(const QTreeWidgetItem* item) const {
    if (!item) return -1;
    const QVariant row = item->data(0, kRowRole);
    return row.isValid() ? row.toInt() : -1;
}

void TTokyoToshoWindow::rebuildRows() {
    const auto& rows = plugin_->Rows;
    bool same = rows.size() == rowItems_.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].Group == rowGroups_[i];
    if (!same) {
        for (QTreeWidgetItem* item : rowItems_)
            delete item;
        rowItems_.clear();
        rowGroups_.clear();
        painted_.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            const int g = rows[i].Group;
            auto* item = g >= 0 && g < 4 ? new QTreeWidgetItem(groups_[g]) : new QTreeWidgetItem(ListView1);
            item->setData(0, kRowRole, static_cast<int>(i));
            rowItems_.push_back(item);
            rowGroups_.push_back(g);
        }
        painted_.resize(rows.size());
    }
    // Only the rows whose texts changed since they were painted are written again: a check that
    // sets many items aside one by one must not rewrite every row each time.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (painted_[i] == rows[i].Texts) continue;
        QTreeWidgetItem* item = rowItems_[i];
        const QColor colour = TorrentRowColour(rows[i].Group, rows[i].Texts.value(4) == kSetAside);
        for (int c = 0; c < rows[i].Texts.size(); ++c) {
            item->setText(c, rows[i].Texts[c]);
            item->setForeground(c, colour);
        }
        painted_[i] = rows[i].Texts;
        ++rowsPainted_;
    }
    for (QTreeWidgetItem* heading : groups_)
        heading->setHidden(heading->childCount() == 0);
}

void TTokyoToshoWindow::ListView1DblClick(int row) {
    if (!plugin_ || row < 0) return;
    plugin_->RowFetched(row);
    Refresh();
}

void TTokyoToshoWindow::ListView1MouseDown(int row, Qt::MouseButton button) {
    if (!plugin_ || row < 0) return;
    if (button == Qt::RightButton) {
        plugin_->RowDiscarded(row);
        Refresh();
    } else if (button == Qt::MiddleButton) {
        plugin_->VisitAnimeInfo(row);
    }
}

// Every fetch waits for the network, and the list may change meanwhile: the rows are found again
// by their items' keys, and a row set aside in the meantime is left alone.
void TTokyoToshoWindow::TorrentsDownloadAllClick() {
    TPlgTorrents* plugin = plugin_;
    for (const QString& key : plugin->OpenKeys()) {
        if (PlgTorrents != plugin) return;
        const int row = plugin->RowOfKey(key);
        if (row >= 0) ListView1DblClick(row);
    }
}

void TTokyoToshoWindow::TorrentsDiscardAllClick() {
    for (const QString& key : plugin_->OpenKeys()) {
        const int row = plugin_->RowOfKey(key);
        if (row >= 0) ListView1MouseDown(row, Qt::RightButton);
    }
}

void TTokyoToshoWindow::ButtonTorrentCheckClick() {
    plugin_->TimerBarPos = plugin_->TimerBarMax;
    plugin_->DoCheck();
    Refresh();
}

void TTokyoToshoWindow::ButtonTorrentClearLogClick() {
    ListView2->clear();
    TorrentsLogRows.clear();
    loggedRows_ = 0;
    if (!Opt_System_SSDSafe) SaveTorrentsLog(ListView2);
    setLogMark(QColor(0xF0, 0xF0, 0xF0));
}

void TTokyoToshoWindow::BringUp() {
    // A window the window manager holds iconified is withdrawn and shown afresh: asking it to
    // leave the minimised state is not always honoured (a window that started minimised stays
    // iconified under openbox).
    if (isMinimized()) hide();
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void TTokyoToshoWindow::closeEvent(QCloseEvent* e) {
    // Closing only minimises and hides the window: the plug-in goes on checking, and the tray
    // icon brings it back. Without a tray host it stays minimised on the taskbar instead of
    // vanishing where nothing could reach it.
    e->ignore();
    showMinimized();
    if (SystemTray::available()) HideFormWindows(this);
}

// The columns keep their widths while the list is wide enough; on a narrower list (a small or
// scaled screen) the two name columns give up the difference, each down to a third of its width,
// so that the size and link columns stay in view. Widths the user set stay until the cut changes.
void TTokyoToshoWindow::fitColumns() {
    int widths[6] = {60, 280, 60, 280, 75, 85};
    // The type column holds its widest word ("TV", "Special") whole beside the indentation of the
    // rows under their feed's heading, which the column's width also has to hold.
    const QFontMetrics metrics(ListView1->font());
    int typeText = widths[0] - 8; // the style's text margins on both sides of a cell
    for (const char* type : AnimeTypeNames)
        typeText = std::max(typeText, metrics.horizontalAdvance(QString::fromLatin1(type)));
    widths[0] = typeText + 8 + 2 * ListView1->indentation();
    int total = 0;
    for (int w : widths) total += w;
    const int viewWidth = ListView1->viewport()->width();
    const int cut = std::clamp(total - viewWidth, 0, 2 * (widths[1] - widths[1] / 3));
    if (cut == columnCut_) return;
    columnCut_ = cut;
    for (int c = 0; c < 6; ++c)
        ListView1->setColumnWidth(c, widths[c] - (c == 1 ? (cut + 1) / 2 : c == 3 ? cut / 2 : 0));
}

bool TTokyoToshoWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ListView1->viewport() && e->type() == QEvent::Resize) {
        const auto* re = static_cast<QResizeEvent*>(e);
        if (re->size().width() != re->oldSize().width()) fitColumns();
    }
    if (watched == ListView1->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton || me->button() == Qt::MiddleButton) {
            // The row under the cursor, not whichever row happened to be selected.
            QTreeWidgetItem* item = ListView1->itemAt(me->position().toPoint());
            const int row = RowOf(item);
            if (row >= 0) {
                ListView1->setCurrentItem(item);
                ListView1MouseDown(row, me->button());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
