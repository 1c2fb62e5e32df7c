#pragma once
// Small helpers shared by the tests: temporary folders and files, bounded waits.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace TestUtil {

// A fresh temporary folder for one test, removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Full path of a name inside the folder.
    QString file(const QString& name) const { return dir_.path() + "/" + name; }
    // Writes bytes to a file inside the folder (creating sub-folders) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path);

// Sets an environment variable while the object lives, then restores it (or unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Processes events until `done` answers true or `timeoutMs` has passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Processes events for `ms` milliseconds.
void pumpEvents(int ms);

// A loopback port where nothing listens (one the system just gave out and took back).
quint16 closedLoopbackPort();

// A random X display number for a private X server, so that servers started at the same moment
// stay apart: from the range "first-last" in SORVANE_TEST_DISPLAYS (as scripts/test.sh takes it),
// else from 100-899.
int randomDisplayNumber();

// The source tree (for fixtures) and the build tree.
QString sourceDir();
QString binaryDir();

// Work the test main runs once every static object of the program exists, before the first
// test: a support library above the core puts the application's start-up registrations here.
std::function<void()>& StartupHook();

} // namespace TestUtil
