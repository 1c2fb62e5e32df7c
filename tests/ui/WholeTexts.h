#pragma once
// What a window shows cut or hidden beyond what its labels and controls' own sizes tell: captions
// that do not fit their place (column headers, tabs, box titles), inner views that scroll sideways
// while the screen has room for the window to be as much wider, texts and controls drawn over a
// sibling, and a window that changes its size or place when one of its tabs is chosen. Each
// returns what it finds as lines to print; empty: nothing found.
#include <QStringList>

class QWidget;

namespace WholeTexts {

// Column headers narrower than their caption (a column given no room at all is a hidden one),
// tabs narrower than their caption or beyond their bar while the screen has room for the window to
// show them all, box titles wider than their box.
QStringList cutCaptions(QWidget* window);

// Inner views of any kind (lists, tables, trees, text views) whose content is wider than the view
// by no more than the screen's room beside the window: the window should have taken that room.
// Scroll areas holding pages are the fit test's own check.
QStringList viewsScrollingSidewaysWithRoomToSpare(QWidget* window);

// Pages of the window's own (its scroll areas, not the one the fit wraps a whole window in) that
// scroll sideways and leave a text or control of theirs outside their view across (cut at the
// view's edge or beyond it), where nothing the page holds is wider than the window's inside: the
// window could lay its parts out otherwise (a side panel giving way, tiles flowing into fewer
// columns) so that the page shows them whole. This holds however little room the screen has; a
// page holding a part wider than the window, or itself placed by hand at a least width larger than
// the window (a picture, a design surface), may scroll.
QStringList pagesCutAcrossThatCouldFit(QWidget* window);

// Texts and controls of one parent that overlap each other (a label placed over another label,
// a button over a list), as "a over b".
QStringList siblingsDrawnOverEachOther(QWidget* window);

// Each tab of each tab widget of the window chosen in turn, as a user would: the window keeps the
// size and place it was shown with (read from the window system's frame once it is framed).
QStringList sizeOrPlaceChangedByTabs(QWidget* window);

} // namespace WholeTexts
