/*
 * Shows the user's episode bookmarks in a four-column list and turns the user's commands into
 * calls on the AnimePanelsData callbacks or into a play-request event. Each non-spontaneous show
 * clears the list and asks RedoBookmarksView, when it is set, to build it again. The Edit, Delete
 * and Play buttons and a double-click all read the chosen row through selectedBookmark, which
 * refuses rows captioned "-1". OpenEpisodeBookmarks disables the anime page's bookmarks button and
 * closeEvent enables it again. Because of WA_DeleteOnClose the window is destroyed on closing, and
 * the QPointer EpisodeBookmarks then reads null.
 */
#include "ui/Bookmarks.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QWindow>
#include <QScreen>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/WholeText.h"
#include "core/WindowKeys.h"
#include "core/PluginsEngine.h"
#include "ui/AnimePanels.h"

// A QPointer clears itself when the window is destroyed, so after a close it holds null rather
// than a dangling pointer.
QPointer<TEpisodeBookmarks> EpisodeBookmarks;

TEpisodeBookmarks::TEpisodeBookmarks(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EpisodeBookmarks"));
    setWindowTitle(QStringLiteral("Bookmarks / Favorites"));
    // Closing deletes the window, so each opening builds a new one, and nothing survives between
    // openings.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(576, 594);
    CloseOnEscape(this);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    XiPanel2 = new QWidget(this);
    XiPanel2->setObjectName(QStringLiteral("XiPanel2"));
    XiPanel2->setFixedHeight(28);
    auto* bar = new QHBoxLayout(XiPanel2);
    bar->setContentsMargins(2, 2, 2, 1);
    bar->setSpacing(1);
    auto tool = [this](const char* name, const char* hint, const char* text) {
        auto* b = new QToolButton(XiPanel2);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QString::fromLatin1(hint));
        b->setText(QString::fromUtf8(text));
        b->setFixedSize(25, 25);
        return b;
    };
    // Each tool button shows a single Unicode glyph as its text, with its hint as tool tip.
    EditABookmarkButton = tool("EditABookmarkButton", "Edit", "\u270E");
    JvSpeedButton9 = tool("JvSpeedButton9", "Delete", "\u2715");
    JvSpeedButton10 = tool("JvSpeedButton10", "Play", "\u25B6");
    Label4 = new QLabel(QStringLiteral("Double-click to play"), XiPanel2);
    Label4->setObjectName(QStringLiteral("Label4"));
    for (QWidget* w : std::initializer_list<QWidget*> {EditABookmarkButton, JvSpeedButton9, JvSpeedButton10, Label4})
        bar->addWidget(w);
    bar->addStretch(1);
    v->addWidget(XiPanel2);

    ABookmarksListview = new QTreeWidget(this);
    ABookmarksListview->setObjectName(QStringLiteral("ABookmarksListview"));
    ABookmarksListview->setHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Episode"), QStringLiteral("Comments")});
    // The id column as narrow as its caption; the name gives up room first.
    FitColumnsToCaptions(ABookmarksListview, {1, 250, 50, 250}, 1);
    ShowCutCellsWhole(ABookmarksListview); // a cut title or comment shows whole as a tool tip
    ABookmarksListview->setRootIsDecorated(false);
    ABookmarksListview->setSelectionBehavior(QAbstractItemView::SelectRows);
    ABookmarksListview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ABookmarksListview->setFrameShape(QFrame::NoFrame);
    ABookmarksListview->setSortingEnabled(false);
    ABookmarksListview->header()->setSectionsClickable(false);
    v->addWidget(ABookmarksListview, 1);

    connect(EditABookmarkButton, &QToolButton::clicked, this, [this] { EditABookmarkButtonClick(); });
    connect(JvSpeedButton9, &QToolButton::clicked, this, [this] { JvSpeedButton9Click(); });
    connect(JvSpeedButton10, &QToolButton::clicked, this, [this] { JvSpeedButton10Click(); });
    connect(ABookmarksListview, &QTreeWidget::itemDoubleClicked, this, [this] { ABookmarksListviewDblClick(); });

    // A left-button drag over the window or the list moves the window.
    installEventFilter(this);
    // Registered on the list's viewport because mouse events over a QTreeWidget's rows are
    // delivered to the viewport, not to the tree widget.
    XiPanel2->installEventFilter(this);
    ABookmarksListview->viewport()->installEventFilter(this);

    // Centres the window on the primary screen's available area, using the size set by resize
    // above.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TEpisodeBookmarks::~TEpisodeBookmarks() = default;

void TEpisodeBookmarks::AddRow(const QString& caption, const QString& name, const QString& episode,
                               const QString& comment)
{
    auto* item = new QTreeWidgetItem(ABookmarksListview, {caption, name, episode, comment});
    // A "-1" row gets the same foreground colour in all four columns.
    if (caption == QLatin1String("-1"))
        for (int c = 0; c < 4; ++c)
            item->setForeground(c, fromColorRef(0x0000FF));
}

bool TEpisodeBookmarks::selectedBookmark(int& id, int& episode) const
{
    const QTreeWidgetItem* item = ABookmarksListview->currentItem();
    // The current item must also be selected. A "-1" row has no id to act on, so it counts as no
    // selection.
    if (!item || !item->isSelected() || item->text(0) == QLatin1String("-1"))
        return false;
    bool okId = false, okEp = false;
    id = item->text(0).toInt(&okId);
    episode = item->text(2).toInt(&okEp);
    // A non-numeric id or episode, for example an empty episode column, makes the row invalid. id
    // and episode are still written in that case.
    return okId && okEp;
}

void TEpisodeBookmarks::FormShow()
{
    // The list is cleared first. If no RedoBookmarksView callback is set, the window stays empty.
    ABookmarksListview->clear();
    if (AnimePanelsData.RedoBookmarksView)
        AnimePanelsData.RedoBookmarksView();
}

void TEpisodeBookmarks::EditABookmarkButtonClick()
{
    int id = 0, episode = 0;
    // Does nothing without a valid row or without the callback.
    if (selectedBookmark(id, episode) && AnimePanelsData.AddOrUpdateBookmark)
        AnimePanelsData.AddOrUpdateBookmark(id, episode);
}

void TEpisodeBookmarks::JvSpeedButton9Click()
{
    int id = 0, episode = 0;
    if (selectedBookmark(id, episode) && AnimePanelsData.DeleteBookmark)
        AnimePanelsData.DeleteBookmark(id, episode);
}

void TEpisodeBookmarks::JvSpeedButton10Click()
{
    int id = 0, episode = 0;
    if (selectedBookmark(id, episode))
        SendEvent(EvPlayEpisodeRequest, id, episode, 0, QString(), QString(), QString(),
                  QStringLiteral("Plug APanels PL Req"));
}

void TEpisodeBookmarks::ABookmarksListviewDblClick() { JvSpeedButton10Click(); }

bool TEpisodeBookmarks::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse move with the left button held starts a system move of the window, including over
    // the list, unless LinuxMode is set. The event is consumed only when startSystemMove succeeds;
    // otherwise it passes on.
    if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)
        && !LinuxMode) {
        if (QWindow* handle = windowHandle(); handle && handle->startSystemMove())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TEpisodeBookmarks::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for example on un-minimizing. Only an
    // explicit show() rebuilds the list.
    if (!e->spontaneous())
        FormShow();
}

void TEpisodeBookmarks::closeEvent(QCloseEvent* e)
{
    // Re-enables the button that OpenEpisodeBookmarks disabled.
    if (AnimePanelsPage)
        AnimePanelsPage->ButtonBookmarks->setEnabled(true);
    QWidget::closeEvent(e);
}

void OpenEpisodeBookmarks()
{
    if (AnimePanelsPage)
        AnimePanelsPage->ButtonBookmarks->setEnabled(false);
    EpisodeBookmarks = new TEpisodeBookmarks();
    EpisodeBookmarks->show();
}
