// The colour picker button: which cell a colour selects, the honeycomb and grey row of the custom
// area, the keyboard moves, and the pop-up's choices as the button reports them.
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include "listservice/ColorPickerButton.h"

namespace {

bool isGrey(quint32 c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); }

} // namespace

TEST(ColorPicker, SelectsTheCellOfAColour) {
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
    ASSERT_GE(combIndex, 0);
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
        const ColorSelection s = SelectColorCell(c.color, c.sys, QString::fromLatin1(c.defaultText), combs, greys);
        EXPECT_EQ(s.Cell, c.cell) << std::hex << c.color;
        EXPECT_EQ(s.CustomIndex, c.custom) << std::hex << c.color;
    }
    EXPECT_STREQ(ColorGrid[16].Name, "Red");
}

TEST(ColorPicker, HoneycombAndGreyRow) {
    const TCombArray combs = BuildColorCombs(TRGB{});
    ASSERT_EQ(combs.size(), 127);
    EXPECT_EQ(combs[0].Color, ColorRef(255, 255, 255));
    std::set<std::pair<int, int>> positions;
    for (const TCombEntry& c : combs)
        positions.insert({c.Position.x(), c.Position.y()});
    EXPECT_EQ(positions.size(), 127u) << "every cell has its own place";
    // The outer ring starts at index 1 + 3 * 6 * 5; its six corners, one per side of six cells.
    const quint32 corners[] = {0xFF00FF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
    for (int side = 0; side < 6; ++side)
        EXPECT_EQ(combs[91 + side * 6].Color, corners[side]) << side;
    // Spokes run from the centre: half-way to the magenta corner over a black centre.
    const TCombArray dark = BuildColorCombs(TRGB{0, 0, 0});
    EXPECT_EQ(dark[0].Color, 0u);
    EXPECT_EQ(dark[1 + 3 * 3 * 2].Color, ColorRef(128, 0, 128));

    const TCombArray greys = BuildBWCombs();
    ASSERT_EQ(greys.size(), 17);
    EXPECT_EQ(greys.first().Color, ColorRef(255, 255, 255));
    EXPECT_EQ(greys[1].Color, ColorRef(225, 225, 225));
    EXPECT_EQ(greys[15].Color, ColorRef(15, 15, 15));
    EXPECT_EQ(greys.last().Color, 0u);
    for (const TCombEntry& g : greys)
        EXPECT_TRUE(isGrey(g.Color));
}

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
    for (const auto& c : cases)
        EXPECT_EQ(MoveColorHover(c.from, c.key, c.def, c.custom, c.sys), c.to) << c.from << " key " << c.key;
}

TEST(ColorPicker, PopupChoicesReachTheButton) {
    TColorPickerButton button;
    button.SetCustomText(QStringLiteral("&More colours..."));
    button.SetSelectionColor(0x0000FF);
    QSignalSpy changes(&button, &TColorPickerButton::changed);
    auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(button.Popup(), &e);
    };

    // Opening selects "Red" and hovers nothing; Escape closes without a change.
    button.SetDroppedDown(true);
    EXPECT_TRUE(button.Popup()->isVisible());
    EXPECT_EQ(button.Popup()->FSelectedIndex, 16);
    EXPECT_EQ(button.Popup()->FHoverIndex, CellNone);
    key(Qt::Key_Escape);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_FALSE(button.Popup()->isVisible());
    EXPECT_EQ(button.SelectionColor(), 0x0000FFu);
    EXPECT_EQ(changes.count(), 0);

    // Enter takes the hovered cell.
    button.SetDroppedDown(true);
    key(Qt::Key_Right); // Black
    key(Qt::Key_Right); // Brown
    key(Qt::Key_Return);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_EQ(button.SelectionColor(), ColorGrid[1].Value);
    EXPECT_EQ(changes.count(), 1);

    // The custom field keeps the pop-up open; a comb then taken closes it with that colour.
    button.SetDroppedDown(true);
    button.Popup()->FHoverIndex = CellCustom;
    key(Qt::Key_Return);
    EXPECT_TRUE(button.DroppedDown());
    button.Popup()->FCustomIndex = -2; // the 225 grey
    button.Popup()->TakeCell(CellCustom);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_EQ(button.SelectionColor(), ColorRef(225, 225, 225));
    EXPECT_EQ(changes.count(), 2);

    EXPECT_EQ(ColorRefToHexRGB(0x0000FF), "FF0000");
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
    auto pixel = [&button](QPoint at) { return QColor(button.grab().toImage().pixel(at)); };
    const QColor face(240, 240, 240), dark(100, 100, 100), light(255, 255, 255);

    // Flat: the edges show only while the mouse is over the button.
    const struct {
        bool flat, hot;
        QColor corner;
    } looks[] = {{false, false, dark}, {false, true, dark}, {true, false, face}, {true, true, dark}};
    for (const auto& l : looks) {
        button.SetFlat(l.flat);
        if (l.hot) {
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
    EXPECT_NE(pixel(button.ArrowCentre()), QColor(255, 0, 0));
    button.setEnabled(true);
}

TEST(ColorPicker, AHeldButtonShowsDownOnlyWhileThePointerIsInside) {
    TColorPickerButton button;
    button.resize(60, 22);
    QSignalSpy clicks(&button, &TColorPickerButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.ShowsDown());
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
