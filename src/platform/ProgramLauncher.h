#pragma once
// Starts another program, detached from this one, with an argument list (never a shell command
// line, so names with blanks or quotes arrive as they are). Tests replace the launcher with one
// that records the start instead.
#include <QString>
#include <QStringList>

#include <functional>

namespace ProgramLauncher {

using Handler =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>;

// Starts `program` in `workingFolder`; false when it could not be started.
bool start(const QString& program, const QStringList& arguments, const QString& workingFolder);

// Replaces the launcher (an empty one restores the real start); returns the previous one.
Handler setHandler(Handler handler);

} // namespace ProgramLauncher
