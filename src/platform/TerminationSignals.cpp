/*
 * Turns SIGTERM and SIGHUP into calls on the event loop through a self-pipe. The handler only
 * writes the signal number as one byte into the pipe. A QSocketNotifier on the read end then
 * drains it and calls the callback with each number. uninstall restores the default handling and
 * closes the pipe.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
std::function<void(int)> callback;

extern "C" void onPosixSignal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    // write may change errno, and the interrupted code expects to find its own value there.
    const int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &b, 1);
    errno = saved;
}

} // namespace

namespace TerminationSignals {

bool install(std::function<void(int)> onSignal) {
    callback = std::move(onSignal);
    // A second install only replaces the callback; the pipe and handlers stay.
    if (notifier) return true;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char b = 0;
        // One activation may cover several signals, so every queued byte is read until the pipe is
        // empty.
        while (::read(pipeFds[0], &b, 1) == 1) {
            if (callback) callback(int(b));
        }
    });
    struct sigaction sa = {};
    sa.sa_handler = onPosixSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGHUP, &sa, nullptr) == 0;
}

void uninstall() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    delete notifier;
    notifier = nullptr;
    for (int& fd : pipeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    callback = nullptr;
}

} // namespace TerminationSignals
