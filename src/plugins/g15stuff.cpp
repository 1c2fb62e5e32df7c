/*
 * Drives the keyboard display: starting and stopping it, drawing its menu page, and keeping the
 * shared globals that the main window uses. StartG15 opens a TLcdG15, makes the canvas and a 50 ms
 * timer whose ticks go to the main window's display handler, and routes soft-button presses to the
 * main window. DrawG15MenuPage does nothing until StartG15 has succeeded, and StopG15 tears down
 * in reverse order and frees everything.
 */
#include "plugins/g15stuff.h"

#include <QHash>
#include <QImage>
#include <QTimer>

#include "core/AppCore.h"
#include "core/InstanceControl.h"
#include "core/ResourceModule.h"
#include "platform/LcdBackend.h"
#include "plugins/LcdFont.h"
#include "plugins/lcdg15.h"
#include "ui/main.h"

TLcdG15* G15Lcd = nullptr;
QImage* G15Canvas = nullptr;
QTimer* G15Timer = nullptr;
quint8 G15PendingAction = 0;
bool G15Active = false;
std::function<void()> G15OpenSeasonBrowser;

namespace {

constexpr uchar kBlack = 0;
constexpr uchar kWhite = 255;

// Each font is loaded once per name and cached; whatever the load produced is kept, so a missing
// resource is not read again.
const LcdFont& fontFromResource(const char* name) {
    // Read on first use: the resource module is loaded by then.
    static QHash<QByteArray, LcdFont> fonts;
    auto it = fonts.find(name);
    if (it == fonts.end()) {
        LcdFont font;
        font.load(ResourceData(QString::fromLatin1(name)));
        it = fonts.insert(name, font);
    }
    return *it;
}

// An 8-bit picture of the display's size whose palette index i is the grey i, so index 0 is
// black and 255 white; new pictures are white.
QImage* newCanvas() {
    auto* canvas = new QImage(LcdBackend::Width, LcdBackend::Height, QImage::Format_Indexed8);
    QList<QRgb> grey;
    grey.reserve(256);
    for (int i = 0; i < 256; ++i)
        grey.append(qRgb(i, i, i));
    canvas->setColorTable(grey);
    canvas->fill(kWhite);
    return canvas;
}

} // namespace

const LcdFont& G15TitleFont() {
    return fontFromResource("FIXED5X7");
}

const LcdFont& G15LabelFont() {
    return fontFromResource("FIXED4X6");
}

void StartG15() {
    // Nothing is done in a second instance or while the display runs, so repeated calls never open
    // a second display.
    if (SecondInstance || G15Active)
        return;
    G15Lcd = new TLcdG15;
    // On failure the display object is freed and every global stays null, so DrawG15MenuPage
    // returns at once.
    if (!G15Lcd->Init("Sorvane 2")) {
        delete G15Lcd;
        G15Lcd = nullptr;
        ShowTrayBalloon(QStringLiteral("Failed to load G15 DLL"), QStringLiteral("G15 Init failed"),
                        QStringLiteral("btError"), 1000);
        return;
    }
    G15Canvas = newCanvas();
    G15Timer = new QTimer;
    G15Timer->setInterval(50);
    // Because the timer is also the connection's context, deleting it in StopG15 ends the
    // connection; without a main window, the timer stops itself.
    QObject::connect(G15Timer, &QTimer::timeout, G15Timer, [] {
        if (SorvMain)
            SorvMain->LcdMiscTimerTimer();
        else
            G15Timer->stop();
    });
    G15Lcd->OnSoftButtons = [](int dwButtons) {
        if (SorvMain)
            SorvMain->myCallbackSoftButtons(dwButtons);
    };
    G15Lcd->ClearDisplay();
    G15Lcd->SetAsLCDForegroundApp(1);
    G15Active = true;
}

void DrawG15MenuPage() {
    if (!G15Active || !G15Lcd || !G15Canvas)
        return;
    // Each draw starts from a white canvas; the four labels sit on row 30 at x 1, 45, 85 and 130.
    G15Canvas->fill(kWhite);
    G15TitleFont().drawText(*G15Canvas, 1, 3, QStringLiteral("Sorvane 2"), kWhite, kBlack);
    const LcdFont& labels = G15LabelFont();
    labels.drawText(*G15Canvas, 1, 30, QStringLiteral("PlayNext"), kBlack, kWhite);
    labels.drawText(*G15Canvas, 45, 30, QStringLiteral("mIRC"), kBlack, kWhite);
    labels.drawText(*G15Canvas, 85, 30, QStringLiteral("Season"), kBlack, kWhite);
    labels.drawText(*G15Canvas, 130, 30, QStringLiteral("Profile"), kBlack, kWhite);
    G15Lcd->LcdCanvas = G15Canvas;
    G15Lcd->SendToDisplay(128);
}

void StopG15() {
    // Cleared first, so drawing stops even in a second instance, where nothing else is freed.
    G15Active = false;
    if (SecondInstance)
        return;
    // The timer goes first so that no tick runs during teardown, and the canvas is detached from
    // the display before DeInit and the deletes.
    delete G15Timer;
    G15Timer = nullptr;
    if (G15Lcd) {
        G15Lcd->LcdCanvas = nullptr;
        G15Lcd->DeInit();
    }
    delete G15Canvas;
    G15Canvas = nullptr;
    delete G15Lcd;
    G15Lcd = nullptr;
}
