#pragma once
// The program's accessible objects as assistive technology reaches them: through the desktop's
// accessibility bus (AT-SPI), found by their names (a button's or a label's text). The program
// joins the bus when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>

#include "support/TestUtil.h"

// An object on the accessibility bus.
struct Accessible {
    QString service;
    QString path;
};

// The program's accessible objects, reached through the AT-SPI registry.
class AccessibilityBus {
public:
    bool connect() {
        const QDBusMessage ask =
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
        if (!address.isValid()) return false;
        bus_ = QDBusConnection::connectToBus(address.value(), "e2e-a11y");
        return bus_.isConnected();
    }
    ~AccessibilityBus() { QDBusConnection::disconnectFromBus("e2e-a11y"); }

    // The first object named `name` below `from` (the registry: every program's objects).
    bool find(const QString& name, Accessible& found, const Accessible& from = registryRoot()) {
        return findWhere([&name](const QString& n) { return n == name; }, found, from);
    }
    // The first object below `from` whose name passes `test`.
    bool findWhere(const std::function<bool(const QString&)>& test, Accessible& found,
                   const Accessible& from = registryRoot()) {
        int budget = 20000;
        return walk(from, test, found, 0, budget);
    }
    static Accessible registryRoot() { return {"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}; }
    // Presses the object's first action ("Press" for a button).
    bool press(const Accessible& a) {
        QDBusMessage m = QDBusMessage::createMethodCall(a.service, a.path, "org.a11y.atspi.Action", "DoAction");
        m << 0;
        const QDBusReply<bool> done = bus_.call(m, QDBus::Block, 10000);
        return done.isValid() && done.value();
    }
    QString name(const Accessible& a) { return property(a, "Name").toString(); }
    // The object's place on the screen; empty when it has none.
    QRect extents(const Accessible& a) {
        QDBusMessage m = QDBusMessage::createMethodCall(a.service, a.path, "org.a11y.atspi.Component", "GetExtents");
        m << quint32(0); // screen coordinates
        const QDBusMessage reply = bus_.call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return QRect(x, y, w, h);
    }
    // Waits for the button with this text below `from` (events are processed meanwhile, so a
    // fake in this process goes on answering) and presses it.
    bool pressWhenShown(const QString& text, const Accessible& from = registryRoot(), int timeoutMs = 30000) {
        Accessible button;
        return TestUtil::waitUntil([&] { return find(text, button, from); }, timeoutMs) && press(button);
    }

private:
    QVariant property(const Accessible& a, const char* name) {
        QDBusMessage m = QDBusMessage::createMethodCall(a.service, a.path, "org.freedesktop.DBus.Properties", "Get");
        m << QString("org.a11y.atspi.Accessible") << QString(name);
        const QDBusReply<QDBusVariant> v = bus_.call(m, QDBus::Block, 5000);
        return v.isValid() ? v.value().variant() : QVariant();
    }
    QList<Accessible> children(const Accessible& a) {
        QList<Accessible> out;
        const QDBusMessage m = QDBusMessage::createMethodCall(a.service, a.path, "org.a11y.atspi.Accessible", "GetChildren");
        const QDBusMessage reply = bus_.call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            out.append({service, path.path()});
        }
        arg.endArray();
        return out;
    }
    bool walk(const Accessible& at, const std::function<bool(const QString&)>& test, Accessible& found, int depth,
              int& budget) {
        if (--budget < 0 || depth > 40) return false;
        if (depth > 0 && test(this->name(at))) {
            found = at;
            return true;
        }
        for (const Accessible& child : children(at))
            if (walk(child, test, found, depth + 1, budget)) return true;
        return false;
    }

    QDBusConnection bus_{QString()};
};
