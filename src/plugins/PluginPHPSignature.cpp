/*
 * Sends what the user watches to a web service at a user-chosen address as form-encoded POST
 * bodies. PluginEvent filters the plug-in events and calls SendShow or SendStop, and both go
 * through post. LastBody remembers the last show body, so a repeat of it is sent as a stop. reply_
 * tracks the request in flight, which post aborts before starting the next one. notStarted_ keeps
 * an address that cannot be used from raising a notice on every episode.
 */
#include "plugins/PluginPHPSignature.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginAnimeList.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/PluginMSNVideo.h"

namespace {

// Both bodies encode the user name the same way.
QByteArray userField(const QString& user) { return URLEncodeLetters(user).toUtf8(); }

void reportNotStarted(QString& lastReported, const QString& why) {
    // One notice per cause: every further episode with the same bad address stays quiet.
    if (why == lastReported) return;
    lastReported = why;
    SendEvent(EvTrayNotify, 0, 1, 2000, QStringLiteral("Error Sending PHP Sig Data"), why, QStringLiteral("btWarning"),
              QStringLiteral("Plug PHP Sig"));
}

} // namespace

// The leading "&" joins the text onto either body: "color=red" becomes "&color=red".
QString PHPSigCustomCode() {
    if (PlgOpt_PHPSignature_PHPSigCustomCode && !PlgOpt_PHPSignature_PHPSigCustomCodeText.isEmpty())
        return QStringLiteral("&") + PlgOpt_PHPSignature_PHPSigCustomCodeText;
    return {};
}

QByteArray PHPSigShowBody(const AnimeEpSet& r, const QString& user, const QString& picUrl, const QString& custom) {
    // The total is "?" either when the entry's count is unknown or when the record lacks full
    // data.
    const QByteArray total = r.UnknownEps || !r.FullData ? QByteArray("?") : QByteArray::number(r.EpTotal);
    // The custom parameters are the user's own form fields, sent as typed.
    return "user=" + userField(user) + "&name=" + URLEncodeAnsi(r.Name.toUtf8()) + "&ep=" + QByteArray::number(r.Ep) +
           "&eptotal=" + total + "&score=" + QByteArray::number(r.Score) + "&picurl=" + URLEncodeAnsi(picUrl.toUtf8()) +
           "&viewers=" + QByteArray::number(r.Viewers) + "&totalplays=" + QByteArray::number(r.TotalPlays) +
           custom.toUtf8();
}

QByteArray PHPSigStopBody(const QString& user, const QString& custom) {
    // An empty name field is what marks a stop; the custom parameters are appended as in a show.
    return "name=&user=" + userField(user) + custom.toUtf8();
}

// ---- the plug-in ------------------------------------------------------------------------------

TPlgPHPSignature::TPlgPHPSignature() {
    PlgPHPSignature = this;
    // The proxy is applied before loading completes, so the first post already uses it.
    ApplyProxyToWebClient(PHPSigSocket);
    PlgPHPSignatureLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugPHPSignature);
}

TPlgPHPSignature::~TPlgPHPSignature() {
    PlgPHPSignatureLoaded = false;
    SendPluginSignal(SigPluginUnloaded, PlugPHPSignature);
}

void TPlgPHPSignature::PluginSignal(int, Plugins) {}

void TPlgPHPSignature::PluginEvent(int ev, int v1, int v2, int, const QString& st1, const QString& st2,
                                   const QString&) {
    // This is handled before the on/off check, so posts made after the plug-in is switched on use
    // the current proxy.
    if (ev == EvProxySettingsChanged) {
        ApplyProxyToWebClient(PHPSigSocket);
        return;
    }
    if (!PlgOpt_PHPSignature_UsePHPSig) return;
    switch (ev) {
    case EvLivePlayGathered:
    case EvFullMediaLoaded: {
        if (!PlayingDataGathered(ev, v1, v2, st1, st2)) return;
        if (!IsPluginLoaded(PlugAnimeList) || !PlgAnimeList) return;
        // PlgNowPlaying is non-null here, because PlayingDataGathered returned true.
        const int id = PlgNowPlaying->NowPlaySet.MyAnimeDB;
        if (PlgOpt_PHPSignature_DisableHentai && PlayingIsHentai(id)) return;
        if (!PlgAnimeList->IsADBidValid(id)) return;
        SendShow(true);
        break;
    }
    case EvNoMedia:
    case EvMediaNotRecognised:
    case EvMediaClosed:
        SendStop();
        break;
    case EvMediaNotInList:
        // Outside the list the show body goes without a cover picture.
        if (PlgOpt_PHPSignature_OnlyListMatches)
            SendStop();
        else
            SendShow(false);
        break;
    default:
        break;
    }
}

void TPlgPHPSignature::SendShow(bool withListData) {
    if (!PlgNowPlaying) return;
    const AnimeEpSet& r = PlgNowPlaying->NowPlaySet;
    QString picture;
    // The picture address is asked for only with list data; otherwise it stays empty in the body.
    if (withListData && PlgAnimeList) picture = PlgAnimeList->AnimeInfobyID_series_imageurl(r.MyAnimeDB, false);
    const QByteArray body = PHPSigShowBody(r, Opt_System_UserBox, picture, PHPSigCustomCode());
    // For example, replaying the same episode gives an identical body and posts a stop. The stop
    // clears LastBody, so the next play posts the show again.
    if (body == LastBody) {
        // The same episode again switches the picture to "stopped".
        SendStop();
        return;
    }
    LastBody = body;
    post(body);
}

void TPlgPHPSignature::SendStop() {
    // Every stop names the user, so the service knows whose picture stops.
    LastBody.clear();
    post(PHPSigStopBody(Opt_System_UserBox, PHPSigCustomCode()));
}

void TPlgPHPSignature::post(const QByteArray& body) {
    // A request still running is closed first (its reply then deletes itself).
    if (reply_) reply_->abort();
    const QUrl url(PlgOpt_PHPSignature_PHPSigURL.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An empty address gets its own notice, before the general validity check.
    if (PlgOpt_PHPSignature_PHPSigURL.trimmed().isEmpty()) {
        reportNotStarted(notStarted_, QStringLiteral("No address is set for the signature service"));
        return;
    }
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        reportNotStarted(notStarted_, QStringLiteral("Not a web address: ") + PlgOpt_PHPSignature_PHPSigURL);
        return;
    }
    // Clearing the cause means a bad address that follows a working one is reported again.
    notStarted_.clear();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
    request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
    QNetworkReply* reply = PHPSigSocket.post(request, body);
    // reply_ is a QPointer, so it turns null once deleteLater has run and the next post skips the
    // abort.
    reply_ = reply;
    // The answer is not read; the reply only has to go once it is done.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
