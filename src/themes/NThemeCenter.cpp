/*
 * Shows the installed themes as thumbnail tiles in one scrollable window and lets a click apply or
 * delete a theme. ShowThemesCenter creates the window, held in ThemesCenter, and starts Timer1.
 * Timer1Timer then calls FillThemes, which clears the old tiles, snapshots ThemesList into
 * fillNames and starts fillTimer_. Each zero-interval tick of fillTimer_ runs fillStep for one
 * name and caches that theme's thumbnail under ThemeThumbsFolder. FillingThemes stays set for the
 * whole fill: meanwhile Refresh is ignored, a new fill waits, the scroll box is disabled and
 * closing is deferred to finishFill. TileFlow places the tiles, whose presses arrive through
 * PictureMouseDown.
 */
#include "themes/NThemeCenter.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <algorithm>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyResample.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "core/WindowKeys.h"
#include "core/libunit.h"
#include "platform/WholeFile.h"
#include "themes/ManageTheme.h"
#include "themes/NImage.h"

QString ThemeThumbsFolder;
bool FillingThemes = false;
// A guarded pointer: it turns null once the window is deleted, either on close or when its owner
// goes. ShowThemesCenter checks this alongside ThemesCenterOpen.
QPointer<TThemesCenter> ThemesCenter;

namespace {

const QString kUsageHint = QStringLiteral("Left Click = Set Theme | Right Click = Delete Theme");

QString centreTitle() {
    return QCoreApplication::applicationName();
}

// For example, with ThemeThumbsFolder ending in ThemeThumbs/ and the name Ocean this gives
// ThemeThumbs/Ocean.png. fillStep writes that file on first use, and NImageMouseDown removes it
// when the theme is deleted.
QString thumbnailPath(const QString& name) {
    return QDir(ThemeThumbsFolder).filePath(name + QStringLiteral(".png"));
}

QString themeFilePath(const QString& name) {
    return QDir(ThemesFolder).filePath(name + QLatin1String(ThemeFileExtension));
}

// The names the running fill works through (ThemesList may change meanwhile).
QStringList fillNames;

constexpr int TileWidth = 200, TileHeight = 150;

// The scroll box's content: the tiles, in the order they were made, flow into as many columns as
// its width holds, so that the box never scrolls sideways; it asks for four columns (the window's
// designed width) and takes as many rows as the tiles need at the width it is given.
class TileFlow : public QWidget {
public:
    TileFlow() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Counts the whole tiles that fit across, never fewer than one: width 800 gives 4, 799 gives 3
    // and 150 gives 1.
    static int columns(int width) { return std::max(1, width / TileWidth); }
    QList<QWidget*> tiles() const {
        QList<QWidget*> out;
        // Hidden tiles are skipped, so tiles that ClearThumbs has hidden but not yet deleted take
        // no place in the counts or the layout.
        for (QObject* o : children())
            if (auto* tile = qobject_cast<TSorvImage*>(o); tile && !tile->isHidden()) out << tile;
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int n = int(tiles().size());
        // The row count is n divided by the column count, rounded up, with at least one row. So 9
        // tiles at width 800 make 3 rows, 450 pixels, and no tiles still ask for 150.
        return std::max(1, (n + columns(width) - 1) / columns(width)) * TileHeight;
    }
    QSize sizeHint() const override { return {4 * TileWidth, heightForWidth(4 * TileWidth)}; }
    QSize minimumSizeHint() const override { return {TileWidth, TileHeight}; }
    // Puts every tile at its place for the width the box has now; the box takes the height the
    // rows need.
    void place() {
        const QList<QWidget*> shown = tiles();
        for (int k = 0; k < shown.size(); ++k) shown[k]->move(ThemeTilePosition(k, columns(width())));
        // The content is reparented into the scroll area's viewport, so its grandparent is the
        // QScrollArea. The posted LayoutRequest makes the area resize the content to its new
        // height and update the scroll range.
        if (QWidget* box = parentWidget() ? parentWidget()->parentWidget() : nullptr)
            QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        place();
    }
};

} // namespace

// Tiles run row by row: index 5 with 4 columns is row 1, column 1, at (200, 150).
QPoint ThemeTilePosition(int index, int columns) {
    return QPoint((index % columns) * TileWidth, (index / columns) * TileHeight);
}

// Created as a top-level window with no Qt parent; owner is only watched for its destruction.
TThemesCenter::TThemesCenter(QWidget* owner) : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("ThemesCenter"));
    setAttribute(Qt::WA_DeleteOnClose);
    CloseOnEscape(this);
    setWindowTitle(QStringLiteral("Theme Resource Center"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(834, 665);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The main window owns the centre: it goes with it.
    if (owner) connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    ThemeThumbsFolder = DataRoot + QStringLiteral("ThemeThumbs/");

    // Laid out as drawn for 834 x 665: the progress bar along the top, the link, the usage line
    // and Refresh below it, the pages under them. On a smaller screen the pages give way (their
    // tiles scroll inside them) and Refresh stays in view.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(12);
    ProgressBar1->setTextVisible(false);
    outer->addWidget(ProgressBar1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 2);
    outer->addLayout(row);
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setText(QStringLiteral("<a href=\"#\" style=\"color:blue\">Get More Themes</a>"));
    Label7->setToolTip(QStringLiteral("Get more themes on the web"));
    Label7->setMinimumWidth(150);
    row->addWidget(Label7);
    row->addSpacing(34);
    connect(Label7, &QLabel::linkActivated, this, [] {
        OpenURL(ServiceAddresses::malWebUrl() + QStringLiteral("/forum/?topicid=13935&") +
                QLatin1String(ServiceAddresses::ListServiceReferer));
    });
    Label1 = new QLabel(kUsageHint, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QPalette rp = Label1->palette();
    rp.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(rp);
    row->addWidget(Label1, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Refresh"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Refresh"));
    BitBtn1->setFixedSize(qMax(86, BitBtn1->sizeHint().width()), 26);
    row->addWidget(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1, 1);
    ThemeScrollBox = new QScrollArea;
    ThemeScrollBox->setObjectName(QStringLiteral("ThemeScrollBox"));
    // Resizable, so the scroll area keeps the content as wide as the viewport and takes its height
    // from TileFlow's heightForWidth.
    ThemeScrollBox->setWidgetResizable(true);
    tiles_ = new TileFlow;
    tiles_->setAutoFillBackground(true);
    tiles_->setPalette(p);
    ThemeScrollBox->setWidget(tiles_);
    // Installed after the scroll area's own viewport filter, so eventFilter below sees wheel turns
    // first and replaces the default scroll step with whole pages.
    ThemeScrollBox->viewport()->installEventFilter(this);
    PageControl1->addTab(ThemeScrollBox, QStringLiteral("Installed Themes"));
    PageControl1->widget(0)->setObjectName(QStringLiteral("PageInstalledThemes"));
    TopMostWindow1 = new TTopMostWindow(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 is the single way into a refill: 100 ms after a start it calls Timer1Timer.
    // Restarting it while it is pending only pushes that call back.
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    fillTimer_ = new QTimer(this);
    fillTimer_->setSingleShot(true);
    // A zero interval makes each tile on a later pass of the event loop, so paints and input are
    // handled between tiles.
    fillTimer_->setInterval(0);
    connect(fillTimer_, &QTimer::timeout, this, [this] { fillStep(); });
}

TThemesCenter::~TThemesCenter() {
    // Only the centre recorded in ThemesCenter owns the open flag; deleting any other instance
    // leaves the flag alone.
    if (ThemesCenter == this) ThemesCenterOpen = false;
    FillingThemes = false; // a fill the window's end cut short
}

void TThemesCenter::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (MainFace.topMost) TopMostWindow1->SetAlwaysOnTop(MainFace.topMost->AlwaysOnTop());
}

void TThemesCenter::Timer1Timer() {
    Timer1->stop();
    if (FillingThemes) { // a fill is running: make the new one after it
        Timer1->start();
        return;
    }
    FillThemes();
}

void TThemesCenter::BitBtn1Click() {
    if (!FillingThemes) Timer1->start();
}

void TThemesCenter::ClearThumbs() {
    for (const QPointer<TSorvImage>& tile : NImages)
        if (tile) {
            // Hiding first matters: TileFlow::tiles skips hidden children, so the place call below
            // already lays out without them.
            tile->hide();
            tile->deleteLater(); // a tile may be the one whose click led here
        }
    NImages.clear();
    static_cast<TileFlow*>(tiles_)->place();
}

void TThemesCenter::FillThemes() {
    ClearThumbs();
    // With no themes, FillingThemes is never set, the scroll box stays enabled and no fill step is
    // scheduled.
    if (ThemesList.isEmpty()) {
        // The centre stays open, so that "Get More Themes" is at hand.
        Label1->setText(QStringLiteral("No themes found"));
        setWindowTitle(QStringLiteral("Theme Resource Center - No themes found"));
        return;
    }
    Label1->setText(kUsageHint);
    ThemeScrollBox->setEnabled(false);
    FillingThemes = true;
    fillNames = ThemesList;
    // The range is 0 to n - 1 because each step reports its own index: with 5 themes the bar is
    // full once index 4 is done.
    ProgressBar1->setRange(0, int(fillNames.size()) - 1);
    ProgressBar1->setValue(0);
    setWindowTitle(QStringLiteral("Theme Resource Center - %1 themes found").arg(fillNames.size()));
    NImages.assign(size_t(fillNames.size()), nullptr);
    fillIndex_ = 0;
    fillTimer_->start();
}

void TThemesCenter::fillStep() {
    // Post-increment: i is this step's name, and fillIndex_ already points at the next one.
    const int i = fillIndex_++;
    if (i >= fillNames.size()) {
        finishFill();
        return;
    }
    const QString name = fillNames.at(i);
    // A missing theme file gets a message and no tile. Its NImages slot stays null, and the Tag
    // numbering of later tiles keeps the gap.
    if (!QFileInfo::exists(themeFilePath(name))) {
        Dialogs::message(this, QStringLiteral("Error, theme not found: ") + name, centreTitle());
    } else {
        const QString thumb = thumbnailPath(name);
        bool placeholder = false;
        // A cached thumbnail is reused when present; otherwise it is extracted from the theme's
        // MainPicture item and written to disk.
        if (!QFileInfo::exists(thumb)) {
            QBuffer item;
            item.open(QIODevice::ReadWrite);
            if (!ExtractThemeItem(name, QStringLiteral("MainPicture"), item)) {
                placeholder = true;
            } else {
                const QImage png = QImage::fromData(item.data(), "PNG");
                QImage fitted;
                QByteArray bytes;
                QBuffer out(&bytes);
                out.open(QIODevice::WriteOnly);
                QDir().mkpath(ThemeThumbsFolder);
                // Each stage must succeed in turn: decode as PNG, fit into the 190 x 143 thumbnail
                // area, encode as PNG, then write the file. On any failure nothing is cached, so
                // the next fill tries this theme again.
                const bool ok = !png.isNull() &&
                                FitPicture(itPng, QImage(), png, QImage(), fitted, 190, 143, png.width(),
                                           png.height(), false) &&
                                fitted.save(&out, "PNG") && WholeFile::write(thumb, bytes);
                if (!ok) {
                    Dialogs::message(this, QStringLiteral("Error, theme corrupted: ") + name +
                                         QStringLiteral(". Try re-downloading it."),
                                     centreTitle());
                    placeholder = true;
                }
            }
        }
        auto* tile = new TSorvImage(tiles_);
        tile->setObjectName(QStringLiteral("NImage%1").arg(i));
        tile->ThemeName = name;
        QImage picture;
        if (placeholder)
            LoadGraphicFromResource(picture, QStringLiteral("THUMBNOTAVAIL"), true);
        else
            picture.load(thumb, "PNG");
        tile->NPic->setPixmap(QPixmap::fromImage(picture));
        tile->setProperty("Placeholder", placeholder);
        tile->txt->setText(name);
        tile->txt->adjustSize();
        tile->Tag = i;
        tile->NPic->setToolTip(name);
        connect(tile, &TSorvImage::PictureMouseDown, this, &TThemesCenter::NImageMouseDown);
        tile->show();
        static_cast<TileFlow*>(tiles_)->place();
        NImages[size_t(i)] = tile;
    }
    ProgressBar1->setValue(i);
    // A pending close ends the fill after this tile, and the remaining names are never made.
    // finishFill then closes the window.
    if (CloseRequested || fillIndex_ >= fillNames.size())
        finishFill();
    else
        fillTimer_->start();
}

void TThemesCenter::finishFill() {
    FillingThemes = false;
    ThemeScrollBox->setEnabled(true);
    // Replays the close that closeEvent deferred; FillingThemes is already false, so the close
    // goes through this time.
    if (CloseRequested) close();
}

void TThemesCenter::closeEvent(QCloseEvent* e) {
    if (FillingThemes) {
        // Closing waits for the tile at hand; the centre stays open (and is the one a second
        // request brings forward) until then.
        CloseRequested = true;
        e->ignore();
        return;
    }
    // The window is deleted after the close is accepted (WA_DeleteOnClose), so the tiles and the
    // open flag are cleared first.
    ClearThumbs();
    ThemesCenterOpen = false;
    QWidget::closeEvent(e);
}

bool TThemesCenter::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ThemeScrollBox->viewport() && e->type() == QEvent::Wheel && ThemeScrollBox->isEnabled()) {
        QScrollBar* bar = ThemeScrollBox->verticalScrollBar();
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        // One wheel event moves one page step. A negative vertical delta (wheel turned toward the
        // user) scrolls down; any other value scrolls up.
        bar->setValue(bar->value() + (delta < 0 ? bar->pageStep() : -bar->pageStep()));
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TThemesCenter::NImageMouseDown(TSorvImage* tile, Qt::MouseButton button) {
    const QString name = tile->ThemeName;
    if (button == Qt::LeftButton) {
        LoadTheme(name);
        raise();
        activateWindow();
        return;
    }
    if (button != Qt::RightButton) return;
    if (Dialogs::message(this, QStringLiteral("Delete Theme: ") + name + QStringLiteral("?"), centreTitle(),
                         Dialogs::YesNo, Dialogs::IconQuestion) != Dialogs::IdYes)
        return;
    const QString file = themeFilePath(name);
    // Both removals are tried without checking their results; only the existence test below
    // decides whether the theme file really went.
    QFile::remove(file);
    QFile::remove(thumbnailPath(name));
    if (QFileInfo::exists(file)) {
        // A file that could not be removed gets one retry after its read-only flag is cleared. If
        // that retry fails, or the flag cannot be cleared, the themes folder is opened for manual
        // deletion.
        if (ClearReadOnly(file)) {
            Dialogs::message(this, QStringLiteral("File was read-only. Resetted to normal for deletion"),
                             centreTitle());
            QFile::remove(file);
            if (QFileInfo::exists(file)) {
                Dialogs::message(this, QStringLiteral("Delete failed. Manual delete required."), centreTitle());
                OpenThemesFolder();
            }
        } else {
            Dialogs::message(this, 
                QStringLiteral("Error: File is read-only and clearing flags failed. Manual delete required."),
                centreTitle());
            OpenThemesFolder();
        }
    }
    // Whatever the outcome, the list is rebuilt and a refill is scheduled through Timer1. That
    // refill's ClearThumbs also discards the clicked tile.
    RefreshThemesList();
    Timer1->start();
}

void ShowThemesCenter() {
    // A new centre is made when none is recorded as open or the guarded pointer has gone null.
    if (!ThemesCenterOpen || !ThemesCenter) {
        ThemesCenter = new TThemesCenter(MainFace.window);
        ThemesCenterOpen = true;
        ThemesCenter->CloseRequested = false;
        ThemesCenter->show();
        ThemesCenter->Timer1->start();
        return;
    }
    ThemesCenter->setWindowState(ThemesCenter->windowState() & ~Qt::WindowMinimized);
    ThemesCenter->show();
    ThemesCenter->raise();
    ThemesCenter->activateWindow();
}
