/*
 * A batch tag editor window with an anime tab and a manga tab built from one layout. fillPage
 * copies the live list held by the list plug-in into table rows, keeping only rows that match the
 * comma-separated name and tag filters. Double-click, Enter or Delete edits a row and marks it
 * "yes". "Update All" sends one event per marked row, pumping events between rows, and turns the
 * button into a STOP switch. Answers are recorded in tagRuns through TagsUpdateAnswered, and
 * endUpdate refills the table and puts back, still marked, every edit the service did not take.
 * The window, the stop flags and the runs are globals shared by these free functions.
 */
#include "listservice/XTagsEditor.h"

#include <QCloseEvent>
#include <QHBoxLayout>

#include <algorithm>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <utility>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "core/WholeText.h"
#include "core/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/SortedTreeItem.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "listservice/NPluginTagsEditor.h"

// The one open editor; the destructor clears it when it is this window. The free functions below
// reach the widgets only through it and skip them while it is null.
TTagsEditor* TagsEditorForm = nullptr;
// Set by a click on the button while it reads "STOP"; the sending loop tests it before each row.
bool StopAnimeTagUpdate = false;
bool StopMangaTagUpdate = false;
// The last header column clicked, -1 until any click.
int TagsSortColumn = -1;

QStringList TagFilterWords(const QString& text) {
    QStringList words;
    SplitToList(words, QLatin1Char(','), text);
    return words;
}

bool PassesTagFilters(const QString& name, const QString& tags, const QStringList& nameWords,
                      const QStringList& tagWords) {
    // A row is kept only when both tests pass: the name against the name words and the tags
    // against the tag words.
    return InStrAllNoCase(nameWords, name) && InStrAllNoCase(tagWords, tags);
}

QList<TagRow> AnimeTagRows(const TAnimeList& live, const QString& nameFilter, const QString& tagFilter) {
    const QStringList names = TagFilterWords(nameFilter), tags = TagFilterWords(tagFilter);
    QList<TagRow> rows;
    for (const auto& a : live) {
        // Anime rows show the name override when one is set; manga rows always show the title.
        const QString name = a->pd_NameOverride.isEmpty() ? a->show_title : a->pd_NameOverride;
        if (PassesTagFilters(name, a->my_tags, names, tags))
            rows.append({a->series_animedb_id, name, a->my_tags, AnimeStatusToStr(a->my_status), false});
    }
    return rows;
}

QList<TagRow> MangaTagRows(const TMangaList& live, const QString& nameFilter, const QString& tagFilter) {
    const QStringList names = TagFilterWords(nameFilter), tags = TagFilterWords(tagFilter);
    QList<TagRow> rows;
    for (const auto& m : live)
        if (PassesTagFilters(m->manga_title, m->my_tags, names, tags))
            rows.append({m->manga_mangadb_id, m->manga_title, m->my_tags, MangaStatusToStr(m->my_status), false});
    return rows;
}

// A marked row takes the mark colour whatever its tags. Otherwise a row with no tags stays white
// and a tagged row takes a second colour.
QColor TagRowBackground(bool marked, const QString& tags) {
    if (marked)
        return fromColorRef(4539871);
    return tags.isEmpty() ? QColor(Qt::white) : fromColorRef(16115681);
}

// Rows, paintRow, updateAll and endUpdate all test for exactly "yes", so these texts must stay in
// step with them.
QString TagMarkText(bool marked) { return marked ? QStringLiteral("yes") : QStringLiteral(" "); }

namespace {

// Matches the order of the header labels set in buildPage; paintRow colours columns up to ColMark,
// so it must stay last.
enum Column { ColId, ColName, ColTags, ColStatus, ColMark };

void paintRow(QTreeWidgetItem* item) {
    const QColor bg = TagRowBackground(item->text(ColMark) == u"yes", item->text(ColTags));
    for (int c = 0; c <= ColMark; ++c)
        item->setBackground(c, bg);
}

} // namespace

struct TTagsEditor::Page {
    bool manga = false;
    QTreeWidget* list = nullptr;
    QLineEdit* nameFilter = nullptr;
    QLineEdit* tagFilter = nullptr;
    QPushButton* update = nullptr;
    QPushButton* refresh = nullptr;
    QPushButton* info = nullptr;
    QStatusBar* status = nullptr;
};

// Picks one tab's widgets by the manga flag. The members are set by buildPage, so they are null
// before both tabs are built.
TTagsEditor::Page TTagsEditor::page(bool manga) const {
    if (manga)
        return {true, MangaTagsListView, ButtonedEdit1, ButtonedEdit2, SpeedButton2, SpeedButton3, SpeedButton4, StatusBar2};
    return {false, TagsListView, TagsAnimeFilter, TagsTagFilter, ButtonTagsUpdate, ButtonTagsRefresh, SpeedButton1,
            StatusBar1};
}

TTagsEditor::TTagsEditor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TagsEditor"));
    setWindowTitle(QStringLiteral("Tags Editor (batch)"));
    // The window deletes itself once closed, so the destructor is where TagsEditorForm is cleared.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(680, 460);
    CloseOnEscape(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    (new QVBoxLayout(this))->addWidget(PageControl1);
    // Anime is built first, so it is the first tab.
    buildPage(false);
    buildPage(true);
}

TTagsEditor::~TTagsEditor() {
    if (TagsEditorForm == this)
        TagsEditorForm = nullptr;
}

void TTagsEditor::buildPage(bool manga) {
    auto* tab = new QWidget(PageControl1);
    PageControl1->addTab(tab, manga ? QStringLiteral("Manga") : QStringLiteral("Anime"));
    auto* layout = new QVBoxLayout(tab);
    auto named = [](QObject* o, const char* name) { o->setObjectName(QLatin1String(name)); };

    auto* list = new QTreeWidget(tab);
    named(list, manga ? "MangaTagsListView" : "TagsListView");
    list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Tags"),
                           QStringLiteral("Status"), QStringLiteral("Set for update")});
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(true);
    // The name gives up room first; every caption stays whole ("Set for update" too).
    FitColumnsToCaptions(list, {0, 250, 150, 100, 100}, ColName);
    ShowCutCellsWhole(list); // cut names and tags show whole as a tool tip
    // The form watches the table's key presses, so Enter and Delete reach eventFilter.
    list->installEventFilter(this);

    auto* nameFilter = new QLineEdit(tab);
    named(nameFilter, manga ? "ButtonedEdit1" : "TagsAnimeFilter");
    nameFilter->setPlaceholderText(manga ? QStringLiteral("Filter by.. (Manga)") : QStringLiteral("Filter by.. (Anime)"));
    nameFilter->setToolTip((manga ? QStringLiteral("Filter the listing by words (Manga name)")
                                  : QStringLiteral("Filter the listing by words (Anime name)")) +
                           QStringLiteral("\nYou can use multiple words separated by ,"));
    auto* tagFilter = new QLineEdit(tab);
    named(tagFilter, manga ? "ButtonedEdit2" : "TagsTagFilter");
    tagFilter->setPlaceholderText(QStringLiteral("Filter by.. (Tags)"));
    tagFilter->setToolTip(QStringLiteral("Filter the listing by words (Tags)\nYou can use multiple words separated by ,"));
    // The filter's right button: shown while the text is not empty, it empties the text.
    for (QLineEdit* f : {nameFilter, tagFilter})
        f->setClearButtonEnabled(true);

    auto* update = new QPushButton(QStringLiteral("Update All"), tab);
    named(update, manga ? "SpeedButton2" : "ButtonTagsUpdate");
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), tab);
    named(refresh, manga ? "SpeedButton3" : "ButtonTagsRefresh");
    refresh->setToolTip(QStringLiteral("Refresh List"));
    auto* info = new QPushButton(manga ? QStringLiteral("Manga Info") : QStringLiteral("Anime Info"), tab);
    named(info, manga ? "SpeedButton4" : "SpeedButton1");
    auto* status = new QStatusBar(tab);
    named(status, manga ? "StatusBar2" : "StatusBar1");
    status->setSizeGripEnabled(false);
    status->showMessage(QStringLiteral("Idle."));

    auto* filters = new QHBoxLayout;
    filters->addWidget(nameFilter);
    filters->addWidget(tagFilter);
    filters->addWidget(update);
    filters->addWidget(refresh);
    filters->addWidget(info);
    layout->addLayout(filters);
    layout->addWidget(list);
    layout->addWidget(new QLabel(
        QStringLiteral("-> Double click an entry or press Enter to edit the tags | Click Delete to clear the selected one <-"),
        tab));
    layout->addWidget(status);

    if (manga) {
        MangaTagsListView = list, ButtonedEdit1 = nameFilter, ButtonedEdit2 = tagFilter;
        SpeedButton2 = update, SpeedButton3 = refresh, SpeedButton4 = info, StatusBar2 = status;
    } else {
        TagsListView = list, TagsAnimeFilter = nameFilter, TagsTagFilter = tagFilter;
        ButtonTagsUpdate = update, ButtonTagsRefresh = refresh, SpeedButton1 = info, StatusBar1 = status;
    }

    // Each filter edit and each Refresh rebuilds the rows from the live list, so marks not yet
    // sent are dropped from the table.
    const auto fill = manga ? FillMangaTags : FillAnimeTags;
    for (QLineEdit* f : {nameFilter, tagFilter})
        connect(f, &QLineEdit::textChanged, this, [fill] { fill(); });
    connect(refresh, &QPushButton::clicked, this, [fill] { fill(); });
    connect(update, &QPushButton::clicked, this, manga ? UpdateAllMangaTags : UpdateAllAnimeTags);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, manga] { EditSelectedRow(manga); });
    // Sorting runs only on a header click and always ascending; fillPage turns automatic sorting
    // off.
    connect(list->header(), &QHeaderView::sectionClicked, this, [list](int column) {
        TagsSortColumn = column;
        list->sortItems(column, Qt::AscendingOrder);
    });
    connect(info, &QPushButton::clicked, this, [list, manga] {
        QTreeWidgetItem* item = list->currentItem();
        if (!item || !item->isSelected())
            return;
        // Trailing slashes are dropped, so a base ending in "/" or "//" still gives exactly one
        // slash before "anime" or "manga".
        QString base = ServiceAddresses::malWebUrl();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        OpenURL(base + (manga ? QStringLiteral("/manga/") : QStringLiteral("/anime/")) + item->text(ColId));
    });
}

// Reads the table back as rows in its current display order, parsing the id from its text.
QList<TagRow> TTagsEditor::Rows(bool manga) const {
    QList<TagRow> rows;
    QTreeWidget* list = page(manga).list;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list->topLevelItem(i);
        rows.append({it->text(ColId).toInt(), it->text(ColName), it->text(ColTags), it->text(ColStatus),
                     it->text(ColMark) == u"yes"});
    }
    return rows;
}

void TTagsEditor::EditSelectedRow(bool manga) {
    QTreeWidget* list = page(manga).list;
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    // The row index and id are kept so the same row can be found again after the prompt returns.
    const int row = list->indexOfTopLevelItem(item);
    const QString id = item->text(ColId);
    QString tags = item->text(ColTags);
    // Tells whether the window was deleted while the prompt ran.
    QPointer<TTagsEditor> self(this);
    if (!Dialogs::prompt(this, QStringLiteral("Edit Tags"), QStringLiteral("Use , to separate them"), tags) || !self)
        return;
    // The prompt waits for the user: the table may have been refilled meanwhile.
    item = list->topLevelItem(row);
    if (!item || item->text(ColId) != id)
        return;
    item->setText(ColTags, tags);
    item->setText(ColMark, TagMarkText(true));
    paintRow(item);
}

void TTagsEditor::ClearSelectedRow(bool manga) {
    QTreeWidgetItem* item = page(manga).list->currentItem();
    // Clearing a row that already has no tags would only mark it, so such a row is left alone.
    if (!item || !item->isSelected() || item->text(ColTags).isEmpty())
        return;
    item->setText(ColTags, QString());
    item->setText(ColMark, TagMarkText(true));
    paintRow(item);
}

// Enter and Delete are taken here and not passed on to the table; other keys and other objects go
// on to the base filter.
bool TTagsEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == TagsListView || watched == MangaTagsListView)) {
        const bool manga = watched == MangaTagsListView;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditSelectedRow(manga);
            return true;
        }
        if (key == Qt::Key_Delete) {
            ClearSelectedRow(manga);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTagsEditor::closeEvent(QCloseEvent* event) {
    CloseTagsEditor();
    QWidget::closeEvent(event);
}

namespace {

void fillPage(bool manga) {
    if (!TagsEditorForm)
        return;
    QTreeWidget* list = manga ? TagsEditorForm->MangaTagsListView : TagsEditorForm->TagsListView;
    // The table is emptied before the plug-in check, so with either plug-in unloaded the page
    // shows no rows.
    list->clear();
    const Plugins source = manga ? PlugMangaList : PlugAnimeList;
    if (!IsPluginLoaded(source) || !IsPluginLoaded(NPlugTagsEditor))
        return;
    QList<TagRow> rows;
    // A null plug-in object also leaves the table empty.
    if (manga && PlgMangaList)
        rows = MangaTagRows(PlgMangaList->CurrentMangas, TagsEditorForm->ButtonedEdit1->text(),
                            TagsEditorForm->ButtonedEdit2->text());
    else if (!manga && PlgAnimeList)
        rows = AnimeTagRows(PlgAnimeList->CurrentAnimes, TagsEditorForm->TagsAnimeFilter->text(),
                            TagsEditorForm->TagsTagFilter->text());
    // Rows stay in live-list order until the user clicks a column again.
    list->setSortingEnabled(false);
    QList<QTreeWidgetItem*> items;
    for (const TagRow& r : rows) {
        auto* item = new TextSortedItem(
            QStringList{QString::number(r.Id), r.Name, r.Tags, r.Status, TagMarkText(r.Marked)});
        paintRow(item);
        items << item;
    }
    list->addTopLevelItems(items);
    // The id column holds the longest id whole (it only grows: a width the user chose stays).
    const QFontMetrics metrics(list->font());
    // Starting from the header's own size keeps the caption whole. The 8 pixels are cell margins:
    // an id 60 pixels wide needs 68.
    int need = list->header()->sectionSizeHint(ColId);
    for (const TagRow& r : rows)
        need = std::max(need, metrics.horizontalAdvance(QString::number(r.Id)) + 8); // text margins of a cell
    if (list->columnWidth(ColId) < need) list->setColumnWidth(ColId, need);
}

// One "Update All" run of a page: the edits it was asked to send, the entries the service took,
// and the reason of the last failure.
struct TagRun {
    QList<std::pair<int, QString>> edits;
    // Ids reported as taken through TagsUpdateAnswered.
    QSet<int> taken;
    // Only the last non-empty refusal reason is kept.
    QString reason;
};
// One run per tab, indexed by the manga flag (0 anime, 1 manga), so the two tabs' records stay
// apart.
TagRun tagRuns[2];

void endUpdate(bool manga) {
    // The run is taken out and its slot reset first; answers reported after this go into the empty
    // slot and are not counted here.
    TagRun run = std::exchange(tagRuns[manga], TagRun{});
    if (TagsEditorForm) {
        QPushButton* update = manga ? TagsEditorForm->SpeedButton2 : TagsEditorForm->ButtonTagsUpdate;
        QPushButton* refresh = manga ? TagsEditorForm->SpeedButton3 : TagsEditorForm->ButtonTagsRefresh;
        QLineEdit* f1 = manga ? TagsEditorForm->ButtonedEdit1 : TagsEditorForm->TagsAnimeFilter;
        QLineEdit* f2 = manga ? TagsEditorForm->ButtonedEdit2 : TagsEditorForm->TagsTagFilter;
        QStatusBar* status = manga ? TagsEditorForm->StatusBar2 : TagsEditorForm->StatusBar1;
        update->setText(QStringLiteral("Update All"));
        refresh->setEnabled(true);
        f1->setEnabled(true);
        f2->setEnabled(true);
        // Refilling drops all marks; the loop below puts back the edits that were not taken.
        fillPage(manga);
        // The rows show the tags the list holds now; an edit the service did not take (refused,
        // not sent, or the run stopped before it) stays in its row, marked, to be sent again.
        QTreeWidget* list = manga ? TagsEditorForm->MangaTagsListView : TagsEditorForm->TagsListView;
        int kept = 0;
        // Edits to ids 5, 7 and 9 with only 7 taken: rows 5 and 9 get their edited tags and mark
        // back, kept is 2, and with no reason the status reads "Tags not updated for 2 of 3
        // entries." An edit whose row the filters now hide still counts in kept but is not shown.
        for (const auto& [id, tags] : run.edits) {
            if (run.taken.contains(id))
                continue;
            ++kept;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                if (item->text(ColId).toInt() != id)
                    continue;
                item->setText(ColTags, tags);
                item->setText(ColMark, TagMarkText(true));
                paintRow(item);
                break;
            }
        }
        status->showMessage(kept == 0 ? QStringLiteral("Idle.")
                                      : TagsNotUpdatedText(kept, int(run.edits.size()), run.reason));
    }
    // Progress is cleared even when the window is gone.
    ClearTaskbarProgress(false);
}

void updateAll(bool manga) {
    if (!TagsEditorForm)
        return;
    QPointer<TTagsEditor> form = TagsEditorForm;
    bool& stop = manga ? StopMangaTagUpdate : StopAnimeTagUpdate;
    QPushButton* update = manga ? form->SpeedButton2 : form->ButtonTagsUpdate;
    // One button both starts and stops a run; its caption tells which.
    if (update->text() == u"STOP") {
        stop = true;
        return;
    }
    update->setText(QStringLiteral("STOP"));
    (manga ? form->SpeedButton3 : form->ButtonTagsRefresh)->setEnabled(false);
    (manga ? form->ButtonedEdit1 : form->TagsAnimeFilter)->setEnabled(false);
    (manga ? form->ButtonedEdit2 : form->TagsTagFilter)->setEnabled(false);
    stop = false;
    SetTaskbarProgressState(1); // indeterminate

    // The edits are taken from a snapshot of the marked rows, and n counts that snapshot. The loop
    // below sends from the live table, so k may end above or below n if the table changed.
    const QList<TagRow> rows = form->Rows(manga);
    tagRuns[manga] = TagRun{};
    for (const TagRow& r : rows)
        if (r.Marked)
            tagRuns[manga].edits.append({r.Id, r.Tags});
    const int n = int(tagRuns[manga].edits.size());
    int k = 0;
    // The table is read afresh at every step: a handler that runs meanwhile (a list plug-in
    // unloading, the log-off, the window closing) may have emptied or removed it.
    for (int i = 0;; ++i) {
        if (!form || stop)
            break;
        QTreeWidget* list = manga ? form->MangaTagsListView : form->TagsListView;
        if (i >= list->topLevelItemCount())
            break;
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(ColMark) == u"yes") {
            ++k;
            (manga ? form->StatusBar2 : form->StatusBar1)
                ->showMessage(QStringLiteral("Updating Tags... %1/%2").arg(k).arg(n));
            const int id = item->text(ColId).toInt();
            const QString tags = item->text(ColTags), name = item->text(ColName);
            // An id counts as taken only once it is reported to TagsUpdateAnswered, so a row sent
            // here still counts as kept unless that report comes before endUpdate.
            SendEvent(manga ? EvUpdateMangaTagsRequest : EvUpdateTagsRequest, id, 0, 0, tags, name, QString(),
                      QStringLiteral("TagsEditor UpdateAll"));
        }
        // A quit waits for this loop: the tags not yet sent stay marked.
        if (!SorvaneApplication::pumpEvents())
            break;
    }
    // With the window gone no widget can be reset, so only the progress is cleared. The run's
    // record stays in tagRuns until the next start resets it.
    if (form)
        manga ? EndMangaTagUpdate() : EndAnimeTagUpdate();
    else
        ClearTaskbarProgress(false);
}

} // namespace

// (1, 1, "") gives "Tags not updated for 1 of 1 entry."; (2, 4, "x") gives "Tags not updated for 2
// of 4 entries: x".
QString TagsNotUpdatedText(int kept, int marked, const QString& reason) {
    return QStringLiteral("Tags not updated for %1 of %2 %3%4")
        .arg(kept)
        .arg(marked)
        .arg(marked == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
        .arg(reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
}

void TagsUpdateAnswered(bool manga, int id, bool taken, const QString& reason) {
    TagRun& run = tagRuns[manga];
    // A refusal with no reason keeps any earlier reason.
    if (taken)
        run.taken.insert(id);
    else if (!reason.isEmpty())
        run.reason = reason;
}

// Entry points for the connections and other callers; each passes the tab as the manga flag.
void FillAnimeTags() { fillPage(false); }
void FillMangaTags() { fillPage(true); }
void UpdateAllAnimeTags() { updateAll(false); }
void UpdateAllMangaTags() { updateAll(true); }
void EndAnimeTagUpdate() { endUpdate(false); }
void EndMangaTagUpdate() { endUpdate(true); }
