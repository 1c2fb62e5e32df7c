#include "playback/PluginNetworkPlayer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QObject>
#include <QRandomGenerator>
#include <QUdpSocket>

#include "core/PluginsEngine.h"
#include "core/Scramblers.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "playback/PluginNowPlaying.h"

namespace {

const QString kPrefix = QStringLiteral("SorvaneNetworkInfo:");
const QString kSuffix = QStringLiteral(" - Sorvane Network Player");
const QString kStop = QStringLiteral("%STOP%");
constexpr char kPlainMarker[] = "SORV#VPLAYER#";
constexpr int kPlainMarkerLength = 13;

quint16 portOf(const QString& text) {
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : quint16(0);
}

QString playingFile() {
    return PlgNowPlaying ? PlgNowPlaying->NowPlaySet.PlayingFile : QString();
}

} // namespace

bool IsLocalNetworkSource(const QHostAddress& source) {
    bool isV4 = false;
    const quint32 v4 = source.toIPv4Address(&isV4); // also the IPv4-mapped IPv6 form
    if (isV4) {
        const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x7F000000u, 8)      // 127.0.0.0/8 loopback
               || in(0x0A000000u, 8)   // 10.0.0.0/8
               || in(0xAC100000u, 12)  // 172.16.0.0/12
               || in(0xC0A80000u, 16)  // 192.168.0.0/16
               || in(0xA9FE0000u, 16); // 169.254.0.0/16 link-local
    }
    if (source.protocol() != QAbstractSocket::IPv6Protocol) return false;
    const Q_IPV6ADDR a = source.toIPv6Address();
    if (source.isEqual(QHostAddress::LocalHostIPv6)) return true;
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return true; // fe80::/10 link-local
    return (a[0] & 0xFE) == 0xFC;                           // fc00::/7 unique-local
}

QString CleanNetworkName(const QString& name) {
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString out;
    out.reserve(std::min<qsizetype>(name.size() - cut - 1, MaxNetworkNameLength));
    for (qsizetype i = cut + 1; i < name.size();) {
        const QChar c = name.at(i);
        // A character beyond U+FFFF is a pair of UTF-16 units: kept whole or not at all, and half
        // a pair is no character.
        const bool pair = c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        if (out.size() + units > MaxNetworkNameLength) break;
        const char32_t code = pair ? QChar::surrogateToUcs4(c, name.at(i + 1)) : c.unicode();
        if (!c.isSurrogate() || pair)
            if (QChar::category(code) != QChar::Other_Control) out.append(QStringView(name).mid(i, units));
        i += units;
    }
    return out;
}

QString NetworkMediaFromDatagram(const QByteArray& datagram) {
    // The plain form: single-byte text "SORV#VPLAYER#" + a path, of which only the last part counts.
    QString text;
    QString plain = QString::fromLatin1(datagram);
    if (plain.contains(QLatin1String(kPlainMarker)) && plain.size() > kPlainMarkerLength) {
        plain.remove(0, kPlainMarkerLength);
        const qsizetype slash = plain.lastIndexOf(u'/');
        if (slash >= 0) plain.remove(0, slash + 1);
        text = kPrefix + plain + kSuffix;
    } else {
        UnscrambleNetPayload(datagram, text);
    }
    if (text.contains(kStop)) return {};
    if (!text.contains(kPrefix) || !text.contains(kSuffix)) return {};
    if (text.startsWith(kPrefix)) text.remove(0, kPrefix.size());
    // Whatever the sender wrote, only a base name goes on: never a folder of this machine.
    text = CleanNetworkName(text);
    return text.size() >= kSuffix.size() + 1 ? text : QString();
}

TPlgNetworkPlayer::TPlgNetworkPlayer() {
    PlgNetworkPlayer = this;
    SocketSend = new QUdpSocket();
    SocketReceive = new QUdpSocket();
    applyProxy();
    QObject::connect(SocketReceive, &QUdpSocket::readyRead, SocketReceive, [this] { ProcessNetworkDatagram(); });
    NetworkFilename.clear();
    if (PlgOpt_NetworkPlayer_TCPIPReceive) listen();
    if (PlgOpt_NetworkPlayer_TCPIPSend) sendPlayingFile();
    PlgNetworkPlayerLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugNetworkPlayer);
}

TPlgNetworkPlayer::~TPlgNetworkPlayer() {
    PlgNetworkPlayerLoaded = false;
    // The receiving copy would otherwise show this media until it hears from us again. The
    // datagram must leave before the socket closes: wait for it, at most one second (a datagram
    // sent directly is with the system as soon as the send returns, so this rarely waits).
    if (!playingFile().isEmpty()) {
        SendNetworkInfo(kStop);
        SocketSend->waitForBytesWritten(1000);
    }
    delete SocketSend;
    SocketSend = nullptr;
    delete SocketReceive;
    SocketReceive = nullptr;
    NetworkFilename.clear();
    SendPluginSignal(SigPluginUnloaded, PlugNetworkPlayer);
    if (PlgNetworkPlayer == this) PlgNetworkPlayer = nullptr;
}

void TPlgNetworkPlayer::applyProxy() {
    for (QUdpSocket* s : {SocketSend, SocketReceive}) {
        // Back to a direct connection first, so that turning the proxy off takes effect too.
        s->setProxy(QNetworkProxy::NoProxy);
        ApplyProxyToSocket(*s);
    }
}

void TPlgNetworkPlayer::listen() {
    // All interfaces, IPv4 and IPv6 where the system has it; a port that is taken or a bad port
    // text leaves the plug-in deaf, without a message.
    const quint16 port = portOf(PlgOpt_NetworkPlayer_TCPReceivePort);
    if (!SocketReceive->bind(QHostAddress::Any, port))
        SocketReceive->bind(QHostAddress::AnyIPv4, port);
}

void TPlgNetworkPlayer::sendPlayingFile() {
    const QString file = playingFile();
    if (!file.isEmpty()) SendNetworkInfo(file);
}

void TPlgNetworkPlayer::SendNetworkInfo(const QString& T) {
    quint8 keys[4];
    for (quint8& k : keys)
        k = quint8(QRandomGenerator::global()->bounded(256));
    QByteArray datagram;
    ScrambleNetPayload(datagram, keys[0], keys[1], keys[2], keys[3], kPrefix + T + kSuffix);

    SocketSend->close();
    const quint16 port = portOf(PlgOpt_NetworkPlayer_TCPSendPort);
    QHostAddress address;
    const QString host = PlgOpt_NetworkPlayer_TCPSendHost.trimmed();
    if (!address.setAddress(host)) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty()) return; // nothing to send to; the next event tries again
        address = info.addresses().first();
    }
    if (port == 0) return;
    SocketSend->writeDatagram(datagram, address, port);
}

void TPlgNetworkPlayer::ProcessNetworkDatagram() {
    while (SocketReceive && SocketReceive->hasPendingDatagrams()) {
        const QNetworkDatagram d = SocketReceive->receiveDatagram();
        if (!PlgOpt_NetworkPlayer_TCPIPReceive) continue;
        // Listening on every interface: only a sender on this machine or its local network counts.
        if (!IsLocalNetworkSource(d.senderAddress())) continue;
        NetworkFilename = NetworkMediaFromDatagram(d.data());
    }
}

void TPlgNetworkPlayer::PluginEvent(int ev, int, int, int, const QString&, const QString&, const QString&) {
    switch (ev) {
    case EvMediaDetected:
    case EvMediaNotInList:
        if (PlgOpt_NetworkPlayer_TCPIPSend) sendPlayingFile();
        break;
    case EvNoMedia:
    case EvMediaNotRecognised:
    case EvMediaClosed:
        if (PlgOpt_NetworkPlayer_TCPIPSend) SendNetworkInfo(kStop);
        break;
    case EvProxySettingsChanged:
        applyProxy();
        break;
    case EvSettingsSaved:
        SocketReceive->close();
        if (PlgOpt_NetworkPlayer_TCPIPReceive) listen();
        break;
    default:
        break;
    }
}

void TPlgNetworkPlayer::PluginSignal(int, Plugins) {}
