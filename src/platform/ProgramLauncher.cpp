/*
 * Sends each program start through a replaceable handler kept in a function-local static; while
 * that handler is empty, start passes the program, arguments and folder to
 * QProcess::startDetached.
 */
#include "ProgramLauncher.h"

#include <QProcess>

namespace ProgramLauncher {
namespace {
Handler& currentHandler() {
    static Handler handler;
    return handler;
}
} // namespace

bool start(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    const Handler& h = currentHandler();
    return h ? h(program, arguments, workingFolder)
             : QProcess::startDetached(program, arguments, workingFolder);
}

Handler setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace ProgramLauncher
