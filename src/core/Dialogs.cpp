#include "core/Dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdio>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"

namespace Dialogs {
namespace {

Handler& currentHandler() {
    static Handler handler;
    return handler;
}

Reply showReal(const Request& r) {
    Reply reply;
    if (r.kind == Request::Prompt) {
        bool ok = false;
        reply.value = QInputDialog::getText(nullptr, r.title, r.text, QLineEdit::Normal, r.value, &ok);
        reply.answer = ok ? IdOk : IdCancel;
        return reply;
    }
    if (r.kind == Request::OpenFile || r.kind == Request::SaveFile) {
        reply.value = r.kind == Request::OpenFile ? QFileDialog::getOpenFileName(nullptr, r.title, r.value, r.filter)
                                                  : QFileDialog::getSaveFileName(nullptr, r.title, r.value, r.filter);
        reply.answer = reply.value.isEmpty() ? IdCancel : IdOk;
        return reply;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (r.icon) {
    case IconError: icon = QMessageBox::Critical; break;
    case IconQuestion: icon = QMessageBox::Question; break;
    case IconWarning: icon = QMessageBox::Warning; break;
    case IconInformation: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (r.buttons) {
    case OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
    }
    QMessageBox box(icon, r.title, r.text, buttons);
    switch (box.exec()) {
    case QMessageBox::Cancel: reply.answer = IdCancel; break;
    case QMessageBox::Yes: reply.answer = IdYes; break;
    case QMessageBox::No: reply.answer = IdNo; break;
    default: reply.answer = IdOk; break;
    }
    return reply;
}

std::function<void()>& beforeShow() {
    static std::function<void()> hook;
    return hook;
}

bool quitting() { return SorvaneApplication::quitPending() || ShuttingDown; }

Reply dispatch(const Request& r) {
    if (quitting()) {
        // No one is asked on the way out; what would have been said is not lost.
        if (r.kind == Request::Message)
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return cancelReply(r);
    }
    if (beforeShow()) beforeShow()();
    const Handler& h = currentHandler();
    const Reply reply = h ? h(r) : showReal(r);
    // A quit that came while the box was open ended it: whatever it returned, nothing is done.
    return quitting() ? cancelReply(r) : reply;
}

} // namespace

Reply cancelReply(const Request& r) {
    Reply reply;
    if (r.kind != Request::Message) {
        reply.answer = IdCancel;
        return reply;
    }
    switch (r.buttons) {
    case OkCancel:
    case YesNoCancel: reply.answer = IdCancel; break;
    case YesNo: reply.answer = IdNo; break;
    default: reply.answer = IdOk; break;
    }
    return reply;
}

int message(const QString& text, const QString& title, int buttons, int icon) {
    Request r;
    r.kind = Request::Message;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    return dispatch(r).answer;
}

bool prompt(const QString& title, const QString& label, QString& value) {
    Request r;
    r.kind = Request::Prompt;
    r.title = title;
    r.text = label;
    r.value = value;
    const Reply reply = dispatch(r);
    if (reply.answer != IdOk) return false;
    value = reply.value;
    return true;
}

std::function<void()> setBeforeShowHook(std::function<void()> hook) {
    std::function<void()> previous = std::move(beforeShow());
    beforeShow() = std::move(hook);
    return previous;
}

bool chooseFile(Request::Kind mode, const QString& title, const QString& filter, QString& path) {
    Request r;
    r.kind = mode == Request::SaveFile ? Request::SaveFile : Request::OpenFile;
    r.title = title;
    r.value = path;
    r.filter = filter;
    const Reply reply = dispatch(r);
    if (reply.answer != IdOk || reply.value.isEmpty()) return false;
    path = reply.value;
    return true;
}

Handler setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace Dialogs
