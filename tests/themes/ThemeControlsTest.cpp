// The theme editor's two controls: the rhombus arrow buttons and the pop-up button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "themes/ERombBtn.h"
#include "themes/PopBut.h"

namespace {

// Centres of the four buttons of a 200 x 200 control with the space of 2 it gets when shown.
const QPoint UpPoint(100, 20), LeftPoint(20, 100), DownPoint(100, 180), RightPoint(180, 100);

// Sends a single press at p, in w's coordinates, with no modifiers; release does the same for the
// release.
void press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(w, b, Qt::NoModifier, p);
}

void release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(w, b, Qt::NoModifier, p);
}

} // namespace

// RombButtonAt takes width, height, space and a point, and names the rhombus under it. Points in
// the gaps along the two diagonals, or outside the four rhombi, give erbNone.
TEST(RombButtons, HitTestAt200) {
    struct Case {
        QPoint p;
        TEnhRombButtonPressed expected;
        const char* what;
    } cases[] = {
        {UpPoint, erbUp, "up"},
        {LeftPoint, erbLeft, "left"},
        {DownPoint, erbDown, "down"},
        {RightPoint, erbRight, "right"},
        {{70, 40}, erbUp, "inside the up rhombus, off its axis"},
        {{52, 100}, erbLeft, "near the left rhombus's right corner"},
        {{100, 100}, erbNone, "centre, on the falling diagonal"},
        {{102, 98}, erbNone, "centre, in the rising diagonal's gap"},
        {{150, 150}, erbNone, "falling diagonal"},
        {{152, 149}, erbNone, "within 2s of the falling diagonal"},
        {{190, 10}, erbNone, "rising diagonal, top-right corner"},
        {{10, 190}, erbNone, "rising diagonal, bottom-left corner"},
        {{150, 20}, erbNone, "outside, above the right rhombus"},
        {{30, 10}, erbNone, "outside, top-left corner"},
        {{0, 0}, erbNone, "origin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RombButtonAt(200, 200, 2, c.p.x(), c.p.y()), c.expected) << c.what;
}

TEST(RombButtons, ButtonSpaceAndSizeRules) {
    TEnhRombButtons r;
    r.show();
    EXPECT_EQ(r.size(), QSize(200, 200));
    EXPECT_EQ(r.ButtonSpace(), 2) << "the first size change raises the space of 1 to 2";
    // 60 is more than 200 div 6 = 33, so the space is lowered to 33.
    r.SetButtonSpace(60);
    EXPECT_EQ(r.ButtonSpace(), 33) << "lowered to width div 6";
    // Resizing to 120 x 80 keeps the control square at 120, and the space of 33 is lowered again
    // to 120 div 6 = 20.
    r.resize(120, 80);
    EXPECT_EQ(r.size(), QSize(120, 120)) << "the control stays square";
    EXPECT_EQ(r.ButtonSpace(), 20);
    // Zero is raised to the smallest space, 1, and the next size change turns that 1 into 2 again.
    r.SetButtonSpace(0);
    EXPECT_EQ(r.ButtonSpace(), 1);
    r.resize(130, 130);
    EXPECT_EQ(r.ButtonSpace(), 2);
}

TEST(RombButtons, MouseClicksAndDisabledButtons) {
    TEnhRombButtons r;
    r.show();
    QSignalSpy upClick(&r, &TEnhRombButtons::OnUpClick), upDown(&r, &TEnhRombButtons::OnUpMouseDown),
        upUp(&r, &TEnhRombButtons::OnUpMouseUp), leftClick(&r, &TEnhRombButtons::OnLeftClick);

    // A press draws the up rhombus pressed and fires mouse-down at once.
    press(&r, UpPoint);
    EXPECT_TRUE(r.ButtonDrawnPressed(erbUp));
    EXPECT_EQ(upClick.count(), 0) << "the click comes on release";
    release(&r, QPoint(5, 195)); // where the mouse is released does not matter
    EXPECT_EQ(upDown.count(), 1);
    EXPECT_EQ(upClick.count(), 1);
    EXPECT_EQ(upUp.count(), 1);
    EXPECT_EQ(r.ButtonDown(), erbNone);

    // The centre lies in no rhombus, so the total stays at the one mouse-down from before.
    press(&r, QPoint(100, 100)); // the centre presses nothing
    release(&r, QPoint(100, 100));
    EXPECT_EQ(upDown.count() + leftClick.count(), 1);

    // The mask keeps every button except up enabled.
    r.SetEnabledButtons(AllRombButtons & ~rombBit(rbUp));
    press(&r, UpPoint);
    EXPECT_FALSE(r.ButtonDrawnPressed(erbUp)) << "a disabled button is not drawn pressed";
    release(&r, UpPoint);
    EXPECT_EQ(upDown.count(), 2) << "its mouse-down still fires";
    EXPECT_EQ(upClick.count(), 1) << "but no click";
    EXPECT_EQ(upUp.count(), 1) << "and no mouse-up";
}

TEST(RombButtons, ArrowKeysClickOnceOnRelease) {
    TEnhRombButtons r;
    r.show();
    QSignalSpy left(&r, &TEnhRombButtons::OnLeftClick), down(&r, &TEnhRombButtons::OnDownClick);
    QTest::keyPress(&r, Qt::Key_Left);
    // Auto-repeated events (the last argument is true) neither click nor clear the held button, so
    // only the final real release clicks.
    for (int i = 0; i < 3; ++i) { // held: the key repeats as release/press pairs
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&r, &up);
        QApplication::sendEvent(&r, &down);
    }
    EXPECT_EQ(r.ButtonDown(), erbLeft);
    EXPECT_EQ(left.count(), 0);
    QTest::keyRelease(&r, Qt::Key_Left);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(r.ButtonDown(), erbNone);

    // A key whose button is disabled is swallowed; its later release clicks nothing.
    r.SetEnabledButtons(AllRombButtons & ~rombBit(rbLeft));
    // Left is now disabled, so its click leaves the count at 1, while Down, still enabled, clicks
    // once.
    QTest::keyClick(&r, Qt::Key_Left);
    EXPECT_EQ(left.count(), 1);
    QTest::keyClick(&r, Qt::Key_Down);
    EXPECT_EQ(down.count(), 1);
}

TEST(RombButtons, FocusLossReleasesAStuckPress) {
    QWidget window;
    auto* r = new TEnhRombButtons(&window);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(210, 0, 20, 20);
    window.show();
    // The window must be exposed and active for the focus change to reach the control as a
    // focus-out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QSignalSpy up(r, &TEnhRombButtons::OnUpClick), right(r, &TEnhRombButtons::OnRightClick);

    press(r, UpPoint);
    ASSERT_EQ(r->ButtonDown(), erbUp);
    // Focus moves away before any release, so the press can only end through the focus loss.
    other->setFocus(); // the release goes elsewhere
    QApplication::processEvents();
    ASSERT_FALSE(r->hasFocus());
    EXPECT_EQ(r->ButtonDown(), erbNone);
    EXPECT_FALSE(r->ButtonDrawnPressed(erbUp));
    EXPECT_EQ(up.count(), 0) << "losing the focus clicks nothing";

    press(r, RightPoint); // the control answers again
    release(r, RightPoint);
    EXPECT_EQ(right.count(), 1);
}

namespace {

// A pop-up button in a window, with a menu that records where it opened and closes itself.
struct PopupFixture {
    // The menu's aboutToShow handler notes whether the button is drawn pressed. A zero timer,
    // which fires once the menu is up, then records the menu's position and closes it, so the
    // press that opened the menu returns to the test.
    PopupFixture() {
        window.resize(300, 200);
        button = new TPopupButton(&window);
        // The & makes Alt+P the accelerator used in the first popup test.
        button->SetCaption(QStringLiteral("Load/Extract &Pictures"));
        button->move(40, 30);
        menu.addAction(QStringLiteral("Load Main Picture"));
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] {
            pressedWhileOpen = button->MDown();
            QTimer::singleShot(0, &menu, [this] {
                openedAt = menu.pos();
                menu.close();
            });
        });
        button->SetPopupMenu(&menu);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The global position of the button's bottom-left corner, which is where the menu is expected
    // to open.
    QPoint below() const { return button->mapToGlobal(QPoint(0, button->height())); }

    QWidget window;
    TPopupButton* button;
    QMenu menu;
    // (-1, -1) marks a menu that has not opened; it is reset before each check.
    QPoint openedAt{-1, -1};
    bool pressedWhileOpen = false;
};

} // namespace

TEST(PopupButton, OpensItsMenuBelowOnPressSpaceAndAccelerator) {
    PopupFixture f;
    // 120 x 23 is the button's own size; the fixture sets none.
    EXPECT_EQ(f.button->size(), QSize(120, 23));

    QTest::mousePress(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(f.openedAt, f.below()) << "left press";
    EXPECT_TRUE(f.pressedWhileOpen);
    // Once the menu has closed, the button is drawn released again, even before the mouse is
    // released.
    EXPECT_FALSE(f.button->MDown()) << "drawn released once the menu closed";
    QTest::mouseRelease(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

    f.openedAt = {-1, -1};
    QTest::mousePress(f.button, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(f.button, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(f.openedAt, QPoint(-1, -1)) << "the right button opens nothing";

    QTest::keyClick(f.button, Qt::Key_Space);
    EXPECT_EQ(f.openedAt, f.below()) << "space";

    f.openedAt = {-1, -1};
    // The accelerator needs an active window to reach the button.
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    QTest::keyClick(&f.window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(f.openedAt, f.below()) << "the caption's accelerator";
    EXPECT_EQ(f.window.focusWidget(), f.button) << "and takes the focus";
}

TEST(PopupButton, WithoutMenuOrWhileDisabled) {
    PopupFixture f;
    f.button->SetPopupMenu(nullptr);
    QTest::mousePress(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Without a menu, a press leaves the button drawn released.
    EXPECT_FALSE(f.button->MDown()) << "pressed and released again";
    EXPECT_EQ(f.openedAt, QPoint(-1, -1));

    f.button->SetPopupMenu(&f.menu);
    f.button->setEnabled(false);
    QTest::mousePress(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(f.openedAt, QPoint(-1, -1)) << "a disabled button ignores the mouse";

    // The menu goes away: the button forgets it.
    auto* gone = new QMenu;
    f.button->SetPopupMenu(gone);
    delete gone;
    EXPECT_EQ(f.button->PopupMenu(), nullptr);
}
