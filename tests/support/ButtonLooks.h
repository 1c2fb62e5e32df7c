#pragma once
// Records the looks the style draws push buttons in. The style caches a button's picture per
// palette, state and size (in QPixmapCache), so a look not drawn before is a new picture in that
// cache: code that hands the style a new palette at every paint or event fills the cache.
#include <QProxyStyle>
#include <QSet>
#include <QString>

class ButtonLooks : public QProxyStyle {
public:
    // Becomes the application's style (the application owns it) until the next setStyle.
    static ButtonLooks* install();

    // How many different button looks have been drawn so far.
    int count() const { return int(looks_.size()); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    ButtonLooks();
    mutable QSet<QString> looks_;
};
