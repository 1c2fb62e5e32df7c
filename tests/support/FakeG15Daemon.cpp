/*
 * A loopback TCP server run by a worker thread. The constructor binds, listens and starts run(),
 * which polls a wake pipe, the listening socket and the current client. The mutex guards the
 * client descriptor, the connection count and the received bytes, which the test thread reads and
 * sends through. The destructor writes to the pipe to stop the thread before it closes any
 * descriptor.
 */
#include "support/FakeG15Daemon.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FakeG15Daemon::FakeG15Daemon(quint16 port, QByteArray greeting) : greeting_(std::move(greeting)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    // With port 0 the system chooses the port, so getsockname reads back the one it actually
    // bound.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The pipe's only job is to wake the blocking poll in run() when the destructor wants the
    // thread to stop.
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    listenFd_ = fd;
    // The thread starts only once every descriptor is ready, so after any earlier failure
    // listening() is false and there is no thread to join.
    thread_ = std::thread([this] { run(); });
}

FakeG15Daemon::~FakeG15Daemon() {
    if (thread_.joinable()) {
        // Any byte on the pipe ends run(); the join comes before the descriptors close, so the
        // thread never polls a closed descriptor.
        const char c = 'q';
        (void)!::write(wakeFds_[1], &c, 1);
        thread_.join();
    }
    for (int fd : {listenFd_, clientFd_, wakeFds_[0], wakeFds_[1]})
        if (fd >= 0) ::close(fd);
}

int FakeG15Daemon::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

QByteArray FakeG15Daemon::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool FakeG15Daemon::send(const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (clientFd_ < 0) return false;
    // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE, and a partial send counts as a
    // failure.
    return ::send(clientFd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

QByteArray FakeG15Daemon::keyState(quint32 state, bool wide) {
    // The value fills the low four bytes in little-endian order, so state 1 gives 01 00 00 00, and
    // in the 8-byte form the upper four bytes stay zero.
    QByteArray word(wide ? 8 : 4, '\0');
    qToLittleEndian<quint32>(state, word.data());
    return word;
}

void FakeG15Daemon::run() {
    for (;;) {
        int client;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The descriptor is copied under the lock and polled without it, so send() and the
            // readers are not blocked for the whole wait.
            client = clientFd_;
        }
        pollfd fds[3] = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {client, POLLIN, 0}};
        // With no client only the pipe and the listener are polled, and a timeout of -1 waits with
        // no limit.
        if (::poll(fds, client >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the pipe, whether data or hang-up, stops the thread.
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                // One client at a time: a new connection replaces the old one.
                if (clientFd_ >= 0) ::close(clientFd_);
                clientFd_ = fd;
                ++connections_;
                // received() only ever holds the current client's bytes.
                received_.clear();
                if (!greeting_.isEmpty())
                    (void)!::send(fd, greeting_.constData(), static_cast<size_t>(greeting_.size()), MSG_NOSIGNAL);
            }
        }
        if (client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[8192];
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            std::lock_guard<std::mutex> lock(mutex_);
            if (n > 0) {
                received_.append(buf, static_cast<int>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // If accept has already replaced this client, that code closed it, so it is not
                // closed twice here.
                if (clientFd_ == client) {
                    ::close(client);
                    clientFd_ = -1;
                }
            }
        }
    }
}
