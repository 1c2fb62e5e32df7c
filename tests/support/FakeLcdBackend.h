#pragma once
// A keyboard display in memory. While an object lives, the program's display link creates
// fakes that record every frame and answer as set here; the display manager's process check
// answers `managerRunning`.
#include <QByteArray>
#include <QList>

#include "platform/LcdBackend.h"

class FakeLcdBackend {
public:
    FakeLcdBackend();
    ~FakeLcdBackend();
    FakeLcdBackend(const FakeLcdBackend&) = delete;
    FakeLcdBackend& operator=(const FakeLcdBackend&) = delete;

    bool displayPresent = true; // open() succeeds
    bool managerRunning = false;

    int opens = 0;              // open() calls
    QList<QByteArray> frames;   // every frame sent, in order
    QList<quint32> priorities;  // the priority of each frame
    QList<bool> foreground;     // every setForeground request

    // True while a display created by the link is open.
    bool isOpen() const;
    // Reports a soft-button change as the display would.
    void press(quint32 buttons);

private:
    class Display;
    Display* live_ = nullptr;
    LcdBackendSeam previous_;
};
