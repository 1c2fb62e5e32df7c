#pragma once
// The system-information plug-in: a small panel of the main window with disk and memory use,
// refreshed every minute, and a one-line description of the computer (operating system,
// up-time, memory, disks, video card and resolution, processor) sent to the channels of the
// IRC client or copied to the clipboard.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "core/PluginsEngine_definitions.h"

// How the line reaches the IRC client named by a service name: the channels it has joined, and
// one command for it to run. Joined when the program starts; unset, the client counts as not
// running (no channels, nothing sent).
struct SysInfoIrcLink {
    std::function<QStringList(const QString& service)> channels;
    std::function<void(const QString& service, const QString& command)> command;
};
extern SysInfoIrcLink SysInfoIrc;

// A usage bar of the panel: its range, its position and its colour.
struct UsageBar {
    int maximum = 0;
    int position = 0;
    QColor color;
};
// The disk bar in GiB: used of total, coloured by the free space (above 250 GiB green, above
// 100 blue, above 50 orange, else red).
UsageBar DiskUsageBar(qint64 totalBytes, qint64 freeBytes);
// The memory bar in MiB: used of total, coloured by the available memory (above 500 MiB green,
// above 250 blue, above 150 orange, else red).
UsageBar RamUsageBar(qint64 totalBytes, qint64 availableBytes);

// The facts the line tells, as texts.
struct SysInfoFacts {
    QString os, uptime, ramUsed, ramTotal, ramLoad, diskFree, diskTotal, cpuName, cpuSpeed, cpuCores,
        videoCard, videoRes;
};
// Reads them from the system (the processor's clock is measured, which takes half a second).
SysInfoFacts GatherSysInfoFacts();

// The product text the line ends with.
extern const QString SysInfoProductText; // "- Sorvane 2"
// "/msg %CHAN% " and the template with its tokens filled, the product text appended when the
// template does not name it, every "|" and backslash deleted.
QString SysInfoLine(const QString& templ, const SysInfoFacts& facts);
// The line as the clipboard gets it: without the command and the channel.
QString SysInfoClipboardText(const QString& line);
// The channel a channel text names: everything from its first "#" (a menu caption may carry a
// hot-key marker before it); empty when there is no "#" or nothing follows it.
QString SysInfoChannelFromText(const QString& channelText);
// The commands that send the line: to the channel of `channelText` when it is given, else to
// each of the client's channels ("#" put in front where missing), in order.
QStringList SysInfoIrcCommands(const QString& line, const QString& channelText, const QStringList& clientChannels);

class TPlgSysInfo {
public:
    TPlgSysInfo();
    ~TPlgSysInfo();
    TPlgSysInfo(const TPlgSysInfo&) = delete;
    TPlgSysInfo& operator=(const TPlgSysInfo&) = delete;

    QTimer Timer; // refreshes the panel every minute

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Builds the line and sends it (to SingleChannel, or to every channel of the IRC client when
    // that is empty), or copies it (OnlyCopy).
    void SysInfoToMirc(bool OnlyCopy, const QString& SingleChannel);
    void IRCMenuCopyClipbClick();
    // Fills the send menu with the IRC client's channels (when it has any).
    void IRCRefreshChannelsClick();
    // Shows the disk and memory use in the panel.
    void RefreshPanel();

private:
    // The send menu's two fixed items, and its channel refresh when it pops up.
    void prepareMenu();
};
