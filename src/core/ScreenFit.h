#pragma once
// Keeps top-level windows inside the available area of their screen (the screen less panels and
// docks), at any scale: a restored or fixed size larger than the area is clamped, a window placed
// partly off the area is moved back, a window's own minimum size larger than the area shrinks to
// it when the laid-out content fits, and a window whose content cannot shrink that far keeps its
// content in a scroll area, the buttons that end the window below it. A window whose own pages
// (scroll areas of its design) would scroll sideways takes the width they lack where the screen has
// room, when it is shown and when such a page is shown in it later (a tab or a page chosen); a
// window of a fixed size takes the width its pages ask for.
#include <QMargins>
#include <QRect>

class QWidget;

namespace ScreenFit {

// The available area of the screen `window` is on (its centre's screen, else the primary one).
QRect availableArea(const QWidget* window);

// The window frame's margins: the window system's once the window has been mapped, otherwise its
// owner window's once that has been mapped, otherwise a reserve for a usual title bar and border.
QMargins frameMargins(const QWidget* window);

// The window's frame on the screen, as the window system has it once the window is mapped and
// framed (Qt's own copy of a window's frame can stay behind: it was seen empty on a loaded machine
// at a scale above 1), otherwise QWidget::frameGeometry.
QRect frameGeometry(const QWidget* window);

// Fits one top-level window to `availableArea`: size (frame included) no larger than the area,
// position inside it. A maximised, full-screen, frameless or non-window widget is left alone.
void fitToScreen(QWidget* window);

// The size to keep as the window's own, given its size now (its normal size): where the screen
// forced it smaller than the user had it (or than its placement was restored), and it still fills
// the room that way, the user's size in that direction; elsewhere `current`. A placement stored with
// it opens at the user's size again on a screen with room for it.
QSize ownSize(const QWidget* window, QSize current);

// The place to keep as the window's own (its inside's top-left, as `current`): where the screen
// moved it from where the user had it (or its placement put it), and it still stands where the fit
// put it, the user's place in that direction; elsewhere `current`. A placement stored with it opens
// at the user's place again on a screen with room for it.
QPoint ownPosition(const QWidget* window, QPoint current);

// Places a window so that its frame's top-left corner stands at `topLeft` on the screen: its inside
// goes there plus the frame it will have (frameMargins), and once the window manager has framed it
// (the window fitted by fitEveryWindow), the frame is put there exactly.
void placeFrameAt(QWidget* window, QPoint topLeft);

// Marks a button that ends its window (Save, Apply, Cancel, OK, Close): when the window's content
// has to scroll, the marked buttons, and every button box, stand in a row below the scrolled part.
void keepInView(QWidget* button);

// Fits every normal top-level window each time it is shown or restored from minimised or
// maximised (an application-wide event filter).
// Idempotent.
void fitEveryWindow();

} // namespace ScreenFit
