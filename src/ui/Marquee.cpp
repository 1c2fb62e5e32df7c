#include "ui/Marquee.h"

#include <QEvent>
#include <QPainter>

namespace {

// The first character of a text (a surrogate pair counts as one).
qsizetype firstCharLength(const QString& s) {
    if (s.size() >= 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate()) return 2;
    return s.isEmpty() ? 0 : 1;
}

} // namespace

// ---- The animation ----

MarqueeAnimator::MarqueeAnimator(WidthFn width)
    : width_(std::move(width)) {}

MarqueeFrame MarqueeAnimator::still(const QString& text) { return {MarqueeFrame::Centred, text, 0}; }

MarqueeFrame MarqueeAnimator::step(bool restart, TScrollStyle style, const QString& text, int amount, int clientWidth) {
    switch (style) {
    case ssBlink: return blink(restart, text);
    case ssBounce: return bounce(restart, text, amount, clientWidth);
    case ssScroll:
    default: return scroll(restart, text, amount, clientWidth);
    }
}

MarqueeFrame MarqueeAnimator::scroll(bool restart, const QString& text, int amount, int clientWidth) {
    if (restart) {
        buffer_.clear();
        offset_ = 0;
    }
    // A text without width would never fill the control: there is nothing to scroll.
    if (text.isEmpty() || width_(text) <= 0) {
        buffer_.clear();
        return {};
    }
    // The copies joined end to end fill the control. Each copy adds width, so this ends; the
    // bound only guards against a width function that adds nothing for a repeat.
    for (int copies = 0; width_(buffer_) < clientWidth && copies <= clientWidth; ++copies) buffer_ += text;
    offset_ += amount;
    // Characters that have left at the left edge move to the end of the buffer, so the loop
    // runs on without a gap.
    // A step wider than a character turns as many as have gone; characters without width
    // cannot keep it turning (the text as a whole has width).
    for (qsizetype zeroRun = 0; zeroRun < buffer_.size();) {
        const qsizetype n = firstCharLength(buffer_);
        const int w = width_(buffer_.left(n));
        if (n == 0 || offset_ <= clientWidth + w) break;
        offset_ -= w;
        buffer_ = buffer_.mid(n) + buffer_.left(n);
        zeroRun = w > 0 ? 0 : zeroRun + 1;
    }
    if (buffer_.isEmpty()) return {};
    return {MarqueeFrame::At, buffer_, clientWidth - offset_};
}

MarqueeFrame MarqueeAnimator::blink(bool restart, const QString& text) {
    if (restart) blinkOn_ = true;
    const MarqueeFrame f = blinkOn_ ? still(text) : MarqueeFrame{};
    blinkOn_ = !blinkOn_;
    return f;
}

MarqueeFrame MarqueeAnimator::bounce(bool restart, const QString& text, int amount, int clientWidth) {
    if (restart) {
        bounceOffset_ = 0;
        movingLeft_ = false;
    }
    const MarqueeFrame f{MarqueeFrame::At, text, bounceOffset_};
    if (movingLeft_) {
        bounceOffset_ -= amount;
        if (bounceOffset_ < 1) movingLeft_ = false;
    } else {
        bounceOffset_ += amount;
        if (width_(text) + bounceOffset_ >= clientWidth) movingLeft_ = true;
    }
    return f;
}

// ---- The control ----

TMarquee::TMarquee(QWidget* parent)
    : QWidget(parent)
    , FTimer(new QTimer(this))
    , animator_([this](const QString& s) { return fontMetrics().horizontalAdvance(s); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(217, 21);
    setContentsMargins(1, 1, 1, 1);
    FTimer->setInterval(FScrollDelay);
    connect(FTimer, &QTimer::timeout, this, [this] { Step(false); });
}

void TMarquee::updateTimer() {
    // A delay of 0 stops the animation (it never means "as fast as possible").
    if (animating() && FScrollDelay > 0)
        FTimer->start(FScrollDelay);
    else
        FTimer->stop();
}

void TMarquee::restartOrRepaint() {
    if (animating())
        Step(true);
    else
        update();
}

void TMarquee::SetActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    if (animating()) Step(true);
    updateTimer();
    update();
}

void TMarquee::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    const int m = value == bsSingle ? 1 : 0;
    setContentsMargins(m, m, m, m);
    restartOrRepaint();
}

void TMarquee::SetScrollDelay(int value) {
    if (value == FScrollDelay) return;
    FScrollDelay = value;
    updateTimer();
}

void TMarquee::SetScrollStyle(TScrollStyle value) {
    if (value == FScrollStyle) return;
    FScrollStyle = value;
    restartOrRepaint();
}

void TMarquee::SetScrollText(const QString& value) {
    if (value == FScrollText) return;
    FScrollText = value;
    restartOrRepaint();
}

void TMarquee::SetColor(const QColor& c) {
    color_ = c;
    update();
}

void TMarquee::Step(bool restart) {
    if (!restart && !isVisible()) return;
    frame_ = animator_.step(restart, FScrollStyle, FScrollText, FScrollAmount, contentsRect().width());
    update();
}

void TMarquee::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    if (FBorderStyle == bsSingle) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect client = contentsRect();
    p.setClipRect(client);
    p.setPen(palette().color(QPalette::WindowText));
    const MarqueeFrame f = animating() ? frame_ : MarqueeAnimator::still(FScrollText);
    switch (f.kind) {
    case MarqueeFrame::Blank: break;
    case MarqueeFrame::Centred: p.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, f.text); break;
    case MarqueeFrame::At: {
        const QRect r(client.x() + f.x, client.y(), client.right() - (client.x() + f.x) + 1, client.height());
        p.drawText(QRect(r.x(), r.y(), qMax(r.width(), fontMetrics().horizontalAdvance(f.text)), r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, f.text);
        break;
    }
    }
}

void TMarquee::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        updateTimer();
        update();
    } else if (e->type() == QEvent::FontChange) {
        restartOrRepaint();
    }
}

void TMarquee::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    restartOrRepaint();
}

void TMarquee::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    restartOrRepaint();
}
