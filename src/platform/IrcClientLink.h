#pragma once
// The link to an IRC client that runs beside the program, named by the IRC service-name setting:
// the program hands the client ready-made commands ("/msg #chan text", "/describe #chan text",
// "/nick name", each optionally behind "/scon N"), asks for the user's nick and for the channels
// the client is in. Three back-ends:
//   "HexChat"  HexChat's D-Bus remote interface on the session bus: commands, nick, channels;
//   "WeeChat"  WeeChat's FIFO (the per-user pipe of its fifo plug-in): commands only;
//   any other name: no such client here, so every call fails (nothing sent, empty answers).
// Every CR, LF and NUL is removed from what is sent, so one call is one command; a nick or channel
// the client names that is not one line as it stands (IrcText::isOneLine) is left out. Calls are
// synchronous and run on the main thread; a client that is absent or refuses makes them fail
// silently.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IrcClientBackend {
public:
    virtual ~IrcClientBackend() = default;
    // Runs one command line in the client; false when it could not be handed over.
    virtual bool command(const QString& line) = 0;
    // The user's current nick; empty when unknown or unreachable.
    virtual QString nick() = 0;
    // The channels the client is in, in its order; empty when unknown or unreachable.
    virtual QStringList channels() = 0;
    // The client takes "/amsg text" and "/ame text" (every channel of the server it is in)
    // although it cannot name its channels.
    virtual bool reachesEveryChannel() { return false; }
    // The client can be asked for its channels (an empty answer then means it is in none, or
    // does not answer).
    virtual bool listsChannels() { return true; }
};

// A command split into its mIRC parts: "/scon N rest" gives server N (0 when absent), then the
// verb (lower case, without "/"), the target (first word after the verb) and the text after it.
struct MircCommand {
    bool hasServer = false;
    int server = 0;
    QString verb;
    QString target;
    QString text;
    QString rest; // the whole command after the "/scon N " prefix
};

namespace IrcClientLink {
// Removes every CR, LF and NUL.
QString stripLineBreaks(const QString& s);
// Keeps only the characters of an IRC nick (letters A-Z a-z, digits, "-[]\`^_{|}").
QString restrictNick(const QString& s);
MircCommand parseMircCommand(const QString& line);

// The back-end for a service name ("HexChat", "WeeChat", case ignored); nullptr for any other.
std::unique_ptr<IrcClientBackend> backendFor(const QString& service);

// The three calls, each on a fresh link to the client named `service`.
bool command(const QString& service, const QString& line);
QString nick(const QString& service);
QStringList channels(const QString& service);
bool reachesEveryChannel(const QString& service);
// The client named `service` is one the program reaches but that cannot name its channels.
bool cannotListChannels(const QString& service);

// Tests replace how a back-end is made for a service name; an empty function restores the real
// choice. Returns the function installed before.
using BackendFactory = std::function<std::unique_ptr<IrcClientBackend>(const QString& service)>;
BackendFactory setBackendFactory(BackendFactory factory);
} // namespace IrcClientLink

// HexChat through org.hexchat.service on the session bus: Connect on /org/hexchat/Remote gives a
// plug-in object whose Command, GetInfo and ListGet/ListNext/ListStr/ListInt the calls use;
// Disconnect ends the conversation. "/describe #c text" runs "me text" in #c's context; "/scon N"
// runs the command in the context of the N-th connected server.
class HexChatLink : public IrcClientBackend {
public:
    bool command(const QString& line) override;
    QString nick() override;
    QStringList channels() override;
};

// WeeChat through its FIFO. The pipe is looked for where WeeChat puts it for this user
// (`$XDG_RUNTIME_DIR/weechat`, `$XDG_CACHE_HOME/weechat`, `~/.weechat`); only a FIFO owned by
// the user, not a symbolic link, with a reader, is written. The server names come from WeeChat's
// irc.conf (its `[server]` section, in file order): "/scon N" addresses the N-th, no "/scon" the
// first. "/msg #c text" runs in the server's buffer; "/describe #c text" becomes "/me text" in
// the channel's buffer; "/amsg text" and "/ame text" become WeeChat's "/allchan -current" of
// "/msg $channel text" and "/me text", with every "$" of the text kept from its evaluation; any
// other command runs in the server's buffer. Nick and channels cannot be asked through a FIFO:
// they answer empty.
class WeeChatFifoLink : public IrcClientBackend {
public:
    bool command(const QString& line) override;
    QString nick() override { return {}; }
    QStringList channels() override { return {}; }
    bool reachesEveryChannel() override { return true; }
    bool listsChannels() override { return false; }

    // The FIFO line (without its newline) for a command and the client's server names; empty
    // when the command cannot be placed (no server with that number).
    static QByteArray fifoLine(const QString& line, const QStringList& servers);
    // The server names of an irc.conf text, in file order.
    static QStringList serverNames(const QString& ircConf);
    // The folders where this user's WeeChat keeps its FIFO and its configuration.
    static QStringList fifoFolders();
    static QStringList configFiles();
};
