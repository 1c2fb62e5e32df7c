/*
 * A proxy over the Fusion style that records a key for each push-button panel it draws, made of
 * the palette's cache key, the state bits and the size. Two draws with equal keys count once, so
 * count() gives the number of different looks; install() makes it the application's style.
 */
#include "support/ButtonLooks.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

ButtonLooks::ButtonLooks() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

ButtonLooks* ButtonLooks::install()
{
    auto* style = new ButtonLooks();
    QApplication::setStyle(style);
    return style;
}

void ButtonLooks::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == PE_PanelButtonCommand && option)
        looks_.insert(QStringLiteral("%1 %2 %3x%4")
                          .arg(option->palette.cacheKey())
                          .arg(uint(option->state))
                          .arg(option->rect.width())
                          .arg(option->rect.height()));
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
