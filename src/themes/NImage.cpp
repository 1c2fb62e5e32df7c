/*
 * Builds one theme tile: a raised red frame holding a thumbnail label and a name label. Mouse
 * presses on the thumbnail are turned into the tile's PictureMouseDown signal.
 */
#include "themes/NImage.h"

#include <QLabel>
#include <QMouseEvent>

TSorvImage::TSorvImage(QWidget* parent) : QFrame(parent) {
    resize(200, 150);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    setPalette(p);
    NPic = new QLabel(this);
    NPic->setObjectName(QStringLiteral("NPic"));
    NPic->setGeometry(5, 5, 190, 143);
    NPic->setCursor(Qt::PointingHandCursor);
    NPic->setToolTip(QStringLiteral("Left-Click = Set Theme\r\nRight-Click = Delete Theme"));
    // The tile filters the thumbnail's events itself, so presses on the label reach eventFilter
    // below.
    NPic->installEventFilter(this);
    txt = new QLabel(this);
    txt->setObjectName(QStringLiteral("txt"));
    txt->move(15, 130);
    txt->setAutoFillBackground(true);
    QPalette tp = txt->palette();
    tp.setColor(QPalette::WindowText, Qt::white);
    txt->setPalette(tp);
}

bool TSorvImage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == NPic && e->type() == QEvent::MouseButtonPress) {
        emit PictureMouseDown(this, static_cast<QMouseEvent*>(e)->button());
        // Returning true consumes the press, so the label does not handle it any further.
        return true;
    }
    return QFrame::eventFilter(watched, e);
}
