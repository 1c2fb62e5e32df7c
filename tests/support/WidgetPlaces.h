#pragma once
// Where a widget shows inside one of its ancestors.
#include <QPoint>
#include <QRect>
#include <QWidget>

// Whether `ancestor` shows all of `c`: neither scrolled away nor cut by the edge of `ancestor` or
// of any widget between them.
inline bool WholeInView(const QWidget* c, const QWidget* ancestor) {
    const QRect whole(c->mapTo(ancestor, QPoint(0, 0)), c->size());
    QRect seen = whole & ancestor->rect();
    for (const QWidget* p = c->parentWidget(); p && p != ancestor; p = p->parentWidget())
        seen &= QRect(p->mapTo(ancestor, QPoint(0, 0)), p->size());
    return seen == whole;
}
