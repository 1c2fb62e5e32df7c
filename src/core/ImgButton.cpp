/*
 * Turns a QLabel into a button that shows one of five stored pictures, chosen by enabled state,
 * hover, press and the `FIsDown` selected flag. Mouse handlers swap the shown picture and emit
 * their signals, and all of them do nothing while the widget is disabled. `BStatus` records which
 * of normal, hover or down is showing, so a handler re-sets the picture only when that state
 * changes. `clicked` needs a left press and a left release over the widget.
 */
#include "core/ImgButton.h"

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QMouseEvent>

TNImgButton::TNImgButton(QWidget* parent) : QLabel(parent) {
    // Starts at 24×24; a null picture never resizes it.
    resize(24, 24);
}

void TNImgButton::showPicture(const QPixmap& p) {
    setPixmap(p);
    if (!p.isNull()) resize(p.size()); // sizes itself to its picture
}

void TNImgButton::SetPictureNormal(const QPixmap& p) {
    NormalSet = true;
    nNormal = p;
    showPicture(p);
}
void TNImgButton::SetPictureHover(const QPixmap& p) { HoverSet = true; nHover = p; }
void TNImgButton::SetPictureDown(const QPixmap& p) { DownSet = true; nDown = p; }
void TNImgButton::SetPictureDisabled(const QPixmap& p) { DisableSet = true; nDisabled = p; }
void TNImgButton::SetPictureSelected(const QPixmap& p) { SelectedSet = true; nSelected = p; }

void TNImgButton::SetIsDown(bool value) {
    FIsDown = value;
    showPicture(value ? nSelected : nNormal);
}

void TNImgButton::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        showPicture(isEnabled() ? nNormal : nDisabled);
        // The disabled or normal picture is shown whatever `FIsDown` says, and the reset status
        // lets the next enter show hover again.
        BStatus = sNormal;
    }
}

void TNImgButton::enterEvent(QEnterEvent* e) {
    if (!isEnabled()) return;
    QLabel::enterEvent(e);
    if (BStatus != sHover) {
        showPicture(nHover);
        BStatus = sHover;
    }
    emit OnMouseEnter(this);
}

void TNImgButton::leaveEvent(QEvent* e) {
    if (!isEnabled()) return;
    QLabel::leaveEvent(e);
    if (BStatus != sNormal) {
        // A selected button goes back to its selected picture, not the normal one.
        showPicture(FIsDown ? nSelected : nNormal);
        BStatus = sNormal;
    }
    emit OnMouseLeave(this);
}

void TNImgButton::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    // Only a left press arms a click. Pressing, dragging out and releasing at (30, 5) on a 24-wide
    // button gives no click.
    pressedInside_ = e->button() == Qt::LeftButton;
    emit OnMouseDown(e->button());
    if (BStatus != sDown) {
        showPicture(nDown);
        BStatus = sDown;
    }
}

void TNImgButton::mouseReleaseEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    const bool click = pressedInside_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressedInside_ = false;
    emit OnMouseUp(e->button());
    if (BStatus != sHover) {
        // Hover is shown after any release, even one outside the widget.
        showPicture(nHover);
        BStatus = sHover;
    }
    if (click) emit clicked();
}

QPixmap DefaultButtonTile(const QColor& fill, const QString& sign, int width) {
    QPixmap p(width, 40);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(fill.darker(130));
    g.setBrush(fill);
    // The half-pixel inset keeps the one-pixel outline inside the 40-pixel tile.
    g.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 39), 6, 6);
    g.setPen(Qt::white);
    QFont f = g.font();
    // "OK" (2 characters) is drawn at 15 pixels, "Close" at 13.
    f.setPixelSize(sign.size() > 2 ? 13 : 15); // a word is set smaller than a sign
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 0, width, 40), Qt::AlignCenter, sign);
    return p;
}
