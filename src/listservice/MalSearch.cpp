/*
 * Runs the window for adding anime and manga to the user's list. It has two tabs, each with a
 * query box, a result tree and add, info and refresh buttons, and a shared panel below that shows
 * the selected title's cover and synopsis. Search answers become rows of strings through
 * ReadSearchRows (XML) or ReadApiSearchRows (JSON), always in the same column order with the
 * in-list flag last. FillResults puts rows into a tree and RowsOf reads them back for sorting. The
 * window is a single instance held in MalSearchWindow and created by ShowSearchWindow. Long calls
 * such as search, cover download and add are followed by a QPointer check, since the window may be
 * gone when they return.
 */
#include "listservice/MalSearch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/RemotePicture.h"
#include "core/ServiceAddresses.h"
#include "core/TopWnd.h"
#include "core/WindowKeys.h"
#include "core/libunit.h"
#include "listservice/JsonTree.h"
#include "listservice/MALApi.Helpers.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/TMangaObject.h"
#include "playback/PluginRecognition.h"
#include "ui/MainCommands.h"

// QPointer becomes null once the window is deleted, and ShowSearchWindow relies on that to create
// a new one.
QPointer<TMalSearchWindow> MalSearchWindow;
// True from creation in ShowSearchWindow until the window closes or is destroyed.
bool SearchWindowCreated = false;
// Holds the last column the user sorted by. It is updated in MalSearchLVColumnClick for every
// column except 5.
int SearchSortColumn = 0;

namespace {

// FillResults paints rows whose in-list flag is "no" with this colour, on every column.
constexpr quint32 NotInListColor = 16641722; // light blue (COLORREF)

// What the panel below the results shows while no title is selected.
QString NoTitleSelectedText() { return QStringLiteral("Select a title to see its cover and synopsis here."); }

// Strips every trailing slash, so appended paths such as "/anime/" never give a double slash.
QString webBase() {
    QString base = ServiceAddresses::malWebUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// A number column's value; "?" and other non-numbers read as 0.
int numberOf(const QString& s) {
    return IsNumeric(s) ? strToIntDef(s, 0) : 0;
}

// Compares two texts with the ASCII letters folded to lower case.
int compareText(const QString& a, const QString& b) {
    // Only A-Z are folded; other letters compare by code unit, so "É" and "é" stay different. When
    // one text is a prefix of the other, the shorter sorts first: "ab" comes before "abc".
    const auto fold = [](QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x.unicode() < y.unicode() ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// ---- rules ---------------------------------------------------------------------------------------

QList<QStringList> ReadSearchRows(const QStringList& answer, bool manga, const std::function<bool(int)>& inList) {
    // A self-closing tag's "/&gt;" that ends a line belongs with the next line.
    QString text;
    for (const QString& line : answer) {
        text += line;
        if (!line.endsWith(QLatin1String("/&gt;"))) text += QLatin1Char('\n');
    }
    TLibXML2 xml;
    xml.Data = text;
    xml.SetMainNode(QStringLiteral("entry"));
    QList<QStringList> rows;
    // Nodes are numbered 1..Nodes. A node that fails to load is skipped, so there can be fewer
    // rows than nodes.
    for (quint32 i = 1; i <= xml.Nodes; ++i) {
        if (!xml.LoadNode(i)) continue;
        QString synopsis = xml.GetItem(QStringLiteral("synopsis"));
        DecodeHTMLEntities(synopsis);
        // Synopses are shortened by Ellipsize to a limit of 350 for manga and 800 for anime.
        Ellipsize(synopsis, manga ? 350 : 800);
        QString title = xml.GetItem(QStringLiteral("title"));
        DecodeHTMLEntities(title);
        const QString id = xml.GetItem(QStringLiteral("id"));
        // The column positions are shared with the tree headers, the column 5 numeric sort and
        // AddSelected's reads of columns 3, 4 and 5. Manga rows carry chapters and volumes where
        // anime rows carry episodes, giving 11 columns against 10.
        QStringList row{id, synopsis, xml.GetItem(QStringLiteral("image")), title, xml.GetItem(QStringLiteral("type"))};
        if (manga)
            row << xml.GetItem(QStringLiteral("chapters")) << xml.GetItem(QStringLiteral("volumes"));
        else
            row << xml.GetItem(QStringLiteral("episodes"));
        row << xml.GetItem(QStringLiteral("score")) << DateToSeasonName(xml.GetItem(QStringLiteral("start_date")))
            << xml.GetItem(QStringLiteral("status"));
        // A non-numeric id or a missing inList callback gives "no". The flag always goes last,
        // where FillResults and MalSearchLVSelectItem look for it.
        const bool listed = IsNumeric(id) && inList && inList(strToIntDef(id, 0));
        row << (listed ? QStringLiteral("yes") : QStringLiteral("no"));
        rows << row;
    }
    return rows;
}

namespace {

// A count of the service, "?" while it is unknown (0 or absent).
QString countText(const JsonItem& node, const char* name) {
    const QString n = MALJsonText(node, QLatin1StringView(name));
    // Empty and "0" both show as "?", so a count of 0 never appears; num_episodes 0 gives "?".
    return n.isEmpty() || n == QLatin1String("0") ? QStringLiteral("?") : n;
}

// The caption of the service's media type word; a word the program has no caption for is shown
// as it came.
QString typeCaption(const QString& word, bool manga) {
    // toValue maps the service word to the program's type value, and CaptionOf looks up its
    // caption. An empty caption falls back to the word as received.
    const QString caption = manga ? CaptionOf(MangaTypeNames, MALMangaTypes.toValue(word))
                                  : CaptionOf(AnimeTypeNames, MALAnimeTypes.toValue(word));
    return caption.isEmpty() ? word : caption;
}

QString statusCaption(const QString& word, bool manga) {
    if (!manga) {
        const qint32 status = MALAiringStatus.toValue(word);
        // The word makes a round trip through toValue and toWord. Only when that returns the same
        // word, ignoring case, is the caption used; any other word is shown as received, never as
        // some other status's caption.
        return MALAiringStatus.toWord(status).compare(word, Qt::CaseInsensitive) == 0 ? MALAiringCaption(status) : word;
    }
    static const struct {
        const char* word;
        const char* caption;
    } publishing[] = {{"finished", "Finished"},
                      {"currently_publishing", "Publishing"},
                      {"not_yet_published", "Not yet published"},
                      {"on_hiatus", "On Hiatus"},
                      {"discontinued", "Discontinued"}};
    // Manga status words must match exactly, case included; any other word is returned as
    // received.
    for (const auto& p : publishing)
        if (word == QLatin1String(p.word)) return QLatin1String(p.caption);
    return word;
}

// The season of a start date; the service gives "yyyy-MM-dd", "yyyy-MM" or "yyyy", and a month
// without a day still names its season.
QString seasonOf(const QString& date) {
    // Only a 7-character "yyyy-MM" date gets "-01" appended: "2004-04" becomes "2004-04-01". Full
    // dates and bare years pass unchanged.
    return DateToSeasonName(date.size() == 7 ? date + QStringLiteral("-01") : date);
}

} // namespace

// Each element of the "data" array gives one row from its "node" object. Entries whose node is not
// an object, or whose id is not numeric, are skipped. With hideMyList, titles that inList reports
// as listed are skipped too. The rows follow ReadSearchRows' layout, except that counts use "?"
// and a missing or zero mean becomes "N/A".
QList<QStringList> ReadApiSearchRows(const QByteArray& answer, bool manga, const std::function<bool(int)>& inList,
                                     bool hideMyList) {
    const JsonTree doc(answer);
    const JsonItem data = doc.root().value(QLatin1StringView("data"));
    QList<QStringList> rows;
    for (const JsonItem item : data.toArray()) {
        const JsonItem node = item.toObject().value(QLatin1StringView("node"));
        const QString id = MALJsonText(node, QLatin1StringView("id"));
        if (!node.isObject() || !IsNumeric(id)) continue;
        // An empty inList counts every title as not listed.
        const bool listed = inList && inList(strToIntDef(id, 0));
        if (listed && hideMyList) continue;
        QString synopsis = MALJsonText(node, QLatin1StringView("synopsis"));
        Ellipsize(synopsis, manga ? 350 : 800);
        const QString mean = MALJsonText(node, QLatin1StringView("mean"));
        QStringList row{id, synopsis,
                        MALJsonText(node.value(QLatin1StringView("main_picture")), QLatin1StringView("medium")),
                        MALJsonText(node, QLatin1StringView("title")),
                        typeCaption(MALJsonText(node, QLatin1StringView("media_type")), manga)};
        if (manga)
            row << countText(node, "num_chapters") << countText(node, "num_volumes");
        else
            row << countText(node, "num_episodes");
        row << (mean.isEmpty() || mean == QLatin1String("0") ? QStringLiteral("N/A") : mean)
            << seasonOf(MALJsonText(node, QLatin1StringView("start_date")))
            << statusCaption(MALJsonText(node, QLatin1StringView("status")), manga)
            << (listed ? QStringLiteral("yes") : QStringLiteral("no"));
        rows << row;
    }
    return rows;
}

// Column 5 (episodes or chapters) sorts by number, largest first, through an exchange sort. Pairs
// where either value is empty stay put, and "?" counts as 0. Every other column gets a stable,
// ASCII case-folded text sort in ascending order, so equal texts keep their earlier order. Fewer
// than 2 rows or a negative column leave rows untouched.
void SortSearchRows(QList<QStringList>& rows, int column) {
    if (rows.size() < 2 || column < 0) return;
    // A row shorter than the column sorts as empty text.
    const auto value = [column](const QStringList& r) { return column < r.size() ? r[column] : QString(); };
    if (column == 5) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            for (qsizetype j = i + 1; j < rows.size(); ++j) {
                const QString a = value(rows[i]), b = value(rows[j]);
                if (a.isEmpty() || b.isEmpty()) continue;
                // Example with "12", "?", "24": at i=0, "24" beats "12", giving "24", "?", "12".
                // At i=1, 12 beats "?" (read as 0), giving "24", "12", "?".
                if (numberOf(b) > numberOf(a)) rows.swapItemsAt(i, j);
            }
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        return compareText(value(a), value(b)) < 0;
    });
}

// Checks run in a fixed order and the first failure is returned: login, then the list plugin for
// the chosen kind, then the updates and recognition plugins. Only the list-plugin failures name a
// plugin, and searchClick reads a negative plugin as none. An empty title means every check
// passed.
SearchGuardFailure SearchGuard(bool manga) {
    const QString enable = QStringLiteral("Enable the plugin then try again");
    if (!IsLoggedIn()) return {QStringLiteral("You are not logged in"), QStringLiteral("Please login first to start a search")};
    if (!manga && !PlgAnimeListLoaded) return {QStringLiteral("AnimeList plugin is disabled"), enable, PlugAnimeList};
    if (manga && !PlgMangaListLoaded) return {QStringLiteral("MangaList plugin is disabled"), enable, PlugMangaList};
    // Plug-ins the program always loads: the user has no switch for them.
    if (!PlgMALUpdatesLoaded) return {QStringLiteral("MAL Updates plugin is disabled"), enable};
    if (!PlgRecognitionLoaded) return {QStringLiteral("Recognition plugin is disabled"), enable};
    return {};
}

// ---- the window ------------------------------------------------------------------------------------

namespace {

template <typename T>
T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A width of 0 hides its column. The id, synopsis and image columns carry data for the code
// without being shown. setMinimumSectionSize(0) lets the zero widths stand.
QTreeWidget* resultList(QWidget* parent, const char* name, const QStringList& columns, const QList<int>& widths) {
    auto* lv = named<QTreeWidget>(parent, name);
    lv->setRootIsDecorated(false);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setHeaderLabels(columns);
    lv->header()->setSectionsClickable(true);
    lv->header()->setMinimumSectionSize(0);
    for (int i = 0; i < widths.size(); ++i) {
        lv->setColumnWidth(i, widths[i]);
        if (widths[i] == 0) lv->setColumnHidden(i, true);
    }
    return lv;
}

} // namespace

TMalSearchWindow::TMalSearchWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("MalSearchWindow"));
    setWindowTitle(QStringLiteral("Add Anime and Manga to your list"));
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);
    resize(820, 560);

    SearchPageControl = named<QTabWidget>(this, "SearchPageControl");
    auto* animePage = new QWidget;
    auto* mangaPage = new QWidget;
    SearchPageControl->addTab(animePage, QStringLiteral("Anime"));
    SearchPageControl->addTab(mangaPage, QStringLiteral("Manga"));

    // The members are references to the window's own pointer members, so build assigns the members
    // themselves.
    struct Page {
        QLabel*& note;
        QLineEdit*& edit;
        QPushButton*& search;
        QPushButton*& web;
        QCheckBox*& hide;
        QTreeWidget*& list;
        QPushButton*& add;
        QPushButton*& info;
        QPushButton*& refresh;
    };
    // names lists the object names in a fixed order: edit, search, web, hide, list, add, info,
    // refresh, note. Both name arrays below follow it.
    const auto build = [](QWidget* page, Page p, const char* names[9], const QStringList& columns, const QList<int>& widths,
                          const QString& infoCaption, const QString& refreshCaption) {
        p.edit = named<QLineEdit>(page, names[0]);
        p.search = named<QPushButton>(page, names[1]);
        p.search->setText(QStringLiteral("Search MAL"));
        p.web = named<QPushButton>(page, names[2]);
        p.web->setText(QStringLiteral("Search MAL (website)"));
        p.hide = named<QCheckBox>(page, names[3]);
        p.hide->setText(QStringLiteral("Hide entries already in my list"));
        p.list = resultList(page, names[4], columns, widths);
        p.add = named<QPushButton>(page, names[5]);
        p.add->setText(QStringLiteral("Add to my list"));
        // Add and Info stay off until MalSearchLVSelectItem turns them on for a selected row.
        p.add->setEnabled(false);
        p.info = named<QPushButton>(page, names[6]);
        p.info->setText(infoCaption);
        p.info->setEnabled(false);
        p.refresh = named<QPushButton>(page, names[7]);
        p.refresh->setText(refreshCaption);
        // The refresh buttons and the note start hidden; ShowSearchNote shows the note when it has
        // text.
        p.refresh->hide();
        p.note = named<QLabel>(page, names[8]);
        p.note->setWordWrap(true);
        p.note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        p.note->hide();
        auto* top = new QHBoxLayout;
        top->addWidget(p.edit, 1);
        top->addWidget(p.search);
        top->addWidget(p.web);
        top->addWidget(p.hide);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(p.add);
        bottom->addWidget(p.info);
        bottom->addWidget(p.refresh);
        bottom->addStretch(1);
        auto* v = new QVBoxLayout(page);
        v->addLayout(top);
        v->addWidget(p.note);
        v->addWidget(p.list, 1);
        v->addLayout(bottom);
    };
    const char* animeNames[9] = {"MALSearchEdit", "ButtonMALSearch", "Button1", "HideMyAnimeEntries",
                                 "MalSearchLV", "SButtonAdd", "SButtonInfo", "SButtonRefresh", "AnimeSearchNote"};
    const char* mangaNames[9] = {"MALMangaSearchEdit", "ButtonMALMangaSearch", "Button3", "HideMyMangaEntries",
                                 "MalMangaSearchLV", "SButtonMangaAdd", "SButtonMangaInfo", "SButtonMangaRefresh",
                                 "MangaSearchNote"};
    build(animePage,
          {AnimeSearchNote, MALSearchEdit, ButtonMALSearch, Button1, HideMyAnimeEntries, MalSearchLV, SButtonAdd,
           SButtonInfo, SButtonRefresh},
          animeNames,
          {"ID", "Synopsys", "img", "Anime Name", "Type", "Eps", "Score", "Season", "Airing", "In your list"},
          {0, 0, 0, 275, 70, 40, 50, 85, 95, 75}, QStringLiteral("Anime Info"), QStringLiteral("Refresh A.List"));
    build(mangaPage,
          {MangaSearchNote, MALMangaSearchEdit, ButtonMALMangaSearch, Button3, HideMyMangaEntries, MalMangaSearchLV,
           SButtonMangaAdd, SButtonMangaInfo, SButtonMangaRefresh},
          mangaNames,
          {"ID", "Synopsys", "img", "Manga Name", "Type", "Chapters", "Volumes", "Score", "Season", "Publishing",
           "In your list"},
          {0, 0, 0, 195, 70, 60, 60, 50, 85, 95, 75}, QStringLiteral("Manga Info"), QStringLiteral("Refresh M.List"));

    APanelContainer = named<QWidget>(this, "APanelContainer");
    APanelImage = named<QLabel>(APanelContainer, "APanelImage");
    APanelImage->setFixedSize(175, 230);
    APanelImageGif = named<QLabel>(APanelContainer, "APanelImageGif");
    APanelImageGif->setText(QStringLiteral("\u231B"));
    APanelImageGif->hide();
    APanelAnimeCaption = named<QLabel>(APanelContainer, "APanelAnimeCaption");
    APanelAnimeCaption->setWordWrap(true);
    APanelAnimeCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    APanelAnimeCaption->setText(NoTitleSelectedText());
    auto* panel = new QHBoxLayout(APanelContainer);
    panel->addWidget(APanelImage);
    panel->addWidget(APanelImageGif);
    panel->addWidget(APanelAnimeCaption, 1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(SearchPageControl, 1);
    main->addWidget(APanelContainer);

    AddAnimePopup = new QMenu(this);
    AddAnimePopup->setObjectName(QStringLiteral("AddAnimePopup"));
    AddMangaPopup = new QMenu(this);
    AddMangaPopup->setObjectName(QStringLiteral("AddMangaPopup"));
    // Each status value is handed on unchanged to AddSelected and its add event; the numbers are
    // the same for anime and manga, for example 3 for On-Hold in both.
    const struct {
        QMenu* menu;
        const char* caption;
        bool manga;
        int status;
    } items[] = {
        {AddAnimePopup, "Add as Watching", false, 1},    {AddAnimePopup, "Add as On-Hold", false, 3},
        {AddAnimePopup, "Add as Plan To Watch", false, 6}, {AddAnimePopup, "Add as Completed", false, 2},
        {AddMangaPopup, "Add as Reading", true, 1},      {AddMangaPopup, "Add as On-Hold", true, 3},
        {AddMangaPopup, "Add as Plan To Read", true, 6}, {AddMangaPopup, "Add as Completed", true, 2},
    };
    for (const auto& it : items) {
        const bool manga = it.manga;
        const int status = it.status;
        // manga and status are copied for each action, so every menu item adds with its own
        // status.
        connect(it.menu->addAction(QLatin1String(it.caption)), &QAction::triggered, this,
                [this, manga, status] { AddSelected(manga, status); });
    }

    connect(ButtonMALSearch, &QPushButton::clicked, this, [this] { ButtonMALSearchClick(); });
    connect(MALSearchEdit, &QLineEdit::returnPressed, this, [this] { ButtonMALSearchClick(); });
    connect(ButtonMALMangaSearch, &QPushButton::clicked, this, [this] { ButtonMALMangaSearchClick(); });
    connect(MALMangaSearchEdit, &QLineEdit::returnPressed, this, [this] { ButtonMALMangaSearchClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(SButtonAdd, &QPushButton::clicked, this, [this] { SButtonAddClick(); });
    connect(SButtonMangaAdd, &QPushButton::clicked, this, [this] { SButtonMangaAddClick(); });
    connect(SButtonInfo, &QPushButton::clicked, this, [this] { SButtonInfoClick(); });
    connect(SButtonMangaInfo, &QPushButton::clicked, this, [this] { SButtonMangaInfoClick(); });
    // The refresh is refused while the main window's status label is showing. Otherwise the button
    // turns off and the refresh request event is sent.
    connect(SButtonRefresh, &QPushButton::clicked, this, [this] {
        if (MainFace.statusLabel && MainFace.statusLabel->isVisible()) {
            Dialogs::message(this, QStringLiteral("Application is busy, please try again"), QStringLiteral("Sorvane"));
            return;
        }
        SButtonRefresh->setEnabled(false);
        SendEventCode(EvAnimeListRefreshRequest, QStringLiteral("MalSearch Refresh"));
    });
    connect(SButtonMangaRefresh, &QPushButton::clicked, this, [this] {
        SButtonMangaRefresh->setEnabled(false);
        SendEventCode(EvMangaListRefreshRequest, QStringLiteral("MalSearch Manga Refresh"));
    });
    for (QTreeWidget* lv : {MalSearchLV, MalMangaSearchLV}) {
        connect(lv, &QTreeWidget::itemSelectionChanged, this, [this, lv] { MalSearchLVSelectItem(lv); });
        // lv is captured, so one pair of handlers serves both tabs.
        connect(lv->header(), &QHeaderView::sectionClicked, this, [this, lv](int c) { MalSearchLVColumnClick(lv, c); });
    }
    // Page 0 is the anime tab; any other page focuses the manga query box.
    connect(SearchPageControl, &QTabWidget::currentChanged, this, [this](int page) {
        (page == 0 ? MALSearchEdit : MALMangaSearchEdit)->setFocus();
    });
    MALSearchEdit->setFocus();
}

TMalSearchWindow::~TMalSearchWindow() {
    // The flag is cleared here as well as in closeEvent, so it ends up false however the window
    // goes.
    SearchWindowCreated = false;
}

void TMalSearchWindow::showEvent(QShowEvent* event) {
    // The window follows the main window's always-on-top state.
    if (MainFace.topMost) SetWindowFlagShown(this, Qt::WindowStaysOnTopHint, MainFace.topMost->AlwaysOnTop());
    QWidget::showEvent(event);
}

void TMalSearchWindow::closeEvent(QCloseEvent* event) {
    SearchWindowCreated = false;
    QWidget::closeEvent(event);
}

// Wheel events that reach the window itself scroll the current tab's list by one page per event.
// The direction comes from the delta's sign, not its size.
void TMalSearchWindow::wheelEvent(QWheelEvent* event) {
    QTreeWidget* lv = SearchPageControl->currentIndex() == 0 ? MalSearchLV : MalMangaSearchLV;
    const int dy = event->angleDelta().y();
    if (dy > 0)
        lv->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (dy < 0)
        lv->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    event->accept();
}

namespace {
// An empty query does nothing. When the guard fails, the results are cleared and the reason goes
// in the tab's note: "title. text." when no plugin is named, otherwise PluginOffText. A search
// that passes turns its button off during the call and back on only if the window still exists.
void searchClick(TMalSearchWindow* w, bool manga) {
    QLineEdit* edit = manga ? w->MALMangaSearchEdit : w->MALSearchEdit;
    if (edit->text().isEmpty()) return;
    // A search that cannot run says why where its results would be.
    const SearchGuardFailure fail = SearchGuard(manga);
    if (!fail.title.isEmpty()) {
        TMalSearchWindow::FillResults(manga ? w->MalMangaSearchLV : w->MalSearchLV, {});
        w->ShowSearchNote(manga, fail.plugin < 0 ? fail.title + QStringLiteral(". ") + fail.text + QLatin1Char('.')
                                                 : PluginOffText(fail.title, Plugins(fail.plugin)));
        return;
    }
    const QPointer<TMalSearchWindow> alive(w);
    QPushButton* button = manga ? w->ButtonMALMangaSearch : w->ButtonMALSearch;
    button->setEnabled(false);
    if (manga)
        SearchMangaOnMal(edit->text(), w->HideMyMangaEntries->isChecked());
    else
        SearchAnimeOnMal(edit->text(), w->HideMyAnimeEntries->isChecked());
    if (alive) button->setEnabled(true);
}
} // namespace

void TMalSearchWindow::ButtonMALSearchClick() {
    searchClick(this, false);
}
void TMalSearchWindow::ButtonMALMangaSearchClick() {
    searchClick(this, true);
}

void TMalSearchWindow::Button1Click() {
    // The query is percent-encoded, so spaces and "&" stay inside the q value.
    OpenURL(webBase() + QStringLiteral("/anime.php?q=") + QString::fromLatin1(QUrl::toPercentEncoding(MALSearchEdit->text())));
}
void TMalSearchWindow::Button3Click() {
    OpenURL(webBase() + QStringLiteral("/manga.php?q=") +
            QString::fromLatin1(QUrl::toPercentEncoding(MALMangaSearchEdit->text())));
}

// The window is found through the list's top-level window, so a list outside a TMalSearchWindow is
// only filled. An empty rows list just clears the list and the panel.
void TMalSearchWindow::FillResults(QTreeWidget* list, const QList<QStringList>& rows) {
    list->clear();
    // A new result shows no earlier title's synopsis or cover.
    if (auto* w = dynamic_cast<TMalSearchWindow*>(list->window())) {
        w->APanelImage->clear();
        w->APanelAnimeCaption->setText(NoTitleSelectedText());
    }
    const QBrush notInList(fromColorRef(NotInListColor));
    for (const QStringList& row : rows) {
        auto* item = new QTreeWidgetItem(list, row);
        if (row.last() == QLatin1String("no"))
            for (int c = 0; c < row.size(); ++c)
                item->setBackground(c, notInList);
    }
}

void TMalSearchWindow::ShowSearchNote(bool manga, const QString& text) {
    QLabel* note = manga ? MangaSearchNote : AnimeSearchNote;
    note->setText(text);
    // Empty text hides the note, so passing an empty string is how a note is removed.
    note->setVisible(!text.isEmpty());
}

// The query is trimmed for display. For example, query " abc " with 2 hidden gives: No titles
// found for "abc" that are not in your list (2 in your list are hidden: untick ... to see them).
QString TMalSearchWindow::NothingFoundText(const QString& query, int hiddenInList) {
    const QString found = QStringLiteral("No titles found for \"%1\"").arg(query.trimmed());
    if (hiddenInList <= 0) return found + QLatin1Char('.');
    return found + QStringLiteral(" that are not in your list (%1 in your list are hidden: untick \"Hide entries "
                                  "already in my list\" to see them).")
                       .arg(hiddenInList);
}

// Every column's text is read, hidden ones included, so the id, synopsis and image survive a sort
// and refill.
QList<QStringList> TMalSearchWindow::RowsOf(const QTreeWidget* list) {
    QList<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row << item->text(c);
        rows << row;
    }
    return rows;
}

// Sorting rebuilds the list through FillResults, which also resets the cover panel and drops the
// selection.
void TMalSearchWindow::MalSearchLVColumnClick(QTreeWidget* list, int column) {
    QList<QStringList> rows = RowsOf(list);
    if (rows.size() < 2) return;
    if (column != 5) SearchSortColumn = column;
    SortSearchRows(rows, column);
    FillResults(list, rows);
}

void TMalSearchWindow::MalSearchLVSelectItem(QTreeWidget* list) {
    const bool manga = list == MalMangaSearchLV;
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected() || ShuttingDown) return;
    // The column count tells the two layouts apart: 11 for manga, 10 for anime. Any other count
    // stops here.
    if (list->columnCount() != (manga ? 11 : 10)) return;
    QPushButton* add = manga ? SButtonMangaAdd : SButtonAdd;
    QPushButton* info = manga ? SButtonMangaInfo : SButtonInfo;
    add->setEnabled(true);
    info->setEnabled(true);
    const QString id = item->text(0);
    const QString img = item->text(2);
    const QString synopsis = item->text(1);
    // A title already in the list, with a last column of "yes", keeps Add off while Info stays on.
    if (item->text(list->columnCount() - 1) == QLatin1String("yes")) add->setEnabled(false);
    // The synopsis and cover are this title's, never the one selected before.
    APanelAnimeCaption->setText(synopsis);
    APanelImage->clear();
    // The id becomes part of the cover file name, so a non-numeric id loads no cover.
    if (!IsNumeric(id)) return;
    const QString name = RemotePictureName(img);
    // An empty name from RemotePictureName means there is no cover to show or fetch.
    if (name.isEmpty()) return;
    const QString folder = DataRoot + (manga ? QStringLiteral("MangaPics/") : QStringLiteral("AnimePics/"));
    // The cover path is the folder, then id, "_", name and "_NP.jpg"; for example, id 20 and name
    // x give AnimePics/20_x_NP.jpg under DataRoot. A file already on disk is shown at once.
    const QString cover = folder + id + QLatin1Char('_') + name + QStringLiteral("_NP.jpg");
    if (QFileInfo::exists(cover)) {
        APanelImage->setPixmap(QPixmap(cover));
    } else {
        APanelImage->clear();
        APanelImageGif->show();
        const QPointer<TMalSearchWindow> alive(this);
        LoadRemotePicture(folder, img, id);
        if (!alive) return; // closed while the cover downloaded
        // The same path is checked again after LoadRemotePicture. If no file is there, the image
        // stays empty, and the waiting mark is hidden either way.
        if (QFileInfo::exists(cover)) APanelImage->setPixmap(QPixmap(cover));
        APanelImageGif->hide();
    }
    APanelAnimeCaption->setText(synopsis);
}

void TMalSearchWindow::SButtonAddClick() {
    // Adding is refused while the main window's status label is showing.
    if (MainFace.statusLabel && MainFace.statusLabel->isVisible()) {
        Dialogs::message(this, QStringLiteral("Application is busy, please try again"), QStringLiteral("Sorvane"));
        return;
    }
    AddAnimePopup->popup(QCursor::pos());
}

void TMalSearchWindow::SButtonMangaAddClick() {
    if (MainFace.statusLabel && MainFace.statusLabel->isVisible()) {
        Dialogs::message(this, QStringLiteral("Application is busy, please try again"), QStringLiteral("Sorvane"));
        return;
    }
    AddMangaPopup->popup(QCursor::pos());
}

// The event carries the id and the menu's status. For anime it also carries the count from column
// 5 ("?" becomes 0) and the type text from column 4; manga sends neither.
void TMalSearchWindow::AddSelected(bool manga, int status) {
    QTreeWidget* list = manga ? MalMangaSearchLV : MalSearchLV;
    QTreeWidgetItem* item = list->currentItem();
    if (!item) return;
    const QString id = item->text(0);
    // The id travels as a number into the request's address: nothing else is sent.
    if (!IsNumeric(id)) return;
    const int animeId = strToIntDef(id, 0);
    const QString title = item->text(3);
    // The guard watches the list rather than the item, since QTreeWidgetItem is not a QObject. The
    // list dies with the window.
    const QPointer<QTreeWidget> alive(list);
    if (manga)
        SendEvent(EvAddMangaRequest, animeId, status, 0, title, QString(), QString(), QStringLiteral("MalSearch Add Manga"));
    else
        SendEvent(EvAddAnimeRequest, animeId, status, numberOf(item->text(5)), title, item->text(4), QString(),
                  QStringLiteral("MalSearch Add Anime"));
    // The row goes at once, whether or not the service accepts the add - unless the window
    // closed, or the list was refilled, while the request ran.
    if (alive && alive->indexOfTopLevelItem(item) >= 0) delete item;
}

void TMalSearchWindow::SButtonInfoClick() {
    const QTreeWidgetItem* item = MalSearchLV->currentItem();
    // Opens the title's page only for a numeric id; with no current item nothing happens.
    if (item && IsNumeric(item->text(0))) OpenURL(webBase() + QStringLiteral("/anime/") + item->text(0));
}

void TMalSearchWindow::SButtonMangaInfoClick() {
    const QTreeWidgetItem* item = MalMangaSearchLV->currentItem();
    if (item && IsNumeric(item->text(0))) OpenURL(webBase() + QStringLiteral("/manga/") + item->text(0));
}

// Reuses the single window and creates it only when the QPointer is null. showNormal restores a
// minimized window. Page 2 selects the manga tab, and any other value selects the anime tab.
void ShowSearchWindow(int Page) {
    if (!MalSearchWindow) {
        MalSearchWindow = new TMalSearchWindow(MainFace.window);
        SearchWindowCreated = true;
    }
    TMalSearchWindow* w = MalSearchWindow;
    w->showNormal();
    w->raise();
    w->activateWindow();
    w->SearchPageControl->setCurrentIndex(Page == 2 ? 1 : 0);
}
