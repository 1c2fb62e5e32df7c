#include "app/Splash.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "ui/main.h"

TInitSplash* InitSplash = nullptr;

TInitSplash::TInitSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("InitSplash"));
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
    SorvaneApplication::runAtTopLevel([] {
        if (SorvMain && CoreInitialized && !ShuttingDown) SorvMain->CloseButtonClick();
    });
}
