/*
 * Each dialog request is logged, then answered with the next queued reply, or with the fallback
 * once the queue is empty.
 */
#include "support/ScriptedDialogs.h"

#include <QStringList>

ScriptedDialogs::ScriptedDialogs(Dialogs::Reply fallback) : fallback_(fallback) {
    previous_ = Dialogs::setHandler([this](const Dialogs::Request& r) {
        asked_.append(r);
        if (script_.isEmpty()) {
            Dialogs::Reply reply = fallback_;
            // An empty fallback value makes a prompt return the value it was shown with, so a
            // prompt showing "x" returns "x".
            if (r.kind == Dialogs::Request::Prompt && reply.value.isEmpty()) reply.value = r.value;
            // An unscripted file chooser is cancelled.
            if (r.kind == Dialogs::Request::OpenFile || r.kind == Dialogs::Request::SaveFile) reply.answer = Dialogs::IdCancel;
            return reply;
        }
        return script_.takeFirst();
    });
}

ScriptedDialogs::~ScriptedDialogs() { Dialogs::setHandler(std::move(previous_)); }

QString ScriptedDialogs::texts() const {
    QStringList all;
    for (const auto& r : asked_)
        if (r.kind == Dialogs::Request::Message || r.kind == Dialogs::Request::Prompt) all << r.text;
    return all.join('\n');
}
