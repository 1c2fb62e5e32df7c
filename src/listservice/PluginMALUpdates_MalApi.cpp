#include "listservice/PluginMALUpdates_MalApi.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include "core/AppCore.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/MALApi.Helpers.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "listservice/TAnimeObject.h"
#include "platform/SyncHttp.h"
#include "platform/SystemTray.h"
#include "ui/SettingsTexts.h"

void InitAnimeUpdateType(AnimeUpdateType& r) { r = AnimeUpdateType{}; }

void InitMangaUpdateType(MangaUpdateType& r) { r = MangaUpdateType{}; }

namespace {

// The user's fields both lists keep alike (the dates the service holds none of as its empty date).
template <class User, class E>
User commonUserPart(const E& e) {
    User u;
    u.status = e.my_status;
    u.score = e.my_score;
    u.start_date = e.my_start_date.isValid() ? e.my_start_date : MALNoDate;
    u.finish_date = e.my_finish_date.isValid() ? e.my_finish_date : MALNoDate;
    u.priority = e.extra_priority;
    u.tags = e.my_tags;
    u.comments = e.extra_comments;
    return u;
}

} // namespace

RAnimeUserEntry AnimeUserPartOf(const TAnime& a) {
    auto u = commonUserPart<RAnimeUserEntry>(a);
    u.num_watched_episodes = a.my_watched_episodes;
    u.is_rewatching = a.my_rewatching;
    u.num_times_rewatched = a.extra_TimesRewatched;
    u.rewatch_value = a.extra_RewatchVal;
    return u;
}

RMangaUserEntry MangaUserPartOf(const TManga& m) {
    auto u = commonUserPart<RMangaUserEntry>(m);
    u.num_volumes_read = m.my_read_volumes;
    u.num_chapters_read = m.my_read_chapters;
    u.is_rereading = m.my_rereading;
    u.num_times_reread = m.extra_TimesRead;
    u.reread_value = m.extra_Reread_value;
    return u;
}

namespace {

bool changes(const QString& field) { return field != UpdateUnchanged; }

// A number field: unchanged, or a decimal integer (an optional sign, then digits only).
bool applyNumber(const QString& field, qint32& target) {
    if (!changes(field))
        return true;
    const QString t = field.trimmed();
    const bool digits = IsNumeric(t.startsWith(QLatin1Char('-')) ? QStringView(t).mid(1) : QStringView(t));
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!digits || !ok)
        return false;
    target = v;
    return true;
}

void applyFlag(const QString& field, bool& target) {
    if (!changes(field))
        return;
    const QString t = field.trimmed();
    if (t == QLatin1String("1") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        target = true;
    else if (t == QLatin1String("0") || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        target = false;
}

void applyDate(const QString& field, QDate& target) {
    if (changes(field))
        target = ParseMALDate(field.trimmed());
}

void applyText(const QString& field, QString& target) {
    if (changes(field))
        target = field;
}

// A number field of a record and the member of a user part it sets.
struct NumberField {
    const QString& field;
    qint32& target;
};

// Applies a record to either side's user part: the status, the score, the side's counts, the
// priority and the side's repeat numbers, in that order (false at the first number that is none),
// then the side's repeat flag and the dates and texts both sides hold alike.
template <class UserPart>
bool applyRecord(UserPart& u, const ListUpdateType& r, std::initializer_list<NumberField> counts,
                 std::initializer_list<NumberField> repeats, const QString& repeating, bool& isRepeating) {
    const auto numbers = [](std::initializer_list<NumberField> list) {
        for (const NumberField& n : list)
            if (!applyNumber(n.field, n.target))
                return false;
        return true;
    };
    if (!numbers({{r.Status, u.status}, {r.Score, u.score}}) || !numbers(counts) || !applyNumber(r.Priority, u.priority) ||
        !numbers(repeats))
        return false;
    applyFlag(repeating, isRepeating);
    applyDate(r.DateStart, u.start_date);
    applyDate(r.DateFinish, u.finish_date);
    applyText(r.Tags, u.tags);
    applyText(r.Comments, u.comments);
    return true;
}

// The tray picture and taskbar progress of one call to the service, restored on every way out of
// it (an exception of the client included).
class ServiceCallUi {
public:
    ServiceCallUi(const QString& hint, QString doneHint) : tray_(3, hint, std::move(doneHint)) {
        SetTaskbarProgressState(1);
    }
    ~ServiceCallUi() { ClearTaskbarProgress(false); }
    ServiceCallUi(const ServiceCallUi&) = delete;
    ServiceCallUi& operator=(const ServiceCallUi&) = delete;

private:
    TrayStatusGuard tray_;
};

bool liveAnime(int id, TAnime& a) { return PlgAnimeListLoaded && PlgAnimeList && PlgAnimeList->FillTAnime(a, id); }

bool liveManga(int id, TManga& m) { return PlgMangaListLoaded && PlgMangaList && PlgMangaList->FillTManga(m, id); }

// The list-status members a record names (those not "#####").
unsigned fieldsOf(const ListUpdateType& r, const QString& count1, const QString& count2, const QString& repeating) {
    unsigned f = 0;
    const auto add = [&f](const QString& field, unsigned bit) {
        if (changes(field))
            f |= bit;
    };
    add(r.Status, TMALApi::ufStatus);
    add(r.Score, TMALApi::ufScore);
    add(r.DateStart, TMALApi::ufStartDate);
    add(r.DateFinish, TMALApi::ufFinishDate);
    add(repeating, TMALApi::ufRepeating);
    add(count1, TMALApi::ufEpisodes | TMALApi::ufChapters);
    add(count2, TMALApi::ufVolumes);
    return f;
}

// Sends one change of an entry: a deletion (action 2), or the entry's user part as the live list
// holds it with the record applied. An add, or a change of an entry the live list does not hold
// (one the list settings hide), sends only the members the record names: the program does not
// know the service's values of the others, and defaults would overwrite them.
template <class ApiEntry, class Live, class Record, class UserPartOf, class Apply>
bool sendEntry(int Action, const Record& r, unsigned recordFields, bool (TMALApi::*remove)(const QString&),
               bool (*live)(int, Live&), UserPartOf userPartOf, Apply apply,
               bool (TMALApi::*update)(const ApiEntry&, unsigned)) {
    if (Action == 2)
        return (MALApi->*remove)(r.MalID.trimmed());
    ApiEntry e;
    e.id = r.MalID.trimmed();
    Live entry;
    const bool known = live(e.id.toInt(), entry);
    if (known)
        e.User = userPartOf(entry);
    if (!apply(e.User, r))
        return false;
    return (MALApi->*update)(e, known && Action != 1 ? unsigned(TMALApi::ufAll) : recordFields);
}

bool sendAnime(int Action, const AnimeUpdateType& r) {
    return sendEntry<TAnimeEntry, TAnime>(Action, r, fieldsOf(r, r.Episode, UpdateUnchanged, r.EnableRewatching),
                                          &TMALApi::Api_DeleteUserAnime, liveAnime, AnimeUserPartOf, ApplyAnimeUpdate,
                                          &TMALApi::Api_UpdateAnimeEntry);
}

bool sendManga(int Action, const MangaUpdateType& r) {
    return sendEntry<TMangaEntry, TManga>(Action, r, fieldsOf(r, r.Chapter, r.Volume, r.EnableReReading),
                                          &TMALApi::Api_DeleteUserManga, liveManga, MangaUserPartOf, ApplyMangaUpdate,
                                          &TMALApi::Api_UpdateMangaEntry);
}

} // namespace

bool ApplyAnimeUpdate(RAnimeUserEntry& u, const AnimeUpdateType& r) {
    return applyRecord(u, r, {{r.Episode, u.num_watched_episodes}},
                       {{r.TimesRewatched, u.num_times_rewatched}, {r.RewatchValue, u.rewatch_value}}, r.EnableRewatching,
                       u.is_rewatching);
}

bool ApplyMangaUpdate(RMangaUserEntry& u, const MangaUpdateType& r) {
    return applyRecord(u, r, {{r.Chapter, u.num_chapters_read}, {r.Volume, u.num_volumes_read}},
                       {{r.TimesReRead, u.num_times_reread}, {r.ReReadValue, u.reread_value}}, r.EnableReReading,
                       u.is_rereading);
}

namespace {

// Why the last change was not sent at all (empty when it was sent).
QString notSentReason;

// The path every change of the user's list takes: only while signed in, with the program busy and
// the tray and taskbar saying so until the call returns. `send` makes the call.
template <class Send>
bool serviceUpdate(Send send) {
    notSentReason.clear();
    if (!IsLoggedIn())
        return false;
    // Without a sign-in the service would refuse the call: nothing is sent, and the user is told
    // what helps.
    if (!MALApi || !MALApi->AuthReady) {
        notSentReason = NotSignedInText();
        return false;
    }
    BusyGuard busy;
    ServiceCallUi ui(QStringLiteral("Updating..."), QStringLiteral("Updated"));
    return send();
}

} // namespace

namespace {
QString signInExpiredText() {
    const QString text = SettingsText("AccountExpired");
    return text.left(1).toUpper() + text.mid(1);
}
} // namespace

QString NotSignedInText() {
    if (MALApi && MALApi->mAuth->GrantRefused) return signInExpiredText();
    return QStringLiteral("Not signed in: press \"Sign in\" first");
}

QString RequestFailureText() {
    if (!MALApi) return {};
    if (MALApi->mAuth->SignInExpired()) return signInExpiredText();
    return ResponseFailureText(MALApi->mAuth->Response);
}

bool UpdateListEntry(int Kind, int Action, AnimeUpdateType& Anime, QString& Error, MangaUpdateType& Manga) {
    const bool ok = serviceUpdate([&] {
        // The id becomes part of the request's address: only a number is sent.
        const QString id = (Kind == 1 ? Manga.MalID : Anime.MalID).trimmed();
        return MALApi && IsNumeric(id) && (Kind == 1 ? sendManga(Action, Manga) : sendAnime(Action, Anime));
    });
    if (!ok)
        Error = QStringLiteral("Update Failed");
    return ok;
}

bool UpdateListTags(int Kind, const QString& Id, const QString& Tags, QString& Error) {
    const bool ok = serviceUpdate([&] {
        const QString id = Id.trimmed();
        return MALApi && IsNumeric(id) &&
               (Kind == 1 ? MALApi->Api_UpdateMangaTags(id, Tags) : MALApi->Api_UpdateAnimeTags(id, Tags));
    });
    if (!ok)
        Error = QStringLiteral("Update Failed");
    return ok;
}

bool UpdateFailureIsPassing() {
    if (!MALApi || !notSentReason.isEmpty())
        return false;
    const int code = MALApi->mAuth->Response.HTTPCode;
    return code == 0 || code == 429 || code >= 500;
}

QString UpdateFailureReason() {
    if (!notSentReason.isEmpty())
        return notSentReason;
    if (!MALApi)
        return {};
    if (MALApi->mAuth->SignInExpired())
        return signInExpiredText();
    const RResponseVars& r = MALApi->mAuth->Response;
    return r.HTTPCode > 0 ? QStringLiteral("HTTP %1 %2").arg(r.HTTPCode).arg(r.ErrorMsg) : r.ErrorMsg;
}

bool ApiSearch(bool Manga, const QString& Query, QByteArray& Answer, QString& Error) {
    Answer.clear();
    if (!IsLoggedIn())
        return false;
    // The service refuses a query of fewer than 3 characters: the user is told so, and nothing is
    // sent.
    if (Query.trimmed().size() < MinSearchLength) {
        Error = QStringLiteral("Search Failed: type at least %1 characters").arg(MinSearchLength);
        return false;
    }
    // Without a sign-in the service refuses every search: nothing is sent.
    if (!MALApi || !MALApi->AuthReady) {
        Error = NotSignedInText();
        return false;
    }
    const std::weak_ptr<bool> client = MALApi->Alive();
    bool answered = false;
    {
        BusyGuard busy;
        ServiceCallUi ui(QStringLiteral("Searching..."), QStringLiteral("Idle"));
        const QString query = Query.trimmed();
        answered = Manga ? MALApi->Api_SearchManga(query) : MALApi->Api_SearchAnime(query);
    }
    // The call keeps the event loop running: the client may be gone afterwards.
    if (client.expired()) {
        Error = QStringLiteral("Search Failed: the program is ending");
        return false;
    }
    const RResponseVars& r = MALApi->mAuth->Response;
    if (answered) Answer = r.Body.toUtf8();
    // Only a page of results is an answer (a proxy's or a maintenance page is not).
    if (answered && JsonTree(Answer).root().value(QLatin1StringView("data")).isArray())
        return true;
    Answer.clear();
    Error = QStringLiteral("Search Failed: ") +
            (answered ? r.RequestURL.host() + QStringLiteral(": the answer holds no list of titles")
                      : RequestFailureText());
    return false;
}

bool LegacyXmlSearch(bool Manga, const QString& Query, QStringList& Results, QString& Error, bool HideMyList) {
    if (!IsLoggedIn())
        return false;
    Results.clear();
    const auto fail = [&] {
        Error = QStringLiteral("Search Failed");
        return false;
    };
    QString base = ServiceAddresses::malWebUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + (Manga ? QStringLiteral("/api/manga/search.xml") : QStringLiteral("/api/anime/search.xml")));
    // The request carries the user's password: never over a connection that is not encrypted.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return fail();
    QByteArray query = "q=" + URLEncodeAnsi(Query.toUtf8());
    if (HideMyList)
        query += "&hidemylist=true";
    url.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);

    QByteArray body;
    {
        QNetworkAccessManager client;
        ApplyProxyToSslClient(client);
        BusyGuard busy;
        ServiceCallUi ui(QStringLiteral("Searching..."), QStringLiteral("Idle"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization",
                             "Basic " + (Opt_System_UserBox + QLatin1Char(':') + PasswordBox_Text).toUtf8().toBase64());
        request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
        request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
        // An answer that redirects elsewhere is not followed: the credentials stay with this host.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        body = SyncHttp::send(client, request, "GET").body;
    }
    // The answer is read as one text: it ends at a zero byte.
    const qsizetype end = body.indexOf('\0');
    const QString text = decodeText(end < 0 ? body : body.left(end));
    if (!text.isEmpty()) {
        Results = text.split(QLatin1Char('\n'));
        for (QString& line : Results)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        if (Results.last().isEmpty())
            Results.removeLast();
    }
    if (Results.isEmpty() || Results.first() != QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))
        return fail();
    return true;
}

QString DateToSeasonName(const QString& DateText) {
    QStringList pieces;
    for (const QString& p : DateText.split(QLatin1Char('-'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            pieces << t;
    }
    QString year = QStringLiteral("2050"), month = QStringLiteral("01");
    if (pieces.size() == 3) {
        year = pieces[0] == QLatin1String("0000") ? QStringLiteral("2050") : pieces[0];
        month = pieces[1] == QLatin1String("00") ? QStringLiteral("01") : pieces[1];
    }
    if (year == QLatin1String("2050") || !IsNumeric(year) || !IsNumeric(month))
        return QStringLiteral("No Data");
    bool okYear = false, okMonth = false;
    const int y = year.toInt(&okYear, 10);
    const int m = month.toInt(&okMonth, 10);
    if (!okYear || !okMonth || m < 1 || m > 12)
        return QStringLiteral("No Data");
    const char* word = m == 12 || m <= 2 ? "Winter" : m <= 5 ? "Spring" : m <= 8 ? "Summer" : "Fall";
    return QString::number(m <= 2 ? y - 1 : y) + QLatin1Char(' ') + QLatin1String(word);
}
