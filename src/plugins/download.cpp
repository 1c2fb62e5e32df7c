/*
 * Fetches one torrent and hands it to the torrent client or the desktop. Start builds a TDownload,
 * decides whether the item's magnet link can be used instead of a fetch, and makes a network
 * client only when a file must be fetched. GetTorrent saves the fetched body into the owner-only
 * folder from TorrentDownloadFolder, under a name from SafeTorrentFileName, and then chooses one
 * of four hand-overs. Each failure is reported as an EvTorrentDownloadFailed event and ends the
 * attempt before any hand-over. The finished object is then passed to the clean-up thread.
 */
#include "plugins/download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/WholeFile.h"
#include "platform/ProgramLauncher.h"
#include "platform/SyncHttp.h"
#include "plugins/ThreadCleaner.h"

// Set at the start of every GetTorrent, even in magnet mode or when the fetch then fails, so it
// can name a file that was never written.
QString TorrentTempPath;

namespace {

const QString kTag = QStringLiteral("TDownload");

// Reports a failed download as an event that carries the link and the reason; every caller returns
// right after it.
void failed(const QString& link, const QString& reason) {
    SendEvent(EvTorrentDownloadFailed, 0, 0, 0, link, reason, {}, kTag);
}

QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// Built under the per-user cache location; empty when that location is unknown or the folder
// cannot be created.
QString TorrentDownloadFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) return {};
    const QString folder = base + QStringLiteral("/sorvane2/torrents");
    if (!QDir().mkpath(folder)) return {};
    const QByteArray path = QFile::encodeName(folder);
    // lstat does not follow links, so a symbolic link at the path fails S_ISDIR and is refused;
    // the owner must also be the effective user.
    struct stat st {};
    // The folder must be a real folder of ours; it is then made owner-only.
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
    // chmod runs only when the permission bits differ, so a 0755 folder becomes 0700; if chmod
    // fails the result is empty, just as when the folder cannot be made.
    if ((st.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0) return {};
    return folder + QLatin1Char('/');
}

QString SafeTorrentFileName(const QString& title) {
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        // C0 controls, DEL, C1 controls and both slashes become '_', so "a/b\tc" gives "a_b_c".
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QLatin1Char('/') ||
            c == QLatin1Char('\\'))
            name += QLatin1Char('_');
        else
            name += c;
    }
    // One pass is not enough: "..." becomes ".." after one replace and "." after the second.
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    const QString ext = QStringLiteral(".torrent");
    // Any existing extension is removed in any case so that it is added back exactly once:
    // "Show.TORRENT" gives "Show.torrent".
    if (name.endsWith(ext, Qt::CaseInsensitive)) name.chop(ext.size());
    name = name.trimmed();
    // Leading dots and dashes are stripped one at a time, so "-.x" gives "x.torrent".
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    // File names are limited in bytes; cut whole characters.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    // Applies when nothing is left, e.g. the title "..." shrinks to "." and loses that dot, giving
    // "download.torrent".
    if (name.isEmpty()) name = QStringLiteral("download");
    return name + ext;
}

QString TorrentClientProgram(const QString& clientFolder) {
    return AddBackslash(clientFolder) + QStringLiteral("qbittorrent");
}

// The checks run in order (folder exists, program present, program executable), and only the first
// one that fails is reported.
QString TorrentClientFolderProblem(const QString& folder) {
    const QString program = TorrentClientProgram(folder);
    const QString where = QDir::toNativeSeparators(RemoveBackslash(folder));
    if (!QFileInfo(folder).isDir()) return QStringLiteral("The folder %1 does not exist.").arg(where);
    if (!QFileInfo::exists(program))
        return QStringLiteral("%1 does not hold qBittorrent (no program \"qbittorrent\" in it). Downloads are handed "
                              "to qBittorrent: pick the folder of its program, usually /usr/bin.")
            .arg(where);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("%1 cannot be run: it is not an executable program.").arg(QDir::toNativeSeparators(program));
    return {};
}

// The target folder is kept without a trailing separator; if it is empty or is not an existing
// folder, the target folder is dropped and the hand-over falls back to the choices that need no
// folder.
TDownload::TDownload(const QString& URL, const QString& FileName, const QString& StorePath_,
                     const QString& Magnet, bool UseuTorrentPath_)
    : URLs(URL), StorePath(StorePath_), UseuTorrentPath(UseuTorrentPath_), tfName(FileName),
      tfMagnet(Magnet) {
    if (UseuTorrentPath && !StorePath.isEmpty()) StorePath = RemoveBackslash(StorePath);
    if (UseuTorrentPath && !QFileInfo(StorePath).isDir()) UseuTorrentPath = false;
}

TDownload::~TDownload() = default;

void TDownload::Start(const QString& URL, const QString& FileName, const QString& StorePath,
                      const QString& Magnet, bool UseuTorrentPath) {
    auto d = std::make_unique<TDownload>(URL, FileName, StorePath, Magnet, UseuTorrentPath);
    // Magnet mode needs the client option set, a client folder and a magnet link; in that mode
    // nothing is fetched, so no network client is made.
    const bool magnetMode =
        PlgOpt_Torrents_uTorrentSet && !PlgOpt_Torrents_uTorrentPath.isEmpty() && !d->tfMagnet.isEmpty();
    if (!magnetMode) {
        d->HttpCli = std::make_unique<QNetworkAccessManager>();
        ApplyProxyToWebClient(*d->HttpCli);
    }
    d->GetTorrent(magnetMode);
    d->HttpCli.reset(); // a Qt object: freed on this thread
    // From here the clean-up thread owns the object; Start keeps no pointer to it.
    CleanupPush(std::move(d));
}

void TDownload::GetTorrent(bool MagnetMode) {
    const QString folder = TorrentDownloadFolder();
    const QString fileName = SafeTorrentFileName(tfName);
    TorrentTempPath = folder + fileName;
    // Magnet mode skips the folder check and the fetch and goes straight to the hand-over.
    if (!MagnetMode) {
        if (folder.isEmpty()) {
            failed(URLs, QStringLiteral("The torrent folder cannot be made private"));
            return;
        }
        // Only web links are fetched: a feed's link must not make the program read local files.
        const QUrl url(URLs);
        const QString scheme = url.scheme().toLower();
        // An invalid URL and any scheme other than http or https are refused, e.g. a file: link.
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            failed(URLs, QStringLiteral("Not a web link"));
            return;
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
        const SyncHttp::Result r = SyncHttp::send(*HttpCli, request, "GET");
        // Any status outside 2xx fails. The transport's error text is preferred; otherwise the
        // reason is built from status and phrase, e.g. "HTTP 404 Not Found".
        if (r.status < 200 || r.status > 299) {
            QString reason = r.errorString;
            if (reason.isEmpty()) reason = QStringLiteral("HTTP %1 %2").arg(r.status).arg(r.reason);
            failed(URLs, reason);
            return;
        }
        // Written whole or not at all: a failure leaves no partial file behind.
        QString error;
        if (!WholeFile::write(TorrentTempPath, r.body, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            failed(URLs, error);
            return;
        }
    }

    // Kinds: 1 is a magnet link with the target folder, 2 is the saved file with the target
    // folder, 3 is a magnet link alone, and 4 opens the saved file with the desktop. Magnet mode
    // requires the client option, so kind 4 is only reached after a fetch, when the file exists. A
    // fetched file without the target folder also goes to kind 4, not to the client.
    const QString saved = TorrentTempPath;
    const QString clientFolder = PlgOpt_Torrents_uTorrentPath;
    int kind;
    QString program;
    QStringList args;
    QString workFolder = clientFolder;
    if (PlgOpt_Torrents_uTorrentSet && UseuTorrentPath) {
        kind = MagnetMode ? 1 : 2;
        program = TorrentClientProgram(clientFolder);
        args = {QStringLiteral("--save-path=") + StorePath, MagnetMode ? tfMagnet : saved};
    } else if (MagnetMode && PlgOpt_Torrents_uTorrentSet) {
        kind = 3;
        program = TorrentClientProgram(clientFolder);
        args = {tfMagnet};
    } else {
        kind = 4;
        // For the desktop hand-over, the private folder is reported as the working folder.
        workFolder = folder;
    }
    // params only builds the logged text, such as Params(3)="<link>" ### uPath = <client folder>;
    // the launch itself uses the unquoted argument list.
    QString params;
    if (kind == 4)
        params = fileName;
    else if (kind == 3)
        params = quoted(tfMagnet);
    else
        params = QStringLiteral("--save-path=") + quoted(StorePath) + QLatin1Char(' ') + quoted(args[1]);
    SendEvent(EvTorrentHandedOff, 0, 0, 0,
              QStringLiteral("Params(%1)=").arg(kind) + params + QStringLiteral(" ### uPath = ") + workFolder,
              {}, {}, kTag);
    // The client is started with an argument list in the client folder; no shell sees the link or
    // the path.
    if (kind == 4)
        ShellOpen(saved);
    else
        ProgramLauncher::start(program, args, workFolder);
}
