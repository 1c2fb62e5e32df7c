#include "ui/MangaPanels.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/RemotePicture.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginMangaList.h"
#include "ui/AnimePanels.h"
#include "ui/BarMenus.h"

QPointer<TMangaPanels> MangaPanelsPage;
QString MangaInfoPanelID = QStringLiteral("0");

const char* const MangaScoreCaptions[11] = {"Not Scored", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
const MangaStatusItem MangaStatusItems[8] = {{"Reading", 1},          {"On-Hold", 3},
                                             {"Plan to Read", 6},     {"Completed", 2},
                                             {"Dropped", 4},          {"* Set Re-Reading", 9},
                                             {"* Unset Re-Read", 10}, {"* Delete", 0}};

int MangaStatusIndexOf(int status)
{
    for (int i = 0; i < 5; ++i)
        if (MangaStatusItems[i].status == status)
            return i;
    return -1;
}

namespace {

const TMangaList* entries() { return PlgMangaListLoaded && PlgMangaList ? &PlgMangaList->CurrentMangas : nullptr; }

TManga* entryOf(int id)
{
    if (const auto* list = entries())
        for (const auto& m : *list)
            if (m->manga_mangadb_id == id)
                return m.get();
    return nullptr;
}

TManga* shownEntry(const TMangaPanels* p) { return entryOf(p->MPanelContainerTag); }

void send(int ev, int v1, int v2, int v3, const QString& st1, const QString& label)
{
    SendEvent(ev, v1, v2, v3, st1, QString(), QString(), label);
}

void openWebPage(const QUrl& url) { OpenURL(url.toString(QUrl::FullyEncoded)); }

bool tabIncluded(int tab)
{
    switch (tab) {
    case 0: return PlgOpt_MangaList_IncludeCurrent;
    case 1: return PlgOpt_MangaList_IncludeOnHold;
    case 2: return PlgOpt_MangaList_IncludePlanToRead;
    case 3: return PlgOpt_MangaList_IncludeComplete;
    case 4: return PlgOpt_MangaList_IncludeDropped;
    default: return false;
    }
}

void applyTabVisibility(TMangaPanels* p)
{
    const QSignalBlocker block(p->MangaTabs);
    for (int tab = 0; tab < 5; ++tab)
        p->MangaTabs->setTabVisible(tab, tabIncluded(tab));
}

void applyGradient(TMangaPanels* p)
{
    const QString from = fromColorRef(Opt_Visual_DisableGradients ? 0x808080 : 0xE1D7D0).name();
    const QString to = Opt_Visual_DisableGradients ? fromColorRef(0x808080).name() : QStringLiteral("#ffffff");
    SetStyleSheetIfChanged(
        p->MPanelContainer,
        QStringLiteral("QFrame#MPanelContainer { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
                       "stop:1 %2); }")
            .arg(from, to));
}

template <class W>
W* named(const char* name, QWidget* parent)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* button(const char* name, const char* caption, QWidget* parent)
{
    auto* b = named<QPushButton>(name, parent);
    b->setText(QString::fromUtf8(caption));
    return b;
}

QCheckBox* check(const char* name, const char* caption, QWidget* parent, bool checked = true)
{
    auto* c = named<QCheckBox>(name, parent);
    c->setText(QString::fromUtf8(caption));
    c->setChecked(checked);
    return c;
}

// An offline edit: a number sent as a result event without any call to the service.
void offlineEdit(const QString& title, const QString& prompt, int ev, int id, const char* label)
{
    QString text;
    if (!Dialogs::prompt(title, prompt, text))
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
    setObjectName(QStringLiteral("MangaPanels"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto* filters = new QWidget(this);
    left->addWidget(filters);
    buildFilters(filters);

    MangaTabs = named<QTabWidget>("MangaTabs", this);
    left->addWidget(MangaTabs, 1);
    const struct {
        QWidget** page;
        const char* name;
        const char* caption;
    } pages[] = {{&MTabCurrent, "MTabCurrent", "Current [0]"},
                 {&MTabOnHold, "MTabOnHold", "On-Hold [0]"},
                 {&MTabPlanToRead, "MTabPlanToRead", "Plan To Read [0]"},
                 {&MTabCompleted, "MTabCompleted", "Completed [0]"},
                 {&MTabDropped, "MTabDropped", "Dropped [0]"}};
    for (const auto& pg : pages) {
        *pg.page = named<QWidget>(pg.name, MangaTabs);
        auto* l = new QVBoxLayout(*pg.page);
        l->setContentsMargins(0, 0, 0, 0);
        MangaTabs->addTab(*pg.page, QString::fromLatin1(pg.caption));
    }

    MangaListView = named<QTreeView>("MangaListView", MTabCurrent);
    MangaListModel = new TMangaListModel(this);
    MangaListPainter = new TListRowsDelegate(this);
    MangaListView->setModel(MangaListModel);
    MangaListView->setItemDelegate(MangaListPainter);
    MangaListView->setRootIsDecorated(false);
    MangaListView->setUniformRowHeights(true);
    MangaListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    MangaListView->setSelectionMode(QAbstractItemView::SingleSelection);
    MangaListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MangaListView->header()->setMinimumSectionSize(1);
    MangaListView->header()->setSectionsClickable(true);
    const int widths[MColCount] = {1, 180, 60, 55, 60, 39, 80, 1};
    for (int c = 0; c < MColCount; ++c)
        MangaListView->setColumnWidth(c, widths[c]);
    MTabCurrent->layout()->addWidget(MangaListView);
    MangaListView->viewport()->installEventFilter(this);
    connect(MangaListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (ShuttingDown || !current.isValid())
                    return;
                const int id = current.data(TListRowsModel::IdRole).toInt();
                if (id != MPanelContainerTag)
                    SelectMangaInfo(id);
            });
    connect(MangaListView->header(), &QHeaderView::sectionClicked, this, [this](int c) { MangaListHeaderClick(c); });

    buildInfoPanel();
    outer->addWidget(MPanelContainer);
    buildPanelMenu();
    applyTabVisibility(this);
    connect(MangaTabs, &QTabWidget::currentChanged, this, [this](int i) { MangaTabsChange(i); });
}

void TMangaPanels::buildFilters(QWidget* host)
{
    auto* v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    MFiltersIncludeText = named<QLineEdit>("MFiltersIncludeText", host);
    MFiltersIncludeText->setToolTip(QStringLiteral("Filter by Manga name or Tags"));
    MFiltersIncludeText->setPlaceholderText(QStringLiteral("Filter by Manga name or Tags"));
    // The edit's right button: the clear image while it holds text, nothing when empty.
    MFiltersIncludeText->setClearButtonEnabled(true);
    v->addWidget(MFiltersIncludeText);

    MCategoryPanelGroup2 = named<QWidget>("MCategoryPanelGroup2", host);
    auto* group = new QVBoxLayout(MCategoryPanelGroup2);
    group->setContentsMargins(0, 0, 0, 0);
    MCategoryPanel1 = named<QToolButton>("MCategoryPanel1", MCategoryPanelGroup2);
    MCategoryPanel1->setText(QStringLiteral("Advanced Filters"));
    MCategoryPanel1->setCheckable(true);
    MCategoryPanel1->setChecked(true);
    group->addWidget(MCategoryPanel1);
    MCategoryPanelBody = new QWidget(MCategoryPanelGroup2);
    group->addWidget(MCategoryPanelBody);
    auto* grid = new QGridLayout(MCategoryPanelBody);
    grid->setContentsMargins(2, 0, 2, 0);
    MFiltersAiring = check("MFiltersAiring", "Publishing", MCategoryPanelBody);
    MFiltersFinished = check("MFiltersFinished", "Finished", MCategoryPanelBody);
    MFiltersNotAired = check("MFiltersNotAired", "Not Published", MCategoryPanelBody);
    MFiltersTypeManga = check("MFiltersTypeManga", "Manga", MCategoryPanelBody);
    MFiltersTypeNovel = check("MFiltersTypeNovel", "Novel", MCategoryPanelBody);
    MFiltersTypeOneShot = check("MFiltersTypeOneShot", "One Shot", MCategoryPanelBody);
    MFiltersTypeDoujin = check("MFiltersTypeDoujin", "Doujin", MCategoryPanelBody);
    // Each type box carries the caption of the type it filters (5 Manhwa, 6 Manhua).
    MFiltersTypeManhwa = check("MFiltersTypeManhwa", "Manhwa", MCategoryPanelBody);
    MFiltersTypeManhua = check("MFiltersTypeManhua", "Manhua", MCategoryPanelBody);
    MFiltersTypeOEL = check("MFiltersTypeOEL", "OEL", MCategoryPanelBody);
    MJvLabel4 = named<QLabel>("MJvLabel4", MCategoryPanelBody);
    MJvLabel4->setText(QStringLiteral("Publishing Dates"));
    MJvLabel4->setCursor(Qt::PointingHandCursor);
    MJvLabel4->installEventFilter(this);
    MFiltersDates = check("MFiltersDates", "", MCategoryPanelBody, false);
    MFiltersDateStarted = named<QRadioButton>("MFiltersDateStarted", MCategoryPanelBody);
    MFiltersDateStarted->setText(QStringLiteral("Started publishing in.."));
    MFiltersDateStarted->setChecked(true);
    MFiltersDateBetween = named<QRadioButton>("MFiltersDateBetween", MCategoryPanelBody);
    MFiltersDateBetween->setText(QStringLiteral("Published between.."));
    MFiltersDateStart = named<QDateEdit>("MFiltersDateStart", MCategoryPanelBody);
    MFiltersDateEnd = named<QDateEdit>("MFiltersDateEnd", MCategoryPanelBody);
    for (QDateEdit* d : {MFiltersDateStart, MFiltersDateEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    // The "from" date stays within 1950 .. 2050; the "to" date keeps the editor's own range.
    MFiltersDateStart->setDateRange(QDate(1950, 1, 1), QDate(2050, 12, 31));
    MFiltersNotScored = check("MFiltersNotScored", "Not Scored", MCategoryPanelBody, false);
    MFiltersNotStarted = check("MFiltersNotStarted", "Not Started", MCategoryPanelBody, false);
    MFiltersOnlyNewEps = check("MFiltersOnlyNewEps", "New Chapters", MCategoryPanelBody, false);
    MFiltersOnlyAllEps = check("MFiltersOnlyAllEps", "All Chapters", MCategoryPanelBody, false);
    const QList<QWidget*> cells = {MFiltersAiring,     MFiltersFinished,    MFiltersNotAired,   MFiltersNotScored,
                                   MFiltersTypeManga,  MFiltersTypeNovel,   MFiltersTypeOneShot, MFiltersNotStarted,
                                   MFiltersTypeDoujin, MFiltersTypeManhwa,  MFiltersTypeManhua, MFiltersTypeOEL,
                                   MFiltersDates,      MJvLabel4,           MFiltersDateStarted, MFiltersDateBetween,
                                   MFiltersDateStart,  MFiltersDateEnd,     MFiltersOnlyNewEps, MFiltersOnlyAllEps};
    for (int i = 0; i < cells.size(); ++i)
        grid->addWidget(cells[i], i / 4, i % 4);
    v->addWidget(MCategoryPanelGroup2);
    MCategoryPanelGroup2->setFixedHeight(138);

    // Every filter control renders the list again.
    for (QCheckBox* c : {MFiltersAiring, MFiltersFinished, MFiltersNotAired, MFiltersTypeManga, MFiltersTypeNovel,
                         MFiltersTypeOneShot, MFiltersTypeDoujin, MFiltersTypeManhwa, MFiltersTypeManhua,
                         MFiltersTypeOEL, MFiltersDates, MFiltersNotScored, MFiltersNotStarted, MFiltersOnlyNewEps,
                         MFiltersOnlyAllEps})
        connect(c, &QCheckBox::toggled, this, [] { RenderMangaList(); });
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
    MPanelContainer = named<QFrame>("MPanelContainer", this);
    MPanelContainer->setFixedWidth(240);
    MPanelContainer->hide();
    auto* v = new QVBoxLayout(MPanelContainer);
    MPanelImage = named<QLabel>("MPanelImage", MPanelContainer);
    MPanelImage->setFixedSize(225, 320);
    MPanelImage->setAlignment(Qt::AlignCenter);
    MPanelImageGif = named<QLabel>("MPanelImageGif", MPanelContainer);
    MPanelImageGif->hide();
    MPanelMangaCaption = named<QLabel>("MPanelMangaCaption", MPanelContainer);
    MPanelMangaCaption->setWordWrap(true);
    MPanelMangaCaption->setCursor(Qt::PointingHandCursor);
    MPanelMangaCaption->setToolTip(QStringLiteral("Left-Click for Manga Info\r\nRight-Click for Manga Forum"));
    MPanelMangaCaption->installEventFilter(this);
    v->addWidget(MPanelImage);
    v->addWidget(MPanelImageGif);
    v->addWidget(MPanelMangaCaption);

    auto countRow = [&](QProgressBar*& bar, const char* barName, QLineEdit*& edit, const char* editName, QLabel*& last,
                        const char* lastName, QPushButton*& back, const char* backName, QPushButton*& plus,
                        const char* plusName, QPushButton*& update, const char* updateName) {
        bar = named<QProgressBar>(barName, MPanelContainer);
        bar->setTextVisible(false);
        bar->setFixedHeight(12);
        bar->installEventFilter(this);
        v->addWidget(bar);
        auto* row = new QHBoxLayout;
        back = button(backName, "-", MPanelContainer);
        edit = named<QLineEdit>(editName, MPanelContainer);
        edit->setMaximumWidth(50);
        last = named<QLabel>(lastName, MPanelContainer);
        plus = button(plusName, "+", MPanelContainer);
        update = button(updateName, "Update", MPanelContainer);
        for (QWidget* w : std::initializer_list<QWidget*> {back, edit, last, plus, update})
            row->addWidget(w);
        v->addLayout(row);
    };
    countRow(MPanelChpsControl, "MPanelChpsControl", MPanelEp, "MPanelEp", MPanelChLast, "MPanelChLast", MPanelChpBack,
             "MPanelChpBack", MPanelChpPlus, "MPanelChpPlus", MPanelUpdateChpButton, "MPanelUpdateChpButton");
    countRow(MPanelVolsControl, "MPanelVolsControl", MPanelVol, "MPanelVol", MPanelVolLast, "MPanelVolLast",
             MPanelVolBack, "MPanelVolBack", MPanelVolPlus, "MPanelVolPlus", MPanelUpdateVolButton,
             "MPanelUpdateVolButton");

    MPanelScore = named<QComboBox>("MPanelScore", MPanelContainer);
    for (const char* c : MangaScoreCaptions)
        MPanelScore->addItem(QString::fromLatin1(c));
    MPanelStatus = named<QComboBox>("MPanelStatus", MPanelContainer);
    for (const MangaStatusItem& s : MangaStatusItems)
        MPanelStatus->addItem(QString::fromLatin1(s.caption));
    v->addWidget(MPanelScore);
    v->addWidget(MPanelStatus);

    auto* buttons = new QGridLayout;
    MPanelMenuButton = button("MPanelMenuButton", "Menu", MPanelContainer);
    MPanelButtonOpenFolder = button("MPanelButtonOpenFolder", "Open Folder", MPanelContainer);
    JvSpeedButton1 = button("JvSpeedButton1", "Search in TokyoTosho", MPanelContainer);
    MPanelButtonAInfo = button("MPanelButtonAInfo", "Manga info in Mal", MPanelContainer);
    MNImgButton1 = button("MNImgButton1", "Collapse", MPanelContainer);
    MPanelButtonPlayNext = button("MPanelButtonPlayNext", "Next", MPanelContainer);
    MPanelButtonPlayNext->hide(); // it has no command on the manga page
    int cell = 0;
    for (QWidget* w : std::initializer_list<QWidget*> {MPanelMenuButton, MPanelButtonOpenFolder, JvSpeedButton1,
                                                       MPanelButtonAInfo, MNImgButton1})
        buttons->addWidget(w, cell / 2, cell % 2), ++cell;
    v->addLayout(buttons);
    v->addStretch(1);

    connect(MPanelEp, &QLineEdit::returnPressed, this, [this] { MPanelEpKeyEnter(); });
    connect(MPanelUpdateChpButton, &QPushButton::clicked, this, [this] { MPanelEpKeyEnter(); });
    connect(MPanelEp, &QLineEdit::textEdited, this, [this] { MPanelUpdateChpButton->setEnabled(true); });
    connect(MPanelVol, &QLineEdit::returnPressed, this, [this] { MPanelVolKeyEnter(); });
    connect(MPanelUpdateVolButton, &QPushButton::clicked, this, [this] { MPanelVolKeyEnter(); });
    connect(MPanelVol, &QLineEdit::textEdited, this, [this] { MPanelUpdateVolButton->setEnabled(true); });
    connect(MPanelChpBack, &QPushButton::clicked, this, [this] { MPanelChpBackClick(); });
    connect(MPanelChpPlus, &QPushButton::clicked, this, [this] { MPanelChpPlusClick(); });
    connect(MPanelVolBack, &QPushButton::clicked, this, [this] { MPanelVolBackClick(); });
    connect(MPanelVolPlus, &QPushButton::clicked, this, [this] { MPanelVolPlusClick(); });
    // Only the user's choice sends a request; filling the panel changes the boxes silently.
    connect(MPanelScore, &QComboBox::activated, this, [this](int i) { MPanelScoreSelect(i); });
    connect(MPanelStatus, &QComboBox::activated, this, [this](int i) { MPanelStatusSelect(i); });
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
    MPanelMenu = named<QMenu>("MPanelMenu", this);
    MPanelMenu->setTitle(QStringLiteral("Manga Panel"));
    auto add = [this](const char* name, const char* caption) {
        QAction* a = MPanelMenu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    MangaForuminMAL1 = add("MangaForuminMAL1", "Manga Forum in MAL");
    EditMangainMAL1 = add("EditMangainMAL1", "Edit Manga in MAL");
    MPanelMenu->addSeparator();
    OfflineEditChapter1 = add("OfflineEditChapter1", "Offline: Edit Chapter");
    OfflineEditVolume1 = add("OfflineEditVolume1", "Offline: Edit Volume");
    OfflineEditChapter1->setEnabled(false);
    OfflineEditVolume1->setEnabled(false);
    connect(MangaForuminMAL1, &QAction::triggered, this, [this] {
        openWebPage(ListServiceLink(QStringLiteral("/forum/?mangaid=%1&referer=sorvane").arg(MPanelContainerTag)));
    });
    connect(EditMangainMAL1, &QAction::triggered, this, [this] {
        openWebPage(
            ListServiceLink(QStringLiteral("/editlist.php?type=manga&id=%1&referer=sorvane").arg(MPanelContainerTag)));
    });
    connect(OfflineEditChapter1, &QAction::triggered, this, [this] { OfflineEditChapterClick(); });
    connect(OfflineEditVolume1, &QAction::triggered, this, [this] { OfflineEditVolumeClick(); });
    MakeBarMenu(MPanelMenu, QStringLiteral("Manga Panel"));
}

MangaFilterState TMangaPanels::FilterState() const
{
    MangaFilterState f;
    f.Publishing = MFiltersAiring->isChecked();
    f.Finished = MFiltersFinished->isChecked();
    f.NotPublished = MFiltersNotAired->isChecked();
    f.TypeManga = MFiltersTypeManga->isChecked();
    f.TypeNovel = MFiltersTypeNovel->isChecked();
    f.TypeOneShot = MFiltersTypeOneShot->isChecked();
    f.TypeDoujin = MFiltersTypeDoujin->isChecked();
    f.TypeManhwa = MFiltersTypeManhwa->isChecked();
    f.TypeManhua = MFiltersTypeManhua->isChecked();
    f.TypeOEL = MFiltersTypeOEL->isChecked();
    f.IncludeText = MFiltersIncludeText->text();
    f.NotScored = MFiltersNotScored->isChecked();
    f.NotStarted = MFiltersNotStarted->isChecked();
    f.Dates = MFiltersDates->isChecked();
    f.DateStart = MFiltersDateStart->date();
    f.DateEnd = MFiltersDateEnd->date();
    return f;
}

bool TMangaPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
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
        if (watched == MangaListView->viewport() && me->button() == Qt::LeftButton) {
            const QModelIndex under = MangaListView->indexAt(me->position().toPoint());
            if (under.isValid() && !ShuttingDown)
                SelectMangaInfo(under.data(TListRowsModel::IdRole).toInt());
        }
    } else if (event->type() == QEvent::MouseMove && (watched == MPanelChpsControl || watched == MPanelVolsControl)) {
        auto* me = static_cast<QMouseEvent*>(event);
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

void TMangaPanels::MangaTabsChange(int index)
{
    if (index < 0 || index > 4)
        return;
    MangaTabs->widget(index)->layout()->addWidget(MangaListView);
    MangaListView->show();
    RenderMangaList();
}

void TMangaPanels::MangaListHeaderClick(int column)
{
    std::vector<MangaRow> rows = MangaListModel->rows();
    if (rows.size() < 2)
        return;
    const int current = MPanelContainerTag;
    SortMangaRows(rows, column);
    MangaListModel->setRows(std::move(rows));
    const int row = MangaListModel->rowOfId(current);
    if (row >= 0) {
        const QSignalBlocker block(MangaListView->selectionModel());
        MangaListView->setCurrentIndex(MangaListModel->index(row, MColName));
    }
}

void TMangaPanels::sendCount(int ev, int value, const char* label)
{
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    send(ev, m->manga_mangadb_id, m->my_id, value, m->manga_title, QString::fromLatin1(label));
}

void TMangaPanels::MPanelEpKeyEnter()
{
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    const int ch = ParseEpisodeInput(MPanelEp->text(), m->manga_chapters, m->data_UnknownChaps);
    if (ch < 0)
        return;
    MPanelUpdateChpButton->setEnabled(false);
    MPanelEp->setEnabled(false);
    sendCount(EvUpdateChapterRequest, ch, "Plug MPanels Req Update Chapter");
}

void TMangaPanels::MPanelVolKeyEnter()
{
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    const int vol = ParseEpisodeInput(MPanelVol->text(), m->manga_volumes, m->data_UnknownVols);
    if (vol < 0)
        return;
    MPanelUpdateVolButton->setEnabled(false);
    MPanelVol->setEnabled(false);
    sendCount(EvUpdateVolumeRequest, vol, "Plug MPanels Req Update Vol");
}

void TMangaPanels::MPanelChpBackClick()
{
    const TManga* m = shownEntry(this);
    if (!m || m->my_read_chapters < 1)
        return;
    MPanelChpBack->setEnabled(false);
    sendCount(EvUpdateChapterRequest, m->my_read_chapters - 1, "Plug MPanels Req Update Chapter");
}

void TMangaPanels::MPanelChpPlusClick()
{
    const TManga* m = shownEntry(this);
    if (!m || (m->my_read_chapters >= m->manga_chapters && !m->data_UnknownChaps))
        return;
    MPanelChpPlus->setEnabled(false);
    sendCount(EvUpdateChapterRequest, m->my_read_chapters + 1, "Plug MPanels Req Update Chapter");
}

void TMangaPanels::MPanelVolBackClick()
{
    const TManga* m = shownEntry(this);
    if (!m || m->my_read_volumes < 1)
        return;
    MPanelVolBack->setEnabled(false);
    sendCount(EvUpdateVolumeRequest, m->my_read_volumes - 1, "Plug MPanels Req Update Vol");
}

void TMangaPanels::MPanelVolPlusClick()
{
    const TManga* m = shownEntry(this);
    if (!m || (m->my_read_volumes >= m->manga_volumes && !m->data_UnknownVols))
        return;
    MPanelVolPlus->setEnabled(false);
    sendCount(EvUpdateVolumeRequest, m->my_read_volumes + 1, "Plug MPanels Req Update Vol");
}

void TMangaPanels::MPanelChpsControlDrag(int x)
{
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    const int maximum = MPanelChpsControl->maximum();
    const int pos = EpisodeBarDragPosition(x, MPanelChpsControl->width(), maximum, m->data_UnknownChaps);
    if (pos < 0) {
        MPanelChpsControl->setValue(maximum);
        return;
    }
    MPanelChpsControl->setValue(std::min(pos, maximum));
    MPanelEp->setText(QString::number(pos));
    MPanelUpdateChpButton->setEnabled(true);
}

void TMangaPanels::MPanelVolsControlDrag(int x)
{
    const TManga* m = shownEntry(this);
    if (!m)
        return;
    const int maximum = MPanelVolsControl->maximum();
    const int pos = EpisodeBarDragPosition(x, MPanelVolsControl->width(), maximum, m->data_UnknownVols);
    if (pos < 0) {
        MPanelVolsControl->setValue(maximum);
        return;
    }
    MPanelVolsControl->setValue(std::min(pos, maximum));
    MPanelVol->setText(QString::number(pos));
    MPanelUpdateVolButton->setEnabled(true);
}

void TMangaPanels::MPanelScoreSelect(int index)
{
    if (index >= 0)
        sendCount(EvUpdateMangaScoreRequest, index, "Plug MPanels Req Update Score");
}

void TMangaPanels::MPanelStatusSelect(int index)
{
    const TManga* m = shownEntry(this);
    if (!m || index < 0 || index > 7)
        return;
    if (index == 7) {
        // One arrow key on the focused box lands here: ask before the entry leaves the list.
        const int id = m->manga_mangadb_id;
        const int shown = MangaStatusIndexOf(m->my_status);
        const int answer =
            Dialogs::message(QStringLiteral("Delete \"%1\" from your manga list?").arg(m->manga_title),
                             QStringLiteral("Delete Manga"), Dialogs::YesNo, Dialogs::IconQuestion);
        if (answer != Dialogs::IdYes) {
            MPanelStatus->setCurrentIndex(shown);
            return;
        }
        send(EvDeleteMangaRequest, id, 0, 0, QString(), QStringLiteral("Main Delete Manga"));
        return;
    }
    sendCount(EvUpdateMangaStatusRequest, MangaStatusItems[index].status, "Plug MPanels Req Update Status");
}

void TMangaPanels::MPanelButtonOpenFolderClick()
{
    const QString folder = PlgMangaList ? PlgMangaList->MangaInfobyID_MangaFolder(MPanelContainerTag) : QString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        OpenFolderInExplorer(folder);
    else
        Dialogs::message(QStringLiteral("Directory doesn't exist: ") + folder, QCoreApplication::applicationName());
}

void TMangaPanels::JvSpeedButton1Click()
{
    if (const TManga* m = shownEntry(this))
        openWebPage(TorrentSearchUrl(m->manga_title, 3));
}

void TMangaPanels::MPanelButtonAInfoClick()
{
    openWebPage(ListServiceLink(QStringLiteral("/manga.php?id=%1&referer=sorvane").arg(MPanelContainerTag)));
}

void TMangaPanels::MCategoryPanelToggle(bool expanded)
{
    MCategoryPanelBody->setVisible(expanded);
    MCategoryPanelGroup2->setFixedHeight(expanded ? 138 : 25);
}

void TMangaPanels::OfflineEditChapterClick()
{
    offlineEdit(QStringLiteral("Offline Edit: Chapter (will not sync when api returns)"),
                QStringLiteral("Enter new chapter number"), EvChapterUpdated, MPanelContainerTag,
                "Offline Edit Chapter");
}

void TMangaPanels::OfflineEditVolumeClick()
{
    offlineEdit(QStringLiteral("Offline Edit: Volume (will not sync when api returns)"),
                QStringLiteral("Enter new volume number"), EvVolumeUpdated, MPanelContainerTag,
                "Offline Edit Volume");
}

// ---------------------------------------------------------------------------------------------
// The window plug-in

bool IsMangaFilteredOut(const TManga& m)
{
    if (!MangaPanelsPage)
        return false;
    return IsMangaFilteredOut(m, MangaPanelsPage->FilterState());
}

void MangaPanelsLoad()
{
    if (!MangaPanelsPage)
        MangaPanelsPage = new TMangaPanels();
    TMangaPanels* p = MangaPanelsPage;
    MangaInfoPanelID = QStringLiteral("0");
    applyGradient(p);
    applyTabVisibility(p);
    if (p->parentWidget())
        p->show();
    MangaPanelsLoaded = 1;
    SendPluginSignal(SigPluginLoaded, PlugMangaPanels);
    if (IsLoggedIn() && IsPluginLoaded(PlugMangaList) && entries() && !entries()->empty())
        MangaPanelsPluginEvent(EvMangaListParsed, 0, 0, 0, QString(), QString(), QString());
}

void MangaPanelsUnload()
{
    TMangaPanels* p = MangaPanelsPage;
    if (p)
        p->hide();
    if (Busy)
        return;
    MangaPanelsLoaded = 0;
    if (p) {
        p->MangaListModel->clear();
        p->MPanelContainer->hide();
    }
    SendPluginSignal(SigPluginUnloaded, PlugMangaPanels);
}

void MangaPanelsPluginEvent(int ev, int v1, int v2, int, const QString&, const QString&, const QString&)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p)
        return;
    switch (ev) {
    case EvMangaListParsed:
        if (IsOnline() && p->MPanelImageTag == 1)
            RefreshMangaInfoPanel();
        if (p->MangaListModel->rowCount() == 0 || v1 == 1)
            RenderMangaList();
        if (PlgOpt_MangaList_LastViewed > 0 && p->MPanelContainerTag < 1)
            SelectMangaInList(PlgOpt_MangaList_LastViewed);
        break;
    case EvVolumeUpdated:
    case EvChapterUpdated:
    case EvMangaScoreUpdated:
    case EvMangaStatusUpdated:
    case EvMangaStartDateUpdated:
    case EvMangaFinishDateUpdated:
    case EvMangaTagsUpdated:
    case EvMangaUpdateFailed:
        SelectMangaInList(v1);
        RefreshMangaInfoPanel();
        break;
    case EvMangaRemoved:
        if (v1 == p->MPanelContainerTag)
            p->MPanelContainer->setEnabled(false);
        RenderMangaList();
        break;
    case EvSettingsSaved:
        applyGradient(p);
        break;
    case EvMainWindowWheel: {
        if (!p->isVisible())
            break;
        // The scroll codes: 0 line up, 1 line down, 2 page up, 3 page down; 8 ends the scroll.
        QScrollBar* bar = p->MangaListView->verticalScrollBar();
        switch (v2) {
        case 0: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case 1: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case 2: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case 3: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
}

void UpdateMangaTabCaptions(const std::array<int, 5>& counters)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p)
        return;
    applyTabVisibility(p);
    for (int tab = 0; tab < 5; ++tab)
        p->MangaTabs->setTabText(tab, MangaTabCaption(tab, counters[size_t(tab)]));
}

void RenderMangaList()
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p || MangaPanelsLoaded != 1 || ShuttingDown)
        return;
    if (p->MangaTabs->currentIndex() < 0) {
        const QSignalBlocker block(p->MangaTabs);
        p->MangaTabs->setCurrentIndex(0);
    }
    const int active = p->MangaTabs->currentIndex();
    if (active >= 0 && active < 5 && p->MangaListView->parentWidget() != p->MangaTabs->widget(active))
        p->MangaTabs->widget(active)->layout()->addWidget(p->MangaListView);
    MangaRender r;
    if (const auto* list = entries())
        r = BuildMangaRows(*list, p->FilterState(), active);
    p->MangaListModel->setRows(std::move(r.Rows));
    UpdateMangaTabCaptions(r.Counters);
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
    const TManga* m = entryOf(id);
    if (!m)
        return;
    p->MPanelContainerTag = id;
    QString caption = m->manga_title;
    Ellipsize(caption, 45);
    p->MPanelMangaCaption->setText(caption);

    // The cover picture: fetched into the picture cache when missing and online; a failed fetch
    // is retried on the next list parse. The fetch lets other handlers run: the panel may show
    // another manga afterwards (or be gone).
    const QString folder = DataRoot + QStringLiteral("MangaPics/");
    const QString picture = folder + QString::number(id) + QLatin1Char('_') + m->manga_series_imageurl_simple
        + QStringLiteral("_AP3.jpg");
    if (!FileAndFolderExist(picture) && IsOnline() && !m->manga_series_imageurl.isEmpty()) {
        const QString url = m->manga_series_imageurl;
        p->MPanelImageGif->show();
        LoadRemotePicture(folder, url, QString::number(id));
        if (!MangaPanelsPage || MangaPanelsPage != p)
            return;
        p->MPanelImageGif->hide();
        if (p->MPanelContainerTag != id)
            return;
        m = entryOf(id);
        if (!m)
            return;
    }
    if (FileAndFolderExist(picture)) {
        p->MPanelImage->setPixmap(
            QPixmap(picture).scaled(p->MPanelImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        p->MPanelImageTag = 0;
    } else {
        p->MPanelImage->clear();
        p->MPanelImageTag = 1;
    }

    p->MPanelMenu->setProperty("BarCaption", m->manga_title);
    p->MPanelChpsControl->setMaximum(std::max(m->manga_chapters, 0));
    p->MPanelChpsControl->setValue(std::clamp(m->my_read_chapters, 0, p->MPanelChpsControl->maximum()));
    p->MPanelVolsControl->setMaximum(std::max(m->manga_volumes, 0));
    p->MPanelVolsControl->setValue(std::clamp(m->my_read_volumes, 0, p->MPanelVolsControl->maximum()));
    p->MPanelUpdateChpButton->setEnabled(false);
    p->MPanelUpdateVolButton->setEnabled(false);
    p->MPanelEp->setText(QString::number(m->my_read_chapters));
    p->MPanelVol->setText(QString::number(m->my_read_volumes));
    p->MPanelChLast->setText(m->data_UnknownChaps ? QStringLiteral(" /?")
                                                  : QStringLiteral(" /") + QString::number(m->manga_chapters));
    p->MPanelVolLast->setText(m->data_UnknownVols ? QStringLiteral(" /?")
                                                  : QStringLiteral(" /") + QString::number(m->manga_volumes));
    p->MPanelScore->setCurrentIndex(m->my_score >= 0 && m->my_score <= 10 ? m->my_score : -1);
    p->MPanelStatus->setCurrentIndex(MangaStatusIndexOf(m->my_status));
    for (QWidget* w : std::initializer_list<QWidget*> {p->MPanelEp, p->MPanelVol, p->MPanelChpBack, p->MPanelChpPlus,
                                                       p->MPanelVolBack, p->MPanelVolPlus, p->MPanelScore,
                                                       p->MPanelStatus})
        w->setEnabled(true);
}

void SelectMangaInfo(int id)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p || !entryOf(id))
        return;
    PlgOpt_MangaList_LastViewed = id;
    p->MPanelContainer->show();
    p->MPanelContainer->setEnabled(true);
    const QString caption = QString::number(id);
    if (caption != MangaInfoPanelID) {
        MangaInfoPanelID = caption;
        ShowMangaInfoPanel(id);
    }
}

void SelectMangaInList(int id)
{
    TMangaPanels* p = MangaPanelsPage;
    if (!p)
        return;
    const TManga* m = entryOf(id);
    const int tab = m ? MangaTabOfStatus(m->my_status) : -1;
    if (tab >= 0 && tabIncluded(tab) && p->MangaTabs->currentIndex() != tab) {
        const QSignalBlocker block(p->MangaTabs);
        p->MangaTabs->setCurrentIndex(tab);
    }
    RenderMangaList();
    if (tab < 0)
        return;
    const int row = p->MangaListModel->rowOfId(id);
    if (row < 0)
        return;
    const QModelIndex index = p->MangaListModel->index(row, MColName);
    {
        const QSignalBlocker block(p->MangaListView->selectionModel());
        p->MangaListView->setCurrentIndex(index);
    }
    SelectMangaInfo(id);
    p->MangaListView->scrollTo(index);
}
