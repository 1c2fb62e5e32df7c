/*
 * Builds the settings window as one fixed 800 x 500 widget: page buttons down the left, every page
 * stacked in a single grid cell, a hint row below, and Cancel, Apply and Close buttons at the
 * bottom right. The pages' controls are made from the binding tables by kind, and every change
 * goes through controlChanged, which updates dependent controls and enables Apply.
 * LoadSettingsIntoWindow copies the global settings into the controls while filling_ is set, so
 * nothing counts as an edit; SaveWindowToSettings copies them back and stores them. The globals
 * SettingsWindow and SettingsWindowOpen track the single instance: ShowSettingsWindow creates it
 * on demand and reloads it on each showing, and a close deletes it only when memory limiting is
 * on. The constructor's build steps must run in their order, because later steps look up controls
 * and boxes that earlier steps made by object name.
 */
#include "ui/XSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWindow>

#include "core/ScreenFit.h"
#include "core/AppCore.h"
#include "core/ColourContrast.h"
#include "core/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "core/libunit.h"
#include "platform/PlatformProcesses.h"
#include "platform/PostedMessages.h"
#include "playback/PluginNowPlaying.h"
#include "playback/players.h"
#include "plugins/PluginTorrents.h"
#include "plugins/PluginTwitter.h"
#include "plugins/download.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
#include "ui/AccountBox.h"
#include "ui/PairedRowsLayout.h"
#include "ui/SettingsRules.h"
#include "ui/SettingsTexts.h"
#include "ui/XSettingsWizard.h"
#include "ui/XStatusUpdate.h"

// The single settings window, or null. ShowSettingsWindow creates it on demand; the destructor,
// FreeSettingsWindow and a memory-limited close set it back to null.
TSettingsWindow* SettingsWindow = nullptr;
// Callbacks supplied from outside this window. Every use in this file checks the callback for null
// before calling it, so a missing link only skips that action.
SettingsWindowLinks SettingsLinks;

namespace {

// The side lists the window edits, by the list control that shows them.
struct SideListRow {
    // Object name of the QListWidget that shows the list; buildTools creates a widget under each
    // of these names.
    const char* control;
    // The global list behind the control. LoadSettingsIntoWindow copies it into the widget, and
    // SaveWindowToSettings replaces it with the widget's items in display order.
    QStringList* list;
};
// Adding a row here is enough for both loading and saving, as long as a list widget with that
// object name exists; a name with no widget is skipped on both sides.
const SideListRow kSideListControls[] = {
    {"PluginOptions_PlayNext_AnimeRoot", &PlgPlayNextRootFolders},
    {"PluginOptions_Recognition_PlayersList", &PlgRecognitionPlayers},
    {"PluginOptions_Torrents_TorrentDownloaded", &PlgTorrentsDownloaded},
    {"PluginOptions_Torrents_GlobalDiscard_Items", &PlgTorrentsGlobalDiscardStorage},
};

} // namespace

// The stored secret never enters the widget. The field stays empty, with a placeholder only when
// something is stored, so an untouched field gives TakeSecretField nothing to copy.
void ShowSecretField(QLineEdit* field, const QString& stored) {
    // setText, not clear(): clearing is an edit the field counts as typed in.
    field->setText(QString());
    // With the modified flag cleared, a later save keeps the stored secret unless the user types
    // in the field.
    field->setModified(false);
    field->setPlaceholderText(stored.isEmpty() ? QString() : SettingsText("StoredSecret"));
}

// Copies the field only after the user has edited it. Typing and then deleting everything still
// counts as an edit, so it stores an empty secret; that is how a stored secret gets cleared.
void TakeSecretField(const QLineEdit* field, QString& stored) {
    if (field->isModified()) stored = field->text();
}

namespace {

// The bars whose label tells their value in words.
QString barLabelText(const QString& control, int v) {
    // The checks run in order and the first match wins: "Alpha2" may appear anywhere in the name,
    // while the other names must end the control's name.
    if (control.contains(QLatin1String("Alpha2"))) return AlphaBarLabel(v);
    if (control.endsWith(QLatin1String("TrackBarUpdateDelay"))) return UpdateDelayLabel(v);
    if (control.endsWith(QLatin1String("IRCVBroadcastDelay"))) return BroadcastDelayLabel(v);
    if (control.endsWith(QLatin1String("RecognitionLevel"))) return RecognitionLevelLabel(v);
    // Any other bar shows its plain number, so a bar at 40 reads "40".
    return QString::number(v);
}

// The items' texts in display order. That order is what SaveWindowToSettings stores and what the
// style builder receives.
QStringList listItems(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Moves the current item one place by taking it out and putting it back. Nothing happens when
// there is no current row (-1) or the target falls outside the list: row 0 with delta -1 gives -1
// and is ignored.
void moveSelected(QListWidget* list, int delta) {
    const int row = list->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= list->count()) return;
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(to, item);
    // The moved item stays current, so repeated clicks keep moving the same item.
    list->setCurrentRow(to);
}

// Forwards mouse releases of a widget.
class ReleaseFilter : public QObject {
public:
    // The callback's return value decides whether the release is swallowed. The plug-in buttons
    // return true, so the button never sees a left release and never emits clicked, which is why
    // pluginButtonReleased lifts the button itself.
    ReleaseFilter(QObject* parent, std::function<bool(QObject*, Qt::MouseButton)> f)
        : QObject(parent), f_(std::move(f)) {}

protected:
    // Only mouse releases go to the callback; every other event passes on unchanged.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) return f_(o, static_cast<QMouseEvent*>(e)->button());
        return false;
    }

private:
    std::function<bool(QObject*, Qt::MouseButton)> f_;
};

// Hands the keys pressed in a widget to `f`, which tells whether it took the key.
class KeyFilter : public QObject {
public:
    // Installed on the subscriptions tree. A key the callback takes (returns true for) is not
    // handled by the tree as well.
    KeyFilter(QObject* parent, std::function<bool(int key)> f) : QObject(parent), f_(std::move(f)) {}

protected:
    // Only key presses are offered to the callback; releases and other events pass through.
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::KeyPress && f_(static_cast<QKeyEvent*>(e)->key());
    }

private:
    std::function<bool(int)> f_;
};

// The wheel changes a spin box, a drop-down list or a track bar only while the control has the
// focus: passing over one while scrolling a page must not change a setting. Over an unfocused
// control the wheel scrolls the page the control stands on.
class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter is installed only on widgets found by wheelOnlyWithFocus, so the watched object
    // is always a QWidget.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* control = static_cast<QWidget*>(o);
        // Non-wheel events, and the wheel over a focused control, keep their normal handling.
        if (e->type() != QEvent::Wheel || control->hasFocus()) return false;
        // Walks up the parents to the nearest scroll area, which for a control on a page is the
        // page's QScrollArea made in buildPages.
        QWidget* page = control->parentWidget();
        while (page && !qobject_cast<QAbstractScrollArea*>(page)) page = page->parentWidget();
        // When no scroll area is found, the event is still filtered out below, so the control
        // stays unchanged and nothing scrolls.
        e->ignore();
        if (page) {
            const auto* wheel = static_cast<QWheelEvent*>(e);
            QWidget* viewport = static_cast<QAbstractScrollArea*>(page)->viewport();
            // Rebuilds the event for the viewport: the position is mapped into viewport
            // coordinates, and deltas, buttons, modifiers, phase and device are kept, so the page
            // scrolls as it would under a bare wheel.
            QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport, &forwarded);
            // The original event reports whatever the scroll area did with the forwarded copy.
            e->setAccepted(forwarded.isAccepted());
        }
        // Always filtered: an unfocused control never receives the wheel itself.
        return true;
    }
};

// Covers only the children that exist when it runs, which is why the constructor calls it after
// every build step; controls created later do not get the filter.
void wheelOnlyWithFocus(QWidget* window) {
    // One filter shared by every control; its parent is the window, so it lives exactly as long as
    // the window.
    auto* filter = new WheelNeedsFocus(window);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QSlider*>(w))
            continue;
        // The wheel no longer gives such a control the focus: a click or the tab key does.
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(filter);
    }
}

// The main window's current opacity on the 0..255 scale: opacity 0.5 gives qRound(127.5) = 128.
// Without a main window it reports fully opaque, 255.
int mainAlpha() {
    return MainFace.window ? qRound(MainFace.window->windowOpacity() * 255) : 255;
}

// The alpha the main window has at rest by the settings and the theme: the theme's forced list
// transparency, else the main window's setting, else (opaque) the panels' setting, as the
// settings load and the theme loader give it.
int restingMainAlpha() {
    // Example: no forced theme alpha, main setting 255, panels 200 gives 200; a panels value above
    // 255 is clamped to 255.
    if (ThemeSet.trlist) return ThemeSet.trlistvalue;
    if (Opt_Visual_TrackBarMainAlpha2 < 255) return Opt_Visual_TrackBarMainAlpha2;
    return qMin(PlgOpt_AnimePanels_TrackBarAnimeAlpha2, 255);
}

// Undoes the live previews of the alpha bars: the theme's or the setting's alpha again, and the
// panels' transparency where it is the one in force.
void restoreMainAlpha() {
    // The theme's or the setting's alpha is applied first; the panels' alpha is applied again only
    // under the same conditions that make it the resting value in restingMainAlpha.
    ApplyThemeAlpha();
    if (!ThemeSet.trlist && Opt_Visual_TrackBarMainAlpha2 >= 255 &&
        PlgOpt_AnimePanels_TrackBarAnimeAlpha2 < 255)
        SetAnimePanelsAlpha(PlgOpt_AnimePanels_TrackBarAnimeAlpha2);
}

// The settings window that shows SettingsPicture as its background.
QPointer<TSettingsWindow> pictureWindow;

// The open settings window takes a new background picture (a theme's, or the default one).
void settingsPictureChanged() {
    // The QPointer becomes null when the window is deleted, so a late picture change after the
    // window is gone does nothing; a null or unloaded picture is also ignored.
    if (pictureWindow && SettingsPicture && !SettingsPicture->isNull())
        pictureWindow->SetBackgroundPicture(*SettingsPicture);
}

// Snapshot of the proxy settings. The defaulted comparison checks all six fields, so a change to
// any one of them counts.
struct ProxyValues {
    bool use;
    QString address, port, user, pass;
    int type;
    bool operator==(const ProxyValues&) const = default;
};
// Read from the globals; ButtonApplyClick takes one snapshot before saving and one after, and
// compares them.
ProxyValues currentProxy() {
    return {Opt_System_UseProxy,  Opt_System_ProxyAddress, Opt_System_ProxyPort,
            Opt_System_ProxyUser, Opt_System_ProxyPass,    Opt_System_ProxyType};
}

// Builds the help forum address from the configured web address and the topic id.
QString helpTopicUrl() {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("topicid"), QString::number(ServiceAddresses::HelpForumTopicId));
    q.addQueryItem(QStringLiteral("referer"), QStringLiteral("sorvane"));
    QString base = ServiceAddresses::malWebUrl();
    // Every trailing slash is removed, so a base ending in "//" still gives a single slash before
    // "forum".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/forum/?") + q.toString();
}

} // namespace

// Builds every part of the window, loads its background and restores its stored placement. The
// controls hold no settings yet; ShowSettingsWindow calls LoadSettingsIntoWindow before each
// showing.
TSettingsWindow::TSettingsWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsWindow"));
    // Closing only hides the window. Whether it is deleted is decided in closeEvent by the memory
    // setting, or by FreeSettingsWindow.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(SettingsText("SettingsWindow"));
    // The place sizes in the layout comment below assume this fixed 800 x 500 client area.
    setFixedSize(800, 500);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    // A white window ground shows wherever no background picture covers the window; it is also the
    // ground colour used for a null picture.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Full-window picture label, stretched to the window and kept under every other child.
    SettingsBackground = new QLabel(this);
    SettingsBackground->setObjectName(QStringLiteral("SettingsBackground"));
    SettingsBackground->setGeometry(0, 0, 800, 500); // follows the window's size (resizeEvent)
    SettingsBackground->setScaledContents(true);

    // Polls the pointer every 100 ms for the hint row. It is started in showEvent and stopped in
    // closeEvent.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &TSettingsWindow::timerHint);

    // showEvent copies the main window's always-on-top state to it, and ButtonApplyClick sets that
    // state on the main and theme windows.
    TopMostWindow1 = new TTopMostWindow(this);

    // The window's parts in a layout that gives the client 800 x 500 its places: the page buttons
    // down the left edge (8, 10: 104 x 44 each), the pages beside them (120, 10: 670 x 420), the
    // hints below them (8, 436: 555 x 59) and Cancel, Apply and Save at the bottom right. On a
    // screen with less room the pages give way first (each page scrolls inside its own place),
    // while the page buttons and the three buttons stay whole and in view.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 10, 10, 5);
    outer->setSpacing(6);
    auto* upper = new QHBoxLayout;
    upper->setSpacing(8);
    // Stretch 1 gives the upper row all spare height; the lower row keeps only its fixed height.
    outer->addLayout(upper, 1);
    auto* pageList = new QWidget(this);
    pageList->setObjectName(QStringLiteral("SettingsPageButtons"));
    auto* buttons = new QVBoxLayout(pageList);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    upper->addWidget(pageList);
    pagesPlace_ = new QWidget(this);
    pagesPlace_->setObjectName(QStringLiteral("SettingsPages"));
    auto* pages = new QGridLayout(pagesPlace_);
    pages->setContentsMargins(0, 0, 0, 0);
    upper->addWidget(pagesPlace_, 1);

    // One checkable button per page. Auto-exclusive siblings in pageList mean that checking one
    // unchecks the others; the wizard button is not checkable, so it takes no part in this.
    for (const SettingsPageButton& p : SettingsPageButtons()) {
        auto* b = new QPushButton(QString::fromUtf8(p.caption), pageList);
        b->setObjectName(QLatin1String(p.button));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolTip(QString::fromUtf8(p.hint));
        // 104 x 44 where there is room, never lower than its caption.
        b->setFixedWidth(104);
        // Example: a caption needing 50 px gives a height of exactly 50; one needing 30 px may
        // grow from 30 up to 44.
        b->setMinimumHeight(b->sizeHint().height());
        b->setMaximumHeight(qMax(44, b->sizeHint().height()));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        buttons->addWidget(b, 1); // grows up to its 44 before the room below the buttons does
        const QString page = QString::fromLatin1(p.page);
        connect(b, &QPushButton::clicked, this, [this, page] { SetGroup(page); });
    }
    // Starts hidden. A click opens the wizard modally only while SettingsWizard is null, so it
    // never opens a second wizard.
    ButtonWizard = new QPushButton(SettingsText("ButtonWizard"), pageList);
    ButtonWizard->setObjectName(QStringLiteral("ButtonWizard"));
    ButtonWizard->setFixedSize(104, 30);
    ButtonWizard->hide();
    buttons->addWidget(ButtonWizard);
    buttons->addStretch(1);
    connect(ButtonWizard, &QPushButton::clicked, this, [this] {
        if (!SettingsWizard) {
            SettingsWizard = new TSettingsWizard(this);
            // exec blocks until the wizard closes; while SettingsWizard stays set, further clicks
            // do nothing.
            SettingsWizard->exec();
        }
    });

    auto* lower = new QHBoxLayout;
    lower->setSpacing(5);
    outer->addLayout(lower);
    HintsLabel = new QLabel(this);
    HintsLabel->setObjectName(QStringLiteral("HintsLabel"));
    HintsLabel->setWordWrap(true);
    HintsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont hf(QStringLiteral("Tahoma"));
    hf.setPointSize(13);
    HintsLabel->setFont(hf);
    // The label takes the row's room and asks for none: a long hint never pushes the buttons.
    QSizePolicy hintPolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Keeping its size when hidden means showing or hiding a hint never moves the buttons beside
    // it.
    hintPolicy.setRetainSizeWhenHidden(true);
    HintsLabel->setSizePolicy(hintPolicy);
    HintsLabel->hide();
    lower->addWidget(HintsLabel, 1);
    lower->addSpacerItem(new QSpacerItem(7, 59, QSizePolicy::Fixed, QSizePolicy::Preferred)); // the row's height
    auto* endButtons = new QVBoxLayout;
    endButtons->setContentsMargins(0, 0, 0, 8);
    endButtons->addStretch(1);
    auto* endRow = new QHBoxLayout;
    endRow->setSpacing(5);
    endButtons->addLayout(endRow);
    lower->addLayout(endButtons);
    // Each end button is 32 px high and at least 68 px wide, wider for a long caption: a caption
    // 80 px wide gives 96.
    const auto endButton = [this, endRow](const char* name) {
        auto* b = new QPushButton(SettingsText(name), this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(qMax(68, b->fontMetrics().horizontalAdvance(b->text()) + 16), 32);
        endRow->addWidget(b);
        return b;
    };
    // SpeedButton14 is Cancel: it runs CancelClick, and Escape clicks it. In the row it comes
    // before Apply and Close.
    SpeedButton14 = endButton("SpeedButton14");
    ButtonApply = endButton("ButtonApply");
    ButtonApply->setToolTip(SettingsHint("ButtonApply"));
    // Apply starts disabled. EnableApply turns it on after an edit; loading settings and applying
    // them turn it off again.
    ButtonApply->setEnabled(false);
    CloseButton = endButton("CloseButton");
    CloseButton->setToolTip(SettingsHint("CloseButton"));
    connect(SpeedButton14, &QPushButton::clicked, this, &TSettingsWindow::CancelClick);
    CloseOnEscape(this, [this] { SpeedButton14->click(); }); // Escape is Cancel
    // On a screen too small even for the pages' least room the window's content scrolls; these
    // stay in view below it.
    for (QWidget* b : {SpeedButton14, ButtonApply, CloseButton})
        ScreenFit::keepInView(b);
    connect(ButtonApply, &QPushButton::clicked, this, &TSettingsWindow::ButtonApplyClick);
    connect(CloseButton, &QPushButton::clicked, this, &TSettingsWindow::CloseButtonClick);

    // The order matters. Pages must exist before anything is placed in them, and the bindings come
    // before the tools because the tools look up bound controls and sub-group boxes by name. The
    // wheel filter comes last so that it reaches every control.
    buildPages();
    buildBindings();
    buildPluginButtons();
    buildTools();
    wheelOnlyWithFocus(this);

    // Creation: the window exists, sound buttons reset, plug-in buttons coloured, the system
    // page shown, the background loaded.
    SettingsWindowOpen = true;
    SetPluginButtonsColors();
    // The system page is shown directly rather than through SetGroup: all pages are hidden first,
    // then only it is shown, and its page button is checked to match.
    CurrentGroup = Group(QStringLiteral("SystemGroup"));
    for (const QString& page : SettingsPages())
        Group(page)->hide();
    CurrentGroup->show();
    if (auto* b = Control<QPushButton>(QStringLiteral("ButtonSystem"))) b->setChecked(true);
    // The background: the theme's own picture, else the default one, which the theme layer
    // loads into SettingsPicture and hands to this window.
    pictureWindow = this;
    SettingsPictureChanged = settingsPictureChanged;
    if (ThemeSet.customsettings && SettingsPicture && !SettingsPicture->isNull())
        settingsPictureChanged();
    else
        LoadDefaultSettingsPicture();
    // A missing picture store also means no later picture change can reach the window, so the
    // resource picture is set once here.
    if (!SettingsPicture) {
        // No picture store (the core did not start): the resource module's picture directly.
        QImage background;
        if (LoadGraphicFromResource(background, QStringLiteral("SETTINGS"), true))
            SetBackgroundPicture(background);
    }
    // Keeps the picture under every child created after it.
    SettingsBackground->lower();
    // The same key as in closeEvent, so the placement stored on closing is the one restored here.
    WindowPlacements::restore(QStringLiteral("Software/Sorvane2/SettingsWindow"), this);
}

// Shows the picture and recolours text to stay readable on it. The picture's mean colour comes
// from scaling it smoothly to one pixel, and ReadableOn picks a text colour for that ground; a
// null picture uses the window colour.
void TSettingsWindow::SetBackgroundPicture(const QImage& picture) {
    SettingsBackground->setPixmap(QPixmap::fromImage(picture));
    // The picture's mean colour (it is stretched over the whole window).
    const QColor ground = picture.isNull() ? palette().color(QPalette::Window)
                                           : picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                 .pixelColor(0, 0);
    const QColor onPicture = ReadableOn(ground);
    const auto textColour = [](QWidget* w, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        w->setPalette(p);
    };
    // The hint row and the page boxes' titles lie directly on the picture, so they take the
    // picture's text colour.
    textColour(HintsLabel, onPicture);
    const QColor onPage = QApplication::palette().color(QPalette::WindowText);
    for (const QString& page : SettingsPages()) {
        QGroupBox* g = Group(page);
        if (!g) continue;
        textColour(g, onPicture);
        // Everything inside the page lies on the page's own ground.
        for (auto* inside : g->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) textColour(inside, onPage);
    }
}

// Events reach here only where no child took the press, so the drag starts from the bare
// background. It needs a native window handle and is skipped in Linux mode.
void TSettingsWindow::mousePressEvent(QMouseEvent* e) {
    // A left-button drag on the background moves the window.
    if (e->button() == Qt::LeftButton && !LinuxMode && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(e);
}

// The globals are cleared only when they still point at this window, so destroying an old instance
// never clears a newer one.
TSettingsWindow::~TSettingsWindow() {
    if (SettingsWindow == this) {
        SettingsWindow = nullptr;
        SettingsWindowOpen = false;
    }
    if (pictureWindow == this) {
        pictureWindow = nullptr;
        SettingsPictureChanged = nullptr;
    }
}

// Remembers the state and sets the opacity from AlphaBlendValue: 204 gives 204 / 255 = 0.8; off
// means fully opaque.
void TSettingsWindow::SetAlphaBlend(bool on) {
    alphaBlend_ = on;
    setWindowOpacity(on ? AlphaBlendValue / 255.0 : 1.0);
}

// Recursive search by object name, null when nothing matches. Sub-group boxes are QGroupBox too,
// so a page must not share a name with one.
QGroupBox* TSettingsWindow::Group(const QString& name) const {
    return findChild<QGroupBox*>(name);
}

// Each page is a QGroupBox named after the page, holding a frameless, resizable QScrollArea whose
// content widget "<page>Content" places controls through a PairedRowsLayout.
void TSettingsWindow::buildPages() {
    for (const QString& page : SettingsPages()) {
        auto* g = new QGroupBox(pagesPlace_);
        g->setObjectName(page);
        g->setTitle(LiteralCaption(SettingsPageHeading(page)));
        // Every page in the one place beside the page buttons; only the shown one takes room.
        static_cast<QGridLayout*>(pagesPlace_->layout())->addWidget(g, 0, 0);
        auto* outer = new QVBoxLayout(g);
        auto* scroll = new QScrollArea(g);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget(scroll);
        content->setObjectName(page + QStringLiteral("Content"));
        new PairedRowsLayout(content);
        scroll->setWidget(content);
        outer->addWidget(scroll);
    }
}

// Null for an unknown page name; the callers here pass names from the page tables.
QWidget* TSettingsWindow::pageContent(const QString& page) const {
    return findChild<QWidget*>(page + QStringLiteral("Content"));
}

namespace {
// Places `w` in the next place of `area` (a widget with paired rows): narrow widgets two to a row
// where the page is wide enough, wide ones over the whole row.
void placeIn(QWidget* area, QWidget* w, bool wide) {
    // The layout is cast without a check, so the area must be one made by buildPages or newArea.
    static_cast<PairedRowsLayout*>(area->layout())->place(w, wide);
}

// A titled box with its own paired-rows layout; sub groups, radio sets and the tool areas are made
// this way.
QWidget* newArea(QWidget* parent, const QString& name, const QString& title) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    new PairedRowsLayout(box);
    return box;
}
} // namespace

// Reparents the widget into the page's content first, then lets the paired-rows layout place it.
void TSettingsWindow::addToPage(const QString& page, QWidget* w, bool wide) {
    QWidget* area = pageContent(page);
    w->setParent(area);
    placeIn(area, w, wide);
}

// Returns the sub-group box a control belongs to, or null for a control with none. The box is
// placed across the whole row of its page when it is first needed.
QWidget* TSettingsWindow::areaFor(const QString& control) {
    // The control's box within its page, made when its first member arrives.
    const QString sub = SettingsSubGroupOf(control);
    if (sub.isEmpty()) return nullptr;
    // An existing box is reused, so every member of a sub group lands in the same box.
    if (auto* box = findChild<QGroupBox*>(sub)) return box;
    QString page;
    for (const SettingsBinding& b : SettingsBindings())
        if (b.control == control) page = b.page;
    // A control with no binding, such as a tool button, takes the page of its sub group's switch
    // control.
    if (page.isEmpty())
        for (const SettingsSubGroup& g : SettingsSubGroups())
            if (QLatin1String(g.group) == sub)
                for (const SettingsBinding& b : SettingsBindings())
                    if (b.control == QLatin1String(g.switchControl)) page = b.page;
    QWidget* box = newArea(pageContent(page), sub, QString());
    placeIn(pageContent(page), box, true);
    return box;
}

void TSettingsWindow::buildBindings() {
    // One box per radio set. Radio buttons with the same parent are auto-exclusive, so giving each
    // set its own box keeps the sets independent of each other.
    QHash<QString, QWidget*> radioBoxes;
    for (const SettingsBinding& b : SettingsBindings()) {
        // Plug-in buttons are made by buildPluginButtons. Their bindings are still used, when
        // saving, to store each button's greyed state.
        if (b.kind == SettingsControlKind::PluginButton) continue;
        QWidget* area = areaFor(b.control);
        // Controls outside any sub group go straight onto their page.
        if (!area) area = pageContent(b.page);
        const QString caption = SettingsCaptionOf(b.control);
        const QString name = b.control;
        // Builds a full-width row: the caption in a label at least 170 px wide, and the control
        // stretched over the rest.
        auto labelled = [&](QWidget* control) {
            auto* row = new QWidget(area);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(caption, row);
            label->setMinimumWidth(170);
            h->addWidget(label);
            control->setParent(row);
            h->addWidget(control, 1);
            placeIn(area, row, true);
            return row;
        };
        switch (b.kind) {
        case SettingsControlKind::Check: {
            auto* c = new QCheckBox(LiteralCaption(caption), area);
            c->setObjectName(name);
            placeIn(area, c, false);
            // Every bound control reports its own name to controlChanged on each change.
            connect(c, &QCheckBox::toggled, this, [this, name] { controlChanged(name); });
            break;
        }
        case SettingsControlKind::Radio: {
            const QString setName = QStringLiteral("RadioSet%1").arg(SettingsRadioSet(name));
            QWidget* box = radioBoxes.value(setName);
            if (!box) {
                box = newArea(area, setName, QString());
                placeIn(area, box, true);
                radioBoxes.insert(setName, box);
            }
            auto* r = new QRadioButton(LiteralCaption(caption), box);
            r->setObjectName(name);
            placeIn(box, r, false);
            // Only the button turned on reports, so switching within a set calls controlChanged
            // once rather than twice.
            connect(r, &QRadioButton::toggled, this, [this, name](bool on) {
                if (on) controlChanged(name);
            });
            break;
        }
        case SettingsControlKind::Edit:
        case SettingsControlKind::Password: {
            // Made without a parent; labelled reparents it into its row.
            auto* e = new QLineEdit();
            e->setObjectName(name);
            if (b.kind == SettingsControlKind::Password) e->setEchoMode(QLineEdit::Password);
            labelled(e);
            connect(e, &QLineEdit::textChanged, this, [this, name] { controlChanged(name); });
            break;
        }
        case SettingsControlKind::Spin: {
            auto* s = new QSpinBox();
            s->setObjectName(name);
            // Minimum and maximum come from the range table for this control.
            const SettingsRange r = SettingsControlRange(name);
            s->setRange(r.min, r.max);
            labelled(s);
            connect(s, &QSpinBox::valueChanged, this, [this, name] { controlChanged(name); });
            break;
        }
        case SettingsControlKind::Bar: {
            auto* holder = new QWidget();
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            auto* s = new QSlider(Qt::Horizontal, holder);
            s->setObjectName(name);
            const SettingsRange r = SettingsControlRange(name);
            s->setRange(r.min, r.max);
            // Named control + "Label", which is how dependentStates finds it to write the bar's
            // value text.
            auto* value = new QLabel(holder);
            value->setObjectName(name + QStringLiteral("Label"));
            value->setMinimumWidth(110);
            h->addWidget(s, 1);
            h->addWidget(value);
            labelled(holder);
            connect(s, &QSlider::valueChanged, this, [this, name] { controlChanged(name); });
            break;
        }
        case SettingsControlKind::Combo: {
            auto* c = new QComboBox();
            c->setObjectName(name);
            // The items come from the table in index order, because the stored value is the index.
            c->addItems(SettingsComboItems(name));
            // A streaming site that no longer exists keeps its number (a stored choice still
            // reads the same) but is hidden and cannot be chosen.
            if (name == QLatin1String("PluginOptions_Recognition_WebStreamingSite"))
                for (int i = 0; i < c->count(); ++i)
                    if (StreamingSiteTitleMarks(i).isEmpty()) {
                        // Both casts are checked, so with a different view or model the matching
                        // step is simply skipped.
                        if (auto* view = qobject_cast<QListView*>(c->view())) view->setRowHidden(i, true);
                        if (auto* model = qobject_cast<QStandardItemModel*>(c->model()))
                            if (QStandardItem* item = model->item(i)) item->setEnabled(false);
                    }
            labelled(c);
            connect(c, &QComboBox::currentIndexChanged, this, [this, name] { controlChanged(name); });
            break;
        }
        // Already skipped at the top of the loop; listed so the switch covers every kind.
        case SettingsControlKind::PluginButton:
            break;
        }
    }
}

// A note, then one button per plug-in row on the plug-ins page. The buttons never emit clicked:
// the release filter handles left and right releases instead.
void TSettingsWindow::buildPluginButtons() {
    QWidget* area = pageContent(QStringLiteral("PluginsGroup"));
    auto* note = new QLabel(SettingsText("PluginsNote"), area);
    note->setObjectName(QStringLiteral("PluginsNote"));
    note->setWordWrap(true);
    placeIn(area, note, true);
    for (const PluginButtonRow& row : PluginButtonRows()) {
        auto* b = new QPushButton(QString::fromUtf8(row.caption), area);
        b->setObjectName(QLatin1String(row.button));
        b->setMinimumHeight(30);
        b->setAutoFillBackground(true);
        b->setToolTip(SettingsHint("PluginButton"));
        placeIn(area, b, false);
        // The filter is parented to its button and always swallows the release.
        b->installEventFilter(new ReleaseFilter(b, [this, b](QObject*, Qt::MouseButton button) {
            pluginButtonReleased(b, button);
            return true;
        }));
    }
}

// Finds the row by object name. A left release toggles the plug-in and enables Apply; a right
// release opens the plug-in's page, refreshing the sign-in label first for the Twitter plug-in.
// Other buttons do nothing.
void TSettingsWindow::pluginButtonReleased(QPushButton* b, Qt::MouseButton button) {
    for (const PluginButtonRow& row : PluginButtonRows()) {
        if (b->objectName() != QLatin1String(row.button)) continue;
        if (button == Qt::LeftButton) {
            // The swallowed release never lifts the button, so it is lifted here.
            b->setDown(false);
            TogglePlugin(row.plugin);
            EnableApply();
        } else if (button == Qt::RightButton) {
            if (row.plugin == PlugTwitter) RefreshTwitterAuthLabel();
            SetGroup(QString::fromLatin1(row.page));
        }
        return;
    }
}

// Builds the controls that are not simple bindings: presets, lists, browse buttons, tests, the
// subscriptions tree and links. Each handler that changes a pending value enables Apply.
void TSettingsWindow::buildTools() {
    // A tool's button, captioned from the window's texts by its name.
    auto button = [this](const QString& page, const char* name, QWidget* area = nullptr) {
        // An explicit area wins; otherwise the button goes into its sub-group box, and failing
        // that onto the page.
        QWidget* where = area ? area : this->areaFor(QString::fromLatin1(name));
        if (!where) where = pageContent(page);
        auto* b = new QPushButton(SettingsText(name), where);
        b->setObjectName(QLatin1String(name));
        placeIn(where, b, false);
        return b;
    };
    auto list = [this](const QString& page, const char* name) {
        auto* l = new QListWidget(pageContent(page));
        l->setObjectName(QLatin1String(name));
        l->setMinimumHeight(110);
        placeIn(pageContent(page), l, true);
        return l;
    };
    // The label's link only starts the given action; its target is never opened.
    auto link = [this](const QString& page, const char* name, std::function<void()> open) {
        auto* l = new QLabel(QStringLiteral("<a href=\"#\">") + SettingsText(name).toHtmlEscaped() +
                                 QStringLiteral("</a>"),
                             pageContent(page));
        l->setObjectName(QLatin1String(name));
        l->setCursor(Qt::PointingHandCursor);
        placeIn(pageContent(page), l, false);
        connect(l, &QLabel::linkActivated, this, [open] { open(); });
        return l;
    };

    // Template presets.
    const struct {
        const char* page;
        const char* button;
    } presets[] = {
        {"IRCVideoGroup", "Button9"},
        {"IRCVideoGroup", "Button10"},
        {"IRCVideoGroup", "Button11"},
        {"IRCAudioGroup", "Button4"},
        {"SysInfoGroup", "Button8"},
        {"MSNVideoGroup", "SpeedButton9"},
        {"FileProcessingGroup", "SpeedButton23"},
    };
    // Each preset writes its text into its target edit, found by name. A missing target skips the
    // write, but Apply is still enabled.
    for (const auto& p : presets) {
        QPushButton* b = button(QString::fromLatin1(p.page), p.button);
        const QString name = QString::fromLatin1(p.button);
        connect(b, &QPushButton::clicked, this, [this, name] {
            if (auto* e = Control<QLineEdit>(TemplatePresetTarget(name)))
                e->setText(TemplatePresetText(name));
            EnableApply();
        });
    }

    // The announcement style builder.
    const QString irc = QStringLiteral("IRCVideoGroup");
    QListWidget* available = list(irc, "ListBox1");
    available->addItems(IrcStyleElements());
    QListWidget* chosen = list(irc, "ListBox2");
    chosen->setToolTip(SettingsHint("ListBox2"));
    // Items are taken out of one list and added to the other, so an element is never lost or
    // duplicated between them.
    connect(available, &QListWidget::itemDoubleClicked, this, [available, chosen](QListWidgetItem* item) {
        chosen->addItem(available->takeItem(available->row(item)));
    });
    connect(chosen, &QListWidget::itemDoubleClicked, this, [available, chosen](QListWidgetItem* item) {
        available->addItem(chosen->takeItem(chosen->row(item)));
    });
    QWidget* styles = newArea(pageContent(irc), QStringLiteral("IrcStyles"), SettingsText("IrcStyles"));
    placeIn(pageContent(irc), styles, true);
    // Three style choices, the first checked by default, each with a pick button: i = 1 gives
    // SpeedButton15, up to SpeedButton17.
    for (int i = 1; i <= 3; ++i) {
        const QByteArray radio = QStringLiteral("ircvstyle%1").arg(i).toLatin1();
        auto* r = new QRadioButton(SettingsText(radio.constData()), styles);
        r->setObjectName(QLatin1String(radio));
        r->setChecked(i == 1);
        placeIn(styles, r, false);
        QPushButton* pick =
            button(irc, QStringLiteral("SpeedButton%1").arg(14 + i).toLatin1().constData(), styles);
        // The connection's receiver is the radio button, so it ends with that button.
        connect(pick, &QPushButton::clicked, r, [r] { r->setChecked(true); });
    }
    connect(button(irc, "Button3"), &QPushButton::clicked, this,
            [this, chosen] {
                // The style is 1 unless radio 2 or 3 is checked; the higher checked number wins.
                int style = 1;
                for (int i = 2; i <= 3; ++i)
                    if (Control<QRadioButton>(QStringLiteral("ircvstyle%1").arg(i))->isChecked()) style = i;
                // Writes the built style into the edit bound to PluginOptions_IRCVideo_IRCString3,
                // using the chosen elements in their list order.
                Control<QLineEdit>(QStringLiteral("PluginOptions_IRCVideo_IRCString3"))
                    ->setText(BuildIrcStyle(style, listItems(chosen)));
                EnableApply();
            });

    // The IRC client's service name, read from its settings file, and the connection tests.
    const struct {
        const char* page;
        const char* autoButton;
        const char* testButton;
        const char* edit;
    } dde[] = {
        {"IRCVideoGroup", "Button12", "Button5", "PluginOptions_IRCVideo_IRCDDE"},
        {"IRCAudioGroup", "Button13", "Button6", "PluginOptions_IRCMusic_IRCDDE"},
        {"SysInfoGroup", "Button14", "Button7", "PluginOptions_SysInfo_IRCDDE"},
    };
    // Each of the three pages gets an auto-fill button and a test button, both working on that
    // page's service-name edit.
    for (const auto& d : dde) {
        const QString edit = QString::fromLatin1(d.edit);
        connect(button(QString::fromLatin1(d.page), d.autoButton), &QPushButton::clicked, this, [this, edit] {
            // mIRC names its service in its settings file; the clients reached here
            // (HexChat over D-Bus, WeeChat through its FIFO) go by their own names.
            QString exe, client;
            // A ProcessListError from the process listing is caught below and leaves the
            // executable path empty.
            try {
                const QList<ProcessEntry> running = platformProcesses().processes();
                for (const ProcessEntry& p : running) {
                    if (!processMatchesExe(p, QStringLiteral("mirc.exe"))) continue;
                    // The first matching process whose path can be read is used; a failed read
                    // clears any partial path before the next process is tried.
                    if (platformProcesses().executablePath(p.pid, exe)) break;
                    exe.clear();
                }
                // The other clients are checked in the order listed; the first one found running
                // is kept.
                for (const QString& name : {QStringLiteral("HexChat"), QStringLiteral("WeeChat")})
                    for (const ProcessEntry& p : running)
                        if (client.isEmpty() && processMatchesExe(p, name.toLower())) client = name;
            } catch (const ProcessListError&) {
                exe.clear();
            }
            // The other client's name is used only when no executable path was found.
            if (exe.isEmpty() && !client.isEmpty()) {
                Control<QLineEdit>(edit)->setText(client);
                EnableApply();
                return;
            }
            if (exe.isEmpty()) {
                Dialogs::message(this, SettingsText("NoIrcClientRunning"), QCoreApplication::applicationName());
                return;
            }
            // The settings file is read from beside the found executable. A missing or unreadable
            // file gives no lines, and MircServiceName decides what that means.
            QFile ini(QFileInfo(exe).absolutePath() + QStringLiteral("/mirc.ini"));
            QStringList lines;
            if (ini.open(QIODevice::ReadOnly))
                lines = QString::fromLocal8Bit(ini.readAll()).split(QLatin1Char('\n'));
            if (const auto name = MircServiceName(lines)) {
                Control<QLineEdit>(edit)->setText(*name);
                EnableApply();
            } else {
                Dialogs::message(this, SettingsText("AutoSettingFailed"), QCoreApplication::applicationName());
            }
        });
        connect(button(QString::fromLatin1(d.page), d.testButton), &QPushButton::clicked, this, [this, edit] {
            const QString service = Control<QLineEdit>(edit)->text();
            // Without a test callback, a fixed message is shown instead.
            const QString result = SettingsLinks.testDdeConnection ? SettingsLinks.testDdeConnection(service)
                                                                   : SettingsText("IrcLinkMissing");
            Dialogs::message(this, result, QCoreApplication::applicationName());
        });
    }

    // Recognition: the players to watch.
    const QString rec = QStringLiteral("RecognitionGroup");
    QListWidget* players = list(rec, "ListBox4");
    players->addItems(PlayerDisplayNames());
    players->setToolTip(SettingsHint("ListBox4"));
    QListWidget* watched = list(rec, "PluginOptions_Recognition_PlayersList");
    // A double-click adds a copy of the player and keeps it in the source list, so each
    // double-click adds another entry.
    connect(players, &QListWidget::itemDoubleClicked, this, [this, watched](QListWidgetItem* item) {
        // The warning only informs; the player is still added.
        if (Win7OrLater && item->text().contains(QLatin1String("WMP 11")))
            Dialogs::message(this, SettingsText("SelectWmp12"), QCoreApplication::applicationName());
        watched->addItem(item->text());
        EnableApply();
    });
    connect(watched, &QListWidget::itemDoubleClicked, this, [this, watched](QListWidgetItem* item) {
        // A double-click removes the player from the watched list.
        delete watched->takeItem(watched->row(item));
        EnableApply();
    });
    // The comma runs the move and then enables Apply, even when the move did nothing at either
    // end.
    connect(button(rec, "SpeedButton20"), &QPushButton::clicked, this,
            [this, watched] { moveSelected(watched, -1), EnableApply(); });
    connect(button(rec, "SpeedButton22"), &QPushButton::clicked, this,
            [this, watched] { moveSelected(watched, 1), EnableApply(); });

    // Play-next: root folders and the custom player.
    const QString pn = QStringLiteral("PlayNextGroup");
    QListWidget* roots = list(pn, "PluginOptions_PlayNext_AnimeRoot");
    // Browsing starts at the current entry if it is an existing folder. A cancelled dialog or a
    // path that is not a folder adds nothing; a chosen folder is added in the form AddBackslash
    // gives it.
    connect(button(pn, "SpeedButton4"), &QPushButton::clicked, this, [this, roots] {
        QString folder;
        if (roots->currentItem() && QFileInfo(roots->currentItem()->text()).isDir())
            folder = roots->currentItem()->text();
        BrowseStartFolder = folder;
        if (!BrowseForFolder(folder, SettingsText("PickRootFolder"), this, false)) return;
        if (!QFileInfo(folder).isDir()) return;
        roots->addItem(AddBackslash(folder));
        EnableApply();
    });
    connect(button(pn, "SpeedButton6"), &QPushButton::clicked, this, [this, roots] {
        // With no current row, takeItem(-1) returns null and deleting null does nothing, but Apply
        // is still enabled.
        delete roots->takeItem(roots->currentRow());
        EnableApply();
    });
    connect(button(pn, "SpeedButton18"), &QPushButton::clicked, this,
            [this, roots] { moveSelected(roots, -1), EnableApply(); });
    connect(button(pn, "SpeedButton19"), &QPushButton::clicked, this,
            [this, roots] { moveSelected(roots, 1), EnableApply(); });
    connect(button(pn, "SpeedButton27"), &QPushButton::clicked, this, [this] {
        // Browsing starts in the program-files folder; a cancel, or a choice that is not an
        // existing file, leaves the edit unchanged.
        QString file = GetProgramFilesFolder() + QLatin1Char('/');
        if (!Dialogs::chooseFile(this, Dialogs::Request::OpenFile, SettingsText("ChoosePlayer"), QString(), file) ||
            !QFileInfo(file).isFile())
            return;
        Control<QLineEdit>(QStringLiteral("PluginOptions_PlayNext_CustomPlayNextPlayerPath"))->setText(file);
        EnableApply();
    });

    // Torrents.
    const QString tor = QStringLiteral("TorrentsGroup");
    connect(button(tor, "SpeedButton5"), &QPushButton::clicked, this, [this] {
        auto* edit = Control<QLineEdit>(QStringLiteral("PluginOptions_Torrents_uTorrentGlobalFolder"));
        // Browsing starts at the folder already typed; only an existing folder replaces it.
        QString folder = edit->text();
        BrowseStartFolder = folder;
        if (BrowseForFolder(folder, SettingsText("PickFolder"), this, false) && QFileInfo(folder).isDir()) {
            edit->setText(AddBackslash(folder));
            EnableApply();
        }
    });
    connect(button(tor, "SpeedButton21"), &QPushButton::clicked, this,
            [this] {
                // Downloads are handed to qBittorrent: the browsing starts where its program is.
                const QString installed = QStandardPaths::findExecutable(QStringLiteral("qbittorrent"));
                QString folder = installed.isEmpty() ? GetProgramFilesFolder() : QFileInfo(installed).absolutePath();
                BrowseStartFolder = QFileInfo(folder).isDir() ? folder : QString();
                if (!BrowseForFolder(folder, SettingsText("PickClientFolder"), this, false)) return;
                // A non-empty problem text rejects the folder, and the path edit stays unchanged.
                if (const QString why = TorrentClientFolderProblem(folder); !why.isEmpty()) {
                    Dialogs::message(this, why, QCoreApplication::applicationName());
                    return;
                }
                Control<QLineEdit>(QStringLiteral("PluginOptions_Torrents_uTorrentPath"))
                    ->setText(AddBackslash(folder));
                EnableApply();
            });
    QListWidget* discard = list(tor, "PluginOptions_Torrents_GlobalDiscard_Items");
    // A cancelled prompt or an empty word adds nothing.
    connect(button(tor, "SpeedButton24"), &QPushButton::clicked, this, [this, discard] {
        QString word;
        if (!Dialogs::prompt(this, SettingsText("AddFilter"), SettingsText("AddFilterText"), word) ||
            word.isEmpty())
            return;
        discard->addItem(word);
        EnableApply();
    });
    connect(button(tor, "SpeedButton25"), &QPushButton::clicked, this, [this, discard] {
        delete discard->takeItem(discard->currentRow());
        EnableApply();
    });
    QListWidget* downloaded = list(tor, "PluginOptions_Torrents_TorrentDownloaded");
    connect(button(tor, "TorrentButtonRemoveDownloaded"), &QPushButton::clicked, this, [this, downloaded] {
        delete downloaded->takeItem(downloaded->currentRow());
        EnableApply();
    });
    connect(button(tor, "TorrentButtonClearDownloaded"), &QPushButton::clicked, this, [this, downloaded] {
        downloaded->clear();
        EnableApply();
    });
    // Each change of the filter text refills the subscriptions tree through the link, if one is
    // set.
    auto* filterText = new QLineEdit(pageContent(tor));
    filterText->setObjectName(QStringLiteral("PluginTorrents_FiltersIncludeText"));
    filterText->setClearButtonEnabled(true);
    placeIn(pageContent(tor), filterText, true);
    auto* subs = new QTreeWidget(pageContent(tor));
    subs->setObjectName(QStringLiteral("PluginOptions_Torrents_AssignedSubs"));
    subs->setHeaderLabels({SettingsText("SubsColumnId"), SettingsText("SubsColumnName"),
                           SettingsText("SubsColumnType"), SettingsText("SubsColumnGroup"),
                           SettingsText("SubsColumnExtra"), SettingsText("SubsColumnDiscard")});
    subs->setMinimumHeight(150);
    // Column 2 keeps its default width.
    for (const auto& [column, width] : {std::pair{0, 40}, {1, 230}, {3, 80}, {4, 100}, {5, 100}})
        subs->setColumnWidth(column, width);
    placeIn(pageContent(tor), subs, true);
    auto refill = [subs] {
        if (SettingsLinks.fillTorrentFiltersList) SettingsLinks.fillTorrentFiltersList(subs);
    };
    connect(filterText, &QLineEdit::textChanged, this, refill);
    // Double-click or Enter edits a row's three values; Delete clears them. The type headings
    // only fold their rows.
    const auto editSubs = [this](QTreeWidgetItem* item) {
        if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
        if (!IsPluginLoaded(PlugTorrents)) {
            Dialogs::message(this, SettingsText("TorrentsDisabled"), QCoreApplication::applicationName());
            return;
        }
        QString values[3] = {item->text(3), item->text(4), item->text(5)};
        const struct {
            const char* title;
            const char* text;
        } asks[3] = {
            {"AskSubsGroup", "AskSubsGroupText"},
            {"AskExtraFilters", "AskExtraFiltersText"},
            {"AskExcludeFilters", "AskExcludeFiltersText"},
        };
        for (int i = 0; i < 3; ++i) {
            QString answer = values[i];
            if (Dialogs::prompt(this, SettingsText(asks[i].title), SettingsText(asks[i].text), answer))
                values[i] = answer;
            values[i] = CleanSubsAnswer(values[i]);
        }
        // The edit waits in the window's copy of the subscriptions until Apply or Save.
        if (!SetSubsLine(SubsDraft, strToIntDef(item->text(0), 0), values[0], values[1], values[2])) {
            Dialogs::message(this, SettingsText("SubsUpdateFailed"), QCoreApplication::applicationName());
            return;
        }
        // The row shows the new values only after the draft accepted them.
        for (int i = 0; i < 3; ++i)
            item->setText(3 + i, values[i]);
        EnableApply();
    };
    // Rows whose three values are already empty are skipped, so clearing them never enables Apply.
    const auto clearSubs = [this](QTreeWidgetItem* item) {
        if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
        if ((item->text(3) + item->text(4) + item->text(5)).isEmpty()) return;
        if (!IsPluginLoaded(PlugTorrents)) {
            Dialogs::message(this, SettingsText("TorrentsDisabled"), QCoreApplication::applicationName());
            return;
        }
        // The row is emptied only when the draft accepted the cleared line.
        if (SetSubsLine(SubsDraft, strToIntDef(item->text(0), 0), {}, {}, {})) {
            for (int c = 3; c < 6; ++c)
                item->setText(c, {});
            EnableApply();
        }
    };
    connect(subs, &QTreeWidget::itemDoubleClicked, this, editSubs);
    // Enter keys edit and Delete clears the current row; other keys reach the tree as usual.
    subs->installEventFilter(new KeyFilter(subs, [subs, editSubs, clearSubs](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editSubs(subs->currentItem());
            return true;
        }
        if (key == Qt::Key_Delete) {
            clearSubs(subs->currentItem());
            return true;
        }
        return false;
    }));
    // After a confirmation, clears the three values on every row that has any. The tree is
    // disabled while the rows are changed; a row the draft rejects keeps its values.
    connect(button(tor, "Button1"), &QPushButton::clicked, this, [this, subs] {
        if (!IsPluginLoaded(PlugTorrents)) {
            Dialogs::message(this, SettingsText("TorrentsDisabled"), QCoreApplication::applicationName());
            return;
        }
        if (Dialogs::message(this, SettingsText("ClearAllFilters"), QCoreApplication::applicationName(),
                             Dialogs::OkCancel) != Dialogs::IdOk)
            return;
        subs->setEnabled(false);
        for (QTreeWidgetItem* item : TorrentSubsRows(subs)) {
            if ((item->text(3) + item->text(4) + item->text(5)).isEmpty()) continue;
            if (SetSubsLine(SubsDraft, strToIntDef(item->text(0), 0), {}, {}, {})) {
                for (int c = 3; c < 6; ++c)
                    item->setText(c, {});
                EnableApply();
            }
        }
        subs->setEnabled(true);
    });

    // Sounds.
    const QString snd = QStringLiteral("SoundsGroup");
    // One test button per sound choice, each tied to its drop-down list and its custom file name.
    for (const SoundTestRow& row : SoundTestRows()) {
        QPushButton* b = button(snd, row.button);
        b->setFlat(true);
        const QString combo = QString::fromLatin1(row.combo);
        const QString file = QString::fromLatin1(row.customFile);
        connect(b, &QPushButton::clicked, this, [this, combo, file] {
            if (!IsPluginLoaded(PlugSounds)) {
                Dialogs::message(this, SettingsText("SoundsDisabled"), QCoreApplication::applicationName());
                return;
            }
            // Index 0 plays nothing. Index 21 passes the profile's Sounds/<customFile> path; every
            // other index passes an empty path.
            const int sound = Control<QComboBox>(combo)->currentIndex();
            if (SettingsLinks.playSound && sound > 0)
                SettingsLinks.playSound(sound,
                                        sound == 21 ? ProfilePath(QStringLiteral("Sounds/") + file) : QString());
        });
    }
    connect(button(snd, "SpeedButton3"), &QPushButton::clicked, this, [this] {
        if (!IsPluginLoaded(PlugSounds)) {
            Dialogs::message(this, SettingsText("SoundsFolderDisabled"), QCoreApplication::applicationName());
            return;
        }
        // An empty profile path opens nothing.
        if (const QString folder = ProfilePath(QStringLiteral("Sounds/")); !folder.isEmpty())
            OpenFolderInExplorer(folder);
    });

    // Twitter.
    const QString tw = QStringLiteral("TwitterGroup");
    auto* authLabel = new QLabel(pageContent(tw));
    authLabel->setObjectName(QStringLiteral("Label79"));
    placeIn(pageContent(tw), authLabel, true);
    // Registered so that RefreshTwitterAuthLabel can write the sign-in state into this label.
    RegisterTwitterAuthLabel(authLabel);
    // Sign-in uses the key and secret as typed, without waiting for Apply. The secret is copied
    // only when it was edited, so an untouched field keeps the stored one.
    connect(button(tw, "Button15"), &QPushButton::clicked, this, [this] {
        if (IsPluginLoaded(PlugTwitter)) {
            // The app's key and secret as typed on this page sign the sign-in.
            if (auto* key = Control<QLineEdit>(QStringLiteral("PluginOptions_Twitter_ConsumerKey")))
                PlgOpt_Twitter_ConsumerKey = key->text();
            if (auto* secret = Control<QLineEdit>(QStringLiteral("PluginOptions_Twitter_ConsumerSecret")))
                TakeSecretField(secret, PlgOpt_Twitter_ConsumerSecret);
            SendEventCode(EvTwitterAuthRequest);
        }
        else
            Dialogs::message(this, SettingsText("EnablePluginFirst"), QCoreApplication::applicationName());
    });

    // The remote-control page (no button leads to it).
    const QString rc = QStringLiteral("RemoteControlGroup");
    // These check boxes have no binding, so loading and saving in this window do not touch them.
    for (const char* name : {"PS3BDRemote", "PS3EnterPlayNext"}) {
        auto* c = new QCheckBox(SettingsText(name), pageContent(rc));
        c->setObjectName(QLatin1String(name));
        placeIn(pageContent(rc), c, false);
    }
    QPushButton* demo = button(rc, "Ps3DemoMode");
    auto* demoLabel = new QLabel(SettingsText("Ps3Idle"), pageContent(rc));
    demoLabel->setObjectName(QStringLiteral("ps3DemoLabel"));
    placeIn(pageContent(rc), demoLabel, false);
    // The label reads as waiting while the button is held, and returns to idle on release.
    connect(demo, &QPushButton::pressed, demoLabel,
            [demoLabel] { demoLabel->setText(SettingsText("Ps3Waiting")); });
    connect(demo, &QPushButton::released, demoLabel,
            [demoLabel] { demoLabel->setText(SettingsText("Ps3Idle")); });

    // Links.
    auto openHelp = [] { OpenURL(helpTopicUrl()); };
    link(QStringLiteral("SystemGroup"), "Label10", openHelp);
    link(QStringLiteral("RecognitionGroup"), "Label43", openHelp);
    link(QStringLiteral("PlayNextGroup"), "Label76", openHelp);
    link(QStringLiteral("FileProcessingGroup"), "Label51",
         [] { OpenMakerPage(ServiceAddresses::HelpFileProcessingPath); });
    link(QStringLiteral("VisualGroup"), "Label7",
         [] { OpenMakerPage(ServiceAddresses::ThemesPagePath); });
    auto openTools = [] {
        if (SettingsLinks.openFileFolderTools) SettingsLinks.openFileFolderTools();
    };
    link(QStringLiteral("PlayNextGroup"), "Label53", openTools);
    connect(button(QStringLiteral("PlayNextGroup"), "Button2"), &QPushButton::clicked, this, openTools);

    // The account box on the system page (the client id and auto-login controls sit in it).
    if (auto* account = findChild<QGroupBox*>(QStringLiteral("Options_System_GroupAccount"))) {
        account->setTitle(SettingsText("AccountGroup"));
        BuildAccountBox(account, Control<QLineEdit>(QStringLiteral("Options_System_MALClientId")),
                        [account](QWidget* w) { placeIn(account, w, true); });
    }

    // Manage Settings, on the system page.
    GroupBox2 = static_cast<QGroupBox*>(newArea(pageContent(QStringLiteral("SystemGroup")),
                                                QStringLiteral("GroupBox2"), SettingsText("GroupBox2")));
    placeIn(pageContent(QStringLiteral("SystemGroup")), GroupBox2, true);
    SpeedButton2 = button({}, "SpeedButton2", GroupBox2);
    SpeedButton7 = button({}, "SpeedButton7", GroupBox2);
    SpeedButton8 = button({}, "SpeedButton8", GroupBox2);
    SpeedButton2->setEnabled(false);
    SpeedButton7->setEnabled(false);
    SpeedButton8->setToolTip(SettingsHint("SpeedButton8"));
    connect(SpeedButton8, &QPushButton::clicked, this, &TSettingsWindow::ResetAllClick);

    // The list pages' include options ask for the lists again at the next Apply.
    for (const SettingsBinding& b : SettingsBindings())
        if (b.control.contains(QLatin1String("List_Include")))
            if (auto* c = Control<QCheckBox>(b.control))
                connect(c, &QCheckBox::clicked, this, [this] { AnimeListReloadNeeded = true; });
}

// Dependent states update on every change, including during loading. Apply and the live effects,
// such as alpha previews, cancelling a scheduled update and torrent filter refills, run only for
// user edits.
void TSettingsWindow::controlChanged(const QString& control) {
    dependentStates(control);
    if (filling_) return;
    EnableApply();
    if (control == QLatin1String("PluginOptions_MALUpdates_NeverUpdate") ||
        control == QLatin1String("PluginOptions_MALUpdates_DirectUpdate")) {
        if (PlgNowPlaying && PlgNowPlaying->NowPlaySet.ScheduledUpdate)
            SendEventCode(EvCancelScheduledUpdate, QStringLiteral("Settings"));
    } else if (control == QLatin1String("Options_Visual_TrackBarMainAlpha2")) {
        SetMainAlpha(Control<QSlider>(control)->value());
    } else if (control == QLatin1String("PluginOptions_AnimePanels_TrackBarAnimeAlpha2")) {
        SetAnimePanelsAlpha(Control<QSlider>(control)->value());
    } else if (control == QLatin1String("Options_System_G15")) {
        if (SettingsLinks.g15Switched) SettingsLinks.g15Switched(Control<QCheckBox>(control)->isChecked());
    } else if (control == QLatin1String("PluginOptions_Torrents_FiltersShowOnlyAiring") ||
               control == QLatin1String("PluginOptions_Torrents_FiltersShowOnlyAssigned") ||
               control == QLatin1String("PluginOptions_Torrents_FiltersDontShowCompleted")) {
        // The two filter flags are written to the globals at once, before Apply, so the refilled
        // tree reflects them. "Don't show completed" sets no global here and only refills.
        if (control.endsWith(QLatin1String("Airing")))
            PlgOpt_Torrents_FiltersShowOnlyAiring = Control<QCheckBox>(control)->isChecked();
        else if (control.endsWith(QLatin1String("Assigned")))
            PlgOpt_Torrents_FiltersShowOnlyAssigned = Control<QCheckBox>(control)->isChecked();
        if (SettingsLinks.fillTorrentFiltersList)
            SettingsLinks.fillTorrentFiltersList(
                Control<QTreeWidget>(QStringLiteral("PluginOptions_Torrents_AssignedSubs")));
    }
}

void TSettingsWindow::dependentStates(const QString& control) {
    if (control == QLatin1String("Options_Visual_DisableFade")) {
        // Alpha blending of this window, and of a status window on screen, follows the box.
        const bool on = !Control<QCheckBox>(control)->isChecked();
        SetAlphaBlend(on);
        if (StatusWindow) StatusWindow->SetAlphaBlend(on);
    }
    // Any bar with a value label gets its text refreshed, even during loading.
    if (auto* bar = Control<QSlider>(control))
        if (auto* label = Control<QLabel>(control + QStringLiteral("Label")))
            label->setText(barLabelText(control, bar->value()));
    for (const SettingsSubGroup& g : SettingsSubGroups()) {
        // The box follows its own switch; the torrent client group is also re-checked when "use
        // global folder if unset" changes, though its enabled state still comes from its own
        // switch.
        const bool follows =
            control == QLatin1String(g.switchControl) ||
            (QLatin1String(g.group) == QLatin1String("PluginOptions_Torrents_GroupuTorrent") &&
             control == QLatin1String("PluginOptions_Torrents_UseGlobalFolderIfUnset"));
        if (!follows) continue;
        if (auto* box = findChild<QGroupBox*>(QString::fromLatin1(g.group)))
            if (auto* sw = Control<QCheckBox>(QString::fromLatin1(g.switchControl)))
                box->setEnabled(sw->isChecked());
    }
}

// Ignored while the window is being filled from the settings, so loading never counts as an edit.
void TSettingsWindow::EnableApply() {
    if (!filling_) ButtonApply->setEnabled(true);
}

// Does nothing for a null page. The new page is shown and raised and becomes current, and the
// previous one is hidden.
void TSettingsWindow::SetGroup(QGroupBox* group) {
    if (!group) return;
    // Every page shows in the pages' place, at the place of the others, whichever way it is
    // reached (a page button, a plug-in button, an opener naming the page).
    if (group->parentWidget() != pagesPlace_) {
        group->setParent(pagesPlace_);
        static_cast<QGridLayout*>(pagesPlace_->layout())->addWidget(group, 0, 0);
    }
    if (CurrentGroup && CurrentGroup != group) CurrentGroup->hide();
    group->show();
    group->raise();
    CurrentGroup = group;
}

// The remote-control page has no button, so a missing button is skipped; the page is shown anyway,
// and focus goes to whichever page button is checked.
void TSettingsWindow::ShowPage(const QString& button, const QString& group) {
    if (auto* b = Control<QPushButton>(button)) b->setChecked(true);
    SetGroup(group);
    focusPageButton();
}

// Each plug-in button's text colour shows whether its plug-in is loaded.
void TSettingsWindow::SetPluginButtonsColors() {
    for (const PluginButtonRow& row : PluginButtonRows())
        if (auto* b = Control<QPushButton>(QString::fromLatin1(row.button))) {
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, fromColorRef(IsPluginLoaded(row.plugin) ? 0x0000FF : 0x808080));
            b->setPalette(p);
        }
}

// A button is greyed unless its plug-in's panel value is exactly 1; no panel counts as greyed. The
// flag is kept as a property for PluginButtonGreyed and for saving.
void TSettingsWindow::GreyPluginButtons() {
    for (const PluginButtonRow& row : PluginButtonRows())
        if (auto* b = Control<QPushButton>(QString::fromLatin1(row.button))) {
            const int* panel = PlugPanelOf(row.plugin);
            const bool greyed = !panel || *panel != 1;
            b->setProperty("greyed", greyed);
            QPalette p = b->palette();
            p.setColor(QPalette::Button, greyed ? QColor(0xc8, 0xc8, 0xc8) : QColor(Qt::white));
            b->setPalette(p);
        }
}

// False when the button does not exist.
bool TSettingsWindow::PluginButtonGreyed(const QString& button) const {
    auto* b = Control<QPushButton>(button);
    return b && b->property("greyed").toBool();
}

// Fills every control from the settings without counting anything as an edit, then disables Apply.
// Each binding's key must hold the pointer member that matches its kind.
void TSettingsWindow::LoadSettingsIntoWindow() {
    filling_ = true;
    for (const SettingsBinding& b : SettingsBindings()) {
        const SettingKey& k = *b.key;
        switch (b.kind) {
        case SettingsControlKind::Check:
        case SettingsControlKind::Radio:
            if (auto* c = Control<QAbstractButton>(b.control)) c->setChecked(*k.b);
            break;
        case SettingsControlKind::Edit:
            if (auto* e = Control<QLineEdit>(b.control)) e->setText(*k.str);
            break;
        case SettingsControlKind::Password:
            if (auto* e = Control<QLineEdit>(b.control)) ShowSecretField(e, *k.str);
            break;
        case SettingsControlKind::Spin:
            if (auto* s = Control<QSpinBox>(b.control)) s->setValue(*k.i32);
            break;
        case SettingsControlKind::Bar:
            if (auto* s = Control<QSlider>(b.control)) s->setValue(*k.i32);
            break;
        case SettingsControlKind::Combo:
            if (auto* c = Control<QComboBox>(b.control)) c->setCurrentIndex(*k.i32);
            break;
        case SettingsControlKind::PluginButton:
            break;
        }
    }
    for (const SideListRow& row : kSideListControls)
        if (auto* l = Control<QListWidget>(QString::fromLatin1(row.control))) {
            l->clear();
            l->addItems(*row.list);
        }
    // Run for every binding afterwards, because setting a control to the value it already has
    // emits no signal, and labels and box states would otherwise go stale.
    for (const SettingsBinding& b : SettingsBindings())
        dependentStates(b.control);
    GreyPluginButtons();
    RefreshTwitterAuthLabel();
    // The tree edits work on this copy until SaveWindowToSettings stores it back.
    SubsDraft = PlgTorrentsSubs;
    if (SettingsLinks.fillTorrentFiltersList)
        SettingsLinks.fillTorrentFiltersList(
            Control<QTreeWidget>(QStringLiteral("PluginOptions_Torrents_AssignedSubs")));
    filling_ = false;
    ButtonApply->setEnabled(false);
}

// Writes each control back into its setting, replaces the side lists and the subscriptions with
// the window's copies, then stores everything.
void TSettingsWindow::SaveWindowToSettings() {
    for (const SettingsBinding& b : SettingsBindings()) {
        const SettingKey& k = *b.key;
        switch (b.kind) {
        case SettingsControlKind::Check:
        case SettingsControlKind::Radio:
            if (auto* c = Control<QAbstractButton>(b.control)) *k.b = c->isChecked();
            break;
        case SettingsControlKind::Edit:
            if (auto* e = Control<QLineEdit>(b.control)) *k.str = e->text();
            break;
        case SettingsControlKind::Password:
            if (auto* e = Control<QLineEdit>(b.control)) TakeSecretField(e, *k.str);
            break;
        case SettingsControlKind::Spin:
            if (auto* s = Control<QSpinBox>(b.control)) *k.i32 = s->value();
            break;
        case SettingsControlKind::Bar:
            if (auto* s = Control<QSlider>(b.control)) *k.i32 = s->value();
            break;
        case SettingsControlKind::Combo:
            if (auto* c = Control<QComboBox>(b.control)) *k.i32 = c->currentIndex();
            break;
        case SettingsControlKind::PluginButton:
            *k.i32 = PluginButtonGreyed(b.control) ? 0 : 1;
            break;
        }
    }
    for (const SideListRow& row : kSideListControls)
        if (auto* l = Control<QListWidget>(QString::fromLatin1(row.control))) *row.list = listItems(l);
    PlgTorrentsSubs = SubsDraft;
    SaveSettings(false, 0, false);
}

// Close is disabled while applying. The always-on-top box is read directly from its control and
// applied to the main and theme windows before the settings are saved.
void TSettingsWindow::ButtonApplyClick() {
    CloseButton->setEnabled(false);
    const bool onTop = Control<QCheckBox>(QStringLiteral("Options_System_AlwaysOnTop"))->isChecked();
    if (MainFace.topMost) MainFace.topMost->SetAlwaysOnTop(onTop);
    if (TThemeAlphaWindow* layer = ThemeSet.fLayerWindow) layer->TopMostWindow1->SetAlwaysOnTop(onTop);
    const ProxyValues proxyBefore = currentProxy();
    SaveWindowToSettings();
    // The desktop's autostart entry follows the box at once, not only at the next exit.
    SetAutorun();
    // New proxy settings reach the live clients once they are stored.
    if (!(currentProxy() == proxyBefore))
        SendEventCode(EvProxySettingsChanged, QStringLiteral("Settings Apply"));
    // The flag set by the list include boxes is cleared only when the message is actually posted,
    // that is with LoginState 1; otherwise it waits for a later Apply.
    if (AnimeListReloadNeeded && LoginState == 1) {
        AnimeListReloadNeeded = false;
        PostedMessages::post(1032, 0);
    }
    ButtonApply->setEnabled(false);
    CloseButton->setEnabled(true);
}

// Pending edits are applied before closing.
void TSettingsWindow::CloseButtonClick() {
    if (ButtonApply->isEnabled()) ButtonApplyClick();
    close();
}

// Only the alpha previews are undone, and only when one changed the main window's alpha. Other
// unapplied edits stay in the controls until the next showing reloads them.
void TSettingsWindow::CancelClick() {
    if (mainAlpha() != restingMainAlpha()) restoreMainAlpha();
    close();
}

// Saves first, then starts the reset tool from the application's folder. If it is not executable
// or fails to start, a message names its path and nothing else happens.
void TSettingsWindow::ResetAllClick() {
    SaveSettings(false, 0, false);
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/Sorv2RegistryFix");
    if (!QFileInfo(tool).isExecutable() || !QProcess::startDetached(tool, {})) {
        Dialogs::message(this, SettingsText("ResetToolFailed") + tool, QCoreApplication::applicationName());
        return;
    }
    // The plug-ins still write their logs and caches and settle a pending update; the settings
    // are not saved again, so the reset tool's work stands.
    NoSaveOnExit = true;
    if (AppEntries.shutdown) AppEntries.shutdown();
}

// Shows the tooltip of the given widget as the hint; no widget, or an empty tooltip, hides the row
// instead.
void TSettingsWindow::SetHint(QWidget* w) {
    const QString hint = w ? w->toolTip() : QString();
    if (hint.isEmpty()) {
        ClearHint();
        return;
    }
    HintsLabel->setText(hint);
    HintsLabel->show();
    HintsLabel->raise();
}

void TSettingsWindow::ClearHint() {
    HintsLabel->hide();
}

// Runs every 100 ms while the window is shown and sets the hint from the widget under the pointer.
void TSettingsWindow::timerHint() {
    // A pointer resting where the window appeared points at nothing yet: the hint of whatever
    // lies under it (another page's button) would read as the caption of the page shown.
    const QPoint at = QCursor::pos();
    if (!pointerMoved_) {
        if (at == pointerAtShow_) {
            ClearHint();
            return;
        }
        pointerMoved_ = true;
    }
    QWidget* w = QApplication::widgetAt(at);
    // Widgets outside this window clear the hint.
    SetHint(w && isAncestorOf(w) ? w : nullptr);
}

// Focuses the checked page button; if none is checked, the focus stays where it is.
void TSettingsWindow::focusPageButton() {
    for (const SettingsPageButton& p : SettingsPageButtons())
        if (auto* b = Control<QPushButton>(QLatin1String(p.button)); b && b->isChecked()) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Each showing records the pointer position, so hints stay off until the pointer moves, and
// restarts the hint timer.
void TSettingsWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    pointerAtShow_ = QCursor::pos();
    pointerMoved_ = false;
    ClearHint();
    Timer2->start();
    if (MainFace.topMost) TopMostWindow1->SetAlwaysOnTop(MainFace.topMost->AlwaysOnTop());
    // The keyboard starts at the button of the page shown.
    focusPageButton();
    raise();
    activateWindow();
}

void TSettingsWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Keeps the picture over the whole window after any resize.
    SettingsBackground->setGeometry(rect());
}

// Always accepted. The window is deleted only with memory limiting on; otherwise it is only hidden
// and reused by the next ShowSettingsWindow.
void TSettingsWindow::closeEvent(QCloseEvent* e) {
    Timer2->stop();
    WindowPlacements::store(QStringLiteral("Software/Sorvane2/SettingsWindow"), this);
    e->accept();
    // The stored choice, not an unapplied tick: Cancel leaves everything as it was.
    if (Opt_System_LimitMemoryUsage) {
        SettingsWindowOpen = false;
        if (SettingsWindow == this) SettingsWindow = nullptr;
        deleteLater();
    }
}

// Creates the window when there is none, then always reloads the settings into it, so edits left
// by a Cancel are dropped. A visible window is restored and brought forward instead of shown
// again.
void ShowSettingsWindow() {
    if (!SettingsWindowOpen || !SettingsWindow) {
        SettingsWindow = new TSettingsWindow();
        SettingsWindowOpen = true;
    }
    SettingsWindow->LoadSettingsIntoWindow();
    if (SettingsWindow->isVisible()) {
        SettingsWindow->showNormal();
        SettingsWindow->raise();
        SettingsWindow->activateWindow();
    } else {
        SettingsWindow->show();
    }
}

// Opens the window, then switches to the named page.
void ShowSettingsWindowOnPage(const QString& button, const QString& group) {
    ShowSettingsWindow();
    SettingsWindow->ShowPage(button, group);
}

// Does nothing while no window exists.
void SetPluginButtonsColors() {
    if (SettingsWindow) SettingsWindow->SetPluginButtonsColors();
}

void GreyPluginButtons() {
    if (SettingsWindow) SettingsWindow->GreyPluginButtons();
}

// Deleting null does nothing; the destructor already resets both globals when they point at the
// deleted window.
void FreeSettingsWindow() {
    delete SettingsWindow;
    SettingsWindow = nullptr;
    SettingsWindowOpen = false;
}
