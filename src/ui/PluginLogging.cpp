/*
 * Keeps the logging plug-in's log. LogEntryForEvent turns an event of the bus into an entry, and
 * AddLogEntry appends it, dropping repeats, and passes the new count to the window's model. The
 * log is read from the profile's file when the plug-in is created and written back when it is
 * destroyed. Two windows can exist: AnimeLogs, owned by the loaded plug-in, and a stored window
 * that OpenLogsWindow opens while the plug-in is off, showing a copy read from the file. A
 * window's model points into a log list, so every teardown detaches the model before it deletes
 * the window or clears the list.
 */
#include "ui/PluginLogging.h"

#include <QLocale>
#include <QPointer>

#include "core/AppCore.h"
#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/TopWnd.h"
#include "listservice/PluginAnimeList.h"
#include "ui/NAnimeLogs.h"

TAnimeLogs* AnimeLogs = nullptr;

namespace {

// Joins two texts within the subject field.
const QString kSeparator = QStringLiteral(" | ");

// The children of one "LVItem" block, in the order written.
const QString kId = QStringLiteral("ID");
const QString kAction = QStringLiteral("Action");
const QString kAType = QStringLiteral("Anime/Manga");
const QString kEp = QStringLiteral("Episode");
const QString kDate = QStringLiteral("Date");
const QString kItem = QStringLiteral("LVItem");

} // namespace

QString LogIdText(int id) {
    if (id == -1) return QStringLiteral("~");
    if (id == 0) return QStringLiteral("Offline");
    return QString::number(id);
}

QString LogEpText(int ep) { return ep == -1 ? QStringLiteral("~") : QString::number(ep); }

QString LogDateText(const QDateTime& when) {
    const QString date = when.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QTime t = when.time();
    if (t == QTime(0, 0)) return date;
    // The English (US) locale makes the AM/PM text independent of the system's locale. Example:
    // 14:05:09 becomes "2:05:09 PM".
    return date + u' ' + QLocale(QLocale::English, QLocale::UnitedStates).toString(t, QStringLiteral("h:mm:ss AP"));
}

bool LogRepeats(const TPlgLogging::RLog& last, const QString& Action, const QString& AType, const QString& Ep) {
    // Three fields, not their joined text: "Area 8" episode 12 is not "Area 81" episode 2.
    return last.Action == Action && last.AType == AType && last.Ep == Ep;
}

std::optional<LogEventEntry> LogEntryForEvent(int ev, int v1, int v2, const QString& st1, const QString& st2,
                                              const QString& st3) {
    // The joined dates are built for every event, but only the start and finish date events use
    // them.
    const QString dates = st1 + QStringLiteral(" - ") + st2 + QStringLiteral(" - ") + st3;
    switch (ev) {
    case EvNetworkError: return LogEventEntry{-1, QStringLiteral("Network Error"), -1, st1 + kSeparator + st2};
    case EvTorrentFeedError:
        return LogEventEntry{-1, QStringLiteral("Torrents Error"), -1, QStringLiteral("Failed to contact RSS source")};
    case EvMediaDetected:
        // The recognition passes the episode as a decimal number; any other text logs no episode.
        return LogEventEntry{0, QStringLiteral("Media Played"), strToIntDef(st2.trimmed(), -1),
                             st1 + QStringLiteral(" # ") + st3};
    case EvMediaNotRecognised: return LogEventEntry{-1, QStringLiteral("Media Not Recognized"), -1, st1};
    // Here v2 is the list id and v1 the episode, the reverse of the update events below.
    case EvMatchFound: return LogEventEntry{v2, QStringLiteral("Anime Played"), v1, st1 + kSeparator + st3};
    case EvEpisodeUpdated: return LogEventEntry{v1, QStringLiteral("Episode Updated"), v2, st1};
    case EvScoreUpdated: return LogEventEntry{v1, QStringLiteral("Score Updated"), v2, st1};
    case EvStatusUpdated:
        return LogEventEntry{v1, QStringLiteral("Status: ") + AnimeStatusToStr(v2), -1, st1};
    case EvStartDateUpdated: return LogEventEntry{v1, QStringLiteral("Start Date Updated"), -1, dates};
    case EvFinishDateUpdated: return LogEventEntry{v1, QStringLiteral("End Date Updated"), -1, dates};
    case EvTagsUpdated: return LogEventEntry{v1, QStringLiteral("Tags Updated"), -1, st1 + QStringLiteral(": ") + st2};
    case EvUpdateFailed: return LogEventEntry{v1, QStringLiteral("Update Failed"), -1, st1};
    case EvTorrentHandedOff: return LogEventEntry{-1, QStringLiteral("uTorrent Invoked"), -1, st1};
    default: return std::nullopt;
    }
}

bool WriteLogFile(const QList<TPlgLogging::RLog>& logs, const QString& path) {
    TLibXML2 x;
    for (const TPlgLogging::RLog& r : logs) {
        x.WOpenNode(kItem);
        x.WAddChild(kId, r.Id);
        x.WAddChild(kAction, r.Action);
        x.WAddChild(kAType, r.AType);
        x.WAddChild(kEp, r.Ep);
        x.WAddChild(kDate, r.Date);
        x.WCloseNode(kItem);
    }
    // The result is WSave's, and the plug-in's destructor does not check it.
    return x.WSave(path);
}

QList<TPlgLogging::RLog> ReadLogFile(const QString& path) {
    TLibXML2 x;
    x.LoadFromFile(path);
    x.SetMainNode(kItem);
    QList<TPlgLogging::RLog> logs;
    // Node indices start at 1. A node that fails to load still adds an empty entry, so the log
    // always has x.Nodes entries.
    logs.reserve(qsizetype(x.Nodes));
    for (quint32 i = 1; i <= x.Nodes; ++i) {
        TPlgLogging::RLog r;
        if (x.LoadNode(i)) {
            r.Id = x.GetItem(kId);
            r.Action = x.GetItem(kAction);
            r.AType = x.GetItem(kAType);
            r.Ep = x.GetItem(kEp);
            r.Date = x.GetItem(kDate);
        }
        logs.append(r);
    }
    return logs;
}

QString TPlgLogging::LogFilePath() { return ProfilePath(QStringLiteral("AnimeLog2.log")); }
QString TPlgLogging::NotesFilePath() { return ProfilePath(QStringLiteral("AnimeLogNotes.log")); }

namespace {
// The log read for a window opened while the plug-in is off, and that window.
QList<TPlgLogging::RLog> storedLogs;
// The QPointer becomes null if the window is deleted elsewhere, so a later OpenLogsWindow creates
// a fresh window.
QPointer<TAnimeLogs> storedLogsWindow;

void closeStoredLogsWindow() {
    if (TAnimeLogs* w = storedLogsWindow) {
        w->LogsShuttingDown = true;
        // The model is detached before storedLogs is cleared, so it never reads the cleared list.
        w->LogsModel->setLog(nullptr);
        delete w;
    }
    storedLogs.clear();
}
} // namespace

TPlgLogging::TPlgLogging() {
    PlgLogging = this;
    PlgLoggingLoaded = true;
    // Freeing the stored window here leaves just one window showing the log.
    closeStoredLogsWindow(); // the plug-in's own window shows the log from now on
    AnimeLogs = new TAnimeLogs();
    if (MainFace.topMost) AnimeLogs->TopMostWindow1->SetAlwaysOnTop(MainFace.topMost->AlwaysOnTop());
    AnimeLogs->LogsShuttingDown = false;
    // The log is read before the model is pointed at it; setItemCount then makes the rows appear.
    Logs = ReadLogFile(LogFilePath());
    AnimeLogs->LogsModel->setLog(&Logs);
    AnimeLogs->LogsModel->setItemCount(int(Logs.size()));
    DoTrayWarning();
    SendPluginSignal(SigPluginLoaded, PlugLogging);
}

TPlgLogging::~TPlgLogging() {
    PlgLoggingLoaded = false;
    // The log is written first, while Logs is still complete.
    WriteLogFile(Logs, LogFilePath());
    if (TAnimeLogs* w = AnimeLogs) {
        // AnimeLogs is cleared before the window closes, so an AddLogEntry during teardown no
        // longer touches the window.
        AnimeLogs = nullptr;
        w->LogsShuttingDown = true;
        w->close();
        // The model is detached before the window is deleted and before Logs is cleared below.
        w->LogsModel->setLog(nullptr);
        delete w;
    }
    SendPluginSignal(SigPluginUnloaded, PlugLogging);
    Logs.clear();
    // PlgLogging is cleared only if it still points at this plug-in.
    if (PlgLogging == this) PlgLogging = nullptr;
}

void TPlgLogging::PluginSignal(int ev, Plugins plug) {
    Q_UNUSED(ev);
    Q_UNUSED(plug);
}

void TPlgLogging::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                              const QString& st3) {
    Q_UNUSED(v3);
    // Events the log ignores give no entry; v3 is never used.
    if (const std::optional<LogEventEntry> e = LogEntryForEvent(ev, v1, v2, st1, st2, st3))
        AddLogEntry(e->Id, e->Action, e->Ep, e->AType);
}


void CloseStoredLogsWindow() { closeStoredLogsWindow(); }

void OpenLogsWindow() {
    if (PlgLoggingLoaded && PlgLogging) {
        PlgLogging->ShowLogsWindow();
        return;
    }
    if (!storedLogsWindow) storedLogsWindow = new TAnimeLogs();
    // The file is read again on every opening, so the window shows the stored log as it stands
    // now; setLog comes before setItemCount because the count is capped by the log's length.
    storedLogs = ReadLogFile(TPlgLogging::LogFilePath());
    storedLogsWindow->LogsModel->setLog(&storedLogs);
    storedLogsWindow->LogsModel->setItemCount(int(storedLogs.size()));
    storedLogsWindow->show();
    storedLogsWindow->raise();
    storedLogsWindow->activateWindow();
}

void TPlgLogging::ShowLogsWindow() {
    if (!AnimeLogs) return;
    AnimeLogs->show();
    AnimeLogs->raise();
    AnimeLogs->activateWindow();
}

void TPlgLogging::DoTrayWarning() {
    SendEvent(EvTrayNotify, 1, 1, 3500, QStringLiteral("Logging Plugin is Active"),
              QStringLiteral("Media, Updates and Errors are being logged"), QStringLiteral("btInfo"),
              QStringLiteral("Plug Logging"));
}

void TPlgLogging::AddLogEntry(int Id, const QString& Action, int Ep, const QString& AType) {
    const QString ep = LogEpText(Ep);
    // The episode is turned into text before the comparison, so -1 matches a stored "~". Id and
    // date are not compared: a second "Episode Updated" in a row for the same title and episode 5
    // is dropped even under another id.
    if (!Logs.isEmpty() && LogRepeats(Logs.last(), Action, AType, ep)) return;
    Logs.append({LogIdText(Id), Action, AType, ep, LogDateText(QDateTime::currentDateTime())});
    // The model's count grows by one so that the new row shows in the window.
    if (AnimeLogs) AnimeLogs->LogsModel->setItemCount(int(Logs.size()));
}
