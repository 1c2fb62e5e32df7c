/*
 * Builds and runs a modal dialog whose stacked pages edit some of the program's global settings.
 * The constructor gives each page a scroll area, a hidden reason line and a controls widget, then
 * FillFromSettings copies the globals into controls found by object name through the key table,
 * fills the player list and plug-in boxes, greys unusable pages and shows step 1. Next and
 * Previous go through ShowStep, which refocuses and calls fitPageHeight to grow the window. Next
 * on the last step runs SaveAndClose, which writes the controls back, toggles plug-ins and saves.
 * ImportClick reads an older version's settings through a replaceable OlderSettingsSource, saves
 * them and refills the pages.
 */
#include "ui/XSettingsWizard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/ScreenFit.h"
#include "core/Settings.h"
#include "core/SorvaneApplication.h"
#include "core/WindowKeys.h"
#include "core/libunit.h"
#include "playback/players.h"
#include "ui/AccountBox.h"
#include "ui/SettingsRules.h"
#include "ui/SettingsTexts.h"
#include "ui/XSettings.h"

// Set by the constructor and cleared by the destructor; RunSetupWizard refuses to open a second
// wizard while it is non-null.
TSettingsWizard* SettingsWizard = nullptr;

namespace {

// A function-local static, built on first use with every std::function empty, so each caller's "is
// this callback set" test fails and nothing is found until SetOlderSettingsSource installs a
// source.
OlderSettingsSource& olderSource() {
    static OlderSettingsSource source;
    return source;
}

// Copies every setting whose control (named by the key table's rule) lives under `root`.
void copySettingsIntoControls(QWidget* root) {
    // Walks the whole key table; keys whose control is not on this dialog are skipped by the
    // findChild miss, so only the wizard's subset is touched.
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        // The Messenger box shows whether the plug-in is loaded (set in FillFromSettings), so its
        // option value must not overwrite it.
        if (k->type == SettingType::Section || k->b == &PlgOpt_MSNVideo_MSNInfo) continue;
        QWidget* w = root->findChild<QWidget*>(SettingsControlNameOf(QString::fromLatin1(k->name)));
        if (!w) continue;
        // A key fills a button only when it has a bool pointer and a line edit only when it has a
        // string pointer; any other pairing leaves the control as it is.
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && k->b)
            b->setChecked(*k->b);
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && k->str)
            e->setText(*k->str);
    }
}

// The mirror of copySettingsIntoControls, with the same key and type matching, so whatever one
// fills the other reads back.
void copyControlsIntoSettings(QWidget* root) {
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        // The Messenger box stands for the plug-in being on, not for its option.
        if (k->type == SettingType::Section || k->b == &PlgOpt_MSNVideo_MSNInfo) continue;
        QWidget* w = root->findChild<QWidget*>(SettingsControlNameOf(QString::fromLatin1(k->name)));
        if (!w) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && k->b)
            *k->b = b->isChecked();
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && k->str)
            *k->str = e->text();
    }
}

// The texts of every row, top to bottom.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Moves the current row by delta and keeps it selected. Row 2 with delta -1 goes to row 1; row 0
// with delta -1 gives -1 and nothing moves; no current row (-1) also does nothing.
void moveRow(QListWidget* list, int delta) {
    const int row = list->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= list->count()) return;
    // takeItem removes the row first, so the insert index is counted in the shortened list, which
    // for a one-step move is the target row itself.
    list->insertItem(to, list->takeItem(row));
    list->setCurrentRow(to);
}

// Indexed by the import version (0, 1, 2), matching RadioButton1 to RadioButton3 and the three
// delete questions in ImportClick.
const char* const kVersionKeys[3] = {"Sorvane1", "Sorvane2Beta", "Software\\Sorvane2"};

// A bottom button's caption with its first letter as the access key.
QString accessKeyed(const QString& caption) {
    return CaptionWithKey(caption, caption.front());
}

} // namespace

// Copies out the current source before moving the new one in, so the caller can restore it later
// with the returned value.
OlderSettingsSource SetOlderSettingsSource(OlderSettingsSource source) {
    OlderSettingsSource old = olderSource();
    olderSource() = std::move(source);
    return old;
}

TSettingsWizard::TSettingsWizard(QWidget* owner) : QDialog(owner) {
    // Published before the pages are built, so the global points at the wizard for its whole life.
    SettingsWizard = this;
    setObjectName(QStringLiteral("SettingsWizard"));
    // The dialog deletes itself when closed, which runs the destructor and clears SettingsWizard.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setup Wizard ^ Sorvane"));
    setFixedSize(400, 358);
    // The white window colour only shows because auto-fill is on; the page viewports are later
    // made transparent so the pages share it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* v = new QVBoxLayout(this);
    auto* header =
        new QLabel(QStringLiteral("<b>Sorvane %1 ~ Basic Initial Settings</b>").arg(ProgramVersion()), this);
    v->addWidget(header);
    Label16 = new QLabel(this);
    Label16->setObjectName(QStringLiteral("Label16"));
    v->addWidget(Label16);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(Pages, 1);
    auto* buttons = new QHBoxLayout();
    // The buttons along the bottom take Alt and their first letter: no caption on a page uses
    // C, P, N or S (the account page's "Sign in" shares S with SAVE, which is only on the last
    // page).
    Cancel = new QPushButton(accessKeyed(QStringLiteral("Cancel")), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Previous = new QPushButton(accessKeyed(QStringLiteral("Previous")), this);
    Previous->setObjectName(QStringLiteral("Previous"));
    Next = new QPushButton(accessKeyed(QStringLiteral("Next")), this);
    Next->setObjectName(QStringLiteral("Next"));
    buttons->addWidget(Cancel);
    buttons->addStretch(1);
    buttons->addWidget(Previous);
    buttons->addWidget(Next);
    v->addLayout(buttons);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Previous, &QPushButton::clicked, this, &TSettingsWizard::PreviousClick);
    connect(Next, &QPushButton::clicked, this, &TSettingsWizard::NextClick);

    // Creates a key-named check box at the end of page p's layout; the object name is what
    // copySettingsIntoControls looks up.
    auto check = [](QWidget* p, const char* name, const char* caption) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), p);
        c->setObjectName(QLatin1String(name));
        p->layout()->addWidget(c);
        return c;
    };
    // The label becomes the field's buddy, so a mnemonic in the caption moves focus to the field.
    auto edit = [](QWidget* p, const char* name, const QString& caption) {
        auto* label = new QLabel(caption, p);
        p->layout()->addWidget(label);
        auto* e = new QLineEdit(p);
        e->setObjectName(QLatin1String(name));
        label->setBuddy(e);
        p->layout()->addWidget(e);
        return e;
    };
    auto note = [](QWidget* p, const QString& text) {
        auto* l = new QLabel(text, p);
        l->setWordWrap(true);
        p->layout()->addWidget(l);
        return l;
    };
    // Each page scrolls up and down inside its place when the window cannot grow enough for it;
    // the scroll area itself takes no keyboard focus (the focused control is scrolled into view).
    for (int step = 1; step <= WizardSteps; ++step) {
        auto* area = new QScrollArea(Pages);
        area->setObjectName(QStringLiteral("PageArea%1").arg(step));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFocusPolicy(Qt::NoFocus);
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(step));
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setAlignment(Qt::AlignTop);
        auto* unusable = new QLabel(sheet);
        unusable->setObjectName(QStringLiteral("Unusable%1").arg(step));
        unusable->setWordWrap(true);
        // Hidden until FillFromSettings gives it a reason text for this step.
        unusable->hide();
        sheetLayout->addWidget(unusable);
        unusableLines_ << unusable;
        auto* controls = new QWidget(sheet);
        controls->setObjectName(QStringLiteral("TabSheet%1Controls").arg(step));
        auto* l = new QVBoxLayout(controls);
        l->setContentsMargins(0, 0, 0, 0);
        l->setAlignment(Qt::AlignTop);
        sheetLayout->addWidget(controls);
        pageControls_ << controls;
        area->setWidget(sheet);
        area->viewport()->setAutoFillBackground(false);
        // The filter sees LayoutRequest on every sheet; eventFilter acts only for the current
        // step's sheet.
        sheet->installEventFilter(this);
        Pages->addWidget(area);
    }

    // 1: import.
    QWidget* p = page(1);
    note(p, QStringLiteral("Import the settings of an older version of the program."));
    RadioButton1 = new QRadioButton(QStringLiteral("Import from Sorvane 1.9x (only Anime->Folders)"), p);
    RadioButton2 = new QRadioButton(QStringLiteral("Import from Sorvane 2.0x Beta"), p);
    RadioButton3 = new QRadioButton(QStringLiteral("Import from Sorvane 2.0x"), p);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    // The newest import choice starts selected; FillFromSettings may disable it when its key is
    // absent.
    RadioButton3->setChecked(true);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        p->layout()->addWidget(r);
    Button1 = new QPushButton(QStringLiteral("Import"), p);
    Button1->setObjectName(QStringLiteral("Button1"));
    p->layout()->addWidget(Button1);
    ImportLabel =
        note(p, QStringLiteral("Warning: This action takes effect immediately and cannot be undone!"));
    ImportLabel->setObjectName(QStringLiteral("Label17"));
    connect(Button1, &QPushButton::clicked, this, &TSettingsWizard::ImportClick);

    // 2: account: the client id, where to register one, "Sign in" and auto-login.
    p = page(2);
    // Alt+I takes the keyboard to the client id field from anywhere on the page.
    ClientId = edit(p, "Options_System_MALClientId",
                    CaptionWithKey(SettingsKeyCaption(QStringLiteral("Opt_System_MALClientId")), QLatin1Char('i')));
    // BuildAccountBox places its widgets on the page through the callback, and only its sign-in
    // button is kept.
    SignIn = BuildAccountBox(p, ClientId, [p](QWidget* w) { p->layout()->addWidget(w); }).signIn;
    // The caption comes from LiteralCaption instead of being passed to check.
    check(p, "Options_System_AutoLogin", "")->setText(LiteralCaption(SettingsKeyCaption(QStringLiteral("Opt_System_AutoLogin"))));

    // 3: anime list.
    p = page(3);
    check(p, "PluginOptions_AnimeList_IncludeCurrent", "Watching");
    check(p, "PluginOptions_AnimeList_IncludePlanToWatch", "Plan to Watch");
    check(p, "PluginOptions_AnimeList_IncludeOnHold", "On-Hold");
    check(p, "PluginOptions_AnimeList_IncludeComplete", "Completed");
    check(p, "PluginOptions_AnimeList_IncludeDropped", "Dropped");

    // 4: the players to watch (ticked).
    p = page(4);
    note(p, QStringLiteral("Tick the media players you watch with."));
    ListBox4 = new QListWidget(p);
    ListBox4->setObjectName(QStringLiteral("ListBox4"));
    p->layout()->addWidget(ListBox4);

    // 5: privacy.
    p = page(5);
    check(p, "PluginOptions_NowPlaying_PublicWatching", "Allow others to see what I'm watching");
    check(p, "Options_System_SendOSInfo", "Send OS Version for stats");

    // 6: IRC.
    p = page(6);
    check(p, "useirc", "Enable mIRC broadcasting plugin");
    // Both radio buttons are named after bool keys, so the copy functions set and read them as
    // QAbstractButton like the check boxes.
    for (const auto& [name, caption] :
         {std::pair{"PluginOptions_IRCVideo_SendToCustomChannels", "Send to these channels"},
          std::pair{"PluginOptions_IRCVideo_SendToAllChannels", "Send to all channels"}}) {
        auto* r = new QRadioButton(QString::fromLatin1(caption), p);
        r->setObjectName(QLatin1String(name));
        p->layout()->addWidget(r);
    }
    edit(p, "PluginOptions_IRCVideo_IRCVideoChannels", QStringLiteral("Channels"));
    edit(p, "PluginOptions_IRCVideo_IRCDDE", QStringLiteral("IRC client's service name"));

    // 7: Messenger.
    p = page(7);
    check(p, "PluginOptions_MSNVideo_MSNInfo", "Send Info to MSN");

    // 8: torrents.
    p = page(8);
    check(p, "usetorrents", "Enable Torrents Plugin");
    check(p, "PluginOptions_Torrents_RSSAnime", "Anime feed");
    check(p, "PluginOptions_Torrents_RSSHentai", "Adult feed");
    check(p, "PluginOptions_Torrents_RSSOnlyAiringAnime", "Only airing anime");
    check(p, "PluginOptions_Torrents_RSSAnimeSuki", "AnimeSuki feed");

    // 9: play-next root folders.
    p = page(9);
    RootFolders = new QListWidget(p);
    RootFolders->setObjectName(QStringLiteral("PluginOptions_PlayNext_AnimeRoot"));
    p->layout()->addWidget(RootFolders);
    auto* row = new QHBoxLayout();
    const struct {
        const char* name;
        const char* caption;
    } rootButtons[] = {{"RootAdd", "Add"}, {"RootRemove", "Remove"}, {"RootUp", "Up"}, {"RootDown", "Down"}};
    QPushButton* rb[4];
    for (int i = 0; i < 4; ++i) {
        rb[i] = new QPushButton(QString::fromLatin1(rootButtons[i].caption), p);
        rb[i]->setObjectName(QLatin1String(rootButtons[i].name));
        row->addWidget(rb[i]);
    }
    // The page layout was created as a QVBoxLayout, and addLayout is not on QLayout, hence the
    // cast.
    static_cast<QVBoxLayout*>(p->layout())->addLayout(row);
    connect(rb[0], &QPushButton::clicked, this, [this] {
        QString folder;
        // The browse starts at the selected root only when that entry is an existing directory;
        // otherwise it starts empty.
        if (RootFolders->currentItem() && QFileInfo(RootFolders->currentItem()->text()).isDir())
            folder = RootFolders->currentItem()->text();
        BrowseStartFolder = folder;
        // A folder is added only when the browse succeeds and the result is an existing directory,
        // with AddBackslash appended to the path.
        if (BrowseForFolder(folder,
                            QStringLiteral("Pick a root Anime folder. Sub-folders are already included"),
                            this, false) &&
            QFileInfo(folder).isDir())
            RootFolders->addItem(AddBackslash(folder));
    });
    connect(rb[1], &QPushButton::clicked, this,
            [this] { delete RootFolders->takeItem(RootFolders->currentRow()); });
    connect(rb[2], &QPushButton::clicked, this, [this] { moveRow(RootFolders, -1); });
    connect(rb[3], &QPushButton::clicked, this, [this] { moveRow(RootFolders, 1); });

    // 10: done.
    note(page(10), QStringLiteral(
                       "The basic setup is complete. Press SAVE to store these settings; every other setting "
                       "is in the Settings window."));

    // Enter goes on (Next, or SAVE at the end) whatever has the focus; Escape cancels.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    Next->setDefault(true);

    // Runs last, once every control named by a key exists, because filling finds controls by name.
    FillFromSettings();
}

TSettingsWizard::~TSettingsWizard() {
    // Cleared only when it still points here, so another wizard published later is not forgotten.
    if (SettingsWizard == this) SettingsWizard = nullptr;
}

// Stack index is step - 1 because the constructor adds one area per step in order.
QScrollArea* TSettingsWizard::sheetArea(int step) {
    return static_cast<QScrollArea*>(Pages->widget(step - 1));
}

QWidget* TSettingsWizard::page(int step) {
    return pageControls_[step - 1];
}

void TSettingsWizard::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Sizes only after the base show, since fitPageHeight returns at once while the dialog is not
    // visible.
    fitPageHeight();
}

bool TSettingsWizard::eventFilter(QObject* watched, QEvent* e) {
    // A page's content changed its size (a result line appeared, a text grew).
    if (e->type() == QEvent::LayoutRequest && isVisible() && watched == sheetArea(WizardStep)->widget())
        fitPageHeight();
    return QDialog::eventFilter(watched, e);
}

void TSettingsWizard::fitPageHeight() {
    if (!isVisible()) return;
    // Activating the outer then the sheet layout first makes the area and sheet sizes current
    // before they are compared.
    layout()->activate();
    QScrollArea* area = sheetArea(WizardStep);
    QWidget* sheet = area->widget();
    if (QLayout* l = sheet->layout()) l->activate();
    // The height the page needs at the width it has without a scroll bar.
    const int width = area->width();
    // With word-wrapped labels the height depends on width, so heightForWidth gives the true need
    // at the area's current width.
    const int needed = sheet->hasHeightForWidth() ? sheet->heightForWidth(width) : sheet->sizeHint().height();
    const int missing = needed - area->height();
    // Only growth is handled: a page that fits, or a shorter one, leaves the window height
    // unchanged.
    if (missing <= 0) return;
    const QMargins frame = ScreenFit::frameMargins(this);
    const int room = ScreenFit::availableArea(this).height() - frame.top() - frame.bottom();
    // Worked case: window 358, area 300, need 500, so missing is 200 and the wish is 558; with 450
    // px of screen room it becomes 450 and the page scrolls the rest. The floor of minimumHeight
    // keeps a tiny room from going below it; the next line then skips any result not taller.
    const int height = std::min(this->height() + missing, std::max(room, minimumHeight()));
    if (height <= this->height()) return;
    setFixedHeight(height);
    // After growing, the window is moved or clamped to stay on its screen.
    ScreenFit::fitToScreen(this);
}

void TSettingsWizard::mouseMoveEvent(QMouseEvent* e) {
    // The move is handed to the window system while the left button is held, so the frameless
    // background can be dragged.
    if ((e->buttons() & Qt::LeftButton) && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mouseMoveEvent(e);
}

void TSettingsWizard::FillFromSettings() {
    const OlderSettingsSource& src = olderSource();
    QRadioButton* radios[3] = {RadioButton1, RadioButton2, RadioButton3};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        // An unset keyExists counts as not found, so with the default source every radio and the
        // Import button end disabled.
        const bool found = src.keyExists && src.keyExists(QLatin1String(kVersionKeys[i]));
        radios[i]->setEnabled(found);
        any = any || found;
    }
    Button1->setEnabled(any);
    // A page that cannot be used here shows its controls greyed, under the reason.
    for (int step = 1; step <= WizardSteps; ++step) {
        // The reason text depends on the step and on whether any older settings exist; null means
        // the page is usable.
        const char* why = WizardPageUnusableText(step, any);
        unusableLines_[step - 1]->setText(why ? QString::fromUtf8(why) : QString());
        unusableLines_[step - 1]->setVisible(why != nullptr);
        // Disabling the controls widget greys every control on the page while the reason line,
        // outside it, stays readable.
        page(step)->setEnabled(why == nullptr);
    }

    copySettingsIntoControls(this);
    ListBox4->clear();
    // A program counts as installed when QStandardPaths finds it in the executable search path.
    const auto installed = [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); };
    for (const WizardPlayerRow& row : WizardPlayerRows(PlgRecognitionPlayers, installed)) {
        auto* item = new QListWidgetItem(row.name, ListBox4);
        // The displayed name and the stored entry may differ; TickedPlayers reads the stored one
        // back from this role.
        item->setData(Qt::UserRole, row.stored);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
    }
    ListBox4->setCurrentRow(0);
    // The plug-in boxes show whether each plug-in is loaded now, overriding anything the key table
    // put there; SaveAndClose compares against the same state.
    findChild<QCheckBox*>(QStringLiteral("useirc"))->setChecked(IsPluginLoaded(PlugIRCVideo));
    findChild<QCheckBox*>(QStringLiteral("PluginOptions_MSNVideo_MSNInfo"))
        ->setChecked(IsPluginLoaded(PlugMSNVideo));
    findChild<QCheckBox*>(QStringLiteral("usetorrents"))->setChecked(IsPluginLoaded(PlugTorrents));
    RootFolders->clear();
    RootFolders->addItems(PlgPlayNextRootFolders);
    // Every fill, including after an import, returns the wizard to the first page.
    ShowStep(1);
}

void TSettingsWizard::ShowStep(int step) {
    // Out-of-range steps are clamped: 0 shows step 1 and anything past WizardSteps shows the last
    // step.
    WizardStep = qBound(1, step, WizardSteps);
    const WizardStepView view = WizardStepViewOf(WizardStep);
    Label16->setText(view.title);
    Previous->setEnabled(view.previousEnabled);
    // The caption comes from the step's view (SAVE on the last step) and is re-keyed on its first
    // letter each time.
    Next->setText(accessKeyed(view.nextCaption));
    Pages->setCurrentIndex(WizardStep - 1);
    // Each shown page starts at its top, whatever scroll position it was left at.
    sheetArea(WizardStep)->verticalScrollBar()->setValue(0);
    // The page's first field takes the keys (the client id on the account page); Enter still
    // means Next. A page that cannot be used leaves them on Next.
    QWidget* first = nullptr;
    // findChildren yields the controls of the current page; the first enabled, tab-focusable,
    // non-label one takes focus, and a disabled page yields none.
    for (QWidget* w : page(WizardStep)->findChildren<QWidget*>())
        if (!qobject_cast<QLabel*>(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            first = w;
            break;
        }
    (first ? first : static_cast<QWidget*>(Next))->setFocus(Qt::OtherFocusReason);
    // A newly shown page may be taller than the previous one, so the window height is checked
    // again.
    fitPageHeight();
}

void TSettingsWizard::NextClick() {
    // On the last step Next is the SAVE button.
    if (WizardStep >= WizardSteps)
        SaveAndClose();
    else
        ShowStep(WizardStep + 1);
}

void TSettingsWizard::PreviousClick() {
    if (WizardStep > 1) ShowStep(WizardStep - 1);
}

void TSettingsWizard::SaveAndClose() {
    // Controls are written back before the special cases, so the player list, plug-in switches and
    // root folders below take precedence over any key-table write.
    copyControlsIntoSettings(this);
    PlgRecognitionPlayers = TickedPlayers();
    const struct {
        const char* box;
        Plugins plugin;
    } switches[] = {{"useirc", PlugIRCVideo},
                    {"PluginOptions_MSNVideo_MSNInfo", PlugMSNVideo},
                    {"usetorrents", PlugTorrents}};
    // A plug-in is toggled only when its box differs from its loaded state, so an unchanged box
    // never flips it.
    for (const auto& s : switches)
        if (findChild<QCheckBox*>(QLatin1String(s.box))->isChecked() != IsPluginLoaded(s.plugin))
            TogglePlugin(s.plugin);
    PlgPlayNextRootFolders = items(RootFolders);
    // The open settings window reloads from the new values before they are saved.
    if (SettingsWindow) SettingsWindow->LoadSettingsIntoWindow();
    SaveSettings(false, 0, true);
    // accept, not reject, is what RunSetupWizard counts as saved.
    accept();
}

QStringList TSettingsWizard::TickedPlayers() const {
    QStringList out;
    for (int i = 0; i < ListBox4->count(); ++i)
        if (ListBox4->item(i)->checkState() == Qt::Checked) out << ListBox4->item(i)->data(Qt::UserRole).toString();
    return out;
}

void TSettingsWizard::ImportClick() {
    const QString title = QCoreApplication::applicationName();
    // Import is refused while the file/folder tools plug-in is loaded.
    if (IsPluginLoaded(NPlugFileFolderTools)) {
        Dialogs::message(this, QStringLiteral("File/Folder tools must be closed before proceeding."), title);
        return;
    }
    // Import is refused while LoginState is 0 or 1.
    if (LoginState == 0 || LoginState == 1) {
        Dialogs::message(this, QStringLiteral("You must log off before proceeding."), title);
        return;
    }
    const OlderSettingsSource& src = olderSource();
    // Without a source that can test keys nothing can be imported; the button and label are left
    // untouched.
    if (!src.keyExists) return;
    Button1->setEnabled(false);
    ImportLabel->setStyleSheet(QStringLiteral("color: purple"));
    ImportLabel->setText(QStringLiteral("Importing..."));

    // RadioButton1 gives 0, RadioButton2 gives 1, anything else 2. Root is the beta path only for
    // 1; version 0 never uses root.
    const int version = RadioButton1->isChecked() ? 0 : RadioButton2->isChecked() ? 1 : 2;
    const QString root =
        version == 1 ? QStringLiteral("Sorvane2Beta\\") : QStringLiteral("Software\\Sorvane2\\");
    bool complete = true;
    if (version > 0) {
        const QString main = root + QStringLiteral("Main");
        const struct {
            const char* value;
            int* setting;
        } panels[] = {
            {"PlugPanelAnimeList", &PlugPanelAnimeList},
            {"PlugPanelMangaList", &PlugPanelMangaList2},
            {"PlugPanelFileProcessing", &PlugPanelFileProcessing},
            {"PlugPanelHotKeys", &PlugPanelHotKeys},
            {"PlugPanelIRCAudio", &PlugPanelIRCAudio},
            {"PlugPanelIRCVideo", &PlugPanelIRCVideo},
            {"PlugPanelLogging", &PlugPanelLogging},
            {"PlugPanelMSNVideo", &PlugPanelMSNVideo},
            {"PlugPanelNetworkPlayer", &PlugPanelNetworkPlayer},
            {"PlugPanelPHPSignature", &PlugPanelPHPSignature},
            {"PlugPanelRemoteControl", &PlugPanelRemoteControl},
            {"PlugPanelSounds", &PlugPanelSounds},
            {"PlugPanelSystemInfo", &PlugPanelSystemInfo},
            {"PlugPanelTorrents", &PlugPanelTorrents},
        };
        // The first panel value missing or of the wrong type stops the loop after one message; the
        // panels already read keep their new values.
        for (const auto& p : panels) {
            const std::optional<int> v =
                src.readInt ? src.readInt(main, QLatin1String(p.value)) : std::nullopt;
            if (!v) {
                Dialogs::message(this, QStringLiteral("Invalid data type for '%1'").arg(QLatin1String(p.value)),
                                 title);
                complete = false;
                break;
            }
            *p.setting = *v;
        }
        if (complete) {
            const std::optional<QString> user =
                src.readString ? src.readString(main, QStringLiteral("Opt_System_UserBox")) : std::nullopt;
            if (user)
                Opt_System_UserBox = *user;
            else {
                Dialogs::message(this, QStringLiteral("Invalid data type for 'Opt_System_UserBox'"), title);
                complete = false;
            }
        }
        if (complete) {
            const struct {
                const char* name;
                QStringList* list;
            } lists[] = {
                {"PlgRecognitionPlayers", &PlgRecognitionPlayers},
                {"PlgTorrentsGlobalDiscardStorage", &PlgTorrentsGlobalDiscardStorage},
                {"PlgTorrentsSubs", &PlgTorrentsSubs},
                {"PlgTorrentsDownloaded", &PlgTorrentsDownloaded},
                {"PlgPlayNextRootFolders", &PlgPlayNextRootFolders},
            };
            // A list is replaced only by a non-empty read, so a missing or empty older list leaves
            // the current one.
            for (const auto& l : lists)
                if (src.readList)
                    if (const QStringList entries = src.readList(root + QLatin1String(l.name));
                        !entries.isEmpty())
                        *l.list = entries;
            const QString irc = root + QStringLiteral("PlgIRCVideo");
            // The IRC values are optional: a missing one keeps the current setting without a
            // message.
            if (src.readString)
                if (const auto s = src.readString(irc, QStringLiteral("PlgOpt_IRCVideo_IRCString4")))
                    PlgOpt_IRCVideo_IRCString4 = *s;
            if (src.readInt)
                if (const auto b = src.readInt(irc, QStringLiteral("PlgOpt_IRCVideo_IRCUseMe")))
                    PlgOpt_IRCVideo_IRCUseMe = *b != 0;
            if (src.readString)
                if (const auto s = src.readString(irc, QStringLiteral("PlgOpt_IRCVideo_IRCVideoChannels")))
                    PlgOpt_IRCVideo_IRCVideoChannels = *s;
        }
    }
    if (complete) {
        // Version 0 reads the oldest folder list and converts its entries; later versions read
        // their play-next folders as they are. No readList means no folders.
        const QStringList folders =
            !src.readList ? QStringList{}
            : version == 0
                ? ConvertOldFolderEntries(src.readList(QStringLiteral("Sorvane1\\FileFolders_Items")))
                : src.readList(root + QStringLiteral("PlgPlayNextFolders"));
        if (!folders.isEmpty()) PlgPlayNextFolders = folders;
        const char* const questions[3] = {
            "Sorvane 1.x settings found. Delete them after import? (recommended)",
            "Sorvane 2.x BETA settings found. Delete them after import? (recommended)",
            "Older Sorvane 2.0x settings found. Delete them after import? (recommended)",
        };
        // Every version's settings found are offered for deletion, not only the imported one's,
        // and each needs a Yes and a deleteKey callback.
        for (int i = 0; i < 3; ++i)
            if (src.keyExists(QLatin1String(kVersionKeys[i])) &&
                Dialogs::message(this, QLatin1String(questions[i]), title, Dialogs::YesNo, Dialogs::IconQuestion) ==
                    Dialogs::IdYes &&
                src.deleteKey)
                src.deleteKey(QLatin1String(kVersionKeys[i]));
    }
    if (!complete) {
        // Values already read stay in the globals without being saved; the refill also re-enables
        // Import when older settings still exist.
        FillFromSettings();
        return;
    }
    // Saved before refilling so the pages show what was stored.
    SaveSettings(false, 0, true);
    FillFromSettings();
    Dialogs::message(this, 
        QStringLiteral("The most important settings have been imported and converted for Sorvane 2.1+. "
                       "Please check the extended settings throughly after the wizard."),
        title);
    ImportLabel->setStyleSheet(QStringLiteral("color: blue"));
    ImportLabel->setText(QStringLiteral("Import Finished."));
}

bool RunSetupWizard() {
    // Only one wizard at a time: when one is open, nothing is shown and the answer is false.
    if (SettingsWizard) return false;
    auto* wizard = new TSettingsWizard(SettingsWindow);
    bool saved = false;
    // saved lives on this stack; exec blocks until the dialog closes, so the flag is set before it
    // is read.
    QObject::connect(wizard, &QDialog::accepted, [&saved] { saved = true; });
    wizard->exec();
    return saved;
}
