#pragma once
// Texts shown whole: a one-line label placed by hand grows to the right over free room to hold its
// text; where the room ends (the parent's edge or the next control on its line) the text is cut
// with "…" and the whole text becomes the tool tip.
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
