// The system-information plug-in: the usage bars' colour boundaries, the panel and the line
// filled from fixture copies of the kernel's files, and the sending rules of the line (channel
// texts, the client's channels, the product text, the clipboard copy, the send menu).
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <memory>

#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/SystemInfo.h"
#include "plugins/PluginSysInfo.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"
#include "ui/main.h"

namespace {

constexpr qint64 GiB = qint64(1) << 30;
constexpr qint64 MiB = qint64(1) << 20;
// These are the four bar colours, compared with the bar's highlight colour.
const QColor kGreen(0x00, 0xEA, 0x00), kBlue(0x00, 0x80, 0xFF), kOrange(0xFF, 0x80, 0x00), kRed(0xFF, 0x00, 0x00);

// The inputs are sizes in bytes. The expected maximum and position are in whole GiB or MiB,
// together with the expected colour.
struct BarCase {
    qint64 total, free;
    int maximum, position;
    QColor color;
};

TEST(SysInfoBars, DiskColourFollowsTheFreeGiB) {
    // The maximum is the total and the position the used space, both in GiB. Free space above 250
    // is green, 101 to 250 blue, 51 to 100 orange, and 50 or less red. For example, 1000 total
    // with 251 free gives 749 used and green.
    const BarCase cases[] = {
        {500 * GiB, 80 * GiB, 500, 420, kOrange},
        {1000 * GiB, 251 * GiB, 1000, 749, kGreen},
        {1000 * GiB, 250 * GiB, 1000, 750, kBlue},
        {1000 * GiB, 101 * GiB, 1000, 899, kBlue},
        {1000 * GiB, 100 * GiB, 1000, 900, kOrange},
        {1000 * GiB, 51 * GiB, 1000, 949, kOrange},
        {1000 * GiB, 50 * GiB, 1000, 950, kRed},
        {1000 * GiB, 250 * GiB + GiB / 2, 1000, 749, kGreen}, // 250.5 GiB rounds to 251
        {0, 0, 0, 0, kRed},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.free);
        const UsageBar u = DiskUsageBar(c.total, c.free);
        EXPECT_EQ(u.maximum, c.maximum);
        EXPECT_EQ(u.position, c.position);
        EXPECT_EQ(u.color, c.color);
    }
}

TEST(SysInfoBars, MemoryColourFollowsTheAvailableMiB) {
    // Memory works the same way in MiB, with boundaries at 500, 250 and 150: 501 free is green,
    // 500 blue, 250 orange and 150 red.
    const BarCase cases[] = {
        {4096 * MiB, 501 * MiB, 4096, 3595, kGreen},  {4096 * MiB, 500 * MiB, 4096, 3596, kBlue},
        {4096 * MiB, 251 * MiB, 4096, 3845, kBlue},   {4096 * MiB, 250 * MiB, 4096, 3846, kOrange},
        {4096 * MiB, 151 * MiB, 4096, 3945, kOrange}, {4096 * MiB, 150 * MiB, 4096, 3946, kRed},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.free / MiB);
        const UsageBar u = RamUsageBar(c.total, c.free);
        EXPECT_EQ(u.maximum, c.maximum);
        EXPECT_EQ(u.position, c.position);
        EXPECT_EQ(u.color, c.color);
    }
}

// The plug-in on a main window, the system facts read from fixture files, and an IRC client
// stand-in that records the commands it is given.
class SysInfo : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::Sources s;
        s.proc = dir.file("proc");
        s.sys = dir.file("sys");
        s.mounts = dir.file("mounts");
        s.pciIds = {dir.file("pci.ids")};
        // Only the proc mount is listed, so no disk is counted and the disk label shows zero.
        dir.write("mounts", "proc /proc proc rw 0 0\n");
        // 90061 seconds is 86400 + 3600 + 60 + 1, which is the "1d 1h 1m 1s" in expectedText.
        dir.write("proc/uptime", "90061.75 170000.00\n");
        // MemAvailable decides, not MemFree: used is 8000000 − 2000000 = 6000000 kB, which is 75%
        // of the total.
        dir.write("proc/meminfo", "MemTotal:        8000000 kB\nMemFree:          500000 kB\nMemAvailable:    2000000 kB\n");
        // The two processor blocks give x2, and the '|' and '\' in the model name are dropped from
        // the line.
        dir.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Fast|CPU\\X\n\nprocessor\t: 1\nmodel name\t: Fast|CPU\\X\n");
        // setSources returns the sources it replaces, and TearDown puts them back.
        previous = SystemInfo::setSources(s);
        savedLink = SysInfoIrc;
        // The client is asked for its channels under the configured service name.
        SysInfoIrc.channels = [this](const QString& service) {
            EXPECT_EQ(service, PlgOpt_SysInfo_IRCDDE);
            return clientChannels;
        };
        SysInfoIrc.command = [this](const QString&, const QString& c) { sent << c; };
        PlgOpt_SysInfo_IRCString2 = "OS %OS% up %UPTIME% ram %RAMUSED%/%RAMTOTAL% [%RAMLOAD%] cpu %CPUNAME% "
                                    "x%CPUCORES% %SORV%";
    }
    void TearDown() override {
        plugin.reset();
        SysInfoIrc = savedLink;
        SystemInfo::setSources(previous);
    }
    // The line the template gives for the fixture (the version text comes from the running system).
    QString expectedText() const {
        // Sizes are in units of 1024×1024 kB and are cut, not rounded, to two decimals: 6000000 kB
        // gives 5.72 and 8000000 kB gives 7.62, since 7.629 becomes 7.62.
        return "OS " + GetOSVersionText() + " up 1d 1h 1m 1s ram 5.72 GB/7.62 GB [75%] cpu FastCPUX x2 - Sorvane 2";
    }

    CoreHarness core;
    TestUtil::TempDir dir;
    SystemInfo::Sources previous;
    SysInfoIrcLink savedLink;
    QStringList clientChannels;
    QStringList sent;
    std::unique_ptr<TPlgSysInfo> plugin;
};

TEST_F(SysInfo, PanelShowsMemoryAndDisksWhileLoaded) {
    plugin = std::make_unique<TPlgSysInfo>();
    EXPECT_TRUE(PlgSysInfoLoaded);
    EXPECT_FALSE(core.window->BarSysInfo->isHidden());
    // The panel refreshes once a minute.
    EXPECT_EQ(plugin->Timer.interval(), 60000);
    EXPECT_TRUE(plugin->Timer.isActive());
    // The available 2000000 kB is 1.907 in these units and is shown as 1.90.
    EXPECT_EQ(core.window->RamFreeLabel->text(), "Free: 1.90 GB / 7.62 GB");
    // The bar counts MiB: 8000000/1024 = 7812.5 gives 7813, and 6000000/1024 = 5859.375 gives
    // 5859.
    EXPECT_EQ(core.window->RamUsage->maximum(), 7813);
    EXPECT_EQ(core.window->RamUsage->value(), 5859);
    // About 1953 MiB is available, which is above 500, so the bar is green.
    EXPECT_EQ(core.window->RamUsage->palette().color(QPalette::Highlight), kGreen);
    EXPECT_EQ(core.window->DiskFreeLabel->text(), "Free: 0 Bytes / 0 Bytes");

    // The next refresh reads the files again.
    dir.write("proc/meminfo", "MemTotal:        8000000 kB\nMemAvailable:    100000 kB\n");
    plugin->RefreshPanel();
    // 100000 kB is about 98 MiB, which is below 150, so the bar turns red.
    EXPECT_EQ(core.window->RamUsage->palette().color(QPalette::Highlight), kRed);

    plugin.reset();
    EXPECT_TRUE(core.window->BarSysInfo->isHidden());
    EXPECT_FALSE(PlgSysInfoLoaded);
}

TEST_F(SysInfo, LineGoesToEveryChannelOfTheClientWithoutPipesOrBackslashes) {
    plugin = std::make_unique<TPlgSysInfo>();
    // "chat" gets a '#' put in front of it, and the empty name is skipped.
    clientChannels = {"#anime", "chat", ""};
    // With no channel text given, the line goes to the client's channels.
    plugin->SysInfoToMirc(false, {});
    EXPECT_EQ(sent, (QStringList{"/msg #anime " + expectedText(), "/msg #chat " + expectedText()}));

    sent.clear();
    clientChannels.clear();
    plugin->SysInfoToMirc(false, {});
    EXPECT_TRUE(sent.isEmpty()) << "no channel in the client: nothing is sent";
}

TEST_F(SysInfo, ChannelTextKeepsEverythingFromItsFirstHash) {
    plugin = std::make_unique<TPlgSysInfo>();
    const struct {
        const char* text;
        const char* channel; // empty: nothing is sent
    } cases[] = {
        {"&#anime", "#anime"}, {"##anime", "##anime"}, {"a#b#c", "#b#c"}, {"anime", ""}, {"#", ""}, {"x#", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sent.clear();
        // The channel is the text from its first '#' onward. Nothing is sent when the text has no
        // '#' or nothing follows it.
        plugin->SysInfoToMirc(false, c.text);
        if (*c.channel)
            EXPECT_EQ(sent, QStringList{"/msg " + QString(c.channel) + " " + expectedText()});
        else
            EXPECT_TRUE(sent.isEmpty());
    }
}

TEST_F(SysInfo, ProductTextIsAppendedWhenTheTemplateLacksIt) {
    SysInfoFacts f;
    f.cpuName = "C|P\\U";
    // The result starts with "/msg %CHAN% ", and '|' and '\' are removed from the facts. A
    // template without the product text gets it appended after two control characters.
    EXPECT_EQ(SysInfoLine("cpu %CPUNAME%", f), "/msg %CHAN% cpu CPU \x03" "2\x02- Sorvane 2");
    // Product text written literally in the template counts, so nothing is appended.
    EXPECT_EQ(SysInfoLine("cpu %CPUNAME% by - Sorvane 2", f), "/msg %CHAN% cpu CPU by - Sorvane 2");
    // %SORV% gives the product text, and a '|' in the template itself is dropped as well.
    EXPECT_EQ(SysInfoLine("a|b %SORV%", f), "/msg %CHAN% ab - Sorvane 2");
}

TEST_F(SysInfo, CopyPutsTheLineWithoutCommandOrChannelOnTheClipboard) {
    plugin = std::make_unique<TPlgSysInfo>();
    QGuiApplication::clipboard()->setText("before");
    plugin->IRCMenuCopyClipbClick();
    // The clipboard gets the line alone, and nothing goes to the client.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expectedText());
    EXPECT_TRUE(sent.isEmpty());
    // The command, the channel and the spaces after them are all removed.
    EXPECT_EQ(SysInfoClipboardText("/describe %CHAN%   text"), "text");
}

TEST_F(SysInfo, SendMenuListsTheClientsChannelsAfterItsTwoFixedItems) {
    plugin = std::make_unique<TPlgSysInfo>();
    QMenu* menu = core.window->IRCMenu_SysInfo;
    // Before the first opening, the menu holds the copy item and a disabled second item.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Copy IRC info to Clipboard");
    EXPECT_FALSE(menu->actions()[1]->isEnabled());

    clientChannels = {"#a&b", "#c"};
    // Each opening replaces the previous channel items, so after two openings only #c and #d
    // follow the fixed items.
    emit menu->aboutToShow();
    clientChannels = {"#c", "#d"};
    emit menu->aboutToShow();
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    EXPECT_EQ(captions.mid(2), (QStringList{"#c", "#d"}));

    // The fourth action is #d, the second channel.
    menu->actions()[3]->trigger();
    EXPECT_EQ(sent, QStringList{"/msg #d " + expectedText()});

    // A client without channels leaves the menu as it was.
    clientChannels.clear();
    // An empty channel list keeps the #c and #d items from the last opening.
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), 4);
}

} // namespace
