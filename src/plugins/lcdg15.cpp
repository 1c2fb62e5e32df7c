/*
 * Wraps the platform's display link. Init makes and opens a backend and relays its soft-button
 * presses to this object's thread through a queued call. FrameOf turns an 8-bit canvas into a
 * frame with one inverted byte per pixel, and the send methods do nothing unless a display is
 * open. DeInit, which the destructor also calls, detaches the callback and closes the link.
 */
#include "plugins/lcdg15.h"

#include <QImage>


#include "platform/LcdBackend.h"

namespace {

// Update flag of a frame that is shown before the call returns.
constexpr quint32 kSynchronousUpdate = 0x80000000u;
// The priority of the clear frame, the same 128 that DrawG15MenuPage passes.
constexpr quint32 kNormalPriority = 128;

} // namespace

TLcdG15::TLcdG15(QObject* Owner) : QObject(Owner) {}

TLcdG15::~TLcdG15() {
    DeInit();
}

bool TLcdG15::Init(const QByteArray& ApplicationName) {
    // Any earlier canvas and backend are dropped first, so a second Init reopens from scratch.
    LcdCanvas = nullptr;
    DeInit();
    backend_ = createLcdBackend();
    if (!backend_)
        return false;
    // Presses may come from a thread of the display link; the action runs on ours, and not
    // at all once this object is gone.
    backend_->onSoftButtons = [this](quint32 buttons) {
        QMetaObject::invokeMethod(
            this,
            [this, buttons] {
                if (OnSoftButtons)
                    OnSoftButtons(static_cast<int>(buttons));
            },
            Qt::QueuedConnection);
    };
    // If opening fails, the backend is dropped, so DeviceOpen reports false and every send is
    // skipped.
    if (!backend_->open(ApplicationName)) {
        backend_.reset();
        return false;
    }
    DeviceSpecs = {LcdBackend::Width, LcdBackend::Height, 8, 4};
    return true;
}

void TLcdG15::DeInit() {
    try {
        if (backend_) {
            // The callback is removed before closing, so the link can no longer queue presses to
            // this object.
            backend_->onSoftButtons = nullptr;
            backend_->close();
        }
    } catch (...) {
        // closing never fails the caller
    }
    backend_.reset();
}

bool TLcdG15::DeviceOpen() const {
    return backend_ && backend_->isOpen();
}

QByteArray TLcdG15::FrameOf(const QImage& canvas) {
    // The frame starts all zero, which means every pixel off; a canvas that is not Indexed8 yields
    // that blank frame.
    QByteArray frame(LcdBackend::FrameBytes, '\0');
    if (canvas.format() != QImage::Format_Indexed8)
        return frame;
    const int w = std::min(canvas.width(), LcdBackend::Width);
    const int h = std::min(canvas.height(), LcdBackend::Height);
    for (int y = 0; y < h; ++y) {
        const uchar* line = canvas.constScanLine(y);
        for (int x = 0; x < w; ++x)
            frame[y * LcdBackend::Width + x] = static_cast<char>(line[x] ^ 0xFF);
    }
    return frame;
}

void TLcdG15::SendToDisplay(int priority) {
    if (!DeviceOpen())
        return;
    // With no canvas attached, a blank frame is sent.
    const QByteArray frame = LcdCanvas ? FrameOf(*LcdCanvas) : QByteArray(LcdBackend::FrameBytes, '\0');
    // The update flag is ORed into the priority, so 128 is sent as 0x80000080.
    backend_->sendFrame(frame, static_cast<quint32>(priority) | kSynchronousUpdate);
}

void TLcdG15::ClearDisplay() {
    if (!DeviceOpen())
        return;
    backend_->sendFrame(QByteArray(LcdBackend::FrameBytes, '\0'), kSynchronousUpdate | kNormalPriority);
}

int TLcdG15::SetAsLCDForegroundApp(int foregroundYesNoFlag) {
    if (!DeviceOpen())
        return 0;
    return backend_->setForeground(foregroundYesNoFlag != 0);
}
