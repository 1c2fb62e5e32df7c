/*
 * Finds window geometry and runs child tests by calling X tools as processes: run() starts a tool
 * and keeps its trimmed standard output, available() checks that the tools are on PATH, and
 * runChild() restarts this test binary under xvfb-run. inside() and frame() parse the text that
 * xwininfo and xprop print, and frame() builds on inside(), so both read the display named in the
 * environment passed in.
 */
#include "support/FramedWindows.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include "support/TestUtil.h"

namespace FramedWindows {
namespace {

// What a tool printed, or empty when it failed.
QString run(const QString& tool, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, args);
    // A tool that fails to start, runs past 60 seconds or exits non-zero yields an empty string,
    // which callers treat as failure.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

bool available() {
    for (const char* tool : {"xvfb-run", "openbox", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

bool runChild(const QString& filter, QSize size, const QProcessEnvironment& env, QString* output) {
    QProcessEnvironment childEnv = env;
    // The parent's display and platform must not reach the child, because xvfb-run supplies its
    // own display and the child is given xcb on its command line.
    childEnv.remove("DISPLAY");
    childEnv.remove("QT_QPA_PLATFORM");
    // A random first display number keeps children started at the same moment apart.
    const QString display = QString::number(TestUtil::randomDisplayNumber());
    QProcess child;
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("xvfb-run", {"-a", "-n", display, "-s",
                             QStringLiteral("-screen 0 %1x%2x24 -noreset").arg(size.width()).arg(size.height()),
                             "bash", TestUtil::sourceDir() + "/scripts/with-wm.sh",
                             QCoreApplication::applicationFilePath(), "-platform", "xcb",
                             "--gtest_filter=" + filter});
    const bool ended = child.waitForStarted(30000) && child.waitForFinished(200000);
    if (output) *output = QString::fromLocal8Bit(child.readAll());
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

QRect inside(const QString& window, const QProcessEnvironment& env) {
    const QString info = run("xwininfo", {"-id", window}, env);
    if (info.isEmpty()) return {};
    const auto value = [&info](const char* key) {
        const qsizetype at = info.indexOf(QLatin1String(key));
        // Takes the rest of the line after the label, so "  Width: 640" gives 640, and a missing
        // label gives -1.
        return at < 0 ? -1 : info.mid(at + qsizetype(strlen(key))).section('\n', 0, 0).trimmed().toInt();
    };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:"));
}

QRect frame(const QString& window, const QProcessEnvironment& env) {
    const QStringList e = run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}, env).section('=', 1).split(',');
    const QRect in = inside(window, env);
    if (e.size() != 4) return in;
    // _NET_FRAME_EXTENTS lists left, right, top and bottom, so e[0] and e[2] grow the rect left
    // and up, and e[1] and e[3] grow it right and down.
    return in.adjusted(-e[0].trimmed().toInt(), -e[2].trimmed().toInt(), e[1].trimmed().toInt(), e[3].trimmed().toInt());
}

} // namespace FramedWindows
