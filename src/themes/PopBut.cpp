/*
 * Draws a button whose face carries a caption and a down arrow. A left press, the Space key or the
 * caption's mnemonic opens FPopupMenu just below the button. All three paths run through leftDown,
 * which emits MenuOpening and keeps the face pressed while the menu's modal exec runs. SetCaption
 * also regrabs the mnemonic shortcut.
 */
#include "themes/PopBut.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

TPopupButton::TPopupButton(QWidget* parent) : QWidget(parent) {
    resize(120, 23);
    setFocusPolicy(Qt::StrongFocus);
}

void TPopupButton::SetCaption(const QString& caption) {
    caption_ = caption;
    updateShortcut();
    updateGeometry();
    update();
}

void TPopupButton::updateShortcut() {
    // The previous grab is released first, so only one mnemonic is ever active, and a caption
    // without an ampersand grabs none. For "&Themes" the sequence is Alt+T on most platforms.
    if (shortcutId_ != 0) releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
    if (!mnemonic.isEmpty()) shortcutId_ = grabShortcut(mnemonic);
}

bool TPopupButton::event(QEvent* e) {
    // Only this button's own grab is handled here; that shortcut is consumed even when the button
    // is disabled or hidden.
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_) {
        // The caption's accelerator: focus, then the menu as a left press would open it.
        if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) {
            setFocus(Qt::ShortcutFocusReason);
            if (FPopupMenu) leftDown();
        }
        return true;
    }
    return QWidget::event(e);
}

void TPopupButton::leftDown() {
    MDown_ = true;
    repaint();
    const QPoint at = mapToGlobal(QPoint(0, 0)) + QPoint(0, height());
    if (FPopupMenu) {
        QPointer<TPopupButton> self(this);
        // Emitted before exec, so a listener can fill or adjust the menu for this position.
        emit MenuOpening(at);
        // exec blocks in a nested event loop until the menu closes. MDown_ stays set meanwhile, so
        // any repaint shows the button pressed.
        FPopupMenu->exec(at);
        if (!self) return; // the button went while its menu was open
    }
    MDown_ = false;
    repaint();
}

void TPopupButton::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    emit OnMouseDown(e->button());
    if (e->button() == Qt::LeftButton) leftDown();
}

void TPopupButton::mouseReleaseEvent(QMouseEvent* e) {
    // OnClick needs the release to land inside the button: pressing and then dragging off cancels
    // it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        emit OnClick();
        MDown_ = false;
        if (isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    }
    QWidget::mouseReleaseEvent(e);
}

void TPopupButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        e->accept();
        leftDown();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TPopupButton::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void TPopupButton::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void TPopupButton::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
}

QSize TPopupButton::sizeHint() const {
    // The caption starts 6 pixels in and leaves 26 for the arrow (see paintEvent); pressed, it
    // moves a pixel. Above and below it the frame and the focus mark.
    const QFontMetrics fm(font());
    const int text = fm.size(Qt::TextShowMnemonic, caption_).width();
    // For a caption 60 pixels wide the hint is 6 + 60 + 1 + 26 = 93 wide. The height is at least
    // 23 and grows only for fonts taller than 15 pixels.
    return QSize(6 + text + 1 + 26, std::max(23, fm.height() + 8));
}

void TPopupButton::paintEvent(QPaintEvent*) {
    QPainter g(this);
    const int W = width(), H = height();
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light),
                 midlight = pal.color(QPalette::Midlight), shadow = pal.color(QPalette::Dark);
    // Black goes down first: the pressed and focused faces are inset a pixel, so the uncovered rim
    // stays as a black outline. The plain face leaves its right and bottom edges black.
    g.fillRect(rect(), Qt::black);
    const bool focused = hasFocus();
    QRect focusRect;
    // There are three faces: pressed is flat with a dark outline, focused is a raised bevel inside
    // a black rim, and otherwise a raised bevel reaches the top-left edge.
    if (MDown_) {
        g.fillRect(QRect(QPoint(1, 1), QPoint(W - 2, H - 2)), face);
        g.setPen(shadow);
        g.drawRect(QRect(QPoint(1, 1), QPoint(W - 2, H - 2)));
        focusRect = QRect(QPoint(4, 4), QPoint(W - 5, H - 5));
    } else if (focused) {
        g.fillRect(QRect(QPoint(1, 1), QPoint(W - 3, H - 3)), face);
        g.setPen(light);
        g.drawLine(1, 1, 1, H - 2);
        g.drawLine(1, 1, W - 2, 1);
        g.setPen(midlight);
        g.drawLine(2, 2, 2, H - 2);
        g.drawLine(2, 2, W - 2, 2);
        g.setPen(shadow);
        g.drawLine(2, H - 3, W - 3, H - 3);
        g.drawLine(W - 3, H - 3, W - 3, 1);
        focusRect = QRect(QPoint(4, 4), QPoint(W - 5, H - 5));
    } else {
        g.fillRect(QRect(QPoint(0, 0), QPoint(W - 2, H - 2)), face);
        g.setPen(light);
        g.drawLine(0, 0, 0, H - 1);
        g.drawLine(0, 0, W - 1, 0);
        g.setPen(midlight);
        g.drawLine(1, 1, 1, H - 2);
        g.drawLine(1, 1, W - 2, 1);
        g.setPen(shadow);
        g.drawLine(1, H - 2, W - 1, H - 2);
        g.drawLine(W - 2, 1, W - 2, H - 2);
    }
    if (focusRect.isValid()) {
        QStyleOptionFocusRect fo;
        fo.initFrom(this);
        fo.rect = focusRect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fo, &g, this);
    }

    // Caption and arrow; pressed moves both one pixel right and down, disabled engraves them.
    const int shift = MDown_ ? 1 : 0;
    const QFontMetrics fm(font());
    const int textTop = (H - fm.height()) / 2 - 1 + shift;
    const QRect textRect(6 + shift, textTop, W - 26, fm.height());
    const int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
    // The 12 x 10 arrow sits 20 pixels from the right edge and is centred vertically: at height 23
    // its top is at 6.
    const QRect arrowRect(W - 20 + shift, (H - 10) / 2 + shift, 12, 10);
    QStyleOption ao;
    ao.initFrom(this);
    if (isEnabled()) {
        g.setPen(pal.color(QPalette::ButtonText));
        g.drawText(textRect, textFlags, caption_);
        ao.rect = arrowRect;
        ao.palette.setColor(QPalette::ButtonText, pal.color(QPalette::ButtonText));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &ao, &g, this);
    } else {
        // Engraved look: a light copy of the caption one pixel down and right, with the disabled
        // text colour drawn over it.
        g.setPen(light);
        g.drawText(textRect.translated(1, 1), textFlags, caption_);
        g.setPen(pal.color(QPalette::Disabled, QPalette::Text));
        g.drawText(textRect, textFlags, caption_);
        ao.rect = arrowRect;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &ao, &g, this);
    }
}
