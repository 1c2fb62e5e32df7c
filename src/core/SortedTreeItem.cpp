/*
 * Orders rows by their tree's sort column text, column 0 when the row has no tree.
 */
#include "core/SortedTreeItem.h"

#include <QTreeWidget>

#include "core/MyStrStuff.h"

bool TextSortedItem::operator<(const QTreeWidgetItem& other) const {
    const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
    return compareTextNoCase(text(c), other.text(c)) < 0;
}
