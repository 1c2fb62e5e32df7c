/*
 * Puts its owner window into the always-on-top band from the moment it is created, because
 * FTopMost starts true and the constructor applies it. SetTopMost ignores an unchanged value.
 */
#include "core/TopMost.h"

#include "core/TopWnd.h"

TTopMost::TTopMost(QWidget* owner) : QObject(owner), OwnerHandle(owner) { apply(); }

void TTopMost::SetTopMost(bool value) {
    if (value == FTopMost) return;
    FTopMost = value;
    apply();
}

void TTopMost::apply() { SetWindowFlagShown(OwnerHandle, Qt::WindowStaysOnTopHint, FTopMost); }
