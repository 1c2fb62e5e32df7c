#include "ui/BarMenus.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPaintDevice>
#include <algorithm>
#include <QtMath>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "core/AppCore.h"
#include "core/ColourContrast.h"
#include "core/Settings.h"
#include "themes/ManageTheme.h"

QColor BarMenuHighlightColor(int tag)
{
    switch (tag) {
    case -2: return fromColorRef(0x800080);
    case -1: return fromColorRef(0x0000FF);
    default: return fromColorRef(0x0080FF);
    }
}

namespace {

void fillGradient(QPainter* p, const QRect& r, const QColor& from, const QColor& to)
{
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p->fillRect(r, g);
}

QImage sideBarPicture(const QWidget* menu)
{
    return menu->property(SideBarPictureProperty).value<QImage>();
}

// How wide a menu's side bar is: as wide as its picture, else the caption strip's width; a menu
// with neither has no bar.
int sideBarWidth(const QWidget* menu)
{
    if (!sideBarPicture(menu).isNull())
        return qMax(0, menu->property(SideBarWidthProperty).toInt());
    return menu->property("BarCaption").toString().isEmpty() ? 0 : TBarMenuStyle::SideBarWidth;
}

// The entry painted at `rect` of a menu.
const QAction* actionAt(const QWidget* widget, const QRect& rect)
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    return menu ? menu->actionAt(rect.center()) : nullptr;
}

} // namespace

TBarMenuStyle::TBarMenuStyle() = default;

QSize TBarMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (mi && mi->menuItemType != QStyleOptionMenuItem::Separator) {
            s.setHeight(ItemHeight);
            s.setWidth(s.width() + ExtraWidth);
        }
    }
    return s;
}

void TBarMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_PanelMenu || !widget)
        return;
    const int width = sideBarWidth(widget);
    if (width <= 0)
        return;
    const QRect bar(option->rect.left(), option->rect.top(), width, option->rect.height());
    QLinearGradient g(bar.bottomLeft(), bar.topLeft());
    g.setColorAt(0, fromColorRef(0x663333));
    g.setColorAt(1, fromColorRef(0xDCAAB4));
    painter->save();
    painter->fillRect(bar, g);
    const QImage picture = sideBarPicture(widget);
    if (!picture.isNull()) {
        // The picture stands at the foot of the bar; a menu shorter than the picture shows its
        // lower part, a taller one the gradient above it.
        painter->setClipRect(bar);
        painter->drawImage(QPoint(bar.left(), bar.bottom() + 1 - picture.height()), picture);
    } else {
        // The caption written upwards on the gradient.
        painter->translate(bar.left(), bar.bottom());
        painter->rotate(-90);
        QFont f = painter->font();
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(Qt::white);
        painter->drawText(QRect(6, 0, bar.height() - 12, bar.width()), Qt::AlignLeft | Qt::AlignVCenter,
                          widget->property("BarCaption").toString());
    }
    painter->restore();
}

void TBarMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !mi) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = mi->rect;
    const QColor face = mi->palette.color(QPalette::Button);
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->save();
        fillGradient(painter, r, face, Qt::white);
        int lineEnd = r.right();
        if (!mi->text.isEmpty()) {
            const int w = mi->fontMetrics.horizontalAdvance(mi->text);
            const QRect text(r.right() - 15 - w, r.top(), w, r.height());
            painter->setPen(Qt::black);
            painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, mi->text);
            lineEnd = text.left() - 20;
        }
        painter->setPen(mi->palette.color(QPalette::Mid));
        const int y = r.top() + r.height() / 2;
        painter->drawLine(r.left(), y, lineEnd, y);
        painter->restore();
        return;
    }
    const bool highlighted = mi->state & State_Selected;
    const bool enabled = mi->state & State_Enabled;

    // The ground: a gradient across the entry (a highlight's within a grey frame), the check mark
    // area, the picture.
    painter->save();
    const QRect gradient = highlighted ? r.adjusted(2, 2, -2, -2) : r;
    const QColor from = highlighted ? QColor(Qt::white) : face;
    QColor to = Qt::white;
    if (highlighted) {
        painter->setPen(fromColorRef(0x808080));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        const QAction* a = actionAt(widget, r);
        to = BarMenuHighlightColor(a ? a->property("Tag").toInt() : 0);
    }
    fillGradient(painter, gradient, from, to);
    // The check mark area: checked entries (the plug-in switches) get a framed gradient.
    QRect check(r.left(), r.top(), r.height(), r.height());
    if (mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked) {
        if (!highlighted)
            check.adjust(2, 2, -2, -2);
        fillGradient(painter, check, Qt::white, fromColorRef(0xFF00FF));
        painter->setPen(Qt::black);
        painter->drawRect(check.adjusted(0, 0, -1, -1));
    }
    if (!mi->icon.isNull()) {
        const int s = std::min(16, r.height() - 4);
        const QRect iconRect(r.left() + (r.height() - s) / 2, r.top() + (r.height() - s) / 2, s, s);
        mi->icon.paint(painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }

    // The caption and the sub-menu arrow lie on the gradient alone, whose colour changes only
    // across. A highlight's gradient runs from white to a strong colour, so no one colour of text
    // is readable along all of it: each column of device pixels takes black or white, whichever
    // stands out on the gradient's colour in that column. Either gradient has white at one end, so
    // every channel, and the colour's lightness with them, runs one way from end to end: the
    // columns change from one ink to the other once at most, and the caption is inked once on
    // each side of that column, clipped to its side. Disabled entries take the system's grey-text
    // colour throughout.
    QString text = mi->text;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    const auto ink = [&](const QColor& colour) {
        painter->setPen(colour);
        painter->setFont(mi->font);
        painter->drawText(QRect(r.left() + TextLeft, r.top(), r.width() - TextLeft, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
        if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
            QStyleOption arrow = *mi;
            arrow.rect = QRect(r.right() - 14, r.top() + (r.height() - 9) / 2, 9, 9);
            arrow.palette.setColor(QPalette::ButtonText, colour);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
        }
    };
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // The gradient's colour at a device column's middle, as the linear gradient gives it.
    const qreal span = std::max(1, gradient.right() - gradient.left());
    const auto readableAt = [&](int column) {
        const qreal t = std::clamp(((column + 0.5) / ratio - gradient.left()) / span, 0.0, 1.0);
        const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
        return ReadableOn(QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())));
    };
    const int first = qFloor((r.left() + TextLeft) * ratio), last = qCeil((r.right() + 1) * ratio) - 1;
    const QColor left = readableAt(first), right = readableAt(last);
    if (!enabled) {
        ink(mi->palette.color(QPalette::Disabled, QPalette::Text));
    } else if (left == right) {
        ink(left);
    } else {
        // The first column of the right-hand ink.
        int lo = first, hi = last;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (readableAt(mid) == left ? lo : hi) = mid;
        }
        const qreal split = hi / ratio;
        painter->save();
        painter->setClipRect(QRectF(r.left(), r.top(), split - r.left(), r.height()), Qt::IntersectClip);
        ink(left);
        painter->restore();
        painter->setClipRect(QRectF(split, r.top(), r.right() + 1 - split, r.height()), Qt::IntersectClip);
        ink(right);
    }
    painter->restore();
}

void MakeBarMenu(QMenu* menu, const QString& caption)
{
    static QPointer<TBarMenuStyle> style;
    if (!style) {
        style = new TBarMenuStyle();
        style->setParent(qApp);
    }
    menu->setStyle(style);
    if (!caption.isNull())
        menu->setProperty("BarCaption", caption);
    menu->setContentsMargins(sideBarWidth(menu), 0, 0, 0);
    for (QAction* a : menu->actions())
        if (QMenu* sub = a->menu())
            MakeBarMenu(sub, QString());
}

QList<QAction*> SetChannelEntries(QMenu* menu, int keep, const QStringList& channels, QObject* context,
                                  const std::function<void(const QString&)>& chosen)
{
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = keep; i < items.size(); ++i) {
        menu->removeAction(items.at(i));
        delete items.at(i);
    }
    QList<QAction*> added;
    for (const QString& c : channels) {
        QAction* a = menu->addAction(QString(c).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QObject::connect(a, &QAction::triggered, context, [chosen, c] { chosen(c); });
        added.append(a);
    }
    return added;
}

void SetBarMenuPicture(QMenu* menu, const QImage& picture)
{
    menu->setProperty(SideBarPictureProperty, QVariant());
    menu->setProperty(SideBarPictureProperty, picture);
    menu->setProperty(SideBarWidthProperty, picture.width());
    menu->setContentsMargins(sideBarWidth(menu), 0, 0, 0);
}

TMenuHints::TMenuHints(QTimer* timer, QObject* parent)
    : QObject(parent)
    , PopupHints(timer ? timer : new QTimer(this))
{
    PopupHints->setInterval(HintDelay);
    PopupHints->setSingleShot(false);
    connect(PopupHints, &QTimer::timeout, this, &TMenuHints::PopupHintsTimer);
    BalloonHide.setSingleShot(true);
    BalloonHide.setInterval(BalloonTime);
    connect(&BalloonHide, &QTimer::timeout, this, [this] {
        if (balloon_)
            balloon_->hide();
    });
}

TMenuHints::~TMenuHints() { delete balloon_.data(); }

void TMenuHints::watch(QMenu* menu)
{
    connect(menu, &QMenu::hovered, this, &TMenuHints::EntryHighlighted);
    connect(menu, &QMenu::aboutToHide, this, &TMenuHints::Cancel);
    for (QAction* a : menu->actions())
        if (QMenu* sub = a->menu())
            watch(sub);
}

void TMenuHints::EntryHighlighted(QAction* action)
{
    if (action && !action->isSeparator() && !action->statusTip().isEmpty() && !Opt_System_DisableMenuTooltips
        && action->isEnabled()) {
        MenuHintText = action->statusTip();
        if (balloon_)
            balloon_->hide();
        BalloonHide.stop();
        PopupHints->start();
        return;
    }
    Cancel();
}

void TMenuHints::Cancel()
{
    PopupHints->stop();
    BalloonHide.stop();
    if (balloon_)
        balloon_->hide();
}

void TMenuHints::PopupHintsTimer()
{
    PopupHints->stop();
    if (!balloon_) {
        balloon_ = new QWidget(nullptr, Qt::ToolTip);
        balloon_->setObjectName(QStringLiteral("JvBalloonHint1"));
        auto* l = new QHBoxLayout(balloon_);
        auto* icon = new QLabel(balloon_);
        icon->setPixmap(qApp->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
        balloonText_ = new QLabel(balloon_);
        l->addWidget(icon);
        l->addWidget(balloonText_);
    }
    balloonText_->setText(MenuHintText);
    balloon_->adjustSize();
    balloon_->move(QCursor::pos() + BalloonOffset);
    balloon_->show();
    balloon_->raise();
    BalloonHide.start();
}
