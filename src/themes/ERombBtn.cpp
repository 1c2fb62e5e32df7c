/*
 * Lays out, draws and drives the diamond of four buttons. RombButtonAt maps a point to a button
 * from the diamond's geometry. computeGeometry, rerun on every paint, gives each rhombus its
 * offsets and half sizes, which drawButton and drawArrow use. Btn holds the button being pressed,
 * by mouse or key, until that press is released. drawnPressed_ holds the button drawn sunken, and
 * LastKey the arrow key that made the press. The release of that same press fires the click, and
 * losing focus clears all three.
 */
#include "themes/ERombBtn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cstdlib>

// Example: with W = H = 200 and s = 2, hw is 48. (100, 20) has D = 0, misses both diagonal tests
// and has Y < 100, so it gives erbUp. (20, 100) has D = 80 and lies between 20 and 180, with 80 <
// 100 < 120 and X < 100, so it gives erbLeft.
TEnhRombButtonPressed RombButtonAt(int W, int H, int s, int X, int Y) {
    const int hw = W / 4 - s;
    const int D = std::abs(W / 2 - X);
    if (Y == X) return erbNone;
    if (W / 2 + 2 * hw - X < Y && Y < 3 * (W / 2) - 2 * hw - X) return erbNone; // the rising diagonal
    if (X - 2 * s < Y && Y < X + 2 * s) return erbNone;                         // the falling diagonal
    if (Y < H / 2 - D) return D < Y ? erbUp : erbNone;
    if (H / 2 - D < Y && Y < H / 2 + D) {
        if (D < Y && Y < H - D) return X < W / 2 ? erbLeft : erbRight;
        return erbNone;
    }
    return Y < H - D ? erbDown : erbNone;
}

// Square from the start; resizeEvent keeps it square.
TEnhRombButtons::TEnhRombButtons(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    resize(200, 200);
}

void TEnhRombButtons::SetButtonUpColor(const QColor& c) {
    FUpColor = c;
    update();
}

void TEnhRombButtons::SetButtonDownColor(const QColor& c) {
    FDownColor = c;
    update();
}

void TEnhRombButtons::SetDrawContur(bool v) {
    if (v == FDrawContur) return;
    FDrawContur = v;
    update();
}

void TEnhRombButtons::SetFullPression(bool v) {
    if (v == FFullPression) return;
    FFullPression = v;
    update();
}

void TEnhRombButtons::SetWithArrows(bool v) {
    if (v == FWithArrows) return;
    FWithArrows = v;
    update();
}

void TEnhRombButtons::SetButtonSpace(int v) {
    if (v == FButtonSpace) return;
    if (v > width() / 6) v = width() / 6;
    if (v < 2) v = 1;
    FButtonSpace = v;
    update();
}

// Only the low four bits are kept. Button b is enabled by bit b - 1, so erbUp uses bit 0 (rbUp)
// and erbRight uses bit 3 (rbRight).
void TEnhRombButtons::SetEnabledButtons(TButtonSet v) {
    FEnabledButtons = v & AllRombButtons;
    if (drawnPressed_ == erbUp) drawnPressed_ = erbNone;
    update();
}

// Btn is set as well, so mouse and key presses are ignored until a release or a loss of focus
// clears it.
void TEnhRombButtons::SetButtonDown(TEnhRombButtonPressed v) {
    Btn = v;
    drawnPressed_ = v;
    update();
}

void TEnhRombButtons::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A height that differs from the width is replaced by the width, which brings a further resize
    // event. The space is then held between 2 and width / 6.
    if (height() != width()) resize(width(), width());
    if (FButtonSpace > width() / 6) FButtonSpace = width() / 6;
    if (FButtonSpace < 2) FButtonSpace = 2;
}

// Example: W = H = 200 and s = 2 give half sizes of 48. Up starts at (50, 0), Left at (0, 50),
// Down at (50, 100) and Right at (100, 50). Each rhombus spans 96 pixels from its offset.
void TEnhRombButtons::computeGeometry() {
    const int W = width(), H = height(), s = FButtonSpace;
    BtnHalfW = W / 4 - s;
    BtnHalfH = H / 4 - s;
    OffSetX[erbUp] = W / 4 + s - 2;
    OffSetY[erbUp] = 0;
    OffSetX[erbLeft] = 0;
    OffSetY[erbLeft] = H / 4 + s - 2;
    OffSetX[erbDown] = W / 4 + s - 2;
    OffSetY[erbDown] = H / 2 + 2 * (s - 2);
    OffSetX[erbRight] = W / 2 + 2 * (s - 2);
    OffSetY[erbRight] = H / 4 + s - 2;
}

// The base B–C runs through the rhombus centre, and the tip A lies halfway from the centre towards
// the button's outer point. `d` shifts the whole triangle d pixels to the right. The bevel draws
// A–B dark and the other two edges white.
void TEnhRombButtons::drawArrow(QPainter& g, int b, const QColor& c, int d, bool bevel) {
    const int OX = OffSetX[size_t(b)], OY = OffSetY[size_t(b)], hw = BtnHalfW, hh = BtnHalfH;
    QPoint A, B, C;
    if (b == erbUp || b == erbDown) {
        const int cx = OX + hw + d;
        const int k = cx / 8;
        A = b == erbUp ? QPoint(cx, OY + hh / 2) : QPoint(cx, OY + 3 * (hh / 2));
        B = QPoint(cx - k, OY + hh);
        C = QPoint(cx + k, OY + hh);
    } else {
        const int cy = OY + hh;
        const int k = cy / 8;
        A = b == erbLeft ? QPoint(OX + hw / 2 + d, cy) : QPoint(OX + 3 * (hw / 2) + d, cy);
        B = QPoint(OX + hw + d, cy - k);
        C = QPoint(OX + hw + d, cy + k);
    }
    g.setPen(QPen(c, 1));
    g.setBrush(c);
    g.drawPolygon(QPolygon({A, B, C}));
    if (bevel) {
        g.setPen(QPen(palette().color(QPalette::Dark), 1));
        g.drawLine(A, B);
        g.setPen(QPen(Qt::white, 1));
        g.drawLine(B, C);
        g.drawLine(C, A);
    }
    g.setBrush(Qt::NoBrush);
}

// A pressed button first covers its arrow in the face colour, then draws the arrow in FDownColor
// one pixel to the right. An unpressed disabled button draws its arrow in the face colour. The
// bevel is light on the upper-left edges and dark on the lower-right; pressing swaps the two and
// thins the pen to 1 unless FFullPression is set.
void TEnhRombButtons::drawButton(QPainter& g, int b, bool pressed) {
    const int OX = OffSetX[size_t(b)], OY = OffSetY[size_t(b)], hw = BtnHalfW, hh = BtnHalfH;
    const QPoint top(OX + hw, OY), left(OX, OY + hh), bottom(OX + hw, OY + 2 * hh),
        right(OX + 2 * hw, OY + hh);
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    if (FWithArrows) {
        if (pressed) {
            drawArrow(g, b, face, 0, false);
            drawArrow(g, b, FDownColor, 1, true);
        } else {
            drawArrow(g, b, isEnabledButton(b) ? FUpColor : face, 0, true);
        }
    }
    const int pen = pressed && !FFullPression ? 1 : 2;
    g.setPen(QPen(pressed ? shadow : light, pen));
    g.drawPolyline(QPolygon({top, left, bottom}));
    g.setPen(QPen(pressed ? light : shadow, pen));
    g.drawPolyline(QPolygon({top, right, bottom}));
    if (FDrawContur) {
        g.setPen(QPen(Qt::black, 1));
        g.drawPolygon(QPolygon({QPoint(OX + hw, OY - 1), QPoint(OX - 1, OY + hh),
                                QPoint(OX + hw, OY + 2 * hh + 1), QPoint(OX + 2 * hw + 1, OY + hh)}));
    }
}

// Geometry is recomputed here, so a new size or button space takes effect on the next paint.
void TEnhRombButtons::paintEvent(QPaintEvent*) {
    QPainter g(this);
    computeGeometry();
    for (int b : {erbUp, erbLeft, erbDown, erbRight})
        drawButton(g, b, drawnPressed_ == b);
    // Without focus, the frame is drawn in the button colour, which paints over the earlier black
    // one.
    if (FSignalFocus) {
        g.setPen(QPen(hasFocus() ? QColor(Qt::black) : palette().color(QPalette::Button), 1));
        g.drawPolygon(QPolygon({QPoint(0, 0), QPoint(width() - 3, 0), QPoint(width() - 3, height() - 3),
                                QPoint(0, height() - 3)}));
    }
}

void TEnhRombButtons::fireClick(int b) {
    switch (b) {
    case erbUp:
        emit OnUpClick();
        break;
    case erbLeft:
        emit OnLeftClick();
        break;
    case erbDown:
        emit OnDownClick();
        break;
    case erbRight:
        emit OnRightClick();
        break;
    default:
        break;
    }
}

void TEnhRombButtons::fireMouseDown(int b) {
    switch (b) {
    case erbUp:
        emit OnUpMouseDown();
        break;
    case erbLeft:
        emit OnLeftMouseDown();
        break;
    case erbDown:
        emit OnDownMouseDown();
        break;
    case erbRight:
        emit OnRightMouseDown();
        break;
    default:
        break;
    }
}

void TEnhRombButtons::fireMouseUp(int b) {
    switch (b) {
    case erbUp:
        emit OnUpMouseUp();
        break;
    case erbLeft:
        emit OnLeftMouseUp();
        break;
    case erbDown:
        emit OnDownMouseUp();
        break;
    case erbRight:
        emit OnRightMouseUp();
        break;
    default:
        break;
    }
}

// Focus is taken even when the press hits nothing. Btn is set for disabled buttons too, so their
// MouseDown signal still fires and their release ends the press, but only enabled buttons are
// drawn pressed.
void TEnhRombButtons::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    if (Btn != erbNone) return;
    const QPoint p = e->position().toPoint();
    const int b = RombButtonAt(width(), height(), FButtonSpace, p.x(), p.y());
    if (b == erbNone) return;
    Btn = b;
    if (isEnabledButton(b)) {
        drawnPressed_ = b;
        update();
    }
    fireMouseDown(b);
}

// An enabled button fires Click before MouseUp. Btn is cleared only after the base handler has
// run.
void TEnhRombButtons::mouseReleaseEvent(QMouseEvent* e) {
    const int b = Btn;
    if (b != erbNone) {
        drawnPressed_ = erbNone;
        update();
        if (isEnabledButton(b)) {
            fireClick(b);
            fireMouseUp(b);
        }
    }
    QWidget::mouseReleaseEvent(e);
    Btn = erbNone;
}

void TEnhRombButtons::keyPressEvent(QKeyEvent* e) {
    if (Btn != erbNone) { // a held key repeats nothing
        e->accept();
        return;
    }
    int b = erbNone;
    switch (e->key()) {
    case Qt::Key_Left:
        b = erbLeft;
        break;
    case Qt::Key_Up:
        b = erbUp;
        break;
    case Qt::Key_Right:
        b = erbRight;
        break;
    case Qt::Key_Down:
        b = erbDown;
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    if (!isEnabledButton(b)) return; // swallowed
    // Only the release of this same key ends the press; see keyReleaseEvent.
    Btn = b;
    LastKey = e->key();
    drawnPressed_ = b;
    update();
}

void TEnhRombButtons::keyReleaseEvent(QKeyEvent* e) {
    // Qt reports a held key as release/press pairs; only the real release clicks.
    if (!e->isAutoRepeat() && LastKey != 0 && e->key() == LastKey) {
        const int b = Btn;
        LastKey = 0; // a later release of the same key (the button since disabled) clicks nothing
        drawnPressed_ = erbNone;
        update();
        Btn = erbNone;
        fireClick(b);
        e->accept();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TEnhRombButtons::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void TEnhRombButtons::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // A press whose release goes elsewhere (focus taken by a dialog, another window) must not
    // leave the control stuck pressed, ignoring every later press.
    Btn = erbNone;
    LastKey = 0;
    drawnPressed_ = erbNone;
    update();
}
