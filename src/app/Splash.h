#pragma once
// TInitSplash: the start-up splash, a borderless picture with per-pixel alpha that fades in
// while the program starts and goes away once the fade has ended. It never fades out.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "core/LayeredWindow.h"

class TInitSplash : public QWidget {
    Q_OBJECT
public:
    TInitSplash();
    ~TInitSplash() override;

    // Centres the window on the screen at the picture's size and fades the picture in.
    void LoadSplash(const QImage& picture);
    // Frees the splash once its fade has ended (runs every 100 ms while Timer1 is on).
    void Timer1Timer();
    // Start-up holds the thread, so the fade's timer cannot run: start-up calls this between its
    // long steps, and the fade advances by the time that passed.
    void Pump();
    // The end of the start-up: frees the splash now when its fade is over, else arms Timer1.
    void Finish();

    QTimer* Timer1;
    TLayeredWindow* fLayer = nullptr;

protected:
    // The splash bears the program's title and the window manager lists it beside the main
    // window: a close sent to it is the user closing the program. It is obeyed as the main
    // window's close (the tray setting included) once the start is over; the splash goes on.
    void closeEvent(QCloseEvent* e) override;
};

// The splash while it exists.
extern TInitSplash* InitSplash;
