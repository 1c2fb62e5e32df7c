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

// Texts and controls of one parent that overlap each other (a label placed over another label,
// a button over a list), as "a over b".
QStringList siblingsDrawnOverEachOther(QWidget* window);

// Each tab of each tab widget of the window chosen in turn, as a user would: the window keeps the
// size and place it was shown with (read from the window system's frame once it is framed).
QStringList sizeOrPlaceChangedByTabs(QWidget* window);

} // namespace WholeTexts
