#pragma once
// The signature-picture plug-in: tells a web service at the address the user entered what the
// user watches, so that the service can draw it into a signature picture. Each newly played
// episode posts the user, the title, the episode numbers, the score, the cover picture's address
// and the watching statistics; a stop posts the user with an empty title. Requests run in the
// background; their answers are not read.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include "core/PluginsEngine_definitions.h"

class QNetworkReply;
struct AnimeEpSet;

// "user=…&name=…&ep=…&eptotal=…&score=…&picurl=…&viewers=…&totalplays=…" for the playing
// record: the user name keeps only its letters and digits, the title and the picture address are
// percent-encoded; the total is "?" while it is not known. The custom parameters follow.
QByteArray PHPSigShowBody(const AnimeEpSet& r, const QString& user, const QString& picUrl, const QString& custom);
// "name=&user=…", then the custom parameters.
QByteArray PHPSigStopBody(const QString& user, const QString& custom);
// The user's extra parameters ("&" + text) while they are switched on and not empty.
QString PHPSigCustomCode();

class TPlgPHPSignature {
public:
    TPlgPHPSignature();
    ~TPlgPHPSignature();
    TPlgPHPSignature(const TPlgPHPSignature&) = delete;
    TPlgPHPSignature& operator=(const TPlgPHPSignature&) = delete;

    QByteArray LastBody; // the last show body posted; empty after a stop
    QNetworkAccessManager PHPSigSocket;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Posts the playing episode (with the list's cover picture when `withListData`), or, when
    // that repeats the last body exactly, the stop body.
    void SendShow(bool withListData);
    // Posts the stop body.
    void SendStop();

private:
    void post(const QByteArray& body);
    QPointer<QNetworkReply> reply_;
    QString notStarted_; // the cause last reported of a request that could not start
};
