/*
 * Lays out a widget's controls in rows, putting two consecutive narrow items side by side in two
 * columns and giving each wide item a row of its own. When the width cannot hold both columns at
 * their minimum widths, every item gets a row to itself. sides() assigns a column to each shown
 * narrow item for sizeHint, and arrange() repeats the same pairing at a given width. arrange()
 * both measures the height (for heightForWidth, sizeHint and minimumSize) and, when setGeometry
 * calls it, moves the items. The layout keeps its QLayoutItems in entries_ and deletes them when
 * it is destroyed.
 */
#include "ui/PairedRowsLayout.h"

#include <QWidget>
#include <algorithm>
#include <utility>

PairedRowsLayout::PairedRowsLayout(QWidget* parent) : QLayout(parent) {}

PairedRowsLayout::~PairedRowsLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PairedRowsLayout::place(QWidget* w, bool wide) {
    // The QWidgetItem made here belongs to the layout from now on; it is deleted by the
    // destructor, or by whoever takes it out through takeAt.
    addChildWidget(w);
    entries_.append({new QWidgetItem(w), wide});
    invalidate();
}

void PairedRowsLayout::addItem(QLayoutItem* item) {
    // Items that arrive through QLayout's own adding path are always narrow; place() is the only
    // way to add a wide one.
    entries_.append({item, false});
    invalidate();
}

QLayoutItem* PairedRowsLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* PairedRowsLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    QLayoutItem* item = entries_.takeAt(index).item;
    // Invalidating makes the next layout pass drop the removed item.
    invalidate();
    return item;
}

int PairedRowsLayout::count() const {
    return int(entries_.size());
}

int PairedRowsLayout::gap() const {
    const int s = spacing();
    // A negative spacing() is treated as a gap of 6 pixels.
    return s >= 0 ? s : 6;
}

QList<int> PairedRowsLayout::sides() const {
    // Hidden (empty) items and wide items keep -1. A wide item resets the pairing, so the next
    // narrow item starts on the left. Example: narrow A, narrow B, narrow C, wide D, narrow E give
    // 0, 1, 0, -1, 0.
    QList<int> side(entries_.size(), -1);
    bool leftTaken = false;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].item->isEmpty()) continue;
        if (entries_[i].wide) {
            leftTaken = false;
            continue;
        }
        side[i] = leftTaken ? 1 : 0;
        leftTaken = !leftTaken;
    }
    return side;
}

QSize PairedRowsLayout::sizeHint() const {
    const QList<int> side = sides();
    int columns[2] = {0, 0};
    int wide = 0;
    bool anyNarrow = false;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].item->isEmpty()) continue;
        const int w = entries_[i].item->sizeHint().width();
        if (side[i] < 0) {
            wide = std::max(wide, w);
        } else {
            columns[side[i]] = std::max(columns[side[i]], w);
            anyNarrow = true;
        }
    }
    const QMargins m = contentsMargins();
    // Example: the left column's widest hint is 100, the right's is 80, the gap is 6 and the
    // widest wide item is 150, so the width is max(186, 150) = 186 plus the margins.
    const int width = std::max(anyNarrow ? columns[0] + gap() + columns[1] : 0, wide) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize PairedRowsLayout::minimumSize() const {
    int least = 0;
    for (const Entry& e : entries_)
        if (!e.item->isEmpty()) least = std::max(least, e.item->minimumSize().width());
    const QMargins m = contentsMargins();
    // The least height is that of the widest form: every row on its fewest lines.
    return {least + m.left() + m.right(), heightForWidth(QWIDGETSIZE_MAX / 4)};
}

int PairedRowsLayout::heightForWidth(int width) const {
    // The height is 0 and nothing moves; only the height that arrange() returns matters here.
    return arrange(QRect(0, 0, width, 0), false);
}

void PairedRowsLayout::setGeometry(const QRect& rect) {
    // The base class records the rect first; arrange() then moves the items inside it.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int PairedRowsLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    const int s = gap();
    // Two columns where each takes the least of its widest item, the room left shared by both.
    const QList<int> side = sides();
    int least[2] = {0, 0};
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (side[i] >= 0) least[side[i]] = std::max(least[side[i]], entries_[i].item->minimumSize().width());
    // Example: inner width 300, column minimums 100 and 80, gap 6 gives spare 114, so the items
    // pair, leftWidth is 100 + 57 = 157 and rightWidth is 300 - 6 - 157 = 137. With an inner width
    // of 150 the spare is -36, so every item gets the whole width.
    const int spare = inner.width() - least[0] - s - least[1];
    const bool paired = spare >= 0;
    const int leftWidth = paired ? least[0] + spare / 2 : inner.width();
    // The right column takes the pixel left over when the spare is odd.
    const int rightWidth = paired ? inner.width() - s - leftWidth : inner.width();

    // An item's height at a width: its own for that width where it has one (within its bounds),
    // else its hint's.
    const auto heightAt = [](const QLayoutItem* item, int width) {
        if (item->hasHeightForWidth()) return item->heightForWidth(width);
        // The maximum is raised to at least the minimum so that std::clamp always gets ordered
        // bounds.
        return std::clamp(item->sizeHint().height(), item->minimumSize().height(),
                          std::max(item->minimumSize().height(), item->maximumSize().height()));
    };
    int y = inner.top();
    bool first = true;
    // One row: an item across the whole width, or one or two in the columns.
    const auto row = [&](QLayoutItem* left, QLayoutItem* right, bool inColumns) {
        // The gap goes only between rows, never above the first row.
        if (!first) y += s;
        first = false;
        // A narrow item left without a partner still gets only leftWidth, so the right column
        // stays empty on that row.
        const int width = inColumns ? leftWidth : inner.width();
        const int leftHeight = heightAt(left, width);
        const int rightHeight = right ? heightAt(right, rightWidth) : 0;
        if (apply) {
            left->setGeometry(QRect(inner.left(), y, width, leftHeight));
            if (right) right->setGeometry(QRect(inner.left() + leftWidth + s, y, rightWidth, rightHeight));
        }
        // A row is as tall as the taller item of its pair.
        y += std::max(leftHeight, rightHeight);
    };
    QLayoutItem* waiting = nullptr; // a narrow item waiting for its partner
    for (const Entry& e : entries_) {
        if (e.item->isEmpty()) continue;
        // When pairing is off, waiting is never set, so only a wide item can flush a waiting
        // narrow item. The narrow item gets its own row first, which keeps the order of the items.
        if (e.wide || !paired) {
            if (waiting) row(std::exchange(waiting, nullptr), nullptr, true);
            row(e.item, nullptr, false);
        } else if (waiting) {
            row(std::exchange(waiting, nullptr), e.item, true);
        } else {
            waiting = e.item;
        }
    }
    if (waiting) row(waiting, nullptr, true);
    // y already includes the top margin through inner.top(). Example: top margin 5, rows of 20 and
    // 30, gap 6 and bottom margin 5 give y = 61, so the result is 66.
    return y - rect.top() + m.bottom();
}
