/*
 * Provides the logs window, a tool window with three tabs, of which only the first is visible from
 * the start. That first page lists log records through TAnimeLogsModel and keeps a notes text
 * loaded from and saved to the notes file. The model shows the first count_ entries of a log list
 * it only points to: setLog starts at zero rows and setItemCount reveals them. Notes are written
 * only when the text differs from what was last loaded or saved, on close (unless shutting down)
 * and again on destruction. The window's placement is restored when it is built and stored when it
 * is destroyed.
 */
#include "ui/NAnimeLogs.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/WindowKeys.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/PluginsEngine_definitions.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "core/libunit.h"
#include "core/WholeText.h"
#include "listservice/PluginAnimeList.h"
#include "platform/WholeFile.h"

namespace {

// Settings key under which WindowPlacements stores and restores this window's position and size.
const QString kPlacement = QStringLiteral("Software/Sorvane2/LogsWindow");

struct Column {
    const char* caption;
    int width; // 0: the list's default
};
// Column order must match the cases in data(); a width of 0, as for Episode, takes the header's
// default section size in the constructor.
constexpr Column kColumns[] = {{"ID", 45}, {"Action", 120}, {"Anime/Manga", 455}, {"Episode", 0}, {"Date", 115}};

QStringList readNotes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = decodeText(f.readAll());
    // Line endings are normalised before splitting, so "a\r\nb\r\n" becomes "a\nb\n", splits into
    // "a", "b" and "", and the empty tail is then dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // A last line break ends the last line; it starts no further one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

// ---- The rows ----

TAnimeLogsModel::TAnimeLogsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// Only the pointer is kept, so the list must stay alive while set; the count drops to 0, so a
// newly set log shows no rows until setItemCount is called.
void TAnimeLogsModel::setLog(const QList<TPlgLogging::RLog>* logs) {
    beginResetModel();
    logs_ = logs;
    count_ = 0;
    endResetModel();
}

void TAnimeLogsModel::setItemCount(int count) {
    beginResetModel();
    // Clamped to the list size, for example a count of 10 over 4 records gives 4 and a negative
    // count gives 0; without a log the count is always 0.
    count_ = logs_ ? qBound(0, count, int(logs_->size())) : 0;
    endResetModel();
}

int TAnimeLogsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !logs_) return 0;
    // The qMin keeps the row count in range if the log list has shrunk since setItemCount was
    // called.
    return qMin(count_, int(logs_->size()));
}

int TAnimeLogsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::size(kColumns));
}

QVariant TAnimeLogsModel::data(const QModelIndex& index, int role) const {
    // The rowCount check also guarantees logs_ is non-null before it is dereferenced, since
    // rowCount returns 0 without a log.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const TPlgLogging::RLog& r = logs_->at(index.row());
    switch (index.column()) {
    case 0: return r.Id;
    case 1: return r.Action;
    case 2: return r.AType;
    case 3: return r.Ep;
    case 4: return r.Date;
    default: return {};
    }
}

QVariant TAnimeLogsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(std::size(kColumns)))
        return {};
    return QString::fromLatin1(kColumns[section].caption);
}

// ---- The window ----

const QStringList& TAnimeLogs::DefaultNotes() {
    // The trailing empty string makes the joined default text end with a line break, leaving the
    // cursor on a fresh line.
    static const QStringList lines = {
        QStringLiteral("You can write your own notes here."),
        QStringLiteral("This text will be saved so you won't lose it when you close Sorvane."),
        QString(),
    };
    return lines;
}

TAnimeLogs::TAnimeLogs(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("AnimeLogs"));
    setWindowTitle(QStringLiteral("Logs"));
    resize(1128, 731);
    CloseOnEscape(this);

    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    TabSheet1 = new QWidget();
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* logsPage = new QVBoxLayout(TabSheet1);
    auto* buttons = new QHBoxLayout();
    ClearLogsButton = new QPushButton(QStringLiteral("Clear Logs"), TabSheet1);
    ClearLogsButton->setObjectName(QStringLiteral("ClearLogsButton"));
    ClearNotesButton = new QPushButton(QStringLiteral("Clear Notes"), TabSheet1);
    ClearNotesButton->setObjectName(QStringLiteral("ClearNotesButton"));
    SyncOfflineButton = new QPushButton(QStringLiteral("Sync Offline Episodes"), TabSheet1);
    SyncOfflineButton->setObjectName(QStringLiteral("SyncOfflineButton"));
    // Created disabled and hidden, so it takes no space and cannot be clicked.
    SyncOfflineButton->setEnabled(false);
    SyncOfflineButton->hide();
    buttons->addWidget(ClearLogsButton);
    buttons->addWidget(ClearNotesButton);
    buttons->addWidget(SyncOfflineButton);
    buttons->addStretch();
    logsPage->addLayout(buttons);

    LogsModel = new TAnimeLogsModel(this);
    LogsLV = new QTableView(TabSheet1);
    LogsLV->setObjectName(QStringLiteral("LogsLV"));
    LogsLV->setModel(LogsModel);
    LogsLV->setShowGrid(true);
    LogsLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogsLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogsLV->verticalHeader()->hide();
    // Row height is one font line plus 4 pixels of padding.
    LogsLV->verticalHeader()->setDefaultSectionSize(LogsLV->fontMetrics().height() + 4);
    // The title gives up room first; every caption stays whole.
    QList<int> widths;
    for (const Column& c : kColumns) widths << (c.width > 0 ? c.width : LogsLV->horizontalHeader()->defaultSectionSize());
    FitColumnsToCaptions(LogsLV, widths, 2);
    logsPage->addWidget(LogsLV, 1);

    NotesMemo = new QPlainTextEdit(TabSheet1);
    NotesMemo->setObjectName(QStringLiteral("NotesMemo"));
    NotesMemo->setFixedHeight(173);
    NotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logsPage->addWidget(NotesMemo);
    PageControl1->addTab(TabSheet1, QStringLiteral("Logs"));

    // The debug page is never reachable; the login debug page only through Ctrl+L.
    TabSheet2 = new QWidget();
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->setEnabled(false);
    {
        auto* page = new QVBoxLayout(TabSheet2);
        auto* row = new QHBoxLayout();
        auto button = [this, row](const char* name, const QString& caption) {
            auto* b = new QPushButton(caption, TabSheet2);
            b->setObjectName(QLatin1String(name));
            row->addWidget(b);
            return b;
        };
        DebugClearButton = button("DebugClearButton", QStringLiteral("Clear"));
        DebugTestButton = button("DebugTestButton", QStringLiteral("Test"));
        DebugBeginButton = button("DebugBeginButton", QStringLiteral("begin"));
        DebugEndButton = button("DebugEndButton", QStringLiteral("end"));
        DumpAListButton = button("DumpAListButton", QStringLiteral("Dump AList"));
        DebugFilterEdit = new QLineEdit(TabSheet2);
        DebugFilterEdit->setObjectName(QStringLiteral("DebugFilterEdit"));
        row->addWidget(DebugFilterEdit);
        StopTimerButton = button("StopTimerButton", QStringLiteral("Stop Timer"));
        SendToMSNButton = button("SendToMSNButton", QStringLiteral("Send to MSN"));
        ScanFolderButton = button("ScanFolderButton", QStringLiteral("Scan Folder"));
        row->addStretch();
        page->addLayout(row);
        auto memo = [this, page](const char* name) {
            auto* m = new QPlainTextEdit(TabSheet2);
            m->setObjectName(QLatin1String(name));
            page->addWidget(m);
            return m;
        };
        DebugMemo1 = memo("DebugMemo1");
        DebugMemo2 = memo("DebugMemo2");
        DebugMemo3 = memo("DebugMemo3");
        connect(DebugClearButton, &QPushButton::clicked, this, [this] {
            DebugMemo1->clear();
            DebugMemo2->clear();
        });
        connect(DebugTestButton, &QPushButton::clicked, this, [] {
            SendEvent(EvShowStatusWindow, 0, 0, 0, QStringLiteral("testing"), {}, {}, QStringLiteral("Logs Debug"));
        });
        // Begin and End switch repainting off and on for all three debug memos together.
        const auto suspend = [this](bool on) {
            for (QPlainTextEdit* m : {DebugMemo1, DebugMemo2, DebugMemo3})
                m->setUpdatesEnabled(on);
        };
        connect(DebugBeginButton, &QPushButton::clicked, this, [suspend] { suspend(false); });
        connect(DebugEndButton, &QPushButton::clicked, this, [suspend] { suspend(true); });
        connect(DumpAListButton, &QPushButton::clicked, this, &TAnimeLogs::DumpAList);
        // "Stop Timer", "Send to MSN" and "Scan Folder" have nothing to do.
    }
    PageControl1->addTab(TabSheet2, QStringLiteral("Debug"));
    // Tab index 1 is the debug page; index 2, the login page, is hidden below until Ctrl+L reveals
    // it.
    PageControl1->setTabVisible(1, false);
    // A page nobody reaches asks the window for no room: its row of buttons would otherwise make
    // the window wider than a small screen, and the logs scroll sideways.
    TabSheet2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    TabSheet3 = new QWidget();
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* loginPage = new QVBoxLayout(TabSheet3);
    LoginDebugMemo = new QPlainTextEdit(TabSheet3);
    LoginDebugMemo->setObjectName(QStringLiteral("LoginDebugMemo"));
    LoginDebugMemo->setReadOnly(true);
    LoginDebugMemo->setPlainText(QStringLiteral("Login debug:"));
    loginPage->addWidget(LoginDebugMemo);
    PageControl1->addTab(TabSheet3, QStringLiteral("Login"));
    PageControl1->setTabVisible(2, false);

    // The form sees key presses before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Clearing only sets the shown count to 0; the log list itself is left as it is.
    connect(ClearLogsButton, &QPushButton::clicked, this, [this] { LogsModel->setItemCount(0); });
    connect(ClearNotesButton, &QPushButton::clicked, this, [this] { NotesMemo->clear(); });

    TopMostWindow1 = new TTopMostWindow(this);

    // Default notes are shown first and replaced by the file's lines if the file exists;
    // savedNotes_ is taken afterwards, so text that has not been edited is never written back.
    NotesMemo->setPlainText(DefaultNotes().join(u'\n'));
    const QString notes = TPlgLogging::NotesFilePath();
    if (FileAndFolderExist(notes)) NotesMemo->setPlainText(readNotes(notes).join(u'\n'));
    savedNotes_ = NotesMemo->toPlainText();

    // When no stored placement can be restored, the window is centred on the primary screen's
    // available area.
    if (!WindowPlacements::restore(kPlacement, this)) {
        if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }
}

TAnimeLogs::~TAnimeLogs() {
    // The placement is stored before the notes are saved; a failed save is not reported here.
    WindowPlacements::store(kPlacement, this);
    SaveNotes();
}

void TAnimeLogs::DumpAList() {
    // Lists the display names of the current anime entries in DebugMemo1; with a non-empty filter,
    // only names that InStrNoCase matches against the filter text are added.
    if (!PlgAnimeList) return;
    const QString filter = DebugFilterEdit->text();
    for (const auto& a : PlgAnimeList->CurrentAnimes) {
        const QString name = a->DisplayName();
        if (!filter.isEmpty() && !InStrNoCase(filter, name)) continue;
        DebugMemo1->appendPlainText(name);
    }
}

// Each line is written as UTF-8 followed by CRLF, so "a\nb" becomes "a\r\nb\r\n"; readNotes then
// drops the empty tail, and the text reads back unchanged.
bool TAnimeLogs::SaveNotes() const {
    const QString text = NotesMemo->toPlainText();
    if (text == savedNotes_) return true;
    QByteArray bytes;
    for (const QString& l : text.split(u'\n')) bytes += l.toUtf8() + "\r\n";
    // On a failed write savedNotes_ keeps its old value, so the next call tries to write again.
    if (!WholeFile::write(TPlgLogging::NotesFilePath(), bytes)) return false;
    savedNotes_ = text;
    return true;
}

void TAnimeLogs::closeEvent(QCloseEvent* e) {
    // The notes are kept as the window goes out of sight: a hidden window may never be freed
    // before the program ends (or is killed). Freeing the window writes them again.
    if (!LogsShuttingDown) SaveNotes();
    // The tray warning is shown only outside shutdown and only when the logging plug-in exists.
    if (!LogsShuttingDown && PlgLogging) PlgLogging->DoTrayWarning();
    // The window is only hidden; the plug-in frees it.
    hide();
    // Ignoring the event keeps the widget alive; hide() alone takes it off screen.
    e->ignore();
}

void TAnimeLogs::keyPressEvent(QKeyEvent* e) {
    // Ctrl+L makes the login tab visible and switches to it; every other key goes to the base
    // handler.
    if (e->key() == Qt::Key_L && (e->modifiers() & Qt::ControlModifier)) {
        PageControl1->setTabVisible(2, true);
        PageControl1->setCurrentWidget(TabSheet3);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TAnimeLogs::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_L && (k->modifiers() & Qt::ControlModifier)) {
            // Ctrl+L pressed in any child, such as the notes editor, is sent on to keyPressEvent
            // and consumed, so the focused control never handles it.
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
