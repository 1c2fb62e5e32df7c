/*
 * Puts the playing anime into the chat client's "now playing" line and clears it again, and holds
 * the two checks the other announcing plug-ins share. Plug-in events go to PluginEvent, which
 * filters them and calls SetMSNInfo2. SetMSNInfo2 fills the user's template with MessengerLine,
 * packs it with MessengerPayload and hands the record to CopyDataMessages::send. MsnLastString is
 * the only state between calls: it holds what is shown, so a repeated episode is not sent twice
 * and a stop is sent only while something is shown.
 */
#include "plugins/PluginMSNVideo.h"


#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "platform/CopyDataMessages.h"
#include "playback/PluginNowPlaying.h"

const QString MessengerWindowClass = QStringLiteral("MsnMsgrUIManager");

namespace {

// The record's size in UTF-16 units; MessengerPayload keeps the last unit zero as the terminator.
constexpr int kPayloadUnits = 128;

// The list service's web address without its scheme and trailing "/".
QString webHostAddress() {
    QString s = ServiceAddresses::malWebUrl();
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme >= 0) s.remove(0, scheme + 3);
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString clubAddress() {
    return webHostAddress() + QStringLiteral("/clubs.php?cid=") + QString::number(ServiceAddresses::MakerClubId);
}

// Null while the now-playing plug-in is not loaded, so every caller must check it before reading
// the set.
const AnimeEpSet* playing() { return PlgNowPlaying ? &PlgNowPlaying->NowPlaySet : nullptr; }

} // namespace

QString MessengerLine(const QString& templ, const MessengerLineArgs& a) {
    QString line = templ;
    // A negative score drops the release group from the line.
    line.replace(QLatin1String("%SUBNAME%"), a.score < 0 ? QString() : a.subGroup);
    line.replace(QLatin1String("%ANIME%"), a.anime);
    line.replace(QLatin1String("%EP%"), QString::number(a.ep));
    QString total;
    // With no list id, a total below 1 shows "?" (eptotal -1 gives "?"). With a list id, only the
    // entry's unknown-episodes flag gives "?", so an eptotal of 0 is printed as "0".
    if (a.AnID < 1)
        total = a.eptotal >= 1 ? QString::number(a.eptotal) : QStringLiteral("?");
    else
        total = a.unknownEps ? QStringLiteral("?") : QString::number(a.eptotal);
    line.replace(QLatin1String("%EPTOTAL%"), total);
    line.replace(QLatin1String("%SCORE%"), a.score >= 1 ? QString::number(a.score) : QStringLiteral("?"));
    // A list id of 0 gets the club address with a prefix. A non-zero id with a score of 0 or more
    // gets the anime page. A non-zero id with a negative score gets the bare club address.
    QString url;
    if (a.AnID == 0)
        url = QStringLiteral("\x03" "2") + clubAddress();
    else if (a.score >= 0)
        url = webHostAddress() + QStringLiteral("/anime/") + QString::number(a.AnID);
    else
        url = clubAddress();
    line.replace(QLatin1String("%URL%"), url);
    line.replace(QLatin1String("%SORV%"), QStringLiteral("Sorvane"));
    if (!line.contains(QLatin1String("Sorvane"))) line += QStringLiteral(" ~ Sorvane");
    // For example, a 100-unit line whose unit 91 is a high surrogate is cut to 91 units, so the
    // pair is dropped whole.
    if (line.size() > MessengerLineMax) {
        // A cut through a surrogate pair would leave half a character behind.
        const bool splitsPair = line.at(MessengerLineMax - 1).isHighSurrogate();
        line.truncate(splitsPair ? MessengerLineMax - 1 : MessengerLineMax);
    }
    return line;
}

QByteArray MessengerPayload(bool show, const QString& line) {
    // "\0" in the record's text is the two characters backslash and zero, a separator the
    // client reads; only the terminator is a real zero unit.
    const QString sep = QStringLiteral("\\0");
    // The line is capped again here, so a line that did not come from MessengerLine still fits the
    // record.
    QString text = sep + QStringLiteral("Music") + sep + (show ? QStringLiteral("1") : QStringLiteral("0")) + sep +
                   QStringLiteral("{0}") + sep + line.left(MessengerLineMax) + sep + sep + sep +
                   QStringLiteral("WMContentID");
    // Cutting to 127 units leaves at least the last unit of the zero-filled array as the
    // terminator.
    text.truncate(kPayloadUnits - 1);
    QByteArray out(kPayloadUnits * 2, '\0');
    // The units are written low byte first: "A" (0x0041) becomes the bytes 0x41, 0x00.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        out[2 * i] = char(u & 0xFF);
        out[2 * i + 1] = char(u >> 8);
    }
    return out;
}

// The event must name the playing id, so data that arrives for an episode no longer playing is
// ignored. Which event counts depends on the extended-information setting.
bool PlayingDataGathered(int ev, int v1, int v2, const QString& st1, const QString& st2) {
    const AnimeEpSet* p = playing();
    if (!p) return false;
    if (PlgOpt_NowPlaying_DisableExtendedInfo)
        return ev == EvLivePlayGathered && st1 == QLatin1String("0") && strToIntDef(st2, -1) == p->MyAnimeDB;
    return ev == EvFullMediaLoaded && v1 == 0 && v2 == p->MyAnimeDB;
}

// The live genres are checked first; the list entry's tags are read only when they do not match.
bool PlayingIsHentai(int animeId) {
    const QString hentai = QStringLiteral("hentai");
    if (PlgNowPlaying && InStrNoCase(hentai, PlgNowPlaying->NowPlayLiveInfo.Genres)) return true;
    return PlgAnimeList && InStrNoCase(hentai, PlgAnimeList->AnimeInfobyID_my_tags(animeId));
}

// ---- the plug-in ------------------------------------------------------------------------------

TPlgMSNVideo::TPlgMSNVideo() {
    PlgMSNVideo = this;
    PlgMSNVideoLoaded = true;
    // Loaded while an episode plays: show it at once, as its data event would.
    if (PlgOpt_MSNVideo_MSNInfo && PlgNowPlaying && PlgNowPlaying->NowLivePlayStat >= lpsMediaBasic) {
        const int id = PlgNowPlaying->NowPlaySet.MyAnimeDB;
        if (PlgOpt_NowPlaying_DisableExtendedInfo)
            PluginEvent(EvLivePlayGathered, 0, 0, 0, QStringLiteral("0"), QString::number(id), QString());
        else
            PluginEvent(EvFullMediaLoaded, 0, id, 0, QString(), QString(), QString());
    }
    SendPluginSignal(SigPluginLoaded, PlugMSNVideo);
}

TPlgMSNVideo::~TPlgMSNVideo() {
    PlgMSNVideoLoaded = false;
    // SetMSNInfo2 sends the clearing record only when something is shown.
    if (PlgOpt_MSNVideo_MSNInfo) SetMSNInfo2(QString(), 0, 0, 0, 0, true);
    SendPluginSignal(SigPluginUnloaded, PlugMSNVideo);
}

void TPlgMSNVideo::PluginSignal(int, Plugins) {}

void TPlgMSNVideo::PluginEvent(int ev, int v1, int v2, int, const QString& st1, const QString& st2, const QString&) {
    if (!PlgOpt_MSNVideo_MSNInfo) return;
    const AnimeEpSet* p = playing();
    switch (ev) {
    case EvLivePlayGathered:
    case EvFullMediaLoaded: {
        // Past this check `p` is non-null, because PlayingDataGathered returns false without a
        // playing set.
        if (!PlayingDataGathered(ev, v1, v2, st1, st2)) return;
        if (!IsPluginLoaded(PlugAnimeList) || !PlgAnimeList) return;
        const int id = p->MyAnimeDB;
        if (PlgOpt_MSNVideo_MSNDisableHentai && PlayingIsHentai(id)) return;
        if (!PlgAnimeList->IsADBidValid(id)) return;
        SetMSNInfo2(p->Name, p->Ep, p->EpTotal, p->Score, id, false);
        break;
    }
    case EvNoMedia:
    case EvMediaNotRecognised:
    case EvMediaClosed:
        SetMSNInfo2(QString(), 0, 0, 0, 0, true);
        break;
    case EvLoggingOff:
        // The line is cleared on log-off only while a named episode plays.
        if (p && !p->Name.isEmpty()) SetMSNInfo2(QString(), 0, 0, 0, 0, true);
        break;
    case EvMediaNotInList:
        // Without a list match, the line shows the name with eptotal -1 and id 0. MessengerLine
        // then prints "?" for the total and the score and uses the club address.
        if (PlgOpt_MSNVideo_MSNOnlyMatch)
            SetMSNInfo2(QString(), 0, 0, 0, 0, true);
        else if (p)
            SetMSNInfo2(p->Name, p->Ep, -1, 0, 0, false);
        break;
    default:
        break;
    }
}

void TPlgMSNVideo::SetMSNInfo2(const QString& anime, int ep, int eptotal, int score, int AnID, bool Stop) {
    if (Stop) {
        // A stop with nothing shown sends nothing. Clearing the key lets the same episode be shown
        // again afterwards.
        if (MsnLastString.isEmpty()) return;
        MsnLastString.clear();
        CopyDataMessages::send(MessengerWindowClass, MessengerCopyDataId, MessengerPayload(false, QString()));
        return;
    }
    // The key is the title followed by the episode number, for example "Foo" and 3 give "Foo3"; an
    // empty title is never shown.
    if (anime.isEmpty() || anime + QString::number(ep) == MsnLastString) return;
    MsnLastString = anime + QString::number(ep);
    MessengerLineArgs args;
    args.anime = anime;
    args.ep = ep;
    args.eptotal = eptotal;
    args.score = score;
    args.AnID = AnID;
    if (const AnimeEpSet* p = playing()) args.subGroup = p->SubGroup;
    // The unknown-episodes flag is asked only for a list id of 1 or more, which is the case
    // MessengerLine reads it in.
    args.unknownEps = AnID >= 1 && PlgAnimeList && PlgAnimeList->AnimeInfobyID_data_UnknownEps(AnID);
    CopyDataMessages::send(MessengerWindowClass, MessengerCopyDataId,
                           MessengerPayload(true, MessengerLine(PlgOpt_MSNVideo_MSNCustomString, args)));
}
