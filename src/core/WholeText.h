#pragma once
// Texts shown whole: a one-line label placed by hand grows to the right over free room to hold its
// text; where the room ends (the parent's edge or the next control on its line) the text is cut
// with "…" and the whole text becomes the tool tip.
#include <QList>
#include <QString>

class QAbstractItemView;
class QLabel;

// Sets `text` on `label` as described above. The label's own width is the least it keeps; its
// own tool tip, if it had one before the first call, is shown whenever the text fits.
void SetWholeOrElidedText(QLabel* label, const QString& text);
// The text last given to SetWholeOrElidedText (the label's text when it was never called).
QString WholeTextOf(const QLabel* label);

// The cells of `view` that their column cuts show their whole text as a tool tip (a cell with a
// tool tip of its own keeps it).
void ShowCutCellsWhole(QAbstractItemView* view);

// Sizes the columns of `view` (a tree or a table) so that every caption shows whole: column i takes
// `widths[i]`, at least what its caption needs (a width given to a column later, by the user or by
// code sizing it to its cells, is its wish from then on); where the view is narrower than that,
// column `shrinking` (a name, whose cells are cut and shown whole as a tool tip) gives up the
// difference, down to its own caption's width. The view asks its layout for the width every caption
// needs, so its window is not laid out narrower, and no view scrolls sideways for want of room its
// window could take. Kept as the view is resized.
void FitColumnsToCaptions(QAbstractItemView* view, const QList<int>& widths, int shrinking);
