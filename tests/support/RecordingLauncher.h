/*
 * A recorder holds the handler it displaced and restores it when destroyed; started() lists each
 * recorded start, with its program, arguments and working folder, in order.
 */
#pragma once
// Records every program start instead of starting anything, while it lives.
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ProgramLauncher.h"

class RecordingLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    RecordingLauncher();
    ~RecordingLauncher();
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    const QList<Start>& started() const { return started_; }

private:
    QList<Start> started_;
    ProgramLauncher::Handler previous_;
};
