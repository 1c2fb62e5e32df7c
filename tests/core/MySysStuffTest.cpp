// System facts: formatting tables, and readers fed with fixture copies of the kernel's files.
#include <QDir>
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include "core/MySysStuff.h"
#include "platform/SystemInfo.h"
#include "support/TestUtil.h"

// Every value gives days, hours, minutes and seconds, cut rather than rounded: 86399999 ms is 23 h
// 59 min 59.999 s, shown as 59s. A negative value shows as zero.
TEST(SysInfoText, UptimeAlwaysHasAllFourPartsAndDoesNotWrap) {
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, "0d 0h 0m 0s"},
        {999, "0d 0h 0m 0s"},
        {86400000 + 3600000 + 60000 + 1000, "1d 1h 1m 1s"},
        {86399999, "0d 23h 59m 59s"},
        {5000000000LL, "57d 20h 53m 20s"}, // beyond 2^32 ms (49.7 days)
        {-5, "0d 0h 0m 0s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatUptimeText(c.ms), c.text) << c.ms;
}

// Below 1024 the count is exact; above, the value is cut to three significant digits: 11240 bytes
// are 10.976 KB, shown as 10.9, not 11.0.
TEST(SysInfoText, ByteSizes) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {10 * 1024 + 1000, "10.9 KB"},
        {1024 * 1024 - 1, "1023 KB"}, // cut, never "1024 KB"
        {1024 * 1024, "1.00 MB"},
        {3LL * 1024 * 1024 * 1024 / 2, "1.50 GB"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5120 GB"}, // GB is the largest unit
    };
    for (const auto& c : cases) EXPECT_EQ(SizeToText(c.bytes), c.text) << c.bytes;
}

// These answer as a current system would; IsUserAdmin follows the effective user id, HasProc finds
// a function by name in a shared library, and the kernel32 lookup fails here.
TEST(SysInfoText, WindowsOnlyFactsAnswerAsACurrentSystem) {
    EXPECT_GE(GetOSBuildNumber(), 7000u);
    EXPECT_TRUE(HasGetLocaleInfoEx());
    EXPECT_TRUE(IsVistaOrLater());
    EXPECT_FALSE(IsWine());
    EXPECT_EQ(IsUserAdmin(), geteuid() == 0);
    EXPECT_TRUE(GetOSVersionText().endsWith(" [" + GetOSBitsText() + "]"));
    EXPECT_TRUE(HasProc("libc.so.6", "malloc"));
    EXPECT_FALSE(HasProc("libc.so.6", "NoSuchFunction"));
    EXPECT_FALSE(HasProc("kernel32", "GetLocaleInfoEx"));
}

class SysInfoFixture : public ::testing::Test {
protected:
    // Points every SystemInfo reader at files under the temporary folder, none of which exist
    // until a test writes them, and keeps the replaced sources so TearDown can restore them for
    // later tests.
    void SetUp() override {
        SystemInfo::Sources s;
        s.proc = dir.file("proc");
        s.sys = dir.file("sys");
        s.mounts = dir.file("mounts");
        s.pciIds = {dir.file("pci.ids")};
        previous = SystemInfo::setSources(s);
    }
    void TearDown() override { SystemInfo::setSources(previous); }

    TestUtil::TempDir dir;
    SystemInfo::Sources previous;
};

TEST_F(SysInfoFixture, ReadsUptimeMemoryProcessorAndDisplay) {
    dir.write("proc/uptime", "90061.75 170000.00\n");
    dir.write("proc/meminfo", "MemTotal:        8000000 kB\nMemFree:          500000 kB\nMemAvailable:    2000000 kB\n");
    dir.write("proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz\ncpu MHz\t\t: 2999.998\n\n"
              "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz\ncpu MHz\t\t: 3100.000\n");
    dir.write("sys/class/drm/card0/device/vendor", "0x8086\n");
    dir.write("sys/class/drm/card0/device/device", "0x3e98\n");
    dir.write("sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:3E98\n");
    dir.write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");

    // 90061.75 s is 86400 + 3600 + 60 + 1 and a fraction, so 1d 1h 1m 1s.
    EXPECT_EQ(GetUptimeText(), "1d 1h 1m 1s");
    EXPECT_EQ(GetMemoryTotal(), 8000000LL * 1024);
    // Free memory is MemAvailable, not MemFree; used is total minus that, 6000000 of 8000000 kB,
    // which is the 75% load.
    EXPECT_EQ(GetMemoryFree(), 2000000LL * 1024);
    EXPECT_EQ(GetMemoryUsed(), 6000000LL * 1024);
    EXPECT_EQ(GetMemoryLoadText(), "75%");
    // 8192000000 bytes over 2^30 is 7.629, cut to 7.62 GB.
    EXPECT_EQ(GetMemoryTotalText(), "7.62 GB");
    EXPECT_EQ(GetCPUName(), "Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz");
    // Two processor entries in cpuinfo make the count 2.
    EXPECT_EQ(GetProcessorCountText(), "2");
    // Without a device list the name is the driver from uevent with the vendor and device ids from
    // their files, lowercase and without 0x.
    EXPECT_EQ(GetDisplayAdapterName(), "i915 (PCI 8086:3e98)");

    dir.write("pci.ids", "# comment\n10de  NVIDIA Corporation\n\t3e98  not ours\n8086  Intel Corporation\n\t3e92  CoffeeLake-S GT2\n"
                         "\t3e98  CoffeeLake-S GT2 [UHD Graphics 630]\n\t\t1028 0000  subsystem\n8087  Intel Corp.\n");
    // With a device list the device line is looked up only under its own vendor: the same id under
    // an earlier vendor and the subsystem line are skipped, and the result joins vendor and device
    // names.
    EXPECT_EQ(GetDisplayAdapterName(), "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]");

    // The administrator gets the nominal clock, everyone else a measured one.
    dir.write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4700000\n");
    if (geteuid() == 0) {
        // cpuinfo_max_freq holds kHz, so 4700000 reads as 4700 MHz.
        EXPECT_EQ(GetCPUSpeedText(), "4700 MHz");
    }
}

TEST_F(SysInfoFixture, MissingSourcesGiveEmptyAnswers) {
    // With no files at all every reader falls back to zero or an empty text, and the formatted
    // ones keep their layout.
    EXPECT_EQ(GetUptimeText(), "0d 0h 0m 0s");
    EXPECT_EQ(GetMemoryTotal(), 0);
    EXPECT_EQ(GetMemoryLoadText(), "0%");
    EXPECT_EQ(GetMemoryUsedText(), "0 Bytes");
    EXPECT_EQ(GetCPUName(), "");
    EXPECT_EQ(GetProcessorCountText(), "0");
    EXPECT_EQ(GetDisplayAdapterName(), "");
    EXPECT_EQ(GetTotalDiskSize(), 0);
    EXPECT_EQ(GetTotalDiskFree(), 0);
    if (geteuid() == 0) {
        EXPECT_EQ(GetCPUSpeedText(), "");
    }
}

TEST_F(SysInfoFixture, DiskSumsCountEachLocalDeviceOnceAndSkipPseudoAndUnreadyOnes) {
    QDir().mkpath(dir.file("vol a"));
    QDir().mkpath(dir.file("bind"));
    const QString a = dir.file("vol a");
    // Mount tables write a space in a path as \040, so the reader must decode it to reach "vol a".
    const QByteArray escaped = QFile::encodeName(a).replace(" ", "\\040");
    dir.write("mounts", "proc /proc proc rw 0 0\n"
                        "/dev/sdz1 " + escaped + " ext4 rw 0 0\n"
                        "/dev/sdz1 " + QFile::encodeName(dir.file("bind")) + " ext4 rw 0 0\n"
                        "/dev/loop3 " + QFile::encodeName(dir.path()) + " squashfs ro 0 0\n"
                        "tmpfs " + QFile::encodeName(dir.path()) + " tmpfs rw 0 0\n"
                        "/dev/sdz2 /no/such/mount/point ext4 rw 0 0\n");
    struct statvfs st {};
    ASSERT_EQ(statvfs(QFile::encodeName(a).constData(), &st), 0);
    // The sum must equal the size of the one "vol a" mount, so the proc and tmpfs entries, the
    // second mount of sdz1, the loop device and the missing mount point all add nothing.
    EXPECT_EQ(GetTotalDiskSize(), qint64(st.f_blocks) * qint64(st.f_frsize));
    EXPECT_GT(GetTotalDiskFree(), 0);
    EXPECT_LE(GetTotalDiskFree(), GetTotalDiskSize());
    EXPECT_TRUE(IsDriveReady(a));
    EXPECT_FALSE(IsDriveReady("/no/such/mount/point"));
}

#include <QCoreApplication>

#include "support/RecordingUrlOpener.h"

TEST(SysDesktop, ShellOpenHandsFilesAsFileUrlsAndLinksAsTheyAre) {
    TestUtil::TempDir dir;
    dir.write("license.txt", "text");
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    RecordingUrlOpener opener;
    // A relative file name is resolved against the current folder and handed over as a file URL,
    // while a web link goes through unchanged; the opener records what is handed to it.
    ShellOpen("license.txt");
    ShellOpen("https://myanimelist.net/anime/1?referer=sorvane");
    ASSERT_EQ(opener.opened().size(), 2);
    EXPECT_EQ(opener.opened()[0], QUrl::fromLocalFile(dir.file("license.txt")));
    EXPECT_EQ(opener.opened()[1].toString(), "https://myanimelist.net/anime/1?referer=sorvane");
}

TEST(SysDesktop, VersionTextOnlyForTheProgramItself) {
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("2.0.1");
    // Only the program's own path gets a version, the application version padded to four parts;
    // any other file gives an empty text.
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), "2.0.1.0");
    EXPECT_EQ(GetFileVersionText("/bin/sh"), "");
    // The saved version is put back even when an expectation fails, since EXPECT does not stop the
    // test.
    QCoreApplication::setApplicationVersion(saved);
}
