#include "app/Splash.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "platform/WindowCloseRequests.h"
#include "ui/main.h"

TInitSplash* InitSplash = nullptr;

namespace {

// The splash's close is the main window's, run once the start is over.
void closeAsTheMainWindow() {
    SorvaneApplication::runAtTopLevel([] {
        if (SorvMain && CoreInitialized && !ShuttingDown) SorvMain->CloseButtonClick();
    });
}

} // namespace

TInitSplash::TInitSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("InitSplash"));
    // The desktop lists the splash by the program's title, as the main window that follows it.
    setWindowTitle(AppTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QStringLiteral("background: white;"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TInitSplash::Timer1Timer);
}

TInitSplash::~TInitSplash() {
    delete fLayer;
    fLayer = nullptr;
    if (InitSplash == this) InitSplash = nullptr;
}

void TInitSplash::LoadSplash(const QImage& picture) {
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    move(screen.width() / 2 - picture.width() / 2, screen.height() / 2 - picture.height() / 2);
    resize(picture.size());

    QByteArray png;
    QBuffer stream(&png);
    stream.open(QIODevice::ReadWrite);
    picture.save(&stream, "PNG");
    stream.seek(0);
    fLayer = new TLayeredWindow(this);
    FadeLayeredWindow = fLayer;
    TLayeredWindow::LoadPNGintoBitmap32St(fLayer->fBitmap, stream);
    fLayer->SetClickThrough(false);
    fLayer->SetOnTop(false);
    fLayer->Update(0);
    show();
    // The splash goes at the end of the start, maybe before the window system's messages sent to
    // it meanwhile are read: its close is taken from the X connection whenever it comes.
    WindowCloseRequests::routeEveryClose(this, closeAsTheMainWindow);
    fLayer->FadeTo(255);
}

void TInitSplash::Timer1Timer() {
    if (fLayer && fLayer->fadeBusy) return;
    Timer1->stop();
    hide();
    deleteLater();
    if (InitSplash == this) InitSplash = nullptr;
}

void TInitSplash::Pump() {
    if (fLayer) fLayer->FadeCatchUp();
}

void TInitSplash::Finish() {
    if (fLayer && fLayer->fadeBusy)
        Timer1->start();
    else
        Timer1Timer();
}

void TInitSplash::closeEvent(QCloseEvent* e) {
    e->ignore();
    closeAsTheMainWindow();
}
