#pragma once
// A button with a drop-down colour chooser. The button shows its caption over a bar of the
// chosen colour and an arrow zone at its right edge; the arrow opens the pop-up: 40 named
// colours (optionally the 25 system colours), a "default" and a "custom" field, and under the
// custom field a honeycomb of mixed colours, a row of greys and an intensity slider.
//
// Colours are COLORREF values (0x00BBGGRR). The pop-up's rules — which cell a colour selects,
// the combs, the keyboard moves — are plain functions below; the widgets paint what they return.
#include <QBitArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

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

// Where a pop-up of size `popup` lies for a button at `button` (screen coordinates) on a screen
// whose free area is `screen`: under the button's left edge minus one pixel, above the button
// when it would leave the screen at the bottom, and moved left (or right) to stay on the screen.
QPoint ColorPopupPlace(const QRect& button, QSize popup, const QRect& screen);

// "[color=#RRGGBB]" style text of a colour: its red, green and blue bytes in upper-case hex.
QString ColorRefToHexRGB(quint32 colorRef);
// The RGB value (COLORREF) a colour stands for: a system colour's value on this desktop, any
// other colour's own red, green and blue.
quint32 ColorRefRGB(quint32 color);

// ---- glyphs ---------------------------------------------------------------------------------

// The states of a speed button, also the order of the images in a glyph bitmap.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
// Where the glyph stands beside the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Images of one size in numbered slots: adding reuses the first free slot, deleting frees one.
class TGlyphList {
public:
    TGlyphList(int width, int height) : FWidth(width), FHeight(height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Adds `image` with the pixels of `maskColor` made transparent; returns its slot.
    int AddMasked(const QImage& image, const QColor& maskColor);
    void Delete(int index);
    QPixmap Image(int index) const;
    int Count() const { return FCount; }

private:
    int FWidth, FHeight;
    QList<QPixmap> FImages;
    QBitArray FUsed;
    int FCount = 0;
};

// The glyph lists of every size in use; a list is made on first use of its size and goes when
// its last glyph goes.
class TGlyphCache {
public:
    TGlyphList* GetList(int AWidth, int AHeight);
    void ReturnList(TGlyphList* list);
    bool Empty() const { return FGlyphLists.empty(); }

private:
    std::vector<std::unique_ptr<TGlyphList>> FGlyphLists;
};
// The cache every button glyph keeps its images in.
TGlyphCache& GlyphCache();

// A button's glyph: the original bitmap holds NumGlyphs images side by side, for the states up,
// disabled, down and exclusive; a state without its own image shows the up image, except that a
// bitmap of one image gets a greyed disabled image. The colour of the bitmap's bottom-left pixel
// is transparent.
class TButtonGlyph {
public:
    TButtonGlyph() = default;
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    const QImage& Glyph() const { return FOriginal; }
    void SetGlyph(const QImage& glyph);
    int NumGlyphs() const { return FNumGlyphs; }
    // 1..4; other values are ignored.
    void SetNumGlyphs(int value);
    QColor TransparentColor() const { return FTransparentColor; }
    // The size of one state's image (empty without a glyph).
    QSize Size() const;
    // The image shown in `state` (null without a glyph).
    QPixmap StateImage(TButtonState state);
    std::function<void()> FOnChange;

private:
    void invalidate();
    QImage FOriginal;
    TGlyphList* FGlyphList = nullptr;
    std::array<int, 4> FIndexes{-1, -1, -1, -1};
    QColor FTransparentColor;
    int FNumGlyphs = 1;
};

// Where glyph and caption go inside `client`: side by side (left, right) or one above the other
// (top, bottom), `spacing` pixels apart (none when either is missing), `margin` pixels from the
// edge the glyph is on, or centred together when `margin` is -1; the other way both are centred.
struct TButtonLayoutRects {
    QRect Glyph, Caption;
};
TButtonLayoutRects CalcButtonLayout(const QRect& client, QSize glyph, QSize caption, TButtonLayout layout, int margin,
                                    int spacing);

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
    // The hint of a cell: a colour's name; the default and custom fields ask the button's
    // OnHint and fall back to the button's own hint.
    QString CellHint(int cell) const;
    // The custom area (honeycomb, greys, slider) is shown.
    bool CustomShown() const { return customShown_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // The custom area makes the pop-up wider and taller: it is placed on the screen again.
    void resizeEvent(QResizeEvent* e) override;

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
    void SetDropDownWidth(int value);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetDefaultText(const QString& text);
    void SetCustomText(const QString& text);
    void SetShowSystemColors(bool show);
    // The pop-up's spacing around its grid (a negative value becomes 0).
    void SetPopupSpacing(int spacing);
    TColorPopup* Popup() const { return FColorPopup; }
    // Places the pop-up on the button's screen for its present size (ColorPopupPlace).
    void PlacePopup();

    // The look: a flat button shows its edges only while the mouse is over it (hot) or it is
    // pressed; the colour bar gets an edge of its own; the drop-down arrow its colour.
    enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };
    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);
    TIndicatorBorder IndicatorBorder() const { return FIndicatorBorder; }
    void SetIndicatorBorder(TIndicatorBorder border);
    quint32 DropDownArrowColor() const { return FDropDownArrowColor; }
    void SetDropDownArrowColor(quint32 colorRef);
    // The face shows pressed: held down with the pointer inside, down in its group, or dropped
    // down.
    bool ShowsDown() const { return State() == bsDown || State() == bsExclusive || FDroppedDown; }
    bool MouseInControl() const { return FMouseInControl; }
    // Where the colour bar lies and where the arrow's centre is.
    QRect IndicatorRect() const;
    QPoint ArrowCentre() const;

    QString CustomText() const;
    QString DefaultText() const;
    bool ShowSystemColors() const;
    int PopupSpacing() const;

    // The glyph beside the caption, cut into NumGlyphs state images.
    const QImage& Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(const QImage& glyph);
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    // Pixels between the edge and the glyph; -1 centres glyph and caption together.
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    // Pixels between glyph and caption.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    // Where glyph and caption are drawn now.
    TButtonLayoutRects ContentRects() const;

    // Grouped speed buttons: among the buttons of one parent with the same GroupIndex (not 0)
    // at most one is down; a down button goes up again only when AllowAllUp (the same for the
    // whole group). A button of group 0 is never down.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    // The face's state: disabled, held down, down in its group, or up.
    TButtonState State() const;

    // A transparent button paints no face of its own while up: its parent shows through.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

    // Asked before the pop-up opens or closes; clearing `allowed` keeps it as it is.
    std::function<void(TColorPickerButton* sender, bool& allowed)> OnDropChanging;
    // Asked for the hint of the pop-up's default (-3) and custom (-2) fields.
    std::function<void(TColorPickerButton* sender, int cell, QString& hint)> OnHint;

signals:
    void changed();
    void clicked();
    void doubleClicked();
    void defaultSelected();
    void dropChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // The other buttons of this one's group (same parent and GroupIndex).
    QList<TColorPickerButton*> groupMates() const;

    int FGroupIndex = 0;
    TButtonGlyph FGlyph;
    bool FDown = false;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FSpacing = 4;
    int FMargin = -1;
    bool FTransparent = false;
    QString caption_;
    quint32 FSelectionColor = 0;
    bool FDroppedDown = false;
    bool FDragging = false;
    bool FPressedInside = false;
    bool FFlat = false;
    bool FMouseInControl = false;
    TIndicatorBorder FIndicatorBorder = ibFlat;
    quint32 FDropDownArrowColor = 0; // black
    int FDropDownWidth = 15;
    TColorPopup* FColorPopup;
};
