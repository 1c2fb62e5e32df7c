#pragma once
// TLayeredWindow: shows a window as a picture with per-pixel alpha and fades its opacity.
// With a compositing manager the window is truly translucent; without one the picture's
// transparent pixels are cut away with a shape mask. The fade runs on a main-thread timer,
// one step every 20 ms.
#include <QIODevice>
#include <QImage>
#include <QObject>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class TLayeredWindow : public QObject {
    Q_OBJECT
public:
    explicit TLayeredWindow(QWidget* form);
    ~TLayeredWindow() override;

    // Reads a PNG from the stream's current position into `dst`, keeping its alpha channel.
    // Throws std::runtime_error when the stream holds no valid PNG.
    static void LoadPNGintoBitmap32St(QImage& dst, QIODevice& src);

    void SetClickThrough(bool value);
    void SetOnTop(bool value);
    // Shows the bitmap over the form with the constant opacity `alpha` (0..255) and records it
    // (fOldAlpha gets the previous value).
    void Update(quint8 alpha);
    // Starts fading from the current alpha to `destAlpha` and returns at once; `fadeBusy` is set
    // before this returns and cleared when the fade has ended. The target is read again before
    // every step. The fade leaves fCurAlpha and fOldAlpha as they are.
    void FadeTo(quint8 destAlpha);
    // Runs the fade steps whose time has come, for a caller that holds the thread (the fade's
    // timer cannot fire then), and paints the result at once.
    void FadeCatchUp();

    bool fClickThrough = false;
    bool fOnTop = false;
    QWidget* fForm;
    QImage fBitmap; // 32 bits a pixel, premultiplied alpha
    quint8 fCurAlpha = 0;
    quint8 fOldAlpha = 0;
    quint8 DAlpha = 0;
    bool fadeBusy = false;

signals:
    // Every opacity actually given to the window (by Update and by each fade step).
    void alphaShown(int alpha);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAlpha(int alpha);
    void fadeStep();

    QTimer fadeTimer_;
    QElapsedTimer fadeClock_; // since the fade started
    qint64 fadeSteps_ = 0;    // steps run since then
    double fadeCur_ = 0;
    double fadeStep_ = 0;
    bool fadeUp_ = true;
    int fadeBlend_ = 0;
    bool translucent_ = false;
};

// The layered window whose fade runs last; set by FadeTo, cleared when that object goes.
extern TLayeredWindow* FadeLayeredWindow;
