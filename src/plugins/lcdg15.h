#pragma once
// The keyboard display as the program drives it: opens the display through the platform's
// display link, turns an 8-bit picture into the display's one-byte-a-pixel frame and passes the
// soft-button presses on to the main thread.
#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class LcdBackend;
class QImage;

// What the display reports of itself.
struct TLcdDeviceDesc {
    int Width = 0;
    int Height = 0;
    int Bpp = 0;
    int NumSoftButtons = 0;
};

class TLcdG15 : public QObject {
    Q_OBJECT
public:
    explicit TLcdG15(QObject* Owner = nullptr);
    ~TLcdG15() override;

    // Connects as `ApplicationName` and opens the display. False when no display answers.
    bool Init(const QByteArray& ApplicationName);
    // Closes the display; never throws.
    void DeInit();
    // Sends LcdCanvas (8 bits a pixel, 160x43) with `priority`; nothing while no display is open.
    void SendToDisplay(int priority);
    // Sends a clear frame (every pixel off) while a display is open.
    void ClearDisplay();
    // 0 while no display is open, else the display link's answer.
    int SetAsLCDForegroundApp(int foregroundYesNoFlag);
    bool DeviceOpen() const;

    // The frame of an 8-bit picture: pixel byte y * 160 + x is the palette index at (x, y)
    // inverted, so index 255 (white) is off and index 0 (black) lit. Parts of the display
    // outside the picture stay off.
    static QByteArray FrameOf(const QImage& canvas);

    QImage* LcdCanvas = nullptr;
    // Receives the soft-button mask (1, 2, 4, 8 from left to right) on the main thread.
    std::function<void(int dwButtons)> OnSoftButtons;
    TLcdDeviceDesc DeviceSpecs;

private:
    std::unique_ptr<LcdBackend> backend_;
};
