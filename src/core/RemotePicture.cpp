#include "core/RemotePicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QBuffer>
#include <QUrl>

#include "core/AppCore.h"
#include "core/MyResample.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "platform/SyncHttp.h"
#include "platform/WholeFile.h"

namespace {

constexpr quint32 PanelBorderColor = 8085067; // red 4B, green 5E, blue 7B
constexpr int JpegQuality = 90;

void pictureError(const QString& reason, int step) {
    SendEvent(EvNetworkError, 0, 0, 0, reason, QStringLiteral("Error loading Picture (%1)").arg(step), QString(),
              QStringLiteral("Remote Picture Error"));
}

bool writeJpeg(const QString& file, const QImage& picture, QString& error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(JpegQuality);
    if (!writer.write(picture)) {
        error = writer.errorString();
        return false;
    }
    return WholeFile::write(file, bytes, &error);
}

// Saves a JPEG; a file left read-only by an earlier run is made writable and the save tried once
// more. False (with the reason) when it still cannot be written.
bool saveJpeg(const QString& file, const QImage& picture, QString& error) {
    if (writeJpeg(file, picture, error)) return true;
    if (!ClearReadOnly(file)) return false;
    return writeJpeg(file, picture, error);
}

// The files this call has written; removed again unless the whole set was made.
class WrittenFiles {
public:
    void add(const QString& file) { files_ << file; }
    void keep() { files_.clear(); }
    ~WrittenFiles() {
        for (const QString& f : files_)
            QFile::remove(f);
    }

private:
    QStringList files_;
};

} // namespace

QString RemotePictureName(const QString& Url) {
    const qsizetype slash = Url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    const QString last = Url.mid(slash + 1);
    const qsizetype dot = last.indexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    return last.left(dot);
}

bool LoadRemotePicture(const QString& Folder, const QString& Url, const QString& Id) {
    if (Url.isEmpty()) return false;
    // The files are named after the address: without a name there is nothing to store, so no
    // request is made.
    const QString name = RemotePictureName(Url);
    if (name.isEmpty()) return false;
    // The id becomes part of a file name: only a plain number is accepted.
    if (Id.isEmpty() || !IsNumeric(Id)) return false;

    QByteArray body;
    {
        QNetworkAccessManager client;
        client.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request{QUrl(Url)};
        request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
        request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
        const SyncHttp::Result r = SyncHttp::send(client, request, "GET");
        if (r.error != QNetworkReply::NoError || r.status != 200) {
            pictureError(r.errorString.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : r.errorString, 1);
            return false;
        }
        body = r.body;
    }

    // The extension is whatever follows the address's last dot: "cover.webp?x=1" is no WebP.
    const qsizetype dot = Url.lastIndexOf(QLatin1Char('.'));
    const bool webp = dot >= 0 && Url.mid(dot).compare(QLatin1String(".webp"), Qt::CaseInsensitive) == 0;
    QImage picture;
    {
        QBuffer buffer(&body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, webp ? "webp" : "jpeg");
        reader.setDecideFormatFromContent(false);
        if (!reader.read(&picture) || picture.isNull()) {
            pictureError(reader.errorString(), 2);
            return false;
        }
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);

    QDir().mkpath(Folder);
    const QString base = Folder + Id + QLatin1Char('_') + name;
    WrittenFiles written;
    QString error;
    if (!saveJpeg(base + QStringLiteral(".jpg"), picture, error)) {
        pictureError(error, 3);
        return false;
    }
    written.add(base + QStringLiteral(".jpg"));

    const struct {
        int width, height;
        quint32 border;
        const char* suffix;
        int fitStep;
    } copies[] = {
        {77, 108, PanelBorderColor, "_AP3.jpg", 4},
        {175, 230, 0x000000, "_NP.jpg", 6},
    };
    for (const auto& c : copies) {
        QImage fitted;
        if (!FitPicture(itJpeg, picture, QImage(), QImage(), fitted, c.width, c.height, picture.width(),
                        picture.height(), true)) {
            pictureError(QStringLiteral("Source bitmap too small"), c.fitStep);
            return false;
        }
        DrawBitmapBorder(fitted, fromColorRef(c.border));
        const QString file = base + QLatin1String(c.suffix);
        if (!saveJpeg(file, fitted, error)) {
            pictureError(error, c.fitStep + 1);
            return false;
        }
        written.add(file);
    }
    written.keep();
    return true;
}
