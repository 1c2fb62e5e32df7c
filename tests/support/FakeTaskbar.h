#pragma once
// A taskbar backend that records what the program asks of it ("value 1/4", "state 4").
#include <QStringList>

#include "platform/TaskbarProgress.h"

class FakeTaskbar : public TaskbarBackend {
public:
    bool initOk = true;
    QStringList calls;

    bool init() override { return initOk; }
    void setProgressValue(qint64 completed, qint64 total) override {
        calls << QStringLiteral("value %1/%2").arg(completed).arg(total);
    }
    void setProgressState(int state) override { calls << QStringLiteral("state %1").arg(state); }
};
