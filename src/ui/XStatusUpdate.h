#pragma once
// The status window: a small borderless pop-up that slides up from the bottom right corner of
// the screen, shows one line of text over the theme's schedule picture together with a picture
// of the media player's window, stays two seconds and fades out. Only the notifications plug-in
// creates it (for a status notice, when the themed window is the chosen way to show one).
//
// It is two windows on top of each other: a picture window (TThemeAlphaWindow, kept in
// ThemeSet.fLayerWindowSchedule) shows the schedule picture with its alpha channel, and this
// window, whose key colour 0x1E0A1E is cut out, shows the picture's opaque pixels, the text and
// the thumbnail over it. The picture is the theme's own (ThemeSet.customschedule), which also
// places the text and the thumbnail, else the built-in "SCHEDULE" picture.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class TPlgNotifications;
class TTopMostWindow;
class TThemeAlphaWindow;

// ---- The window's rules, apart from the widgets ----

// The thumbnail's place for a player window of `source` size. A `panel` at 0, 0 means the theme
// gave no place: the picture is 192 pixels wide at the top left corner, its height by the
// player's aspect, and at most 142 pixels high (then narrower by the same aspect). Elsewhere the
// picture fills `panel`. No thumbnail for a window without width or height.
std::optional<QRect> LiveThumbRect(QSize source, const QRect& panel);

// The fade-out: one step lowers the opacity by 3, or, once it is below 5, closes the window.
// From 255 the 85th step closes.
struct StatusFade {
    int alpha = 255;
    // True when this step closes the window.
    bool step();
};

// The slide-in: each step moves the window 10 pixels up; it has arrived when its bottom has
// reached the bottom of the work area (`workBottom`, the first row below it).
struct StatusSlide {
    int top = 0;
    int height = 0;
    // Moves one step; true when the window has arrived.
    bool step(int workBottom);
};

// The picture of the player's window that the thumbnail shows (a null picture when there is no
// player window or it cannot be read). Tests replace it; returns the one replaced (nullptr
// restores the grab of the current player's window).
using PlayerWindowGrab = std::function<QPixmap()>;
PlayerWindowGrab SetPlayerWindowGrab(PlayerWindowGrab grab);

class TStatusWindow : public QWidget {
    Q_OBJECT
public:
    // `owner` is told when the window closes (its StatusWindowOpen goes false).
    explicit TStatusWindow(TPlgNotifications* owner, QWidget* parent = nullptr);
    ~TStatusWindow() override;

    TPlgNotifications* Owner;
    QLabel* TextLabel;
    QLabel* Label1;   // the whole client area: takes the mouse presses
    QWidget* Panel1;  // hidden: its bounds are the thumbnail's place
    QLabel* Thumbnail; // the player's picture, refreshed while the window lives
    QTimer* OpenTimer;
    QTimer* Maintimer;
    QTimer* CloseTimer;
    QTimer* ThumbTimer;
    TTopMostWindow* TopMostWindow1;
    // Whether this window shows a thumbnail (cleared when it closes).
    bool LiveThumbnail = false;

    // The window's alpha value, 0..255 (shown while AlphaBlend is on).
    int Alpha() const { return fade_.alpha; }
    // Alpha blending on (the default): the window shows its alpha value; off, it is opaque
    // whatever the value (the fade still runs its steps and closes the window).
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool on);
    // The picture window behind this one (null once closed).
    TThemeAlphaWindow* Layer() const;
    // One step of the fade-out (a timer step or a mouse press).
    void CloseStep();
    // Starts the player's thumbnail; the second form has nothing to do here.
    void StartVistaThumb();
    void StartNonVistaThumb() {}
    // Where the window starts: at the right edge, just below the work area.
    QPoint StartPosition() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void OpenStep();
    void RefreshThumb();
    void setAlpha(int alpha);
    void layerAlpha(int alpha);
    void followLayer();
    void cutKeyColour();
    void freeLayer();
    QRect workArea() const;

    StatusFade fade_;
    bool alphaBlend_ = true;
    bool closed_ = false;
};

// The one status window on screen, or null.
extern QPointer<TStatusWindow> StatusWindow;
