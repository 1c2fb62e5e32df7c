// The colour picker button: which cell a colour selects, the honeycomb and grey row of the custom
// area, the keyboard moves, and the pop-up's choices as the button reports them.
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "listservice/ColorPickerButton.h"

namespace {

// True when the low, middle and high bytes of a packed colour are equal, so red, green and blue
// match whatever their order; 0x0F0F0F passes, 0x0000FF fails.
bool isGrey(quint32 c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); }

} // namespace

TEST(ColorPicker, SelectsTheCellOfAColour) {
    // Built from a default TRGB, for which the next test shows the centre cell comes out white.
    const TCombArray combs = BuildColorCombs(TRGB{});
    const TCombArray greys = BuildBWCombs();
    // A honeycomb colour that is neither in the grid nor grey opens the custom field.
    int combIndex = -1;
    for (int i = 0; i < combs.size() && combIndex < 0; ++i) {
        bool inGrid = false;
        for (const NamedColor& g : ColorGrid)
            inGrid = inGrid || g.Value == combs[i].Color;
        if (!inGrid && !isGrey(combs[i].Color))
            combIndex = i;
    }
    // Without such a cell the honeycomb case below would index combs[-1], so the test stops here.
    ASSERT_GE(combIndex, 0);
    // Each case gives a colour, whether it is a system colour, the default field's text, the
    // expected cell and the expected custom index. A custom index of 0 means no custom colour.
    // Grey row entries come out negative, so greys[1] (225) gives -2. Honeycomb entries come out
    // positive, one past their index, so combs[i] gives i + 1. An empty default text means there
    // is no default field, so ColorDefault then finds no cell.
    const struct {
        quint32 color;
        bool sys;
        const char* defaultText;
        int cell, custom;
    } cases[] = {
        {0x0000FF, false, "", 16, 0},                       // "Red"
        {0x000000, false, "", 0, 0},                        // "Black"
        {0xFFFFFF, false, "", 39, 0},                       // white is in the grid before the greys
        {ColorNone, false, "Automatic", CellNone, 0},
        {ColorDefault, false, "Automatic", CellDefault, 0},
        {ColorDefault, false, "", CellNone, 0},             // no default field
        {ColorRef(225, 225, 225), false, "", CellCustom, -2},
        {combs[combIndex].Color, false, "", CellCustom, combIndex + 1},
        {ColorRef(1, 2, 3), false, "", CellNone, 0},
        {SystemColorFlag | 5, true, "", ColorGridCount + 5, 0},
    };
    for (const auto& c : cases) {
        // The expected cases show the lookup order: white is also combs[0] and greys.first(), yet
        // it lands on grid cell 39.
        const ColorSelection s = SelectColorCell(c.color, c.sys, QString::fromLatin1(c.defaultText), combs, greys);
        // std::hex prints the failing colour in hex.
        EXPECT_EQ(s.Cell, c.cell) << std::hex << c.color;
        EXPECT_EQ(s.CustomIndex, c.custom) << std::hex << c.color;
    }
    // Ties the first case's cell 16 to its grid name.
    EXPECT_STREQ(ColorGrid[16].Name, "Red");
}

// 127 cells are a centre plus six rings of 6k cells each, so 1 + 6 × (1+2+3+4+5+6) = 127.
TEST(ColorPicker, HoneycombAndGreyRow) {
    const TCombArray combs = BuildColorCombs(TRGB{});
    ASSERT_EQ(combs.size(), 127);
    EXPECT_EQ(combs[0].Color, ColorRef(255, 255, 255));
    // A set of (x, y) pairs: its size equals the cell count only if no two cells share a place.
    std::set<std::pair<int, int>> positions;
    for (const TCombEntry& c : combs)
        positions.insert({c.Position.x(), c.Position.y()});
    EXPECT_EQ(positions.size(), 127u) << "every cell has its own place";
    // The outer ring starts at index 1 + 3 * 6 * 5; its six corners, one per side of six cells.
    const quint32 corners[] = {0xFF00FF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
    // The outer ring has 36 cells. The cells before it number 1 + 6 × (1+…+5) = 91, so its corners
    // sit at 91, 97, 103, 109, 115 and 121, in the order of the corners array.
    for (int side = 0; side < 6; ++side)
        EXPECT_EQ(combs[91 + side * 6].Color, corners[side]) << side;
    // Spokes run from the centre: half-way to the magenta corner over a black centre.
    const TCombArray dark = BuildColorCombs(TRGB{0, 0, 0});
    EXPECT_EQ(dark[0].Color, 0u);
    // Index 19 = 1 + 6 × (1+2) is the first cell of ring 3 of 6, on the spoke toward the magenta
    // corner. It is expected half-way there, so 255 × 3/6 = 127.5 is expected as 128.
    EXPECT_EQ(dark[1 + 3 * 3 * 2].Color, ColorRef(128, 0, 128));

    // Seventeen entries from white to black, all grey. The steps are uneven: 255 to 225 is 30,
    // while 225 at index 1 down to 15 at index 15 is 14 steps of 15.
    const TCombArray greys = BuildBWCombs();
    ASSERT_EQ(greys.size(), 17);
    EXPECT_EQ(greys.first().Color, ColorRef(255, 255, 255));
    EXPECT_EQ(greys[1].Color, ColorRef(225, 225, 225));
    EXPECT_EQ(greys[15].Color, ColorRef(15, 15, 15));
    EXPECT_EQ(greys.last().Color, 0u);
    for (const TCombEntry& g : greys)
        EXPECT_TRUE(isGrey(g.Color));
}

// MoveColorHover takes the hovered cell, the key, and whether a default field, a custom field and
// system colours exist; it returns the new hovered cell. The cases show rows of eight cells. Right
// from 7 wraps to 8, and down from 3 gives 11. Left from 0 goes to the default field or wraps to
// 39. Up from the top row reaches the default field or stays put. Down from the last row reaches
// the custom field or the system colours.
TEST(ColorPicker, ArrowKeysMoveThroughGridAndFields) {
    const struct {
        int from, key;
        bool def, custom, sys;
        int to;
    } cases[] = {
        {CellNone, Qt::Key_Right, false, false, false, 0},
        {CellNone, Qt::Key_Right, true, false, false, CellDefault},
        {7, Qt::Key_Right, false, false, false, 8},            // wraps into the next row
        {8, Qt::Key_Left, false, false, false, 7},
        {39, Qt::Key_Right, false, true, false, CellCustom},
        {39, Qt::Key_Right, false, false, false, 0},
        {0, Qt::Key_Left, true, false, false, CellDefault},
        {0, Qt::Key_Left, false, false, false, 39},            // no default field: skipped
        {3, Qt::Key_Down, false, false, false, 11},
        {35, Qt::Key_Down, false, true, false, CellCustom},
        {35, Qt::Key_Down, false, false, true, 43},            // into the system colours
        {3, Qt::Key_Up, true, false, false, CellDefault},
        {3, Qt::Key_Up, false, false, false, 3},
        {CellDefault, Qt::Key_Down, true, false, false, 0},
        {CellCustom, Qt::Key_Up, false, true, false, 32},
    };
    // The message names the start cell and key of a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(MoveColorHover(c.from, c.key, c.def, c.custom, c.sys), c.to) << c.from << " key " << c.key;
}

TEST(ColorPicker, PopupChoicesReachTheButton) {
    TColorPickerButton button;
    button.SetCustomText(QStringLiteral("&More colours..."));
    // 0x0000FF is grid cell 16, "Red", which the pop-up selects on opening.
    button.SetSelectionColor(0x0000FF);
    QSignalSpy changes(&button, &TColorPickerButton::changed);
    // Keys go straight to the pop-up, not to the button, since the open pop-up handles them.
    auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(button.Popup(), &e);
    };

    // Opening selects "Red" and hovers nothing; Escape closes without a change.
    button.SetDroppedDown(true);
    EXPECT_TRUE(button.Popup()->isVisible());
    EXPECT_EQ(button.Popup()->FSelectedIndex, 16);
    EXPECT_EQ(button.Popup()->FHoverIndex, CellNone);
    // Escape closes without emitting changed, and the selection stays red.
    key(Qt::Key_Escape);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_FALSE(button.Popup()->isVisible());
    EXPECT_EQ(button.SelectionColor(), 0x0000FFu);
    EXPECT_EQ(changes.count(), 0);

    // Enter takes the hovered cell.
    button.SetDroppedDown(true);
    // From no hover, Right goes to cell 0, as the arrow-key cases show.
    key(Qt::Key_Right); // Black
    key(Qt::Key_Right); // Brown
    // Return takes the hovered cell 1 and closes; this is the first changed signal.
    key(Qt::Key_Return);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_EQ(button.SelectionColor(), ColorGrid[1].Value);
    EXPECT_EQ(changes.count(), 1);

    // The custom field keeps the pop-up open; a comb then taken closes it with that colour.
    button.SetDroppedDown(true);
    // The hover is set directly rather than stepped to with keys.
    button.Popup()->FHoverIndex = CellCustom;
    // Return on the custom field opens the custom area instead of closing, so nothing changes yet.
    key(Qt::Key_Return);
    EXPECT_TRUE(button.DroppedDown());
    // -2 uses the negative grey row encoding, naming greys[1].
    button.Popup()->FCustomIndex = -2; // the 225 grey
    // TakeCell commits the custom colour, closes the pop-up and emits the second changed.
    button.Popup()->TakeCell(CellCustom);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_EQ(button.SelectionColor(), ColorRef(225, 225, 225));
    EXPECT_EQ(changes.count(), 2);

    EXPECT_EQ(ColorRefToHexRGB(0x0000FF), "FF0000");
    // The low byte is printed first: 0x336699 has red 0x99, green 0x66, blue 0x33, giving
    // "996633".
    EXPECT_EQ(ColorRefToHexRGB(0x336699), "996633");
}

TEST(ColorPicker, TheButtonsLookFollowsItsProperties) {
    TColorPickerButton button;
    button.resize(60, 22);
    button.SetSelectionColor(ColorRef(0, 200, 0));
    QPalette pal = button.palette();
    pal.setColor(QPalette::Button, QColor(240, 240, 240));
    pal.setColor(QPalette::Dark, QColor(100, 100, 100));
    pal.setColor(QPalette::Light, QColor(255, 255, 255));
    button.setPalette(pal);
    // Each call grabs the widget anew, so a read reflects the button's current flat, hover and
    // border state.
    auto pixel = [&button](QPoint at) { return QColor(button.grab().toImage().pixel(at)); };
    const QColor face(240, 240, 240), dark(100, 100, 100), light(255, 255, 255);

    // Flat: the edges show only while the mouse is over the button.
    const struct {
        // A raised button always shows its dark edge at the corner pixel. A flat one shows the
        // face colour there unless the mouse is over it.
        bool flat, hot;
        QColor corner;
    } looks[] = {{false, false, dark}, {false, true, dark}, {true, false, face}, {true, true, dark}};
    for (const auto& l : looks) {
        button.SetFlat(l.flat);
        if (l.hot) {
            // An enter event with local, scene and global positions stands in for the mouse
            // arriving; a plain Leave event clears it.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&button, &leave);
        }
        EXPECT_EQ(button.MouseInControl(), l.hot);
        EXPECT_EQ(pixel(QPoint(0, 0)), l.corner) << l.flat << l.hot;
    }

    // The colour bar's edge: none, flat, sunken (dark above, light below) or raised.
    const QRect bar = button.IndicatorRect();
    // above is one pixel over the bar, while below is the bar's own last row. So with no border,
    // below reads the bar's green itself.
    const QPoint above(bar.center().x(), bar.top() - 1), below(bar.center().x(), bar.bottom());
    const struct {
        TColorPickerButton::TIndicatorBorder border;
        QColor top, bottom;
    } borders[] = {{TColorPickerButton::ibNone, face, QColor(0, 200, 0)},
                   {TColorPickerButton::ibFlat, dark, dark},
                   {TColorPickerButton::ibSunken, dark, light},
                   {TColorPickerButton::ibRaised, light, dark}};
    for (const auto& b : borders) {
        button.SetIndicatorBorder(b.border);
        EXPECT_EQ(pixel(above), b.top) << b.border;
        EXPECT_EQ(pixel(below), b.bottom) << b.border;
    }

    // The arrow takes its colour; disabled, it greys.
    button.SetDropDownArrowColor(ColorRef(255, 0, 0));
    EXPECT_EQ(pixel(button.ArrowCentre()), QColor(255, 0, 0));
    button.setEnabled(false);
    // Only "not the set colour" is checked for the disabled arrow, not any particular grey.
    EXPECT_NE(pixel(button.ArrowCentre()), QColor(255, 0, 0));
    button.setEnabled(true);
}

// Pressing shows the button down, and leaving its 60-pixel width while held shows it up. Coming
// back shows it down again. Releasing inside emits exactly one click.
TEST(ColorPicker, AHeldButtonShowsDownOnlyWhileThePointerIsInside) {
    TColorPickerButton button;
    button.resize(60, 22);
    QSignalSpy clicks(&button, &TColorPickerButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.ShowsDown());
    // A move event with no button changing but the left button held, at x 200, beyond the button's
    // width.
    QMouseEvent out(QEvent::MouseMove, QPointF(200, 10), QPointF(200, 10), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &out);
    EXPECT_FALSE(button.ShowsDown());
    QMouseEvent in(QEvent::MouseMove, QPointF(12, 10), QPointF(12, 10), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &in);
    EXPECT_TRUE(button.ShowsDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(12, 10));
    EXPECT_FALSE(button.ShowsDown());
    EXPECT_EQ(clicks.count(), 1);
}

// Spacing shifts cell 0 one for one: 8 to 20 moves it 12 right. -5 is clamped to 0, so it ends 8
// left of where spacing 8 put it.
TEST(ColorPicker, PopupSpacingMovesTheGridAndNeverGoesBelowZero) {
    TColorPickerButton button;
    button.SetPopupSpacing(8);
    const int at8 = button.Popup()->CellRect(0).left();
    button.SetPopupSpacing(20);
    EXPECT_EQ(button.Popup()->CellRect(0).left(), at8 + 12);
    button.SetPopupSpacing(-5);
    EXPECT_EQ(button.Popup()->FSpacing, 0);
    EXPECT_EQ(button.Popup()->CellRect(0).left(), at8 - 8);
}

TEST(ColorPicker, GlyphAndCaptionFollowLayoutMarginAndSpacing) {
    const QRect wide(0, 0, 100, 30), tall(0, 0, 100, 60);
    const QSize glyph(16, 16), text(40, 14);
    // Margin -1 centres the glyph, spacing and caption. In the first case 16 + 4 + 40 = 60 of 100
    // leaves 40, half of it 20, so the glyph is at 20 and the caption at 20 + 16 + 4 = 40.
    // Vertically (30 − 16)/2 = 7 and (30 − 14)/2 = 8. A margin of 5 on the right gives a glyph at
    // 100 − 5 − 16 = 79 and a caption at 79 − 4 − 40 = 35. Top, centred takes (60 − 34)/2 = 13. A
    // glyph alone adds no spacing: (100 − 16)/2 = 42.
    const struct {
        const char* what;
        QRect client;
        QSize glyph, text;
        TButtonLayout layout;
        int margin, spacing;
        QRect glyphAt, textAt;
    } cases[] = {
        {"left, centred", wide, glyph, text, blGlyphLeft, -1, 4, {20, 7, 16, 16}, {40, 8, 40, 14}},
        {"right, centred", wide, glyph, text, blGlyphRight, -1, 4, {64, 7, 16, 16}, {20, 8, 40, 14}},
        {"left, margin 5", wide, glyph, text, blGlyphLeft, 5, 4, {5, 7, 16, 16}, {25, 8, 40, 14}},
        {"right, margin 5", wide, glyph, text, blGlyphRight, 5, 4, {79, 7, 16, 16}, {35, 8, 40, 14}},
        {"left, spacing 10", wide, glyph, text, blGlyphLeft, 0, 10, {0, 7, 16, 16}, {26, 8, 40, 14}},
        {"top, centred", tall, glyph, text, blGlyphTop, -1, 4, {42, 13, 16, 16}, {30, 33, 40, 14}},
        {"bottom, centred", tall, glyph, text, blGlyphBottom, -1, 4, {42, 31, 16, 16}, {30, 13, 40, 14}},
        {"bottom, margin 2", tall, glyph, text, blGlyphBottom, 2, 4, {42, 42, 16, 16}, {30, 24, 40, 14}},
        {"glyph alone: no spacing", wide, glyph, {}, blGlyphLeft, -1, 4, {42, 7, 16, 16}, {}},
        {"caption alone", wide, {}, text, blGlyphRight, -1, 4, {}, {30, 8, 40, 14}},
        {"offset client", wide.translated(3, 2), glyph, text, blGlyphLeft, -1, 4, {23, 9, 16, 16}, {43, 10, 40, 14}},
    };
    for (const auto& c : cases) {
        // An empty glyph or caption size yields an empty rectangle for it.
        const TButtonLayoutRects r = CalcButtonLayout(c.client, c.glyph, c.text, c.layout, c.margin, c.spacing);
        EXPECT_EQ(r.Glyph, c.glyphAt) << c.what;
        EXPECT_EQ(r.Caption, c.textAt) << c.what;
    }

    // The button draws its glyph where the layout puts it, left of the arrow zone.
    TColorPickerButton button;
    button.resize(80, 30);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 200));
    // The bottom-left pixel sets the transparent colour, so the centre stays blue.
    picture.setPixel(0, 9, qRgb(255, 255, 255)); // the transparent colour
    button.SetGlyph(picture);
    for (TButtonLayout layout : {blGlyphLeft, blGlyphRight}) {
        button.SetLayout(layout);
        const QRect at = button.ContentRects().Glyph;
        ASSERT_EQ(at.size(), QSize(10, 10));
        // The glyph must end left of the arrow zone at the button's right.
        EXPECT_LT(at.right(), button.width() - button.DropDownWidth());
        EXPECT_EQ(QColor(button.grab().toImage().pixel(at.center())), QColor(0, 0, 200)) << layout;
    }
    // The loop left the layout at blGlyphRight, so a zero margin puts the glyph against the arrow
    // zone, 3 pixels from it.
    button.SetMargin(0);
    EXPECT_EQ(button.ContentRects().Glyph.right(), button.width() - button.DropDownWidth() - 3)
        << "right layout, no margin: against the arrow zone";
}

TEST(ColorPicker, GlyphStatesComeFromTheBitmapAndShareTheCache) {
    // Four 8x8 images side by side; the bottom-left pixel's colour is the transparent one.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // Four 8×8 blocks in the order up, disabled, down, exclusive. The magenta pixel at (0, 7)
    // marks the transparent colour.
    QImage strip(32, 8, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) strip.setPixel(8 * i + x, y, colours[i].rgb());
    strip.setPixel(0, 7, qRgb(255, 0, 255));
    const auto centre = [](const QPixmap& p) { return QColor(p.toImage().pixel(4, 4)); };

    // With fewer images, missing states fall back to the up image: three images lack exclusive,
    // and two lack down and exclusive as well.
    const struct {
        int numGlyphs;
        QColor up, disabled, down, exclusive;
    } cases[] = {
        {4, Qt::red, Qt::green, Qt::blue, Qt::yellow},
        {3, Qt::red, Qt::green, Qt::blue, Qt::red}, // no exclusive image: the up image
        {2, Qt::red, Qt::green, Qt::red, Qt::red},
    };
    for (const auto& c : cases) {
        TButtonGlyph g;
        // Cutting the strip to 8 × numGlyphs wide keeps each state 8×8, as Size confirms.
        g.SetGlyph(strip.copy(0, 0, 8 * c.numGlyphs, 8));
        g.SetNumGlyphs(c.numGlyphs);
        EXPECT_EQ(g.Size(), QSize(8, 8));
        EXPECT_EQ(centre(g.StateImage(bsUp)), c.up) << c.numGlyphs;
        EXPECT_EQ(centre(g.StateImage(bsDisabled)), c.disabled) << c.numGlyphs;
        EXPECT_EQ(centre(g.StateImage(bsDown)), c.down) << c.numGlyphs;
        EXPECT_EQ(centre(g.StateImage(bsExclusive)), c.exclusive) << c.numGlyphs;
        // The magenta pixel becomes fully transparent in the up image.
        EXPECT_EQ(g.StateImage(bsUp).toImage().pixelColor(0, 7).alpha(), 0) << "the transparent colour";
    }

    // One image: the disabled one is made, grey, and keeps the transparent pixel transparent.
    {
        // one holds the red block with the magenta pixel; other holds plain green.
        TButtonGlyph one, other;
        one.SetGlyph(strip.copy(0, 0, 8, 8));
        other.SetGlyph(strip.copy(8, 0, 8, 8));
        EXPECT_EQ(one.NumGlyphs(), 1);
        // With a single image the disabled state is generated. It is grey and not red, and the
        // transparent pixel stays transparent.
        const QImage disabled = one.StateImage(bsDisabled).toImage();
        const QColor grey = disabled.pixelColor(4, 4);
        EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue()) << grey.name().toStdString();
        EXPECT_NE(grey, QColor(Qt::red));
        EXPECT_EQ(disabled.pixelColor(0, 7).alpha(), 0);
        // Requesting an image puts other into the cache, next to one.
        other.StateImage(bsUp);
        EXPECT_FALSE(GlyphCache().Empty());
        // Glyphs of one size share one list, so the 8×8 list holds two.
        EXPECT_EQ(GlyphCache().GetList(8, 8)->Count(), 2) << "both glyphs of one size share a list";
    }
    // Both glyphs are gone at the scope's end, and with them the cache's only list.
    EXPECT_TRUE(GlyphCache().Empty()) << "the list goes with its last glyph";

    TGlyphList list(2, 2);
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    // Slots are numbered from 0 in order of adding; an invalid QColor is passed as the mask
    // colour.
    EXPECT_EQ(list.AddMasked(tiny, QColor()), 0);
    EXPECT_EQ(list.AddMasked(tiny, QColor()), 1);
    EXPECT_EQ(list.AddMasked(tiny, QColor()), 2);
    // Deleting leaves a null image in slot 1 without shifting slot 2, so the next add fills slot 1
    // and the count stays 3.
    list.Delete(1);
    EXPECT_TRUE(list.Image(1).isNull());
    EXPECT_EQ(list.AddMasked(tiny, QColor()), 1) << "the first free slot is reused";
    EXPECT_EQ(list.Count(), 3);
}

TEST(ColorPicker, GroupedButtonsKeepAtMostOneDown) {
    QWidget parent;
    TColorPickerButton a(&parent), b(&parent), c(&parent), loose(&parent);
    a.SetGroupIndex(1);
    b.SetGroupIndex(1);
    c.SetGroupIndex(2);
    // Reads Down of a, b, c and loose as four digits, with 1 meaning down.
    const auto downs = [&] {
        return QString("%1%2%3%4").arg(a.Down()).arg(b.Down()).arg(c.Down()).arg(loose.Down());
    };
    // The steps run in order, each on the state the previous one left. Within a group at most one
    // button is down. Without AllowAllUp the down button cannot be put up, by SetDown or by a
    // click. Group index 0 means no group, and such a button never goes down. Leaving a group puts
    // the button up.
    const struct {
        const char* what;
        std::function<void()> step;
        const char* expected; // Down of a, b, c, loose
    } steps[] = {
        {"a down", [&] { a.SetDown(true); }, "1000"},
        {"b down puts a up", [&] { b.SetDown(true); }, "0100"},
        {"another group is left alone", [&] { c.SetDown(true); }, "0110"},
        {"the down button stays down", [&] { b.SetDown(false); }, "0110"},
        {"a button of no group is never down", [&] { loose.SetDown(true); }, "0110"},
        {"all up allowed for the group", [&] { a.SetAllowAllUp(true); }, "0110"},
        {"b goes up", [&] { b.SetDown(false); }, "0010"},
        {"a click puts a down", [&] { QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 5)); }, "1010"},
        {"a second click puts it up", [&] { QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 5)); }, "0010"},
        {"without all up a click keeps c down", [&] { QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5)); },
         "0010"},
        {"leaving its group puts c up", [&] { c.SetGroupIndex(0); }, "0000"},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(downs(), s.expected) << s.what;
    }
    // AllowAllUp was set only on a, yet b reports it too, since both are in group 1.
    EXPECT_TRUE(b.AllowAllUp()) << "the group shares AllowAllUp";
    a.SetDown(true);
    // A grouped button that is down reports bsExclusive and draws down.
    EXPECT_EQ(a.State(), bsExclusive);
    EXPECT_TRUE(a.ShowsDown());
    a.setEnabled(false);
    // Disabling wins over being down.
    EXPECT_EQ(a.State(), bsDisabled);
}

TEST(ColorPicker, ATransparentButtonShowsItsParentWhileUp) {
    QWidget parent;
    parent.resize(100, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(200, 0, 0));
    parent.setPalette(pal);
    TColorPickerButton button(&parent);
    button.setGeometry(10, 5, 60, 22);
    QPalette own = button.palette();
    own.setColor(QPalette::Button, QColor(240, 240, 240));
    button.setPalette(own);
    // Parent coordinates: (15, 9) is (5, 4) inside the button placed at (10, 5).
    const QPoint face(15, 9); // inside the button, away from caption, bar and edges
    for (bool transparent : {false, true}) {
        button.SetTransparent(transparent);
        // Transparent, the parent's red shows through the face; otherwise the button's own face
        // colour does.
        EXPECT_EQ(QColor(parent.grab().toImage().pixel(face)),
                  transparent ? QColor(200, 0, 0) : QColor(240, 240, 240))
            << transparent;
    }
}

TEST(ColorPicker, DropChangingMayRefuseAndFieldsAskForTheirHints) {
    TColorPickerButton button;
    button.SetCustomText(QStringLiteral("&More"));
    button.SetDefaultText(QStringLiteral("Automatic"));
    button.setToolTip(QStringLiteral("the button's hint"));
    QSignalSpy dropChanges(&button, &TColorPickerButton::dropChanged);
    bool allow = false;
    QList<bool> asked;
    // The handler sees the button and its current state before each change, and may veto it
    // through allowed.
    button.OnDropChanging = [&](TColorPickerButton* sender, bool& allowed) {
        EXPECT_EQ(sender, &button);
        asked << sender->DroppedDown();
        allowed = allow;
    };
    // The first attempt to open is refused, so the pop-up stays hidden.
    button.SetDroppedDown(true);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_FALSE(button.Popup()->isVisible());
    allow = true;
    button.SetDroppedDown(true);
    EXPECT_TRUE(button.DroppedDown());
    allow = false;
    button.SetDroppedDown(false);
    EXPECT_TRUE(button.DroppedDown()) << "closing refused";
    allow = true;
    button.SetDroppedDown(false);
    EXPECT_FALSE(button.DroppedDown());
    // Four attempts: two while closed to open, two while open to close. Only the two allowed ones
    // emit dropChanged.
    EXPECT_EQ(asked, (QList<bool>{false, false, true, true}));
    EXPECT_EQ(dropChanges.count(), 2);

    TColorPopup* popup = button.Popup();
    // Grid cells are hinted with their colour name, without asking OnHint, as the cells list below
    // confirms.
    EXPECT_EQ(popup->CellHint(16), "Red");
    EXPECT_EQ(popup->CellHint(CellCustom), "the button's hint") << "no OnHint: the button's hint";
    QList<int> cells;
    button.OnHint = [&](TColorPickerButton*, int cell, QString& hint) {
        cells << cell;
        if (cell == CellCustom) hint = QStringLiteral("mix your own");
    };
    EXPECT_EQ(popup->CellHint(CellCustom), "mix your own");
    // OnHint leaves the default field's hint empty, so the tooltip is used instead.
    EXPECT_EQ(popup->CellHint(CellDefault), "the button's hint") << "an empty answer falls back";
    EXPECT_EQ(popup->CellHint(3), "Dark Green");
    // Only the custom and default fields asked OnHint; grid cell 3 did not.
    EXPECT_EQ(cells, (QList<int>{CellCustom, CellDefault}));
}

// The pop-up lies on the screen's free area however it is placed or sized: under the button,
// above it when the bottom is near, moved in from either side.
TEST(ColorPicker, PopupPlaceKeepsItOnTheScreen) {
    // Worked cases. Below the button, y is 100 + 22 = 122 and x is one pixel left, 99. At the
    // bottom, 900 − 160 = 740. At the right edge, 1280 − 190 = 1090. Off the left edge x is pushed
    // to 0. For 600 tall there are only 478 pixels below and 500 above, so it goes to 0.
    const QRect screen(0, 0, 1280, 1000);
    const struct {
        const char* name;
        QRect button;
        QSize popup;
        QPoint at;
    } cases[] = {
        {"room below", {100, 100, 45, 22}, {164, 160}, {99, 122}},
        {"bottom edge: above", {100, 900, 45, 22}, {164, 160}, {99, 740}},
        {"right edge: moved left", {1250, 100, 45, 22}, {190, 300}, {1090, 122}},
        {"left edge: moved right", {-20, 100, 45, 22}, {190, 300}, {0, 122}},
        {"taller than above and below: at the top", {100, 500, 45, 22}, {190, 600}, {99, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = ColorPopupPlace(c.button, c.popup, screen);
        EXPECT_EQ(at, c.at);
        // Whatever the case, the whole pop-up must lie on the screen.
        EXPECT_TRUE(screen.contains(QRect(at, c.popup))) << at.x() << "," << at.y();
    }
}

// Opening the custom area widens the pop-up; beside the screen's right edge it moves left with it,
// the slider whole.
TEST(ColorPicker, PopupStaysOnTheScreenWhenItsCustomAreaOpens) {
    QWidget window;
    const QRect free = window.screen()->availableGeometry();
    // The window sits against the right edge of the free screen area, and the button at the
    // window's right.
    window.setGeometry(free.right() - 200, free.top() + 50, 200, 100);
    TColorPickerButton button(&window);
    button.SetCustomText(QStringLiteral("&More colours..."));
    button.move(window.width() - button.width(), 10);
    window.show();
    button.SetDroppedDown(true);
    TColorPopup* popup = button.Popup();
    const QSize closed = popup->size();
    EXPECT_TRUE(free.contains(popup->geometry()));
    // Hovering the custom field and pressing Return opens the custom area, widening the pop-up.
    // Its new geometry must still fit the free area.
    popup->FHoverIndex = CellCustom;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &enter);
    ASSERT_TRUE(popup->CustomShown());
    ASSERT_GT(popup->width(), closed.width());
    EXPECT_TRUE(free.contains(popup->geometry()))
        << popup->x() << "," << popup->y() << " " << popup->width() << "x" << popup->height() << " on "
        << free.width() << "x" << free.height();
}
