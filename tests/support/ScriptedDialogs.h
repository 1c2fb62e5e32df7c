#pragma once
// Answers message boxes and prompts from a script and records what was asked. While an object
// lives it replaces the real dialogs; an unscripted question is answered with `fallback`.
#include <QList>
#include <QString>

#include "core/Dialogs.h"

class ScriptedDialogs {
public:
    explicit ScriptedDialogs(Dialogs::Reply fallback = {});
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Queues the answer to the next dialog.
    void answer(int id, const QString& value = {}) { script_.append({id, value}); }
    const QList<Dialogs::Request>& asked() const { return asked_; }
    int count() const { return asked_.size(); }
    // The texts of all message boxes and prompts shown so far, joined by newlines (handy in assertions).
    QString texts() const;

private:
    QList<Dialogs::Reply> script_;
    QList<Dialogs::Request> asked_;
    Dialogs::Reply fallback_;
    Dialogs::Handler previous_;
};
