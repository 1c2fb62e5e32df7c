/*
 * Small helpers shared by the tests: a temporary folder, file reading, environment overrides
 * undone on destruction, waits that keep events flowing, source and build paths with environment
 * overrides, a startup hook slot, and port and display-number pickers.
 */
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

namespace TestUtil {

TempDir::TempDir() : dir_(QDir::tempPath() + "/sorvane-t-XXXXXX") {}

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open is silent and the path is still returned, so callers see the problem only when
    // they read the file.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // Checks once more after the deadline, so a condition met during the last pump still
        // counts.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void pumpEvents(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString sourceDir() { return qEnvironmentVariable("SORVANE_SOURCE_DIR", QStringLiteral(SORVANE_TEST_SOURCE_DIR)); }
QString binaryDir() { return qEnvironmentVariable("SORVANE_BINARY_DIR", QStringLiteral(SORVANE_TEST_BINARY_DIR)); }

std::function<void()>& StartupHook() {
    static std::function<void()> hook;
    return hook;
}

quint16 closedLoopbackPort() {
    QTcpServer bound;
    if (!bound.listen(QHostAddress::LocalHost, 0)) return 0;
    // The port was free while bound and is closed once `bound` goes out of scope, so a connection
    // to it is normally refused.
    return bound.serverPort();
}

int randomDisplayNumber() {
    int first = 100, last = 899;
    static const QRegularExpression range(QStringLiteral("^\\s*(\\d+)\\s*-\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch m = range.match(qEnvironmentVariable("SORVANE_TEST_DISPLAYS"));
    // SORVANE_TEST_DISPLAYS such as "200-299" narrows the range, while a reversed or malformed
    // value keeps 100 to 899.
    if (m.hasMatch() && m.captured(1).toInt() <= m.captured(2).toInt()) {
        first = m.captured(1).toInt();
        last = m.captured(2).toInt();
    }
    return first + int(QRandomGenerator::global()->bounded(quint32(last - first + 1)));
}

} // namespace TestUtil
