/*
 * Implements a colour-picker button with a drop-down pop-up, plus the pure helpers both use for
 * colour values, hexagon layouts, keyboard movement and placement. Colours travel as quint32
 * values with red in the low byte. A value with SystemColorFlag holds a system-colour index in its
 * low byte and is resolved against the application palette each time it is painted. SetDroppedDown
 * selects the current value in the pop-up, places it and shows it; the pop-up's cells, comb field
 * and keys then call TakeCell, which hands a value back through SetSelectionColor and closes the
 * pop-up. Button glyph images are cached per state in lists shared by size through one
 * process-wide cache, and sibling buttons with the same non-zero group index latch like radio
 * buttons.
 */
#include "listservice/ColorPickerButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QToolTip>

#include <cmath>

#include "core/AppCore.h"

// Cell i of the grid shows ColorGrid[i].Value, and its Name becomes that cell's tooltip.
// SelectColorCell matches against Value on the low 24 bits, and TakeCell hands Value to the owner
// unchanged.
const NamedColor ColorGrid[ColorGridCount] = {
    {"Black", 0x000000},       {"Brown", 0x003399},       {"Olive Green", 0x003333},  {"Dark Green", 0x003300},
    {"Dark Teal", 0x663300},   {"Dark blue", 0x800000},   {"Indigo", 0x993333},       {"Gray-80%", 0x333333},
    {"Dark Red", 0x000080},    {"Orange", 0x0066FF},      {"Dark Yellow", 0x008080},  {"Green", 0x008000},
    {"Teal", 0x808000},        {"Blue", 0xFF0000},        {"Blue-Gray", 0x996666},    {"Gray-50%", 0x808080},
    {"Red", 0x0000FF},         {"Light Orange", 0x0099FF}, {"Lime", 0x00CC99},        {"Sea Green", 0x669933},
    {"Aqua", 0xCCCC33},        {"Light Blue", 0xFF6633},  {"Violet", 0x800080},       {"Grey-40%", 0x969696},
    {"Pink", 0xFF00FF},        {"Gold", 0x00CCFF},        {"Yellow", 0x00FFFF},       {"Bright Green", 0x00FF00},
    {"Turquoise", 0xFFFF00},   {"Sky Blue", 0xFFCC00},    {"Plum", 0x663399},         {"Gray-25%", 0xC0C0C0},
    {"Rose", 0xCC99FF},        {"Tan", 0x99CCFF},         {"Light Yellow", 0x99FFFF}, {"Light Green", 0xCCFFCC},
    {"Light Turquoise", 0xFFFFCC}, {"Pale Blue", 0xFFCC99}, {"Lavender", 0xFF99CC},   {"White", 0xFFFFFF},
};

// Indexed like the map in systemColor, so entry i is the tooltip of cell ColorGridCount + i.
const char* const SystemColorHints[SystemColorCount] = {
    "system color: scroll bar",        "system color: background",          "system color: active caption",
    "system color: inactive caption",  "system color: menu",                "system color: window",
    "system color: window frame",      "system color: menu text",           "system color: window text",
    "system color: caption text",      "system color: active border",       "system color: inactive border",
    "system color: application workspace", "system color: highlight",       "system color: highlight text",
    "system color: button face",       "system color: button shadow",       "system color: gray text",
    "system color: button text",       "system color: inactive caption text", "system color: button highlight",
    "system color: 3D dark shadow",    "system color: 3D light",            "system color: info text",
    "system color: info background",
};

namespace {

// Packs the three channels with ColorRef; alpha is dropped.
quint32 toRef(const QColor& c) { return ColorRef(c.red(), c.green(), c.blue()); }

// The desktop's palette entry that stands for each system colour.
QColor systemColor(int index) {
    const QPalette p = QApplication::palette();
    using R = QPalette::ColorRole;
    // Entry i pairs with SystemColorHints[i]. Several entries share a group and role, so their
    // cells can show the same colour.
    static const struct {
        QPalette::ColorGroup group;
        R role;
    } map[SystemColorCount] = {
        {QPalette::Active, R::Button},     {QPalette::Active, R::Window},       {QPalette::Active, R::Highlight},
        {QPalette::Inactive, R::Highlight}, {QPalette::Active, R::Window},      {QPalette::Active, R::Base},
        {QPalette::Active, R::Shadow},     {QPalette::Active, R::WindowText},   {QPalette::Active, R::Text},
        {QPalette::Active, R::HighlightedText}, {QPalette::Active, R::Mid},     {QPalette::Inactive, R::Mid},
        {QPalette::Active, R::Dark},       {QPalette::Active, R::Highlight},    {QPalette::Active, R::HighlightedText},
        {QPalette::Active, R::Button},     {QPalette::Active, R::Dark},         {QPalette::Disabled, R::Text},
        {QPalette::Active, R::ButtonText}, {QPalette::Inactive, R::HighlightedText}, {QPalette::Active, R::Light},
        {QPalette::Active, R::Shadow},     {QPalette::Active, R::Midlight},     {QPalette::Active, R::ToolTipText},
        {QPalette::Active, R::ToolTipBase},
    };
    // The index is used unchecked; the callers in this file reduce it modulo SystemColorCount or
    // loop below that count.
    return p.color(map[index].group, map[index].role);
}

// The colour of a COLORREF, a system colour or a special value (the window colour for those).
QColor qColorOf(quint32 c) {
    // A system colour keeps its index in the low byte, and the modulo keeps any byte inside the
    // map.
    if (c & SystemColorFlag)
        return systemColor(int(c & 0xFF) % SystemColorCount);
    // These two values carry no RGB of their own, so the indicator shows the window colour for
    // them.
    if (c == ColorNone || c == ColorDefault)
        return QApplication::palette().color(QPalette::Window);
    return fromColorRef(c);
}

// Blends each channel linearly: t = 0 gives a, t = 1 gives b.
TRGB lerp(const TRGB& a, const TRGB& b, float t) {
    return {a.Red + (b.Red - a.Red) * t, a.Green + (b.Green - a.Green) * t, a.Blue + (b.Blue - a.Blue) * t};
}

// Channels are floats in 0..1, and RgbByte scales and clamps each one.
quint32 toRef(const TRGB& c) { return ColorRef(RgbByte(c.Red), RgbByte(c.Green), RgbByte(c.Blue)); }

constexpr int kMargin = 2;     // the edge width
constexpr int kCombSize = 11;  // radius 66 / 6
// White, fifteen greys from 225 down to 15 in steps of 15, and black: the 17 cells that
// BuildBWCombs lays out.
constexpr int kGreyCount = 17;

} // namespace

// Reads the palette afresh on each call, so the result follows the current application palette.
quint32 SystemColorValue(int index) { return toRef(systemColor(index)); }

// For example, 0.5 gives lround(127.5) = 128; inputs below 0 or above 1 clamp to 0 or 255.
int RgbByte(float component) { return std::clamp(int(std::lround(255.0f * component)), 0, 255); }

// Cell 0 is the centre colour. Ring r holds 6r cells and blends the centre toward the hue ring by
// r / (levels - 1), so the outermost ring is the pure hue edge. The result holds 1 +
// 3·levels·(levels - 1) cells. With levels 1 the loop never runs and only the centre is returned,
// so the division by levels - 1 never meets zero.
TCombArray BuildColorCombs(const TRGB& center, int levels) {
    // Axial directions of a hexagonal grid; the ring walk starts at the corner reached by
    // direction 4 and turns at each of the six corners.
    static const QPoint dir[6] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};
    // The six corners of the hue ring as red, green and blue in 0..1. Side k blends corner k into
    // corner k + 1.
    static const TRGB corners[6] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
    TCombArray combs;
    combs.append({QPoint(0, 0), toRef(center)});
    for (int ring = 1; ring < levels; ++ring) {
        // For example, with levels 7 ring 3 gets 3 / 6 = 0.5: halfway from the centre colour to
        // the edge colour.
        const float spoke = float(ring) / float(levels - 1);
        // Ring 1 appends (-1,1), (0,1), (1,0), (1,-1), (0,-1), (-1,0), which are the centre's six
        // neighbours, and ends back at its start.
        QPoint hex = dir[4] * ring;
        for (int side = 0; side < 6; ++side)
            for (int step = 0; step < ring; ++step) {
                // Step 0 is the corner colour itself, so each corner appears exactly once per
                // ring.
                const TRGB edge = lerp(corners[side], corners[(side + 1) % 6], float(step) / float(ring));
                combs.append({hex, toRef(lerp(center, edge, spoke))});
                hex += dir[side];
            }
    }
    return combs;
}

// Entry i sits at column i and row i % 2, so alternate cells drop half a row and the hexagons
// interlock in a zigzag.
TCombArray BuildBWCombs() {
    TCombArray combs;
    combs.append({QPoint(0, 0), ColorRef(255, 255, 255)});
    for (int level = 225, i = 1; level >= 15; level -= 15, ++i)
        combs.append({QPoint(i, i % 2), ColorRef(level, level, level)});
    // Black closes the row at column 16, row 0, which puts it as entry 16 after white and the
    // fifteen greys.
    combs.append({QPoint(kGreyCount - 1, (kGreyCount - 1) % 2), ColorRef(0, 0, 0)});
    return combs;
}

// Returns the cell to highlight and, for the custom field, a signed comb index: i + 1 for colour
// comb i, -(i + 1) for grey comb i. Matching runs over the grid, the system colours, the grey row
// and then the colour field, so a colour found in several places resolves to the earliest. No
// match gives the empty selection.
ColorSelection SelectColorCell(quint32 color, bool showSysColors, const QString& defaultText,
                               const TCombArray& colorCombs, const TCombArray& bwCombs) {
    if (color == ColorNone)
        return {};
    // ColorDefault can be selected only when the pop-up has a default field.
    if (color == ColorDefault)
        return defaultText.isEmpty() ? ColorSelection{} : ColorSelection{CellDefault, 0};
    // Without system cells shown, a system colour is matched by its current RGB instead of its
    // index.
    if (color & SystemColorFlag) {
        if (showSysColors)
            return {ColorGridCount + int(color & 0xFF) % SystemColorCount, 0};
        color = SystemColorValue(int(color & 0xFF) % SystemColorCount);
    }
    // Only the low 24 bits take part in the matching below.
    const quint32 rgb = color & 0xFFFFFF;
    for (int i = 0; i < ColorGridCount; ++i)
        if (ColorGrid[i].Value == rgb)
            return {i, 0};
    if (showSysColors)
        for (int i = 0; i < SystemColorCount; ++i)
            if (SystemColorValue(i) == rgb)
                return {ColorGridCount + i, 0};
    for (int i = 0; i < bwCombs.size(); ++i)
        if (bwCombs[i].Color == rgb)
            return {CellCustom, -(i + 1)};
    for (int i = 0; i < colorCombs.size(); ++i)
        if (colorCombs[i].Color == rgb)
            return {CellCustom, i + 1};
    return {};
}

// Left and Right walk the reading order and wrap around. Up and Down move a whole row within the
// grid and system cells, which are treated as one block of last cells. At the block's edges they
// step to the default or custom field, and they stay put where there is nowhere to go.
int MoveColorHover(int hover, int key, bool hasDefault, bool hasCustom, bool showSysColors) {
    // Cells in reading order: the default field, the grid, the system colours, the custom field.
    QList<int> order;
    if (hasDefault)
        order << CellDefault;
    const int last = showSysColors ? ColorGridCount + SystemColorCount : ColorGridCount;
    for (int i = 0; i < last; ++i)
        order << i;
    if (hasCustom)
        order << CellCustom;
    const qsizetype at = order.indexOf(hover);
    // An unknown hover such as CellNone starts at the first cell in order, whatever the key. The
    // order is never empty, since the grid always adds ColorGridCount cells.
    if (at < 0)
        return order.first();
    switch (key) {
    case Qt::Key_Right:
        return order[(at + 1) % order.size()];
    case Qt::Key_Left:
        return order[(at - 1 + order.size()) % order.size()];
    case Qt::Key_Down:
        if (hover == CellDefault)
            return 0;
        // Down moves one row while the result stays below last. From the bottom row it goes to the
        // custom field if there is one.
        if (hover >= 0 && hover + ColorGridColumns < last)
            return hover + ColorGridColumns;
        if (hover >= 0 && hasCustom)
            return CellCustom;
        return hover;
    case Qt::Key_Up:
        if (hover == CellCustom)
            return last - 1 - (last - 1) % ColorGridColumns;
        if (hover >= ColorGridColumns)
            return hover - ColorGridColumns;
        if (hover >= 0 && hasDefault)
            return CellDefault;
        return hover;
    default:
        return hover;
    }
}

// Low byte first, so the text reads red, green, blue; for example, 0x00336699 gives "996633".
QString ColorRefToHexRGB(quint32 c) {
    return QStringLiteral("%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Resolves a system colour to its current RGB. Every other value, special ones included, just
// loses its top byte.
quint32 ColorRefRGB(quint32 color) {
    if (color & SystemColorFlag) return SystemColorValue(int(color & 0xFF) % SystemColorCount);
    return color & 0xFFFFFF;
}

// ---- glyphs ---------------------------------------------------------------------------------

int TGlyphList::AddMasked(const QImage& image, const QColor& maskColor) {
    // A bitmap without alpha gets it from the mask colour: its pixels become transparent.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    // The comparison forces alpha opaque so only RGB decides. A matching pixel becomes fully
    // transparent (0).
    if (maskColor.isValid() && !image.hasAlphaChannel()) {
        const QRgb key = maskColor.rgb() | 0xFF000000;
        for (int y = 0; y < masked.height(); ++y)
            for (int x = 0; x < masked.width(); ++x)
                if ((masked.pixel(x, y) | 0xFF000000) == key) masked.setPixel(x, y, 0);
    }
    const QPixmap pm = QPixmap::fromImage(masked);
    // Reuses the lowest freed slot, so indexes handed out earlier stay valid. The list grows by
    // one only when every slot is in use.
    int slot = 0;
    while (slot < FUsed.size() && FUsed.testBit(slot)) ++slot;
    if (slot == FUsed.size()) {
        FUsed.resize(slot + 1);
        FImages.append(QPixmap());
    }
    FUsed.setBit(slot);
    FImages[slot] = pm;
    // FCount counts live slots; TGlyphCache::ReturnList frees a list only when this reaches 0.
    ++FCount;
    return slot;
}

void TGlyphList::Delete(int index) {
    // Ignores out-of-range or already-free indexes, so deleting twice never lowers FCount twice.
    if (index < 0 || index >= FUsed.size() || !FUsed.testBit(index)) return;
    FUsed.clearBit(index);
    FImages[index] = QPixmap();
    --FCount;
}

QPixmap TGlyphList::Image(int index) const {
    return index >= 0 && index < FUsed.size() && FUsed.testBit(index) ? FImages[index] : QPixmap();
}

// Keeps one list per glyph size, shared by every glyph of that size, and creates it on first
// request. The cache keeps ownership through unique_ptr.
TGlyphList* TGlyphCache::GetList(int AWidth, int AHeight) {
    for (const auto& l : FGlyphLists)
        if (l->Width() == AWidth && l->Height() == AHeight) return l.get();
    FGlyphLists.push_back(std::make_unique<TGlyphList>(AWidth, AHeight));
    return FGlyphLists.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* list) {
    // Only an empty list is removed; a list still holding another glyph's images stays in the
    // cache.
    if (!list || list->Count() > 0) return;
    std::erase_if(FGlyphLists, [list](const std::unique_ptr<TGlyphList>& l) { return l.get() == list; });
}

TGlyphCache& GlyphCache() {
    // Never destroyed: a button freed late in the program's exit still returns its glyphs.
    static auto* cache = new TGlyphCache;
    return *cache;
}

// Frees this glyph's slots and drops its claim on the shared list.
TButtonGlyph::~TButtonGlyph() { invalidate(); }

void TButtonGlyph::invalidate() {
    // Runs before any change of bitmap or frame count, because cached state images would otherwise
    // show the old bitmap.
    if (!FGlyphList) return;
    for (int& i : FIndexes) {
        FGlyphList->Delete(i);
        i = -1;
    }
    GlyphCache().ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

void TButtonGlyph::SetGlyph(const QImage& glyph) {
    invalidate();
    FOriginal = glyph;
    // The bottom-left pixel chooses the transparent colour that AddMasked keys on for images
    // without alpha.
    FTransparentColor = glyph.isNull() ? QColor() : QColor::fromRgb(glyph.pixel(0, glyph.height() - 1));
    if (FOnChange) FOnChange();
}

void TButtonGlyph::SetNumGlyphs(int value) {
    // Accepts only 1 to 4 frames; an equal count keeps the cached images.
    if (value < 1 || value > 4 || value == FNumGlyphs) return;
    invalidate();
    FNumGlyphs = value;
    if (FOnChange) FOnChange();
}

QSize TButtonGlyph::Size() const {
    if (FOriginal.isNull()) return {};
    // The bitmap is a strip of FNumGlyphs equal frames side by side; for example, 64x16 with 4
    // frames gives 16x16.
    return QSize(FOriginal.width() / FNumGlyphs, FOriginal.height());
}

// Builds each state's image on first use and keeps its slot in FIndexes. With a single frame, a
// disabled state gets a generated grey; any other state beyond the strip falls back to the up
// image.
QPixmap TButtonGlyph::StateImage(TButtonState state) {
    const QSize size = Size();
    if (size.isEmpty()) return {};
    if (!FGlyphList) FGlyphList = GlyphCache().GetList(size.width(), size.height());
    int& index = FIndexes[size_t(state)];
    if (index < 0) {
        QImage image;
        // Frame k of the strip is the image for state k.
        if (int(state) < FNumGlyphs) {
            image = FOriginal.copy(int(state) * size.width(), 0, size.width(), size.height());
        } else if (state == bsDisabled && FNumGlyphs == 1) {
            // A greyed copy of the up image: each pixel's grey, lightened; the transparent
            // colour stays as it is, to be masked like the others.
            const bool alpha = FOriginal.hasAlphaChannel();
            image = FOriginal.copy(0, 0, size.width(), size.height())
                        .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            const QRgb clear = FTransparentColor.rgb() | 0xFF000000;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    if (!alpha && (px | 0xFF000000) == clear) continue;
                    // Maps grey 0..255 onto 128..255: black becomes 128, white stays 255.
                    const int g = 128 + qGray(px) / 2;
                    image.setPixel(x, y, qRgba(g, g, g, qAlpha(px)));
                }
        } else {
            // This state's slot stays -1, so the fallback is looked up again on each call.
            return StateImage(bsUp);
        }
        index = FGlyphList->AddMasked(image, FTransparentColor);
    }
    return FGlyphList->Image(index);
}

// A negative margin centres glyph, spacing and caption together; otherwise margin is the gap from
// the leading edge. Right and bottom layouts mirror from the far edge with the caption before the
// glyph. Example across a width of 100 with glyph 16, caption 40, spacing 4 and margin -1: start =
// (100 - 16 - 4 - 40) / 2 = 20. Glyph-left puts the glyph at 20 and the caption at 40; glyph-right
// puts the glyph at 64 and the caption at 20.
TButtonLayoutRects CalcButtonLayout(const QRect& client, QSize glyph, QSize caption, TButtonLayout layout, int margin,
                                    int spacing) {
    // An empty size becomes 0x0 so it takes no room, and spacing applies only between two present
    // items.
    if (glyph.isEmpty()) glyph = QSize(0, 0);
    if (caption.isEmpty()) caption = QSize(0, 0);
    if (glyph.isEmpty() || caption.isEmpty()) spacing = 0;
    spacing = std::max(spacing, 0);
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    // Along the layout's direction: the glyph's and the caption's offsets from the client's edge.
    const int room = across ? client.width() : client.height();
    const int g = across ? glyph.width() : glyph.height();
    const int c = across ? caption.width() : caption.height();
    const int start = margin < 0 ? (room - g - spacing - c) / 2 : margin;
    int glyphAt, captionAt;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        glyphAt = start;
        captionAt = start + g + spacing;
    } else {
        glyphAt = room - start - g;
        captionAt = glyphAt - spacing - c;
    }
    TButtonLayoutRects r;
    if (across) {
        r.Glyph = QRect(client.left() + glyphAt, client.top() + (client.height() - glyph.height()) / 2, glyph.width(),
                        glyph.height());
        r.Caption = QRect(client.left() + captionAt, client.top() + (client.height() - caption.height()) / 2,
                          caption.width(), caption.height());
    } else {
        r.Glyph = QRect(client.left() + (client.width() - glyph.width()) / 2, client.top() + glyphAt, glyph.width(),
                        glyph.height());
        r.Caption = QRect(client.left() + (client.width() - caption.width()) / 2, client.top() + captionAt,
                          caption.width(), caption.height());
    }
    // An absent item gets a null rectangle; paintEvent tests it with isEmpty and skips drawing it.
    if (glyph.isEmpty()) r.Glyph = QRect();
    if (caption.isEmpty()) r.Caption = QRect();
    return r;
}

// ---- the pop-up ---------------------------------------------------------------------------

QPoint ColorPopupPlace(const QRect& button, QSize popup, const QRect& screen) {
    // Starts one pixel left of the button and just below it.
    QPoint at(button.left() - 1, button.bottom() + 1);
    // Past the bottom: above the button, unless that leaves the top; then as low as it fits.
    if (at.y() + popup.height() > screen.bottom() + 1)
        at.setY(std::max(button.top() - popup.height(), screen.top()));
    // Shifts left to end at the screen's right edge, then clamps to its left edge, which wins when
    // the pop-up is wider than the screen.
    if (at.x() + popup.width() > screen.right() + 1) at.setX(screen.right() + 1 - popup.width());
    if (at.x() < screen.left()) at.setX(screen.left());
    return at;
}

TColorPopup::TColorPopup(TColorPickerButton* owner)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), owner_(owner) {
    // A parentless frameless pop-up that the owner deletes. Mouse tracking gives hover highlights
    // without a button held.
    setMouseTracking(true);
    FBWCombs = BuildBWCombs();
    Relayout();
}

void TColorPopup::Relayout() {
    // The last visible cell ends the cell area: the custom field when present, otherwise the last
    // system or grid cell.
    int bottom = CellRect(FCustomText.isEmpty() ? (FShowSysColors ? ColorGridCount + SystemColorCount - 1
                                                                   : ColorGridCount - 1)
                                                : CellCustom)
                     .bottom();
    int width = 2 * (kMargin + FSpacing) + ColorGridColumns * FBoxSize;
    // The comb field, grey row and slider take room only after the custom field was chosen; until
    // then the pop-up is only as tall as its cells.
    if (customShown_) {
        combRect_ = QRect(kMargin + FSpacing, bottom + 2 * kMargin, 13 * kCombSize + 4, 12 * kCombSize);
        // Wide enough for 17 greys spaced kCombSize - 2 apart plus one full comb (17 · 9 + 11 =
        // 164), and tall enough for the half-row zigzag (11 + 5 + 2 = 18).
        bwRect_ = QRect(combRect_.left(), combRect_.bottom() + kMargin, kGreyCount * (kCombSize - 2) + kCombSize,
                        kCombSize + kCombSize / 2 + 2);
        sliderRect_ = QRect(combRect_.right() + 2 * kMargin, combRect_.top(), 12, combRect_.height());
        bottom = bwRect_.bottom();
        width = std::max(width, sliderRect_.right() + kMargin + FSpacing);
    }
    // Every setting change runs this, and resizeEvent then re-places the pop-up while it is
    // dropped down.
    resize(width, bottom + 2 * kMargin);
    update();
}

// Stacks the default field, the grid, the system colours and the custom field from top to bottom;
// each optional part takes room only when shown. A cell that is not shown gives an empty
// rectangle, and CellAt and paintEvent rely on that.
QRect TColorPopup::CellRect(int cell) const {
    const int left = kMargin + FSpacing;
    const int full = ColorGridColumns * FBoxSize;
    int top = 2 * kMargin;
    if (!FDefaultText.isEmpty()) {
        if (cell == CellDefault)
            return QRect(left, top, full, FBoxSize + 2);
        top += FBoxSize + 2 + kMargin;
    } else if (cell == CellDefault) {
        return {};
    }
    if (cell >= 0 && cell < ColorGridCount)
        return QRect(left + (cell % ColorGridColumns) * FBoxSize, top + (cell / ColorGridColumns) * FBoxSize, FBoxSize,
                     FBoxSize);
    // The grid always takes five rows, whatever cell was asked for, so the later parts sit below
    // it.
    top += 5 * FBoxSize;
    if (FShowSysColors) {
        top += 3 * kMargin;
        if (cell >= ColorGridCount && cell < ColorGridCount + SystemColorCount) {
            const int i = cell - ColorGridCount;
            return QRect(left + (i % ColorGridColumns) * FBoxSize, top + (i / ColorGridColumns) * FBoxSize, FBoxSize,
                         FBoxSize);
        }
        // Rounds the row count up, so a partial last row of system colours still takes a full row.
        top += ((SystemColorCount + ColorGridColumns - 1) / ColorGridColumns) * FBoxSize;
    }
    if (cell == CellCustom && !FCustomText.isEmpty())
        return QRect(left, top + kMargin, full, FBoxSize + 2);
    return {};
}

int TColorPopup::CellAt(const QPoint& p) const {
    // Checks the fields first, then cells in index order. Hidden parts have null rectangles, which
    // contain no point; CellNone means outside every cell.
    for (int cell : {CellDefault, CellCustom})
        if (CellRect(cell).contains(p))
            return cell;
    const int last = FShowSysColors ? ColorGridCount + SystemColorCount : ColorGridCount;
    for (int i = 0; i < last; ++i)
        if (CellRect(i).contains(p))
            return i;
    return CellNone;
}

void TColorPopup::SelectColor(quint32 color) {
    // Builds the colour field lazily, so a custom colour can be matched before the field was ever
    // shown. Clearing the hover lets the keyboard start fresh.
    if (FColorCombs.isEmpty())
        FColorCombs = BuildColorCombs(FCenterColor);
    const ColorSelection s = SelectColorCell(color, FShowSysColors, FDefaultText, FColorCombs, FBWCombs);
    FSelectedIndex = s.Cell;
    FCustomIndex = s.CustomIndex;
    FHoverIndex = CellNone;
    update();
}

void TColorPopup::SetIntensity(float intensity) {
    // The centre of the field is a grey of this intensity. The rebuild recolours every comb, while
    // FCustomIndex keeps pointing at the same position.
    FCenterIntensity = std::clamp(intensity, 0.0f, 1.0f);
    FCenterColor = {FCenterIntensity, FCenterIntensity, FCenterIntensity};
    FColorCombs = BuildColorCombs(FCenterColor);
    update();
}

// Hands the cell's value to the owner and then always closes the pop-up, even when the cell yields
// no colour. A system cell sends the flag with its index rather than its current RGB, and the
// button resolves that when it paints.
void TColorPopup::TakeCell(int cell) {
    if (cell >= 0 && cell < ColorGridCount)
        owner_->SetSelectionColor(ColorGrid[cell].Value);
    else if (cell >= ColorGridCount && cell < ColorGridCount + SystemColorCount)
        owner_->SetSelectionColor(SystemColorFlag | quint32(cell - ColorGridCount));
    else if (cell == CellCustom && FCustomIndex != 0) {
        // The sign of FCustomIndex picks the array: positive for the colour field, negative for
        // the greys.
        const TCombArray& combs = FCustomIndex > 0 ? FColorCombs : FBWCombs;
        const int i = std::abs(FCustomIndex) - 1;
        if (i < combs.size())
            owner_->SetSelectionColor(combs[i].Color);
    } else if (cell == CellDefault)
        emit owner_->defaultSelected();
    owner_->SetDroppedDown(false);
}

QPoint TColorPopup::combCentre(const TCombEntry& c) const {
    // Converts axial hex coordinates to pixels for pointy-top hexagons with circumradius kCombSize
    // / 2: x = size·√3·(q + r/2), y = size·1.5·r, measured from the field's centre. After
    // rounding, (1,0) lies 10 px right and (0,1) lies 5 px right and 8 px down.
    const double size = kCombSize / 2.0;
    const QPoint mid = combRect_.center();
    return QPoint(mid.x() + int(std::lround(size * std::sqrt(3.0) * (c.Position.x() + c.Position.y() / 2.0))),
                  mid.y() + int(std::lround(size * 1.5 * c.Position.y())));
}

// Hit-tests by distance to each centre. Colour combs are checked first, so an overlap resolves to
// them. grey tells which array the index belongs to; -1 means no comb.
int TColorPopup::combAt(const QPoint& p, bool& grey) const {
    for (int i = 0; i < FColorCombs.size(); ++i)
        if (QLineF(combCentre(FColorCombs[i]), p).length() <= kCombSize / 2.0) {
            grey = false;
            return i;
        }
    for (int i = 0; i < FBWCombs.size(); ++i) {
        // Places the greys as paintEvent does: columns kCombSize - 2 apart, with odd columns half
        // a comb lower.
        const QPoint c(bwRect_.left() + kCombSize / 2 + FBWCombs[i].Position.x() * (kCombSize - 2),
                       bwRect_.top() + kCombSize / 2 + FBWCombs[i].Position.y() * (kCombSize / 2));
        // The white and black ends are larger targets.
        const double radius = (i == 0 || i == FBWCombs.size() - 1) ? kCombSize : kCombSize / 2.0;
        if (QLineF(c, p).length() <= radius) {
            grey = true;
            return i;
        }
    }
    return -1;
}

// Draws the background and border, then the text fields, then every grid and system cell, and,
// once custom was chosen, the comb field, grey row and intensity ramp.
void TColorPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    auto frame = [&](int cell) {
        const QRect r = CellRect(cell);
        // A selected cell gets a light fill around its swatch; the hovered cell gets an outline on
        // top.
        if (cell == FSelectedIndex)
            p.fillRect(r, palette().color(QPalette::Highlight).lighter(170));
        if (cell == FHoverIndex) {
            p.setPen(palette().color(QPalette::Highlight));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    };
    for (int cell : {CellDefault, CellCustom}) {
        const QRect r = CellRect(cell);
        if (r.isEmpty())
            continue;
        frame(cell);
        p.setPen(palette().color(QPalette::WindowText));
        // Ampersands mark the accelerators that keyPressEvent looks for, and they are removed
        // before drawing.
        p.drawText(r, Qt::AlignCenter, QString(cell == CellDefault ? FDefaultText : FCustomText).remove(QLatin1Char('&')));
    }
    const int last = FShowSysColors ? ColorGridCount + SystemColorCount : ColorGridCount;
    for (int i = 0; i < last; ++i) {
        frame(i);
        const quint32 c = i < ColorGridCount ? ColorGrid[i].Value : SystemColorValue(i - ColorGridCount);
        // The swatch is inset 3 px so the selection fill shows around it.
        p.fillRect(CellRect(i).adjusted(3, 3, -3, -3), fromColorRef(c));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(CellRect(i).adjusted(3, 3, -4, -4));
    }
    if (!customShown_)
        return;
    auto hexagon = [&](const QPoint& c, double radius, quint32 colour, bool marked) {
        QPainterPath path;
        for (int k = 0; k < 6; ++k) {
            // Puts a corner every 60° starting at the top, giving the pointy-top hexagon that
            // combCentre's spacing assumes.
            const double a = (90.0 - 60.0 * k) * M_PI / 180.0;
            const QPointF pt(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
            k == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        p.fillPath(path, fromColorRef(colour));
        if (marked) {
            p.setPen(QPen(Qt::black, 2));
            p.drawPath(path);
        }
    };
    for (int i = 0; i < FColorCombs.size(); ++i)
        hexagon(combCentre(FColorCombs[i]), kCombSize / 2.0 + 0.5, FColorCombs[i].Color, FCustomIndex == i + 1);
    for (int i = 0; i < FBWCombs.size(); ++i)
        hexagon(QPoint(bwRect_.left() + kCombSize / 2 + FBWCombs[i].Position.x() * (kCombSize - 2),
                       bwRect_.top() + kCombSize / 2 + FBWCombs[i].Position.y() * (kCombSize / 2)),
                kCombSize / 2.0, FBWCombs[i].Color, FCustomIndex == -(i + 1));
    QLinearGradient ramp(sliderRect_.topLeft(), sliderRect_.bottomLeft());
    ramp.setColorAt(0, Qt::white);
    ramp.setColorAt(1, Qt::black);
    p.fillRect(sliderRect_, ramp);
    // Intensity 1 sits at the top and 0 at the bottom; for example, 0.25 on the 132 px slider lies
    // 99 px down.
    const int y = sliderRect_.top() + int((1.0f - FCenterIntensity) * float(sliderRect_.height()));
    p.setPen(palette().color(QPalette::Highlight));
    p.drawLine(sliderRect_.left() - 3, y, sliderRect_.right() + 3, y);
}

// Esc closes the pop-up, Enter or Space takes the hovered cell, arrows move the hover, and Alt
// with an accelerator letter picks the default or custom field.
void TColorPopup::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    // True when the key's text equals the letter after the first '&', ignoring case; for example,
    // "&Automatic" answers to Alt+A.
    auto accelerator = [&](const QString& text) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        return amp >= 0 && amp + 1 < text.size() && !e->text().isEmpty() &&
               text[amp + 1].toLower() == e->text()[0].toLower();
    };
    switch (e->key()) {
    case Qt::Key_Escape:
        owner_->SetDroppedDown(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The custom field picks no colour here; it reveals the comb area and marks itself
        // selected.
        if (FHoverIndex == CellCustom) {
            customShown_ = true;
            FSelectedIndex = CellCustom;
            Relayout();
        } else if (FHoverIndex != CellNone) {
            TakeCell(FHoverIndex);
        } else {
            owner_->SetDroppedDown(false);
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        FHoverIndex = MoveColorHover(FHoverIndex, e->key(), !FDefaultText.isEmpty(), !FCustomText.isEmpty(),
                                     FShowSysColors);
        update();
        return;
    default:
        if (alt && accelerator(FDefaultText))
            TakeCell(CellDefault);
        else if (alt && accelerator(FCustomText)) {
            customShown_ = true;
            FSelectedIndex = CellCustom;
            Relayout();
        } else
            QWidget::keyPressEvent(e);
    }
}

void TColorPopup::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // With the left button held over the revealed area, dragging sets the intensity or marks a
    // comb at once; otherwise the pointer just tracks the hovered cell.
    if (customShown_ && (e->buttons() & Qt::LeftButton)) {
        if (sliderRect_.contains(pos)) {
            // Inverts the marker's position from paintEvent: the top edge gives 1, the bottom
            // nearly 0.
            SetIntensity(1.0f - float(pos.y() - sliderRect_.top()) / float(sliderRect_.height()));
            QToolTip::showText(e->globalPosition().toPoint(),
                               QStringLiteral("Intensity: %1%").arg(std::lround(FCenterIntensity * 100)), this, {},
                               5000);
            return;
        }
        bool grey = false;
        const int i = combAt(pos, grey);
        if (i >= 0) {
            // Only marks the comb; mouseReleaseEvent takes it.
            FCustomIndex = grey ? -(i + 1) : i + 1;
            const quint32 c = (grey ? FBWCombs : FColorCombs)[i].Color;
            QToolTip::showText(e->globalPosition().toPoint(),
                               QStringLiteral("red: %1, green: %2, blue: %3")
                                   .arg(c & 0xFF)
                                   .arg((c >> 8) & 0xFF)
                                   .arg((c >> 16) & 0xFF),
                               this, {}, 5000);
            update();
            return;
        }
    }
    const int cell = CellAt(pos);
    // The tooltip and the repaint change only when the pointer enters another cell.
    if (cell != FHoverIndex) {
        FHoverIndex = cell;
        setToolTip(CellHint(cell));
        update();
    }
}

// Grid and system cells have fixed hints. The default and custom fields ask OnHint, and anything
// left without a hint falls back to the button's own tooltip.
QString TColorPopup::CellHint(int cell) const {
    if (cell >= 0 && cell < ColorGridCount) return QString::fromLatin1(ColorGrid[cell].Name);
    if (cell >= ColorGridCount && cell < ColorGridCount + SystemColorCount)
        return QString::fromLatin1(SystemColorHints[cell - ColorGridCount]);
    QString hint;
    if ((cell == CellDefault || cell == CellCustom) && owner_->OnHint) owner_->OnHint(owner_, cell, hint);
    return hint.isEmpty() ? owner_->toolTip() : hint;
}

void TColorPopup::mousePressEvent(QMouseEvent* e) {
    // A Qt::Popup also receives clicks outside itself, and those close the pop-up without a
    // change.
    if (!rect().contains(e->position().toPoint())) {
        owner_->SetDroppedDown(false);
        return;
    }
    // Inside, a press acts like a move, so pressing on a comb or the slider takes effect at once.
    mouseMoveEvent(e);
}

void TColorPopup::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // A release over a comb takes the custom colour that the press or drag marked.
    if (customShown_ && (combRect_.contains(pos) || bwRect_.contains(pos))) {
        bool grey = false;
        if (combAt(pos, grey) >= 0) {
            TakeCell(CellCustom);
            return;
        }
    }
    const int cell = CellAt(pos);
    // Releasing on the custom field reveals the comb area instead of closing the pop-up.
    if (cell == CellCustom) {
        customShown_ = true;
        FSelectedIndex = CellCustom;
        Relayout();
    } else if (cell != CellNone) {
        TakeCell(cell);
    }
}

void TColorPopup::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Relayout can resize the open pop-up, and re-placing keeps it on screen.
    if (owner_->DroppedDown()) owner_->PlacePopup();
}

void TColorPopup::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A pop-up closed by the desktop (a click elsewhere, losing focus) closes without a change.
    if (owner_->DroppedDown())
        owner_->SetDroppedDown(false);
}

// ---- the button ---------------------------------------------------------------------------

TColorPickerButton::TColorPickerButton(QWidget* parent) : QWidget(parent), FColorPopup(new TColorPopup(this)) {
    resize(45, 22);
    setMinimumSize(45, 22);
    // Parks the pop-up far off-screen until the first drop-down places it.
    FColorPopup->move(-10000, -10000);
    // Any change of glyph or frame count repaints the button.
    FGlyph.FOnChange = [this] { update(); };
}

// The pop-up has no parent, so the button deletes it itself.
TColorPickerButton::~TColorPickerButton() { delete FColorPopup; }

void TColorPickerButton::SetSelectionColor(quint32 color) {
    // An equal value does nothing and emits no changed signal; an open pop-up follows a new value.
    if (color == FSelectionColor)
        return;
    FSelectionColor = color;
    update();
    if (FDroppedDown)
        FColorPopup->SelectColor(color);
    emit changed();
}

void TColorPickerButton::SetDroppedDown(bool value) {
    if (value == FDroppedDown)
        return;
    bool allowed = true;
    // OnDropChanging may veto either direction; a veto leaves the state, the pop-up and the
    // signals untouched.
    if (OnDropChanging) OnDropChanging(this, allowed);
    if (!allowed) return;
    FDroppedDown = value;
    if (value) {
        // Selects the current colour first, so the right cell is highlighted by the time the
        // pop-up appears.
        FColorPopup->SelectColor(FSelectionColor);
        PlacePopup();
        FColorPopup->show();
        FColorPopup->setFocus();
    } else {
        FColorPopup->hide();
    }
    emit dropChanged();
    update();
}

void TColorPickerButton::PlacePopup() {
    // Without a screen, the placement assumes a 1280 by 1024 area.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    FColorPopup->move(ColorPopupPlace(QRect(mapToGlobal(QPoint(0, 0)), size()), FColorPopup->size(), screen));
}

void TColorPickerButton::SetDropDownWidth(int value) {
    // A negative width becomes 0, which leaves no arrow zone.
    FDropDownWidth = std::max(value, 0);
    update();
}

void TColorPickerButton::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}
void TColorPickerButton::SetDefaultText(const QString& text) {
    FColorPopup->FDefaultText = text;
    FColorPopup->Relayout();
}
void TColorPickerButton::SetCustomText(const QString& text) {
    FColorPopup->FCustomText = text;
    FColorPopup->Relayout();
}
void TColorPickerButton::SetShowSystemColors(bool show) {
    FColorPopup->FShowSysColors = show;
    FColorPopup->Relayout();
}

void TColorPickerButton::SetPopupSpacing(int spacing) {
    FColorPopup->FSpacing = std::max(spacing, 0);
    FColorPopup->Relayout();
}

QString TColorPickerButton::CustomText() const { return FColorPopup->FCustomText; }
QString TColorPickerButton::DefaultText() const { return FColorPopup->FDefaultText; }
bool TColorPickerButton::ShowSystemColors() const { return FColorPopup->FShowSysColors; }
int TColorPickerButton::PopupSpacing() const { return FColorPopup->FSpacing; }

void TColorPickerButton::SetGlyph(const QImage& glyph) { FGlyph.SetGlyph(glyph); }
void TColorPickerButton::SetNumGlyphs(int value) { FGlyph.SetNumGlyphs(value); }

void TColorPickerButton::SetLayout(TButtonLayout value) {
    FLayout = value;
    update();
}

void TColorPickerButton::SetMargin(int value) {
    // -1 is the smallest margin and means centring in CalcButtonLayout.
    FMargin = std::max(value, -1);
    update();
}

void TColorPickerButton::SetSpacing(int value) {
    FSpacing = value;
    update();
}

void TColorPickerButton::SetTransparent(bool value) {
    FTransparent = value;
    update();
}

// Collects direct siblings with the same non-zero group index; group 0 has no mates.
QList<TColorPickerButton*> TColorPickerButton::groupMates() const {
    QList<TColorPickerButton*> mates;
    if (FGroupIndex == 0 || !parentWidget()) return mates;
    for (TColorPickerButton* b : parentWidget()->findChildren<TColorPickerButton*>(Qt::FindDirectChildrenOnly))
        if (b != this && b->FGroupIndex == FGroupIndex) mates << b;
    return mates;
}

void TColorPickerButton::SetGroupIndex(int value) {
    if (value == FGroupIndex) return;
    FGroupIndex = value;
    if (FGroupIndex == 0) {
        // Out of every group: nothing keeps it down.
        FDown = false;
        update();
        return;
    }
    // Joining a group where another button is down: this one goes up.
    const QList<TColorPickerButton*> mates = groupMates();
    if (FDown)
        for (TColorPickerButton* b : mates)
            if (b->FDown) {
                FDown = false;
                break;
            }
    // A group shares one AllowAllUp value, and a joining button adopts the group's.
    if (!mates.isEmpty()) FAllowAllUp = mates.first()->FAllowAllUp;
    update();
}

void TColorPickerButton::SetDown(bool value) {
    // Only a grouped button can stay down. Pressing one down raises the others in its group.
    if (FGroupIndex == 0) value = false;
    if (value == FDown) return;
    // The down button of a group goes up only when the group may be all up.
    if (FDown && !FAllowAllUp) return;
    FDown = value;
    update();
    if (FDown)
        for (TColorPickerButton* b : groupMates())
            if (b->FDown) {
                b->FDown = false;
                b->update();
            }
}

void TColorPickerButton::SetAllowAllUp(bool value) {
    FAllowAllUp = value;
    for (TColorPickerButton* b : groupMates()) b->FAllowAllUp = value;
    update();
}

TButtonState TColorPickerButton::State() const {
    // Disabled wins over everything. A press shows down only while the pointer is inside, and a
    // latched group button shows the exclusive image.
    if (!isEnabled()) return bsDisabled;
    if (FDragging && FPressedInside) return bsDown;
    if (FDown) return bsExclusive;
    return bsUp;
}

TButtonLayoutRects TColorPickerButton::ContentRects() const {
    // Glyph and caption share the area left of the arrow zone and above the colour bar.
    const QRect client(2, 2, width() - FDropDownWidth - 4, IndicatorRect().top() - 3);
    const QString shown = QString(caption_).remove(QLatin1Char('&'));
    // An empty caption gives an empty size, which CalcButtonLayout treats as absent.
    const QSize text = shown.isEmpty() ? QSize() : fontMetrics().size(Qt::TextSingleLine, shown);
    return CalcButtonLayout(client, FGlyph.Size(), text, FLayout, FMargin, FSpacing);
}

void TColorPickerButton::SetFlat(bool flat) {
    FFlat = flat;
    update();
}

void TColorPickerButton::SetIndicatorBorder(TIndicatorBorder border) {
    FIndicatorBorder = border;
    update();
}

void TColorPickerButton::SetDropDownArrowColor(quint32 colorRef) {
    FDropDownArrowColor = colorRef;
    update();
}

QRect TColorPickerButton::IndicatorRect() const {
    // A 4 px bar with 3 px left below it, inset 4 px from the left edge and from the arrow zone.
    return QRect(4, height() - 7, width() - FDropDownWidth - 8, 4);
}

QPoint TColorPickerButton::ArrowCentre() const {
    return QPoint(width() - FDropDownWidth - 1 + FDropDownWidth / 2, height() / 2);
}

void TColorPickerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect face = rect().adjusted(0, 0, -1, -1);
    const bool down = ShowsDown();
    // A transparent button leaves its parent's background while up.
    if (!FTransparent || down) p.fillRect(rect(), palette().color(down ? QPalette::Mid : QPalette::Button));
    // A flat button draws its edges only while hot or pressed.
    const bool edges = !FFlat || FMouseInControl || down;
    const QRect main(0, 0, width() - FDropDownWidth, height());
    if (edges) {
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(face);
        p.drawLine(main.right(), 2, main.right(), height() - 3);
    }
    const TButtonLayoutRects at = ContentRects();
    // State picks the glyph image: disabled, pressed, latched or up.
    if (!at.Glyph.isEmpty()) p.drawPixmap(at.Glyph.topLeft(), FGlyph.StateImage(State()));
    p.setPen(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::PlaceholderText));
    if (!at.Caption.isEmpty()) p.drawText(at.Caption, Qt::AlignCenter | Qt::TextShowMnemonic, caption_);
    const QRect bar = IndicatorRect();
    // qColorOf resolves system and special values each time the button paints.
    p.fillRect(bar, qColorOf(FSelectionColor));
    if (FIndicatorBorder != ibNone) {
        const QRect edge = bar.adjusted(-1, -1, 0, 0);
        const QColor dark = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
        // Raised gives a light top-left and a dark bottom-right, sunken swaps them, and any other
        // style draws both dark.
        const QColor topLeft = FIndicatorBorder == ibRaised ? light : dark;
        const QColor bottomRight = FIndicatorBorder == ibSunken ? light : dark;
        p.setPen(topLeft);
        p.drawLine(edge.topLeft(), edge.topRight());
        p.drawLine(edge.topLeft(), edge.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(edge.bottomLeft(), edge.bottomRight());
        p.drawLine(edge.topRight(), edge.bottomRight());
    }
    const QPoint c = ArrowCentre();
    QPolygon arrow;
    // A downward triangle 7 px wide, centred on the arrow zone.
    arrow << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1) << QPoint(c.x(), c.y() + 2);
    const QColor arrowColour = isEnabled() ? qColorOf(FDropDownArrowColor) : palette().color(QPalette::PlaceholderText);
    p.setPen(arrowColour);
    p.setBrush(arrowColour);
    p.drawPolygon(arrow);
}

void TColorPickerButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    // A click in the arrow zone opens the pop-up and never presses the face; while the pop-up is
    // open, it does nothing here.
    if (e->position().x() >= width() - FDropDownWidth) {
        if (!FDroppedDown)
            SetDroppedDown(true);
        return;
    }
    // Starts a press that mouseMoveEvent and mouseReleaseEvent follow.
    FDragging = true;
    FPressedInside = true;
    update();
}

void TColorPickerButton::mouseMoveEvent(QMouseEvent* e) {
    // While held, the face shows down with the pointer inside and up outside.
    if (!FDragging)
        return;
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != FPressedInside) {
        FPressedInside = inside;
        update();
    }
}

void TColorPickerButton::mouseReleaseEvent(QMouseEvent* e) {
    if (!FDragging)
        return;
    FDragging = false;
    FPressedInside = false;
    const bool inside = rect().contains(e->position().toPoint());
    // A grouped button released over itself toggles; any other goes back up.
    if (inside && FGroupIndex != 0) SetDown(!FDown);
    update();
    // clicked is emitted only on a release over the button; dragging off first cancels it.
    if (inside)
        emit clicked();
}

void TColorPickerButton::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isEnabled()) emit doubleClicked();
    // The double click's second press is handled as a normal press, so the face goes down again.
    mousePressEvent(e);
}

void TColorPickerButton::enterEvent(QEnterEvent* e) {
    FMouseInControl = true;
    update();
    QWidget::enterEvent(e);
}

void TColorPickerButton::leaveEvent(QEvent* e) {
    FMouseInControl = false;
    update();
    QWidget::leaveEvent(e);
}
