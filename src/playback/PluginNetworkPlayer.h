#pragma once
// The network player: one copy of the program tells another on the local network what it plays.
// The sender puts the playing file's name (or "%STOP%" when the media ends) into one scrambled UDP
// datagram; the receiver keeps the last name it heard in NetworkFilename, which player detection
// reads for the "17#" line as if a local player showed it. A plain "SORV#VPLAYER#<path>" datagram
// from outside senders is accepted too.
//
// The receiver listens on all interfaces (its purpose is to hear another machine), so it checks
// every sender: only loopback, private (RFC 1918), link-local and unique-local addresses count.
// A received name is never a local path: it is cut to its base name, stripped of control
// characters and capped before anything else sees it.
#include <QByteArray>
#include <QString>

#include "core/PluginsEngine_definitions.h"

class QHostAddress;
class QUdpSocket;

// True for a datagram source the receiver accepts: IPv4 127/8, 10/8, 172.16/12, 192.168/16,
// 169.254/16; IPv6 ::1, fe80::/10, fc00::/7; and the IPv4-mapped forms of the IPv4 ranges.
bool IsLocalNetworkSource(const QHostAddress& source);

// A received name as it may go on: the part after the last "/" or "\", without control
// characters or halves of surrogate pairs, at most MaxNetworkNameLength UTF-16 units (a pair that
// would not fit whole is left out).
QString CleanNetworkName(const QString& name);
inline constexpr int MaxNetworkNameLength = 300;

// The media text that one received datagram carries: the name with the suffix
// " - Sorvane Network Player" still attached, or empty for a stop message and for anything
// unreadable or foreign. Already cleaned (CleanNetworkName).
QString NetworkMediaFromDatagram(const QByteArray& datagram);

class TPlgNetworkPlayer {
public:
    TPlgNetworkPlayer();
    ~TPlgNetworkPlayer();
    TPlgNetworkPlayer(const TPlgNetworkPlayer&) = delete;
    TPlgNetworkPlayer& operator=(const TPlgNetworkPlayer&) = delete;

    QUdpSocket* SocketSend = nullptr;
    QUdpSocket* SocketReceive = nullptr;
    // The received media text, empty when none.
    QString NetworkFilename;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Sends T (a file name or "%STOP%") as one scrambled datagram to the configured host and port.
    void SendNetworkInfo(const QString& T);

private:
    void listen();
    void applyProxy();
    void ProcessNetworkDatagram();
    void sendPlayingFile();
};
