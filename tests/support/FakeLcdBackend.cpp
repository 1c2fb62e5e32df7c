/*
 * While a FakeLcdBackend lives, the LCD seam creates Display objects that append frames,
 * priorities and foreground requests to the owner's public lists. The owner tracks the newest
 * Display in live_ for isOpen() and press(). Each side clears its pointer to the other when
 * destroyed, so either may outlive the other.
 */
#include "support/FakeLcdBackend.h"

class FakeLcdBackend::Display : public LcdBackend {
public:
    explicit Display(FakeLcdBackend* owner) : owner_(owner) { owner_->live_ = this; }
    ~Display() override {
        // A newer Display may already have replaced this one in live_, so the owner's pointer is
        // cleared only if it still points here.
        if (owner_ && owner_->live_ == this) owner_->live_ = nullptr;
    }
    bool open(const QByteArray&) override {
        ++owner_->opens;
        // The result is read from displayPresent at each call, so a test can change it between
        // opens.
        open_ = owner_->displayPresent;
        return open_;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void sendFrame(const QByteArray& pixels, quint32 priority) override {
        owner_->frames.append(pixels);
        owner_->priorities.append(priority);
    }
    int setForeground(bool front) override {
        owner_->foreground.append(front);
        return 0;
    }

    FakeLcdBackend* owner_;
    bool open_ = false;
};

FakeLcdBackend::FakeLcdBackend() {
    previous_ = setLcdBackendSeam({[this]() -> std::unique_ptr<LcdBackend> { return std::make_unique<Display>(this); },
                                   [this] { return managerRunning; }});
}

FakeLcdBackend::~FakeLcdBackend() {
    if (live_) live_->owner_ = nullptr;
    setLcdBackendSeam(previous_);
}

bool FakeLcdBackend::isOpen() const {
    return live_ && live_->isOpen();
}

void FakeLcdBackend::press(quint32 buttons) {
    if (live_ && live_->onSoftButtons) live_->onSoftButtons(buttons);
}
