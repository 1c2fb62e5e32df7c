// A minimal program around the single-instance guard, started by the guard's tests as real
// processes. Arguments: [--allow] [--title T] [theme file]. It prints one line per event on
// standard output ("first", "later", "ends", "stays", "raised", "param:<path>", "tookover",
// "message:<text>" for a message box, answered at once)
// and, when it stays, runs until a line arrives on standard input, then releases the guard.
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/InstanceControl.h"
#include "platform/InstanceGuard.h"

static void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool allow = args.contains(QStringLiteral("--allow"));
    const int t = args.indexOf(QStringLiteral("--title"));
    AppTitle = t > 0 ? args.value(t + 1) : QStringLiteral("Sorvane 2 [User: a]");

    Dialogs::setHandler([](const Dialogs::Request& r) {
        say(QStringLiteral("message:") + r.text);
        return Dialogs::Reply{};
    });
    const bool mustEnd = CheckSingleInstance(allow);
    say(SecondInstance ? QStringLiteral("later") : QStringLiteral("first"));
    if (mustEnd) {
        say(QStringLiteral("ends"));
        ReleaseInstanceGuard();
        return 0;
    }
    QObject::connect(InstanceMapping, &InstanceGuard::tookOver, [] { say(QStringLiteral("tookover")); });
    SetInstanceReceiver({[] { say(QStringLiteral("raised")); },
                         [] {
                             QString p;
                             ReadInstanceParam(p);
                             say(QStringLiteral("param:") + p);
                         }});
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        input.setEnabled(false);
        ReleaseInstanceGuard();
        say(QStringLiteral("released"));
        app.quit();
    });
    say(QStringLiteral("stays"));
    return app.exec();
}
