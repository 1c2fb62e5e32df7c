#pragma once
// TEnhRombButtons: a square control with four rhombus-shaped buttons (Up, Left, Down, Right)
// laid out like the points of a diamond, each with a triangular arrow. It takes the focus,
// answers the arrow keys and draws its own bevels. A click comes once, when the mouse button or
// the arrow key is released.
#include <QColor>
#include <QWidget>

#include <array>

enum TEnhRombButtonPressed { erbNone = 0, erbUp = 1, erbLeft = 2, erbDown = 3, erbRight = 4 };
enum TRombButtons { rbUp = 0, rbLeft = 1, rbDown = 2, rbRight = 3 };
// A set of TRombButtons: bit k for ordinal k.
using TButtonSet = quint8;
inline constexpr TButtonSet AllRombButtons = 0x0F;
inline constexpr TButtonSet rombBit(TRombButtons b) {
    return TButtonSet(1u << b);
}

// Which button a press at (X, Y) of a W x H control with button space `s` hits. The two
// diagonals (with a gap of 2s either side of the main one) and the points outside the four
// rhombi hit nothing.
TEnhRombButtonPressed RombButtonAt(int W, int H, int s, int X, int Y);

class TEnhRombButtons : public QWidget {
    Q_OBJECT
public:
    explicit TEnhRombButtons(QWidget* parent = nullptr);

    QColor ButtonUpColor() const { return FUpColor; }
    void SetButtonUpColor(const QColor& c);
    QColor ButtonDownColor() const { return FDownColor; }
    void SetButtonDownColor(const QColor& c);
    bool DrawContur() const { return FDrawContur; }
    void SetDrawContur(bool v);
    int ButtonSpace() const { return FButtonSpace; }
    // Lowered to width / 6 when above it; a result below 2 becomes 1.
    void SetButtonSpace(int v);
    bool FullPression() const { return FFullPression; }
    void SetFullPression(bool v);
    bool WithArrows() const { return FWithArrows; }
    void SetWithArrows(bool v);
    bool SignalFocus() const { return FSignalFocus; }
    void SetSignalFocus(bool v) {
        FSignalFocus = v;
        update();
    }
    TButtonSet EnabledButtons() const { return FEnabledButtons; }
    void SetEnabledButtons(TButtonSet v);
    // The pressed button; setting it draws it pressed without firing any event.
    TEnhRombButtonPressed ButtonDown() const { return TEnhRombButtonPressed(Btn); }
    void SetButtonDown(TEnhRombButtonPressed v);
    // Whether a button is drawn pressed at the moment (a disabled button is never drawn pressed).
    bool ButtonDrawnPressed(TEnhRombButtonPressed b) const { return b != erbNone && drawnPressed_ == b; }

signals:
    void OnLeftClick();
    void OnRightClick();
    void OnUpClick();
    void OnDownClick();
    void OnLeftMouseDown();
    void OnRightMouseDown();
    void OnUpMouseDown();
    void OnDownMouseDown();
    void OnLeftMouseUp();
    void OnRightMouseUp();
    void OnUpMouseUp();
    void OnDownMouseUp();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool isEnabledButton(int b) const { return b != erbNone && (FEnabledButtons & (1u << (b - 1))); }
    void computeGeometry();
    void drawButton(class QPainter& g, int b, bool pressed);
    void drawArrow(QPainter& g, int b, const QColor& c, int d, bool bevel);
    void fireClick(int b);
    void fireMouseDown(int b);
    void fireMouseUp(int b);

    QColor FUpColor = Qt::black;
    QColor FDownColor = QColor(255, 0, 0);
    bool FDrawContur = true;
    int FButtonSpace = 1;
    bool FFullPression = true;
    bool FWithArrows = true;
    bool FSignalFocus = false;
    TButtonSet FEnabledButtons = AllRombButtons;
    int Btn = erbNone;
    int LastKey = 0;
    int BtnHalfW = 0, BtnHalfH = 0;
    std::array<int, 5> OffSetX{}, OffSetY{}; // indexed by TEnhRombButtonPressed (slot 0 unused)
    int drawnPressed_ = erbNone;
};
