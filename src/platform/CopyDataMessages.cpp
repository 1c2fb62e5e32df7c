/*
 * Delivers records only to an installed receiver kept in a function-local static; send counts that
 * receiver as one window and returns 0 when none is set.
 */
#include "platform/CopyDataMessages.h"

namespace CopyDataMessages {

namespace {
Receiver& receiver() {
    static Receiver r;
    return r;
}
} // namespace

int send(const QString& windowClass, quint32 dwData, const QByteArray& data) {
    if (!receiver()) return 0;
    receiver()(windowClass, dwData, data);
    return 1;
}

Receiver setReceiver(Receiver r) {
    Receiver previous = std::move(receiver());
    receiver() = std::move(r);
    return previous;
}

} // namespace CopyDataMessages
