/*
 * Draws a picture with per-pixel alpha as a widget's whole content and fades the widget's opacity.
 * An event filter on the form paints `fBitmap` in place of the form's own painting. `Update` sizes
 * the form to the bitmap and sets a fixed opacity. `FadeTo` prepares the step state and runs the
 * first step at once, and a timer or `FadeCatchUp` runs the rest. `FadeLayeredWindow` points at
 * the object whose fade started last.
 */
#include "core/LayeredWindow.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <stdexcept>

#include "core/TopWnd.h"
#include "platform/Compositor.h"

TLayeredWindow* FadeLayeredWindow = nullptr;

TLayeredWindow::TLayeredWindow(QWidget* form) : QObject(form), fForm(form) {
    // The compositor is asked only here, so the mode chosen stays for this object's life.
    translucent_ = Compositor::running();
    if (translucent_) {
        fForm->setAttribute(Qt::WA_TranslucentBackground);
        fForm->setAttribute(Qt::WA_NoSystemBackground);
    }
    fForm->installEventFilter(this);
    fadeTimer_.setInterval(20);
    connect(&fadeTimer_, &QTimer::timeout, this, &TLayeredWindow::fadeStep);
}

TLayeredWindow::~TLayeredWindow() {
    // Clearing the global keeps it from pointing at a destroyed object.
    if (FadeLayeredWindow == this) FadeLayeredWindow = nullptr;
    if (fForm) fForm->removeEventFilter(this);
}

void TLayeredWindow::LoadPNGintoBitmap32St(QImage& dst, QIODevice& src) {
    QImage img;
    if (!img.load(&src, "PNG")) throw std::runtime_error("The stream holds no valid PNG picture");
    dst = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TLayeredWindow::SetClickThrough(bool value) {
    if (value == fClickThrough) return;
    SetWindowFlagShown(fForm, Qt::WindowTransparentForInput, value);
    fClickThrough = value;
}

void TLayeredWindow::SetOnTop(bool value) {
    if (value == fOnTop) return;
    SetWindowFlagShown(fForm, Qt::WindowStaysOnTopHint, value);
    fOnTop = value;
}

void TLayeredWindow::Update(quint8 alpha) {
    fOldAlpha = fCurAlpha;
    fCurAlpha = alpha;
    if (!fBitmap.isNull()) {
        fForm->resize(fBitmap.size());
        if (!translucent_) fForm->setMask(QBitmap::fromImage(fBitmap.createAlphaMask()));
    }
    showAlpha(alpha);
}

void TLayeredWindow::showAlpha(int alpha) {
    fForm->setWindowOpacity(alpha / 255.0);
    fForm->update();
    emit alphaShown(alpha);
}

void TLayeredWindow::FadeTo(quint8 destAlpha) {
    FadeLayeredWindow = this;
    DAlpha = destAlpha;
    fadeBusy = true;
    fadeTimer_.stop();
    // The fade takes 25 equal steps. For example, from 0 to 255 each step is 10.2. If the target
    // already equals the current alpha, the step is 0 and the first step ends the fade before the
    // timer ever starts.
    fadeStep_ = std::fabs((double(DAlpha) - double(fCurAlpha)) / 25.0);
    fadeCur_ = fCurAlpha;
    fadeUp_ = fadeCur_ < DAlpha;
    fadeBlend_ = fCurAlpha;
    fadeClock_.start();
    fadeSteps_ = 0;
    fadeStep();
    if (fadeBusy) fadeTimer_.start();
}

void TLayeredWindow::FadeCatchUp() {
    if (!fadeBusy) return;
    // After 130 ms, 130/20 + 1 = 7 steps are due. qMax guards against a zero interval.
    const qint64 due = fadeClock_.elapsed() / qMax(1, fadeTimer_.interval()) + 1;
    while (fadeBusy && fadeSteps_ < due)
        fadeStep();
    // repaint, not update: the caller holds the thread, so a queued paint would not run.
    fForm->repaint();
}

void TLayeredWindow::fadeStep() {
    ++fadeSteps_;
    // Same order as the classic fade loop: test against the (re-read) target, show, advance.
    const bool more = fadeUp_ ? fadeCur_ < DAlpha : fadeCur_ > DAlpha;
    if (!more) {
        fadeTimer_.stop();
        fadeBusy = false;
        return;
    }
    showAlpha(fadeBlend_);
    fadeCur_ += fadeUp_ ? fadeStep_ : -fadeStep_;
    // Rounds to the nearest whole number, halves to the even one.
    fadeBlend_ = int(std::nearbyint(std::clamp(fadeCur_, 0.0, 255.0)));
}

bool TLayeredWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fForm && event->type() == QEvent::Paint && !fBitmap.isNull()) {
        QPainter p(fForm);
        // Source mode replaces the pixels, alpha included, instead of blending them over what was
        // there. Returning true keeps the form's own painting from running.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, fBitmap);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
