#pragma once
// A small IRC client on one TCP connection: it registers with a nick, answers the server's pings
// and the CTCP VERSION question, joins and parts channels, sends channel messages and raw lines,
// and reports what the chat window needs (names replies, joins, parts, quits, channel messages,
// socket errors). Text travels as UTF-8; a received line that is not valid UTF-8 is read as
// Latin-1. Every line sent has its CR, LF and NUL characters removed, so no text can smuggle a
// second command onto the connection. Every text the signals report (prefixes, nicks, channels,
// messages, names) is made one line as IrcText::oneLine says, so that no sender can start a line
// that reads as someone else's; only `raw` is the line as received.
//
// It chooses no alternative nick: when the server refuses the nick (432, 433), the client
// reports the numeric as an error and closes the connection.
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class IrcClient : public QObject {
    Q_OBJECT
public:
    explicit IrcClient(QObject* parent = nullptr);
    ~IrcClient() override;
    IrcClient(const IrcClient&) = delete;
    IrcClient& operator=(const IrcClient&) = delete;

    // Registration data, read when the connection is made.
    QString nickName;
    QString userName;
    QString realName;
    // The text of the QUIT that close() sends.
    QString quitMessage;
    // The answer to a CTCP VERSION question.
    QString versionReply;

    // Connects and registers; `connected` follows once the server has welcomed the client.
    void connectToServer(const QString& host, quint16 port);
    void join(const QString& channel);
    void part(const QString& channel);
    // Sends QUIT with the quit message while connected and closes the connection once the lines
    // written so far are sent.
    void close();
    // Waits up to `ms` for the lines written so far to leave (used before the owner goes away).
    void flush(int ms);
    void sendChannelMsg(const QString& channel, const QString& text);
    // Sends a line as it stands (without its CR, LF and NUL characters).
    void sendRawMsg(const QString& line);

    bool isOpen() const;
    // The longest channel name the server accepts, in bytes: its CHANNELLEN announcement, or
    // 50 (the IRC protocol's limit) before or without one.
    int channelLength() const { return channelLength_; }

    // The code the error signal carries for a socket error: the number a Windows socket gives
    // for the same failure (10061 refused, 10060 timed out, 11001 host not found, ...), as the
    // chat's event handlers expect; Qt's own number for the rare rest. Never shown to the user.
    static int socketErrorCode(int qtSocketError);
    // A reported error as a person reads it: the server's host and port and the reason, e.g.
    // "irc.example.org:6667: Connection refused" (no code number: `code` only picks the reason).
    QString errorText(int code) const;
    // One line as it goes out: CR, LF and NUL removed, UTF-8, CR LF appended.
    static QByteArray wireLine(const QString& line);

signals:
    // The server accepted the registration and finished its welcome (end of the message of the
    // day, or its absence), so its announcements (channel length) are known.
    void connected();
    // The connection ended (also after a failed attempt).
    void disconnected();
    // A socket error (see socketErrorCode) or the server's refusal of the nick (432, 433).
    void error(int code);
    // A message to a channel. `from` is the full prefix, `shortFrom` the sender's nick.
    void channelMessage(const QString& from, const QString& shortFrom, const QString& channel,
                        const QString& message, const QString& raw);
    void joinMessage(const QString& from, const QString& shortFrom, const QString& channel,
                     const QString& raw);
    void partMessage(const QString& from, const QString& shortFrom, const QString& channel,
                     const QString& raw);
    void quitMessageReceived(const QString& from, const QString& shortFrom, const QString& message,
                             const QString& raw);
    // The names reply (353): `nicknames` as the server listed them, blank-separated.
    void namesReply(const QString& from, const QString& channel, const QString& nicknames,
                    const QString& raw);

private:
    void onConnected();
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void handleLine(const QString& line);
    void send(const QString& line);

    QTcpSocket* socket_;
    QString server_;    // "host:port" of the last connection
    QString lastError_; // the socket's text of its last error
    QByteArray buffer_;
    bool welcomed_ = false;
    bool registered_ = false;
    bool disconnectReported_ = true;
    int channelLength_ = 50;
};
