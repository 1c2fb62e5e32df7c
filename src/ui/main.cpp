/*
 * Builds and runs the main window: the top row of picture buttons, the three pages, the
 * notification bars and the menus. It forwards every key press and wheel turn in the window to the
 * core as events. An application-wide event filter forwards keys and wheel turns, starts window
 * drags from passive surfaces, and re-cuts the themed window when bars appear. Moving or resizing
 * fades the window to 150 until the mouse is released, then restores the saved opacities. Control
 * states round-trip through the placement store as "Name.Property" text values. The file also
 * holds the unthemed resize rules, the close-to-tray decision, and the G15 keyboard display
 * start-up and soft buttons.
 */
#include "ui/main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "core/AppCore.h"
#include "core/WindowKeys.h"
#include "core/LayeredWindow.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "platform/LcdBackend.h"
#include "platform/PointerButtons.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/g15stuff.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
#include "ui/AnimePanels.h"
#include "ui/ColPanel.h"
#include "ui/MangaPanels.h"
#include "ui/MainCommands.h"

// The destructor resets this pointer only while it still points at the destroyed window.
TSorvMain* SorvMain = nullptr;

// ---------------------------------------------------------------------------------------------
// Rules

int VirtualKeyFromQtKey(int k) {
    // Letters, digits and space pass through unchanged, because Qt's values for them equal their
    // character codes.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Space) return k;
    // The function keys are consecutive in both numberings. For example, F5 gives 0x70 + (F5 − F1)
    // = 0x70 + 4 = 0x74.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 0x08;
    // Shift+Tab arrives as Key_Backtab and maps to the same code as Tab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    // Qt reports the character produced, so a key's shifted and unshifted characters are paired
    // here to give one code.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    // Any key not listed gives 0, and is still forwarded as 0.
    default: return 0;
    }
}

// The modifier fields are set only when at least one of Shift, Alt or Control is held; otherwise
// they keep MainKeyArgs' defaults. Example: Control+A gives v1 = 0x41, v2 = 0, v3 = 0 and st1 "1".
MainKeyArgs MainKeyDownArgs(int virtualKey, Qt::KeyboardModifiers mods) {
    MainKeyArgs a;
    a.v1 = virtualKey;
    const bool shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    if (shift || alt || ctrl) {
        a.v2 = shift ? 1 : 0;
        a.v3 = alt ? 1 : 0;
        a.st1 = ctrl ? QStringLiteral("1") : QStringLiteral("0");
    }
    return a;
}

// A notch is 120 units, and partial turns accumulate. Example: 180 gives one notch with 60 kept. A
// following −60 first resets the 60 and then keeps −60, giving no notch, since integer division
// truncates toward zero.
int WheelNotches::take(int deltaY) {
    if (deltaY == 0) return 0;
    // A turn in the other direction starts afresh rather than cancelling a half notch.
    if ((rest_ > 0 && deltaY < 0) || (rest_ < 0 && deltaY > 0)) rest_ = 0;
    rest_ += deltaY;
    const int notches = rest_ / 120;
    rest_ -= notches * 120;
    return notches;
}

// One code is produced per notch without line scrolling, and `lines` codes per notch with it.
// Example: −2 notches with 3 lines gives six 1s; without line scrolling it gives two 3s. Zero
// notches gives an empty list.
QList<int> MainWheelScrollCodes(int notches, bool lineScrolling, int lines) {
    QList<int> codes;
    const int count = notches < 0 ? -notches : notches;
    for (int i = 0; i < count; ++i) {
        if (!lineScrolling) {
            codes << (notches < 0 ? 3 : 2);
        } else {
            for (int j = 0; j < lines; ++j) codes << (notches < 0 ? 1 : 0);
        }
    }
    return codes;
}

// Close-to-tray falls back to a plain minimise when no tray is available; without close-to-tray,
// closing exits.
MainCloseAction MainCloseDecision(bool closeToTray, bool trayAvailable) {
    if (!closeToTray) return MainCloseAction::Exit;
    return trayAvailable ? MainCloseAction::ToTray : MainCloseAction::Minimize;
}

// Only an absolute path to an existing regular file, not a link, with the theme extension in any
// letter case is accepted. Anything else gives an empty string.
QString HandedOverThemeFile(const QString& param) {
    if (param.isEmpty() || !param.endsWith(QLatin1String(".sorv2theme"), Qt::CaseInsensitive)) return {};
    const QFileInfo fi(param);
    if (!fi.isAbsolute() || fi.isSymLink() || !fi.isFile()) return {};
    return fi.absoluteFilePath();
}

// ---------------------------------------------------------------------------------------------
// Construction

namespace {

// The connection label's width on a window with room for it.
constexpr int kStatusLabelWidth = 200;
// FormResize keeps the connection label between these bounds and the caption in the room left of
// it; its worked example shows the numbers.
constexpr int kStatusLabelLeft = 520; // the connection label's place on a wide enough window
constexpr int kCaptionLeft = 320;     // the hover caption: right of the top buttons
constexpr int kCaptionWidth = 190;
constexpr int kCaptionGap = 10;         // between the caption and the connection label
constexpr int kLeastCaptionWidth = 80;  // a button's name ("Now Playing")
// The room a narrow window keeps for the connection label's longer texts ("Network Error:
// Connection refused"); the label itself grows to its text as far as the room goes.
constexpr int kStatusLabelRoom = 240;

template <class W, class... A>
W* named(const char* name, A&&... args) {
    // Widgets created here without a parent get one when a layout or status bar takes them.
    W* w = new W(std::forward<A>(args)...);
    w->setObjectName(QLatin1String(name));
    return w;
}

QWidget* bar(const char* name, QWidget* parent) {
    // The bar starts hidden with an empty horizontal layout; buildBars adds its controls through
    // layout().
    auto* b = named<QFrame>(name, parent);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(4, 2, 4, 2);
    b->hide();
    return b;
}

// A tray picture: the program's icon with a dot of the state's colour in its lower right corner
// (the dot alone when the resource module has no icon).
QIcon dot(const QImage& appIcon, const QColor& c) {
    // With an icon, the dot is a 14-pixel circle at 17..31 over the icon's corner. Without one, it
    // is a 24-pixel circle centred in the 32x32 picture.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF spot(4, 4, 24, 24);
    if (!appIcon.isNull()) {
        g.drawImage(QRectF(0, 0, 32, 32), appIcon);
        spot = QRectF(17, 17, 14, 14);
    }
    g.setBrush(c);
    g.setPen(QPen(c.darker(), 1.5));
    g.drawEllipse(spot);
    return QIcon(p);
}

} // namespace

TSorvMain::TSorvMain(QWidget* parent) : QWidget(parent) {
    // The numbers here are the unthemed design size; the build steps below place their widgets
    // against 887x581.
    setObjectName(QStringLiteral("SorvMain"));
    resize(887, 581);
    setMinimumSize(523, 200); // the unthemed window's limits
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setMouseTracking(false);

    // The build order matters: buildPages reads FiltersIncludeText and AppStatusBar from
    // buildTopArea, and MainFace below reads widgets from all of them.
    buildImageLists();
    buildTopArea();
    buildPages();
    buildMenus();

    TopMostWindow1 = new TTopMostWindow(this);

    // The first G15 check comes 10 ms after the timer is started; InitG15 then slows later checks
    // to 500 ms.
    g15Timer = named<QTimer>("g15Timer", this);
    g15Timer->setInterval(10);
    connect(g15Timer, &QTimer::timeout, this, &TSorvMain::InitG15);
    PopupHints = named<QTimer>("PopupHints", this);
    PopupHints->setInterval(250);
    FriendsTimer = named<QTimer>("FriendsTimer", this);
    FriendsTimer->setInterval(1000);

    // While a move or resize lasts, SizeMoveTick re-arms this 100 ms single shot to poll for its
    // end.
    sizeMoveEnd_.setSingleShot(true);
    sizeMoveEnd_.setInterval(100);
    connect(&sizeMoveEnd_, &QTimer::timeout, this, &TSorvMain::SizeMoveTick);
    // A zero-interval single shot: restarting it before it fires merges several area changes in
    // one event-loop pass into one ThemeKeyColourChanged call.
    keyColourCut_.setSingleShot(true);
    keyColourCut_.setInterval(0);
    connect(&keyColourCut_, &QTimer::timeout, this, [] { ThemeKeyColourChanged(); });

    BuildMainCommands(this);

    // Keyboard preview and wheel: the window sees keys and wheel turns of all its controls.
    qApp->installEventFilter(this);

    // What the core's status, tray and page services reach of the window.
    MainFace.window = this;
    // The core reaches the labels, tray pictures and page buttons through MainFace, so they must
    // exist before this point. The destructor resets MainFace when it still names this window.
    MainFace.statusLabel = StatusLabel;
    MainFace.statusLabelColour = &StatusLabelTag;
    MainFace.statusLine = StatusLab;
    MainFace.trayPictures = &TrayStatusBitmaps;
    MainFace.topMost = TopMostWindow1;
    MainFace.pageButtons[0] = TabButtonAP;
    MainFace.pageButtons[1] = TabButtonMP;
    MainFace.pageButtons[2] = TabButtonSR;
    // The lambda goes through the global SorvMain instead of capturing this, so it does nothing
    // when no main window is registered.
    MainFace.rebuildThemeMenu = [] {
        if (SorvMain) RebuildThemeMenu(SorvMain);
    };
    MainFace.setMainAlpha = SetMainAlpha;
    MainFace.setPanelsAlpha = SetAnimePanelsAlpha;
    FormCreate();
}

TSorvMain::~TSorvMain() {
    qApp->removeEventFilter(this);
    if (MainFace.window == this) MainFace = MainWindowFace();
    if (SorvMain == this) SorvMain = nullptr;
}

void TSorvMain::buildImageLists() {
    // 0 offline or failed, 1 busy, 2 logged in, 3 talking to the list service, 4 update scheduled.
    QImage icon;
    LoadGraphicFromResource(icon, QStringLiteral("APPICON"), true);
    // The list's order is the state index given above; the core picks a tray picture by that
    // index.
    TrayStatusBitmaps = {dot(icon, QColor(0xE0, 0x20, 0x20)), dot(icon, QColor(0xFF, 0x80, 0x00)),
                         dot(icon, QColor(0x20, 0xB0, 0x20)), dot(icon, QColor(0x20, 0x70, 0xE0)),
                         dot(icon, QColor(0x90, 0x40, 0xD0))};
}

// The window's own filter is installed on the widget as well as on the application, so that
// widget's events also reach eventFilter directly.
void TSorvMain::makePassive(QWidget* w) { w->installEventFilter(this); }

void TSorvMain::buildTopArea() {
    const auto tile = DefaultButtonTile;
    // Each button gets five state pictures tiled from one sign in different shades. The default
    // width of 40 with 48-pixel steps leaves 8 pixels between buttons.
    auto imgButton = [this, tile](const char* name, const QString& hint, int x, const QString& sign, int width = 40) {
        auto* b = named<TNImgButton>(name, this);
        b->setToolTip(hint);
        b->SetPictureNormal(tile(QColor(0x3A, 0x5F, 0x9F), sign, width));
        b->SetPictureHover(tile(QColor(0x52, 0x7F, 0xC8), sign, width));
        b->SetPictureDown(tile(QColor(0x25, 0x40, 0x70), sign, width));
        b->SetPictureSelected(tile(QColor(0x25, 0x40, 0x70), sign, width));
        b->SetPictureDisabled(tile(QColor(0x90, 0x90, 0x90), sign, width));
        b->move(x, 8);
        // Leaving any picture button hides the hover caption.
        connect(b, &TNImgButton::OnMouseLeave, this, [this] { TabButtonAPMouseLeave(); });
        return b;
    };
    MainMenuButton = imgButton("MainMenuButton", QString(), 8, QStringLiteral("\u2261"));
    TabButtonAP = imgButton("TabButtonAP", QStringLiteral("Anime List"), 56, QStringLiteral("A"));
    TabButtonMP = imgButton("TabButtonMP", QStringLiteral("Manga List"), 104, QStringLiteral("M"));
    TabButtonSR = imgButton("TabButtonSR", QStringLiteral("Misc/Tools"), 152, QStringLiteral("T"));
    TabButtonNP = imgButton("TabButtonNP", QStringLiteral("Now Playing"), 200, QStringLiteral("\u25B6"));
    // The sign-in button says what it does in words (a theme may bring its own picture).
    LoginButton = imgButton("LoginButton", QStringLiteral("Sign in"), 248, QStringLiteral("Sign in"), 64);
    LoginButton->setAccessibleName(QStringLiteral("Sign in"));
    CloseButton = imgButton("CloseButton", QString(), 840, QStringLiteral("\u2715"));
    MinimizeButton = imgButton("MinimizeButton", QString(), 792, QStringLiteral("_"));
    NewMalMessages = imgButton("NewMalMessages", QString(), 744, QStringLiteral("\u2709"));
    CloseButton->hide();
    MinimizeButton->hide();
    NewMalMessages->hide();

    MenuButtonsCaption = named<QLabel>("MenuButtonsCaption", this);
    MenuButtonsCaption->setGeometry(kCaptionLeft, 20, kCaptionWidth, 20);
    const struct {
        TNImgButton* b;
        const char* text;
    } captions[] = {{TabButtonAP, "Anime List"}, {TabButtonMP, "Manga List"}, {TabButtonSR, "Misc/Tools"},
                    {TabButtonNP, "Now Playing"}, {MainMenuButton, "Menu"}, {NewMalMessages, "Go to your Inbox"},
                    {LoginButton, nullptr}};
    // The sign-in button has no fixed text, so its caption reads the tooltip at hover time.
    for (const auto& c : captions) {
        TNImgButton* b = c.b;
        const QString text = c.text ? QString::fromLatin1(c.text) : QString();
        connect(b, &TNImgButton::OnMouseEnter, this, [this, b, text] {
            MenuButtonsCaption->setText(text.isNull() ? b->toolTip() : text);
            MenuButtonsCaption->show();
        });
    }

    StatusLabel = named<QLabel>("StatusLabel", QStringLiteral("Idle"), this);
    StatusLabel->setStyleSheet(QStringLiteral("color: #FF0000;"));
    StatusLabel->setGeometry(kStatusLabelLeft, 20, kStatusLabelWidth, 20);
    StatusLab = named<QLabel>("StatusLab", QStringLiteral("Status: Idle"), this);
    StatusLab->setGeometry(8, 525, 500, 20);
    FiltersIncludeText = named<QLineEdit>("FiltersIncludeText", this);
    FiltersIncludeText->setClearButtonEnabled(true);
    // The filter field sits 2 pixels from the right edge of the 887-wide design; FormResize keeps
    // that distance when the window changes width.
    FiltersIncludeText->setGeometry(887 - 200 - 2, 525, 200, 23);

    AppStatusBar = named<QStatusBar>("AppStatusBar", this);
    AppStatusBar->setSizeGripEnabled(false);
    AppStatusBarPanel0 = named<QLabel>("AppStatusBarPanel0");
    AppStatusBarPanel0->setFixedWidth(365);
    AppStatusBarPanel1 = named<QLabel>("AppStatusBarPanel1");
    AppStatusBarPanel1->setFixedWidth(50);
    AppStatusBar->addWidget(AppStatusBarPanel0);
    AppStatusBar->addWidget(AppStatusBarPanel1);

    for (QWidget* w : {static_cast<QWidget*>(StatusLabel), static_cast<QWidget*>(StatusLab),
                       static_cast<QWidget*>(MenuButtonsCaption)})
        makePassive(w);

    // Sign-in runs on release of the left button only, and not while Busy.
    connect(LoginButton, &TNImgButton::OnMouseUp, this, [this](Qt::MouseButton b) {
        TabButtonAPMouseLeave();
        if (b == Qt::LeftButton && !Busy) DoLogin();
    });
    // The main menu button only posts a message; nothing in this window opens the menu on click.
    connect(MainMenuButton, &TNImgButton::clicked, this, [] { PostedMessages::post(1033, 0); });
    connect(TabButtonAP, &TNImgButton::clicked, this, [this] { SelectMainPage(TabMainPanels, true); });
    connect(TabButtonMP, &TNImgButton::clicked, this, [this] { SelectMainPage(TabMainManga, true); });
    connect(TabButtonSR, &TNImgButton::clicked, this, [this] { SelectMainPage(TabMainSearch, true); });
    connect(TabButtonNP, &TNImgButton::clicked, this, [] { ShowNowPlayingWindow(); });
    connect(CloseButton, &TNImgButton::clicked, this, &TSorvMain::CloseButtonClick);
    connect(MinimizeButton, &TNImgButton::clicked, this, &TSorvMain::MinimizeButtonClick);
}

void TSorvMain::buildPages() {
    MainTabs = named<QWidget>("MainTabs", this);
    // The page area runs from y 59 to 65 pixels above the bottom (581 − 59 − 65 = 457 high).
    // FormResize keeps that 65-pixel bottom margin.
    MainTabs->setGeometry(0, 59, 887, 581 - 59 - 65);
    makePassive(MainTabs);
    auto* v = new QVBoxLayout(MainTabs);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    MainTabs_ = named<QTabWidget>("MainTabs_", MainTabs);
    MainTabs_->tabBar()->hide();
    // The page buttons choose the page: the page control with its hidden tabs is no Tab stop
    // (focus given to it would go to the hidden tabs, and Tab would stop there for good).
    MainTabs_->setFocusPolicy(Qt::NoFocus);
    MainTabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    MainTabs_->setDocumentMode(true);
    TabMainPanels = named<QWidget>("TabMainPanels");
    TabMainSearch = named<QWidget>("TabMainSearch");
    TabMainManga = named<QWidget>("TabMainManga");
    MainTabs_->addTab(TabMainPanels, QStringLiteral("Anime"));
    MainTabs_->addTab(TabMainSearch, QStringLiteral("Misc/Tools"));
    MainTabs_->addTab(TabMainManga, QStringLiteral("Manga"));
    v->addWidget(MainTabs_, 1);

    // A page change selects that page (its button goes down), without showing it again.
    // (Only once the core knows this window's pages: while the window is built they are not yet
    // the core's.)
    connect(MainTabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Before the core has taken MainTabs_ as its page control, a change only recuts the key
        // colour.
        QWidget* page = MainTabs_->widget(index);
        if (page && CoreMainTabs == MainTabs_) SelectMainPage(page, false);
        KeyColourAreasChanged();
    });

    // The anime page; it shows once the anime panels are loaded.
    auto* animePage = new QVBoxLayout(TabMainPanels);
    // The anime panels receive the text filter field built in buildTopArea, which therefore must
    // already exist.
    animePage->setContentsMargins(0, 0, 0, 0);
    AnimePanelsPage = new TAnimePanels(TabMainPanels, FiltersIncludeText);
    animePage->addWidget(AnimePanelsPage);
    AnimePanelsPage->hide();

    // The manga page; it shows once the manga panels are loaded.
    auto* mangaPage = new QVBoxLayout(TabMainManga);
    mangaPage->setContentsMargins(0, 0, 0, 0);
    MangaPanelsPage = new TMangaPanels(TabMainManga);
    mangaPage->addWidget(MangaPanelsPage);
    MangaPanelsPage->hide();

    // Misc/Tools page: three collapsible sections, of which one is open at a time. The
    // friends' now-playing and the playing statistics are disabled and stay collapsed: nothing
    // enables them.
    auto* tools = new QVBoxLayout(TabMainSearch);
    // These panels are parentless until the Misc/Tools page's layout takes them.
    ColPanelMiscTools = named<TColPanel>("ColPanelMiscTools", QStringLiteral("Misc tools"));
    ColPanelFriends = named<TColPanel>("ColPanelFriends", QStringLiteral("Friends now playing"));
    ColPanelStats = named<TColPanel>("ColPanelStats", QStringLiteral("Playing Statistics"));
    FriendsLabel = named<QLabel>("FriendsLabel", QStringLiteral("Friends"));
    FriendsLV = named<QTreeWidget>("FriendsLV");
    BtCheckFriends = named<QPushButton>("BtCheckFriends", QStringLiteral("Check"));
    PrivacyLabel = named<QLabel>("PrivacyLabel", QStringLiteral("<a href=\"#\">Privacy</a>"));
    StatsLabel = named<QLabel>("StatsLabel", QStringLiteral("Most watched"));
    PlayStatsLV = named<QTreeWidget>("PlayStatsLV");
    Stats15Button = named<QPushButton>("Stats15Button", QStringLiteral("15"));
    Stats30Button = named<QPushButton>("Stats30Button", QStringLiteral("30"));
    Stats50Button = named<QPushButton>("Stats50Button", QStringLiteral("50"));
    Stats100Button = named<QPushButton>("Stats100Button", QStringLiteral("100"));
    FriendsLV->setHeaderLabels({QStringLiteral("Friend"), QStringLiteral("Watching")});
    PlayStatsLV->setHeaderLabels({QStringLiteral("Anime"), QStringLiteral("Viewers")});
    ButtonTagsEditor = named<QPushButton>("ButtonTagsEditor", QStringLiteral("Tags Editor"));
    ButtonSeasonBrowser = named<QPushButton>("ButtonSeasonBrowser", QStringLiteral("Season Browser"));
    ButtonBatchId = named<QPushButton>("ButtonBatchId", QStringLiteral("File && Folder Tools"));
    JvSpeedButton2 = named<QPushButton>("JvSpeedButton2", QStringLiteral("IRC Client"));
    JvSpeedButton2->hide();

    auto* misc = new QHBoxLayout(ColPanelMiscTools->Content());
    for (QPushButton* b : {ButtonTagsEditor, ButtonSeasonBrowser, ButtonBatchId, JvSpeedButton2}) misc->addWidget(b);
    auto* friends = new QGridLayout(ColPanelFriends->Content());
    friends->addWidget(FriendsLabel, 0, 0);
    friends->addWidget(BtCheckFriends, 0, 1);
    friends->addWidget(FriendsLV, 1, 0, 1, 2);
    friends->addWidget(PrivacyLabel, 2, 0, 1, 2);
    auto* stats = new QGridLayout(ColPanelStats->Content());
    auto* statsRow = new QHBoxLayout;
    statsRow->addWidget(StatsLabel);
    for (QPushButton* b : {Stats15Button, Stats30Button, Stats50Button, Stats100Button}) statsRow->addWidget(b);
    stats->addLayout(statsRow, 0, 0);
    stats->addWidget(PlayStatsLV, 1, 0);
    for (TColPanel* p : {ColPanelMiscTools, ColPanelFriends, ColPanelStats}) tools->addWidget(p);
    tools->addStretch(1);
    TColPanel::Group({ColPanelMiscTools, ColPanelFriends, ColPanelStats});
    ColPanelMiscTools->SetExpanded(true);
    ColPanelFriends->setEnabled(false);
    ColPanelStats->setEnabled(false);

    // buildBars relies on MainTabs' layout being the QVBoxLayout created above.
    buildBars(MainTabs);

    // The status bar is raised so the page area never covers it.
    AppStatusBar->raise();

    // The anime page's filter pop-up groups.
    GroupSeasonAir = AnimePanelsPage->GroupSeasonAir;
    // These are the anime panel's own groups, shared here under the window's names.
    GroupSeasonFilter = AnimePanelsPage->GroupSeasonFilter;
    XiPanel3 = named<QFrame>("XiPanel3", MainTabs);
    Label10 = named<QLabel>("Label10", QStringLiteral("> > > Wrong recognition? You can help, click here < < <"), XiPanel3);
    XiPanel3->hide();
    Button1 = named<QPushButton>("Button1", this);
    Button4 = named<QPushButton>("Button4", this);
    Button1->hide();
    Button4->hide();
}

void TSorvMain::buildBars(QWidget* host) {
    // The cast is unchecked, so the host's layout must be a QVBoxLayout.
    auto* v = static_cast<QVBoxLayout*>(host->layout());
    auto add = [](QWidget* b, std::initializer_list<QWidget*> parts) {
        for (QWidget* p : parts) b->layout()->addWidget(p);
    };

    UpdatesBar = bar("UpdatesBar", host);
    AppUpdateCaption = named<QLabel>("AppUpdateCaption");
    WhatsNewPic = named<QLabel>("WhatsNewPic");
    AppUpdateButton = named<QPushButton>("AppUpdateButton", QStringLiteral("Update Sorvane now"));
    AppUpdateCancelButton = named<QPushButton>("AppUpdateCancelButton", QStringLiteral("Update some other time"));
    add(UpdatesBar, {AppUpdateCaption, WhatsNewPic, AppUpdateButton, AppUpdateCancelButton});
    // The updates bar keeps a Tag property starting at 0, read and written as a plain integer.
    UpdatesBar->setProperty("Tag", 0);

    BarMALUpdates = bar("BarMALUpdates", host);
    BarProgressMALUpdates = named<QProgressBar>("BarProgressMALUpdates");
    ButtonMALUpdatesUpdateNow = named<QPushButton>("ButtonMALUpdatesUpdateNow", QStringLiteral("Update Now"));
    ButtonMALUpdatesCancel = named<QPushButton>("ButtonMALUpdatesCancel", QStringLiteral("Cancel"));
    add(BarMALUpdates, {BarProgressMALUpdates, ButtonMALUpdatesUpdateNow, ButtonMALUpdatesCancel});

    BarIRCVideo = bar("BarIRCVideo", host);
    BarProgressIRCVideo = named<QProgressBar>("BarProgressIRCVideo");
    ButtonIRCVideoCancel = named<QPushButton>("ButtonIRCVideoCancel", QStringLiteral("Cancel"));
    add(BarIRCVideo, {BarProgressIRCVideo, ButtonIRCVideoCancel});

    BarIRCAudio = bar("BarIRCAudio", host);
    IRCAudioMarquee = named<TMarquee>("IRCAudioMarquee");
    IRCAudioMarquee->setFixedSize(248, 13);
    IRCAudioMarquee->SetBorderStyle(TMarquee::bsNone);
    IRCAudioMarquee->SetColor(Qt::white);
    QFont marqueeFont(QStringLiteral("Tahoma"));
    marqueeFont.setPointSize(7);
    IRCAudioMarquee->setFont(marqueeFont);
    IRCAudioMarquee->SetScrollAmount(1);
    IRCAudioMarquee->SetScrollDelay(50);
    IRCAudioMarquee->SetScrollStyle(ssScroll);
    IRCAudioMarquee->SetScrollText(QStringLiteral("No Song"));
    IRCAudioMarquee->SetActive(false);
    ButtonIRCAudioSend = named<QPushButton>("ButtonIRCAudioSend", QStringLiteral("Send to IRC"));
    ButtonIRCAudioSetup = named<QPushButton>("ButtonIRCAudioSetup", QStringLiteral("Setup"));
    ButtonIRCAudioUnPlug = named<QPushButton>("ButtonIRCAudioUnPlug", QStringLiteral("UnPlug"));
    add(BarIRCAudio, {IRCAudioMarquee, ButtonIRCAudioSend, ButtonIRCAudioSetup, ButtonIRCAudioUnPlug});

    BarSysInfo = bar("BarSysInfo", host);
    DiskUsage = named<QProgressBar>("DiskUsage");
    DiskFreeLabel = named<QLabel>("DiskFreeLabel");
    RamUsage = named<QProgressBar>("RamUsage");
    RamFreeLabel = named<QLabel>("RamFreeLabel");
    JvSpeedButton7 = named<QPushButton>("JvSpeedButton7", QStringLiteral("Send SysInfo to IRC"));
    XiButton2 = named<QPushButton>("XiButton2", QStringLiteral("Setup"));
    XiButton3 = named<QPushButton>("XiButton3", QStringLiteral("UnPlug"));
    add(BarSysInfo, {DiskUsage, DiskFreeLabel, RamUsage, RamFreeLabel, JvSpeedButton7, XiButton2, XiButton3});

    // The sign-in's note, on one row so that the page above keeps its room: the text wraps in what
    // the address, its copy button and the close button leave.
    SignInBar = named<QFrame>("SignInBar", host);
    // Unlike the other bars, the sign-in bar builds its own layout because its parts need stretch
    // and alignment.
    auto* note = new QHBoxLayout(SignInBar);
    note->setContentsMargins(4, 2, 4, 2);
    SignInBarText = named<QLabel>("SignInBarText", SignInBar);
    SignInBarText->setWordWrap(true);
    SignInBarText->setTextFormat(Qt::PlainText);
    SignInBarText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SignInBarAddress = BuildSignInAddressRow(SignInBar, QStringLiteral("SignInBar"));
    SignInBarClose = named<QPushButton>("SignInBarClose", QStringLiteral("\u2715"), SignInBar);
    SignInBarClose->setToolTip(QStringLiteral("Close"));
    SignInBarClose->setAccessibleName(QStringLiteral("Close"));
    SignInBarClose->setFlat(true);
    // Closing the bar is the same as showing an empty note, which hides it and drops the address.
    connect(SignInBarClose, &QPushButton::clicked, this, [this] { ShowSignInNote(QString()); });
    // The address field keeps room for about 24 average characters, so the wrapping text cannot
    // squeeze it away.
    SignInBarAddress.address->setMinimumWidth(SignInBarAddress.address->fontMetrics().averageCharWidth() * 24);
    note->addWidget(SignInBarText, 1);
    note->addWidget(SignInBarAddress.row);
    note->addWidget(SignInBarClose, 0, Qt::AlignTop);
    SignInBar->hide();

    // The bars stack under the page in this order; showing one takes height from the page above.
    for (QWidget* b : {SignInBar, UpdatesBar, BarMALUpdates, BarIRCVideo, BarIRCAudio, BarSysInfo}) v->addWidget(b);
}

void TSorvMain::buildMenus() {
    TrayIconMenu = named<QMenu>("TrayIconMenu", this);
    MainMenuPopup = named<QMenu>("MainMenuPopup", this);
    MenuLinksAndFolders = named<QMenu>("MenuLinksAndFolders", QStringLiteral("Links & Folders"), this);
    IRCMenu_Audio = named<QMenu>("IRCMenu_Audio", this);
    IRCMenu_SysInfo = named<QMenu>("IRCMenu_SysInfo", this);

    hemes1 = MainMenuPopup->addMenu(QStringLiteral("Themes"));
    hemes1->setObjectName(QStringLiteral("hemes1"));
    PluginsMenu = MainMenuPopup->addMenu(QStringLiteral("Enable/Disable Plugins"));
    PluginsMenu->setObjectName(QStringLiteral("PluginsMenu"));
    const struct {
        Plugins id;
        const char* caption;
    } plugins[] = {{PlugAnimeList, "Anime List"},         {PlugMangaList, "Manga List"},
                   {PlugNetworkPlayer, "Network Player"}, {PlugFileProcessing, "File Processing"},
                   {PlugTorrents, "Torrents"},            {PlugIRCVideo, "IRC Video"},
                   {PlugIRCAudio, "IRC Audio"},           {PlugMSNVideo, "MSN Video"},
                   {PlugPHPSignature, "PHP Signature"},   {PlugHotkeys, "Hot-Keys"},
                   {PlugSystemInfo, "System Info"},       {PlugSounds, "Sounds"},
                   {PlugRemoteControl, "Remote Control"}, {PlugLogging, "Logs"},
                   {PlugMalMessages, "Mal Messages"},     {PlugTwitter, "Twitter Updates"}};
    // Each plugin's action is stored by id in PluginMenuItems, and its object name comes from
    // PluginMenuItemName, so it can be found by name.
    for (const auto& p : plugins) {
        QAction* a = PluginsMenu->addAction(QString::fromLatin1(p.caption));
        a->setObjectName(QLatin1String(PluginMenuItemName(p.id)));
        a->setCheckable(true);
        PluginMenuItems.insert(p.id, a);
    }
    // The entry under key 19 stays in the menu, hidden and disabled.
    PluginMenuItems[19]->setVisible(false);
    PluginMenuItems[19]->setEnabled(false);
    AnimeFolders1 = MainMenuPopup->addMenu(QStringLiteral("Anime Folders"));
    AnimeFolders1->setObjectName(QStringLiteral("AnimeFolders1"));
    PlayNext2 = MainMenuPopup->addAction(QStringLiteral("Play Next Episode"));
    PlayNext2->setObjectName(QStringLiteral("PlayNext2"));
    PlayNext2->setEnabled(false);
    MainMenuPopup->addSeparator();
    Exit1 = MainMenuPopup->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &TSorvMain::Exit1Click);

    ShowMainWindow2 = TrayIconMenu->addAction(QStringLiteral("Main Window"));
    ShowMainWindow2->setObjectName(QStringLiteral("ShowMainWindow2"));
    connect(ShowMainWindow2, &QAction::triggered, this, [] { RestoreMainWindow(); });
    TrayIconMenu->addSeparator();
    Exit2 = TrayIconMenu->addAction(QStringLiteral("Exit"));
    Exit2->setObjectName(QStringLiteral("Exit2"));
    // The tray's Exit and the main menu's Exit run the same shutdown.
    connect(Exit2, &QAction::triggered, this, &TSorvMain::Exit1Click);
}

void TSorvMain::FormCreate() {
    // The hover caption starts hidden; the title is set and the basic theme set saved.
    TabButtonAPMouseLeave();
    RefreshMainCaption();
}

// ---------------------------------------------------------------------------------------------
// Actions

void TSorvMain::DoLogin() {
    // The button is disabled only while refreshAfterLogin runs and is enabled again once it
    // returns.
    StatusLabel->show();
    LoginButton->setEnabled(false);
    if (AppEntries.refreshAfterLogin) AppEntries.refreshAfterLogin();
    LoginButton->setEnabled(true);
}

void TSorvMain::ShowSignInNote(const QString& text, const QString& address) {
    SignInBarText->setText(text);
    // An empty text hides the bar and also clears the address, whatever address was passed.
    SetSignInAddress(SignInBarAddress, text.isEmpty() ? QString() : address);
    // When the bar's visibility already matches, only the text and address change; the key colour
    // is recut only when the bar appears or goes.
    if (SignInBar->isHidden() == text.isEmpty()) return;
    SignInBar->setVisible(!text.isEmpty());
    KeyColourAreasChanged();
}

void TSorvMain::RefreshMainCaption() {
    setWindowTitle(AppTitle);
    SaveBasicThemeSet(this);
}

void TSorvMain::TabButtonAPMouseLeave() { MenuButtonsCaption->hide(); }

void TSorvMain::ForwardMainKeyDown(int virtualKey, Qt::KeyboardModifiers mods) {
    const MainKeyArgs a = MainKeyDownArgs(virtualKey, mods);
    // Key presses go to the core as one event each.
    SendEvent(EvMainWindowKeyDown, a.v1, a.v2, a.v3, a.st1, QString(), QString(), QStringLiteral("Main Window Key Down"));
}

void TSorvMain::ForwardMainWheel(int deltaY) {
    // Each code from the notch count becomes its own wheel event. A turn of less than a notch
    // sends nothing and is kept for the next turn.
    const QList<int> codes =
        MainWheelScrollCodes(wheel_.take(deltaY), Opt_System_ScrollType, Opt_System_ScrollTypeLines);
    for (int code : codes)
        SendEvent(EvMainWindowWheel, 277, code, 0, QString(), QString(), QString(), QStringLiteral("Main Window Wheel"));
}

void TSorvMain::CloseButtonClick() {
    // The tray option and tray availability pick one of three actions; the close button and
    // closeEvent both come here.
    switch (MainCloseDecision(Opt_System_CloseToTray, SystemTray::available())) {
    case MainCloseAction::ToTray:
        AppMinimize();
        HideFormWindows(this);
        break;
    case MainCloseAction::Minimize:
        showMinimized();
        break;
    case MainCloseAction::Exit:
        Exit1Click();
        break;
    }
}

void TSorvMain::Exit1Click() {
    if (AppEntries.shutdown) AppEntries.shutdown();
}

void TSorvMain::MinimizeButtonClick() { showMinimized(); }

void TSorvMain::FormMouseMove(QWidget*, Qt::MouseButtons buttons) {
    // A drag starts only with the left button held, and never in LinuxMode. The fade starts only
    // when the window manager accepted the system move.
    if (!(buttons & Qt::LeftButton) || LinuxMode) return;
    QWindow* handle = windowHandle();
    if (handle && handle->startSystemMove()) EnterSizeMove();
}

bool TSorvMain::IsDragSurface(const QWidget* w) const {
    // The status labels, the page area, the cover pictures and both list views.
    if (w == StatusLabel || w == StatusLab || w == MenuButtonsCaption || w == MainTabs) return true;
    // The panels' pictures and list views count only while those panels still sit inside this
    // window.
    if (AnimePanelsPage && AnimePanelsPage->window() == this &&
        (w == AnimePanelsPage->APanelImage || w == AnimePanelsPage->AnimeListView2->viewport()))
        return true;
    return MangaPanelsPage && MangaPanelsPage->window() == this &&
           (w == MangaPanelsPage->MPanelImage || w == MangaPanelsPage->MangaListView->viewport());
}

void TSorvMain::EnterSizeMove() {
    // Repeated starts during one move are ignored, so the saved opacities are those from before
    // the fade.
    if (inSizeMove_) return;
    inSizeMove_ = true;
    raise();
    lastSizeMove_.start();
    sizeMoveEnd_.start();
    if (Opt_Visual_DisableSystemFades) return;
    SavedMainAlpha = windowOpacity();
    // The picture window's opacity is saved only when one exists; otherwise SavedLayerAlpha keeps
    // its earlier value.
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
    if (layer) SavedLayerAlpha = layer->windowOpacity();
    setWindowOpacity(150 / 255.0);
    // Themed windows fade their picture window to the same 150 of 255, through the layered update
    // when one is in use.
    if (ThemeSet.themetype > 0 && layer) {
        if (layer->fLayer && ThemeSet.fLayerUsed)
            layer->fLayer->Update(150);
        else
            layer->setWindowOpacity(150 / 255.0);
    }
}

void TSorvMain::SizeMoveTick() {
    if (!inSizeMove_) return;
    // The move or resize lasts while a mouse button is held; where the button state cannot be
    // asked, it ends once the window has rested for a moment.
    const std::optional<bool> held = PointerButtons::anyHeld();
    // Without a readable button state, the move counts as over once 300 ms pass without a move or
    // resize event. At the 100 ms poll, that ends it 300 to 400 ms after the last one.
    if (held ? *held : lastSizeMove_.isValid() && lastSizeMove_.elapsed() < 300) {
        sizeMoveEnd_.start();
        return;
    }
    ExitSizeMove();
}

void TSorvMain::WindowMovedOrResized() {
    // During a move, each move or resize event only refreshes the time of the last one. Outside a
    // move, a change made while a mouse button is held starts the fade.
    if (inSizeMove_) {
        lastSizeMove_.start();
        return;
    }
    // The window manager moves or resizes the window while the user drags its frame.
    if (isVisible() && PointerButtons::anyHeld().value_or(false)) EnterSizeMove();
}

// Unthemed windows have no key colour, so nothing is recut.
void TSorvMain::KeyColourAreasChanged() {
    if (ThemeSet.themetype > 0) keyColourCut_.start();
}

void TSorvMain::ExitSizeMove() {
    if (!inSizeMove_) return;
    inSizeMove_ = false;
    sizeMoveEnd_.stop();
    // With system fades off, the end of a move only resets the flags, matching EnterSizeMove which
    // faded nothing.
    if (Opt_Visual_DisableSystemFades) return;
    setWindowOpacity(SavedMainAlpha);
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
    if (ThemeSet.themetype > 0 && layer) {
        // A layered update goes back to the layer's own fOldAlpha; otherwise the opacity saved
        // when the move began is restored.
        if (layer->fLayer && ThemeSet.fLayerUsed)
            layer->fLayer->Update(layer->fLayer->fOldAlpha);
        else
            layer->setWindowOpacity(SavedLayerAlpha);
    }
}

// ---------------------------------------------------------------------------------------------
// Placement

const QStringList& TSorvMain::PlacementControls() {
    // Each key is "ObjectName.Property". The name is looked up among the window's children, and
    // the property part decides how the value is read and written.
    static const QStringList names = {
        "FiltersAllSeasons.Checked",    "FiltersBySeason.Checked",     "FiltersDateStart.Date",
        "FiltersDateEnd.Date",          "FiltersSeasonIndex.ItemIndex", "FiltersSeasonYear.Value",
        "FiltersDateStarted2.Checked",  "FiltersDateBetween2.Checked", "AFiltersAiredAnyDates2.Checked",
        "FiltersAiring.Checked",        "FiltersFinished.Checked",     "FiltersNotAired.Checked",
        "FiltersTypeTV.Checked",        "FiltersTypeOVA.Checked",      "FiltersTypeONA.Checked",
        "FiltersTypeMovie.Checked",     "FiltersTypeSpecial.Checked",  "FiltersTypeMusicVideo.Checked",
        "APanelLegend.Tag",             "filter30days.Down",           "FiltersOnlyNewEps.Down",
        "FiltersOnlyAllEps.Down",       "FiltersNotStarted.Down",      "FiltersNotScored.Down"};
    return names;
}

const QString TSorvMain::PlacementPath = QStringLiteral("Software/Sorvane2");

// A checkable action under the name wins over a widget. A widget of the wrong type for its
// property, or a missing object, leaves the key out. Booleans are written TRUE or FALSE and dates
// in ISO form.
QMap<QString, QString> TSorvMain::ControlValues() const {
    QMap<QString, QString> v;
    for (const QString& key : PlacementControls()) {
        const QString name = key.section('.', 0, 0), prop = key.section('.', 1);
        if (auto* a = findChild<QAction*>(name); a && a->isCheckable()) {
            v[key] = a->isChecked() ? "TRUE" : "FALSE";
            continue;
        }
        QWidget* w = findChild<QWidget*>(name);
        if (!w) continue;
        if (prop == "Checked" || prop == "Down") {
            if (auto* b = qobject_cast<QAbstractButton*>(w)) v[key] = b->isChecked() ? "TRUE" : "FALSE";
        } else if (prop == "Date") {
            if (auto* d = qobject_cast<QDateEdit*>(w)) v[key] = d->date().toString(Qt::ISODate);
        } else if (prop == "ItemIndex") {
            if (auto* c = qobject_cast<QComboBox*>(w)) v[key] = QString::number(c->currentIndex());
        } else if (prop == "Value") {
            if (auto* sp = qobject_cast<QSpinBox*>(w)) v[key] = QString::number(sp->value());
        } else if (prop == "Tag") {
            v[key] = QString::number(w->property("Tag").toInt());
        }
    }
    return v;
}

// Booleans accept TRUE, YES or Y in any case, with spaces around. Other text means false. An
// invalid date is ignored. Bad numbers become 0 through toInt. Afterwards, a legend whose Tag is 2
// is hidden.
void TSorvMain::ApplyControlValues(const QMap<QString, QString>& v) {
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        const QString name = it.key().section('.', 0, 0), prop = it.key().section('.', 1), text = it.value();
        const QString u = text.trimmed().toUpper();
        if (auto* a = findChild<QAction*>(name); a && a->isCheckable()) {
            a->setChecked(u == "TRUE" || u == "YES" || u == "Y");
            continue;
        }
        QWidget* c = findChild<QWidget*>(name);
        if (!c) continue;
        if (prop == "Checked" || prop == "Down") {
            if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setChecked(u == "TRUE" || u == "YES" || u == "Y");
        } else if (prop == "Date") {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            if (auto* e = qobject_cast<QDateEdit*>(c); e && d.isValid()) e->setDate(d);
        } else if (prop == "ItemIndex") {
            if (auto* cb = qobject_cast<QComboBox*>(c)) cb->setCurrentIndex(text.toInt());
        } else if (prop == "Value") {
            if (auto* sp = qobject_cast<QSpinBox*>(c)) sp->setValue(text.toInt());
        } else if (prop == "Tag") {
            c->setProperty("Tag", text.toInt());
        }
    }
    // The anime page's legend, once closed for good, stays hidden.
    if (QWidget* legend = findChild<QWidget*>(QStringLiteral("APanelLegend")); legend && legend->property("Tag").toInt() == 2)
        legend->hide();
}

void TSorvMain::RestorePlacement() {
    // The window's geometry is restored before the control values. Keys without a stored value, or
    // with an empty one, leave their controls unchanged.
    WindowPlacements::restore(PlacementPath, this);
    QMap<QString, QString> values;
    for (const QString& key : PlacementControls()) {
        const QString v = WindowPlacements::value(PlacementPath, key);
        if (!v.isEmpty()) values.insert(key, v);
    }
    ApplyControlValues(values);
}

// The window and all its control values are stored in a single write.
void TSorvMain::SavePlacement() {
    // One rewrite of the placement file for the window and all its control states.
    WindowPlacements::store(PlacementPath, this, ControlValues());
}

// ---------------------------------------------------------------------------------------------
// Events

void TSorvMain::FormResize() {
    // The unthemed layout rules: once a theme was loaded its bounds hold.
    if (ThemeApplied || ThemeSet.themetype != 0) return;
    // The status line stays 56 pixels above the bottom, and the page area keeps its top and the
    // 65-pixel bottom margin.
    StatusLab->move(StatusLab->x(), height() - 56);
    MainTabs->setGeometry(MainTabs->x(), MainTabs->y(), width(), height() - MainTabs->y() - 65);
    // The filter field stays 2 pixels from the right edge, on the status line's row.
    FiltersIncludeText->move(width() - FiltersIncludeText->width() - 2, StatusLab->y());
    // The status line ends before the filter field: on a narrow window its text is cut with "…"
    // (the whole text in its tool tip) rather than running on under the field.
    const int statusRoom = FiltersIncludeText->x() - 4 - StatusLab->x();
    // The status line is only ever narrowed here, to end 4 pixels before the filter field.
    if (statusRoom > 0 && StatusLab->width() > statusRoom) StatusLab->resize(statusRoom, StatusLab->height());
    // The connection label stands right of the hover caption; on a narrow window it moves left, as
    // far as leaves the caption room for a button's name, so that its text ends inside the window
    // whole, and the caption ends before it. Narrower still, it ends at the window's edge (its text
    // cut, whole in its tool tip), and has its width back on a wider window.
    const int labelX =
        std::clamp(width() - 4 - kStatusLabelRoom, kCaptionLeft + kLeastCaptionWidth + kCaptionGap, kStatusLabelLeft);
    // Worked example at width 887: 887 − 4 − 240 = 643 is clamped to 520, the caption is 190 wide
    // and the label min(200, 363) = 200. At the minimum width 523: 279 is clamped up to 320 + 80 +
    // 10 = 410, the caption is 410 − 10 − 320 = 80 wide and the label is 523 − 4 − 410 = 109 wide.
    StatusLabel->move(labelX, StatusLabel->y());
    MenuButtonsCaption->resize(std::min(kCaptionWidth, labelX - kCaptionGap - kCaptionLeft), MenuButtonsCaption->height());
    const int labelRoom = width() - 4 - StatusLabel->x();
    if (labelRoom > 0) StatusLabel->resize(std::min(kStatusLabelWidth, labelRoom), StatusLabel->height());
}

void TSorvMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
    // The status bar is pinned to the bottom edge at its hinted height over the full width.
    const int h = AppStatusBar->sizeHint().height();
    AppStatusBar->setGeometry(0, height() - h, width(), h);
    KeyColourAreasChanged();
    // Resizing both recuts the key colour and may start the move-or-resize fade.
    WindowMovedOrResized();
}

void TSorvMain::moveEvent(QMoveEvent* e) {
    // A move can start the fade just as a resize can.
    QWidget::moveEvent(e);
    WindowMovedOrResized();
    // The theme's picture window travels with the window.
    if (ThemeSet.themetype != 0 && ThemeSet.fLayerWindow) ThemeSet.fLayerWindow->FollowMainForm();
}

void TSorvMain::closeEvent(QCloseEvent* e) {
    // The window never closes by itself: closing runs the close command. Once the program is
    // shutting down there is nothing left to decide.
    if (ShuttingDown) {
        // During shutdown the close is accepted; otherwise it is refused and the close button's
        // decision runs.
        e->accept();
        return;
    }
    e->ignore();
    CloseButtonClick();
}

void TSorvMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The bookmark marks of the anime list, and the anime page's filter labels showing which
    // filters are on.
    if (AnimePanelsData.RedoBookmarksView) AnimePanelsData.RedoBookmarksView();
    // The anime list's marks and the filter labels are refreshed on each show, including a restore
    // from the tray.
    MarkActiveFilters();
}

void TSorvMain::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The application's minimise hook: the core decides whether the window goes to the tray.
    // It runs once the minimising is done (showMinimized() shows the window after the change).
    if (e->type() == QEvent::WindowStateChange && isMinimized() && !ShuttingDown)
        QMetaObject::invokeMethod(
            this, [this] {
                // The minimise state is checked again when the queued call runs, so a window
                // restored in the meantime is left alone.
                if (isMinimized() && !ShuttingDown) AppMinimize();
            },
            Qt::QueuedConnection);
}

void TSorvMain::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    // A click on the bare form gives the text filter its normal height back.
    FiltersIncludeText->resize(FiltersIncludeText->width(), 23);
}

void TSorvMain::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    // Releasing the right button on the bare form opens the main menu at the cursor.
    if (e->button() == Qt::RightButton) MainMenuPopup->popup(e->globalPosition().toPoint());
}

void TSorvMain::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
    // The form itself is always a drag surface for a left-button drag.
    FormMouseMove(this, e->buttons());
}

bool TSorvMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Each press is forwarded once, and still reaches the control.
        if (!IsFirstKeyReceiver(this, watched)) break;
        // The event is not consumed, so the control still handles the key after it is forwarded.
        auto* ke = static_cast<QKeyEvent*>(event);
        ForwardMainKeyDown(VirtualKeyFromQtKey(ke->key()), ke->modifiers());
        break;
    }
    case QEvent::Wheel: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this) break;
        // Returning true stops the event, so no control in this window scrolls by the wheel
        // itself. Turns in other windows are let through.
        ForwardMainWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true; // the wheel is always handled here
    }
    case QEvent::Show:
    case QEvent::Hide:
        // A notification bar coming or going changes what the themed window shows.
        if (watched == UpdatesBar || watched == BarMALUpdates || watched == BarIRCVideo || watched == BarIRCAudio ||
            watched == BarSysInfo)
            KeyColourAreasChanged();
        // The bars are watched through the application filter; only their show and hide trigger a
        // recut.
        break;
    case QEvent::MouseMove:
        // Mouse moves over child drag surfaces of this window start a drag just as moves over the
        // form do.
        if (watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
            IsDragSurface(static_cast<QWidget*>(watched)))
            FormMouseMove(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->buttons());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TSorvMain::InitG15() {
    g15Timer->stop();
    g15Timer->setInterval(500);
    // While the display manager is not running, the check is repeated up to ten times at 500 ms.
    // After that, the display starts anyway.
    if (!lcdManagerRunning() && g15TimerTag < 10) {
        ++g15TimerTag;
        g15Timer->start();
        return;
    }
    StartG15();
    DrawG15MenuPage();
}

void TSorvMain::myCallbackSoftButtons(int dwButtons) {
    // Only the single-button values 1, 2, 4 and 8 are taken, as actions 1 to 4. Any other value,
    // combinations included, is ignored without starting the timer.
    switch (dwButtons) {
    case 1: G15PendingAction = 1; break;
    case 2: G15PendingAction = 2; break;
    case 4: G15PendingAction = 3; break;
    case 8: G15PendingAction = 4; break;
    default: return;
    }
    // The action runs on G15Timer's tick rather than inside the callback.
    if (G15Timer) G15Timer->start();
}

void TSorvMain::LcdMiscTimerTimer() {
    if (G15Timer) G15Timer->stop();
    // The pending action stays stored: a stray tick runs it again.
    switch (G15PendingAction) {
    // Actions are: 1 plays the next episode, 2 sends the now-playing title and episode to IRC (0
    // for both when there is no now-playing plugin), 3 opens the season browser if set, and 4
    // opens the user's profile page.
    case 1:
        if (AnimePanelsPage) AnimePanelsPage->PlayNextEpisode2->trigger();
        break;
    case 2:
        SendEvent(EvIrcSendRequest, PlgNowPlaying ? PlgNowPlaying->NowPlaySet.MyAnimeDB : 0,
                  PlgNowPlaying ? PlgNowPlaying->NowPlaySet.Ep : 0, 1, QString(), QString(), QString(),
                  QStringLiteral("Plug APanels Irc Send All"));
        break;
    case 3:
        if (G15OpenSeasonBrowser) G15OpenSeasonBrowser();
        break;
    case 4:
        OpenURL(MainLinkUrl(MainLink::UserProfile).toString(QUrl::FullyEncoded));
        break;
    default:
        break;
    }
}
