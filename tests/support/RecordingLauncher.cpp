/*
 * Installs a handler that logs each start and reports success, and puts the previous handler back
 * on destruction.
 */
#include "support/RecordingLauncher.h"

RecordingLauncher::RecordingLauncher() {
    previous_ = ProgramLauncher::setHandler(
        [this](const QString& program, const QStringList& arguments, const QString& folder) {
            started_.append({program, arguments, folder});
            return true;
        });
}

RecordingLauncher::~RecordingLauncher() {
    ProgramLauncher::setHandler(std::move(previous_));
}
