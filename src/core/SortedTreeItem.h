#pragma once
// A list row whose columns sort by their texts with the ASCII letters' case ignored
// ("apple" before "Cherry"), as the program's list views sort on a column click.
#include <QTreeWidgetItem>

class TextSortedItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};
