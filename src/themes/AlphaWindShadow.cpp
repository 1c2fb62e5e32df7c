/*
 * Builds and runs the picture window that lies under a themed window. ProcessAlphaBackground
 * splits one PNG into two halves: the whole picture with per-pixel alpha goes into this window's
 * TLayeredWindow bitmap, and the opaque half from ProcessAlphaBackgroundPicture goes into a label
 * placed behind MainForm's controls. After that, an event filter on MainForm keeps that label
 * sized to MainForm and keeps this window placed, shown and hidden with it. Presses on this window
 * or on Shadow raise MainForm, and other mouse and key input goes to the On* handlers that the
 * owner sets.
 */
#include "themes/AlphaWindShadow.h"

#include <QBuffer>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/LayeredWindow.h"
#include "core/ScreenFit.h"
#include "core/TopWnd.h"
#include "themes/ManageTheme.h"
#include "ui/main.h"

QImage ProcessAlphaBackgroundPicture(const QImage& picture, const QColor& background) {
    if (picture.isNull()) return {};
    QImage canvas(picture.size(), QImage::Format_RGB32);
    canvas.fill(background);
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, picture);
    }
    // The blend above is kept only for fully opaque pixels. Every pixel with alpha below 255 is
    // then set to exactly `bg`: alpha 200 gives `bg`, not a mix. When `background` is the key
    // colour, these pixels fall to the key-colour mask and the picture window shows through them.
    if (!picture.hasAlphaChannel()) return canvas;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb bg = background.rgb();
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(src[x]) < 255) dst[x] = bg;
    }
    return canvas;
}

TThemeAlphaWindow::TThemeAlphaWindow(QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), MainForm(owner) {
    setWindowTitle(QStringLiteral("ThemeAlphaWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Off-screen until FollowMainForm places it at its owner.
    move(-5000, 0);
    Shadow = new QLabel(this);
    Shadow->setObjectName(QStringLiteral("Shadow"));
    Shadow->move(0, 0);
    Shadow->installEventFilter(this);
    TopMostWindow1 = new TTopMostWindow(this);
    // The owner's end is this window's end.
    if (owner) connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
}

TThemeAlphaWindow::~TThemeAlphaWindow() {
    Shadow->clear();
    delete fLayer;
    fLayer = nullptr;
    // MainFormPicture is a child of MainForm, not of this window, so it is freed here. When
    // MainForm went first, its children went with it and the QPointer is already null.
    delete MainFormPicture.data();
}

void TThemeAlphaWindow::ProcessAlphaBackground(const QImage& b, QIODevice& m) {
    resize(b.size());
    delete fLayer;
    fLayer = new TLayeredWindow(this);
    // The stream is read from its start, whatever its position. When the bytes cannot be loaded
    // into the bitmap, the already decoded image is converted instead.
    m.seek(0);
    try {
        TLayeredWindow::LoadPNGintoBitmap32St(fLayer->fBitmap, m);
    } catch (const std::exception&) {
        fLayer->fBitmap = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Without an owner, only this window's own picture is built.
    if (!MainForm) return;

    FollowMainForm();
    // The client area takes the picture's size; a window with a border of its own (other than
    // the main window) takes it as its outer size.
    const bool isMain = MainForm == SorvMain;
    if (isMain || MainForm->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        MainForm->resize(b.size());
    } else {
        // Example: a frame of 810x630 around a client of 800x600 is 10x30 of border, so a 400x300
        // picture makes the client 390x270 and the whole window 400x300.
        const QSize frame = ScreenFit::frameGeometry(MainForm).size() - MainForm->size();
        MainForm->resize(b.size() - frame);
    }

    delete MainFormPicture.data();
    auto* picture = new QLabel(MainForm);
    picture->setObjectName(QStringLiteral("MainFormPicture"));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Clicks and drags on the picture are the themed window's own.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(
        QPixmap::fromImage(ProcessAlphaBackgroundPicture(b, MainForm->palette().color(QPalette::Window))));
    picture->setGeometry(MainForm->rect());
    // Covers the whole client rect below MainForm's other children, so the controls stay drawn on
    // top of it.
    picture->lower();
    picture->show();
    MainFormPicture = picture;
    // Installed last. From here, Resize keeps the label sized, and Show, Hide and
    // WindowStateChange drive this window's visibility.
    MainForm->installEventFilter(this);
}

void TThemeAlphaWindow::FollowMainForm() {
    if (!MainForm) return;
    if (MainForm == SorvMain && ThemeSet.themetype != 1)
        move(MainForm->mapToGlobal(QPoint(0, 0)));
    else
        move(ScreenFit::frameGeometry(MainForm).topLeft());
}

void TThemeAlphaWindow::FormClick() {
    if (!MainForm) return;
    MainForm->raise();
    MainForm->activateWindow();
}

bool TThemeAlphaWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MainForm) {
        switch (event->type()) {
        case QEvent::Resize:
            if (MainFormPicture) MainFormPicture->setGeometry(MainForm->rect());
            break;
        // The picture window is seen exactly while its window is.
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (MainForm->isVisible() && !MainForm->isMinimized()) {
                FollowMainForm();
                show();
                // Raised after this window is shown, so that MainForm stays above its picture
                // window.
                MainForm->raise();
            } else {
                hide();
            }
            break;
        default:
            break;
        }
    } else if (watched == Shadow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            FormClick();
            break;
        case QEvent::MouseButtonRelease:
            if (OnMouseUp) OnMouseUp(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            if (OnMouseMove) OnMouseMove(static_cast<QMouseEvent*>(event));
            break;
        default:
            break;
        }
    }
    // The base filter lets every event through, so MainForm and Shadow still handle them as usual.
    return QWidget::eventFilter(watched, event);
}

void TThemeAlphaWindow::mousePressEvent(QMouseEvent* e) {
    FormClick();
    QWidget::mousePressEvent(e);
}

void TThemeAlphaWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(e);
    QWidget::mouseReleaseEvent(e);
}

void TThemeAlphaWindow::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(e);
    QWidget::mouseMoveEvent(e);
}

void TThemeAlphaWindow::keyPressEvent(QKeyEvent* e) {
    if (OnKeyDown) OnKeyDown(e);
    QWidget::keyPressEvent(e);
}
