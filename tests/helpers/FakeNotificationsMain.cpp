// The desktop's notification service as a program of its own, for runs of the real program by
// hand on a private session bus: prints each notice it is sent ("summary | body") on its output,
// until it is ended.
//   sorvane_fake_notifications
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include "support/FakeNotificationServer.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeNotificationServer server;
    if (!server.start()) return 1;
    QTimer poll;
    qsizetype printed = 0;
    QObject::connect(&poll, &QTimer::timeout, [&server, &printed] {
        QTextStream out(stdout);
        const auto& got = server.received();
        for (; printed < got.size(); ++printed) out << got[printed].summary << " | " << got[printed].body << Qt::endl;
    });
    poll.start(200);
    return app.exec();
}
