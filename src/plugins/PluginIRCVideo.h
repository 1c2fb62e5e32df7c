#pragma once
// The IRC video plug-in: tells the channels of the IRC client beside the program which episode
// the user watches — after a visible count-down once a newly played episode's data is in, at once
// on a send request, or onto the clipboard on a copy request — and can put the episode into the
// user's nick while it plays. It never speaks IRC itself: it hands ready-made commands to the
// client through the DDE helpers (the IRC client link).
//
// This unit also holds the one set of rules by which every announcement line (video, audio,
// system information) reaches the client: IrcComposeLines and IrcSendLine.
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "core/PluginsEngine_definitions.h"

struct IRCVideoSet {
    int AnID = 0;
    int Episode = 0;
};

// What one announcing plug-in sends with: its client, channels, product text and options.
struct IrcSendRules {
    QString service;              // the client's service name
    bool customChannels = false;  // the channel list below, else the client's own channels
    QString channels;             // ";"-separated
    QString product;              // "Sorvane 2" or "- Sorvane 2"
    bool useMe = false;           // "/describe" instead of "/msg"
    bool multiServer = false;
    int serverCount = 0;
};

// The outcome of the rules for one line.
struct IrcComposed {
    enum Outcome {
        Rejected,   // the channel text has no "#" or no name after it: nothing sent or copied
        NoChannel,  // a send with no channel to send to: nothing sent
        Copy,       // `clipboard` holds the text to copy
        Send,       // `commands` hold the commands, in order
    } outcome = Rejected;
    QString clipboard;
    QStringList commands;
};

// The bare channel of a channel text: everything from its first "#"; empty when it has no "#" or
// no name follows it.
QString IrcChannelFromText(const QString& text);
// Applies the sending rules to `line` ("/msg %CHAN% " + the template with the plug-in's tokens
// replaced). `clientChannels` is asked only when the client's channel list is needed. A client
// that names no channel but can send to every channel it is in (`clientReachesEveryChannel`) gets
// the line once per server as "/amsg text" ("/ame text" with use-me).
IrcComposed IrcComposeLines(QString line, const IrcSendRules& rules, bool toClipboard, const QString& channel,
                            const std::function<QStringList()>& clientChannels,
                            const std::function<bool()>& clientReachesEveryChannel = {});
// Composes and carries out: the clipboard copy, or every command poked to the client.
IrcComposed::Outcome IrcSendLine(const QString& line, const IrcSendRules& rules, bool toClipboard,
                                 const QString& channel);

// Every character outside the IRC nick set (A-Z, a-z, 0-9 and "\`-[]^_{|}") becomes "_".
void CleanNick(QString& Nick);

// The anime's page on the list service, without a scheme (host, "/anime/", id).
QString IrcAnimePageText(int animeId);

class TPlgIRCVideo {
public:
    TPlgIRCVideo();
    ~TPlgIRCVideo();
    TPlgIRCVideo(const TPlgIRCVideo&) = delete;
    TPlgIRCVideo& operator=(const TPlgIRCVideo&) = delete;

    QString OriginalMircNick;
    IRCVideoSet CurrentSet;
    IRCVideoSet LastSet;
    QTimer TimerIRCV;
    int LastUpdatedID = -1;
    int CheatID = 0;
    QString CheatName;
    QString CheatScore = QStringLiteral("0");
    // Seconds left of the count-down (the progress bar's tag).
    int CountdownLeft = 0;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);
    void SetNameCheat(int AnimeID, const QString& Name);
    void SetScoreCheat(int AnimeID, const QString& Score);

    // The line for an anime and episode with every token replaced (before the sending rules);
    // empty when the anime list plug-in is not loaded or the anime is not in the list.
    QString AnimeInfoLine(int AnimeID, int Episode) const;
    // The count-down's delay in seconds as used: the setting, below 1 read as 1.
    static int CountdownDelay();

    void TimerIRCVTimer();

private:
    void AnimeInfoToMirc(int AnimeID, int Episode, bool ToClipboard, const QString& Channel);
    void StopBroadcast();
    void sendRequest(int v1, int v2, int v3, const QString& st1);
    void automaticSchedule(int animeId);
    void changeNick(int episode, const QString& title);
    void restoreNick();
};

// The rules of the IRC video plug-in's settings.
IrcSendRules IrcVideoRules();
