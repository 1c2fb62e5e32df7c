/*
 * Shows a short-lived notice that slides up at the bottom right of the screen, waits, then fades
 * away. It is drawn as this window on top of a separate picture window kept in
 * ThemeSet.fLayerWindowSchedule. The constructor builds the labels and four timers, then
 * FormCreate loads the picture, creates the picture window and places both at StartPosition.
 * OpenTimer drives OpenStep until the slide arrives, which starts the thumbnail and Maintimer.
 * Maintimer hands over to CloseTimer, whose CloseStep lowers the opacity of both windows until the
 * window closes. While the window is up, RefreshThumb and cutKeyColour keep the player thumbnail
 * and the window mask in step; closeEvent stops every timer and frees the picture window.
 */
#include "ui/XStatusUpdate.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <cmath>

#include "core/AppCore.h"
#include "core/LayeredWindow.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "playback/players.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
#include "ui/PluginNotifications.h"

// A guarded pointer turns null by itself once the window is deleted, and WA_DeleteOnClose deletes
// it right after closing. Holders can therefore test this pointer instead of tracking the close
// themselves.
QPointer<TStatusWindow> StatusWindow;

namespace {

// These two limits bound the thumbnail only when the theme gives it no place of its own (see
// LiveThumbRect).
constexpr int kThumbWidth = 192;
constexpr int kThumbMaxHeight = 142;
// The thumbnail follows the player's window at this pace.
constexpr int kThumbRefreshMs = 200;
// The key colour of the window: what shows the picture window below it.
constexpr quint32 kKeyColour = 0x1E0A1E;

// Returns a null picture when there is no player window or no screen to grab from. RefreshThumb
// treats that null picture as "no thumbnail".
QPixmap grabCurrentPlayerWindow() {
    const quint32 window = GetCurrentPlayerWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!window || !screen) return {};
    return screen->grabWindow(window);
}

// A function-local static installs the built-in grab on first use. RefreshThumb and
// SetPlayerWindowGrab share this one slot.
PlayerWindowGrab& playerGrab() {
    static PlayerWindowGrab grab = grabCurrentPlayerWindow;
    return grab;
}

// True while the built-in grab is installed, so SetPlayerWindowGrab can tell a replaced grab from
// the default.
bool defaultGrab = true;

} // namespace

PlayerWindowGrab SetPlayerWindowGrab(PlayerWindowGrab grab) {
    // When the default is in place, the returned value is an empty function, so passing it back
    // reinstalls the default. Example: Set(A) returns empty, Set(B) returns A, and Set(empty)
    // returns B and restores the built-in grab.
    PlayerWindowGrab old = defaultGrab ? PlayerWindowGrab() : playerGrab();
    defaultGrab = !grab;
    playerGrab() = grab ? std::move(grab) : PlayerWindowGrab(grabCurrentPlayerWindow);
    return old;
}

std::optional<QRect> LiveThumbRect(QSize source, const QRect& panel) {
    const int cx = source.width(), cy = source.height();
    // A window without an area has no picture (and would divide by zero below).
    if (cx <= 0 || cy <= 0) return std::nullopt;
    if (panel.topLeft() != QPoint(0, 0)) return panel;
    int right = kThumbWidth;
    // Worked example for a 1280x720 source: bottom = round(192 / 1280 × 720) = 108, so the result
    // is 192x108. For 640x480: bottom = 144, which is over 142, so right = round(142 / 480 × 640)
    // = 189 and the result is 189x142.
    int bottom = int(std::lround(double(kThumbWidth) / cx * cy));
    if (bottom > kThumbMaxHeight) {
        right = int(std::lround(double(kThumbMaxHeight) / cy * cx));
        bottom = kThumbMaxHeight;
    }
    // A very tall source can still round to zero. For 1x1000: bottom = 192000 is capped, then
    // right = round(142 / 1000 × 1) = 0, so no thumbnail is shown.
    if (right <= 0 || bottom <= 0) return std::nullopt;
    return QRect(0, 0, right, bottom);
}

bool StatusFade::step() {
    // The closing step leaves alpha where it was (below 5) and does not lower it further.
    if (alpha < 5) return true;
    alpha -= 3;
    return false;
}

bool StatusSlide::step(int workBottom) {
    top -= 10;
    // Example: workBottom 1040 and height 200 mean arrival once top ≤ 840. From a start at 1040
    // that takes 20 steps of 10. A start not a multiple of 10 away stops up to 9 pixels higher.
    return workBottom - height >= top;
}

TStatusWindow::TStatusWindow(TPlgNotifications* owner, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , Owner(owner) {
    // All children are sized against the 340x200 default; FormCreate later resizes the window to
    // the picture.
    setObjectName(QStringLiteral("StatusWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(340, 200);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(rect());
    // Label1 covers the whole client area and catches its mouse presses through eventFilter.
    Label1->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 44, 41);
    Panel1->hide();

    Thumbnail = new QLabel(this);
    Thumbnail->setObjectName(QStringLiteral("Thumbnail"));
    // The grabbed pixmap is stretched to whatever rectangle LiveThumbRect gives, so the aspect
    // ratio is kept only by that rectangle.
    Thumbnail->setScaledContents(true);
    // Presses on the thumbnail and on the text fall through to Label1, so a click anywhere counts.
    Thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    Thumbnail->hide();

    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    QFont bold = f;
    bold.setBold(true);
    TextLabel->setFont(bold);
    TextLabel->move(20, 158);
    TextLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Each timer is parented to the window, so it is deleted with it. The timers are created
    // stopped; nothing here starts OpenTimer.
    auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    OpenTimer = timer("OpenTimer", 1);
    Maintimer = timer("Maintimer", 2000);
    CloseTimer = timer("CloseTimer", 20);
    ThumbTimer = timer("ThumbTimer", kThumbRefreshMs);
    connect(OpenTimer, &QTimer::timeout, this, &TStatusWindow::OpenStep);
    // Maintimer acts as a one-shot by stopping itself: two seconds after the slide arrives, the
    // fade begins.
    connect(Maintimer, &QTimer::timeout, this, [this] {
        Maintimer->stop();
        CloseTimer->start();
    });
    connect(CloseTimer, &QTimer::timeout, this, &TStatusWindow::CloseStep);
    connect(ThumbTimer, &QTimer::timeout, this, &TStatusWindow::RefreshThumb);

    TopMostWindow1 = new TTopMostWindow(this);
    TopMostWindow1->SetAlwaysOnTop(true);
    // "No fading" in the settings: the notice stays opaque until it closes.
    alphaBlend_ = !Opt_Visual_DisableFade;

    // FormCreate must run last: it moves and resizes Label1, Panel1 and TextLabel, which must
    // already exist.
    FormCreate();
}

TStatusWindow::~TStatusWindow() {
    // A window freed without closing (shut-down) takes its picture window with it.
    freeLayer();
}

// The slot is shared. A picture window in it counts as this window's only if its MainForm is this
// window; otherwise null is returned and the alpha and position calls do nothing.
TThemeAlphaWindow* TStatusWindow::Layer() const {
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindowSchedule;
    return layer && layer->MainForm == this ? layer : nullptr;
}

void TStatusWindow::freeLayer() {
    if (TThemeAlphaWindow* layer = Layer()) {
        delete layer;
        // The slot is cleared only when the freed picture window was this window's own.
        ThemeSet.fLayerWindowSchedule = nullptr;
    }
}

QRect TStatusWindow::workArea() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1280x1024 work area is assumed.
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QPoint TStatusWindow::StartPosition() const {
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect screen = s ? s->geometry() : workArea();
    const QRect work = workArea();
    // The x is taken from the full screen's right edge and the y from the work area's bottom. The
    // window therefore starts just below the work area, and OpenStep slides it up from there.
    return {screen.x() + screen.width() - width(), work.y() + work.height()};
}

void TStatusWindow::FormCreate() {
    QImage png;
    QByteArray stream;
    // A theme's schedule picture that could not be decoded counts as absent.
    if (ThemeSet.customschedule && SchedulePicture && !SchedulePicture->isNull()) {
        // The custom picture is encoded to PNG into the stream, so ProcessAlphaBackground gets the
        // same two inputs as with the built-in resource.
        png = *SchedulePicture;
        QBuffer out(&stream);
        out.open(QIODevice::WriteOnly);
        png.save(&out, "PNG");
        resize(png.size());
        // The theme places the text and the thumbnail and gives the text its font.
        ApplyBoundsText(TextLabel, ThemeSet.ScheduleLabelLoc);
        // With a theme picture, Panel1's bounds come from the theme; a non-zero corner there makes
        // LiveThumbRect use them as they are.
        ApplyBoundsText(Panel1, ThemeSet.LiveThumbCoords);
        ApplyFontText(TextLabel, ThemeSet.ScheduleLabelFont);
    } else {
        stream = ResourceData(QStringLiteral("SCHEDULE"));
        png = QImage::fromData(stream, "PNG");
        Panel1->move(0, 0);
        TextLabel->move(20, 158);
        TextLabel->setStyleSheet(QStringLiteral("color: black;"));
    }

    // The key colour is the window's background: whatever shows it is a hole.
    setAutoFillBackground(true);
    // Every pixel left in this colour is removed later by cutKeyColour's mask.
    QPalette p = palette();
    p.setColor(QPalette::Window, fromColorRef(kKeyColour));
    setPalette(p);

    // After freeing its own picture window, anything still in the shared slot is deleted too, so
    // at most one schedule picture window exists.
    freeLayer();
    delete ThemeSet.fLayerWindowSchedule.data();
    ThemeSet.fLayerScheduleUsed = true;
    auto* layer = new TThemeAlphaWindow(this);
    layer->setObjectName(QStringLiteral("ScheduleWindowfLayer"));
    // The picture lies right under this window, which always stays on top.
    layer->TopMostWindow1->SetAlwaysOnTop(true);
    // The slot is written before the picture is processed, so Layer() already finds this window's
    // picture window.
    ThemeSet.fLayerWindowSchedule = layer;
    // If the picture could not be decoded, it is not processed and the window keeps its earlier
    // size.
    if (!png.isNull()) {
        QBuffer in(&stream);
        in.open(QIODevice::ReadOnly);
        layer->ProcessAlphaBackground(png, in);
        resize(layer->size());
    }
    // Label1 is fitted to the final window size. The move to the start position comes before
    // followLayer so the picture window takes the same geometry.
    Label1->setGeometry(rect());
    move(StartPosition());
    followLayer();
}

void TStatusWindow::setAlpha(int alpha) {
    // Example: alpha 128 gives opacity 128 / 255 ≈ 0.50. With blending off, every value gives 1.0.
    setWindowOpacity(alphaBlend_ ? qBound(0, alpha, 255) / 255.0 : 1.0);
}

void TStatusWindow::SetAlphaBlend(bool on) {
    alphaBlend_ = on;
    // Switching blending on or off reapplies the current fade value at once to both windows.
    setAlpha(fade_.alpha);
    layerAlpha(fade_.alpha);
}

void TStatusWindow::layerAlpha(int alpha) {
    TThemeAlphaWindow* layer = Layer();
    if (!layer) return;
    // The picture behind follows the window: it does not fade while the window does not.
    if (!alphaBlend_) alpha = 255;
    // The layered update takes the byte alpha directly. Without it, the picture window falls back
    // to plain window opacity.
    if (ThemeSet.fLayerScheduleUsed && layer->fLayer)
        layer->fLayer->Update(quint8(qBound(0, alpha, 255)));
    else
        layer->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
}

void TStatusWindow::followLayer() {
    if (TThemeAlphaWindow* layer = Layer()) layer->setGeometry(geometry());
}

void TStatusWindow::cutKeyColour() {
    // The text and the picture's opaque pixels stay; the thumbnail stays whole, whatever
    // colours the player shows.
    Thumbnail->hide();
    // The thumbnail is hidden first so the shot contains no player pixels that happen to match the
    // key colour.
    QRegion keep = KeyColourRegion(UnmaskedShot(this), kKeyColour);
    if (LiveThumbnail) {
        Thumbnail->show();
        keep += Thumbnail->geometry();
    }
    setMask(keep);
}

void TStatusWindow::showEvent(QShowEvent* e) {
    // The text is sized before showing so that the mask taken below already covers its whole
    // width.
    TextLabel->adjustSize();
    QWidget::showEvent(e);
    setAlpha(fade_.alpha);
    followLayer();
    // The picture window is shown fully opaque on show; later fade steps lower it together with
    // this window.
    layerAlpha(255);
    // The mask is cut after showing because the shot needs the laid-out, sized window. The raise
    // that follows keeps this window above its picture window.
    cutKeyColour();
    raise();
}

void TStatusWindow::OpenStep() {
    // The slide starts from the window's current top each tick, so a window moved meanwhile
    // continues from where it is.
    StatusSlide slide{y(), height()};
    const QRect work = workArea();
    const bool arrived = slide.step(work.y() + work.height());
    move(x(), slide.top);
    followLayer();
    if (!arrived) return;
    OpenTimer->stop();
    // The thumbnail starts only once the window has arrived, and not at all when the option
    // disables it.
    if (!PlgOpt_Notifications_DisableAeroLive) {
        if (VistaOrLaterFlag)
            StartVistaThumb();
        else
            StartNonVistaThumb();
    }
    Maintimer->start();
}

void TStatusWindow::CloseStep() {
    // Once closed, or during shutdown, stray timer ticks and presses do nothing.
    if (ShuttingDown || closed_) return;
    if (fade_.step()) {
        CloseTimer->stop();
        close();
        return;
    }
    setAlpha(fade_.alpha);
    layerAlpha(fade_.alpha);
}

void TStatusWindow::StartVistaThumb() {
    LiveThumbnail = false;
    RefreshThumb();
    // The refresh timer starts only if the first grab produced a picture. Otherwise the window
    // shows none and never tries again.
    if (LiveThumbnail) ThumbTimer->start();
}

void TStatusWindow::RefreshThumb() {
    // An empty grab function and a null picture both give a 0x0 size, which LiveThumbRect turns
    // into "no place".
    const QPixmap picture = playerGrab() ? playerGrab()() : QPixmap();
    const std::optional<QRect> place = LiveThumbRect(picture.size(), Panel1->geometry());
    const bool had = LiveThumbnail;
    const QRect hadPlace = Thumbnail->geometry();
    if (!place) {
        // The player went away or shows nothing: no picture, and no more tries.
        Thumbnail->hide();
        Thumbnail->clear();
        ThumbTimer->stop();
        LiveThumbnail = false;
        // The mask is recut only if a thumbnail was showing, so its area is no longer kept whole.
        if (had && isVisible()) cutKeyColour();
        return;
    }
    Thumbnail->setGeometry(*place);
    Thumbnail->setPixmap(picture);
    Thumbnail->show();
    Thumbnail->raise();
    TextLabel->raise();
    LiveThumbnail = true;
    // For ordinary frames the mask is not recomputed: only when the thumbnail first appears or
    // changes its rectangle.
    if ((!had || hadPlace != *place) && isVisible()) cutKeyColour();
}

bool TStatusWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Label1 && e->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(e);
        // Each left or right press is a single fade step (alpha down by 3), not an immediate
        // close. Every press on Label1 is consumed, whatever the button.
        if (m->button() == Qt::LeftButton || m->button() == Qt::RightButton) CloseStep();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TStatusWindow::closeEvent(QCloseEvent* e) {
    // Setting closed_ first makes any CloseStep reached during or after closing return at once.
    closed_ = true;
    OpenTimer->stop();
    Maintimer->stop();
    CloseTimer->stop();
    ThumbTimer->stop();
    // The thumbnail belongs to this window and goes with it, and so does the picture window.
    Thumbnail->clear();
    LiveThumbnail = false;
    freeLayer();
    if (Owner) Owner->StatusWindowOpen = false;
    Owner = nullptr;
    QWidget::closeEvent(e);
}
