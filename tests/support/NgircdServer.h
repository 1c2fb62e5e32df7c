#pragma once
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/TestUtil.h"

// A real IRC server for end-to-end tests: ngircd on 127.0.0.1 at a free port, in the foreground (-n), with a configuration of its own
// (-f): no PAM, ident or DNS look-ups, nicks up to 31 characters (its default of 9 refuses the
// program's nicks), no PID file, nothing written outside the temporary folder.
class NgircdServer {
public:
    ~NgircdServer() { stop(); }

    bool start() {
        program_ = QStandardPaths::findExecutable(QStringLiteral("ngircd"), {"/usr/sbin", "/usr/local/sbin"});
        if (program_.isEmpty()) program_ = QStandardPaths::findExecutable(QStringLiteral("ngircd"));
        if (program_.isEmpty()) return false;
        // A port found free may be taken before the server binds it: try a few.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freePort();
            if (port_ == 0) continue;
            const QString conf = dir_.write(QStringLiteral("ngircd.conf"), config(port_).toUtf8());
            process_.setProcessChannelMode(QProcess::MergedChannels);
            process_.start(program_, {QStringLiteral("-n"), QStringLiteral("-f"), conf});
            if (!process_.waitForStarted(5000)) return false;
            if (TestUtil::waitUntil([&] { return accepts() || process_.state() != QProcess::Running; }, 10000) &&
                process_.state() == QProcess::Running)
                return true;
            stop();
        }
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    quint16 port() const { return port_; }
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

private:
    static quint16 freePort() {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }

    bool accepts() const {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port_);
        const bool ok = s.waitForConnected(200);
        s.abort();
        return ok;
    }

    QString config(quint16 port) const {
        return QStringLiteral("[Global]\n"
                              "Name = irc.test.invalid\n"
                              "Info = Loopback test server\n"
                              "AdminInfo1 = test\nAdminInfo2 = test\nAdminEMail = test@test.invalid\n"
                              "Listen = 127.0.0.1\n"
                              "Ports = %1\n"
                              "MotdPhrase = \"Loopback test server\"\n"
                              "HelpFile = %2/none.txt\n"
                              "[Limits]\n"
                              "MaxNickLength = 31\n"
                              "MaxConnectionsIP = 0\n"
                              "[Options]\n"
                              "PAM = no\nIdent = no\nDNS = no\n")
            .arg(port)
            .arg(dir_.path());
    }

    TestUtil::TempDir dir_;
    QString program_;
    QProcess process_;
    quint16 port_ = 0;
};

