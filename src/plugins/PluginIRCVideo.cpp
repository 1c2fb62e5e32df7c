/*
 * Holds the IRC sending rules shared by both IRC plug-ins, plus the IRC video plug-in itself.
 * IrcComposeLines turns a template line and an IrcSendRules into either clipboard text or client
 * commands, and IrcSendLine delivers them through the DDE helpers; the client lookups come in as
 * functions, so composing needs no client. The plug-in reacts to media events: a recognised
 * episode starts a countdown on TimerIRCV, shown in the main window's progress bar. When the
 * countdown ends, AnimeInfoLine fills the template from the anime list, the now-playing record and
 * any overrides set through SetNameCheat and SetScoreCheat. While an episode is matched the user's
 * nick can be renamed; it is put back when the media ends.
 */
#include "plugins/PluginIRCVideo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QUrl>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/TAnimeObject.h"
#include "platform/IrcClientLink.h"
#include "playback/PluginNowPlaying.h"
#include "ui/main.h"

// ---- the sending rules ------------------------------------------------------------------------

QString IrcChannelFromText(const QString& text) {
    // From the first "#": a menu caption's hot-key ampersand before it goes, a channel whose name
    // itself starts with "#" ("##anime") stays whole.
    const int hash = text.indexOf(QLatin1Char('#'));
    // Examples: "&#anime" gives "#anime", "Join &##anime" gives "##anime", and a lone "#" or a
    // text with no "#" gives an empty text.
    if (hash < 0) return {};
    const QString channel = text.mid(hash);
    if (channel.size() < 2) return {};
    return channel;
}

IrcComposed IrcComposeLines(QString line, const IrcSendRules& rules, bool toClipboard, const QString& channel,
                            const std::function<QStringList()>& clientChannels,
                            const std::function<bool()>& clientReachesEveryChannel) {
    IrcComposed out;
    QStringList list;
    bool everyChannel = false; // the client's channels, which it cannot name
    // The order of choice is: an explicit channel first, then the settings list, then the client's
    // own channels.
    if (!channel.isEmpty()) {
        const QString bare = IrcChannelFromText(channel);
        if (bare.isEmpty()) return out; // Rejected
        list << bare;
    } else if (rules.customChannels) {
        // "a; b;;#c" gives a, b and #c; the loop below adds the missing "#" to make #a, #b and #c.
        for (const QString& piece : rules.channels.split(QLatin1Char(';'))) {
            const QString c = piece.trimmed();
            if (!c.isEmpty()) list << c;
        }
    } else if (clientChannels) {
        list = clientChannels();
        // Every-channel mode applies only when the client listed no channel, the line is not going
        // to the clipboard, and the client says it can reach every channel.
        everyChannel = list.isEmpty() && !toClipboard && clientReachesEveryChannel && clientReachesEveryChannel();
    }
    // Copying needs no channel, so NoChannel is returned only for sending.
    if (list.isEmpty() && !toClipboard && !everyChannel) {
        out.outcome = IrcComposed::NoChannel;
        return out;
    }
    for (QString& c : list)
        if (!c.isEmpty() && !c.startsWith(QLatin1Char('#'))) c.prepend(QLatin1Char('#'));

    if (!line.contains(rules.product))
        line += QStringLiteral(" \u00032\u0002") + rules.product;
    line.remove(QLatin1Char('|'));
    line.remove(QLatin1Char('\\'));
    // Every "/msg" in the line is replaced, turning the line into an action.
    if (rules.useMe) line.replace(QStringLiteral("/msg"), QStringLiteral("/describe"));

    auto removeFirst = [](QString& s, const QString& what) {
        const int at = s.indexOf(what);
        if (at >= 0) s.remove(at, what.size());
    };
    // Example: "/msg %CHAN% Watching X" becomes "/msg  Watching X", then " Watching X", then
    // "Watching X" once the leading blanks are skipped.
    if (toClipboard) {
        removeFirst(line, QStringLiteral("%CHAN%"));
        removeFirst(line, QStringLiteral("/msg "));
        removeFirst(line, QStringLiteral("/describe "));
        int lead = 0;
        while (lead < line.size() && line.at(lead) == QLatin1Char(' ')) ++lead;
        out.clipboard = line.mid(lead);
        out.outcome = IrcComposed::Copy;
        return out;
    }

    auto forChannels = [&](const QString& prefix) {
        if (everyChannel) {
            // mIRC's commands for every channel of the current server.
            static const QString msg = QStringLiteral("/msg %CHAN% "), describe = QStringLiteral("/describe %CHAN% ");
            // A line that starts with neither prefix yields no command in every-channel mode.
            if (line.startsWith(msg))
                out.commands << prefix + QStringLiteral("/amsg ") + line.mid(msg.size());
            else if (line.startsWith(describe))
                out.commands << prefix + QStringLiteral("/ame ") + line.mid(describe.size());
            return;
        }
        for (const QString& c : list) {
            if (c.isEmpty()) continue;
            QString cmd = prefix + line;
            const int at = cmd.indexOf(QStringLiteral("%CHAN%"));
            // Only the first %CHAN% is filled; 6 is the length of "%CHAN%".
            if (at >= 0) cmd.replace(at, 6, c);
            out.commands << cmd;
        }
    };
    if (!rules.multiServer) {
        forChannels(QString());
    } else {
        // With serverCount 3, each command is sent three times, prefixed "/scon 1 ", "/scon 2 "
        // and "/scon 3 "; a count of 0 yields no command at all.
        for (int n = 1; n <= rules.serverCount; ++n)
            forChannels(QStringLiteral("/scon %1 ").arg(n));
    }
    // The outcome is Send even when no command was produced.
    out.outcome = IrcComposed::Send;
    return out;
}

IrcComposed::Outcome IrcSendLine(const QString& line, const IrcSendRules& rules, bool toClipboard,
                                 const QString& channel) {
    // The lambdas capture rules by reference, which is sound because they are used only during
    // this call.
    const IrcComposed c = IrcComposeLines(
        line, rules, toClipboard, channel,
        [&rules] {
            QStringList l;
            DdeGetChannels(l, rules.service);
            return l;
        },
        [&rules] { return IrcClientLink::reachesEveryChannel(rules.service); });
    if (c.outcome == IrcComposed::Copy) {
        if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(c.clipboard);
    } else if (c.outcome == IrcComposed::Send) {
        // Commands are poked in order, one per channel and server, all to the client's COMMAND
        // item.
        for (const QString& cmd : c.commands) DdePokeText(rules.service, QStringLiteral("COMMAND"), cmd);
    }
    return c.outcome;
}

// Every character outside ASCII letters, digits and \`-[]^_{|} becomes "_"; "Ep 3: Über" becomes
// "Ep_3___ber".
void CleanNick(QString& Nick) {
    static const QString allowed = QStringLiteral("\\`-[]^_{|}");
    QString out;
    for (int i = 0; i < Nick.size(); ++i) {
        const QChar c = Nick.at(i);
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        allowed.contains(c);
        out += ok ? c : QLatin1Char('_');
        // A character outside the basic plane is one character of the nick, not two.
        if (c.isHighSurrogate() && i + 1 < Nick.size() && Nick.at(i + 1).isLowSurrogate()) ++i;
    }
    Nick = out;
}

QString IrcAnimePageText(int animeId) {
    const QUrl web(ServiceAddresses::malWebUrl());
    QString host = web.host();
    if (web.port() > 0) host += QStringLiteral(":%1").arg(web.port());
    QString path = web.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // The result has no scheme, and the path loses its trailing slashes; with path "/" it reads
    // "host/anime/21".
    return host + path + QStringLiteral("/anime/") + QString::number(animeId);
}

IrcSendRules IrcVideoRules() {
    IrcSendRules r;
    r.service = PlgOpt_IRCVideo_IRCDDE;
    r.customChannels = PlgOpt_IRCVideo_SendToCustomChannels;
    r.channels = PlgOpt_IRCVideo_IRCVideoChannels;
    r.product = QStringLiteral("Sorvane 2");
    r.useMe = PlgOpt_IRCVideo_IRCUseMe;
    r.multiServer = PlgOpt_IRCVideo_IRCMultiServer;
    r.serverCount = PlgOpt_IRCVideo_IRCMultiServerCount;
    return r;
}

// ---- the plug-in ------------------------------------------------------------------------------

namespace {

// 0 when the now-playing plug-in is absent, which no real anime id matches.
int playingAnimeId() { return PlgNowPlaying ? PlgNowPlaying->NowPlaySet.MyAnimeDB : 0; }

void showBar(bool visible) {
    if (SorvMain && SorvMain->BarIRCVideo) SorvMain->BarIRCVideo->setVisible(visible);
}

void setBarPercent(int percent) {
    if (SorvMain && SorvMain->BarProgressIRCVideo) SorvMain->BarProgressIRCVideo->setValue(percent);
}

} // namespace

TPlgIRCVideo::TPlgIRCVideo() {
    PlgIRCVideo = this;
    // Ticks once a second, each tick moving the countdown one step.
    TimerIRCV.setInterval(1000);
    QObject::connect(&TimerIRCV, &QTimer::timeout, [this] { TimerIRCVTimer(); });
    if (SorvMain && SorvMain->BarProgressIRCVideo) {
        SorvMain->BarProgressIRCVideo->setRange(0, 100);
        SorvMain->BarProgressIRCVideo->setFormat(QStringLiteral("Sending to IRC..."));
        SorvMain->BarProgressIRCVideo->setTextVisible(true);
    }
    PlgIRCVideoLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugIRCVideo);
}

TPlgIRCVideo::~TPlgIRCVideo() {
    PlgIRCVideoLoaded = false;
    showBar(false);
    TimerIRCV.stop();
    SendPluginSignal(SigPluginUnloaded, PlugIRCVideo);
    if (PlgIRCVideo == this) PlgIRCVideo = nullptr;
}

void TPlgIRCVideo::PluginSignal(int ev, Plugins plug) {
    // Without the anime list no line can be built, so a pending countdown is cancelled.
    if (ev == SigPluginUnloaded && plug == PlugAnimeList) StopBroadcast();
}

void TPlgIRCVideo::SetNameCheat(int AnimeID, const QString& Name) {
    // Both setters share CheatID, so setting one override for another anime moves the other
    // override's text to that anime too.
    CheatID = AnimeID;
    CheatName = Name;
}

void TPlgIRCVideo::SetScoreCheat(int AnimeID, const QString& Score) {
    CheatID = AnimeID;
    CheatScore = Score;
}

// At least 1, so the countdown always takes a tick and the percentage in TimerIRCVTimer never
// divides by zero.
int TPlgIRCVideo::CountdownDelay() { return qMax(1, PlgOpt_IRCVideo_IRCVBroadcastDelay); }

void TPlgIRCVideo::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                               const QString&) {
    switch (ev) {
    case EvLoggingOff:
        StopBroadcast();
        break;
    case EvIrcSendRequest:
        sendRequest(v1, v2, v3, st1);
        break;
    case EvIrcCopyRequest:
        AnimeInfoToMirc(v1, v2, true, QString());
        break;
    case EvLivePlayGathered:
        // Exactly one of this event and EvFullMediaLoaded schedules an announcement, depending on
        // whether extended info is turned off, and only for the anime that is playing.
        if (PlgOpt_NowPlaying_DisableExtendedInfo && st1 == QLatin1String("0") && st2.toInt() == playingAnimeId())
            automaticSchedule(playingAnimeId());
        break;
    case EvFullMediaLoaded:
        if (!PlgOpt_NowPlaying_DisableExtendedInfo && v1 == 0 && v2 == playingAnimeId())
            automaticSchedule(playingAnimeId());
        break;
    case EvMatchFound:
        changeNick(v1, st1);
        break;
    case EvNoMedia:
    case EvMediaNotRecognised:
    case EvMediaClosed:
    case EvMediaNotInList:
        restoreNick();
        StopBroadcast();
        break;
    case EvMediaDetected:
        StopBroadcast();
        break;
    case EvStatusUpdated:
        // Remembered so that AnimeInfoLine does not show this anime as a rewatch when the
        // completed-as-rewatching setting is on.
        if (v2 == 2) LastUpdatedID = v1;
        break;
    case EvIrcChatRequest:
        StopBroadcast();
        break;
    default:
        break;
    }
}

void TPlgIRCVideo::sendRequest(int v1, int v2, int v3, const QString& st1) {
    // A scheduled request (v3 0) for the same anime and episode as LastSet is dropped; v3 1 sends
    // at once to the channel in st1, with no countdown.
    if (v3 == 0 && v1 == LastSet.AnID && v2 == LastSet.Episode) return;
    CurrentSet = {v1, v2};
    if (v3 == 1) {
        AnimeInfoToMirc(v1, v2, false, st1);
        return;
    }
    setBarPercent(0);
    // A new request restarts the countdown from the full delay.
    CountdownLeft = CountdownDelay();
    showBar(true);
    TimerIRCV.start();
}

void TPlgIRCVideo::TimerIRCVTimer() {
    --CountdownLeft;
    // With a delay of 5, the bar shows 80, 60, 40, 20 and 0 percent, then the line is sent.
    setBarPercent(qMax(0, CountdownLeft * 100 / CountdownDelay()));
    if (CountdownLeft > 0) return;
    StopBroadcast();
    // The line is sent only if the same anime is still playing when the countdown ends.
    if (CurrentSet.AnID == playingAnimeId()) AnimeInfoToMirc(CurrentSet.AnID, CurrentSet.Episode, false, QString());
}

void TPlgIRCVideo::StopBroadcast() {
    TimerIRCV.stop();
    showBar(false);
}

void TPlgIRCVideo::automaticSchedule(int animeId) {
    if (!PlgOpt_IRCVideo_IRCOpt) return;
    if (!IsPluginLoaded(PlugAnimeList) || !PlgAnimeList) return;
    const bool raw = PlgNowPlaying && PlgNowPlaying->NowPlaySet.IsRaw;
    if (PlgOpt_IRCVideo_DisableRaws && raw) return;
    if (PlgOpt_IRCVideo_IRCDisableHentai) {
        const QString genres = PlgNowPlaying ? PlgNowPlaying->NowPlayLiveInfo.Genres : QString();
        if (genres.contains(QLatin1String("hentai"), Qt::CaseInsensitive) ||
            PlgAnimeList->AnimeInfobyID_my_tags(animeId).contains(QLatin1String("hentai"), Qt::CaseInsensitive))
            return;
    }
    TAnime a;
    if (!PlgAnimeList->FillTAnime(a, animeId)) return;
    const int ep = PlgNowPlaying ? PlgNowPlaying->NowPlaySet.Ep : 0;
    // With 5 episodes watched, episode 5 or below is skipped when only new episodes are to be
    // announced.
    if (PlgOpt_IRCVideo_IRCOnlyNewEps2 && ep <= a.my_watched_episodes) return;
    // With 5 episodes watched, episode 7 or above is skipped when out-of-range episodes are to be
    // ignored; episode 6 passes.
    if (PlgOpt_IRCVideo_DontUpdateOutofRange && ep > a.my_watched_episodes + 1) return;
    // Going through PluginEvent with v3 0 sends this request down the same countdown path as one
    // coming from outside.
    PluginEvent(EvIrcSendRequest, animeId, ep, 0, QString(), QString(), QString());
}

QString TPlgIRCVideo::AnimeInfoLine(int AnimeID, int Episode) const {
    if (!IsPluginLoaded(PlugAnimeList) || !PlgAnimeList) return {};
    TAnime a;
    if (!PlgAnimeList->FillTAnime(a, AnimeID)) return {};
    // Live figures are used only when the now-playing record is this same anime.
    const bool playing = AnimeID == playingAnimeId() && PlgNowPlaying;
    const AnimeEpSet* np = playing ? &PlgNowPlaying->NowPlaySet : nullptr;
    // When the record shows no plays at all, every statistic below is shown as "?".
    const bool noStats = np && np->TotalPlays == 0;

    QString line = QStringLiteral("/msg %CHAN% ") + PlgOpt_IRCVideo_IRCString4;
    const bool rewatching = a.my_rewatching ||
                            (PlgOpt_IRCVideo_ShowCompletedAsRewatching && a.my_status == 2 && AnimeID != LastUpdatedID);
    line.replace(QStringLiteral("%WATCHING%"),
                 rewatching ? PlgOpt_IRCVideo_IRCRewatching : PlgOpt_IRCVideo_IRCWatching);
    line.replace(QStringLiteral("%SUBNAME%"), np ? np->SubGroup : QString());
    line.replace(QStringLiteral("%GLOBALSCORE%"),
                 playing ? PlgNowPlaying->NowPlayLiveInfo.GlobalScore : QStringLiteral("?"));
    QString name;
    // The name is taken in this order: an override for this anime, then the user's name override,
    // then the list title.
    if (!CheatName.isEmpty() && CheatID == AnimeID)
        name = CheatName;
    else if (!a.pd_NameOverride.isEmpty())
        name = a.pd_NameOverride;
    else
        name = a.show_title;
    line.replace(QStringLiteral("%ANIME%"), name);
    QString score = QStringLiteral("?");
    // An override of "0" counts as none; a list score below 1 shows as "?".
    if (!CheatScore.isEmpty() && CheatScore != QLatin1String("0") && CheatID == AnimeID)
        score = CheatScore;
    else if (a.my_score >= 1)
        score = QString::number(a.my_score);
    line.replace(QStringLiteral("%SCORE%"), score);
    line.replace(QStringLiteral("%EP%"), QString::number(Episode));
    line.replace(QStringLiteral("%EPTOTAL%"), a.data_UnknownEps ? QStringLiteral("?") : QString::number(a.series_episodes));
    auto stat = [&](int v) { return np && !noStats ? QString::number(v) : QStringLiteral("?"); };
    line.replace(QStringLiteral("%VIEWERS%"), stat(np ? np->Viewers : 0));
    line.replace(QStringLiteral("%TOTALPLAYS%"), stat(np ? np->TotalPlays : 0));
    line.replace(QStringLiteral("%CHATTERS%"), stat(np ? np->Chatters : 0));
    line.replace(QStringLiteral("%URL%"), IrcAnimePageText(AnimeID));
    line.replace(QStringLiteral("%SORV%"), QStringLiteral("Sorvane 2"));
    return line;
}

void TPlgIRCVideo::AnimeInfoToMirc(int AnimeID, int Episode, bool ToClipboard, const QString& Channel) {
    const QString line = AnimeInfoLine(AnimeID, Episode);
    // Nothing is sent when the anime list is not loaded or does not know the anime.
    if (line.isEmpty()) return;
    IrcSendLine(line, IrcVideoRules(), ToClipboard, Channel);
}

void TPlgIRCVideo::changeNick(int episode, const QString& title) {
    if (!IsOnline() || !PlgOpt_IRCVideo_IRCChangeNick) return;
    // The client's nick is fetched only once, so repeated matches keep the first nick, not one
    // this plug-in has already changed.
    if (OriginalMircNick.isEmpty()) OriginalMircNick = DdeGetNickname(PlgOpt_IRCVideo_IRCDDE);
    // A nick is changed only where it can be put back: a client that cannot tell the nick (the
    // WeeChat link, a client that does not answer) keeps the one it has.
    if (OriginalMircNick.isEmpty()) return;
    // The renaming template can use the original nick, the episode and the title.
    QString nick = PlgOpt_IRCVideo_IRCChangeNickEp;
    nick.replace(QStringLiteral("%NICK%"), OriginalMircNick);
    nick.replace(QStringLiteral("%EP%"), QString::number(episode));
    nick.replace(QStringLiteral("%ANIME%"), title);
    CleanNick(nick);
    DdeSetNick(nick, PlgOpt_IRCVideo_IRCDDE);
}

void TPlgIRCVideo::restoreNick() {
    if (!PlgOpt_IRCVideo_IRCChangeNick || OriginalMircNick.isEmpty()) return;
    DdeSetNick(OriginalMircNick, PlgOpt_IRCVideo_IRCDDE);
    // Cleared after restoring, so the next match fetches the nick again.
    OriginalMircNick.clear();
}
