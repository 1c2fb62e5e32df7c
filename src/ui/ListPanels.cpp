/*
 * Helpers shared by the list plug-in pages. They parse episode counts, build service links, wire
 * filter checks, manage the five status tabs and the single list view moved between them, and
 * build the info panel with its scaled cover and episode-count controls. WrappingRow is a layout
 * that flows its controls into rows. Most page functions take a ListPanelParts whose pointers
 * (ShownId, ImageTag, Model, Tabs, View, Container) address the calling page's own state, so they
 * read and write that page's fields directly. UnloadListPage and LoadListPage switch a page off
 * and on and signal the plug-in.
 */
#include "ui/ListPanels.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/RemotePicture.h"
#include "core/Settings.h"
#include "core/ServiceAddresses.h"
#include "core/libunit.h"

// Accepts only plain digits, so a sign, space or empty text gives -1. toInt fails on overflow,
// which also gives -1. A value above seriesEpisodes is refused unless the count is unknown. For
// example, "13" with 12 episodes gives -1, while "0" is valid.
int ParseEpisodeInput(const QString& text, int seriesEpisodes, bool unknownEps)
{
    if (text.isEmpty())
        return -1;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return -1;
    if (value > seriesEpisodes && !unknownEps)
        return -1;
    return value;
}

// Maps a pixel across the bar to 0..maximum, rounded. For example, x = 50, width = 200, maximum =
// 24 gives 6. Past the right end pos exceeds maximum and is refused unless unknownEps; a negative
// x clamps to 0.
int EpisodeBarDragPosition(int x, int width, int maximum, bool unknownEps)
{
    if (width <= 0)
        return -1;
    const int pos = int(std::lround(double(maximum) * x / width));
    if (pos > maximum && !unknownEps)
        return -1;
    return std::max(pos, 0);
}

namespace {

// Removes every trailing slash, so the path appended afterwards starts with exactly one.
QString withoutTrailingSlashes(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

// The search text is percent-encoded before it goes into the query, so "&" or spaces in it do not
// split the query.
QUrl TorrentSearchUrl(const QString& text, int type)
{
    return QUrl(withoutTrailingSlashes(ServiceAddresses::torrentIndexUrl()) + QStringLiteral("/search.php?terms=")
                + QString::fromLatin1(QUrl::toPercentEncoding(text)) + QStringLiteral("&type=")
                + QString::number(type));
}

QUrl ListServiceLink(const QString& pathAndQuery)
{
    // pathAndQuery is appended unchanged after the base with its trailing slashes removed.
    return QUrl(withoutTrailingSlashes(ServiceAddresses::malWebUrl()) + pathAndQuery);
}

// Passed on fully encoded, so the escapes in the query survive.
void OpenPanelWebPage(const QUrl& url) { OpenURL(url.toString(QUrl::FullyEncoded)); }

QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent)
{
    auto* b = NamedWidget<QPushButton>(name, parent);
    b->setText(QString::fromUtf8(caption));
    return b;
}

QAction* NamedAction(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

bool IsFilterCheckOn(const QObject* control)
{
    // A filter check may be a menu action or a button. Any other object counts as off.
    if (const auto* a = qobject_cast<const QAction*>(control))
        return a->isChecked();
    const auto* b = qobject_cast<const QAbstractButton*>(control);
    return b && b->isChecked();
}

void OnFilterCheckToggled(QObject* control, QObject* context, const std::function<void()>& changed)
{
    // Objects that are neither get no connection and no error.
    if (auto* a = qobject_cast<QAction*>(control))
        QObject::connect(a, &QAction::toggled, context, changed);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        QObject::connect(b, &QAbstractButton::toggled, context, changed);
}

void SetFilterCheckQuietly(QObject* control, bool on)
{
    // The blocker suppresses `toggled`, so handlers connected through OnFilterCheckToggled do not
    // run for this change.
    const QSignalBlocker block(control);
    if (auto* a = qobject_cast<QAction*>(control))
        a->setChecked(on);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setChecked(on);
}

void AddStatusTabs(QTabWidget* tabs, std::initializer_list<StatusTabPage> pages)
{
    // Each new page is written back through pg.Page, and tabs are appended in list order. The
    // five-tab functions below rely on that order.
    for (const StatusTabPage& pg : pages) {
        *pg.Page = NamedWidget<QWidget>(pg.Name, tabs);
        auto* l = new QVBoxLayout(*pg.Page);
        l->setContentsMargins(0, 0, 0, 0);
        tabs->addTab(*pg.Page, QString::fromLatin1(pg.Caption));
    }
}

void ApplyStatusTabVisibility(QTabWidget* tabs, const std::array<const bool*, 5>& included)
{
    // Blocked so that hiding the current tab does not send currentChanged to the page's handlers.
    const QSignalBlocker block(tabs);
    for (int tab = 0; tab < 5; ++tab)
        tabs->setTabVisible(tab, *included[size_t(tab)]);
}

void SetStatusTabCaptions(QTabWidget* tabs, const std::array<const char*, 5>& captions,
                          const std::array<int, 5>& counters)
{
    // Each tab's text comes from ListTabCaption with that tab's counter.
    for (int tab = 0; tab < 5; ++tab)
        tabs->setTabText(tab, ListTabCaption(captions, tab, counters[size_t(tab)]));
}

void SetupListView(QTreeView* view, TListRowsModel* model, QAbstractItemDelegate* painter,
                   std::initializer_list<int> widths)
{
    view->setModel(model);
    view->setItemDelegate(painter);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A minimum of 1 lets small widths given in `widths` stand instead of being raised to the
    // header's default minimum.
    view->header()->setMinimumSectionSize(1);
    int column = 0;
    for (int w : widths)
        view->setColumnWidth(column++, w);
}

void FollowListSelection(QTreeView* view, QObject* context, const int* shown, std::function<void(int)> select)
{
    // The id is read from IdRole and `select` runs only when it differs from *shown. Re-choosing
    // the entry already on the panel therefore does nothing, and rows are ignored during shutdown.
    // `shown` must outlive the connection.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, context,
                     [shown, select = std::move(select)](const QModelIndex& current) {
                         if (ShuttingDown || !current.isValid())
                             return;
                         const int id = current.data(TListRowsModel::IdRole).toInt();
                         if (id != *shown)
                             select(id);
                     });
}

void ApplyPanelGradient(QFrame* panel, quint32 top, quint32 bottom)
{
    // With gradients disabled, both ends take the same grey, giving a flat fill.
    const QString from = fromColorRef(Opt_Visual_DisableGradients ? 0x808080 : top).name();
    const QString to = fromColorRef(Opt_Visual_DisableGradients ? 0x808080 : bottom).name();
    // Every settings save comes here: the sheet is set only when it changes.
    SetStyleSheetIfChanged(panel, QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                 "stop:0 %2, stop:1 %3); }")
                                      .arg(panel->objectName(), from, to));
}

namespace {

// Dynamic property holding the full-size cover. ScaleCover always scales from it, so repeated
// resizes never rescale an already scaled picture.
const char* const kCoverSource = "sorvaneCoverSource";

// Scales the cover picture to its label whenever the label's size changes, and shows or hides the
// panel's scroll area with the panel.
class PanelFollower : public QObject {
public:
    PanelFollower(QLabel* cover, QWidget* panel, QScrollArea* scroll, QObject* parent)
        : QObject(parent), cover_(cover), panel_(panel), scroll_(scroll) {}
    // Always returns false, so the watched objects still get every event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize && watched == cover_)
            ScaleCover(cover_);
        else if ((type == QEvent::ShowToParent || type == QEvent::HideToParent) && watched == panel_ && scroll_)
            scroll_->setVisible(type == QEvent::ShowToParent);
        return false;
    }

private:
    QLabel* cover_;
    QWidget* panel_;
    QPointer<QScrollArea> scroll_;
};

} // namespace

void ScaleCover(QLabel* cover)
{
    // No source picture clears the label.
    const QPixmap source = cover->property(kCoverSource).value<QPixmap>();
    if (source.isNull())
        cover->clear();
    else
        cover->setPixmap(source.scaled(cover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Builds a hidden 240-pixel-wide container inside a hidden scroll area and returns their pointers
// by value. The caption's clicks are left to the page, which is installed as its event filter.
InfoPanelTop BuildInfoPanelTop(QWidget* page, const char* container, const char* image, const char* imageGif,
                               const char* caption)
{
    InfoPanelTop t;
    t.Scroll = new QScrollArea(page);
    t.Scroll->setObjectName(QLatin1String(container) + QStringLiteral("Scroll"));
    t.Scroll->setFrameShape(QFrame::NoFrame);
    t.Scroll->setWidgetResizable(true);
    t.Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t.Container = NamedWidget<QFrame>(container, page);
    t.Container->setFixedWidth(240);
    t.Scroll->setWidget(t.Container);
    // Room for the scroll bar beside the panel when the page is lower than the panel.
    t.Scroll->setFixedWidth(240 + t.Scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t.Scroll));
    // Both start hidden. RevealInfoPanel shows the container, and the follower's ShowToParent
    // branch then shows the scroll area.
    t.Scroll->setMinimumHeight(0);
    t.Container->hide();
    t.Scroll->hide();
    t.Layout = new QVBoxLayout(t.Container);
    // The cover takes the height the page leaves, up to its full size, and keeps its proportions;
    // on a low page it shrinks before anything scrolls.
    t.Image = NamedWidget<QLabel>(image, t.Container);
    t.Image->setMinimumSize(75, 107);
    t.Image->setMaximumSize(225, 320);
    // Ignored size policy keeps the scaled pixmap from propping up the label's size. Otherwise
    // each rescale could only grow the label.
    t.Image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    t.Image->setAlignment(Qt::AlignCenter);
    t.ImageGif = NamedWidget<QLabel>(imageGif, t.Container);
    t.ImageGif->hide();
    t.Caption = NamedWidget<QLabel>(caption, t.Container);
    t.Caption->setWordWrap(true);
    t.Caption->setCursor(Qt::PointingHandCursor);
    t.Caption->installEventFilter(page);
    // The cover's stretch wins over the panel's closing stretch until the cover is at full size.
    t.Layout->addWidget(t.Image, 1000);
    for (QWidget* w : std::initializer_list<QWidget*> {t.ImageGif, t.Caption})
        t.Layout->addWidget(w);
    // Parented to the container, so it is deleted with it.
    auto* follower = new PanelFollower(t.Image, t.Container, t.Scroll, t.Container);
    t.Image->installEventFilter(follower);
    t.Container->installEventFilter(follower);
    return t;
}

QWidget* InfoPanelPlace(QFrame* container)
{
    // Returns the scroll area that directly wraps the container, if an ancestor does; otherwise
    // the container itself. That is the widget a page should place or move.
    for (QWidget* w = container->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget() == container)
            return scroll;
    return container;
}

// ---------------------------------------------------------------------------------------------
// WrappingRow

WrappingRow::WrappingRow(QWidget* parent) : QLayout(parent) {}

WrappingRow::~WrappingRow()
{
    // Deleting a layout item does not delete its widget; widgets stay with their parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }
int WrappingRow::count() const { return int(items_.size()); }
// QList::value gives null for an out-of-range index, as itemAt must.
QLayoutItem* WrappingRow::itemAt(int index) const { return items_.value(index); }
QLayoutItem* WrappingRow::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}
Qt::Orientations WrappingRow::expandingDirections() const { return {}; }
bool WrappingRow::hasHeightForWidth() const { return true; }
// A dry run of place(): no geometry is set, only the height is returned.
int WrappingRow::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize WrappingRow::sizeHint() const
{
    // Everything on one row.
    QSize one;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        one.rwidth() += (one.width() > 0 ? spacing() : 0) + hint.width();
        one.setHeight(std::max(one.height(), hint.height()));
    }
    const QMargins m = contentsMargins();
    return one + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRow::minimumSize() const
{
    // The widest control on a row of its own.
    QSize least;
    // The widest control, at its larger of hint and minimum, so any control fits on a row of its
    // own.
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            least = least.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    const QMargins m = contentsMargins();
    return least + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrappingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Fills rows greedily in item order and returns the total height with margins. For example, with
// an inside width of 100, spacing 6 and hint widths 40, 40, 30: 40 fits, then 40 + 6 + 40 = 86
// fits, then 86 + 6 + 30 = 122 overflows, so 30 starts row two. The result is then h1 + 6 + h2.
int WrappingRow::place(const QRect& rect, bool apply) const
{
    const QRect inside = rect.marginsRemoved(contentsMargins());
    int y = inside.y();
    QList<QLayoutItem*> row;
    int rowWidth = 0, rowHeight = 0;
    // Places one finished row, each control centred on the row's height.
    const auto finish = [&] {
        int x = inside.x();
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + spacing();
        }
        if (!row.isEmpty())
            y += rowHeight + spacing();
        row.clear();
        rowWidth = rowHeight = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The first control of a row is always taken, even when it is wider than the row.
        if (!row.isEmpty() && rowWidth + spacing() + hint.width() > inside.width())
            finish();
        rowWidth += (row.isEmpty() ? 0 : spacing()) + hint.width();
        rowHeight = std::max(rowHeight, hint.height());
        row << item;
    }
    finish();
    // Drops the spacing added after the last row. No rows gives 0.
    const int used = y - inside.y() - (y > inside.y() ? spacing() : 0);
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

void AddButtonGrid(const InfoPanelTop& panel, int columns, std::initializer_list<QWidget*> buttons)
{
    auto* grid = new QGridLayout;
    int cell = 0;
    // Row-major order: with 2 columns, five buttons land in rows 0, 0, 1, 1, 2.
    for (QWidget* w : buttons)
        grid->addWidget(w, cell / columns, cell % columns), ++cell;
    panel.Layout->addLayout(grid);
}

// Adds the bar, then a row of -, edit, last-count label, + and Update, and writes the new pointers
// into the caller's fields through `members`. The bar's mouse events go to barFilter.
void BuildCountControls(const InfoPanelTop& panel, QObject* barFilter, const CountMembers& members,
                        const CountNames& names, const CountCommands& commands)
{
    QFrame* host = panel.Container;
    CountControls c;
    c.Bar = NamedWidget<QProgressBar>(names.Bar, host);
    c.Bar->setTextVisible(false);
    c.Bar->setFixedHeight(12);
    c.Bar->installEventFilter(barFilter);
    panel.Layout->addWidget(c.Bar);
    auto* row = new QHBoxLayout;
    c.Back = NamedButton(names.Back, "-", host);
    c.Edit = NamedWidget<QLineEdit>(names.Edit, host);
    c.Edit->setMaximumWidth(50);
    c.Last = NamedWidget<QLabel>(names.Last, host);
    c.Plus = NamedButton(names.Plus, "+", host);
    c.Update = NamedButton(names.Update, "Update", host);
    for (QWidget* w : std::initializer_list<QWidget*> {c.Back, c.Edit, c.Last, c.Plus, c.Update})
        row->addWidget(w);
    panel.Layout->addLayout(row);

    QObject* context = panel.Container;
    QPushButton* update = c.Update;
    QObject::connect(c.Edit, &QLineEdit::returnPressed, context, commands.Enter);
    // Typing enables Update; ShowCount and TakeCountInput disable it again.
    QObject::connect(c.Edit, &QLineEdit::textEdited, context, [update] { update->setEnabled(true); });
    QObject::connect(c.Update, &QPushButton::clicked, context, commands.Enter);
    QObject::connect(c.Back, &QPushButton::clicked, context, commands.Back);
    QObject::connect(c.Plus, &QPushButton::clicked, context, commands.Plus);
    members.Bar = c.Bar;
    members.Edit = c.Edit;
    members.Last = c.Last;
    members.Back = c.Back;
    members.Plus = c.Plus;
    members.Update = c.Update;
}

void ShowCount(const CountControls& c, int read, int total, bool unknown)
{
    // A negative total gives a 0 maximum, and the value is clamped into the bar's range.
    c.Bar->setMaximum(std::max(total, 0));
    c.Bar->setValue(std::clamp(read, 0, c.Bar->maximum()));
    c.Update->setEnabled(false);
    c.Edit->setText(QString::number(read));
    c.Last->setText(unknown ? QStringLiteral(" /?") : QStringLiteral(" /") + QString::number(total));
    // Re-enables the controls that TakeCountInput and TakeCountStep disabled while a change was
    // pending.
    for (QWidget* w : std::initializer_list<QWidget*> {c.Edit, c.Back, c.Plus})
        w->setEnabled(true);
}

int TakeCountInput(const CountControls& c, int total, bool unknown)
{
    const int value = ParseEpisodeInput(c.Edit->text(), total, unknown);
    // Invalid input returns -1 and leaves every control as it was.
    if (value < 0)
        return -1;
    c.Update->setEnabled(false);
    c.Edit->setEnabled(false);
    return value;
}

int TakeCountStep(const CountControls& c, int read, int total, bool unknown, int step)
{
    const int value = read + step;
    // For example, read 12, total 12, step +1 gives -1 when the count is known and 13 when it is
    // unknown. Below 0 is always refused.
    if (value < 0 || (value > total && !unknown))
        return -1;
    (step < 0 ? c.Back : c.Plus)->setEnabled(false);
    return value;
}

void DragCount(const CountControls& c, int x, bool unknown)
{
    const int maximum = c.Bar->maximum();
    const int pos = EpisodeBarDragPosition(x, c.Bar->width(), maximum, unknown);
    // -1 comes only from a zero-width bar or from a drag past the end with a known count. The bar
    // then shows its maximum and the edit is left alone.
    if (pos < 0) {
        c.Bar->setValue(maximum);
        return;
    }
    // With an unknown count, pos may exceed the bar's maximum. The bar is capped but the edit
    // shows pos.
    c.Bar->setValue(std::min(pos, maximum));
    c.Edit->setText(QString::number(pos));
    c.Update->setEnabled(true);
}

bool ConfirmEntryDelete(QComboBox* status, int shownIndex, const QString& title, const QString& kind,
                        const QString& boxCaption)
{
    // One arrow key on the focused box lands here: ask before the entry leaves the list.
    const int answer = Dialogs::message(status, QStringLiteral("Delete \"%1\" from your %2 list?").arg(title, kind),
                                        boxCaption, Dialogs::YesNo, Dialogs::IconQuestion);
    if (answer == Dialogs::IdYes)
        return true;
    // On "No", the status box goes back to the index it showed.
    status->setCurrentIndex(shownIndex);
    return false;
}

void OpenEntryFolder(const QString& folder, QWidget* asker)
{
    // An empty path or one that is not an existing directory gets a message instead.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        OpenFolderInExplorer(folder);
    else
        Dialogs::message(asker, QStringLiteral("Directory doesn't exist: ") + folder, QCoreApplication::applicationName());
}

void SetInfoPanelEntry(const ListPanelParts& p, int id, QLabel* caption, QString text)
{
    *p.ShownId = id;
    Ellipsize(text, 45);
    caption->setText(text);
}

void OnListParsed(const ListPanelParts& p, bool changed, bool retryCover, int lastViewed,
                  const std::function<void()>& refreshInfo, const std::function<void()>& render,
                  const std::function<void(int)>& selectInList)
{
    // ImageTag 1 means the last ShowListCover found no picture file, so a retry refreshes the info
    // panel.
    if (retryCover && *p.ImageTag == 1)
        refreshInfo();
    if (p.Model->rowCount() == 0 || changed)
        render();
    // The last viewed entry is reselected only when the panel shows no entry yet.
    if (lastViewed > 0 && *p.ShownId < 1)
        selectInList(lastViewed);
}

void OnEntryRemoved(const ListPanelParts& p, int id, const std::function<void()>& render)
{
    // The panel is disabled, not hidden, when its entry is removed.
    if (id == *p.ShownId)
        p.Container->setEnabled(false);
    render();
}

void ChangeStatusTab(const ListPanelParts& p, int index, const std::function<void()>& render)
{
    if (index < 0 || index > 4)
        return;
    // The one list view moves into the chosen tab's page layout, which reparents it.
    p.Tabs->widget(index)->layout()->addWidget(p.View);
    p.View->show();
    render();
}

int PrepareListRender(const ListPanelParts& p)
{
    // With no current tab, tab 0 is chosen with signals blocked, so no tab handler runs.
    if (p.Tabs->currentIndex() < 0) {
        const QSignalBlocker block(p.Tabs);
        p.Tabs->setCurrentIndex(0);
    }
    const int active = p.Tabs->currentIndex();
    // Moves the view only when it is not already on the active tab's page.
    if (active >= 0 && active < 5 && p.View->parentWidget() != p.Tabs->widget(active))
        p.Tabs->widget(active)->layout()->addWidget(p.View);
    return active;
}

void SelectListRow(const ListPanelParts& p, int id, int tab, const std::array<const bool*, 5>& included,
                   int nameColumn, const std::function<void()>& render, const std::function<void(int)>& selectInfo)
{
    if (!p.Page)
        return;
    // Switches only to a tab whose status is included, with signals blocked. A negative tab
    // renders but selects nothing.
    if (tab >= 0 && tab < 5 && *included[size_t(tab)] && p.Tabs->currentIndex() != tab) {
        const QSignalBlocker block(p.Tabs);
        p.Tabs->setCurrentIndex(tab);
    }
    render();
    if (tab < 0)
        return;
    const int row = p.Model->rowOfId(id);
    if (row < 0)
        return;
    const QModelIndex index = p.Model->index(row, nameColumn);
    {
        // The selection signal is blocked so the FollowListSelection handler does not run.
        // selectInfo is called directly instead.
        const QSignalBlocker block(p.View->selectionModel());
        p.View->setCurrentIndex(index);
    }
    selectInfo(id);
    p.View->scrollTo(index);
}

bool RevealInfoPanel(const ListPanelParts& p, int id, bool known, int& lastViewed)
{
    // Refused without a page or for an unknown entry; otherwise the entry is remembered as last
    // viewed.
    if (!p.Page || !known)
        return false;
    lastViewed = id;
    p.Container->show();
    p.Container->setEnabled(true);
    return true;
}

bool ShowListCover(const ListPanelParts& p, int id, const QString& folder, const QString& simple,
                   const QString& url, bool mayFetch, const std::function<bool()>& pageCurrent)
{
    // For example, id 42 and simple "abc" give folder + "42_abc_AP3.jpg".
    const QString picture = folder + QString::number(id) + QLatin1Char('_') + simple + QStringLiteral("_AP3.jpg");
    if (!FileAndFolderExist(picture) && mayFetch && !url.isEmpty()) {
        p.ImageGif->show();
        LoadRemotePicture(folder, url, QString::number(id));
        // If the page is no longer current, the function returns with the loading picture still
        // shown. If another entry is now shown, it returns false and leaves that entry's cover
        // alone.
        if (!pageCurrent())
            return false;
        p.ImageGif->hide();
        if (*p.ShownId != id)
            return false;
    }
    if (FileAndFolderExist(picture)) {
        p.Image->setProperty(kCoverSource, QPixmap(picture));
        ScaleCover(p.Image);
        *p.ImageTag = 0;
    } else {
        p.Image->setProperty(kCoverSource, QVariant());
        ScaleCover(p.Image);
        *p.ImageTag = 1;
    }
    return true;
}

void ScrollListByWheel(QTreeView* view, int code)
{
    QScrollBar* bar = view->verticalScrollBar();
    // Codes 0 to 3 step up or down by line or page; any other code is ignored.
    switch (code) {
    case 0: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case 1: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case 2: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case 3: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    default: break;
    }
}

void UnloadListPage(const ListPanelParts& p, int& loaded, Plugins plug)
{
    if (p.Page)
        p.Page->hide();
    // The page is always hidden, but while Busy it keeps its rows and its loaded flag and sends no
    // signal.
    if (Busy)
        return;
    loaded = 0;
    if (p.Page) {
        p.Model->clear();
        p.Container->hide();
    }
    SendPluginSignal(SigPluginUnloaded, plug);
}

void LoadListPage(QWidget* page, int& loaded, Plugins plug)
{
    // Shown only when the page has a parent. loaded and the signal follow either way.
    if (page->parentWidget())
        page->show();
    loaded = 1;
    SendPluginSignal(SigPluginLoaded, plug);
}
