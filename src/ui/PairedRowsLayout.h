#pragma once
// A page of controls in rows: a wide control alone across a row, narrow ones two to a row in two
// columns while the width allows both, one to a row on a narrower page. A page of
// such rows never needs to scroll sideways while its widest single control fits; it is as tall as
// its rows are at the width it is given (its height follows its width).
#include <QLayout>
#include <QList>

class PairedRowsLayout : public QLayout {
public:
    explicit PairedRowsLayout(QWidget* parent = nullptr);
    ~PairedRowsLayout() override;

    // Adds `w` (made a child of the layout's widget) as the next control: a wide one on a row of
    // its own, a narrow one beside the narrow one before it when that one has no partner yet.
    void place(QWidget* w, bool wide);

    void addItem(QLayoutItem* item) override; // a narrow item
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    // Two columns' width (each as wide as its widest item asks).
    QSize sizeHint() const override;
    // One column's width, at the height of the rows at their widest (the height follows the width
    // given: heightForWidth).
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        bool wide;
    };
    // Lays the rows out in `rect` (the layout's whole place, margins included), moving the
    // controls when `apply`; the height the rows take, margins included.
    int arrange(const QRect& rect, bool apply) const;
    // The column each shown narrow item takes in two columns (0 left, 1 right), -1 for the others.
    QList<int> sides() const;
    int gap() const;

    QList<Entry> entries_;
};
