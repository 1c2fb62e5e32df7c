#pragma once
// What the panels' cover tests share: a loopback server answering "/img/<name>" with a JPEG
// cover, or 404 for the name it withholds, and the program's data folder (where the picture
// cache lives) moved to a fresh temporary folder while the server lives.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include "core/AppCore.h"
#include "support/FakeHttpServer.h"
#include "support/TestUtil.h"

// A cover picture as the list service's picture host sends it.
inline QByteArray JpegCover(const QColor& colour)
{
    QImage img(225, 350, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(img);
    return bytes;
}

class CoverServer {
public:
    explicit CoverServer(const QColor& colour)
        : savedRoot_(DataRoot)
    {
        DataRoot = data_.path() + "/";
        listening_ = web.listen();
        web.route("GET", "/img/{name}", [this, colour](const FakeHttpServer::Request& r) {
            if (!Withheld.isEmpty() && r.param("name") == Withheld)
                return FakeHttpServer::Response::text(404, "no");
            return FakeHttpServer::Response::text(200, JpegCover(colour), "image/jpeg");
        });
    }
    ~CoverServer() { DataRoot = savedRoot_; }
    CoverServer(const CoverServer&) = delete;
    CoverServer& operator=(const CoverServer&) = delete;

    bool listening() const { return listening_; }
    // The address of the picture "<n>.jpg".
    QString url(int n) const { return web.baseUrl() + QString("/img/%1.jpg").arg(n); }

    QString Withheld; // a picture name answered with 404
    FakeHttpServer web;

private:
    TestUtil::TempDir data_;
    QString savedRoot_;
    bool listening_ = false;
};
