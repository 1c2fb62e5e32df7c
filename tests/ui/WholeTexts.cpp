#include "ui/WholeTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include "core/ScreenFit.h"

#include <algorithm>

namespace WholeTexts {
namespace {

QString name(const QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool isControl(const QWidget* c) {
    return qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLineEdit*>(c) ||
           qobject_cast<const QComboBox*>(c) || qobject_cast<const QAbstractSpinBox*>(c);
}

// A widget that is part of a control or of a view (a line edit's clear button, a view's header or
// scroll bar, a combo box's line edit) is the control's own business.
bool partOfAControl(const QWidget* c, const QWidget* window) {
    for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
        if (isControl(p) || qobject_cast<const QScrollBar*>(p) || qobject_cast<const QAbstractItemView*>(p) ||
            qobject_cast<const QTextEdit*>(p) || qobject_cast<const QPlainTextEdit*>(p) ||
            qobject_cast<const QTabBar*>(p))
            return true;
    return false;
}

// What a user reads or uses: a label with text (not a picture), a control, a box, a tab widget, a
// view.
bool readOrUsed(const QWidget* c) {
    if (const auto* l = qobject_cast<const QLabel*>(c)) return !l->text().isEmpty() && l->pixmap().isNull();
    return isControl(c) || qobject_cast<const QGroupBox*>(c) || qobject_cast<const QTabWidget*>(c) ||
           (qobject_cast<const QAbstractScrollArea*>(c) && !qobject_cast<const QScrollArea*>(c));
}

// The width the screen has beside the window: how much wider the window could be.
int spareWidth(const QWidget* window) {
    const QMargins frame = ScreenFit::frameMargins(window);
    return ScreenFit::availableArea(window).width() - window->width() - frame.left() - frame.right();
}

} // namespace

QStringList cutCaptions(QWidget* window) {
    QStringList out;
    const int spare = spareWidth(window);
    for (const QHeaderView* h : window->findChildren<QHeaderView*>()) {
        if (!h->isVisibleTo(window) || h->orientation() != Qt::Horizontal || !h->model()) continue;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            const QString caption = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (h->isSectionHidden(i) || h->sectionSize(i) <= 1 || caption.isEmpty()) continue;
            const int need = h->fontMetrics().horizontalAdvance(caption) + 2 * margin;
            if (h->sectionSize(i) < need)
                out << QStringLiteral("column \"%1\" of %2 is %3 px, its caption needs %4")
                           .arg(caption, name(h->parentWidget()))
                           .arg(h->sectionSize(i))
                           .arg(need);
        }
    }
    // A tab is cut when it is narrower than its caption; tabs beyond the bar (reached by its arrows)
    // are a bar scrolled sideways, cut where the screen has room for the window to show them all.
    for (const QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(window)) continue;
        int tabsWidth = 0;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i)) tabsWidth += bar->tabRect(i).width();
        const bool roomForAll = tabsWidth - bar->width() <= spare;
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            const QString caption = bar->tabText(i);
            const QRect tab = bar->tabRect(i);
            const int need = bar->fontMetrics().size(Qt::TextShowMnemonic, caption).width() +
                             (bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4);
            if (tab.width() < need + 4 || (roomForAll && !bar->rect().contains(tab)))
                out << QStringLiteral("tab \"%1\" of %2: %3 in a bar of %4x%5, its caption needs %6 px")
                           .arg(caption, name(bar->parentWidget() ? bar->parentWidget() : bar), rectText(tab))
                           .arg(bar->width())
                           .arg(bar->height())
                           .arg(need);
        }
    }
    for (const QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(window) || g->title().isEmpty()) continue;
        // The title stands inside the box's edges less the style's margin on either side, after the
        // check box of a checkable box.
        const int margin = g->isFlat() ? 0 : 8;
        const int check = g->isCheckable() ? g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, g) +
                                                 g->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, g)
                                           : 0;
        const int need = g->fontMetrics().size(Qt::TextShowMnemonic, g->title() + u' ').width() + check + 2 * margin;
        if (g->width() < need)
            out << QStringLiteral("box title \"%1\" of %2 is %3 px wide, the title needs %4")
                       .arg(g->title(), name(g))
                       .arg(g->width())
                       .arg(need);
    }
    return out;
}

QStringList viewsScrollingSidewaysWithRoomToSpare(QWidget* window) {
    QStringList out;
    const int spare = spareWidth(window);
    for (const QAbstractScrollArea* a : window->findChildren<QAbstractScrollArea*>()) {
        if (qobject_cast<const QScrollArea*>(a) || !a->isVisibleTo(window)) continue;
        const QScrollBar* across = a->horizontalScrollBar();
        if (!across->isVisibleTo(a) || across->maximum() <= 0) continue;
        // A view scrolled by items counts its columns' pixels.
        int lacks = across->maximum();
        if (const auto* tree = qobject_cast<const QTreeView*>(a))
            lacks = tree->header()->length() - a->viewport()->width();
        else if (const auto* table = qobject_cast<const QTableView*>(a))
            lacks = table->horizontalHeader()->length() - a->viewport()->width();
        if (lacks > 0 && lacks <= spare)
            out << QStringLiteral("%1 lacks %2 px across, the screen has %3 px more").arg(name(a)).arg(lacks).arg(spare);
    }
    return out;
}

QStringList pagesCutAcrossThatCouldFit(QWidget* window) {
    QStringList out;
    for (const QScrollArea* a : window->findChildren<QScrollArea*>()) {
        const QWidget* content = a->widget();
        const QScrollBar* across = a->horizontalScrollBar();
        if (!content || a->objectName() == QLatin1String("ScreenFitScrollArea") || !a->isVisibleTo(window) ||
            !across->isVisibleTo(a) || across->maximum() <= 0)
            continue;
        // The widest part of the page: a part its layout places at its least width, a part placed
        // by hand at the width it was given; a page placed by hand at a least width of its own (a
        // design surface as wide as its picture) is a part as wide.
        int widest = content->layout() ? 0 : content->minimumWidth();
        for (const QObject* o : content->children()) {
            const auto* part = qobject_cast<const QWidget*>(o);
            if (!part || part->isWindow() || !part->isVisibleTo(content)) continue;
            widest = std::max(widest, content->layout() ? QLayout::closestAcceptableSize(part, QSize(0, 0)).width()
                                                        : part->width());
        }
        if (widest > window->width()) continue;
        const QWidget* view = a->viewport();
        QStringList cut;
        for (const QWidget* c : content->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<const QLabel*>(c);
            const bool text = label ? !label->text().isEmpty() : isControl(c);
            if (!text || !c->isVisibleTo(content) || c->size().isEmpty() || partOfAControl(c, window)) continue;
            const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
            if (r.left() < 0 || r.right() >= view->width()) cut << QStringLiteral("%1 at %2").arg(name(c)).arg(r.left());
        }
        if (!cut.isEmpty())
            out << QStringLiteral("%1 shows %2 of its %3 px across, its widest part %4 px in a window %5 px wide; "
                                  "not whole in view: %6")
                       .arg(name(a))
                       .arg(view->width())
                       .arg(content->width())
                       .arg(widest)
                       .arg(window->width())
                       .arg(cut.size() > 4 ? cut.mid(0, 4).join(", ") + QStringLiteral(" and %1 more").arg(cut.size() - 4)
                                           : cut.join(", "));
    }
    return out;
}

QStringList siblingsDrawnOverEachOther(QWidget* window) {
    QStringList out;
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents.prepend(window);
    for (const QWidget* p : parents) {
        if (!p->isVisibleTo(window) || readOrUsed(p) || partOfAControl(p, window)) continue;
        QList<const QWidget*> shown;
        for (const QObject* o : p->children()) {
            const auto* c = qobject_cast<const QWidget*>(o);
            if (c && !c->isWindow() && c->isVisibleTo(window) && !c->size().isEmpty() && readOrUsed(c)) shown << c;
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                // Edges may touch, a pixel's overlap is a frame's.
                const QRect both = shown[i]->geometry() & shown[j]->geometry();
                if (both.width() > 1 && both.height() > 1)
                    out << QStringLiteral("%1 at %2 over %3 at %4")
                               .arg(name(shown[j]), rectText(shown[j]->geometry()), name(shown[i]),
                                    rectText(shown[i]->geometry()));
            }
    }
    return out;
}

QStringList sizeOrPlaceChangedByTabs(QWidget* window) {
    QStringList out;
    const auto settle = [] {
        // A window fitted again once a page is laid out, moved and sized by a window manager.
        for (int i = 0; i < 3; ++i) QTest::qWait(20);
    };
    settle();
    const QRect shown = ScreenFit::frameGeometry(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int first = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            settle();
            if (const QRect now = ScreenFit::frameGeometry(window); now != shown)
                out << QStringLiteral("tab \"%1\" chosen: the frame %2, shown at %3")
                           .arg(tabs->tabText(i), rectText(now), rectText(shown));
        }
        tabs->setCurrentIndex(first);
        settle();
    }
    return out;
}

} // namespace WholeTexts
