/*
 * Turns a command line from the program into what the chosen IRC client accepts, and asks that
 * client for its nick and channels. Each public call builds a fresh back-end through make(), which
 * uses a test factory when one is set and backendFor otherwise, so no link outlives a call. The
 * HexChat back-end opens one D-Bus conversation per call, walks the client's channel list and
 * switches context before running a command. The WeeChat back-end finds a live FIFO, reads server
 * names from irc.conf and writes one line. Every line loses CR, LF and NUL before any back-end
 * sees it.
 */
#include "platform/IrcClientLink.h"
#include "platform/IrcText.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A function-local static, so the factory exists before its first use; an empty function means the
// real choice by name.
IrcClientLink::BackendFactory& factory() {
    static IrcClientLink::BackendFactory f;
    return f;
}

// An installed factory takes over entirely, even when it returns nullptr for a name that
// backendFor would know.
std::unique_ptr<IrcClientBackend> make(const QString& service) {
    if (factory()) return factory()(service);
    return IrcClientLink::backendFor(service);
}

// Comparing the raw code unit keeps non-ASCII letters out: a letter such as "é" is not a nick
// character here.
bool isNickChar(QChar c) {
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
    return QStringLiteral("-[]\\`^_{|}").contains(c);
}

// The command as the client gets it: one line, and a "/nick" that names a valid nick.
QString sanitisedCommand(const QString& line) {
    QString s = IrcClientLink::stripLineBreaks(line);
    const MircCommand c = IrcClientLink::parseMircCommand(s);
    // Example: "/nick a b!c" parses to target "a" and text "b!c"; they are joined to "a b!c" and
    // restricted to "abc", so the nick cannot carry a second word. A "/scon 2 " prefix is rebuilt
    // in front.
    if (c.verb == QLatin1String("nick")) {
        const QString prefix = c.hasServer ? QStringLiteral("/scon %1 ").arg(c.server) : QString();
        const QString wanted = c.text.isEmpty() ? c.target : c.target + QLatin1Char(' ') + c.text;
        s = prefix + QStringLiteral("/nick ") + IrcClientLink::restrictNick(wanted);
    }
    return s;
}

} // namespace

namespace IrcClientLink {

// Drops the characters rather than replacing them, so "a\r\nb" becomes "ab".
QString stripLineBreaks(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0)) out += c;
    return out;
}

// Removes and never replaces, so "a b!c" becomes "abc"; input with no nick characters yields an
// empty string.
QString restrictNick(const QString& s) {
    QString out;
    for (QChar c : s)
        if (isNickChar(c)) out += c;
    return out;
}

// Example: "/SCON 2 /Msg #c hi there" gives hasServer, server 2, rest "/Msg #c hi there", verb
// "msg", target "#c" and text "hi there". Text that does not start with "/" leaves verb, target
// and text empty.
MircCommand parseMircCommand(const QString& line) {
    MircCommand c;
    QString s = line;
    // Static, so the pattern compiles once; the number may be negative, and all the spaces after
    // it are cut off with the prefix.
    static const QRegularExpression scon(QStringLiteral("^/scon +(-?\\d+) +"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto m = scon.match(s); m.hasMatch()) {
        c.hasServer = true;
        c.server = m.captured(1).toInt();
        s = s.mid(m.capturedLength());
    }
    c.rest = s;
    if (!s.startsWith(QLatin1Char('/'))) return c;
    // Only the first space splits the verb from its arguments, so later spaces stay in text; two
    // spaces after the verb make target empty and put the word in text.
    const int verbEnd = s.indexOf(QLatin1Char(' '));
    c.verb = (verbEnd < 0 ? s.mid(1) : s.mid(1, verbEnd - 1)).toLower();
    if (verbEnd < 0) return c;
    const QString args = s.mid(verbEnd + 1);
    const int targetEnd = args.indexOf(QLatin1Char(' '));
    c.target = targetEnd < 0 ? args : args.left(targetEnd);
    c.text = targetEnd < 0 ? QString() : args.mid(targetEnd + 1);
    return c;
}

// Names match case-insensitively, so "hexchat" and "WEECHAT" both choose a back-end.
std::unique_ptr<IrcClientBackend> backendFor(const QString& service) {
    if (service.compare(QLatin1String("HexChat"), Qt::CaseInsensitive) == 0) return std::make_unique<HexChatLink>();
    if (service.compare(QLatin1String("WeeChat"), Qt::CaseInsensitive) == 0)
        return std::make_unique<WeeChatFifoLink>();
    return nullptr;
}

bool command(const QString& service, const QString& line) {
    auto b = make(service);
    // With no back-end (an unknown service) the call returns false before the line is sanitised.
    return b && b->command(sanitisedCommand(line));
}

// The client's nick and channels are shown in menus and named again in commands: a name that
// could not be shown as one line as it stands (a line break, a control or bidirectional
// character in it) is taken as no name, so no menu shows one name while a command names another.
QString nick(const QString& service) {
    auto b = make(service);
    const QString name = b ? b->nick() : QString();
    return IrcText::isOneLine(name) ? name : QString();
}

QStringList channels(const QString& service) {
    auto b = make(service);
    QStringList names = b ? b->channels() : QStringList();
    // Names that fail the one-line test are dropped rather than cleaned; the others keep the
    // client's order.
    names.removeIf([](const QString& name) { return !IrcText::isOneLine(name); });
    return names;
}

bool reachesEveryChannel(const QString& service) {
    auto b = make(service);
    return b && b->reachesEveryChannel();
}

// Also false when no back-end exists, so an unknown service is not reported as one that cannot
// list channels.
bool cannotListChannels(const QString& service) {
    auto b = make(service);
    return b && !b->listsChannels();
}

// Moves the stored factory out before replacing it, so the caller gets the previous one back to
// restore later.
BackendFactory setBackendFactory(BackendFactory f) {
    BackendFactory old = std::move(factory());
    factory() = std::move(f);
    return old;
}

} // namespace IrcClientLink

// ---- HexChat ----------------------------------------------------------------------------------

namespace {

const QString HexChatService = QStringLiteral("org.hexchat.service");

// One conversation: Connect on construction, Disconnect at the end.
class HexChatConversation {
public:
    HexChatConversation() : bus_(QDBusConnection::sessionBus()) {
        if (!bus_.isConnected()) return;
        // Only a HexChat that runs: asking the bus for an absent one would start it.
        const QDBusReply<bool> running = bus_.interface()->isServiceRegistered(HexChatService);
        if (!running.isValid() || !running.value()) return;
        QDBusInterface remote(HexChatService, QStringLiteral("/org/hexchat/Remote"),
                              QStringLiteral("org.hexchat.connection"), bus_);
        if (!remote.isValid()) return;
        const QDBusMessage reply = remote.call(QStringLiteral("Connect"), QStringLiteral("sorvane"),
                                               QStringLiteral("Sorvane"), QStringLiteral("Sorvane 2 announcements"),
                                               QStringLiteral("2.0"));
        // A reply without arguments counts as a refusal; the arguments themselves are not used.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        // The client is known by its bus connection from now on; HexChat serves the plug-in
        // interface on the remote object itself (the path Connect answers carries no object).
        plugin_ = std::make_unique<QDBusInterface>(HexChatService, QStringLiteral("/org/hexchat/Remote"),
                                                   QStringLiteral("org.hexchat.plugin"), bus_);
        // plugin_ stays null on every failed step, and that is what ok() reports.
        if (!plugin_->isValid()) plugin_.reset();
    }
    // Disconnect is sent only when the conversation was set up; its reply is ignored.
    ~HexChatConversation() {
        if (!plugin_) return;
        QDBusInterface remote(HexChatService, plugin_->path(), QStringLiteral("org.hexchat.connection"), bus_);
        remote.call(QStringLiteral("Disconnect"));
    }
    bool ok() const { return plugin_ != nullptr; }
    QDBusInterface& plugin() { return *plugin_; }

    struct Entry {
        int type = 0;
        int flags = 0;
        uint context = 0;
        QString channel;
        QString server;
    };
    // The entries of the client's "channels" list (servers, channels and dialogs).
    QList<Entry> entries() {
        QList<Entry> out;
        const QDBusReply<uint> list = plugin_->call(QStringLiteral("ListGet"), QStringLiteral("channels"));
        // A list id of 0 is taken as no list, and ListFree is then not called.
        if (!list.isValid() || list.value() == 0) return out;
        const uint id = list.value();
        // The walk is capped at 10000 entries, so a list that never reports its end cannot hold
        // the caller forever.
        for (int guard = 0; guard < 10000; ++guard) {
            const QDBusReply<bool> next = plugin_->call(QStringLiteral("ListNext"), id);
            if (!next.isValid() || !next.value()) break;
            Entry e;
            e.type = listInt(id, QStringLiteral("type"));
            e.flags = listInt(id, QStringLiteral("flags"));
            e.context = uint(listInt(id, QStringLiteral("context")));
            e.channel = listStr(id, QStringLiteral("channel"));
            e.server = listStr(id, QStringLiteral("server"));
            out << e;
        }
        // Frees the list whether the walk ended normally or at the cap.
        plugin_->call(QStringLiteral("ListFree"), id);
        return out;
    }

private:
    // A failed read gives 0 or an empty string, so an entry with a bad field still appears with
    // those defaults.
    int listInt(uint id, const QString& field) {
        const QDBusReply<int> r = plugin_->call(QStringLiteral("ListInt"), id, field);
        return r.isValid() ? r.value() : 0;
    }
    QString listStr(uint id, const QString& field) {
        const QDBusReply<QString> r = plugin_->call(QStringLiteral("ListStr"), id, field);
        return r.isValid() ? r.value() : QString();
    }

    QDBusConnection bus_;
    std::unique_ptr<QDBusInterface> plugin_;
};

bool setContext(QDBusInterface& plugin, uint context) {
    const QDBusReply<bool> r = plugin.call(QStringLiteral("SetContext"), context);
    return r.isValid() && r.value();
}

} // namespace

bool HexChatLink::command(const QString& line) {
    HexChatConversation c;
    if (!c.ok()) return false;
    const MircCommand m = IrcClientLink::parseMircCommand(line);
    QString server;
    if (m.hasServer) {
        // The N-th connected server (flag bit 0 of a server entry).
        int n = 0;
        uint context = 0;
        for (const auto& e : c.entries()) {
            if (e.type != 1 || !(e.flags & 1)) continue;
            // Counts from 1 in list order. An N of 0 or below never matches, so context stays 0
            // and the command fails.
            if (++n == m.server) {
                context = e.context;
                server = e.server;
                break;
            }
        }
        if (context == 0 || !setContext(c.plugin(), context)) return false;
    }
    QString run = m.rest;
    // For describe, FindContext is given the server name found above (empty without /scon) and the
    // target; the action then runs as "me text" in that context.
    if (m.verb == QLatin1String("describe")) {
        const QDBusReply<uint> ctx = c.plugin().call(QStringLiteral("FindContext"), server, m.target);
        if (!ctx.isValid() || ctx.value() == 0 || !setContext(c.plugin(), ctx.value())) return false;
        run = QStringLiteral("me ") + m.text;
    } else if (run.startsWith(QLatin1Char('/'))) {
        run = run.mid(1);
    } else {
        run = QStringLiteral("say ") + run;
    }
    const QDBusMessage r = c.plugin().call(QStringLiteral("Command"), run);
    // Success means only that a reply came back, not that the client accepted the command.
    return r.type() == QDBusMessage::ReplyMessage;
}

QString HexChatLink::nick() {
    HexChatConversation c;
    if (!c.ok()) return {};
    const QDBusReply<QString> r = c.plugin().call(QStringLiteral("GetInfo"), QStringLiteral("nick"));
    return r.isValid() ? r.value() : QString();
}

QStringList HexChatLink::channels() {
    HexChatConversation c;
    if (!c.ok()) return {};
    QStringList out;
    for (const auto& e : c.entries())
        if (e.type == 2 && !e.channel.isEmpty()) out << e.channel;
    return out;
}

// ---- WeeChat ----------------------------------------------------------------------------------

namespace {

QString envDir(const char* var, const QString& fallback) {
    const QString v = qEnvironmentVariable(var);
    return v.isEmpty() ? fallback : v;
}

// Opens the first live FIFO in `folder` for writing; -1 when none. A FIFO without a reader
// (a WeeChat that ended) fails with ENXIO and is passed over.
int openFifo(const QString& folder) {
    const QFileInfoList found =
        QDir(folder).entryInfoList({QStringLiteral("weechat_fifo*")}, QDir::System | QDir::Files, QDir::Time);
    for (const QFileInfo& f : found) {
        const QByteArray path = QFile::encodeName(f.absoluteFilePath());
        struct stat st {};
        // lstat does not follow links, so a link is skipped even when it points at a FIFO; the
        // FIFO must belong to the effective user.
        if (lstat(path.constData(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) continue;
        // O_NONBLOCK makes opening a FIFO that has no reader fail with ENXIO instead of waiting;
        // O_NOFOLLOW refuses a link put in place after lstat.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // Checks the opened descriptor again, since the path may name another file by the time
        // open runs.
        if (fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_uid != geteuid()) {
            ::close(fd);
            continue;
        }
        return fd;
    }
    return -1;
}

// Allows up to 200 EAGAIN stalls of 5 ms each, about one second in all, while the reader drains
// the pipe. EINTR retries without counting a stall, and a write of 0 or any other error fails at
// once.
bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    for (int stalls = 0; done < data.size() && stalls < 200;) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            ++stalls;
            usleep(5000);
            continue;
        }
        return false;
    }
    // True only when every byte went out; running out of stalls leaves done short.
    return done == data.size();
}

} // namespace

// Also the search order of command(): the runtime folder first when XDG_RUNTIME_DIR is set, then
// the cache folder, then ~/.weechat.
QStringList WeeChatFifoLink::fifoFolders() {
    const QString home = QDir::homePath();
    QStringList out;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) out << runtime + QStringLiteral("/weechat");
    // An unset or empty variable falls back to the folder under home.
    out << envDir("XDG_CACHE_HOME", home + QStringLiteral("/.cache")) + QStringLiteral("/weechat");
    out << home + QStringLiteral("/.weechat");
    return out;
}

QStringList WeeChatFifoLink::configFiles() {
    const QString home = QDir::homePath();
    return {envDir("XDG_CONFIG_HOME", home + QStringLiteral("/.config")) + QStringLiteral("/weechat/irc.conf"),
            home + QStringLiteral("/.weechat/irc.conf")};
}

// Example: under "[server]", "libera.addresses = x" gives "libera". A line whose "=" comes before
// its first dot, or that starts with a dot, is skipped; any other section header ends the section;
// each name is kept once, in first-seen order.
QStringList WeeChatFifoLink::serverNames(const QString& ircConf) {
    QStringList names;
    bool inServers = false;
    for (QString line : ircConf.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inServers = line == QLatin1String("[server]");
            continue;
        }
        if (!inServers || line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int dot = line.indexOf(QLatin1Char('.'));
        const int eq = line.indexOf(QLatin1Char('='));
        if (dot <= 0 || (eq >= 0 && eq < dot)) continue;
        const QString name = line.left(dot).trimmed();
        if (!names.contains(name)) names << name;
    }
    return names;
}

QByteArray WeeChatFifoLink::fifoLine(const QString& line, const QStringList& servers) {
    const MircCommand m = IrcClientLink::parseMircCommand(IrcClientLink::stripLineBreaks(line));
    // Without /scon the first server is used. An index outside 1..size, which includes 0,
    // negatives and any index when the list is empty, gives an empty line that command() treats as
    // failure.
    const int index = m.hasServer ? m.server : 1;
    if (index < 1 || index > servers.size()) return {};
    const QString server = servers.at(index - 1);
    QString out;
    if (m.verb == QLatin1String("describe")) {
        if (m.target.isEmpty()) return {};
        out = QStringLiteral("irc.%1.%2 */me %3").arg(server, m.target, m.text);
    } else if (m.verb == QLatin1String("amsg") || m.verb == QLatin1String("ame")) {
        // /allchan evaluates its command: "${raw:$}" gives a "$" of the text back as it is, so
        // nothing of the text is read as a variable ("$nick", "${sec.data.…}").
        QString text = m.rest.mid(m.verb.size() + 2);
        if (text.isEmpty()) return {};
        text.replace(QLatin1Char('$'), QStringLiteral("${raw:$}"));
        const QString each = m.verb == QLatin1String("ame") ? QStringLiteral("/me ") : QStringLiteral("/msg $channel ");
        out = QStringLiteral("irc.server.%1 */allchan -current %2%3").arg(server, each, text);
    } else {
        out = QStringLiteral("irc.server.%1 *%2").arg(server, m.rest);
    }
    return out.toUtf8();
}

bool WeeChatFifoLink::command(const QString& line) {
    int fd = -1;
    QString folder;
    // Takes the first folder that holds a live FIFO; that folder also decides where irc.conf is
    // looked for first.
    for (const QString& f : fifoFolders()) {
        fd = openFifo(f);
        if (fd >= 0) {
            folder = f;
            break;
        }
    }
    if (fd < 0) return false;
    // A WeeChat started with its own home folder keeps its configuration beside the FIFO.
    QStringList confs = configFiles();
    // The file beside the FIFO wins; otherwise the first readable file that names at least one
    // server is used. With none, servers stays empty and fifoLine returns nothing.
    confs.prepend(folder + QStringLiteral("/irc.conf"));
    QStringList servers;
    for (const QString& path : confs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        servers = serverNames(QString::fromUtf8(f.readAll()));
        if (!servers.isEmpty()) break;
    }
    const QByteArray text = fifoLine(line, servers);
    // The line and its newline are written in one go; the descriptor is closed on every path once
    // opened.
    const bool ok = !text.isEmpty() && writeAll(fd, text + '\n');
    ::close(fd);
    return ok;
}
