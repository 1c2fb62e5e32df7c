#pragma once
// What the anime and the manga page have in common, written once: building the status tabs, the
// list view and the info panel's picture, caption and count controls (bar, edit, "-", "+",
// "Update"); rendering into the active tab, selecting an entry's row, showing the cover, the
// wheel scroll, unloading, and the status box's delete question. A page hands over its own
// widgets (`ListPanelParts`, `CountControls`); what only one page has (its filters, menus, the
// entry fields it reads, the events it sends) stays in that page.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/PluginsEngine.h"
#include "ui/AnimeListView.h"

// The count edit's text as a number to request, or -1 when it must be ignored (empty, not all
// digits, too large for a 32-bit number, or above the total of an entry of known length).
int ParseEpisodeInput(const QString& text, int seriesEpisodes, bool unknownEps);

// The count a bar shows for a drag at `x` over a bar `width` wide whose maximum is `maximum`:
// -1 when the position lies beyond the maximum of an entry of known length (the bar then snaps
// back to its maximum), else the rounded position, never below 0.
int EpisodeBarDragPosition(int x, int width, int maximum, bool unknownEps);

// The torrent index's search page for a text (the text percent-encoded) in one of its
// categories (1 anime, 3 manga).
QUrl TorrentSearchUrl(const QString& text, int type = 1);
// A page of the list service's web site: its host followed by `pathAndQuery`.
QUrl ListServiceLink(const QString& pathAndQuery);
// Opens a web page (links keep their percent-encoding).
void OpenPanelWebPage(const QUrl& url);

// The entry of a list with the id `id` (read from `idField`), or null (also without a list).
template <class Entry>
Entry* EntryWithId(const std::vector<std::unique_ptr<Entry>>* list, int Entry::*idField, int id)
{
    if (list)
        for (const auto& e : *list)
            if (e.get()->*idField == id)
                return e.get();
    return nullptr;
}

// A widget with its object name.
template <class W>
W* NamedWidget(const char* name, QWidget* parent)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent);
// A menu entry with its object name.
QAction* NamedAction(QMenu* menu, const char* name, const char* caption);

// The status box index (0..4, the five status entries) that shows a list status, or -1.
template <class Item, std::size_t N>
int StatusIndexIn(const Item (&items)[N], int status)
{
    static_assert(N >= 5);
    for (int i = 0; i < 5; ++i)
        if (items[i].status == status)
            return i;
    return -1;
}

// One on/off filter of a page: its control (a checkable menu entry or button) and the filter
// value it sets. A page registers each control as it makes it; reading, connecting and resetting
// go through that list.
template <class State>
struct FilterCheck {
    bool State::*Field;
    QObject* Control;
};
template <class State, class Control>
Control* AddFilterCheck(std::vector<FilterCheck<State>>& checks, bool State::*field, Control* control)
{
    checks.push_back({field, control});
    return control;
}
bool IsFilterCheckOn(const QObject* control);
// Calls `changed` whenever the control is checked or unchecked.
void OnFilterCheckToggled(QObject* control, QObject* context, const std::function<void()>& changed);
// Sets the control without its toggle signal.
void SetFilterCheckQuietly(QObject* control, bool on);

template <class State>
void ReadFilterChecks(State& f, const std::vector<FilterCheck<State>>& checks)
{
    for (const FilterCheck<State>& c : checks)
        f.*c.Field = IsFilterCheckOn(c.Control);
}
template <class State>
void ConnectFilterChecks(const std::vector<FilterCheck<State>>& checks, QObject* context,
                         const std::function<void()>& changed)
{
    for (const FilterCheck<State>& c : checks)
        OnFilterCheckToggled(c.Control, context, changed);
}
// Every control back to its filter's default value (that of a fresh `State`), without signals.
template <class State>
void ResetFilterChecks(const std::vector<FilterCheck<State>>& checks)
{
    const State defaults {};
    for (const FilterCheck<State>& c : checks)
        SetFilterCheckQuietly(c.Control, defaults.*c.Field);
}

// One page of the status tabs: the member it fills, its object name and first caption.
struct StatusTabPage {
    QWidget** Page;
    const char* Name;
    const char* Caption;
};
// Adds the pages, each with an empty vertical layout the list view moves into.
void AddStatusTabs(QTabWidget* tabs, std::initializer_list<StatusTabPage> pages);
// Shows the five status tabs whose "include" setting is on (without a tab change signal).
void ApplyStatusTabVisibility(QTabWidget* tabs, const std::array<const bool*, 5>& included);
// The five status tabs' captions for the counters ("Current [3]" and so on).
void SetStatusTabCaptions(QTabWidget* tabs, const std::array<const char*, 5>& captions,
                          const std::array<int, 5>& counters);

// The list view's behaviour: one selected row at a time, no editing, the given column widths.
void SetupListView(QTreeView* view, TListRowsModel* model, QAbstractItemDelegate* painter,
                   std::initializer_list<int> widths);
// Calls `select` with the entry id of a row that becomes current, unless the info panel already
// shows it (`*shown`) or the program shuts down.
void FollowListSelection(QTreeView* view, QObject* context, const int* shown, std::function<void(int id)> select);

// The info panel's background: a vertical gradient between two COLORREF colours, plain grey
// while gradients are turned off (the frame is addressed by its object name).
void ApplyPanelGradient(QFrame* panel, quint32 top, quint32 bottom);

// The top of the info panel: the frame (hidden until an entry is chosen), the cover picture,
// the "loading" picture and the caption (clicked through the page's event filter).
// A row of controls that wraps onto further rows where its width is too small for one (a filter
// bar on a narrow window): each control keeps its own size.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent);
    ~WrappingRow() override;
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measuring unless `apply`); returns the height used.
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
};

// The entry panel beside a list. `Scroll` holds `Container` and is what the page lays out: it
// follows the container's shown state, and scrolls the panel where the page is lower than it.
struct InfoPanelTop {
    QFrame* Container;
    QScrollArea* Scroll;
    QVBoxLayout* Layout;
    QLabel* Image;
    QLabel* ImageGif;
    QLabel* Caption;
};
// What a page lays out for the panel `container` made by BuildInfoPanelTop: its scroll area.
QWidget* InfoPanelPlace(QFrame* container);
// Shows the cover picture kept for `cover` scaled to the label's size.
void ScaleCover(QLabel* cover);
InfoPanelTop BuildInfoPanelTop(QWidget* page, const char* container, const char* image, const char* imageGif,
                               const char* caption);

// The score box and below it the status box, with their captions.
template <class Item, std::size_t N>
void BuildScoreAndStatusBoxes(const InfoPanelTop& panel, QComboBox*& score, const char* scoreName,
                              const char* const (&scores)[11], QComboBox*& status, const char* statusName,
                              const Item (&items)[N])
{
    score = NamedWidget<QComboBox>(scoreName, panel.Container);
    for (const char* c : scores)
        score->addItem(QString::fromLatin1(c));
    status = NamedWidget<QComboBox>(statusName, panel.Container);
    for (const Item& s : items)
        status->addItem(QString::fromLatin1(s.caption));
    panel.Layout->addWidget(score);
    panel.Layout->addWidget(status);
}
// The panel's buttons in a grid of `columns` columns, row by row.
void AddButtonGrid(const InfoPanelTop& panel, int columns, std::initializer_list<QWidget*> buttons);

// One count of the info panel (episodes; chapters; volumes): its bar, edit, " /total" label and
// the "-", "+" and "Update" buttons.
struct CountControls {
    QProgressBar* Bar = nullptr;
    QLineEdit* Edit = nullptr;
    QLabel* Last = nullptr;
    QPushButton* Back = nullptr;
    QPushButton* Plus = nullptr;
    QPushButton* Update = nullptr;
};
struct CountNames {
    const char* Bar;
    const char* Edit;
    const char* Last;
    const char* Back;
    const char* Plus;
    const char* Update;
};
// What the controls call: Return or "Update", "-", "+".
struct CountCommands {
    std::function<void()> Enter;
    std::function<void()> Back;
    std::function<void()> Plus;
};
// The page's members the controls are made into.
struct CountMembers {
    QProgressBar*& Bar;
    QLineEdit*& Edit;
    QLabel*& Last;
    QPushButton*& Back;
    QPushButton*& Plus;
    QPushButton*& Update;
};
// The bar (its mouse moves go to `barFilter`) and below it the row of edit and buttons.
void BuildCountControls(const InfoPanelTop& panel, QObject* barFilter, const CountMembers& members,
                        const CountNames& names, const CountCommands& commands);
// Shows a count: the bar, the edit, " /total" (" /?" for an unknown total); "Update" greyed,
// the edit and the step buttons usable again.
void ShowCount(const CountControls& c, int read, int total, bool unknown);
// The count the edit asks for, or -1 when it is ignored; the edit and "Update" stay greyed while
// the request is out (until the entry is shown again).
int TakeCountInput(const CountControls& c, int total, bool unknown);
// The count one `step` (-1 or +1) from `read`, or -1 when that lies outside 0..total (a known
// total); the pressed button stays greyed while the request is out, so a double click sends
// one request.
int TakeCountStep(const CountControls& c, int read, int total, bool unknown, int step);
// A drag over the bar: the bar and the edit follow it, "Update" becomes usable.
void DragCount(const CountControls& c, int x, bool unknown);

// The status box's "* Delete" entry: asks "Delete "<title>" from your <kind> list?" first. On a
// no the box shows `shownIndex` again and the answer is false.
bool ConfirmEntryDelete(QComboBox* status, int shownIndex, const QString& title, const QString& kind,
                        const QString& boxCaption);
// The user's choice in the status box: the list status to request, 0 for the delete entry once
// the user agreed (see ConfirmEntryDelete), -1 for nothing to send.
template <class Item, std::size_t N>
int StatusBoxChoice(const Item (&items)[N], QComboBox* box, int index, int currentStatus, const QString& title,
                    const QString& kind, const QString& boxCaption)
{
    if (index < 0 || index >= int(N))
        return -1;
    const int status = items[index].status;
    if (status != 0)
        return status;
    return ConfirmEntryDelete(box, StatusIndexIn(items, currentStatus), title, kind, boxCaption) ? 0 : -1;
}

// Opens an entry's folder, or says that it does not exist (a box of `asker`'s window).
void OpenEntryFolder(const QString& folder, QWidget* asker);

// The widgets of a page that the shared steps below use, and the page's record of the entry the
// info panel shows (`ShownId`) and of a missing cover (`ImageTag` 1).
struct ListPanelParts {
    QWidget* Page;
    QTabWidget* Tabs;
    QTreeView* View;
    TListRowsModel* Model;
    QFrame* Container;
    QLabel* Image;
    QLabel* ImageGif;
    int* ShownId;
    int* ImageTag;
};

// The info panel shows entry `id` under a caption of at most 45 characters.
void SetInfoPanelEntry(const ListPanelParts& p, int id, QLabel* caption, QString text);
// A fresh list: the missing cover is tried again (when `retryCover`), the list rendered when it
// shows nothing yet or changed (`changed`), and the last viewed entry selected when the panel
// shows none.
void OnListParsed(const ListPanelParts& p, bool changed, bool retryCover, int lastViewed,
                  const std::function<void()>& refreshInfo, const std::function<void()>& render,
                  const std::function<void(int id)>& selectInList);
// An entry left the list: the panel is disabled when it shows that entry; the list is rendered.
void OnEntryRemoved(const ListPanelParts& p, int id, const std::function<void()>& render);

// A status tab became current: the list moves into it and is rendered again.
void ChangeStatusTab(const ListPanelParts& p, int index, const std::function<void()>& render);
// Before a render: a tab is made current when none is (without a tab change signal) and the list
// view is moved into the active status tab. Returns the active tab.
int PrepareListRender(const ListPanelParts& p);
// Selects the entry's row: switches to its status tab (`tab`, when `included`), renders, then
// selects the row (without the selection's own signal), shows the entry through `selectInfo`
// and scrolls to it. An entry without a status tab is only rendered; nothing without a page.
void SelectListRow(const ListPanelParts& p, int id, int tab, const std::array<const bool*, 5>& included,
                   int nameColumn, const std::function<void()>& render, const std::function<void(int id)>& selectInfo);
// A chosen entry: remembered as the last viewed, the info panel shown and enabled. False (and
// nothing done) without a page or for an entry the list does not hold (`known` false).
bool RevealInfoPanel(const ListPanelParts& p, int id, bool known, int& lastViewed);
// The cover picture "<folder><id>_<simple>_AP3.jpg": fetched into the picture cache first when
// it is missing and `mayFetch` (a failed fetch is retried on the next list parse). The fetch lets
// other handlers run: false when afterwards `pageCurrent()` says the page is gone or replaced, or
// the panel shows another entry; the caller then stops.
bool ShowListCover(const ListPanelParts& p, int id, const QString& folder, const QString& simple,
                   const QString& url, bool mayFetch, const std::function<bool()>& pageCurrent);
// The main window's wheel codes: 0 line up, 1 line down, 2 page up, 3 page down (8 ends a scroll).
void ScrollListByWheel(QTreeView* view, int code);
// Unloading the page plug-in: the page hides; unless Busy it empties the list, hides the info
// panel, clears the loaded flag and signals the unload.
void UnloadListPage(const ListPanelParts& p, int& loaded, Plugins plug);
// Loading: the page shows (when it sits in a window), the loaded flag is set and signalled.
void LoadListPage(QWidget* page, int& loaded, Plugins plug);
