/*
 * Implements the shared list helpers that need no entry type: cache dates as Unix seconds, the
 * merge-and-regroup decision, the fetch and parse frames with their status label, tray hint and
 * events, reading node texts and counts, and reading, writing and exporting the list file.
 * RetrieveUserList empties the shared list text before it fetches. ParseListText hands that text
 * to the XML store and empties it again, so one answer is parsed at most once.
 */
#include "listservice/ListGrouping.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTime>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/libunit.h"
#include "listservice/MALApiV3.h"
#include "listservice/TAnimeObject.h"

namespace {
// An invalid date or time is written as this figure, so it reads back through CacheDateOfSeconds
// as 1900-01-01, a valid date, not as an invalid one.
constexpr qint64 kNoDateSeconds = -2208988800LL;
}

bool MergeAndRegroup(const QList<int>& idsBefore, const std::function<bool()>& merge,
                     const std::function<void()>& copyBack, const std::function<void()>& group,
                     const std::function<QList<int>()>& idsAfter)
{
    // An empty id list means nothing was live yet; idsAfter is then never called, as the check
    // below short-circuits.
    const bool firstLoad = idsBefore.isEmpty();
    bool changed = false;
    if (!firstLoad) {
        changed = merge();
        copyBack();
    }
    group();
    // The ids are compared in order, so a regroup that moves an entry into another status group
    // counts as a change even when the merge reported none.
    if (!firstLoad && idsAfter() != idsBefore)
        changed = true;
    return changed;
}

qint64 CacheSecondsOfDate(const QDate& d)
{
    if (!d.isValid())
        return kNoDateSeconds;
    // Midnight UTC of a day is a whole number of days from 1970-01-01 (Julian day 2440588): the
    // same figure as through QDateTime, without its conversions (a cache write does this for
    // every entry several times). Far outside the years a list holds, QDateTime decides.
    constexpr qint64 unixEpochDay = 2440588;
    // For example, 2000-01-01 is Julian day 2451545: (2451545 - 2440588) * 86400 = 10957 * 86400 =
    // 946684800.
    if (const qint64 day = d.toJulianDay(); day > -34000000 && day < 38000000) // about 100,000 years either way
        return (day - unixEpochDay) * 86400;
    return QDateTime(d, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

qint64 CacheSecondsOfDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return kNoDateSeconds;
    return dt.toSecsSinceEpoch();
}

QDate CacheDateOfSeconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).date();
}

QDateTime CacheDateTimeOfSeconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
}

void DecodeServiceEntities(QString& s)
{
    if (s.contains(QLatin1Char('&')) || s.contains(QLatin1String("<br />")))
        DecodeHTMLEntities(s);
}

ListCacheSaver::ListCacheSaver(std::function<void()> save)
{
    // A zero interval fires once control returns to the event loop; start() on an active timer
    // restarts it, so several starts within one event lead to a single save.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, std::move(save));
}

// ---------------------------------------------------------------------------------------------
// Around the merge

QString ListStatusCaption(int status, const char* current, const char* plan)
{
    switch (status) {
    case 1: return QString::fromLatin1(current);
    case 2: return QStringLiteral("Completed");
    case 3: return QStringLiteral("On-Hold");
    case 6: return QString::fromLatin1(plan);
    default: return {};
    }
}

void PrepareListTimer(QTimer& timer, std::function<void()> retrieve)
{
    timer.setSingleShot(true);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, std::move(retrieve));
}

bool RetrieveUserList(const ListSide& side, QTimer& retry, QString& parseText, const std::function<void()>& fetch)
{
    // A quit waits for the handlers on the stack to return: nothing new is fetched meanwhile.
    if (!IsLoggedIn() || SorvaneApplication::quitPending())
        return false;
    // While another task keeps the program busy, the one-second retry timer calls the retrieve
    // again; starting it while it is pending only pushes it back.
    if (Busy) {
        retry.start();
        return false;
    }
    if (side.taskbarProgress)
        SetTaskbarProgressState(1); // indeterminate
    // The guard lasts until the function returns, so the program stays busy through the fetch.
    BusyGuard busy;
    const QString word = QString::fromLatin1(side.word);
    const QString plugin = QString::fromLatin1(side.plugin);
    SetStatusLabel(QStringLiteral("Retrieving ") + word + QStringLiteral(" List.."), 0, false, plugin);
    // The load's hint leaves the tray as the load ends, however it ends.
    const TrayStatusGuard tray(3, QStringLiteral("Loading ") + word + QStringLiteral(" List"), QStringLiteral("Idle"));
    parseText.clear();
    SendEventCode(side.loadingEvent, QString::fromLatin1(side.retrieveName));
    if (MALApi)
        fetch();
    // Success is read from the client's auth response after the fetch; without a client the load
    // fails.
    if (MALApi && MALApi->mAuth->Response.Success)
        return true;
    // A load that ends here leaves no progress on the label (a failure held there shows again); a
    // load that came goes on to the parse, which says what it does.
    SetStatusLabel(QString(), 0, false, plugin);
    return false;
}

void ParseListText(const ListSide& side, QString& parseText, const std::function<bool(TLibXML2&)>& parse)
{
    const QString plugin = QString::fromLatin1(side.plugin);
    bool changed = false;
    {
        TLibXML2 xml;
        xml.Data = parseText;
        // Emptied once it is in the store, so the same answer is not parsed again by a later call.
        parseText.clear();
        BusyGuard busy;
        SetStatusLabel(QStringLiteral("Parsing ") + QString::fromLatin1(side.word) + QStringLiteral(" List..."), 0,
                       false, plugin);
        // Lets pending events run, such as showing the new label, before the parse holds the
        // thread.
        SorvaneApplication::pumpEvents();
        changed = parse(xml);
    }
    SetStatusLabel(QString(), 0, false, plugin);
    SendEvent(side.parsedEvent, changed ? 1 : 0, 0, 0, QString(), QString(), QString(),
              QString::fromLatin1(side.parseName));
}

QString ReadNodeText(TLibXML2& xml, const QString& item, bool FromCache)
{
    QString text = xml.GetItemCase(item);
    if (!FromCache)
        DecodeServiceEntities(text);
    return text;
}

void ReadNodeCount(TLibXML2& xml, const QString& item, const QString& realItem, bool FromCache, int& count, int& real,
                   bool& unknown)
{
    count = xml.GetItemIntCase(item);
    // Only the cache keeps what the service said apart from the count; a service answer's count is
    // the service's own figure.
    real = FromCache ? xml.GetItemIntCase(realItem) : count;
    if (count == 0)
        count = 9999;
    unknown = real == 0;
}

void ReadNodeDoneCount(TLibXML2& xml, const QString& item, int& done, int& count)
{
    done = xml.GetItemIntCase(item);
    if (count == 9999)
        count = UnknownCountTotal(done);
}

bool ReadListCache(const QString& name, QString& parseText, qsizetype& chars)
{
    const QString cache = UserDir + name;
    // An empty profile folder is refused first, so the bare file name is never tried as a relative
    // path.
    if (UserDir.isEmpty() || !QFileInfo(cache).isFile())
        return false;
    TLibXML2 xml(cache);
    parseText = xml.Data;
    chars = xml.Data.size();
    return true;
}

bool WriteListFile(const QString& path, qsizetype& chars, const std::function<void(TLibXML2&)>& writeNodes)
{
    TLibXML2 xml;
    xml.WNew();
    // The list was written before at about this size: one block, filled once.
    xml.WReserve(chars + chars / 16);
    xml.WOpenNode(QStringLiteral("myanimelist"), QString());
    writeNodes(xml);
    xml.WCloseNode(QStringLiteral("myanimelist"));
    // The length is taken before the save, so it is updated even when the save fails.
    chars = xml.Data.size();
    return xml.WSave(path, QString());
}

void ExportListFile(const QString& name, const QString& caption, const std::function<bool(const QString&)>& write)
{
    QString path = name;
    if (!Dialogs::chooseFile(Dialogs::Request::SaveFile, caption, QStringLiteral("XML files (*.xml)"), path))
        return;
    write(path);
}

void TakeDoneCount(int& done, int& total, bool unknownTotal, int value)
{
    done = value;
    // An unknown total is guessed again from the new count done.
    if (unknownTotal)
        total = UnknownCountTotal(value);
}

bool EventDate(const QString& year, const QString& month, const QString& day, QDate& date)
{
    bool oky = false, okm = false, okd = false;
    // Each part must read as a whole number. An empty or non-digit text fails, and so do numbers
    // that form no calendar day, such as a February 30.
    const QDate d(year.toInt(&oky), month.toInt(&okm), day.toInt(&okd));
    if (!oky || !okm || !okd || !d.isValid())
        return false;
    date = d;
    return true;
}

void AnnounceDeletion(const ListSide& side)
{
    SendEvent(EvTrayNotify, 1, 1, 3500, QString::fromLatin1(side.word) + QStringLiteral(" Deleted"), QString(),
              QStringLiteral("btInfo"), QString::fromLatin1(side.plugin));
}

void SendRemovedEvent(const ListSide& side, int id)
{
    SendEvent(side.removedEvent, id, 0, 0, QString(), QString(), QString(), QString::fromLatin1(side.plugin));
}
