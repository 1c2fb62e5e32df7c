#pragma once
// One torrent fetch for the torrents plug-in: the .torrent file is saved into the program's
// private torrent folder (or the item's magnet link is taken) and handed to the torrent client
// with the target folder, or the saved file is opened with the desktop. Everything runs at
// once, on the main thread; the finished object is then freed by the clean-up thread.
//
// The torrent client is "qbittorrent" in the configured client folder, started with the fixed
// arguments "--save-path=<folder>" and the file or magnet link (an argument list, never a shell
// command line).
#include <QString>

#include <memory>

class QNetworkAccessManager;

// The full path of the file of the download in progress (or of the last one).
extern QString TorrentTempPath;

// The private folder (0700, created on demand) that fetched .torrent files are saved into, with
// a trailing "/"; empty when it cannot be made private.
QString TorrentDownloadFolder();
// A feed title as a file name: no path separators, no "..", no control characters, at most 200
// bytes, and ending in ".torrent".
QString SafeTorrentFileName(const QString& title);
// The client's program file inside the configured client folder: qBittorrent's "qbittorrent".
QString TorrentClientProgram(const QString& clientFolder);
// Why `folder` cannot be the torrent client's folder (a text for the user), or empty when it
// holds the qBittorrent program.
QString TorrentClientFolderProblem(const QString& folder);

class TDownload {
public:
    // Stores the values and decides whether the target folder is used (it must exist).
    TDownload(const QString& URL, const QString& FileName, const QString& StorePath, const QString& Magnet,
              bool UseuTorrentPath);
    ~TDownload();
    TDownload(const TDownload&) = delete;
    TDownload& operator=(const TDownload&) = delete;

    // The whole download and hand-over; the finished object goes to the clean-up thread (the
    // caller keeps no reference).
    static void Start(const QString& URL, const QString& FileName, const QString& StorePath,
                      const QString& Magnet, bool UseuTorrentPath);

    // The fetch (or the magnet link) and the hand-over.
    void GetTorrent(bool MagnetMode);

    QString URLs;
    QString StorePath;
    bool UseuTorrentPath = false;
    QString tfName;
    QString tfMagnet;

private:
    // Only while a file is fetched; a Qt object, so it is freed here on the main thread before the
    // object goes to the clean-up thread.
    std::unique_ptr<QNetworkAccessManager> HttpCli;
};
