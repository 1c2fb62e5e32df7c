#pragma once
// A mouse-button watch driven by the test, installed for the fake's lifetime: release() plays a
// middle-button release at a given time; `failInstall` makes installing fail with a text.
#include "platform/MouseHook.h"

class FakeMouseHook : public MouseHook {
public:
    FakeMouseHook();
    ~FakeMouseHook() override;

    bool install(MiddleButtonUp handler, QString& error) override;
    bool remove(QString& error) override;
    bool installed() const override { return static_cast<bool>(handler_); }

    // Calls the installed handler; false when none is installed.
    bool release(quint32 time);

    QString failInstall; // non-empty: install fails with this text
    int installs = 0;
    int removals = 0;

private:
    MiddleButtonUp handler_;
    MouseHook* previous_;
};
