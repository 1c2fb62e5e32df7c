/*
 * Runs one IRC session over a QTcpSocket. onReadyRead cuts the received bytes into lines and
 * decodes each one. handleLine then parses the line into prefix, command and parameters, answers
 * pings and CTCP VERSION, tracks registration (001), the end of the welcome (376/422) and
 * CHANNELLEN (005), and emits the chat signals. Outgoing lines pass through send, which drops them
 * unless connected, and wireLine. connectToServer resets the per-session state before each
 * attempt, and onDisconnected reports the end of a session once, whether the socket closed or the
 * attempt failed.
 */
#include "IrcClient.h"

#include "IrcText.h"

#include <QStringDecoder>
#include <QStringList>
#include <QTcpSocket>

namespace {

// A line received longer than this without its end is dropped (the protocol's lines are 512
// bytes; servers that allow tags stay far below this too).
constexpr qsizetype MaxPendingLine = 64 * 1024;

const QChar CtcpMarker(0x01);

struct Message {
    QString prefix;  // without ":"
    QString command; // upper case
    QStringList params;
};

// Skips an optional "@tags" word, reads an optional ":prefix" and upper-cases the command, then
// reads blank-separated params until one starts with ":", which takes the rest of the line. E.g.
// ":a!b@c privmsg #x :hi there" gives prefix "a!b@c", command "PRIVMSG" and params ["#x", "hi
// there"]. Runs of blanks between words are skipped.
Message parse(const QString& line) {
    Message m;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    auto skipBlanks = [&] {
        while (pos < n && line.at(pos) == QLatin1Char(' '))
            ++pos;
    };
    auto word = [&] {
        const qsizetype start = pos;
        while (pos < n && line.at(pos) != QLatin1Char(' '))
            ++pos;
        return line.mid(start, pos - start);
    };
    if (line.startsWith(QLatin1Char('@'))) { // message tags: not used here
        word();
        skipBlanks();
    }
    if (pos < n && line.at(pos) == QLatin1Char(':')) {
        ++pos;
        m.prefix = word();
        skipBlanks();
    }
    m.command = word().toUpper();
    for (;;) {
        skipBlanks();
        if (pos >= n) break;
        if (line.at(pos) == QLatin1Char(':')) {
            m.params << line.mid(pos + 1);
            break;
        }
        m.params << word();
    }
    return m;
}

// The nick ends at the first "!", or at the first "@" when there is no "!". So "nick!user@host"
// and "nick@host" both give "nick", while a server name such as "irc.example.org" has neither and
// is returned whole.
QString nickOf(const QString& prefix) {
    const qsizetype bang = prefix.indexOf(QLatin1Char('!'));
    const qsizetype at = prefix.indexOf(QLatin1Char('@'));
    qsizetype end = prefix.size();
    if (bang >= 0)
        end = bang;
    else if (at >= 0)
        end = at;
    return prefix.left(end);
}

// A missing parameter reads as an empty string, so handlers need no size checks.
QString param(const Message& m, int i) {
    return i < m.params.size() ? m.params.at(i) : QString();
}

// Each line is decoded on its own (stateless). One invalid UTF-8 sequence makes the whole line
// fall back to Latin-1, which maps every byte to a character.
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

} // namespace

IrcClient::IrcClient(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::connected, this, &IrcClient::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &IrcClient::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, &IrcClient::onSocketError);
    connect(socket_, &QTcpSocket::disconnected, this, &IrcClient::onDisconnected);
}

IrcClient::~IrcClient() {
    // No signal may reach an owner that is being destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

// Any previous connection is dropped and every per-session field is reset before the new attempt
// starts. disconnectReported_ goes false so that the end of this session is reported once.
void IrcClient::connectToServer(const QString& host, quint16 port) {
    socket_->abort();
    buffer_.clear();
    welcomed_ = false;
    registered_ = false;
    channelLength_ = 50;
    disconnectReported_ = false;
    server_ = host + QLatin1Char(':') + QString::number(port);
    lastError_.clear();
    socket_->connectToHost(host, port);
}

// 432 and 433 have fixed reasons; any other code uses the socket's last error text, or "connection
// failed" when none was kept. E.g. code 433 to "irc.example.org:6667" reads "irc.example.org:6667:
// the nickname is already in use".
QString IrcClient::errorText(int code) const {
    QString why;
    if (code == 432) why = QStringLiteral("the server refused the nickname as invalid");
    else if (code == 433) why = QStringLiteral("the nickname is already in use");
    else why = lastError_.isEmpty() ? QStringLiteral("connection failed") : lastError_;
    // The code stays with the error signal: a person reads the reason, not another system's number.
    return server_ + QStringLiteral(": ") + why;
}

bool IrcClient::isOpen() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// The characters are dropped, not replaced: "hi\r\nQUIT" goes out as "hiQUIT\r\n".
QByteArray IrcClient::wireLine(const QString& line) {
    QString clean;
    clean.reserve(line.size());
    for (QChar c : line)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0)) clean.append(c);
    return clean.toUtf8() + "\r\n";
}

// Lines are also dropped while the socket is still connecting. This is why NICK and USER wait for
// onConnected.
void IrcClient::send(const QString& line) {
    if (!isOpen()) return;
    socket_->write(wireLine(line));
}

void IrcClient::join(const QString& channel) {
    send(QStringLiteral("JOIN ") + channel);
}

void IrcClient::part(const QString& channel) {
    send(QStringLiteral("PART ") + channel);
}

void IrcClient::sendChannelMsg(const QString& channel, const QString& text) {
    send(QStringLiteral("PRIVMSG ") + channel + QStringLiteral(" :") + text);
}

void IrcClient::sendRawMsg(const QString& line) {
    send(line);
}

// QUIT is written only on an open connection. disconnectFromHost closes only after pending data is
// written, so the QUIT still leaves.
void IrcClient::close() {
    if (isOpen()) send(QStringLiteral("QUIT :") + quitMessage);
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->disconnectFromHost();
}

// Blocks the caller for up to `ms`, and only while unsent bytes remain on a socket that is not yet
// closed.
void IrcClient::flush(int ms) {
    if (socket_->bytesToWrite() > 0 && socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->waitForBytesWritten(ms);
}

// Any error not listed here is returned unchanged as Qt's own enum value.
int IrcClient::socketErrorCode(int qtSocketError) {
    switch (static_cast<QAbstractSocket::SocketError>(qtSocketError)) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    default:
        return qtSocketError;
    }
}

// Registration is NICK and then USER; "0 *" fills USER's mode and unused fields.
void IrcClient::onConnected() {
    send(QStringLiteral("NICK ") + nickName);
    send(QStringLiteral("USER ") + userName + QStringLiteral(" 0 * :") + realName);
}

void IrcClient::onSocketError() {
    const QAbstractSocket::SocketError e = socket_->error();
    // The server closing the connection is the normal end of a session, not an error.
    if (e == QAbstractSocket::RemoteHostClosedError) return;
    // Kept for errorText, which reports this text for socket error codes.
    lastError_ = socket_->errorString();
    emit error(socketErrorCode(e));
    // A failed attempt ends the session as a closed connection does.
    if (socket_->state() == QAbstractSocket::UnconnectedState) onDisconnected();
}

// The socket's disconnected signal and a failed attempt can both arrive for the same end; only the
// first emits. The flag starts true, so nothing is reported before the first connectToServer.
void IrcClient::onDisconnected() {
    if (disconnectReported_) return;
    disconnectReported_ = true;
    welcomed_ = false;
    registered_ = false;
    emit disconnected();
}

// Complete lines are handled and the unterminated tail is kept: "PING :a\r\nPRI" handles "PING :a"
// and keeps "PRI" for the next read. Empty lines are skipped.
void IrcClient::onReadyRead() {
    buffer_.append(socket_->readAll());
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) break;
        QByteArray raw = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (raw.endsWith('\r')) raw.chop(1);
        if (!raw.isEmpty()) handleLine(decodeLine(raw));
        // A handler may have ended the connection: the rest is not read.
        if (socket_->state() == QAbstractSocket::UnconnectedState) return;
    }
    // Only the unterminated tail is left here; past the limit it is discarded.
    if (buffer_.size() > MaxPendingLine) buffer_.clear();
}

void IrcClient::handleLine(const QString& line) {
    const Message m = parse(line);
    const QString& cmd = m.command;
    const QString nick = nickOf(m.prefix);
    // What the signals report is shown: each text as one line of its own (the raw line stays as
    // received, for the record).
    const auto shown = [](const QString& text) { return IrcText::oneLine(text); };

    // The PONG echoes the ping's first parameter, which the server checks.
    if (cmd == QLatin1String("PING")) {
        send(QStringLiteral("PONG :") + param(m, 0));
    } else if (cmd == QLatin1String("001")) {
        registered_ = true;
    } else if (cmd == QLatin1String("005")) {
        // "<me> TOKEN[=value] ... :are supported by this server"
        for (int i = 1; i + 1 < m.params.size(); ++i) {
            const QString& token = m.params.at(i);
            if (token.startsWith(QLatin1String("CHANNELLEN="))) {
                bool ok = false;
                const int len = token.mid(11).toInt(&ok);
                if (ok && len > 0) channelLength_ = len;
            }
        }
    } else if (cmd == QLatin1String("376") || cmd == QLatin1String("422")) {
        // Only after 001, and only for the first 376 or 422 of the session, so connected is
        // emitted at most once per connection.
        if (registered_ && !welcomed_) {
            welcomed_ = true;
            emit connected();
        }
    } else if (cmd == QLatin1String("432") || cmd == QLatin1String("433")) {
        // A refusal counts only before 001; a later 432 or 433 is ignored.
        if (!registered_) {
            // No other nick is tried: the user learns of the refusal and the session ends.
            emit error(cmd.toInt());
            close();
        }
    } else if (cmd == QLatin1String("353")) {
        // "<me> <=|*|@> <channel> :<names>"
        emit namesReply(shown(m.prefix), shown(param(m, 2)), shown(param(m, 3)), line);
    } else if (cmd == QLatin1String("JOIN")) {
        emit joinMessage(shown(m.prefix), shown(nick), shown(param(m, 0)), line);
    } else if (cmd == QLatin1String("PART")) {
        emit partMessage(shown(m.prefix), shown(nick), shown(param(m, 0)), line);
    } else if (cmd == QLatin1String("QUIT")) {
        emit quitMessageReceived(shown(m.prefix), shown(nick), shown(param(m, 0)), line);
    } else if (cmd == QLatin1String("PRIVMSG")) {
        const QString target = param(m, 0);
        const QString text = param(m, 1);
        // The leading marker is stripped and the trailing one is optional. A VERSION question is
        // answered by NOTICE and never reported. Any other CTCP text falls through with its
        // markers intact.
        if (text.startsWith(CtcpMarker)) {
            QString ctcp = text.mid(1);
            if (ctcp.endsWith(CtcpMarker)) ctcp.chop(1);
            if (ctcp.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) == 0) {
                if (!nick.isEmpty())
                    send(QStringLiteral("NOTICE ") + nick + QStringLiteral(" :") + CtcpMarker +
                         QStringLiteral("VERSION ") + versionReply + CtcpMarker);
                return;
            }
        }
        // Only targets that start with a channel prefix character are reported; a message to our
        // own nick is not.
        if (!target.isEmpty() && QStringLiteral("#&+!").contains(target.at(0)))
            emit channelMessage(shown(m.prefix), shown(nick), shown(target), shown(text), line);
    }
}
