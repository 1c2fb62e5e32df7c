/*
 * Runs the theme editor window. A scrolling left panel holds the place readouts, the move and size
 * rhombi, the pictures menu and the theme list. Tab pages on the right hold the settings, the
 * button pictures, the main window's design surface, the other windows' pictures and the sounds.
 * Design controls are moved with drags, rhombus presses or arrow keys through an application-wide
 * event filter that works on the one selected control. Build gathers the controls' places, the
 * WorkButtons and WorkPictures images, the label fonts and the page settings into a ThemeDesign
 * and writes BuildThemeFile's bytes into the themes folder. Load reads a theme file back into the
 * same controls.
 */
#include "themes/XSorvThemesEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "core/AppCore.h"
#include "core/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/ScreenFit.h"
#include "core/ImgButton.h"
#include "core/PluginsEngine.h"
#include "core/MySysStuff.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/WholeFile.h"
#include "themes/ManageTheme.h"
#include "themes/PopBut.h"
#include "ui/BarMenus.h"

namespace {

// The left panel's designed width. The fold button and the pages are placed from it until
// placeParts works out the real width.
constexpr int LeftPanelWidth = 403;
// The main area's starting width, and the width below which ThemeEditorSizeStep will not shrink
// it.
constexpr int MainAreaDefaultWidth = 517;

QString editorTitle() {
    return QCoreApplication::applicationName();
}

// Encodes the picture as PNG file bytes in memory, so nothing touches the disk until the caller
// writes the bytes.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates a child widget and gives it its object name in one step, so each part carries the name
// it has in the design.
template <typename T> T* named(const char* name, QWidget* parent) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A design panel: a raised frame whose caption fills its inside, however the author sizes it.
QFrame* designPanel(const char* name, const QString& caption, QWidget* parent, const QRect& r) {
    auto* f = named<QFrame>(name, parent);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setAutoFillBackground(true);
    auto* text = new QLabel(caption, f);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The caption lets the mouse through, so presses and drags reach the frame itself, which is
    // the widget the event filter watches.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Laid out, yet the frame keeps the size the design gives it (a frame placed by hand takes no
    // least size from its layout).
    auto* inside = new QVBoxLayout(f);
    inside->setContentsMargins(2, 1, 2, 1);
    inside->addWidget(text);
    // With an Ignored policy the caption neither grows the frame nor holds it open, so a frame
    // made smaller than its text just clips the text.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    f->setGeometry(r);
    return f;
}

// The picture states of a theme button, in the order its pictures are stored: Normal, Hover,
// Down, or Normal, Hover, Selected, Down.
enum ButtonState { StNormal, StHover, StSelected, StDown };
// Maps picture index k of a button with `count` pictures to its state. With count 3, k = 0, 1, 2
// give Normal, Hover, Down. With count 4, k = 0, 1, 2, 3 give Normal, Hover, Selected, Down.
ButtonState stateOf(int count, int k) {
    if (k == 0) return StNormal;
    if (k == 1) return StHover;
    if (count == 4 && k == 2) return StSelected;
    return StDown;
}

// Gives the state word shown in the file dialog titles while button pictures are loaded.
const char* stateName(ButtonState s) {
    switch (s) {
    case StNormal:
        return "Normal";
    case StHover:
        return "Hover";
    case StSelected:
        return "Selected";
    case StDown:
        return "Down";
    }
    return "";
}

// A negative colour reference is shown as black; any other value goes through fromColorRef.
QColor colourOf(qint32 colorRef) {
    return colorRef < 0 ? QColor(Qt::black) : fromColorRef(quint32(colorRef));
}

// Puts red in the low byte, green in the next and blue in the third, and drops alpha. For example,
// (30, 10, 30) gives 30 + 2560 + 1966080 = 1968670.
qint32 toColorRef(const QColor& c) {
    return qint32(quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16);
}

} // namespace

// Moves the rectangle by one pixel per press; erbNone returns it unchanged. The size stays the
// same.
QRect ThemeEditorMoveStep(const QRect& r, TEnhRombButtonPressed dir) {
    switch (dir) {
    case erbLeft:
        return r.translated(-1, 0);
    case erbRight:
        return r.translated(1, 0);
    case erbUp:
        return r.translated(0, -1);
    case erbDown:
        return r.translated(0, 1);
    case erbNone:
        break;
    }
    return r;
}

// Left and Up shrink the width or height by one pixel, and Right and Down grow it; the top-left
// corner stays put. The main area will not shrink below its default width. A width of 518 steps to
// 517, and at 517 a Left press changes nothing.
QRect ThemeEditorSizeStep(const QRect& r, TEnhRombButtonPressed dir, bool isMainArea) {
    QRect s = r;
    switch (dir) {
    case erbLeft:
        if (!(isMainArea && r.width() < MainAreaDefaultWidth + 1)) s.setWidth(r.width() - 1);
        break;
    case erbRight:
        s.setWidth(r.width() + 1);
        break;
    case erbUp:
        s.setHeight(r.height() - 1);
        break;
    case erbDown:
        s.setHeight(r.height() + 1);
        break;
    case erbNone:
        break;
    }
    return s;
}

// Returns an empty string when the name is usable, otherwise the message to show. The checks run
// in a fixed order: empty name first, then space and brackets, then the slash.
QString ThemeNameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Type a theme name");
    for (const QChar c :
         {QLatin1Char(' '), QLatin1Char('('), QLatin1Char(')'), QLatin1Char('['), QLatin1Char(']')})
        if (name.contains(c)) return QLatin1String(ThemeNameForbiddenText);
    // The name becomes a file name in the themes folder: never a path out of it.
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral(
            "Forbidden character: / (a theme name is a file name, not a path). Try a different name.");
    return {};
}

// ---- The window -----------------------------------------------------------------------------

TSorvThemes::TSorvThemes(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SorvThemes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sorvane: Theme Editor v2.0"));
    resize(1129, 628);
    CloseOnEscape(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The pages come second: the constructor's loop below reads Previews, which buildPages
    // creates.
    buildLeftPanel();
    buildPages();

    // The working pictures start as the preview buttons' own pictures.
    for (size_t b = 0; b < ThemeEditorButtons.size(); ++b) {
        const ThemeEditorButton& def = ThemeEditorButtons[b];
        for (int k = 0; k < def.Count; ++k) {
            const TNImgButton* p = Previews[b];
            const ButtonState st = stateOf(def.Count, k);
            const QPixmap& pm = st == StNormal     ? p->PictureNormal()
                                : st == StHover    ? p->PictureHover()
                                : st == StSelected ? p->PictureSelected()
                                                   : p->PictureDown();
            WorkButtons[size_t(def.First + k)] = pm.toImage();
        }
    }
    // designControls_ is the set the event filter checks, so only these widgets can be selected,
    // dragged or given a font with the mouse.
    for (QWidget* c : BoundsControls())
        designControls_.insert(c);
    // The corner is no bounds control of the file (it gives cwidth and cheight) but is designed
    // like one.
    designControls_.insert(brightcorner);
    for (QLabel* l : FontLabels())
        designControls_.insert(l);
    // The window sees every key press before its controls, and the mouse on its design controls.
    qApp->installEventFilter(this);
    // The main area starts out selected, so the readouts show numbers and the rhombi and arrow
    // keys have a target from the start.
    SelectControl(MainTabs);
    RefreshThemes();
}

// The filter was installed on the whole application, so it has to come off before this window is
// gone.
TSorvThemes::~TSorvThemes() { qApp->removeEventFilter(this); }

namespace {

// A page or panel whose parts take the room their font needs and scroll inside their place where
// the window is smaller than that: the scroll area (named `name`) and the widget that holds them.
std::pair<QScrollArea*, QWidget*> scrolledPlace(const char* name) {
    // A resizable scroll area stretches the content to the area's size. Once the area is smaller
    // than the content's least size, the scroll bars appear.
    auto* area = named<QScrollArea>(name, nullptr);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    area->setWidget(content);
    return {area, content};
}

// A control of a given width (its least, so that captions and typed text have the room the window
// was designed with) and the height its font asks for.
template <typename W> W* sized(W* w, int width) {
    w->setMinimumWidth(width);
    w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return w;
}

} // namespace

void TSorvThemes::buildLeftPanel() {
    // The left panel keeps its width; its parts scroll up and down where the window is lower than
    // they are.
    auto [panel, content] = scrolledPlace("Panel1");
    panel->setParent(this);
    Panel1 = panel;
    // Only the starting geometry: placeParts later sets the panel's real width and whether it
    // shows at all.
    Panel1->setGeometry(0, 0, LeftPanelWidth, height());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 3, 8);

    LeftLabel = named<QLabel>("LeftLabel", content);
    TopLabel = named<QLabel>("TopLabel", content);
    WidthLabel = named<QLabel>("WidthLabel", content);
    HeightLabel = named<QLabel>("HeightLabel", content);
    auto* readouts = new QVBoxLayout;
    readouts->setSpacing(2);
    for (QLabel* l : {LeftLabel, TopLabel, WidthLabel, HeightLabel}) {
        // A least width keeps the readout column from changing width as the numbers in it change.
        l->setMinimumWidth(120);
        readouts->addWidget(l);
    }
    readouts->addStretch(1);
    auto* hint = new QLabel(
        QStringLiteral("Hint for text: \nRight-Click = set font; \nMiddle-Click = set color"), content);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* top = new QHBoxLayout;
    top->addLayout(readouts);
    top->addSpacing(12);
    top->addWidget(hint, 1);
    column->addLayout(top);

    EnhRombButtons1 = named<TEnhRombButtons>("EnhRombButtons1", content);
    EnhRombButtons2 = named<TEnhRombButtons>("EnhRombButtons2", content);
    EnhRombButtons3 = named<TEnhRombButtons>("EnhRombButtons3", content);
    const struct {
        TEnhRombButtons* r;
        const char* caption;
    } rombi[] = {{EnhRombButtons1, "Single Object Move/Resize"},
                 {EnhRombButtons2, ""},
                 {EnhRombButtons3, "Move all Objects at once"}};
    auto* rombRow = new QHBoxLayout;
    rombRow->setSpacing(10);
    // Each rhombus is 120 by 120. Its caption appears only as a tooltip, and the middle one has
    // none.
    for (const auto& r : rombi) {
        r.r->setFixedSize(120, 120);
        r.r->setToolTip(QLatin1String(r.caption));
        rombRow->addWidget(r.r);
    }
    rombRow->addStretch(1);
    column->addSpacing(8);
    column->addLayout(rombRow);
    // The first rhombus moves the selection one pixel per click and the second resizes it, through
    // the same steps the arrow keys use.
    connect(EnhRombButtons1, &TEnhRombButtons::OnLeftClick, this, [this] { MoveSelected(erbLeft); });
    connect(EnhRombButtons1, &TEnhRombButtons::OnRightClick, this, [this] { MoveSelected(erbRight); });
    connect(EnhRombButtons1, &TEnhRombButtons::OnUpClick, this, [this] { MoveSelected(erbUp); });
    connect(EnhRombButtons1, &TEnhRombButtons::OnDownClick, this, [this] { MoveSelected(erbDown); });
    connect(EnhRombButtons2, &TEnhRombButtons::OnLeftClick, this, [this] { SizeSelected(erbLeft); });
    connect(EnhRombButtons2, &TEnhRombButtons::OnRightClick, this, [this] { SizeSelected(erbRight); });
    connect(EnhRombButtons2, &TEnhRombButtons::OnUpClick, this, [this] { SizeSelected(erbUp); });
    connect(EnhRombButtons2, &TEnhRombButtons::OnDownClick, this, [this] { SizeSelected(erbDown); });

    PicturesMenu = named<QMenu>("PicturesMenu", this);
    // Each row pairs a load command with the WorkPictures index that its extract command writes
    // out: 0 main, 1 settings, 2 schedule, 3 tray menu.
    const struct {
        const char* name;
        const char* caption;
        void (TSorvThemes::*load)();
        int extract;
    } pictures[] = {
        {"MainPicture", "Main Picture", &TSorvThemes::LoadMainPicture1Click, 0},
        {"SettingsPicture", "Settings Picture", &TSorvThemes::LoadSettingsPicture1Click, 1},
        {"SchedulePicture", "Schedule Picture", &TSorvThemes::LoadSchedulePicture1Click, 2},
        {"MenuPicture", "Menu Picture", &TSorvThemes::LoadMenuPicture1Click, 3},
    };
    for (const auto& p : pictures) {
        QAction* load = PicturesMenu->addAction(QStringLiteral("Load ") + QLatin1String(p.caption));
        load->setObjectName(QStringLiteral("Load%11").arg(QLatin1String(p.name)));
        // The member pointer is captured by value, so each action calls the loader of its own row.
        connect(load, &QAction::triggered, this, [this, f = p.load] { (this->*f)(); });
    }
    PicturesMenu->addSeparator();
    for (const auto& p : pictures) {
        QAction* extract = PicturesMenu->addAction(QStringLiteral("Extract ") + QLatin1String(p.caption));
        extract->setObjectName(QStringLiteral("Extract%11").arg(QLatin1String(p.name)));
        connect(extract, &QAction::triggered, this, [this, w = p.extract] { ExtractPicture(w); });
    }
    PicturesMenu->addSeparator();
    // A note inside the menu, disabled so it cannot be chosen. LoadMenuPicture1Click accepts only
    // a tray picture 222 pixels high.
    PicturesMenu->addAction(QStringLiteral("Menu = 222 height"))->setEnabled(false);
    PopupButton1 = named<TPopupButton>("PopupButton1", content);
    PopupButton1->SetCaption(QStringLiteral("Load/Extract &Pictures"));
    PopupButton1->SetPopupMenu(PicturesMenu);
    column->addSpacing(8);
    column->addWidget(sized(PopupButton1, 180), 0, Qt::AlignLeft);

    auto* listCaption = new QLabel(QStringLiteral("Available Themes"), content);
    column->addSpacing(4);
    column->addWidget(listCaption);
    ThemesList = named<QListWidget>("ThemesList", content);
    ThemesList->setFixedSize(260, 200);
    BitBtn1 = named<QPushButton>("BitBtn1", content);
    BitBtn1->setText(QStringLiteral("Refresh"));
    // Refresh is disabled while the list is read again. RefreshThemes runs to the end before the
    // button is enabled again.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1->setEnabled(false);
        RefreshThemes();
        BitBtn1->setEnabled(true);
    });
    Button3 = named<QPushButton>("Button3", content);
    Button3->setText(QStringLiteral("Load Theme"));
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    Button12 = named<QPushButton>("Button12", content);
    Button12->setText(QStringLiteral("Batch Rebuild"));
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    Edit1 = named<QLineEdit>("Edit1", content);
    Edit1->setToolTip(QStringLiteral("Forbidden: space [ ] ( )"));
    Edit1->setPlaceholderText(QStringLiteral("Type a theme name"));
    Button2 = named<QPushButton>("Button2", content);
    Button2->setText(QStringLiteral("Build"));
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    auto* themes = new QGridLayout;
    themes->setHorizontalSpacing(8);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {BitBtn1, Button3, Button12})
        listButtons->addWidget(sized(b, 120));
    listButtons->addStretch(1);
    themes->addWidget(ThemesList, 0, 0);
    themes->addLayout(listButtons, 0, 1);
    themes->addWidget(sized(Edit1, 260), 1, 0);
    themes->addWidget(sized(Button2, 120), 1, 1);
    themes->setColumnStretch(2, 1);
    column->addLayout(themes);
    SkipLoadButtons = named<QCheckBox>("SkipLoadButtons", content);
    SkipLoadButtons->setText(QStringLiteral("Keep default button graphics on load"));
    SkipLoadButtons->setToolTip(QStringLiteral(
        "Enable this if you want to reset the buttons graphics to their default ones when you load a theme"));
    column->addWidget(SkipLoadButtons);
    column->addStretch(1);
    Button1 = named<QPushButton>("Button1", content);
    Button1->setText(QStringLiteral("Load all"));
    // Load all stays hidden, but it is still connected to Button1Click.
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // The fold button is a child of the window, not of the scrolled panel, so it stays visible
    // while the panel is hidden; placeParts moves it.
    Button26 = named<QPushButton>("Button26", this);
    Button26->setText(QStringLiteral("<<"));
    Button26->setGeometry(LeftPanelWidth, 0, 20, 40);
    connect(Button26, &QPushButton::clicked, this, [this] { Button26Click(); });
}

void TSorvThemes::buildPages() {
    PageControl1 = named<QTabWidget>("PageControl1", this);
    // The pages start right of the panel, the 20-wide fold button and one more pixel, the same
    // rule placeParts keeps.
    PageControl1->setGeometry(LeftPanelWidth + 21, 0, width() - LeftPanelWidth - 21, height());

    // Theme Settings.
    auto [settingsPlace, settings] = scrolledPlace("ThemeSettingsPage");
    auto* column = new QVBoxLayout(settings);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    RadioButton1 = named<QRadioButton>("RadioButton1", settings);
    RadioButton1->setText(QStringLiteral("Normal glass window, resizable list"));
    RadioButton2 = named<QRadioButton>("RadioButton2", settings);
    RadioButton2->setText(QStringLiteral("Themed window, borderless (default)"));
    RadioButton3 = named<QRadioButton>("RadioButton3", settings);
    RadioButton3->setText(QStringLiteral("Themed window with normal border/buttons"));
    // The borderless themed window is checked first, matching type 1, which CollectDesign uses
    // when neither of the other two buttons is checked.
    RadioButton2->setChecked(true);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
        column->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
    }
    Label14 = named<QLabel>("Label14", settings);
    TrackBar3 = named<QSlider>("TrackBar3", settings);
    TrackBar3->setOrientation(Qt::Horizontal);
    // The slider's range bounds the ListAlpha written into a theme, and Label14 shows the current
    // value.
    TrackBar3->setRange(25, 255);
    TrackBar3->setValue(128);
    auto* alphaCaption = new QLabel(QStringLiteral("Transparency (25-255)"), settings);
    Label14->setText(QString::number(TrackBar3->value()));
    connect(TrackBar3, &QSlider::valueChanged, this, [this](int v) { Label14->setText(QString::number(v)); });
    column->addSpacing(6);
    column->addWidget(Label14);
    auto* alphaRow = new QHBoxLayout;
    alphaRow->addWidget(sized(TrackBar3, 300));
    alphaRow->addWidget(alphaCaption);
    alphaRow->addStretch(1);
    column->addLayout(alphaRow);
    column->addSpacing(6);
    ForceTransparentPanels = named<QCheckBox>("ForceTransparentPanels", settings);
    ForceTransparentPanels->setText(QStringLiteral("Force Transparent List"));
    IncludeMainPicture = named<QCheckBox>("IncludeMainPicture", settings);
    IncludeMainPicture->setText(QStringLiteral("Custom Main Picture"));
    IncludeSettingsPicture = named<QCheckBox>("IncludeSettingsPicture", settings);
    IncludeSettingsPicture->setText(QStringLiteral("Custom Settings Picture"));
    IncludeSchedulePicture = named<QCheckBox>("IncludeSchedulePicture", settings);
    IncludeSchedulePicture->setText(QStringLiteral("Custom Schedule Picture"));
    IncludeTrayPicture = named<QCheckBox>("IncludeTrayPicture", settings);
    IncludeTrayPicture->setText(QStringLiteral("Custom Tray Menu Picture"));
    DisableGlow = named<QCheckBox>("DisableGlow", settings);
    DisableGlow->setText(QStringLiteral("Disable glow in text labels"));
    for (QCheckBox* c : {ForceTransparentPanels, IncludeMainPicture, IncludeSettingsPicture,
                         IncludeSchedulePicture, IncludeTrayPicture, DisableGlow})
        column->addWidget(c);
    Button4 = named<QPushButton>("Button4", settings);
    Button4->setText(QStringLiteral("Alpha Color"));
    Panel2 = named<QLabel>("Panel2", settings);
    Panel2->setText(QStringLiteral("Transparent Color"));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setAutoFillBackground(true);
    // alphaColor_ and the Panel2 swatch only ever change together, through SetAlphaColor.
    SetAlphaColor(0x808080);
    connect(Button4, &QPushButton::clicked, this, [this] {
        // A cancelled dialog or an invalid colour leaves the alpha colour as it was.
        if (const std::optional<QColor> chosen = ColorDialog1Execute(colourOf(alphaColor_)))
            SetAlphaColor(toColorRef(*chosen));
    });
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(sized(Button4, 100));
    Panel2->setMinimumWidth(150);
    colourRow->addWidget(Panel2);
    colourRow->addStretch(1);
    column->addSpacing(6);
    column->addLayout(colourRow);
    auto* advice =
        new QLabel(QStringLiteral("R/B should be the same. G should not be 0, and\r\ndifferent than R/B "
                                  "example: 30,10,30\r\nThis color should not exist in the main picture"),
                   settings);
    column->addWidget(advice);
    auto* versionCaption = new QLabel(QStringLiteral("Version"), settings);
    Edit2 = named<QLineEdit>("Edit2", settings);
    Edit2->setText(QStringLiteral("1"));
    auto* commentsCaption = new QLabel(QStringLiteral("Comments"), settings);
    Edit3 = named<QLineEdit>("Edit3", settings);
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(4);
    fields->addWidget(versionCaption, 0, 0);
    fields->addWidget(sized(Edit2, 80), 0, 1, Qt::AlignLeft);
    fields->addWidget(commentsCaption, 1, 0);
    fields->addWidget(sized(Edit3, 400), 1, 1, Qt::AlignLeft);
    fields->setColumnStretch(2, 1);
    column->addSpacing(6);
    column->addLayout(fields);
    auto* versionNote = new QLabel(
        QStringLiteral("Version must be exactly the same when you are asked in the upload form."), settings);
    column->addWidget(versionNote);
    Button18 = named<QPushButton>("Button18", settings);
    Button18->setText(QStringLiteral("Test Schedule Status Window\r\n(build and load first)"));
    connect(Button18, &QPushButton::clicked, this, [] {
        SendEvent(EvShowStatusWindow, 0, 0, 0, QStringLiteral("testing"), QString(), QString(),
                  QStringLiteral("Themes Editor Req Status Window"));
    });
    column->addSpacing(6);
    column->addWidget(sized(Button18, 220), 0, Qt::AlignLeft);
    auto* tips = new QPlainTextEdit(settings);
    tips->setReadOnly(true);
    tips->setPlainText(QStringLiteral(
        "Build the theme, then load it from the main menu to see it on the main window.\n"
        "Pictures must be PNG files; the alpha colour marks the see-through parts of the main picture."));
    // Room for its two lines (and a third where one wraps).
    tips->setFixedSize(500, 3 * tips->fontMetrics().lineSpacing() + 2 * tips->frameWidth() + 8);
    column->addSpacing(4);
    column->addWidget(tips);
    Label2 = named<QLabel>("Label2", settings);
    Label2->setText(QStringLiteral("<a href=\"#\">Upload your themes on the web site. Find the themes folder "
                                   "through the main menu.</a>"));
    // The link's own target is not used: any activation opens the maker's themes page.
    connect(Label2, &QLabel::linkActivated, this,
            [] { OpenMakerPage(ServiceAddresses::ThemesPagePath); });
    column->addWidget(Label2);
    column->addStretch(1);
    PageControl1->addTab(settingsPlace, QStringLiteral("Theme Settings"));

    // Buttons.
    auto [buttonsPlace, buttons] = scrolledPlace("ButtonsPage");
    auto* buttonRows = new QGridLayout(buttons);
    buttonRows->setContentsMargins(8, 8, 8, 8);
    buttonRows->setVerticalSpacing(10);
    buttonRows->setHorizontalSpacing(12);
    for (size_t b = 0; b < ThemeEditorButtons.size(); ++b) {
        const ThemeEditorButton& def = ThemeEditorButtons[b];
        // The default tiles show the first letter of the button's label.
        const QString sign = QString(QLatin1Char(def.Label[0]));
        auto* p = named<TNImgButton>(def.Preview, buttons);
        p->SetPictureNormal(DefaultButtonTile(QColor(0x3A, 0x5F, 0x9F), sign));
        p->SetPictureHover(DefaultButtonTile(QColor(0x52, 0x7F, 0xC8), sign));
        p->SetPictureDown(DefaultButtonTile(QColor(0x25, 0x40, 0x70), sign));
        p->SetPictureSelected(DefaultButtonTile(QColor(0x25, 0x40, 0x70), sign));
        p->setFixedSize(40, 40);
        Previews[b] = p;
        // One object name per row, picked by the button's index, so ThemeEditorButtons may have no
        // more rows than this table or the xs table below.
        static constexpr const char* loaders[] = {"Button5",  "Button9",  "Button10", "Button11", "Button13",
                                                  "Button14", "Button15", "Button16", "Button17"};
        auto* load = named<QPushButton>(loaders[b], buttons);
        load->setText(QStringLiteral("Load ") + QLatin1String(def.Label));
        // b is captured by value, so each Load button loads the pictures of its own row.
        connect(load, &QPushButton::clicked, this, [this, b] { LoadButtonPictures(int(b)); });
        buttonRows->addWidget(p, int(b), 0);
        buttonRows->addWidget(sized(load, 140), int(b), 1, Qt::AlignVCenter);
    }
    auto* buttonsNote = new QLabel(
        QStringLiteral(
            "Images for buttons must be in PNG format. 3 images are required per each in this order: "
            "normal, hover, down (pressed). In some cases a 4th picture is needed (Selected)"),
        buttons);
    buttonsNote->setWordWrap(true);
    buttonsNote->setMinimumWidth(300);
    buttonsNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The note spans the first three rows in a third column, which takes all the spare width.
    buttonRows->addWidget(buttonsNote, 0, 2, 3, 1, Qt::AlignTop);
    buttonRows->setColumnStretch(2, 1);
    buttonRows->setRowStretch(int(ThemeEditorButtons.size()), 1);
    PageControl1->addTab(buttonsPlace, QStringLiteral("Buttons"));

    // Main Window: the design surface.
    Panel3 = named<QWidget>("Panel3", nullptr);
    // ClickFocus lets controlMouseDown move the focus here, so arrow keys do not reach a list or
    // text box.
    Panel3->setFocusPolicy(Qt::ClickFocus);
    Panel3->setMinimumSize(900, 600);
    ThemePicture = named<QLabel>("ThemePicture", Panel3);
    ThemePicture->setToolTip(QStringLiteral("Click on the picture's transparent color"));
    ThemePicture->setGeometry(0, 0, 900, 600);
    // The design controls' places in Panel3's coordinates become the theme's Bounds when it is
    // built.
    MainTabs = designPanel(
        "MainTabs", QStringLiteral("Main area for animelist, mangalist, and misc/tools. Default width = 517"),
        Panel3, QRect(0, 59, MainAreaDefaultWidth, 484));
    FiltersIncludeText =
        designPanel("FiltersIncludeText", QStringLiteral("Search Box"), Panel3, QRect(300, 30, 200, 22));
    brightcorner =
        designPanel("brightcorner", QStringLiteral("bottom-right corner"), Panel3, QRect(560, 520, 60, 40));
    // Only theme type 0 (RadioButton1) uses the corner, and RadioButtonClick and LoadDesignTheme
    // show it only then.
    brightcorner->hide();
    // The top row as the main window has it, the mail, minimise and close buttons after the
    // search box: all inside the page as the editor first shows it, so that a theme built from
    // these places shows every button.
    const int xs[] = {8, 248, 56, 104, 200, 152, 520, 616, 568};
    for (size_t b = 0; b < ThemeEditorButtons.size(); ++b) {
        auto* d = named<TNImgButton>(ThemeEditorButtons[b].Design, Panel3);
        d->SetPictureNormal(Previews[b]->PictureNormal());
        d->SetPictureHover(Previews[b]->PictureHover());
        d->SetPictureDown(Previews[b]->PictureDown());
        d->SetPictureSelected(Previews[b]->PictureSelected());
        // Each design button is 40 by 40 at y = 8, with its x taken from xs by its index.
        d->setGeometry(xs[b], 8, 40, 40);
        DesignButtons[b] = d;
    }
    StatusLabel = named<QLabel>("StatusLabel", Panel3);
    StatusLabel->setText(QStringLiteral("Login Status"));
    StatusLabel->setGeometry(300, 8, 120, 16);
    MenuButtonsCaption = named<QLabel>("MenuButtonsCaption", Panel3);
    MenuButtonsCaption->setText(QStringLiteral("Buttons Hover"));
    MenuButtonsCaption->setGeometry(300, 548, 120, 16);
    StatusLab = named<QLabel>("StatusLab", Panel3);
    StatusLab->setText(QStringLiteral("Status: Idle"));
    StatusLab->setGeometry(8, 548, 200, 16);
    // The surface scrolls where the page is smaller than it (a large main picture on a small
    // screen).
    SurfaceScroll = named<QScrollArea>("SurfaceScroll", nullptr);
    SurfaceScroll->setFrameShape(QFrame::NoFrame);
    // This area is not widget-resizable: Panel3 keeps the size fitToMainPicture gives it, and the
    // area scrolls over it.
    SurfaceScroll->setWidget(Panel3);
    PageControl1->addTab(SurfaceScroll, QStringLiteral("Main Window"));

    // Settings Window. The pictures' pages hold their picture's place (and the schedule's design
    // controls) and scroll where the window is smaller.
    auto [settingsPicturePlace, settingsPage] = scrolledPlace("SettingsWindowPage");
    // The content has no layout, so its least size is what makes the area scroll, and
    // pagesLeastWidth leaves the page out.
    settingsPage->setMinimumSize(800, 500);
    SettingsPicture = named<QLabel>("SettingsPicture", settingsPage);
    SettingsPicture->setGeometry(0, 0, 800, 500);
    PageControl1->addTab(settingsPicturePlace, QStringLiteral("Settings Window (800x500)"));

    // Schedule Popup Window.
    auto [schedulePlace, schedulePage] = scrolledPlace("SchedulePage");
    schedulePage->setMinimumSize(600, 400);
    SchedulePicture = named<QLabel>("SchedulePicture", schedulePage);
    SchedulePicture->setGeometry(0, 0, 600, 400);
    Bevel1 = designPanel("Bevel1", QStringLiteral("Top-Left corner for Vista live thumb"), schedulePage,
                         QRect(10, 10, 200, 120));
    ScheduleLabel = named<QLabel>("ScheduleLabel", schedulePage);
    ScheduleLabel->setText(QStringLiteral("Updating in.."));
    ScheduleLabel->setGeometry(220, 10, 150, 16);
    PageControl1->addTab(schedulePlace, QStringLiteral("Schedule Popup Window"));

    // Tray Menu.
    auto [trayPlace, trayPage] = scrolledPlace("TrayMenuPage");
    trayPage->setMinimumSize(300, 222);
    MenuPicture = named<QLabel>("MenuPicture", trayPage);
    MenuPicture->setGeometry(0, 0, 300, 222);
    MenuPicture->setToolTip(QStringLiteral("Right-click to test"));
    BcBarPopupMenu1 = named<QMenu>("BcBarPopupMenu1", this);
    BcBarPopupMenu1->addAction(QStringLiteral("Settings"));
    BcBarPopupMenu1->addAction(QStringLiteral("Exit"));
    MakeBarMenu(BcBarPopupMenu1, QStringLiteral("Sorvane"));
    MenuPicture->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MenuPicture, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& p) { BcBarPopupMenu1->popup(MenuPicture->mapToGlobal(p)); });
    PageControl1->addTab(trayPlace, QStringLiteral("Tray Menu"));

    // Sounds.
    auto [soundsPlace, soundsPage] = scrolledPlace("SoundsPage");
    auto* soundRows = new QGridLayout(soundsPage);
    soundRows->setContentsMargins(8, 8, 8, 8);
    soundRows->setVerticalSpacing(6);
    static constexpr const char* rows[] = {
        "Login/Network error", "New torrents available", "Update error",
        "Update required",     "File not found",         "Startup",
        "Theme install error", "New theme installed",    "Media not found"};
    // Nine rows, one per caption. Row i's edit is Sound[i], named Sound1 to Sound9, and its browse
    // button passes i on.
    for (int i = 0; i < 9; ++i) {
        auto* caption = new QLabel(QLatin1String(rows[i]), soundsPage);
        caption->setMinimumWidth(150);
        Sound[size_t(i)] = new QLineEdit(soundsPage);
        Sound[size_t(i)]->setObjectName(QStringLiteral("Sound%1").arg(i + 1));
        auto* browse = new QPushButton(QStringLiteral("..."), soundsPage);
        connect(browse, &QPushButton::clicked, this, [this, i] { SoundButtonClick(i); });
        soundRows->addWidget(caption, i, 0);
        soundRows->addWidget(sized(Sound[size_t(i)], 400), i, 1);
        // As narrow as the design has it, yet as wide as its caption and as high as its font asks.
        browse->setFixedWidth(std::max(30, browse->fontMetrics().horizontalAdvance(browse->text()) + 14));
        browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        soundRows->addWidget(browse, i, 2);
    }
    soundRows->setColumnStretch(3, 1);
    soundRows->setRowStretch(9, 1);
    PageControl1->addTab(soundsPlace, QStringLiteral("Sounds"));

    // All four font labels start from the window's own font family.
    const ThemeFont base{font().family(), 8, 0, 0};
    for (int i = 0; i < 4; ++i)
        SetLabelFont(i, base);
}

// The order is the file's order: CollectDesign writes d.Bounds[i] from this array and
// LoadDesignTheme reads it back by the same index. The nine design buttons come first, then the
// main area, the search box and the bevel. Changing the order would swap places in built and
// loaded themes.
std::array<QWidget*, 12> TSorvThemes::BoundsControls() const {
    return {DesignButtons[0], DesignButtons[1], DesignButtons[2],   DesignButtons[3],
            DesignButtons[4], DesignButtons[5], DesignButtons[6],   DesignButtons[7],
            DesignButtons[8], MainTabs,         FiltersIncludeText, Bevel1};
}

// An index into this array is the label number used for labelFonts_, LabelFonts and LabelBounds.
std::array<QLabel*, 4> TSorvThemes::FontLabels() const {
    return {StatusLabel, MenuButtonsCaption, StatusLab, ScheduleLabel};
}

void TSorvThemes::SetAlphaColor(qint32 colorRef) {
    alphaColor_ = colorRef;
    QPalette p = Panel2->palette();
    p.setColor(QPalette::Window, colourOf(colorRef));
    Panel2->setPalette(p);
}

void TSorvThemes::SetLabelFont(int label, const ThemeFont& f) {
    // labelFonts_ keeps the theme's values. The label itself shows them as its font and its text
    // colour.
    labelFonts_[size_t(label)] = f;
    QLabel* l = FontLabels()[size_t(label)];
    l->setFont(WithThemeFont(l->font(), f));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colourOf(f.Color));
    l->setPalette(p);
}

// ---- Design surface ---------------------------------------------------------------------------

void TSorvThemes::SelectControl(QWidget* control) {
    // selected_ is the single target of the rhombi, the arrow keys and drags. While it is null
    // those do nothing.
    selected_ = control;
    showReadouts();
}

void TSorvThemes::showReadouts() {
    if (!selected_) return;
    const QRect r = selected_->geometry();
    LeftLabel->setText(QStringLiteral("Left: %1").arg(r.x()));
    TopLabel->setText(QStringLiteral("Top: %1").arg(r.y()));
    WidthLabel->setText(QStringLiteral("Width: %1").arg(r.width()));
    HeightLabel->setText(QStringLiteral("Height: %1").arg(r.height()));
}

void TSorvThemes::MoveSelected(TEnhRombButtonPressed dir) {
    if (!selected_) return;
    selected_->setGeometry(ThemeEditorMoveStep(selected_->geometry(), dir));
    showReadouts();
}

void TSorvThemes::SizeSelected(TEnhRombButtonPressed dir) {
    if (!selected_) return;
    // The minimum-width rule in ThemeEditorSizeStep applies only when the selection is the main
    // area.
    selected_->setGeometry(ThemeEditorSizeStep(selected_->geometry(), dir, selected_ == MainTabs));
    showReadouts();
}

bool TSorvThemes::PreviewKey(QObject* receiver, QKeyEvent* e) {
    // Only a delivery that IsFirstKeyReceiver accepts counts; any other delivery, and any key but
    // the four arrows, passes untouched.
    if (!IsFirstKeyReceiver(this, receiver)) return false;
    TEnhRombButtonPressed dir = erbNone;
    switch (e->key()) {
    case Qt::Key_Left:
        dir = erbLeft;
        break;
    case Qt::Key_Right:
        dir = erbRight;
        break;
    case Qt::Key_Up:
        dir = erbUp;
        break;
    case Qt::Key_Down:
        dir = erbDown;
        break;
    default:
        return false;
    }
    // Shift with an arrow resizes the selection; an arrow alone moves it.
    if (e->modifiers() & Qt::ShiftModifier)
        SizeSelected(dir);
    else
        MoveSelected(dir);
    // The press goes on to the focused control (a text box moves its caret, a list its row),
    // unless that control would step the design again (a rhombus) or scroll it away.
    const auto* w = static_cast<const QWidget*>(receiver);
    return w == this || qobject_cast<const TEnhRombButtons*>(w) || w == SurfaceScroll ||
           SurfaceScroll->isAncestorOf(w);
}

bool TSorvThemes::eventFilter(QObject* watched, QEvent* e) {
    // A key press from any widget goes through PreviewKey, which decides whether it goes on. Mouse
    // events reach the handlers below only on design controls.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType())
        return PreviewKey(watched, static_cast<QKeyEvent*>(e));
    if (!designControls_.contains(watched)) return false;
    auto* c = qobject_cast<QWidget*>(watched);
    if (!c) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        controlMouseDown(c, static_cast<QMouseEvent*>(e));
        // Returning true keeps presses, moves and releases from the design control itself, so a
        // design button never acts like a button.
        return true;
    case QEvent::MouseMove:
        controlMouseMove(c, static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::MouseButtonRelease:
        controlMouseUp(c, static_cast<QMouseEvent*>(e));
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void TSorvThemes::controlMouseDown(QWidget* c, QMouseEvent* e) {
    // Only a left press selects and starts a drag. Right and middle presses are still swallowed,
    // and their releases are handled in controlMouseUp.
    if (e->button() != Qt::LeftButton) return;
    SelectControl(c);
    // The arrow keys act on the selection: the design surface takes the focus from any list or
    // text box that would otherwise use them.
    if (Panel3->isAncestorOf(c)) Panel3->setFocus(Qt::MouseFocusReason);
    // The drag moves the control by the change in global cursor position since the last move, so
    // moving the control does not disturb the numbers it uses.
    inReposition = true;
    oldPos = e->globalPosition().toPoint();
}

void TSorvThemes::controlMouseMove(QWidget* c, QMouseEvent* e) {
    if (!inReposition || c != selected_) return;
    const QPoint P = e->globalPosition().toPoint();
    c->setCursor(Qt::CrossCursor);
    // Shift-dragging resizes to the cursor's place inside the control, and a side only changes
    // while that coordinate is above 3, so it never gets smaller than 4. With the cursor at (120,
    // 80), the bevel becomes 120 by 80, while the main area keeps its width and becomes 80 high.
    if ((e->modifiers() & Qt::ShiftModifier) && (c == MainTabs || c == Bevel1)) {
        const QPoint local = e->position().toPoint();
        if (c == Bevel1 && local.x() > 3) c->resize(local.x(), c->height());
        if (local.y() > 3) c->resize(c->width(), local.y());
    } else {
        // If the cursor goes from (500, 300) to (505, 298), the control moves by (5, -2), and that
        // point becomes the next starting point.
        c->move(c->pos() + (P - oldPos));
        oldPos = P;
    }
    showReadouts();
}

void TSorvThemes::controlMouseUp(QWidget* c, QMouseEvent* e) {
    // A left release ends a drag and gives the control its normal cursor back.
    if (e->button() == Qt::LeftButton && inReposition) {
        c->unsetCursor();
        inReposition = false;
        return;
    }
    // Other releases matter only on the four font labels: the right button opens the font dialog
    // and the middle button the colour dialog.
    const auto labels = FontLabels();
    const auto it = std::find(labels.begin(), labels.end(), c);
    if (it == labels.end()) return;
    const int label = int(it - labels.begin());
    ThemeFont f = labelFonts_[size_t(label)];
    if (e->button() == Qt::RightButton) {
        auto* dialog = new QFontDialog(c->font(), this);
        QFont chosen;
        // chosen is set by fontSelected while execAbove runs. If the dialog is not accepted, the
        // label stays as it was.
        connect(dialog, &QFontDialog::fontSelected, [&chosen](const QFont& font) { chosen = font; });
        if (Dialogs::execAbove(dialog) != QDialog::Accepted) return;
        f.Name = chosen.family();
        f.Size = chosen.pointSize();
        // The style byte is built from the chosen font's bold, italic, underline and strike-out
        // flags.
        f.Style = quint8((chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
                         (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0));
        SetLabelFont(label, f); // the label keeps its own colour
    } else if (e->button() == Qt::MiddleButton) {
        const std::optional<QColor> chosen = ColorDialog1Execute(colourOf(f.Color));
        if (!chosen) return;
        f.Color = toColorRef(*chosen);
        SetLabelFont(label, f);
    }
}

void TSorvThemes::ColorDialog1Show(QWidget* dialog) {
    // Its frame where the editor's frame begins.
    ScreenFit::placeFrameAt(dialog, ScreenFit::frameGeometry(this).topLeft());
}

std::optional<QColor> TSorvThemes::ColorDialog1Execute(const QColor& initial) {
    auto* dialog = new QColorDialog(initial, this);
    dialog->setObjectName(QStringLiteral("ColorDialog1"));
    // Qt's own dialog is used, a widget ColorDialog1Show can place next to the editor.
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    ColorDialog1Show(dialog);
    QColor chosen;
    connect(dialog, &QColorDialog::colorSelected, [&chosen](const QColor& c) { chosen = c; });
    // Returns nothing if the dialog is cancelled or no valid colour was selected.
    if (Dialogs::execAbove(dialog) != QDialog::Accepted || !chosen.isValid()) return std::nullopt;
    return chosen;
}

void TSorvThemes::Button26Click() {
    panelFolded_ = !panelFolded_;
    // Folded on a wide window it is the user's choice, kept; opened and folded again over the
    // pages of a narrow one it is still folded for room, and is beside the pages once they have it.
    foldedForRoom_ = narrow_ && panelFolded_;
    placeParts();
}

int TSorvThemes::pagesLeastWidth() const {
    int least = 0;
    for (int i = 0; i < PageControl1->count(); ++i) {
        const auto* page = qobject_cast<const QScrollArea*>(PageControl1->widget(i));
        const QWidget* content = page ? page->widget() : nullptr;
        if (!content || !content->layout()) continue;
        // The least size also takes in a page's own minimum size, and adds the width of a vertical
        // scroll bar.
        least = std::max(least, content->minimumSizeHint().expandedTo(content->minimumSize()).width() +
                                    page->verticalScrollBar()->sizeHint().width());
    }
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(PageControl1);
    frame.lineWidth = PageControl1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, PageControl1);
    // Asks the style how wide the tab widget must be to hold a page of that width with its frame
    // and tabs.
    return PageControl1->style()->sizeFromContents(QStyle::CT_TabWidget, &frame, QSize(least, 0), PageControl1).width();
}

int TSorvThemes::panelWidth(bool framed) const {
    // 403 as designed, or what its parts take whole with the scroll bar of a window too low for them.
    const auto* area = static_cast<const QScrollArea*>(Panel1);
    const QSize least = area->widget()->minimumSizeHint();
    const int frame = framed ? 2 * area->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, area) : 0;
    // The scroll bar only counts when the content is taller than the window less its frame. For
    // example, a content width of 390 plus a 17-pixel bar gives 407, which beats 403.
    const int bar = least.height() > height() - frame ? area->verticalScrollBar()->sizeHint().width() : 0;
    return std::max(LeftPanelWidth, least.width() + bar + frame);
}

void TSorvThemes::placeParts() {
    constexpr int toggleWidth = 20;
    // The window is narrow when it cannot hold the panel, the fold button, a one-pixel gap and the
    // widest page side by side. With a panel of 403 and pages of 600, that is any width below
    // 1024.
    const bool narrow = width() < panelWidth(false) + toggleWidth + 1 + pagesLeastWidth();
    // The fold state changes only when the window crosses between narrow and wide, so a panel the
    // user folded or opened keeps that state while the window resizes within one kind.
    if (narrow != narrow_) {
        narrow_ = narrow;
        if (narrow_ && !panelFolded_) {
            // Becoming narrow folds an open panel and marks it as folded for room. Becoming wide
            // opens only a panel folded for room, never one the user folded.
            panelFolded_ = foldedForRoom_ = true;
        } else if (!narrow_ && foldedForRoom_) {
            panelFolded_ = foldedForRoom_ = false;
        }
    }
    if (panelFolded_) {
        // Nothing of the folded panel takes the keyboard.
        Panel1->hide();
        Panel1->setGeometry(0, 0, 0, height());
        Button26->setText(QStringLiteral(">>"));
        Button26->move(0, Button26->y());
        PageControl1->setGeometry(toggleWidth, 0, std::max(0, width() - toggleWidth), height());
        return;
    }
    // Beside the pages, or over their left part where the window has no room for both.
    const int panel = narrow_ ? std::clamp(width() - toggleWidth, 0, panelWidth(true)) : panelWidth(false);
    Panel1->setGeometry(0, 0, panel, height());
    // Over the pages it shows its edge.
    static_cast<QScrollArea*>(Panel1)->setFrameShape(narrow_ ? QFrame::StyledPanel : QFrame::NoFrame);
    Panel1->show();
    Button26->setText(QStringLiteral("<<"));
    Button26->move(panel, Button26->y());
    // When narrow, the pages start just right of the fold button and the panel lies over them;
    // otherwise they start right of the panel.
    const int pagesLeft = narrow_ ? toggleWidth : panel + toggleWidth + 1;
    PageControl1->setGeometry(pagesLeft, 0, std::max(0, width() - pagesLeft), height());
    if (narrow_) {
        // Raised so the panel and the fold button are drawn over the pages.
        Panel1->raise();
        Button26->raise();
    }
}

void TSorvThemes::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeParts();
}

void TSorvThemes::RadioButtonClick() {
    // The bottom-right corner only applies to theme type 0, so it shows only while that button is
    // checked.
    brightcorner->setVisible(RadioButton1->isChecked());
}

// ---- Pictures ---------------------------------------------------------------------------------

bool TSorvThemes::choosePng(const QString& title, QImage& picture) {
    QString path;
    // On a cancel, or on a file that is not a PNG, `picture` is left untouched and the result is
    // false.
    if (!Dialogs::chooseFile(this, Dialogs::Request::OpenFile, title, QStringLiteral("PNG images (*.png)"), path))
        return false;
    QImage image;
    if (!image.load(path, "PNG")) {
        Dialogs::message(this, QStringLiteral("Not a PNG picture: ") + path, editorTitle());
        return false;
    }
    picture = image;
    return true;
}

void TSorvThemes::setButtonPicture(int button, int k, const QImage& picture) {
    const ThemeEditorButton& def = ThemeEditorButtons[size_t(button)];
    const QPixmap pm = QPixmap::fromImage(picture);
    // The preview and the design copy get the same pixmap. WorkButtons keeps the image that a
    // build will write.
    for (TNImgButton* b : {Previews[size_t(button)], DesignButtons[size_t(button)]}) {
        switch (stateOf(def.Count, k)) {
        case StNormal:
            b->SetPictureNormal(pm);
            break;
        case StHover:
            b->SetPictureHover(pm);
            break;
        case StSelected:
            b->SetPictureSelected(pm);
            break;
        case StDown:
            b->SetPictureDown(pm);
            break;
        }
    }
    WorkButtons[size_t(def.First + k)] = picture;
}

void TSorvThemes::LoadButtonPictures(int index) {
    const ThemeEditorButton& def = ThemeEditorButtons[size_t(index)];
    std::array<QImage, 4> chosen;
    // Every picture is chosen first, and they are applied only after all of them loaded, so the
    // button never ends up half changed.
    for (int k = 0; k < def.Count; ++k) {
        const QString title =
            QStringLiteral("Only PNG images allowed - %1: %2")
                .arg(QLatin1String(def.Label), QLatin1String(stateName(stateOf(def.Count, k))));
        if (!choosePng(title, chosen[size_t(k)])) return; // a cancel anywhere loads nothing
    }
    for (int k = 0; k < def.Count; ++k)
        setButtonPicture(index, k, chosen[size_t(k)]);
}

// Panel3 takes the main picture's size plus margins, also as its minimum, so the scroll area
// scrolls instead of squeezing it. A 900 by 600 picture with 50, 50 gives 950 by 650.
void TSorvThemes::fitToMainPicture(int extraW, int extraH) {
    const QSize s = WorkPictures[0].size();
    Panel3->resize(s.width() + extraW, s.height() + extraH);
    Panel3->setMinimumSize(Panel3->size());
}

void TSorvThemes::resizeEditor(QSize size) {
    resize(size);
    // The size follows the picture; the screen may be smaller than that.
    ScreenFit::fitToScreen(this);
}

void TSorvThemes::setMainPicture(const QImage& picture) {
    WorkPictures[0] = picture;
    ThemePicture->setPixmap(QPixmap::fromImage(picture));
    ThemePicture->resize(picture.size());
}

void TSorvThemes::LoadMainPicture1Click() {
    if (RadioButton1->isChecked()) {
        Dialogs::message(this, QStringLiteral("No main picture supported for theme type 1"), editorTitle());
        return;
    }
    QImage p;
    if (!choosePng(QStringLiteral("Only PNG images allowed"), p)) return;
    setMainPicture(p);
    fitToMainPicture(50, 50);
    int h = p.height() + 50;
    // A 600-high picture gives 650, which is under 755, so the window is made 805 high. An
    // 800-high picture gives 850.
    if (h < 755) h = 805;
    resizeEditor(QSize(p.width() + 50 + Panel1->width(), h));
    IncludeMainPicture->setChecked(true);
}

void TSorvThemes::LoadSettingsPicture1Click() {
    QImage p;
    if (!choosePng(QStringLiteral("Only PNG images allowed"), p)) return;
    WorkPictures[1] = p;
    SettingsPicture->setPixmap(QPixmap::fromImage(p));
    // A picture of the wrong size is still stored and shown; only the include box is left as it
    // was.
    if (p.size() == QSize(800, 500))
        IncludeSettingsPicture->setChecked(true);
    else
        Dialogs::message(this, QStringLiteral("Error: Settings Picture must be 800x500"), editorTitle());
}

void TSorvThemes::LoadSchedulePicture1Click() {
    QImage p;
    if (!choosePng(QStringLiteral("Only PNG images allowed"), p)) return;
    WorkPictures[2] = p;
    SchedulePicture->setPixmap(QPixmap::fromImage(p));
    IncludeSchedulePicture->setChecked(true);
}

void TSorvThemes::setTrayPicture(const QImage& picture) {
    SetBarMenuPicture(BcBarPopupMenu1, picture);
}

void TSorvThemes::LoadMenuPicture1Click() {
    QImage p;
    if (!choosePng(QStringLiteral("Only PNG images allowed"), p)) return;
    WorkPictures[3] = p;
    MenuPicture->setPixmap(QPixmap::fromImage(p));
    // A picture of the wrong height is stored and shown on the page, but the tray menu does not
    // get it and the include box stays as it was.
    if (p.height() == 222) {
        setTrayPicture(p);
        IncludeTrayPicture->setChecked(true);
    } else {
        Dialogs::message(this, QStringLiteral("Error: Height must be 222"), editorTitle());
    }
}

void TSorvThemes::ExtractPicture(int which) {
    QString path;
    if (!Dialogs::chooseFile(this, Dialogs::Request::SaveFile, QString(), QStringLiteral("PNG (*.png)"), path))
        return;
    QString error;
    // `which` indexes WorkPictures: 0 to 3 from the pictures menu.
    if (!WholeFile::write(path, pngBytes(WorkPictures[size_t(which)]), &error))
        Dialogs::message(this, error, editorTitle());
}

void TSorvThemes::SoundButtonClick(int row) {
    QString path;
    if (Dialogs::chooseFile(this, Dialogs::Request::OpenFile, QString(), QStringLiteral("MP3 (*.mp3)"), path))
        Sound[size_t(row)]->setText(path);
}

// ---- File commands ----------------------------------------------------------------------------

void TSorvThemes::RefreshThemes() {
    // Lists theme names without their extension, hidden files included and sorted by name; a file
    // named "Dark" plus ThemeFileExtension shows as "Dark".
    ThemesList->clear();
    const QString ext = QLatin1String(ThemeFileExtension);
    const QStringList files =
        QDir(ThemesFolder).entryList({QLatin1Char('*') + ext}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& f : files)
        if (f.endsWith(ext)) ThemesList->addItem(f.left(f.size() - ext.size()));
}

// Copies the editor's whole state into a design. `error` gets only the first sound that cannot be
// read. With withSounds false, Sounds stay empty.
ThemeDesign TSorvThemes::CollectDesign(QString* error, bool withSounds) const {
    ThemeDesign d;
    d.FileName = Edit1->text();
    d.Version = Edit2->text();
    d.Author = Opt_System_UserBox;
    d.Comments = Edit3->text();
    d.Buttons = WorkButtons;
    d.Pictures = WorkPictures;
    d.IncludePictures = {IncludeMainPicture->isChecked(), IncludeSettingsPicture->isChecked(),
                         IncludeSchedulePicture->isChecked(), IncludeTrayPicture->isChecked()};
    for (size_t i = 0; withSounds && i < Sound.size(); ++i) {
        const QString path = Sound[i]->text();
        // Empty rows, and paths that are not existing files, are skipped without an error. Only a
        // file that exists but cannot be opened counts as one.
        if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error && error->isEmpty()) *error = path + QStringLiteral(": ") + f.errorString();
            continue;
        }
        d.Sounds[i] = f.readAll();
    }
    // RadioButton1 gives type 0, RadioButton3 type 2, and anything else type 1.
    d.ThemeType = RadioButton1->isChecked() ? 0 : RadioButton3->isChecked() ? 2 : 1;
    d.ForceTransparentList = ForceTransparentPanels->isChecked();
    d.ListAlpha = TrackBar3->value();
    d.AlphaColor = alphaColor_;
    d.DisableGlowingText = DisableGlow->isChecked();
    const auto controls = BoundsControls();
    for (size_t i = 0; i < controls.size(); ++i)
        d.Bounds[i] = controls[i]->geometry();
    const QRect corner = brightcorner->geometry();
    // The corner's bottom-right edge: the starting corner (560, 520, 60, 40) gives CWidth 620 and
    // CHeight 560.
    d.CHeight = corner.y() + corner.height();
    d.CWidth = corner.x() + corner.width();
    const auto labels = FontLabels();
    for (size_t i = 0; i < labels.size(); ++i) {
        d.LabelBounds[i] = labels[i]->geometry();
        d.LabelFonts[i] = labelFonts_[i];
    }
    return d;
}

void TSorvThemes::Button2Click() {
    const QString name = Edit1->text();
    // The name is checked before anything else, because it becomes the file name below.
    if (const QString problem = ThemeNameProblem(name); !problem.isEmpty()) {
        Dialogs::message(this, problem, editorTitle());
        return;
    }
    // Build is off while it runs and on again however it ends: after a failure the user can
    // mend the cause and build the same design again.
    Button2->setEnabled(false);
    const auto enableBuild = qScopeGuard([this] { Button2->setEnabled(true); });
    QString readError;
    const ThemeDesign design = CollectDesign(&readError);
    if (!readError.isEmpty()) { // a sound named in a row cannot be read: build nothing
        Dialogs::message(this, readError, editorTitle());
        return;
    }
    // The design is fully collected and built in memory before the file on disk is touched.
    const QByteArray file = BuildThemeFile(design);

    const QString path = QDir(ThemesFolder).filePath(name + QLatin1String(ThemeFileExtension));
    if (QFileInfo::exists(path)) {
        // Read before ClearReadOnly, so the notice shows only when the file really was read-only.
        const bool wasReadOnly = !(QFile::permissions(path) & QFileDevice::WriteOwner);
        if (!ClearReadOnly(path)) {
            Dialogs::message(this, QStringLiteral("Error: File is read-only and clearing flags failed."),
                             editorTitle());
            return;
        }
        if (wasReadOnly)
            Dialogs::message(this, QStringLiteral("File was read-only. Resetted to normal"), editorTitle());
    }
    QString error;
    if (!WholeFile::write(path, file, &error)) {
        Dialogs::message(this, error, editorTitle());
        return;
    }
    RefreshThemesList();
}

QString TSorvThemes::soundFolder() {
    // The sounds of a loaded theme go into a folder of this window's own (created private, 0700),
    // never under fixed names in the shared temporary folder.
    if (!soundDir_) {
        soundDir_ = std::make_unique<QTemporaryDir>(
            QDir(GetTempFolder()).filePath(QStringLiteral("sorvane-theme-XXXXXX")));
        // If the folder cannot be created, the result is empty and the next call tries again.
        if (!soundDir_->isValid()) {
            soundDir_.reset();
            return {};
        }
    }
    return soundDir_->path();
}

bool TSorvThemes::LoadDesignTheme(const QString& name) {
    ThemeContainer theme;
    const QString path = QDir(ThemesFolder).filePath(name + QLatin1String(ThemeFileExtension));
    // A slash in the name is refused before any read. Any read error gives the same message, and
    // nothing in the editor changes.
    if (name.contains(QLatin1Char('/')) || theme.readFile(path) != ThemeReadError::None) {
        Dialogs::message(this, QStringLiteral("Theme Loading Failed"), editorTitle());
        return false;
    }
    // d starts from the editor's current state, and ReadThemeDesign then fills it from the theme.
    ThemeDesign d = CollectDesign(nullptr, false); // the rows are set from the file below
    ReadThemeDesign(theme, d);

    Edit2->setText(d.Version);
    Edit3->setText(d.Comments);

    // An unknown theme type leaves the radio buttons as they are.
    switch (theme.integer("themesettings", QStringLiteral("themetype"))) {
    case 0:
        RadioButton1->setChecked(true);
        break;
    case 1:
        RadioButton2->setChecked(true);
        break;
    case 2:
        RadioButton3->setChecked(true);
        break;
    default:
        break;
    }
    brightcorner->setVisible(RadioButton1->isChecked());
    ForceTransparentPanels->setChecked(d.ForceTransparentList);
    TrackBar3->setValue(d.ListAlpha);
    IncludeMainPicture->setChecked(d.IncludePictures[0]);
    IncludeSettingsPicture->setChecked(d.IncludePictures[1]);
    IncludeSchedulePicture->setChecked(d.IncludePictures[2]);
    IncludeTrayPicture->setChecked(d.IncludePictures[3]);
    SetAlphaColor(d.AlphaColor);
    DisableGlow->setChecked(d.DisableGlowingText);

    // With the box checked, the current button pictures stay. A picture missing from the file also
    // leaves that state's picture as it was.
    if (!SkipLoadButtons->isChecked()) {
        for (size_t b = 0; b < ThemeEditorButtons.size(); ++b) {
            const ThemeEditorButton& def = ThemeEditorButtons[b];
            for (int k = 0; k < def.Count; ++k) {
                const QImage p = theme.picture(QLatin1String(ThemeButtonItemKeys[size_t(def.First + k)]));
                if (!p.isNull()) setButtonPicture(int(b), k, p);
            }
        }
    }

    // The places after the pictures: a button sizes itself to a new picture.
    const auto controls = BoundsControls();
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setGeometry(d.Bounds[i]);
    if (RadioButton1->isChecked())
        brightcorner->move(d.CWidth - brightcorner->width(), d.CHeight - brightcorner->height());
    const auto labels = FontLabels();
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setGeometry(d.LabelBounds[i]);
        SetLabelFont(int(i), d.LabelFonts[i]);
    }

    // An unchecked main picture only clears the display; WorkPictures[0] keeps its last image.
    if (IncludeMainPicture->isChecked()) {
        const QImage p = theme.picture(QStringLiteral("MainPicture"));
        if (!p.isNull()) {
            setMainPicture(p);
            fitToMainPicture(50, 50);
            int h = p.height() + 50;
            if (h < 755) h = 805;
            resizeEditor(QSize(p.width() + 50 + Panel1->width(), h));
        }
    } else {
        ThemePicture->clear();
    }
    QLabel* const images[] = {SettingsPicture, SchedulePicture, MenuPicture};
    // i indexes IncludePictures, WorkPictures and ThemePictureItemKeys; `images` is shifted by one
    // because the main picture is handled above.
    for (size_t i = 1; i < 4; ++i) {
        QLabel* image = images[i - 1];
        if (!d.IncludePictures[i]) {
            image->clear();
            continue;
        }
        const QImage p = theme.picture(QLatin1String(ThemePictureItemKeys[i]));
        if (p.isNull()) continue;
        WorkPictures[i] = p;
        image->setPixmap(QPixmap::fromImage(p));
        // The tray menu gets the loaded picture without the 222-pixel check made when it is loaded
        // by hand.
        if (i == 3) setTrayPicture(p);
    }

    // Sounds: a row follows the loaded theme; a theme without a sound clears its row, so that
    // building it again does not take over the previous theme's sound.
    for (size_t i = 0; i < ThemeSoundItemKeys.size(); ++i) {
        const auto bytes = theme.item(QLatin1String(ThemeSoundItemKeys[i]));
        if (!bytes) {
            Sound[i]->clear();
            continue;
        }
        // The folder is created with the first sound and then reused. Each file is named after its
        // item key, so loading another theme overwrites the previous one's file for that key.
        const QString folder = soundFolder();
        const QString file =
            QDir(folder).filePath(QLatin1String(ThemeSoundItemKeys[i]) + QStringLiteral(".mp3"));
        QString error;
        // If the folder or the file cannot be made, the row is cleared rather than pointing at a
        // file that does not exist.
        if (folder.isEmpty() ||
            !WholeFile::write(file, *bytes, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            Sound[i]->clear();
            continue;
        }
        Sound[i]->setText(file);
    }
    return true;
}

bool TSorvThemes::Button3Click() {
    QListWidgetItem* item = ThemesList->currentItem();
    // With no row selected, nothing is loaded and the result is false.
    if (!item) return false;
    const QString name = item->text();
    Button3->setEnabled(false);
    const bool loaded = LoadDesignTheme(name);
    // The name box takes the theme's name only on success, so a Build right after writes to the
    // same file.
    if (loaded) Edit1->setText(name);
    Button3->setEnabled(true);
    // The surface is fitted again with smaller margins, and the window is at least 805 high: a
    // Panel3 of 650 gives 685, which becomes 805.
    if (loaded && IncludeMainPicture->isChecked() && !WorkPictures[0].isNull()) {
        fitToMainPicture(20, 35);
        const int h = Panel3->height() + 35;
        resizeEditor(QSize(Panel3->width() + 20 + Panel1->width(), h < 805 ? 805 : h));
    }
    return loaded;
}

void TSorvThemes::Button12Click() {
    Button12->setEnabled(false);
    if (Dialogs::message(this, QStringLiteral("Rebuild All?"), editorTitle(), Dialogs::YesNo,
                         Dialogs::IconQuestion) == Dialogs::IdYes) {
        for (int i = 0; i < ThemesList->count(); ++i) {
            // Selecting the row is what makes Button3Click load this theme.
            ThemesList->setCurrentRow(i);
            // A theme that cannot be read is not rebuilt (the name box would still hold the
            // previous theme's name).
            if (Button3Click()) Button2Click();
        }
    }
    Button12->setEnabled(true);
}

void TSorvThemes::Button1Click() {
    for (int i = 0; i < ThemesList->count(); ++i) {
        ThemesList->setCurrentRow(i);
        Button3Click();
    }
}

TSorvThemes* OpenThemeEditor(QWidget* owner) {
    auto* editor = new TSorvThemes;
    // The editor has no parent. It is deleted later if the owner is destroyed, or on close through
    // WA_DeleteOnClose.
    if (owner) QObject::connect(owner, &QObject::destroyed, editor, &QObject::deleteLater);
    editor->show();
    return editor;
}
