// The reset tool that the settings window's "Reset All" starts from the program's folder. It
// waits until the program beside it has ended, then removes the settings of every profile: the
// settings file with the stored tokens and password, its kept-aside copies, the window
// placements, "PreInit" and the side lists. The lists' caches, the covers, logs, themes and
// sounds stay. Nothing is asked: the user chose "Reset All".
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <unistd.h>

#include "core/Settings.h"
#include "core/SwitchUser.h"
#include "platform/PlatformProcesses.h"

namespace {

// How long the program may take to end before the tool gives up and changes nothing.
constexpr int WaitForProgramMs = 120000;
constexpr int PollMs = 200;

// The programs whose settings are reset: the ones beside this tool.
QStringList programsBeside(const QString& folder) {
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Executable))
        if (name == QLatin1String("sorvane") || IsPortableProgram(name))
            found << QDir(folder).filePath(name);
    return found;
}

// True while a process of the user runs one of `programs`.
bool anyRunning(const QStringList& programs) {
    QList<ProcessEntry> list;
    try {
        list = platformProcesses().processes();
    } catch (const ProcessListError&) {
        return true; // nothing can be said: treat it as still running
    }
    const quint32 self = quint32(getpid());
    for (const ProcessEntry& p : list) {
        QString path;
        if (p.pid == self || !platformProcesses().executablePath(p.pid, path)) continue;
        path.remove(QLatin1String(" (deleted)")); // a program replaced while it runs
        for (const QString& program : programs)
            if (QFileInfo(path) == QFileInfo(program)) return true;
    }
    return false;
}

// Removes the settings files of one profile folder; returns false when one could not go.
bool resetProfile(const QString& profile, int& removed) {
    QDir settings(profile + QStringLiteral("/Settings"));
    if (!settings.exists()) return true;
    bool ok = true;
    const QStringList masks = SettingsFileMasks();
    for (const QFileInfo& f :
         settings.entryInfoList(masks, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::remove(f.filePath())) {
            ++removed;
        } else {
            std::fprintf(stderr, "cannot remove %s\n", qPrintable(f.filePath()));
            ok = false;
        }
    }
    settings.rmdir(settings.absolutePath()); // only when nothing else is left in it
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList programs = programsBeside(folder);

    QDeadlineTimer deadline(WaitForProgramMs);
    while (anyRunning(programs)) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "Sorvane is still running: nothing was reset.\n");
            return 2;
        }
        QThread::msleep(PollMs);
    }

    // Each data root the programs beside use; a profile is a folder of "Users/", and the profile
    // with the empty name is "Users/" itself.
    QStringList roots;
    for (const QString& program : programs.isEmpty() ? QStringList{folder + QStringLiteral("/sorvane")} : programs)
        if (const QString root = DataRootOf(program); !roots.contains(root)) roots << root;
    bool ok = true;
    int removed = 0;
    for (const QString& root : roots) {
        const QDir users(root + QStringLiteral("Users"));
        if (!users.exists()) continue;
        ok = resetProfile(users.absolutePath(), removed) && ok;
        for (const QString& name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            ok = resetProfile(users.filePath(name), removed) && ok;
    }
    std::printf("Sorvane settings reset: %d files removed.\n", removed);
    return ok ? 0 : 1;
}
