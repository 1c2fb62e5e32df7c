#include "core/WholeText.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QToolTip>
#include <QVariant>

namespace {

const char* const kWhole = "sorvaneWholeText";
const char* const kOwnTip = "sorvaneOwnToolTip";
const char* const kLeast = "sorvaneLeastWidth";
const char* const kSetWidth = "sorvaneSetWidth"; // the width this code gave the label last

// The right edge the label may grow to: the parent's edge or the next visible control whose
// vertical band meets the label's.
int roomRight(const QLabel* l) {
    const QWidget* p = l->parentWidget();
    if (!p) return l->geometry().right();
    const QRect g = l->geometry();
    int right = p->width() - 4;
    for (const QObject* o : p->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w == l || w->isWindow() || !w->isVisibleTo(p)) continue;
        const QRect s = w->geometry();
        if (s.left() <= g.left() || s.bottom() < g.top() || s.top() > g.bottom()) continue;
        right = qMin(right, s.left() - 4);
    }
    return qMax(right, g.right());
}

bool placedByHand(const QLabel* l) {
    const QWidget* p = l->parentWidget();
    return p && !(p->layout() && p->layout()->indexOf(const_cast<QLabel*>(l)) >= 0);
}

void show(QLabel* l) {
    const QString whole = l->property(kWhole).toString();
    const QFontMetrics fm(l->font());
    const int frame = l->width() - l->contentsRect().width() + 2 * l->margin() + qMax(0, l->indent());
    const int need = fm.horizontalAdvance(whole) + frame + 1;
    if (placedByHand(l)) {
        const int least = l->property(kLeast).toInt();
        const int most = roomRight(l) - l->x() + 1;
        const int width = qMax(least, qMin(need, most));
        l->setProperty(kSetWidth, width);
        if (width != l->width()) l->resize(width, l->height());
    }
    const int room = l->width() - frame;
    const bool fits = need <= l->width() || room <= 0;
    l->setText(fits ? whole : fm.elidedText(whole, Qt::ElideRight, room));
    l->setToolTip(fits ? l->property(kOwnTip).toString() : whole);
}

class Refit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* l = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Resize && l->width() != l->property(kSetWidth).toInt()) {
            // Someone else placed the label (a theme): its new width is the least it keeps.
            l->setProperty(kLeast, l->width());
            show(l);
        } else if (event->type() == QEvent::FontChange) {
            show(l);
        }
        return false;
    }
};

class CellTips : public QObject {
public:
    CellTips(QAbstractItemView* view) : QObject(view), view_(view) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = view_->visualRect(index);
        QFont font = view_->font();
        if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
        // The style's text margins on both sides of a cell.
        const int need = QFontMetrics(font).horizontalAdvance(text) + 8;
        if (text.isEmpty() || need <= cell.width()) return false;
        QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
        return true;
    }

private:
    QAbstractItemView* view_;
};

} // namespace

void ShowCutCellsWhole(QAbstractItemView* view) {
    if (view) view->viewport()->installEventFilter(new CellTips(view));
}

void SetWholeOrElidedText(QLabel* label, const QString& text) {
    if (!label) return;
    if (!label->property(kWhole).isValid()) {
        label->setProperty(kOwnTip, label->toolTip());
        label->setProperty(kLeast, label->width());
        label->setWordWrap(false);
        label->installEventFilter(new Refit(label));
    }
    label->setProperty(kWhole, text);
    show(label);
}

QString WholeTextOf(const QLabel* label) {
    if (!label) return {};
    const QVariant whole = label->property(kWhole);
    return whole.isValid() ? whole.toString() : label->text();
}
