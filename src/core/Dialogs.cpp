#include "core/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <utility>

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
        QPointer<QInputDialog> box = new QInputDialog(r.parent);
        box->setWindowTitle(r.title);
        box->setLabelText(r.text);
        box->setTextValue(r.value);
        box->setInputMode(QInputDialog::TextInput);
        // The answer is read before execAbove frees the box.
        QObject::connect(box.data(), &QInputDialog::textValueSelected, [&reply](const QString& v) { reply.value = v; });
        reply.answer = execAbove(box) == QDialog::Accepted ? IdOk : IdCancel;
        return reply;
    }
    if (r.kind == Request::OpenFile || r.kind == Request::SaveFile) {
        auto* box = new QFileDialog(r.parent, r.title, r.value, r.filter);
        if (r.kind == Request::SaveFile) {
            box->setAcceptMode(QFileDialog::AcceptSave);
        } else {
            box->setFileMode(QFileDialog::ExistingFile);
        }
        QObject::connect(box, &QFileDialog::fileSelected, [&reply](const QString& f) { reply.value = f; });
        execAbove(box);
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
    switch (execAbove(new QMessageBox(icon, r.title, r.text, buttons, r.parent))) {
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

QStringList& untold() {
    static QStringList messages;
    return messages;
}

Reply dispatch(Request r) {
    if (quitting()) {
        // No one is asked on the way out; what would have been said is not lost.
        if (r.kind == Request::Message) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.title), qPrintable(r.text));
            // What the shut-down itself reports (its saves) is kept to be told later.
            if (ShuttingDown && r.buttons == Ok && !untold().contains(r.text)) untold() << r.text;
        }
        return cancelReply(r);
    }
    if (beforeShow()) beforeShow()();
    r.parent = askingWindow(r.parent);
    const Handler& h = currentHandler();
    const Reply reply = h ? h(r) : showReal(r);
    // A quit that came while the box was open ended it: whatever it returned, nothing is done.
    return quitting() ? cancelReply(r) : reply;
}

} // namespace

QStringList takeUntoldMessages() { return std::exchange(untold(), {}); }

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

QWidget* askingWindow(QWidget* parent) {
    if (parent) return parent->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (MainFace.window && MainFace.window->isVisible()) return MainFace.window;
    return nullptr;
}

int execAbove(QDialog* dialog) {
    QPointer<QDialog> box = dialog;
    if (const QWidget* owner = box->parentWidget(); owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int result = box->exec();
    delete box.data(); // null when the box went with its parent
    return result;
}

int message(QWidget* parent, const QString& text, const QString& title, int buttons, int icon) {
    Request r;
    r.parent = parent;
    r.kind = Request::Message;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    return dispatch(r).answer;
}

bool prompt(QWidget* parent, const QString& title, const QString& label, QString& value) {
    Request r;
    r.parent = parent;
    r.kind = Request::Prompt;
    r.title = title;
    r.text = label;
    r.value = value;
    const Reply reply = dispatch(r);
    if (reply.answer != IdOk) return false;
    value = reply.value;
    return true;
}

int message(const QString& text, const QString& title, int buttons, int icon) {
    return message(static_cast<QWidget*>(nullptr), text, title, buttons, icon);
}

bool prompt(const QString& title, const QString& label, QString& value) {
    return prompt(static_cast<QWidget*>(nullptr), title, label, value);
}

bool chooseFile(Request::Kind mode, const QString& title, const QString& filter, QString& path) {
    return chooseFile(static_cast<QWidget*>(nullptr), mode, title, filter, path);
}

std::function<void()> setBeforeShowHook(std::function<void()> hook) {
    std::function<void()> previous = std::move(beforeShow());
    beforeShow() = std::move(hook);
    return previous;
}

bool chooseFile(QWidget* parent, Request::Kind mode, const QString& title, const QString& filter, QString& path) {
    Request r;
    r.parent = parent;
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
