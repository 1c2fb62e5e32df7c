#include "core/WholeText.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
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

QHeaderView* columnsHeader(QAbstractItemView* view) {
    if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
    if (auto* table = qobject_cast<QTableView*>(view)) return table->horizontalHeader();
    return nullptr;
}

// The columns' widths kept to their captions as the view's width changes.
class CaptionColumns : public QObject {
public:
    CaptionColumns(QAbstractItemView* view, const QList<int>& widths, int shrinking)
        : QObject(view), view_(view), widths_(widths), shrinking_(shrinking), given_(widths.size(), -1) {}

    void fit() {
        QHeaderView* header = columnsHeader(view_);
        if (!header || fitting_) return;
        fitting_ = true;
        const int columns = int(std::min<qsizetype>(widths_.size(), header->count()));
        const int last = header->stretchLastSection() ? header->count() - 1 : -1;
        QList<int> sizes(columns, 0), least(columns, 0);
        int total = 0, leastTotal = 0;
        for (int c = 0; c < columns; ++c) {
            if (header->isSectionHidden(c)) continue;
            // A width someone else gave the column since (the user, or a column sized to its
            // cells) is its wish from now on; a stretched last column only fills the rest.
            if (given_[c] >= 0 && header->sectionSize(c) != given_[c] && c != last) widths_[c] = header->sectionSize(c);
            // What the caption needs: its text, the header's margins, a sort mark's room.
            least[c] = header->sectionSizeHint(c);
            sizes[c] = std::max(widths_[c], least[c]);
            total += sizes[c];
            leastTotal += least[c];
        }
        if (shrinking_ >= 0 && shrinking_ < columns && total > view_->viewport()->width())
            sizes[shrinking_] = std::max(least[shrinking_], sizes[shrinking_] - (total - view_->viewport()->width()));
        for (int c = 0; c < columns; ++c) {
            if (header->isSectionHidden(c)) continue;
            // A stretched last column wider than its wish fills the view's rest.
            const bool stretched = c == last && header->sectionSize(c) >= sizes[c];
            if (!stretched && header->sectionSize(c) != sizes[c]) header->resizeSection(c, sizes[c]);
            given_[c] = header->sectionSize(c);
        }
        // Room for every caption, the frame and the scroll bar down.
        const int bar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_->verticalScrollBar());
        view_->setMinimumWidth(leastTotal + 2 * view_->frameWidth() + bar);
        fitting_ = false;
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange)
            fit();
        return false;
    }

private:
    QAbstractItemView* view_;
    QList<int> widths_;
    int shrinking_;
    QList<int> given_; // the widths this code gave the columns last (-1: none yet)
    bool fitting_ = false;
};

} // namespace

void FitColumnsToCaptions(QAbstractItemView* view, const QList<int>& widths, int shrinking) {
    if (!view || !columnsHeader(view)) return;
    auto* columns = new CaptionColumns(view, widths, shrinking);
    view->viewport()->installEventFilter(columns);
    view->installEventFilter(columns);
    // A column sized by someone else (a drag, a column grown to its cells): the others follow.
    QObject::connect(columnsHeader(view), &QHeaderView::sectionResized, columns, [columns] { columns->fit(); });
    columns->fit();
}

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
