/*
 * Feeds the main window's system-information panel and builds a one-line description of the
 * computer for IRC. The plug-in object stores itself in PlgSysInfo, paints the disk and memory
 * bars at once and then on every Timer timeout, and prepares the send menu: two fixed items, then
 * one item per IRC client channel, rebuilt each time the menu is about to show. Sending runs
 * SysInfoLine to fill the template, then SysInfoIrcCommands to make one command per channel, and
 * hands each command to SysInfoIrc.command. Copying runs SysInfoLine, then SysInfoClipboardText.
 */
#include "plugins/PluginSysInfo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <cmath>

#include "core/AppCore.h"
#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "ui/main.h"

// Both functions are set from outside and each is tested before it is called, so an unset link
// lists no channels and sends nothing.
SysInfoIrcLink SysInfoIrc;

const QString SysInfoProductText = QStringLiteral("- Sorvane 2");

namespace {

const QColor kGreen(0x00, 0xEA, 0x00);
const QColor kBlue(0x00, 0x80, 0xFF);
const QColor kOrange(0xFF, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// Bytes are divided by 2^shift and rounded to the nearest whole unit; shift 30 gives GiB and 20
// gives MiB. For example, 1,717,986,918 bytes is 1.6 GiB and becomes 2.
int roundedUnits(qint64 bytes, int shift) { return int(std::llround(double(bytes) / double(qint64(1) << shift))); }

// Each test is strictly greater, so an amount equal to a threshold takes the next colour down.
// With thresholds 250, 100 and 50, 251 is green, 250 is blue and 50 is red.
QColor byThresholds(int amount, int green, int blue, int orange) {
    if (amount > green) return kGreen;
    if (amount > blue) return kBlue;
    if (amount > orange) return kOrange;
    return kRed;
}

// A null bar is skipped. The colour is set in the Highlight role of a copy of the bar's palette,
// and that copy is then applied to the bar.
void showBar(QProgressBar* bar, const UsageBar& u) {
    if (!bar) return;
    bar->setRange(0, u.maximum);
    bar->setValue(u.position);
    QPalette p = bar->palette();
    p.setColor(QPalette::Highlight, u.color);
    bar->setPalette(p);
}

} // namespace

// Total and free are rounded to GiB separately, and the used part is their difference. 931.5 GiB
// total and 120.4 GiB free give a maximum of 932 and a position of 812. The bar is blue, since 120
// is above 100 but not above 250.
UsageBar DiskUsageBar(qint64 totalBytes, qint64 freeBytes) {
    UsageBar u;
    u.maximum = roundedUnits(totalBytes, 30);
    const int freeGiB = roundedUnits(freeBytes, 30);
    u.position = u.maximum - freeGiB;
    u.color = byThresholds(freeGiB, 250, 100, 50);
    return u;
}

// Unlike the disk bar, the used part is rounded from total minus available. 16,384 MiB total and
// 3,000 MiB available give a position of 13,384, and the bar is green because 3,000 is above 500.
UsageBar RamUsageBar(qint64 totalBytes, qint64 availableBytes) {
    UsageBar u;
    u.maximum = roundedUnits(totalBytes, 20);
    u.position = roundedUnits(totalBytes - availableBytes, 20);
    u.color = byThresholds(roundedUnits(availableBytes, 20), 500, 250, 150);
    return u;
}

SysInfoFacts GatherSysInfoFacts() {
    SysInfoFacts f;
    f.os = GetOSVersionText();
    f.uptime = GetUptimeText();
    f.ramUsed = GetMemoryUsedText();
    f.ramTotal = GetMemoryTotalText();
    f.ramLoad = GetMemoryLoadText();
    f.diskFree = GetTotalDiskFreeText();
    f.diskTotal = GetTotalDiskSizeText();
    f.cpuName = GetCPUName();
    f.cpuSpeed = GetCPUSpeedText();
    f.cpuCores = GetProcessorCountText();
    f.videoCard = GetDisplayAdapterName();
    f.videoRes = GetScreenSizeText();
    return f;
}

// The command prefix is added before the tokens are filled, and each replace covers every
// occurrence of its token. %SORV% becomes the product text itself, so a template that names it
// gets no second copy.
QString SysInfoLine(const QString& templ, const SysInfoFacts& f) {
    QString line = QStringLiteral("/msg %CHAN% ") + templ;
    const std::pair<QLatin1String, const QString&> tokens[] = {
        {QLatin1String("%OS%"), f.os},           {QLatin1String("%UPTIME%"), f.uptime},
        {QLatin1String("%RAMUSED%"), f.ramUsed}, {QLatin1String("%RAMTOTAL%"), f.ramTotal},
        {QLatin1String("%RAMLOAD%"), f.ramLoad}, {QLatin1String("%DISKFREE%"), f.diskFree},
        {QLatin1String("%DISKTOTAL%"), f.diskTotal}, {QLatin1String("%CPUNAME%"), f.cpuName},
        {QLatin1String("%CPUSPEED%"), f.cpuSpeed}, {QLatin1String("%CPUCORES%"), f.cpuCores},
        {QLatin1String("%VIDEOCARD%"), f.videoCard}, {QLatin1String("%VIDEORES%"), f.videoRes},
        {QLatin1String("%SORV%"), SysInfoProductText},
    };
    for (const auto& [token, value] : tokens)
        line.replace(token, value);
    // The literal is split so that "2" is not read as part of the \x03 escape. It follows the IRC
    // colour code as its colour number, and \x02 is the bold code.
    if (!line.contains(SysInfoProductText))
        line += QStringLiteral(" \x03" "2\x02") + SysInfoProductText;
    // This runs after filling, so the system's own texts lose these characters too.
    line.remove(QLatin1Char('|'));
    line.remove(QLatin1Char('\\'));
    return line;
}

// Each piece is removed at its first occurrence only, then the leading blanks go. "/msg %CHAN% Up
// 3 days" becomes "/msg  Up 3 days", then " Up 3 days", then "Up 3 days". Trailing blanks stay.
QString SysInfoClipboardText(const QString& line) {
    QString s = line;
    for (const QLatin1String piece : {QLatin1String("%CHAN%"), QLatin1String("/msg "), QLatin1String("/describe ")}) {
        const qsizetype at = s.indexOf(piece);
        if (at >= 0) s.remove(at, piece.size());
    }
    qsizetype blanks = 0;
    while (blanks < s.size() && s.at(blanks) == QLatin1Char(' '))
        ++blanks;
    return s.mid(blanks);
}

// A "#" at the very end counts as no channel. "&2 #anime" gives "#anime"; "#" and "anime" both
// give an empty text.
QString SysInfoChannelFromText(const QString& channelText) {
    const qsizetype hash = channelText.indexOf(QLatin1Char('#'));
    if (hash < 0 || hash + 1 >= channelText.size()) return {};
    return channelText.mid(hash);
}

// A channel text that names no channel yields no commands at all; it does not fall back on the
// client's list. Only the first %CHAN% in each command is replaced, 6 being its length. Client
// channels {"anime", "", "#news"} give two commands, for "#anime" and "#news".
QStringList SysInfoIrcCommands(const QString& line, const QString& channelText, const QStringList& clientChannels) {
    QStringList channels;
    if (!channelText.isEmpty()) {
        const QString channel = SysInfoChannelFromText(channelText);
        if (channel.isEmpty()) return {};
        channels << channel;
    } else {
        channels = clientChannels;
    }
    QStringList commands;
    for (QString channel : channels) {
        if (channel.isEmpty()) continue;
        if (!channel.startsWith(QLatin1Char('#'))) channel.prepend(QLatin1Char('#'));
        QString command = line;
        const qsizetype at = command.indexOf(QLatin1String("%CHAN%"));
        if (at >= 0) command.replace(at, 6, channel);
        commands << command;
    }
    return commands;
}

// ---- the plug-in ------------------------------------------------------------------------------

TPlgSysInfo::TPlgSysInfo() {
    // Set before the menu is prepared, since the menu's copy and channel actions reach the plug-in
    // through this pointer when triggered.
    PlgSysInfo = this;
    Timer.setInterval(60000);
    QObject::connect(&Timer, &QTimer::timeout, [this] { RefreshPanel(); });
    Timer.start();
    RefreshPanel();
    prepareMenu();
    PlgSysInfoLoaded = true;
    if (SorvMain && SorvMain->BarSysInfo) SorvMain->BarSysInfo->show();
    SendPluginSignal(SigPluginLoaded, PlugSystemInfo);
}

TPlgSysInfo::~TPlgSysInfo() {
    // The flag drops first, then the panel hides. Timer's connections end when the object, and
    // Timer with it, is destroyed.
    PlgSysInfoLoaded = false;
    if (SorvMain && SorvMain->BarSysInfo) SorvMain->BarSysInfo->hide();
    Timer.stop();
    SendPluginSignal(SigPluginUnloaded, PlugSystemInfo);
}

void TPlgSysInfo::prepareMenu() {
    if (!SorvMain || !SorvMain->IRCMenu_SysInfo) return;
    QMenu* menu = SorvMain->IRCMenu_SysInfo;
    // The fixed items are added only to an empty menu, so loading the plug-in again does not
    // repeat them. The copy action outlives the plug-in, so it looks up PlgSysInfo each time it is
    // triggered.
    if (menu->actions().isEmpty()) {
        QAction* copy = menu->addAction(QStringLiteral("Copy IRC info to Clipboard"));
        QObject::connect(copy, &QAction::triggered, menu, [] {
            if (PlgSysInfo) PlgSysInfo->IRCMenuCopyClipbClick();
        });
        // This disabled caption is the second of the two fixed actions that the channel refresh
        // keeps. Every action after it is replaced.
        menu->addAction(QStringLiteral("   ----  Send System Info to IRC  ----"))->setEnabled(false);
    }
    // Tied to the timer, so the link ends with the plug-in.
    QObject::connect(menu, &QMenu::aboutToShow, &Timer, [this] { IRCRefreshChannelsClick(); });
}

void TPlgSysInfo::PluginEvent(int, int, int, int, const QString&, const QString&, const QString&) {}
void TPlgSysInfo::PluginSignal(int, Plugins) {}

void TPlgSysInfo::RefreshPanel() {
    // Nothing is read without the main window. Each label and bar is tested for null separately.
    if (!SorvMain) return;
    const qint64 diskTotal = GetTotalDiskSize();
    const qint64 diskFree = GetTotalDiskFree();
    const qint64 ramTotal = GetMemoryTotal();
    const qint64 ramFree = GetMemoryFree();
    if (SorvMain->DiskFreeLabel)
        SorvMain->DiskFreeLabel->setText(QStringLiteral("Free: ") + SizeToText(diskFree) + QStringLiteral(" / ") +
                                         SizeToText(diskTotal));
    showBar(SorvMain->DiskUsage, DiskUsageBar(diskTotal, diskFree));
    if (SorvMain->RamFreeLabel)
        SorvMain->RamFreeLabel->setText(QStringLiteral("Free: ") + SizeToText(ramFree) + QStringLiteral(" / ") +
                                        SizeToText(ramTotal));
    showBar(SorvMain->RamUsage, RamUsageBar(ramTotal, ramFree));
}

// Copying needs no IRC client. For sending, the channel text, the command function and, when no
// channel is given, the client's non-blank channels are checked first. That way the facts, which
// include a half-second processor measure, are gathered only when something will be sent.
void TPlgSysInfo::SysInfoToMirc(bool OnlyCopy, const QString& SingleChannel) {
    if (OnlyCopy) {
        QGuiApplication::clipboard()->setText(
            SysInfoClipboardText(SysInfoLine(PlgOpt_SysInfo_IRCString2, GatherSysInfoFacts())));
        return;
    }
    // The channel text is checked before the client is asked or the facts are read.
    if (!SingleChannel.isEmpty() && SysInfoChannelFromText(SingleChannel).isEmpty()) return;
    if (!SysInfoIrc.command) return;
    QStringList clientChannels;
    if (SingleChannel.isEmpty()) {
        if (SysInfoIrc.channels) clientChannels = SysInfoIrc.channels(PlgOpt_SysInfo_IRCDDE);
        clientChannels.removeAll(QString());
        if (clientChannels.isEmpty()) return;
    }
    const QString line = SysInfoLine(PlgOpt_SysInfo_IRCString2, GatherSysInfoFacts());
    for (const QString& command : SysInfoIrcCommands(line, SingleChannel, clientChannels))
        SysInfoIrc.command(PlgOpt_SysInfo_IRCDDE, command);
}

void TPlgSysInfo::IRCMenuCopyClipbClick() { SysInfoToMirc(true, QString()); }

// When the client lists no channels, this is reported and the channel items from the last refresh
// stay. Otherwise every action from the third on is removed and deleted, since removeAction only
// detaches it. Each new item keeps its channel name by value and sends to that single channel
// through PlgSysInfo.
void TPlgSysInfo::IRCRefreshChannelsClick() {
    if (!SorvMain || !SorvMain->IRCMenu_SysInfo || !SysInfoIrc.channels) return;
    QStringList channels = SysInfoIrc.channels(PlgOpt_SysInfo_IRCDDE);
    channels.removeAll(QString());
    if (channels.isEmpty()) {
        DdeSayChannelsUnlisted(PlgOpt_SysInfo_IRCDDE);
        return;
    }
    QMenu* menu = SorvMain->IRCMenu_SysInfo;
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 2; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    for (const QString& channel : channels) {
        // "&" doubled: a channel name carries no menu hot key.
        QAction* item = menu->addAction(QString(channel).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QObject::connect(item, &QAction::triggered, menu, [channel] {
            if (PlgSysInfo) PlgSysInfo->SysInfoToMirc(false, channel);
        });
    }
}
