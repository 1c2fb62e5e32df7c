/*
 * Shows one season's anime as a grid of tiles. The list of seasons is a text index from the
 * maker's host, or, when there is no maker host, a span of dated captions. A season is a maker XML
 * file or a chain of pages from the list service's API. Either way it becomes one tile per anime
 * in SeasonTiles, whose pictures are read from the SeasonData cache or fetched one at a time,
 * after which fillTiles shows and lays out the tiles. Only one reply runs at a time (reply_).
 * loadSerial_ lets any step that waited inside an event or a blocking call see that the load was
 * cancelled or replaced. The continuation then_ runs once when a load ends, whether it succeeded
 * or failed. The plug-in functions at the end create and drop the single window, and reload the
 * season after an anime is added to the list.
 */
#include "ui/XSeasonBrowser.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPixmap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/Dialogs.h"
#include "core/WindowKeys.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "core/LibraryXML2.h"
#include "core/MyResample.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "core/libunit.h"
#include "platform/SyncHttp.h"
#include "platform/SystemTray.h"
#include "platform/TaskbarProgress.h"
#include "platform/WholeFile.h"
#include "ui/TAnimeSeason.h"
#include "ui/main.h"

// The single open window, or null. Unload sets it to null while the widget deletes itself on
// close, so every continuation tests it again before use.
TSeasonBrowser* SeasonBrowser = nullptr;
// Tiles of the loaded season in display order: picture_ indexes it during a load, Relayout places
// tiles by their index, and the filters remove entries from it.
QList<TAnimeSeasons*> SeasonTiles;
// Parser holding the text of the last maker season file. SeasonBrowserLoad creates it, seasonDone
// creates it when missing, and Unload deletes it.
TLibXML2* SeasonXml = nullptr;
// Caption of the last season asked for, set before its fetch starts; the reloads after an added
// anime load it again.
QString CurrentSeason;
// Set by EvAnimeAdded and consumed by the next EvAnimeListParsed, so one add causes exactly one
// reload.
bool SeasonAnimeAdded = false;

namespace {

constexpr int MinimumWidth = 217;
// Each picture download starts this many milliseconds after the previous tile is done, through
// pictureDelay_.
constexpr int PictureDelayMs = 5;
constexpr int JpegQuality = 90;
// How long an added anime may wait for the list to be rebuilt before the wait box goes.
constexpr int AddWaitMs = 60000;
// A cache name is cut to this many characters (file systems allow 255 bytes).
constexpr int MaxPictureNameLength = 100;
// The most pages of one season read from the API.
constexpr int MaxSeasonPages = 100;

// An add request of this window is being dispatched, and whether the list was rebuilt in it.
bool addRequestRunning = false;
// These two are written only by events that arrive while AddSeasonAnime's SendEvent is running;
// AddSeasonAnime reads them after it returns.
bool addedInRequest = false;
bool listParsedInRequest = false;

QString noSlashAtEnd(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

// A failed answer's reason as "host: reason" ("cdn.example: Connection refused", "127.0.0.1:5000:
// HTTP 404 Not Found"); `answered` tells whether an HTTP answer came at all.
bool failed(QNetworkReply* reply, QString& error, bool* answered = nullptr) {
    // A reply with no HTTP answer has no status attribute, which reads as 0 here, so answered is
    // false only for connection-level failures.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answered) *answered = status > 0;
    // Success needs both no network error and exactly status 200; a 204 or a redirect status
    // counts as a failure.
    if (reply->error() == QNetworkReply::NoError && status == 200) return false;
    // The reply is copied into a SyncHttp::Result so that asynchronous failures read the same as
    // those of the blocking client.
    SyncHttp::Result r;
    r.status = status;
    r.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    r.errorString = reply->errorString();
    error = SyncHttp::failureText(reply->url(), r);
    return true;
}

void networkError(const QString& error, const QString& what) {
    SendEvent(EvNetworkError, 0, 1, 0, error, what, QString(), QStringLiteral("SeasonBrowser"));
}

} // namespace

// ---- rules ----------------------------------------------------------------------------------------

QString SeasonLoadEndText(const SeasonPictureFailures& f) {
    // notLoaded 2 with reason "x" and unreadable 1 gives "Idle. 2 pictures could not be loaded
    // (x). 1 picture could not be read."; with no failures it stays "Idle.".
    QString text = QStringLiteral("Idle.");
    if (f.notLoaded > 0)
        text += QStringLiteral(" %1 %2 could not be loaded (%3).")
                    .arg(f.notLoaded)
                    .arg(f.notLoaded == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"), f.reason);
    if (f.unreadable > 0)
        text += QStringLiteral(" %1 %2 could not be read.")
                    .arg(f.unreadable)
                    .arg(f.unreadable == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"));
    return text;
}

QString SeasonPictureProblemText(const QString& title) {
    return QStringLiteral("There is a problem loading the picture for: ") + title +
           QStringLiteral(". Please report it in the bug tracker (click \"Submit Info\").");
}

QString SeasonIndexFailedText(const QString& reason) {
    return QStringLiteral("The list of seasons could not be loaded (") + reason + QStringLiteral(").");
}

QString SeasonFailedText(const QString& reason) {
    // One trailing full stop is dropped so the text does not end in ".)": "Timed out." gives
    // "Error. The season could not be loaded (Timed out).".
    const QString why = reason.endsWith(QLatin1Char('.')) ? reason.chopped(1) : reason;
    return QStringLiteral("Error. The season could not be loaded (") + why + QStringLiteral(").");
}

QStringList ParseSeasonIndex(const QByteArray& body) {
    QStringList names;
    const QString text = decodeText(body);
    // Any of the three line-end forms splits the text. Each non-blank trimmed line is one season
    // name, kept in file order, and the order is what the combo shows.
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        line = line.trimmed();
        if (!line.isEmpty()) names << line;
    }
    return names;
}

SeasonHeader ReadSeasonHeader(TLibXML2& xml) {
    SeasonHeader h;
    xml.SetMainNode(QStringLiteral("SeasonData"));
    // When the SeasonData node does not load, every count stays as SeasonHeader starts it.
    // showSeason hides each legend whose count is empty.
    if (!xml.LoadNode(1)) return h;
    h.TV = xml.GetItem(QStringLiteral("TV"));
    h.OVA = xml.GetItem(QStringLiteral("OVA"));
    h.ContinuingOVA = xml.GetItem(QStringLiteral("Continuing OVA"));
    h.Movie = xml.GetItem(QStringLiteral("Movie"));
    h.Special = xml.GetItem(QStringLiteral("Special"));
    h.Complete = xml.GetItem(QStringLiteral("Complete"));
    h.LastModify = xml.GetItem(QStringLiteral("LastModify"));
    return h;
}

QList<SeasonAData> ReadSeasonAnime(TLibXML2& xml) {
    QList<SeasonAData> list;
    xml.SetMainNode(QStringLiteral("anime"));
    // Nodes are numbered from 1. A node that fails to load is skipped, so the list can be shorter
    // than Nodes.
    for (quint32 i = 1; i <= xml.Nodes; ++i) {
        if (!xml.LoadNode(i)) continue;
        SeasonAData d;
        d.MalID = xml.GetItemInt(QStringLiteral("MalID"));
        d.Title = xml.GetItem(QStringLiteral("Title"));
        d.Synopsis = xml.GetItem(QStringLiteral("Synopsis"));
        d.AType = xml.GetItem(QStringLiteral("AType"));
        d.ImgUrl = xml.GetItem(QStringLiteral("ImgUrl"));
        d.AirDate = xml.GetItem(QStringLiteral("AirDate"));
        d.AirEndDate = xml.GetItem(QStringLiteral("AirEndDate"));
        d.Episodes = xml.GetItem(QStringLiteral("Episodes"));
        d.HasRelated = xml.GetItem(QStringLiteral("HasRelatedAnime"));
        d.Duration = xml.GetItem(QStringLiteral("Duration"));
        d.Genres = xml.GetItem(QStringLiteral("Genres"));
        list << d;
    }
    return list;
}

// Only absolute http or https addresses with a host pass; a relative path or a "file:" address is
// refused, so no request or cache name is made for it.
bool SeasonPictureAddressOk(const QString& url) {
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString SeasonPictureFileName(qint32 malId, const QString& imgUrl) {
    if (!SeasonPictureAddressOk(imgUrl)) return {};
    QString path = imgUrl;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString kept;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) kept += c;
    kept = CleanFileName(kept);
    kept.truncate(MaxPictureNameLength);
    // An empty result means nextPicture neither fetches nor counts anything for that tile.
    if (kept.isEmpty()) return {};
    return QString::number(malId) + QLatin1Char('_') + kept;
}

SeasonGrid SeasonFlowGrid(int tiles, int clientWidth) {
    SeasonGrid g;
    if (tiles <= 0) return g;
    // At least one column, even when the window is narrower than one tile. With room for 3
    // columns, 23 tiles give 23/3 = 7 full rows plus 1 for the remainder, so 8 rows.
    g.columns = qMax(1, clientWidth / SeasonTileWidth);
    g.rows = tiles / g.columns + (tiles % g.columns ? 1 : 0);
    g.width = g.columns * SeasonTileWidth + 5;
    g.height = g.rows * SeasonTileHeight + 5;
    return g;
}

// Case-insensitive substring match on title or genres. An empty filter never reaches this, because
// FilterSeason returns first.
bool SeasonFilterKeeps(const SeasonAData& d, const QString& filter) {
    return d.Title.contains(filter, Qt::CaseInsensitive) || d.Genres.contains(filter, Qt::CaseInsensitive);
}

QUrl SeasonIndexUrl() { return QUrl(ServiceAddresses::makerAddress(ServiceAddresses::SeasonIndexPath)); }

QUrl SeasonFileUrl(const QString& season) {
    // The name is one path segment: "/", "?", "#" and ".." in it cannot reach another address.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(season));
    return QUrl(ServiceAddresses::makerAddress(ServiceAddresses::SeasonDataPath) + encoded + QStringLiteral(".xml"));
}

// The web address without trailing slashes, then "/animelist/", then the percent-encoded user name
// from the settings. It goes as the Referer of every maker and picture request.
QByteArray SeasonReferer() {
    return (noSlashAtEnd(ServiceAddresses::malWebUrl()) + QStringLiteral("/animelist/")).toUtf8() +
           QUrl::toPercentEncoding(Opt_System_UserBox);
}

// ---- seasons from the list service's API ----------------------------------------------------------

namespace {
// ApiSeasonOf picks the season by (month - 1) / 3: January to March give winter, April to June
// spring, July to September summer, October to December fall.
const char* const SeasonNames[4] = {"winter", "spring", "summer", "fall"};
const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "2019-04-06" as "Apr 6, 2019" (the season files' form, whatever the locale), "2019-04" as
// "Apr 2019", "2019" as it stands; "?" when the answer has no date.
QString monthNameDate(const QString& iso) {
    // A year that is not four digits gives "?". A bad month falls back to the year alone, and a
    // bad day to month and year: "2019-02-30" gives "Feb 2019".
    const QStringList parts = iso.split(QLatin1Char('-'));
    bool okYear = false, okMonth = false, okDay = false;
    const int year = parts.value(0).toInt(&okYear);
    if (!okYear || parts.value(0).size() != 4) return QStringLiteral("?");
    if (parts.size() == 1) return QString::number(year);
    const int month = parts.value(1).toInt(&okMonth);
    if (!okMonth || month < 1 || month > 12) return QString::number(year);
    const QString monthName = QLatin1String(MonthNames[month - 1]);
    if (parts.size() == 2) return monthName + QLatin1Char(' ') + QString::number(year);
    const int day = parts.value(2).toInt(&okDay);
    if (!okDay || !QDate(year, month, day).isValid()) return monthName + QLatin1Char(' ') + QString::number(year);
    return QStringLiteral("%1 %2, %3").arg(monthName).arg(day).arg(year);
}

// Joins the trimmed "name" of each object and skips blank ones: [{"name":"Action"},{"name":" "}]
// gives "Action".
QString namesOf(const QJsonArray& items) {
    QStringList names;
    for (const QJsonValue v : items) {
        const QString n = v.toObject().value(QStringLiteral("name")).toString().trimmed();
        if (!n.isEmpty()) names << n;
    }
    return names.join(QStringLiteral(", "));
}

// The service's media type as the season files name it.
QString seasonType(const QString& mediaType) {
    static const QHash<QString, QString> types = {
        {QStringLiteral("tv"), QStringLiteral("TV")},           {QStringLiteral("ova"), QStringLiteral("OVA")},
        {QStringLiteral("movie"), QStringLiteral("Movie")},     {QStringLiteral("special"), QStringLiteral("Special")},
        {QStringLiteral("ona"), QStringLiteral("ONA")},         {QStringLiteral("music"), QStringLiteral("Music")},
        {QStringLiteral("tv_special"), QStringLiteral("TV Special")}};
    // The lookup uses the lowercased type. A type not in the table is kept as the service sent it,
    // except exactly "unknown", which becomes empty: "tv_special" gives "TV Special", "pv" stays
    // "pv".
    return types.value(mediaType.toLower(), mediaType == QLatin1String("unknown") ? QString() : mediaType);
}

QString capitalised(const QString& word) { return word.left(1).toUpper() + word.mid(1); }
} // namespace

ApiSeason ApiSeasonOf(const QDate& day) {
    // 10 May 2024 gives {2024, "spring"}.
    return {day.year(), QLatin1String(SeasonNames[(day.month() - 1) / 3])};
}

// {2024, "fall"} gives "Fall 2024", the form that ApiSeasonFromCaption reads back.
QString ApiSeasonCaption(const ApiSeason& s) { return capitalised(s.name) + QLatin1Char(' ') + QString::number(s.year); }

ApiSeason ApiSeasonFromCaption(const QString& caption) {
    // After whitespace is collapsed there must be exactly two words. The year must be between
    // EarliestApiSeasonYear and 9999, and the season name matches in any case but is returned
    // lowercase. Any other input gives the default ApiSeason, which loadApiSeason refuses by its
    // year test.
    const QStringList words = caption.simplified().split(QLatin1Char(' '));
    if (words.size() != 2) return {};
    bool ok = false;
    const int year = words[1].toInt(&ok);
    if (!ok || year < EarliestApiSeasonYear || year > 9999) return {};
    for (const char* name : SeasonNames)
        if (words[0].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return {year, QLatin1String(name)};
    return {};
}

QStringList ApiSeasonChoices(const QDate& today) {
    // The season after today's: a quarter later.
    const ApiSeason next = ApiSeasonOf(QDate(today.year(), today.month(), 1).addMonths(3));
    int index = 0;
    while (next.name != QLatin1String(SeasonNames[index])) ++index;
    QStringList out;
    // The first year starts at the next season's index; every earlier year starts at 3 and lists
    // fall back to winter. The captions run newest first: Winter 2025, Fall 2024, Summer 2024, and
    // so on down to the earliest year's winter.
    for (int year = next.year; year >= EarliestApiSeasonYear; --year, index = 3)
        for (int i = index; i >= 0; --i) out << ApiSeasonCaption({year, QLatin1String(SeasonNames[i])});
    return out;
}

SeasonAData SeasonDataFromApi(const QJsonObject& node) {
    SeasonAData d;
    // The medium picture is preferred and the large one used when medium is missing. A missing or
    // 0 episode count shows "?".
    d.MalID = node.value(QStringLiteral("id")).toInt();
    d.Title = node.value(QStringLiteral("title")).toString();
    d.Synopsis = node.value(QStringLiteral("synopsis")).toString();
    d.AType = seasonType(node.value(QStringLiteral("media_type")).toString());
    const QJsonObject picture = node.value(QStringLiteral("main_picture")).toObject();
    d.ImgUrl = picture.value(QStringLiteral("medium")).toString();
    if (d.ImgUrl.isEmpty()) d.ImgUrl = picture.value(QStringLiteral("large")).toString();
    d.AirDate = monthNameDate(node.value(QStringLiteral("start_date")).toString());
    d.AirEndDate = monthNameDate(node.value(QStringLiteral("end_date")).toString());
    const int episodes = node.value(QStringLiteral("num_episodes")).toInt();
    d.Episodes = episodes > 0 ? QString::number(episodes) : QStringLiteral("?");
    const int seconds = node.value(QStringLiteral("average_episode_duration")).toInt();
    // 1440 seconds gives "24 min." and 45 gives "45 sec."; 0 or no value leaves Duration empty.
    if (seconds >= 60)
        d.Duration = QStringLiteral("%1 min.").arg(seconds / 60);
    else if (seconds > 0)
        d.Duration = QStringLiteral("%1 sec.").arg(seconds);
    d.Genres = namesOf(node.value(QStringLiteral("genres")).toArray());
    return d;
}

// Only the parts present become lines, joined by newlines. Broadcast "saturday" at "23:30" gives
// "Broadcast: Saturday 23:30 (JST)", a mean of 7.456 gives "Score: 7.46", and 123456 members give
// "Members: 123,456".
QString SeasonDetailsFromApi(const QJsonObject& node) {
    QStringList details;
    const QString studios = namesOf(node.value(QStringLiteral("studios")).toArray());
    if (!studios.isEmpty()) details << QStringLiteral("Studios: ") + studios;
    const QJsonObject broadcast = node.value(QStringLiteral("broadcast")).toObject();
    const QString day = broadcast.value(QStringLiteral("day_of_the_week")).toString();
    if (!day.isEmpty()) {
        const QString time = broadcast.value(QStringLiteral("start_time")).toString();
        details << QStringLiteral("Broadcast: ") + capitalised(day) +
                       (time.isEmpty() ? QString() : QLatin1Char(' ') + time + QStringLiteral(" (JST)"));
    }
    if (node.value(QStringLiteral("mean")).isDouble())
        details << QStringLiteral("Score: ") + QString::number(node.value(QStringLiteral("mean")).toDouble(), 'f', 2);
    if (node.value(QStringLiteral("num_list_users")).isDouble())
        details << QStringLiteral("Members: ") +
                       QLocale(QLocale::English).toString(node.value(QStringLiteral("num_list_users")).toInteger());
    return details.join(QLatin1Char('\n'));
}

// Appends to out, so one list gathers every page. Returns false when the body is not a JSON object
// with a "data" array. Entries without a positive id are skipped. next is left empty on the last
// page, which ends loadApiSeason's loop.
bool ReadApiSeasonPage(const QByteArray& body, QList<ApiSeasonAnime>& out, QString& next) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    if (!doc.isObject() || !data.isArray()) return false;
    for (const QJsonValue item : data.toArray()) {
        const QJsonObject node = item.toObject().value(QStringLiteral("node")).toObject();
        if (node.value(QStringLiteral("id")).toInt() > 0) out.append({SeasonDataFromApi(node), SeasonDetailsFromApi(node)});
    }
    next = doc.object().value(QStringLiteral("paging")).toObject().value(QStringLiteral("next")).toString();
    return true;
}

QString SeasonInfoText(const SeasonHeader& h) {
    const QString complete = SeasonCaption(QStringLiteral("Season Info Complete: "), h.Complete);
    const QString modified = SeasonCaption(QStringLiteral("(Last modified: "), h.LastModify, QStringLiteral(")"));
    // The two parts are joined by a space only when both are present; otherwise the one that is
    // present, or nothing, is shown.
    return complete.isEmpty() || modified.isEmpty() ? complete + modified : complete + QLatin1Char(' ') + modified;
}

// Only TV, OVA, Movie and Special are counted, each as a number even when 0, so those four legends
// show. ContinuingOVA is not set here, and types such as ONA count towards none of them.
SeasonHeader ApiSeasonHeader(const QList<ApiSeasonAnime>& anime) {
    int tv = 0, ova = 0, movie = 0, special = 0;
    for (const ApiSeasonAnime& a : anime) {
        const SeasonAData& d = a.data;
        tv += d.AType == QLatin1String("TV");
        ova += d.AType == QLatin1String("OVA");
        movie += d.AType == QLatin1String("Movie");
        special += d.AType == QLatin1String("Special");
    }
    SeasonHeader h;
    h.TV = QString::number(tv);
    h.OVA = QString::number(ova);
    h.Movie = QString::number(movie);
    h.Special = QString::number(special);
    return h;
}

// ---- the window -----------------------------------------------------------------------------------

TSeasonBrowser::TSeasonBrowser() : QWidget(nullptr) {
    setObjectName(QStringLiteral("SeasonBrowser"));
    // Closing deletes the widget; closeEvent runs SeasonBrowserUnload first, so the globals are
    // already cleared when the destructor runs.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sorvane - Season Browser"));
    resize(995, 684);
    CloseOnEscape(this);
    setMinimumWidth(MinimumWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto* top = new QVBoxLayout(TopPanel);
    auto* row1 = new QHBoxLayout();
    auto* row2 = new QHBoxLayout();
    top->addLayout(row1);
    top->addLayout(row2);
    SeasonsList = new QComboBox(TopPanel);
    SeasonsList->setObjectName(QStringLiteral("SeasonsList"));
    SeasonsList->setMinimumWidth(160);
    ButtonLoadSeason = new QPushButton(QStringLiteral("Load"), TopPanel);
    ButtonLoadSeason->setObjectName(QStringLiteral("ButtonLoadSeason"));
    JvSpeedButton2 = new QPushButton(QStringLiteral("Hide items I have"), TopPanel);
    JvSpeedButton2->setObjectName(QStringLiteral("JvSpeedButton2"));
    FiltersIncludeText = new QLineEdit(TopPanel);
    FiltersIncludeText->setObjectName(QStringLiteral("FiltersIncludeText"));
    FiltersIncludeText->setPlaceholderText(QStringLiteral("Filter"));
    // The leading button loads the chosen season, under the same conditions as Enter; the trailing
    // one only empties the text.
    QAction* loadAction =
        FiltersIncludeText->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QLineEdit::LeadingPosition);
    QAction* clearAction =
        FiltersIncludeText->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    JvSpeedButton1 = new QPushButton(QStringLiteral("Submit Info"), TopPanel);
    JvSpeedButton1->setObjectName(QStringLiteral("JvSpeedButton1"));
    JvSpeedButton1->setToolTip(
        QStringLiteral("Help improve the season information by submitting updates or corrections"));
    for (QWidget* w : std::initializer_list<QWidget*>{SeasonsList, ButtonLoadSeason, JvSpeedButton2, FiltersIncludeText})
        row1->addWidget(w);
    row1->addStretch(1);
    row1->addWidget(JvSpeedButton1);

    // A legend label gets the scheme's bottom colour as its background only when the scheme's top
    // colour is valid; otherwise it keeps the default look.
    auto legend = [this, row2](const char* name, const QString& text, const QString& type) {
        auto* l = new QLabel(text, TopPanel);
        l->setObjectName(QLatin1String(name));
        l->setMargin(3);
        const SeasonScheme s = SeasonSchemeOf(type);
        if (s.top.isValid()) l->setStyleSheet(QStringLiteral("background: %1;").arg(s.bottom.name()));
        row2->addWidget(l);
        return l;
    };
    PanelTV = legend("PanelTV", QStringLiteral("TV [0]"), QStringLiteral("TV"));
    PanelOVA = legend("PanelOVA", QStringLiteral("OVA [0]"), QStringLiteral("OVA"));
    PanelCOVA = legend("PanelCOVA", QStringLiteral("Cont. OVA  [0]"), QStringLiteral("Continuing OVA"));
    PanelMovie = legend("PanelMovie", QStringLiteral("Movie [0]"), QStringLiteral("Movie"));
    // Special starts with no text; showSeason sets it or hides it.
    PanelSpecial = legend("PanelSpecial", QString(), QStringLiteral("Special"));
    AiringPic = new QLabel(QStringLiteral("Currently Airing"), TopPanel);
    AiringPic->setObjectName(QStringLiteral("AiringPic"));
    AiringPic->setMargin(3);
    AiringPic->setStyleSheet(QStringLiteral("background: rgb(0, 128, 0); color: white;"));
    row2->addWidget(AiringPic);
    InfoLabel = new QLabel(TopPanel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    row2->addWidget(InfoLabel, 1);
    outer->addWidget(TopPanel);

    SeasonBox = new QScrollArea(this);
    SeasonBox->setObjectName(QStringLiteral("SeasonBox"));
    // SeasonFlow keeps the size that Relayout gives it, so the scroll area scrolls over the whole
    // grid instead of squeezing it into the view.
    SeasonBox->setWidgetResizable(false);
    SeasonFlow = new QWidget();
    SeasonFlow->setObjectName(QStringLiteral("SeasonFlow"));
    SeasonFlow->resize(0, 0);
    SeasonBox->setWidget(SeasonFlow);
    // The filter on the viewport catches wheel events before the scroll area handles them (see
    // eventFilter).
    SeasonBox->viewport()->installEventFilter(this);
    outer->addWidget(SeasonBox, 1);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    outer->addWidget(ProgressBar);
    SeasonsStatusBar = new QStatusBar(this);
    SeasonsStatusBar->setObjectName(QStringLiteral("SeasonsStatusBar"));
    SeasonsStatusBar->setSizeGripEnabled(false);
    outer->addWidget(SeasonsStatusBar);

    // A child frame over the content, placed by hand at the centre of the window by placeWaitBox,
    // not by a layout.
    PleaseWait = new QFrame(this);
    PleaseWait->setObjectName(QStringLiteral("PleaseWait"));
    PleaseWait->setFrameShape(QFrame::Box);
    PleaseWait->setAutoFillBackground(true);
    auto* wait = new QVBoxLayout(PleaseWait);
    wait->addWidget(new QLabel(QStringLiteral("Please wait..."), PleaseWait), 0, Qt::AlignCenter);
    WaitProgress = new QProgressBar(PleaseWait);
    WaitProgress->setObjectName(QStringLiteral("WaitProgress"));
    WaitProgress->setRange(0, 0); // a marquee bar
    WaitProgress->setTextVisible(false);
    wait->addWidget(WaitProgress);
    PleaseWait->resize(240, 70);
    PleaseWait->hide();

    TopMostWindow1 = new TTopMostWindow(this);

    // Runs the index load 250 ms after SeasonBrowserLoad, and again each time LoadSeasonIndex
    // finds the program busy.
    Timer1.setSingleShot(true);
    Timer1.setInterval(250);
    connect(&Timer1, &QTimer::timeout, this, [this] { LoadSeasonIndex(); });
    // After an add, this ends the wait box if no list rebuild brings a reload within a minute.
    AddWaitTimer.setSingleShot(true);
    AddWaitTimer.setInterval(AddWaitMs);
    connect(&AddWaitTimer, &QTimer::timeout, this, [this] { HideWaitBox(); });
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(250);
    // The saved continuation is moved out and cleared first, because LoadSeason may store a new
    // pending one when the program is still busy.
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        std::function<void()> then = std::move(pendingThen_);
        pendingThen_ = nullptr;
        LoadSeason(pendingSeason_, std::move(then));
    });
    // Delays each picture download; dropRequest stops it, so a cancelled load never starts a
    // fetch.
    pictureDelay_.setSingleShot(true);
    pictureDelay_.setInterval(PictureDelayMs);
    connect(&pictureDelay_, &QTimer::timeout, this, [this] { fetchPicture(); });

    connect(ButtonLoadSeason, &QPushButton::clicked, this, [this] { LoadChosenSeason(); });
    // Enter loads only while "Load" is enabled and the wait box is not holding the panel disabled.
    connect(FiltersIncludeText, &QLineEdit::returnPressed, this, [this] {
        if (ButtonLoadSeason->isEnabled() && TopPanel->isEnabled()) LoadChosenSeason();
    });
    connect(loadAction, &QAction::triggered, this, [this] {
        if (ButtonLoadSeason->isEnabled() && TopPanel->isEnabled()) LoadChosenSeason();
    });
    connect(clearAction, &QAction::triggered, FiltersIncludeText, &QLineEdit::clear);
    connect(JvSpeedButton2, &QPushButton::clicked, this, [this] { HideItemsIHave(); });
    connect(JvSpeedButton1, &QPushButton::clicked, this,
            [] { OpenMakerPage(ServiceAddresses::BugTrackerPath); });

}

void TSeasonBrowser::applyProxies() {
    // Every load takes the proxy settings as they are now (a client with the proxy off is a
    // client without one).
    WebClient.setProxy(QNetworkProxy());
    SslClient.setProxy(QNetworkProxy());
    ApplyProxyToWebClient(WebClient);
    ApplyProxyToSslClient(SslClient);
}

TSeasonBrowser::~TSeasonBrowser() {
    // Bumps the serial and aborts the reply, so no callback of this window runs after it is gone.
    CancelLoad();
    // Freed without being closed: its tiles go with it.
    if (SeasonBrowser == this) {
        SeasonBrowser = nullptr;
        SeasonTiles.clear();
    }
}

void TSeasonBrowser::closeEvent(QCloseEvent* event) {
    // The globals are cleared before the default close handling, which deletes the widget because
    // of WA_DeleteOnClose.
    SeasonBrowserUnload();
    QWidget::closeEvent(event);
}

void TSeasonBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Tiles reflow to the new width, and a visible wait box stays centred.
    Relayout();
    if (PleaseWait->isVisible()) placeWaitBox();
}

bool TSeasonBrowser::eventFilter(QObject* watched, QEvent* event) {
    // A negative vertical delta is a turn towards the user and pages down. The event is always
    // consumed, so the scroll area's own small step never adds to the page step.
    if (watched == SeasonBox->viewport() && event->type() == QEvent::Wheel) {
        // One page per wheel step: towards the user scrolls down.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        if (dy != 0)
            SeasonBox->verticalScrollBar()->triggerAction(dy < 0 ? QAbstractSlider::SliderPageStepAdd
                                                                 : QAbstractSlider::SliderPageStepSub);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- small helpers of a load ------------------------------------------------------------------------

void TSeasonBrowser::status(const QString& text) { SeasonsStatusBar->showMessage(text); }

// The tray icon is saved only once per load, so the icon from before the first busy call is the
// one trayDone brings back.
void TSeasonBrowser::trayBusy(const QString& text) {
    if (!trayIconSaved_ && TrayIcon) {
        trayIcon_ = TrayIcon->icon();
        trayIconSaved_ = true;
    }
    SetTrayStatus(1, text);
}

void TSeasonBrowser::trayDone(const QString& text) {
    // The picture the tray had before the load comes back.
    if (trayIconSaved_ && TrayIcon && !ShuttingDown) TrayIcon->setIcon(trayIcon_);
    trayIconSaved_ = false;
    SetTrayStatus(-1, text);
}

// Does nothing without a taskbar backend, or when the option is off and the call is not forced.
// Setting a value moves the recorded state from 0 to 2 without a call, so a later request for
// state 2 is skipped.
void TSeasonBrowser::taskbarValue(bool force, qint64 done, qint64 total) {
    if (!taskbar_ || !(force || Opt_System_UseW7Taskbar)) return;
    taskbar_->setProgressValue(done, total);
    if (taskbarState_ == 0) taskbarState_ = 2; // a value shows a normal bar
}

void TSeasonBrowser::taskbarState(bool force, int state) {
    // A request for the state already recorded is skipped, so the backend sees only changes.
    if (!taskbar_ || state == taskbarState_ || !(force || Opt_System_UseW7Taskbar)) return;
    taskbar_->setProgressState(state);
    taskbarState_ = state;
}

void TSeasonBrowser::ClearWindowTaskbar(bool force) { taskbarState(force, 0); }

// taskbar_ stays null unless the platform check passes and the backend initialises; every taskbar
// call then does nothing.
void TSeasonBrowser::CreateWindowTaskbar() {
    taskbar_ = nullptr;
    if (!Win7OrLater) return;
    TaskbarBackend* list = TaskbarProgress::backend();
    if (list && list->init()) taskbar_ = list;
}

// Maker, index and picture requests all carry the user's list page as Referer and the shared
// transfer timeout.
QNetworkRequest TSeasonBrowser::makerRequest(const QUrl& url) const {
    QNetworkRequest r(url);
    r.setRawHeader("Referer", SeasonReferer());
    r.setTransferTimeout(SyncHttp::DefaultTransferTimeoutMs);
    return r;
}

void TSeasonBrowser::dropRequest() {
    // Stopping the delay first means a download that was only scheduled never starts.
    pictureDelay_.stop();
    if (QNetworkReply* r = reply_.data()) {
        reply_ = nullptr;
        // Disconnected first: an aborted reply still says it finished.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void TSeasonBrowser::CancelLoad() {
    // A newer serial tells loadApiSeason, seasonFailed and showSeason, which all test it after a
    // wait, to stop. then_ is cleared, so a cancelled load never runs its continuation.
    ++loadSerial_;
    retryTimer_.stop();
    pendingThen_ = nullptr;
    dropRequest();
    then_ = nullptr;
    if (busy_) {
        ProgressBar->hide();
        trayDone(QStringLiteral("Idle"));
        busy_.reset();
    }
}

void TSeasonBrowser::endLoad() {
    // Moved out before the call, because the continuation may start a new load that stores its own
    // then_.
    std::function<void()> then = std::move(then_);
    then_ = nullptr;
    if (then) then();
}

// ---- the index ----------------------------------------------------------------------------------------

void TSeasonBrowser::LoadSeasonIndex() {
    // While a load of this window holds its busy guard, the index is not loaded.
    if (busy_) return;
    // Without the maker's host the seasons come from the list service's API: every season it
    // lists, the current one chosen.
    if (!ServiceAddresses::hasMakerService()) {
        SeasonsList->clear();
        SeasonsList->addItems(ApiSeasonChoices(QDate::currentDate()));
        // The newest entry is the next season; the current one is selected, as findText finds its
        // caption among the choices.
        SeasonsList->setCurrentIndex(SeasonsList->findText(ApiSeasonCaption(ApiSeasonOf(QDate::currentDate()))));
        ButtonLoadSeason->setEnabled(true);
        status(QStringLiteral("Idle."));
        return;
    }
    // Another part of the program is busy (and may be waiting inside a request): try again
    // shortly, so that this load never starts inside another one's busy time.
    if (Busy) {
        Timer1.start();
        return;
    }
    // This window's own guard for the time of the index fetch; indexDone and CancelLoad release
    // it.
    busy_ = std::make_unique<BusyGuard>();
    applyProxies();
    trayBusy(QStringLiteral("Loading Season Index Data"));
    ButtonLoadSeason->setEnabled(false);
    status(QStringLiteral("Retrieving Season List..."));
    QNetworkReply* reply = WebClient.get(makerRequest(SeasonIndexUrl()));
    reply_ = reply;
    // The reply is captured so its handler gets it; dropRequest disconnects it before aborting, so
    // the handler never runs for a cancelled fetch.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { indexDone(reply); });
}

void TSeasonBrowser::indexDone(QNetworkReply* reply) {
    // deleteLater keeps the reply alive for the rest of this call, so its body can still be read
    // below.
    reply->deleteLater();
    reply_ = nullptr;
    QString error;
    if (failed(reply, error)) {
        busy_.reset();
        trayDone(QStringLiteral("Season Index Data Error"));
        // The window says why it offers no season; "Load" stays off, as there is nothing to load.
        status(SeasonIndexFailedText(error));
        networkError(error, QStringLiteral("Network Error Retrieving Season Index."));
        return;
    }
    SeasonsList->clear();
    SeasonsList->addItems(ParseSeasonIndex(reply->readAll()));
    // The first name of the index is chosen when the index is not empty.
    if (SeasonsList->count() > 0) SeasonsList->setCurrentIndex(0);
    ButtonLoadSeason->setEnabled(true);
    status(QStringLiteral("Idle."));
    trayDone(QStringLiteral("Idle"));
    busy_.reset();
}

// ---- a season ------------------------------------------------------------------------------------------

void TSeasonBrowser::LoadChosenSeason() {
    // Runs when the load ends, whether it succeeds or fails: it applies the filter text to the new
    // tiles and gives the panel back.
    LoadSeason(SeasonsList->currentText(), [this] {
        FilterSeason();
        HideWaitBox();
    });
}

void TSeasonBrowser::LoadSeason(const QString& name, std::function<void()> then) {
    // Waits only when another part is busy and this window holds no guard. When this window holds
    // busy_, the new load simply replaces the running one.
    if (Busy && !busy_) {
        // As for the index: the load starts once the program is no longer busy.
        ShowWaitBox();
        pendingSeason_ = name;
        pendingThen_ = std::move(then);
        retryTimer_.start();
        return;
    }
    // A direct call drops any waiting retry, so a retry never runs after a newer request.
    retryTimer_.stop();
    pendingThen_ = nullptr;
    // A load still running gives way to this one (its busy state carries over).
    ++loadSerial_;
    dropRequest();
    then_ = std::move(then);

    ShowWaitBox();
    // Set before the fetch, so a reload after an added anime asks for this season even if this
    // load fails.
    CurrentSeason = name;
    ClearWindowTaskbar(false);
    // An existing guard is kept, not replaced, so the busy time of a replaced load runs on without
    // a gap.
    if (!busy_) busy_ = std::make_unique<BusyGuard>();
    // The previous season's tiles go before the new ones are built, so SeasonTiles only holds this
    // season.
    FreeTiles();
    trayBusy(QStringLiteral("Loading Season Data"));
    status(QStringLiteral("Retrieving Season Info..."));
    applyProxies();
    if (!ServiceAddresses::hasMakerService()) {
        loadApiSeason(name);
        return;
    }
    QNetworkReply* reply = WebClient.get(makerRequest(SeasonFileUrl(name)));
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { seasonDone(reply); });
}

void TSeasonBrowser::seasonDone(QNetworkReply* reply) {
    reply->deleteLater();
    reply_ = nullptr;
    QString error;
    if (failed(reply, error)) {
        seasonFailed(error);
        return;
    }

    // The parser is created here when Unload or an earlier failure has left it null.
    if (!SeasonXml) SeasonXml = new TLibXML2();
    SeasonXml->Data = decodeText(reply->readAll()) + QLatin1Char(' ');
    const SeasonHeader h = ReadSeasonHeader(*SeasonXml);
    InfoLabel->setText(SeasonInfoText(h));
    // The tiles are built from the file; the header gives the legends and the info line.
    showSeason(h, ReadSeasonAnime(*SeasonXml));
}

// told is true when the failure was already reported, and then no network-error event is sent. The
// serial is bumped before the event, because its handlers may close the window or start another
// load; the test after it then stops this method.
void TSeasonBrowser::seasonFailed(const QString& error, bool told) {
    busy_.reset();
    trayDone(QStringLiteral("Season Data Error"));
    QPointer<TSeasonBrowser> self(this);
    const int serial = ++loadSerial_;
    if (!told) networkError(error, QStringLiteral("Network Error Retrieving Season Info."));
    if (!self || SeasonBrowser != self || loadSerial_ != serial) return;
    status(SeasonFailedText(error));
    ClearWindowTaskbar(false);
    // The bar is cleared before state 4 is requested, so the request always differs from the
    // recorded state and reaches the backend.
    taskbarState(false, 4);
    endLoad();
}

void TSeasonBrowser::loadApiSeason(const QString& name) {
    const ApiSeason season = ApiSeasonFromCaption(name);
    // A caption that does not parse fails at once, without any request.
    if (season.year == 0) {
        seasonFailed(QStringLiteral("No such season: ") + name);
        return;
    }
    if (!MALApi) {
        seasonFailed(QStringLiteral("Not signed in to the list service"));
        return;
    }
    QList<ApiSeasonAnime> anime;
    // The first page's address comes from TMALApi::SeasonUrl; every later one is the page's
    // paging.next.
    QString url = TMALApi::SeasonUrl(season.year, season.name);
    QPointer<TSeasonBrowser> self(this);
    const int serial = loadSerial_;
    // A runaway chain of pages ends here: the service lists a few hundred titles a season.
    for (int page = 0; !url.isEmpty(); ++page) {
        // MaxSeasonPages is 100, so at most 100 pages are read: the 101st turn fails the load.
        if (page >= MaxSeasonPages) {
            seasonFailed(QStringLiteral("The season's pages do not end"));
            return;
        }
        MALApi->LastCommand = 50;
        const bool ok = MALApi->Api_GetPage(url);
        // The wait lets other handlers run: the window may be gone or loading another season.
        if (!self || SeasonBrowser != self || loadSerial_ != serial || !busy_) return;
        if (!ok) {
            // An expired sign-in has been told by the sign-in itself: the window says why it has
            // no season, and tells no network error on top.
            seasonFailed(RequestFailureText(), MALApi && MALApi->mAuth->SignInExpired());
            return;
        }
        QString next;
        // The page body is read from the sign-in's last response.
        if (!ReadApiSeasonPage(MALApi->mAuth->Response.Body.toUtf8(), anime, next)) {
            seasonFailed(QStringLiteral("Error in data response"));
            return;
        }
        // An empty next address ends the chain.
        url = next;
    }
    // The API gives no completeness or modified date, so the info line stays empty.
    InfoLabel->clear();
    QList<SeasonAData> data;
    QStringList details;
    // Split into two parallel lists: details[i] belongs to tile i.
    for (const ApiSeasonAnime& a : std::as_const(anime)) {
        data << a.data;
        details << a.details;
    }
    showSeason(ApiSeasonHeader(anime), data, details);
}

void TSeasonBrowser::showSeason(const SeasonHeader& h, const QList<SeasonAData>& anime, const QStringList& details) {
    // A count the season does not give leaves its legend out.
    const struct {
        QLabel* panel;
        const char* caption;
        const QString& count;
    } legends[] = {{PanelTV, "TV [", h.TV},
                   {PanelOVA, "OVA [", h.OVA},
                   {PanelCOVA, "Cont. OVA [", h.ContinuingOVA},
                   {PanelMovie, "Movie [", h.Movie},
                   {PanelSpecial, "Special [", h.Special}};
    for (const auto& l : legends) {
        l.panel->setText(SeasonCaption(QLatin1String(l.caption), l.count, QStringLiteral("]")));
        l.panel->setVisible(!l.count.isEmpty());
    }

    // Tiles are named SeasonItem1, SeasonItem2 and so on. details.value(i) gives an empty text
    // when there are no details, as for maker files.
    for (qsizetype i = 0; i < anime.size(); ++i) {
        auto* tile = new TAnimeSeasons(SeasonFlow);
        tile->setObjectName(QStringLiteral("SeasonItem%1").arg(i + 1));
        tile->SData = anime[i];
        tile->Details = details.value(i);
        // Tiles stay hidden until fillTiles fills and shows them all at once.
        tile->hide();
        SeasonTiles.append(tile);
    }

    // The cache folder must exist before any picture is read or written; when it cannot be made,
    // the load ends with an error and no picture is fetched.
    if (!QDir().mkpath(DataRoot + QStringLiteral("SeasonData"))) {
        QPointer<TSeasonBrowser> self(this);
        // The message box waits for the user, and handlers may run meanwhile; the bumped serial
        // lets the test after it see a window that was closed or is loading again.
        const int serial = ++loadSerial_;
        Dialogs::message(this, QStringLiteral("Error accessing AppData season folder"), QStringLiteral("Sorvane"));
        if (!self || SeasonBrowser != self || loadSerial_ != serial) return;
        busy_.reset();
        trayDone(QStringLiteral("Season Data Folder Error"));
        // The bar is forced full in state 4, even with the taskbar option off.
        taskbarValue(true, 100, 100);
        taskbarState(true, 4);
        endLoad();
        return;
    }

    status(QStringLiteral("Retrieving Data..."));
    // Failure counts and unreachable hosts start empty for each load.
    pictureFailures_ = {};
    hostsDown_.clear();
    // The bar counts tiles, and so does fillTiles.
    ProgressBar->setRange(0, int(SeasonTiles.size()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    picture_ = 0;
    nextPicture();
}

void TSeasonBrowser::nextPicture() {
    const int n = int(SeasonTiles.size());
    // Tiles with nothing to fetch are done here in a row; a download ends in pictureDone.
    while (picture_ < n) {
        TAnimeSeasons* tile = SeasonTiles[picture_];
        taskbarValue(false, picture_ + 1, n);
        status(QStringLiteral("Retrieving Data.. %1/%2").arg(picture_ + 1).arg(n));
        // The cache name is worked out here, during the load, so pictureDone writes the downloaded
        // picture under it.
        tile->SData.Filename = SeasonPictureFileName(tile->SData.MalID, tile->SData.ImgUrl);
        if (!tile->SData.Filename.isEmpty()) {
            QImage cached;
            const QString file = DataRoot + QStringLiteral("SeasonData/") + tile->SData.Filename;
            // A cached file that does not read as a picture is fetched again.
            if (!QFile::exists(file) || !cached.load(file, "JPEG")) {
                // A host that gave no answer in this load is not asked again.
                if (!hostsDown_.contains(QUrl(tile->SData.ImgUrl).host())) {
                    pictureDelay_.start();
                    return;
                }
                // A tile whose host already failed without an answer counts as not loaded, with
                // the first reason recorded in this load.
                pictureFailed(tile, true, pictureFailures_.reason);
                ++picture_;
                ProgressBar->setValue(picture_);
                continue;
            }
            // Cached pictures are shown as they are; they were fitted and bordered when they were
            // saved.
            tile->SeasonPicture->setPixmap(QPixmap::fromImage(cached));
        }
        ++picture_;
        ProgressBar->setValue(picture_);
    }
    fillTiles();
}

void TSeasonBrowser::fetchPicture() {
    // With picture_ out of range, for example after the tiles were freed, nothing is fetched.
    TAnimeSeasons* tile = SeasonTiles.value(picture_);
    if (!tile) return;
    QNetworkRequest request = makerRequest(QUrl(tile->SData.ImgUrl));
    request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
    // Pictures go through SslClient with the client key as User-Agent, unlike maker requests.
    QNetworkReply* reply = SslClient.get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { pictureDone(reply); });
}

void TSeasonBrowser::pictureDone(QNetworkReply* reply) {
    reply->deleteLater();
    reply_ = nullptr;
    // The tile is found again by picture_; if the list no longer holds it, the chain ends here
    // without going on.
    TAnimeSeasons* tile = SeasonTiles.value(picture_);
    if (!tile) return;
    QString error;
    QImage picture;
    bool answered = false;
    const bool fetchFailed = failed(reply, error, &answered);
    // Only JPEG data is decoded, so an answer in another image format counts as unreadable.
    const bool decoded = !fetchFailed && picture.loadFromData(reply->readAll(), "JPEG");
    if (decoded) {
        QImage fitted;
        // The picture is fitted to the tile picture size and given a black border. The bordered
        // picture, not the download, is what goes into the cache.
        if (FitPicture(itJpeg, picture, QImage(), QImage(), fitted, SeasonPictureWidth, SeasonPictureHeight,
                       picture.width(), picture.height(), true)) {
            DrawBitmapBorder(fitted, Qt::black);
            tile->SeasonPicture->setPixmap(QPixmap::fromImage(fitted));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(JpegQuality);
            // A picture that cannot be cached is still shown; it is fetched again next time.
            if (writer.write(fitted))
                WholeFile::write(DataRoot + QStringLiteral("SeasonData/") + tile->SData.Filename, bytes);
        }
    } else {
        // Only a failure with no HTTP answer marks the host as down for this load; a 404 does not,
        // and the next tile on that host is still asked.
        if (fetchFailed && !answered) hostsDown_.insert(reply->url().host());
        // When fetchFailed is false here, the data came but did not decode, which counts as
        // unreadable.
        pictureFailed(tile, fetchFailed, error);
    }
    pictureFinished();
}

void TSeasonBrowser::pictureFailed(TAnimeSeasons* tile, bool fetchFailed, const QString& error) {
    // Told once for the whole load when it ends, never one box per picture.
    tile->ShowPicturePlaceholder(SeasonPictureProblemText(tile->SData.Title));
    if (!fetchFailed) {
        ++pictureFailures_.unreadable;
        return;
    }
    ++pictureFailures_.notLoaded;
    // Only the first reason of a load is kept, and it is the one the end text and the network
    // event give.
    if (pictureFailures_.reason.isEmpty()) pictureFailures_.reason = error;
}

void TSeasonBrowser::pictureFinished() {
    // Advances past the tile just handled and goes on with the loop in nextPicture.
    ++picture_;
    ProgressBar->setValue(picture_);
    nextPicture();
}

void TSeasonBrowser::fillTiles() {
    int done = 0;
    for (TAnimeSeasons* tile : std::as_const(SeasonTiles)) {
        // Without the anime list nothing counts as being in it.
        const bool inList = PlgAnimeList && PlgAnimeList->InUserList(tile->SData.MalID);
        tile->Fill(inList);
        tile->show();
        ProgressBar->setValue(++done);
    }
    ProgressBar->hide();
    Relayout();
    trayDone(QStringLiteral("Idle"));
    busy_.reset();
    // Copied before endLoad, because the continuation may start a new load that clears
    // pictureFailures_.
    const SeasonPictureFailures failures = pictureFailures_;
    status(SeasonLoadEndText(failures));
    ClearWindowTaskbar(false);
    endLoad();
    // One network error for the pictures of the whole load (its handlers may close the window:
    // nothing of it is used afterwards).
    if (failures.notLoaded > 0) networkError(failures.reason, QStringLiteral("Network Error Retrieving Pictures"));
}

// ---- tiles, filter, layout, wait box ---------------------------------------------------------------

void TSeasonBrowser::FreeTiles() {
    for (TAnimeSeasons* tile : std::as_const(SeasonTiles)) {
        // Hidden at once; deleteLater frees each tile later, after the current event is handled.
        tile->hide();
        tile->deleteLater();
    }
    SeasonTiles.clear();
}

void TSeasonBrowser::FilterSeason() {
    const QString filter = FiltersIncludeText->text();
    // An empty filter keeps every tile.
    if (filter.isEmpty()) return;
    // Walking backwards lets removeAt drop a tile without shifting the indices yet to be visited.
    // Removed tiles are freed, so clearing the filter needs a new load.
    for (qsizetype i = SeasonTiles.size() - 1; i >= 0; --i) {
        if (SeasonFilterKeeps(SeasonTiles[i]->SData, filter)) continue;
        SeasonTiles[i]->hide();
        SeasonTiles[i]->deleteLater();
        SeasonTiles.removeAt(i);
    }
    Relayout();
}

// Tiles in the user's list are freed and dropped, in the same backwards walk; only a new load
// brings them back.
void TSeasonBrowser::HideItemsIHave() {
    for (qsizetype i = SeasonTiles.size() - 1; i >= 0; --i) {
        if (!SeasonTiles[i]->InYourList()) continue;
        SeasonTiles[i]->hide();
        SeasonTiles[i]->deleteLater();
        SeasonTiles.removeAt(i);
    }
    Relayout();
}

void TSeasonBrowser::Relayout() {
    if (SeasonTiles.isEmpty()) return;
    // Uses the window's width. Tiles go row by row: with 3 columns, tile 7 lands in column 1 of
    // row 2.
    const SeasonGrid g = SeasonFlowGrid(int(SeasonTiles.size()), width());
    for (int i = 0; i < SeasonTiles.size(); ++i)
        SeasonTiles[i]->move((i % g.columns) * SeasonTileWidth, (i / g.columns) * SeasonTileHeight);
    SeasonFlow->resize(g.width, g.height);
}

void TSeasonBrowser::placeWaitBox() {
    // Centred on the whole window; resizeEvent calls this again while the box is shown.
    PleaseWait->move((width() - PleaseWait->width()) / 2, (height() - PleaseWait->height()) / 2);
}

void TSeasonBrowser::ShowWaitBox() {
    // With the panel disabled, Load, Enter and the reload button cannot start another load while
    // the box shows.
    TopPanel->setEnabled(false);
    placeWaitBox();
    PleaseWait->show();
    PleaseWait->raise();
}

void TSeasonBrowser::HideWaitBox() {
    AddWaitTimer.stop();
    PleaseWait->hide();
    TopPanel->setEnabled(true);
}

// Only starts the timer; an EvAnimeListParsed reload or the timeout then hides the box.
void TSeasonBrowser::WaitForAddedAnime() { AddWaitTimer.start(); }

// ---- the window plug-in ------------------------------------------------------------------------------

void SeasonBrowserLoad() {
    // At most one window: a second call while it exists does nothing.
    if (SeasonBrowser) return;
    SeasonTiles.clear();
    delete SeasonXml;
    SeasonXml = new TLibXML2();
    SeasonAnimeAdded = false;
    SeasonBrowser = new TSeasonBrowser();
    // The new window copies the main window's always-on-top setting.
    if (MainFace.topMost) SeasonBrowser->TopMostWindow1->SetAlwaysOnTop(MainFace.topMost->AlwaysOnTop());
    SeasonBrowser->show();
    SeasonBrowser->CreateWindowTaskbar();
    SeasonBrowserLoaded = 1;
    // The signal's handlers may unload the window again, hence the null test before the timer
    // starts.
    SendPluginSignal(SigPluginLoaded, NPlugSeasonBrowser);
    // The index load starts 250 ms later, once the window is shown.
    if (SeasonBrowser) SeasonBrowser->Timer1.start();
}

void SeasonBrowserUnload() {
    // The unloaded signal goes out only once, so an Unload followed by the closeEvent of the same
    // window sends one signal.
    const bool wasLoaded = SeasonBrowserLoaded == 1;
    SeasonBrowserLoaded = 0;
    // The main window's button, disabled by ShowSeasonBrowser, is enabled again.
    if (SorvMain && SorvMain->ButtonSeasonBrowser) SorvMain->ButtonSeasonBrowser->setEnabled(true);
    if (SeasonBrowser) {
        SeasonBrowser->Timer1.stop();
        SeasonBrowser->AddWaitTimer.stop();
        SeasonBrowser->CancelLoad();
        SeasonBrowser->FreeTiles();
    }
    SeasonTiles.clear();
    delete SeasonXml;
    SeasonXml = nullptr;
    SeasonAnimeAdded = false;
    // The form goes on its own (it closes with delete-on-close); events no longer reach it.
    SeasonBrowser = nullptr;
    if (wasLoaded) SendPluginSignal(SigPluginUnloaded, NPlugSeasonBrowser);
}

void SeasonBrowserPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                              const QString& st3) {
    Q_UNUSED(v1);
    Q_UNUSED(v2);
    Q_UNUSED(v3);
    Q_UNUSED(st1);
    Q_UNUSED(st2);
    Q_UNUSED(st3);
    // Without a window every event is ignored, including those during an add.
    if (!SeasonBrowser) return;
    switch (ev) {
    case EvAnimeAdded:
        // Noted for AddSeasonAnime, which learns this way whether the add happened during its own
        // dispatch.
        if (addRequestRunning) addedInRequest = true;
        SeasonAnimeAdded = true;
        break;
    case EvAnimeListParsed:
        if (addRequestRunning) listParsedInRequest = true;
        // Reloads only after an add, and clears the flag first so a second list rebuild causes no
        // second reload.
        if (SeasonAnimeAdded) {
            SeasonAnimeAdded = false;
            // The continuation tests the global because the window may be gone when the load ends.
            SeasonBrowser->LoadSeason(CurrentSeason, [] {
                if (SeasonBrowser) SeasonBrowser->HideWaitBox();
            });
        }
        break;
    case EvLoggingOff:
        // On log-off the wait box, any load and all tiles are dropped.
        SeasonBrowser->HideWaitBox();
        SeasonBrowser->CancelLoad();
        SeasonBrowser->FreeTiles();
        break;
    case EvSettingsSaved:
        // With the option turned off, the bar is cleared with force, as unforced calls are ignored
        // once the option is off.
        if (!Opt_System_UseW7Taskbar) SeasonBrowser->ClearWindowTaskbar(true);
        break;
    default:
        break;
    }
}

void SeasonBrowserPluginSignal(int ev, Plugins plug) {
    Q_UNUSED(ev);
    Q_UNUSED(plug);
}

void AddSeasonAnime(int id, int status, const QString& title) {
    // Both plug-ins must be loaded, or the add is not requested and no wait box shows.
    if (!IsPluginLoaded(PlugAnimeList) || !IsPluginLoaded(PlugMALUpdates)) {
        Dialogs::message(SeasonBrowser, QStringLiteral("AnimeList and MalUpdates plugins are needed"), QStringLiteral("Sorvane"));
        return;
    }
    if (SeasonBrowser) SeasonBrowser->ShowWaitBox();
    // Sets the flags for the time of the dispatch; the destructor clears addRequestRunning even
    // when the dispatch leaves by an exception.
    struct RequestRunning {
        RequestRunning() {
            addRequestRunning = true;
            addedInRequest = false;
            listParsedInRequest = false;
        }
        ~RequestRunning() { addRequestRunning = false; }
    };
    bool added = false, parsed = false;
    {
        RequestRunning running;
        SendEvent(EvAddAnimeRequest, id, status, 0, title, QString(), QString(), QStringLiteral("SeasonBrowser Add"));
        // Read inside the scope, before the destructor ends the request's time.
        added = addedInRequest;
        parsed = listParsedInRequest;
    }
    // The window may have been closed by a handler during the dispatch.
    if (!SeasonBrowser) return;
    if (!added) {
        // The add failed: no list rebuild follows, so nothing else would end the wait.
        SeasonBrowser->HideWaitBox();
    } else if (parsed) {
        // The list plug-in rebuilt the list before this window heard of the added anime.
        SeasonAnimeAdded = false;
        // The rebuild came before the add was heard, so EvAnimeListParsed did not reload. The
        // reload is done here, and the flag left by EvAnimeAdded is cleared so a later rebuild
        // does not reload again.
        SeasonBrowser->LoadSeason(CurrentSeason, [] {
            if (SeasonBrowser) SeasonBrowser->HideWaitBox();
        });
    } else {
        // Added but not rebuilt yet: a later EvAnimeListParsed reloads, and the timer ends the
        // wait after a minute if none comes.
        SeasonBrowser->WaitForAddedAnime();
    }
}

void ShowSeasonBrowser() {
    if (SeasonBrowser) return;
    // Needs a logged-in user; the button is disabled only once the window is about to open.
    if (!IsLoggedIn()) {
        Dialogs::message(QStringLiteral("You must log in to use this feature."), QStringLiteral("Sorvane"));
        return;
    }
    if (SorvMain && SorvMain->ButtonSeasonBrowser) SorvMain->ButtonSeasonBrowser->setEnabled(false);
    SeasonBrowserLoad();
}
