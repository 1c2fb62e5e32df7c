#include "support/TextContrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

#include "core/ColourContrast.h"

namespace {

// One text to measure: its widget, the text, and where it is drawn in the widget.
struct TextPlace {
    QWidget* widget;
    QString text;
    QRect rect;
};

QString plainText(const QLabel* l) {
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (!rich) return l->text();
    QTextDocument doc;
    doc.setHtml(l->text());
    return doc.toPlainText();
}

// The box a one-line caption of `text` takes when aligned by `alignment` in `room`.
QRect captionBox(const QWidget* w, const QString& text, Qt::Alignment alignment, const QRect& room) {
    const QSize need = w->fontMetrics().size(Qt::TextShowMnemonic, text);
    return QStyle::alignedRect(w->layoutDirection(), alignment, need.boundedTo(room.size()), room);
}

void labelPlaces(QLabel* l, QList<TextPlace>& out) {
    if (!l->pixmap().isNull() || l->movie()) return;
    const QString text = plainText(l);
    if (text.trimmed().isEmpty()) return;
    const int m = l->margin();
    const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
    QRect box = room;
    if (!l->wordWrap() && !text.contains('\n')) {
        // Rich text may be wider than its plain letters: keep the whole row along the alignment's axis.
        const QSize need = l->fontMetrics().size(0, text);
        box = QStyle::alignedRect(l->layoutDirection(), l->alignment(), QSize(room.width(), need.height()).boundedTo(room.size()),
                                  room);
    }
    out << TextPlace{l, text, box};
}

void buttonPlaces(QAbstractButton* b, QList<TextPlace>& out) {
    if (b->text().trimmed().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
        const QRect contents = b->style()->subElementRect(
            qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
        out << TextPlace{b, b->text(), captionBox(b, b->text(), Qt::AlignLeft | Qt::AlignVCenter, contents)};
        return;
    }
    const QRect inner = b->rect().adjusted(3, 3, -3, -3);
    if (const auto* t = qobject_cast<QToolButton*>(b)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && (!t->icon().isNull() || t->arrowType() != Qt::NoArrow))
            return;
        // Beside or under its icon or arrow, which are drawn in the caption's colour or their own.
        out << TextPlace{b, b->text(), inner};
        return;
    }
    // A push button centres its caption (an icon beside it is left out of the box).
    out << TextPlace{b, b->text(), captionBox(b, b->text(), Qt::AlignCenter, inner)};
}

void groupTitlePlace(QGroupBox* g, QList<TextPlace>& out) {
    if (g->title().trimmed().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = Qt::Alignment(g->alignment());
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    out << TextPlace{g, g->title(), captionBox(g, g->title(), Qt::AlignLeft | Qt::AlignVCenter, label)};
}

void tabPlaces(QTabBar* bar, QList<TextPlace>& out) {
    // Tabs that do not fit scroll along the bar: what lies under its scroll arrows is not drawn.
    QRect drawn = bar->rect();
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (arrow->isVisibleTo(bar)) {
            if (bar->shape() == QTabBar::RoundedNorth || bar->shape() == QTabBar::RoundedSouth ||
                bar->shape() == QTabBar::TriangularNorth || bar->shape() == QTabBar::TriangularSouth)
                drawn.setRight(std::min(drawn.right(), arrow->x() - 1));
            else
                drawn.setBottom(std::min(drawn.bottom(), arrow->y() - 1));
        }
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i) || bar->tabText(i).trimmed().isEmpty()) continue;
        // A tab scrolled partly out of the bar shows only part of its caption, if any.
        const QRect box = captionBox(bar, bar->tabText(i), Qt::AlignCenter, bar->tabRect(i).adjusted(4, 3, -4, -3));
        if (drawn.contains(box)) out << TextPlace{bar, bar->tabText(i), box};
    }
}

void headerPlaces(QHeaderView* h, QList<TextPlace>& out) {
    const bool across = h->orientation() == Qt::Horizontal;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int section = h->logicalIndex(visual);
        if (h->isSectionHidden(section)) continue;
        const QString text = h->model() ? h->model()->headerData(section, h->orientation()).toString() : QString();
        if (text.trimmed().isEmpty()) continue;
        const int at = h->sectionViewportPosition(section), size = h->sectionSize(section);
        QRect cell = across ? QRect(at, 0, size, h->height()) : QRect(0, at, h->width(), size);
        cell = cell.adjusted(4, 2, -4, -2).intersected(h->viewport()->geometry());
        // A column narrower than a letter (one kept out of sight) shows nothing of its caption.
        if (cell.width() < h->fontMetrics().averageCharWidth()) continue;
        out << TextPlace{h, text, captionBox(h, text, h->defaultAlignment(), cell)};
    }
}

void rowPlaces(QAbstractItemView* v, QList<TextPlace>& out) {
    QAbstractItemModel* model = v->model();
    if (!model) return;
    const QRect shown = v->viewport()->rect();
    // The rows and columns of the root whose cells lie in view.
    for (int row = 0; row < model->rowCount(v->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(v->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, v->rootIndex());
            const QRect cell = v->visualRect(index);
            if (cell.intersected(shown).width() < v->fontMetrics().averageCharWidth()) continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty()) continue;
            QStyleOptionViewItem opt;
            opt.initFrom(v->viewport());
            opt.rect = cell;
            opt.text = text;
            opt.font = index.data(Qt::FontRole).canConvert<QFont>() ? index.data(Qt::FontRole).value<QFont>() : v->font();
            opt.features = QStyleOptionViewItem::HasDisplay;
            if (!index.data(Qt::DecorationRole).isNull()) {
                opt.features |= QStyleOptionViewItem::HasDecoration;
                const int side = v->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, v);
                opt.decorationSize = v->iconSize().isValid() ? v->iconSize() : QSize(side, side);
            }
            if (index.data(Qt::CheckStateRole).isValid()) opt.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect textRect = v->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, v);
            // In the view's own coordinates (its frame around the viewport).
            out << TextPlace{v, text, textRect.adjusted(1, 1, -1, -1).intersected(shown).translated(v->viewport()->pos())};
        }
    }
}

QList<TextPlace> textPlaces(QWidget* window, QWidget* within) {
    QList<TextPlace> out;
    QList<QWidget*> widgets = within->findChildren<QWidget*>();
    if (within != window) widgets.prepend(within);
    for (QWidget* w : widgets) {
        // Greyed controls (disabled, or given the greyed look while still usable) are meant to be faint.
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->property("greyed").toBool() || w->size().isEmpty())
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) labelPlaces(l, out);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) buttonPlaces(b, out);
        else if (auto* g = qobject_cast<QGroupBox*>(w)) groupTitlePlace(g, out);
        else if (auto* t = qobject_cast<QTabBar*>(w)) tabPlaces(t, out);
        else if (auto* h = qobject_cast<QHeaderView*>(w)) headerPlaces(h, out);
        else if (auto* v = qobject_cast<QAbstractItemView*>(w)) rowPlaces(v, out);
    }
    return out;
}

// The part of `rect` (in `w`'s coordinates) that the window shows: cut by every widget it lies in,
// in the window's coordinates.
QRect shownPart(const QWidget* w, QRect rect, const QWidget* window) {
    rect = rect.intersected(w->rect());
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        rect.translate(p->pos());
        if (p->parentWidget()) rect = rect.intersected(p->parentWidget()->rect());
    }
    return rect;
}

// Whether the middle of `rect` (window coordinates) shows `w`, not a widget drawn over it.
bool drawnAt(const QWidget* w, const QRect& rect, QWidget* window) {
    const QWidget* at = window->childAt(rect.center());
    return at == w || w->isAncestorOf(at);
}

// The colour most pixels of `part` have: the pixels binned by their colour's top five bits a
// channel, the fullest bin's mean.
QColor dominantColour(const QImage& picture, const QRect& part) {
    struct Bin {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    // Only the bins a pixel fell into are read and emptied again.
    static std::vector<Bin> bins(1 << 15);
    std::vector<int> used;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb c = line[x];
            const int at = int(((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F));
            Bin& bin = bins[size_t(at)];
            if (bin.count++ == 0) used.push_back(at);
            bin.r += qRed(c);
            bin.g += qGreen(c);
            bin.b += qBlue(c);
        }
    }
    Bin fullest;
    for (int at : used) {
        if (bins[size_t(at)].count > fullest.count) fullest = bins[size_t(at)];
        bins[size_t(at)] = Bin();
    }
    return fullest.count ? QColor(int(fullest.r / fullest.count), int(fullest.g / fullest.count),
                                  int(fullest.b / fullest.count))
                         : QColor();
}

// The text's colour in `part`: of the pixels unlike the ground, one of the most unlike (past the
// few strongest, so that one stray pixel does not count; a letter's stem reaches its full colour in
// more pixels than that).
QColor inkColour(const QImage& picture, const QRect& part, const QColor& ground) {
    std::vector<std::pair<double, QRgb>> unlike;
    // A text's pixels take few colours (its own, the ground, the shades between): each colour's
    // contrast is worked out once.
    QHash<QRgb, double> ratios;
    const QRgb bare = ground.rgb() & 0xFFFFFF;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb pixel = line[x] & 0xFFFFFF;
            if (pixel == bare) continue;
            auto known = ratios.constFind(pixel);
            if (known == ratios.cend()) known = ratios.insert(pixel, ContrastRatio(QColor::fromRgb(pixel), ground));
            if (*known > 1.05) unlike.emplace_back(*known, pixel);
        }
    }
    if (unlike.empty()) return ground;
    const size_t k = std::min(unlike.size() - 1, std::max<size_t>(2, unlike.size() / 100));
    std::nth_element(unlike.begin(), unlike.begin() + std::ptrdiff_t(k), unlike.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    return QColor::fromRgb(unlike[k].second);
}

QColor textColourOf(const QWidget* w) {
    if (qobject_cast<const QAbstractButton*>(w)) return w->palette().color(w->foregroundRole());
    return w->palette().color(QPalette::WindowText);
}

} // namespace

std::vector<MeasuredText> MeasureTextContrast(QWidget* window, const std::vector<FixedTextColour>& fixed,
                                             QWidget* within) {
    std::vector<MeasuredText> out;
    if (!within) within = window;
    // The part of the window's picture that holds `within`, as the window draws it (its grounds
    // included).
    const QRect area = within == window ? window->rect() : QRect(within->mapTo(window, QPoint(0, 0)), within->size());
    const QPixmap grabbed = window->grab(area);
    const QImage picture = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = grabbed.devicePixelRatio();
    for (const TextPlace& t : textPlaces(window, within)) {
        // A text of signs alone (a minus, a slash) is a stroke or two that smoothing greys along
        // its edges: its colour cannot be read from its pixels.
        if (!std::any_of(t.text.cbegin(), t.text.cend(), [](QChar c) { return c.isLetterOrNumber(); })) continue;
        const bool kept = std::any_of(fixed.begin(), fixed.end(), [&t](const FixedTextColour& f) {
            return f.applies(t.widget) && (!f.colour.isValid() || textColourOf(t.widget) == f.colour);
        });
        if (kept) continue;
        const QRect shown = shownPart(t.widget, t.rect, window).intersected(area);
        // A sliver of a text at the edge of a scrolled place (a row scrolled half away, a tab
        // under the tab bar's arrows) shows too little of its letters to read their colour.
        const QFontMetrics letters = t.widget->fontMetrics();
        if (shown.width() < letters.averageCharWidth() || shown.height() < letters.height() * 2 / 3 ||
            !drawnAt(t.widget, shown, window))
            continue;
        const QRect inPicture = shown.translated(-area.topLeft());
        const QRect part = QRect(QPoint(qRound(inPicture.left() * scale), qRound(inPicture.top() * scale)),
                                 QPoint(qRound((inPicture.right() + 1) * scale) - 1,
                                        qRound((inPicture.bottom() + 1) * scale) - 1))
                               .intersected(picture.rect());
        if (part.isEmpty()) continue;
        const QColor ground = dominantColour(picture, part);
        const QColor ink = inkColour(picture, part, ground);
        out.push_back({QStringLiteral("%1 (%2)").arg(t.widget->objectName(), QLatin1String(t.widget->metaObject()->className())),
                       t.text.simplified(), ContrastRatio(ink, ground), ink, ground});
    }
    return out;
}

QStringList FaintTexts(QWidget* window, const std::vector<FixedTextColour>& fixed, QWidget* within, double least) {
    QStringList out;
    for (const MeasuredText& m : MeasureTextContrast(window, fixed, within))
        if (m.ratio < least)
            out << QStringLiteral("%1 \"%2\" %3 : 1 (%4 on %5)")
                       .arg(m.where, m.text.left(50))
                       .arg(m.ratio, 0, 'f', 2)
                       .arg(m.ink.name(), m.ground.name());
    return out;
}
