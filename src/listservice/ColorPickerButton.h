#pragma once
// A button with a drop-down colour chooser. The button shows its caption over a bar of the
// chosen colour and an arrow zone at its right edge; the arrow opens the pop-up: 40 named
// colours (optionally the 25 system colours), a "default" and a "custom" field, and under the
// custom field a honeycomb of mixed colours, a row of greys and an intensity slider.
//
// Colours are COLORREF values (0x00BBGGRR). The pop-up's rules — which cell a colour selects,
// the combs, the keyboard moves — are plain functions below; the widgets paint what they return.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

// Cell numbers: 0..39 the colour grid, 40..64 the system colours, and these.
inline constexpr int CellNone = -1;
inline constexpr int CellCustom = -2;
inline constexpr int CellDefault = -3;
inline constexpr int ColorGridColumns = 8;
inline constexpr int ColorGridCount = 40;
inline constexpr int SystemColorCount = 25;

// Special colour values: no colour, and the "default" colour.
inline constexpr quint32 ColorNone = 0x1FFFFFFF;
inline constexpr quint32 ColorDefault = 0x20000000;
// A system colour: this flag plus its index 0..24.
inline constexpr quint32 SystemColorFlag = 0x80000000;

struct NamedColor {
    const char* Name;
    quint32 Value;
};
extern const NamedColor ColorGrid[ColorGridCount];
// The hint of each system colour ("system color: scroll bar", ...).
extern const char* const SystemColorHints[SystemColorCount];
// The RGB value (COLORREF) of system colour `index` on this desktop.
quint32 SystemColorValue(int index);

struct TRGB {
    float Red = 1, Green = 1, Blue = 1;
};
struct TCombEntry {
    QPoint Position; // centre, in comb units relative to the honeycomb's centre (axial q, r)
    quint32 Color = 0;
};
using TCombArray = QList<TCombEntry>;

// The honeycomb: 1 + 3 x levels x (levels - 1) cells around the centre cell in `center`, the six
// outer corners magenta, red, yellow, green, cyan and blue; ring colours interpolated between the
// corners, spokes between the centre and the ring.
TCombArray BuildColorCombs(const TRGB& center, int levels = 7);
// The grey row: white, the levels 225, 210, ... 15, black.
TCombArray BuildBWCombs();
// A TRGB component 0..1 as a colour byte.
int RgbByte(float component);
// COLORREF of red, green and blue bytes.
constexpr quint32 ColorRef(int r, int g, int b) { return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16); }

// What the pop-up selects for the button's colour when it opens.
struct ColorSelection {
    int Cell = CellNone;
    int CustomIndex = 0; // k > 0: the k-th colour comb; -k: the k-th grey comb; 0 none
};
ColorSelection SelectColorCell(quint32 color, bool showSysColors, const QString& defaultText,
                               const TCombArray& colorCombs, const TCombArray& bwCombs);

// The hover after an arrow key (Qt::Key_Left/Right/Up/Down) from `hover`. The fields take part
// only when their texts are not empty; system cells only when shown.
int MoveColorHover(int hover, int key, bool hasDefault, bool hasCustom, bool showSysColors);

// "[color=#RRGGBB]" style text of a colour: its red, green and blue bytes in upper-case hex.
QString ColorRefToHexRGB(quint32 colorRef);

class TColorPickerButton;

class TColorPopup : public QWidget {
    Q_OBJECT
public:
    explicit TColorPopup(TColorPickerButton* owner);

    QString FDefaultText;
    QString FCustomText;
    bool FShowSysColors = false;
    int FSpacing = 8;
    int FBoxSize = 18;
    int FSelectedIndex = CellNone;
    int FHoverIndex = CellNone;
    int FCustomIndex = 0;
    float FCenterIntensity = 1.0f;
    TRGB FCenterColor;
    TCombArray FColorCombs;
    TCombArray FBWCombs;

    // Selects `color` as the pop-up's current choice (see SelectColorCell).
    void SelectColor(quint32 color);
    // The rectangle of a cell, empty when it is not shown.
    QRect CellRect(int cell) const;
    // The cell at a point (CellNone outside cells).
    int CellAt(const QPoint& p) const;
    // Takes a cell: grid and system cells and the custom field's comb set the button's colour,
    // the default field fires its default signal; then the pop-up closes.
    void TakeCell(int cell);
    // Sets the intensity of the honeycomb's centre (0..1) and rebuilds the colour combs.
    void SetIntensity(float intensity);
    void Relayout();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TColorPickerButton* owner_;
    bool customShown_ = false;
    QRect combRect_, bwRect_, sliderRect_;
    int combAt(const QPoint& p, bool& grey) const;
    QPoint combCentre(const TCombEntry& c) const;
};

class TColorPickerButton : public QWidget {
    Q_OBJECT
public:
    explicit TColorPickerButton(QWidget* parent = nullptr);
    ~TColorPickerButton() override;

    quint32 SelectionColor() const { return FSelectionColor; }
    // Stores a changed colour, repaints, re-selects it in the open pop-up and fires changed().
    void SetSelectionColor(quint32 color);
    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool value);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetCaption(const QString& caption);
    void SetDefaultText(const QString& text);
    void SetCustomText(const QString& text);
    void SetShowSystemColors(bool show);
    // The pop-up's spacing around its grid (a negative value becomes 0).
    void SetPopupSpacing(int spacing);
    TColorPopup* Popup() const { return FColorPopup; }

    // The look: a flat button shows its edges only while the mouse is over it (hot) or it is
    // pressed; the colour bar gets an edge of its own; the drop-down arrow its colour.
    enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };
    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);
    TIndicatorBorder IndicatorBorder() const { return FIndicatorBorder; }
    void SetIndicatorBorder(TIndicatorBorder border);
    quint32 DropDownArrowColor() const { return FDropDownArrowColor; }
    void SetDropDownArrowColor(quint32 colorRef);
    // The face shows pressed: held down with the pointer inside, or dropped down.
    bool ShowsDown() const { return (FPressed && FPressedInside) || FDroppedDown; }
    bool MouseInControl() const { return FMouseInControl; }
    // Where the colour bar lies and where the arrow's centre is.
    QRect IndicatorRect() const;
    QPoint ArrowCentre() const;

signals:
    void changed();
    void clicked();
    void defaultSelected();
    void dropChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QString caption_;
    quint32 FSelectionColor = 0;
    bool FDroppedDown = false;
    bool FPressed = false;
    bool FPressedInside = false;
    bool FFlat = false;
    bool FMouseInControl = false;
    TIndicatorBorder FIndicatorBorder = ibFlat;
    quint32 FDropDownArrowColor = 0; // black
    int FDropDownWidth = 15;
    TColorPopup* FColorPopup;
};
