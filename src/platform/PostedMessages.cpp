/*
 * Delivers posted messages later, through the application's event loop, to one replaceable
 * receiver.
 */
#include "PostedMessages.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
PostedMessages::Receiver receiver;
}

namespace PostedMessages {

void post(int msg, qintptr wParam, qintptr lParam) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [msg, wParam, lParam] {
            // The receiver is read at delivery, not at posting; with none set, the message is
            // dropped.
            if (receiver) receiver(msg, wParam, lParam);
        },
        Qt::QueuedConnection);
}

Receiver setReceiver(Receiver r) {
    Receiver old = std::move(receiver);
    receiver = std::move(r);
    return old;
}

} // namespace PostedMessages
