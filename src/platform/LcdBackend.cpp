/*
 * Chooses and drives the keyboard display backend. createLcdBackend and lcdManagerRunning defer to
 * a test seam when one is set, and otherwise use g15daemon's TCP client and a scan of /proc.
 * G15DaemonBackend connects over loopback, checks the greeting and sends the screen format, then
 * writes whole frames while key-state words from the socket become soft-button changes. open_
 * gates both sending frames and reading keys; close() clears it along with the partial key buffer
 * and the last button mask.
 */
#include "LcdBackend.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

LcdBackendSeam& seam() {
    static LcdBackendSeam s;
    return s;
}

constexpr char kGreeting[] = "G15 daemon HELLO";
// The greeting's length without the literal's terminating NUL.
constexpr int kGreetingSize = sizeof kGreeting - 1;

} // namespace

std::unique_ptr<LcdBackend> createLcdBackend() {
    if (seam().create)
        return seam().create();
    return std::make_unique<G15DaemonBackend>();
}

bool lcdManagerRunning() {
    if (seam().managerRunning)
        return seam().managerRunning();
    return anyProcessNamed("g15daemon");
}

LcdBackendSeam setLcdBackendSeam(LcdBackendSeam replacement) {
    // Copies the old seam before replacing it, so the caller can restore it.
    LcdBackendSeam previous = seam();
    seam() = std::move(replacement);
    return previous;
}

bool anyProcessNamed(const QByteArray& name) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(proc)) {
        // Only entries starting with 1 to 9 are process ids; "." and names such as "self" are
        // skipped.
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        // Every process's kernel name is readable, whoever runs it.
        const QByteArray path = QByteArray("/proc/") + e->d_name + "/comm";
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buf[64];
        // One read of up to 64 bytes is taken as the whole name; a trailing newline is removed
        // before comparing.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n <= 0)
            continue;
        QByteArray comm(buf, static_cast<int>(n));
        if (comm.endsWith('\n'))
            comm.chop(1);
        if (comm == name) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

G15DaemonBackend::G15DaemonBackend(quint16 port, int timeoutMs) : port_(port), timeoutMs_(timeoutMs) {
    // Key data is read only while open_ is set, so readyRead during open() leaves the greeting for
    // open's own reads.
    connect(&socket_, &QTcpSocket::readyRead, this, [this] {
        if (open_)
            readKeys();
    });
    // A daemon that hangs up marks the backend closed, so sendFrame stops writing.
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { open_ = false; });
}

G15DaemonBackend::~G15DaemonBackend() {
    close();
}

bool G15DaemonBackend::open(const QByteArray&) {
    // Closing first means a reopen starts with an empty key buffer and no buttons held.
    close();
    // The daemon knows no client names: each connection is one screen.
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
    // One deadline covers connecting, the greeting and the format write, so open() waits about
    // timeoutMs in total.
    const QDeadlineTimer deadline(timeoutMs_);
    if (!socket_.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        close();
        return false;
    }
    while (socket_.bytesAvailable() < kGreetingSize) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !socket_.waitForReadyRead(static_cast<int>(left))) {
            close();
            return false;
        }
    }
    if (socket_.read(kGreetingSize) != QByteArray(kGreeting, kGreetingSize)) {
        // Something else listens on the port.
        close();
        return false;
    }
    socket_.write("GBUF", 4);
    // At least 1 ms, so an expired deadline still gives the write one short wait instead of
    // passing 0.
    if (!socket_.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        close();
        return false;
    }
    open_ = true;
    // Key data that came with the greeting is handled now, because its readyRead was ignored while
    // open_ was false.
    if (socket_.bytesAvailable() > 0)
        readKeys();
    return true;
}

void G15DaemonBackend::close() {
    open_ = false;
    pending_.clear();
    // Resetting lastButtons_ makes the first pressed state after a reopen count as a change.
    lastButtons_ = 0;
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        socket_.abort();
    }
}

bool G15DaemonBackend::isOpen() const {
    return open_;
}

void G15DaemonBackend::sendFrame(const QByteArray& pixels, quint32) {
    // A frame of any size other than 6,880 bytes is dropped silently.
    if (!open_ || pixels.size() != FrameBytes)
        return;
    socket_.write(pixels);
    socket_.flush();
}

int G15DaemonBackend::setForeground(bool) {
    return 0;
}

// Example: KeyL2 | KeyL4 gives 1 | 4 = 5; KeyL1 and all other bits are ignored.
quint32 G15DaemonBackend::softButtonsOf(quint32 keyState) {
    quint32 buttons = 0;
    if (keyState & KeyL2)
        buttons |= 1;
    if (keyState & KeyL3)
        buttons |= 2;
    if (keyState & KeyL4)
        buttons |= 4;
    if (keyState & KeyL5)
        buttons |= 8;
    return buttons;
}

void G15DaemonBackend::readKeys() {
    pending_ += socket_.readAll();
    // Daemons built with a 64-bit word send the state followed by a zero word; reading 32-bit
    // words turns that into a press and a release, which is what the keys did anyway.
    qsizetype at = 0;
    // Handles whole 4-byte words only: with 6 bytes pending, one word is handled and 2 bytes wait
    // for the next read.
    for (; at + 4 <= pending_.size(); at += 4) {
        const quint32 state = qFromLittleEndian<quint32>(pending_.constData() + at);
        const quint32 buttons = softButtonsOf(state);
        // Only changes are reported; a repeated state is skipped.
        if (buttons == lastButtons_)
            continue;
        lastButtons_ = buttons;
        if (onSoftButtons)
            onSoftButtons(buttons);
        // close() inside the callback has already emptied pending_, so nothing is left to trim.
        if (!open_)
            return; // the receiver closed the display
    }
    // Drops the handled words and keeps a partial word for the next readyRead.
    pending_.remove(0, at);
}
