#pragma once
// TMarquee: a small control that shows one text scrolling from right to left in an endless
// loop, blinking, or bouncing between its left and right edges, driven by its own timer. The
// animation itself is MarqueeAnimator, which knows no widget: it takes the text's width from a
// function it is given and answers what one step shows.
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

enum TScrollStyle { ssScroll, ssBlink, ssBounce };

// What one step shows: nothing, `text` starting at `x` (vertically centred), or `text` centred.
struct MarqueeFrame {
    enum Kind { Blank, At, Centred };
    Kind kind = Blank;
    QString text;
    int x = 0;
    bool operator==(const MarqueeFrame&) const = default;
};

class MarqueeAnimator {
public:
    using WidthFn = std::function<int(const QString&)>;
    explicit MarqueeAnimator(WidthFn width);

    // One step of `style` over `text` in a control `clientWidth` pixels wide; `restart` starts
    // the style's animation from its beginning.
    MarqueeFrame step(bool restart, TScrollStyle style, const QString& text, int amount, int clientWidth);
    // The still picture of an inactive control: the text centred.
    static MarqueeFrame still(const QString& text);

    // The scroll state (for tests and painting).
    const QString& buffer() const { return buffer_; }
    int offset() const { return offset_; }
    bool movingLeft() const { return movingLeft_; }

private:
    MarqueeFrame scroll(bool restart, const QString& text, int amount, int clientWidth);
    MarqueeFrame blink(bool restart, const QString& text);
    MarqueeFrame bounce(bool restart, const QString& text, int amount, int clientWidth);

    WidthFn width_;
    QString buffer_;
    int offset_ = 0;
    bool blinkOn_ = true;
    int bounceOffset_ = 0;
    bool movingLeft_ = false;
};

class TMarquee : public QWidget {
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle };

    explicit TMarquee(QWidget* parent = nullptr);

    bool Active() const { return FActive; }
    void SetActive(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int ScrollAmount() const { return FScrollAmount; }
    void SetScrollAmount(int value) { FScrollAmount = value; }
    // Milliseconds between steps; 0 stops the animation.
    int ScrollDelay() const { return FScrollDelay; }
    void SetScrollDelay(int value);
    TScrollStyle ScrollStyle() const { return FScrollStyle; }
    void SetScrollStyle(TScrollStyle value);
    QString ScrollText() const { return FScrollText; }
    void SetScrollText(const QString& value);
    // The background colour.
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);

    // What the control shows now.
    const MarqueeFrame& Frame() const { return frame_; }
    QTimer* Timer() const { return FTimer; }

    // One animation step (skipped while hidden unless it restarts).
    void Step(bool restart);

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool animating() const { return FActive && isEnabled(); }
    void restartOrRepaint();
    void updateTimer();

    bool FActive = false;
    TBorderStyle FBorderStyle = bsSingle;
    int FScrollAmount = 2;
    int FScrollDelay = 1;
    TScrollStyle FScrollStyle = ssScroll;
    QString FScrollText = QStringLiteral("+++ Marquee ");
    QTimer* FTimer;
    QColor color_ = Qt::white;
    MarqueeAnimator animator_;
    MarqueeFrame frame_;
};
