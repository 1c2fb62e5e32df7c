/*
 * Turns a window's flags on or off in place. TTopMostWindow stores the wanted on-top state and
 * applies it through SetWindowFlagShown, between its before and after callbacks.
 */
#include "core/TopWnd.h"

void SetWindowFlagShown(QWidget* window, Qt::WindowType flag, bool on) {
    // A null window, or a flag already in the wanted state, returns at once, so an unchanged
    // window is never hidden and shown again.
    if (!window || window->windowFlags().testFlag(flag) == on) return;
    const bool shown = window->isVisible();
    // The geometry is taken before setWindowFlag, so the window is shown again where it was.
    const QRect geometry = window->geometry();
    window->setWindowFlag(flag, on);
    if (shown) {
        window->setGeometry(geometry);
        window->show();
    }
}

TTopMostWindow::TTopMostWindow(QWidget* owner) : QObject(owner), FHWindow(owner) {
    setObjectName(QStringLiteral("TopMostWindow1"));
}

void TTopMostWindow::SetAlwaysOnTop(bool value) {
    if (value == FAlwaysOnTop) return;
    if (OnBeforeChange) OnBeforeChange(this);
    FAlwaysOnTop = value;
    ApplyTopMost();
    if (OnAfterChange) OnAfterChange(this);
}

void TTopMostWindow::ApplyTopMost() { SetWindowFlagShown(FHWindow, Qt::WindowStaysOnTopHint, FAlwaysOnTop); }
