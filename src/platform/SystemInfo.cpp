/*
 * Reads machine facts from text files under the configurable roots in `current`, plus statvfs for
 * volume sizes and, on x86, the time-stamp counter. The /proc and uevent text is parsed by
 * splitting lines at the first colon, so every lookup rescans the whole file. Any file that cannot
 * be read yields empty text, so each query falls through to its own "unknown" value instead of
 * failing. setSources swaps the roots for all later calls, and every query rereads its files each
 * time it is called.
 */
#include "SystemInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define SORVANE_HAS_TSC 1
#endif

namespace SystemInfo {

namespace {

// Shared by every query below; it holds the defaults until setSources replaces them.
Sources current;

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives empty bytes, which callers treat as unknown.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// "key<blanks or tabs>: value" lines as in /proc/cpuinfo and /proc/meminfo.
QList<QPair<QByteArray, QByteArray>> keyValues(const QByteArray& text) {
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray& line : text.split('\n')) {
        // Only the first colon splits, so a value that contains colons keeps them.
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

QByteArray firstValue(const QByteArray& text, const QByteArray& key) {
    // Returns the first match only, which in /proc/cpuinfo is the first processor's entry.
    for (const auto& kv : keyValues(text))
        if (kv.first == key) return kv.second;
    return {};
}

// Mount table fields escape blanks and tabs as octal "\040".
QString unescapeMount(const QByteArray& field) {
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        // A backslash needs three more bytes after it: "\040" at i = 0 in a 4-byte field passes
        // because 3 < 4, octal 040 gives byte 32 (a blank), and i skips the three digits.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        // A backslash not followed by three octal digits is copied as it is.
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

QString pciName(const QString& vendor, const QString& device) {
    // The files are tried in order; the first one that lists the vendor decides the answer.
    for (const QString& path : current.pciIds) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString vendorName;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
            // Vendor lines start in column 0 with four lower-case hex digits; device lines start
            // with one tab.
            if (line[0] != '\t') {
                if (!vendorName.isEmpty()) break; // past our vendor's block
                if (line.left(4).toLower() == vendor.toLatin1()) vendorName = QString::fromUtf8(line.mid(4).trimmed());
            } else if (!vendorName.isEmpty() && line[1] != '\t' && line.mid(1, 4).toLower() == device.toLatin1()) {
                return vendorName + QLatin1Char(' ') + QString::fromUtf8(line.mid(5).trimmed());
            }
        }
        // The vendor is known but the device is not, so only the vendor's name is returned.
        if (!vendorName.isEmpty()) return vendorName;
    }
    return {};
}

} // namespace

Sources setSources(const Sources& sources) {
    Sources previous = current;
    current = sources;
    return previous;
}

qint64 uptimeMs() {
    const QByteArray text = readFile(current.proc + QStringLiteral("/uptime"));
    bool ok = false;
    const double seconds = text.split(' ').value(0).toDouble(&ok);
    // The first field is seconds with a fraction: "12345.67" gives 12345670.
    return ok && seconds >= 0 ? qint64(seconds * 1000.0) : -1;
}

Memory memory() {
    Memory m;
    const QByteArray text = readFile(current.proc + QStringLiteral("/meminfo"));
    // Meminfo values look like "16318412 kB": the number is taken and multiplied by 1024 to give
    // bytes.
    auto kib = [&](const QByteArray& key, bool* ok) { return firstValue(text, key).split(' ').value(0).toLongLong(ok) * 1024; };
    bool okTotal = false, okAvail = false;
    m.total = kib("MemTotal", &okTotal);
    m.available = kib("MemAvailable", &okAvail);
    if (!okAvail) m.available = kib("MemFree", &okAvail); // kernels before 3.14
    m.ok = okTotal && okAvail && m.total > 0;
    // Any failed field resets the whole result, so callers see zero sizes whenever ok is false.
    if (!m.ok) m = Memory{};
    return m;
}

QString cpuName() {
    const QByteArray text = readFile(current.proc + QStringLiteral("/cpuinfo"));
    // The keys are tried in order and compared whole, so "cpu" does not match the "cpu MHz" line.
    for (const char* key : {"model name", "Model", "cpu model", "cpu"}) {
        const QByteArray v = firstValue(text, key);
        if (!v.isEmpty()) return QString::fromUtf8(v);
    }
    return {};
}

int processorCount() {
    int n = 0;
    for (const auto& kv : keyValues(readFile(current.proc + QStringLiteral("/cpuinfo"))))
        if (kv.first == "processor") ++n;
    return n;
}

int cpuNominalMHz() {
    bool ok = false;
    // cpufreq gives kHz: 3600000 becomes 3600. Otherwise the first "cpu MHz" value is used, cut to
    // a whole number.
    const qint64 khz = readFile(current.sys + QStringLiteral("/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed().toLongLong(&ok);
    if (ok && khz > 0) return int(khz / 1000);
    const double mhz = firstValue(readFile(current.proc + QStringLiteral("/cpuinfo")), "cpu MHz").toDouble(&ok);
    return ok ? int(mhz) : 0;
}

double measureCpuMHz() {
#ifdef SORVANE_HAS_TSC
    QThread::msleep(10);
    QElapsedTimer clock;
    clock.start();
    const unsigned long long start = __rdtsc();
    // Blocks the caller for about 510 ms in total.
    QThread::msleep(500);
    const unsigned long long end = __rdtsc();
    const qint64 ns = clock.nsecsElapsed();
    // Ticks × 1000 / nanoseconds is ticks per microsecond, which is MHz: 1.5e9 ticks over 5e8 ns
    // gives 3000.
    return ns > 0 ? double(end - start) * 1000.0 / double(ns) : 0.0;
#else
    return cpuNominalMHz();
#endif
}

QString displayAdapterName() {
    const QDir drm(current.sys + QStringLiteral("/class/drm"));
    QStringList cards = drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    // Entries with a dash are a card's connectors, such as "card0-HDMI-A-1", not cards themselves.
    cards.erase(std::remove_if(cards.begin(), cards.end(), [](const QString& c) { return c.contains(QLatin1Char('-')); }), cards.end());
    if (cards.isEmpty()) return {};
    const QString dev = drm.filePath(cards.first()) + QStringLiteral("/device/");
    // sysfs writes ids as "0x" plus hex; the prefix is removed so the ids match pci.ids.
    const QString vendor = QString::fromLatin1(readFile(dev + QStringLiteral("vendor")).trimmed()).remove(QStringLiteral("0x"));
    const QString device = QString::fromLatin1(readFile(dev + QStringLiteral("device")).trimmed()).remove(QStringLiteral("0x"));
    QString name = pciName(vendor.toLower(), device.toLower());
    if (name.isEmpty()) {
        // uevent lines are KEY=VALUE; turning '=' into ':' lets the colon parser find DRIVER.
        const QString driver = QString::fromUtf8(firstValue(readFile(dev + QStringLiteral("uevent")).replace('=', ':'), "DRIVER"));
        name = driver.isEmpty() ? cards.first() : driver;
        // Without a pci.ids name, the result reads like "driver (PCI vvvv:dddd)", or the card
        // directory name when no driver is given.
        if (!vendor.isEmpty()) name += QStringLiteral(" (PCI %1:%2)").arg(vendor, device);
    }
    return name.left(128);
}

bool volumeReady(const QString& root) {
    struct statvfs st {};
    return statvfs(QFile::encodeName(root).constData(), &st) == 0 && st.f_blocks > 0;
}

QList<Volume> localVolumes() {
    QList<Volume> out;
    QSet<QString> seen;
    static const QSet<QByteArray> skipTypes = {"squashfs", "overlay", "tmpfs", "devtmpfs", "ramfs"};
    for (const QByteArray& line : readFile(current.mounts).split('\n')) {
        // A mount line is "device mountpoint type options ..."; simplified collapses the blanks so
        // split gives those fields.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3) continue;
        const QString device = unescapeMount(f[0]);
        if (!device.startsWith(QLatin1String("/dev/")) || device.startsWith(QLatin1String("/dev/loop"))) continue;
        // A device counts once: the first of its mounts whose size can be read is kept, and later
        // mounts of it are skipped.
        if (skipTypes.contains(f[2]) || seen.contains(device)) continue;
        Volume v;
        v.device = device;
        v.root = unescapeMount(f[1]);
        struct statvfs st {};
        // A device is only marked seen after statvfs succeeds, so a later mount of the same device
        // can still be used.
        if (statvfs(QFile::encodeName(v.root).constData(), &st) != 0 || st.f_blocks == 0) continue;
        seen.insert(device);
        v.total = qint64(st.f_blocks) * qint64(st.f_frsize);
        // Both sizes are block counts × f_frsize; free uses f_bavail, the blocks an unprivileged
        // user may still fill, e.g. 1000 × 4096 = 4096000 bytes.
        v.free = qint64(st.f_bavail) * qint64(st.f_frsize);
        out.append(v);
    }
    return out;
}

bool isUserAdmin() { return geteuid() == 0; }

} // namespace SystemInfo
