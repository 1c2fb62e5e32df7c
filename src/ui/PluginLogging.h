#pragma once
// The logging plug-in: records what the user sees happen (media played or not recognised, list
// entries updated, failed updates, network and torrent errors) as entries of a log kept in
// memory while it runs, shown in the logs window and stored in the profile's "AnimeLog2.log"
// when the plug-in is unloaded (switched off or at the end of the program).
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/PluginsEngine_definitions.h"

class TAnimeLogs;

class TPlgLogging {
public:
    // One entry of the log; every field is text, as shown and stored.
    struct RLog {
        QString Id;     // the list entry's id; "~" for none, "Offline" for 0
        QString Action; // what happened
        QString AType;  // its subject: a title, a file, a message
        QString Ep;     // episode or other number; "~" for none
        QString Date;   // when the entry was made
        bool operator==(const RLog&) const = default;
    };

    TPlgLogging();
    ~TPlgLogging();
    TPlgLogging(const TPlgLogging&) = delete;
    TPlgLogging& operator=(const TPlgLogging&) = delete;

    // The log, oldest entry first.
    QList<RLog> Logs;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);
    void ShowLogsWindow();
    // The balloon saying that the log is being kept (shown even with update messages off).
    void DoTrayWarning();
    // Appends an entry unless it repeats the last one (same action, subject and episode). An id
    // or episode of -1 means none.
    void AddLogEntry(int Id, const QString& Action, int Ep, const QString& AType);

    // The log file of the running profile.
    static QString LogFilePath();
    static QString NotesFilePath();
};

// ---- The log's rules, apart from the plug-in ----

// An id as the log shows it: "~" for -1, "Offline" for 0, else decimal.
QString LogIdText(int id);
// An episode as the log shows it: "~" for -1, else decimal.
QString LogEpText(int ep);
// The time of an entry: "yyyy-MM-dd", a blank and the time as "h:mm:ss AM"; at exactly
// midnight the date alone.
QString LogDateText(const QDateTime& when);
// Whether `next` (action, subject, episode) repeats `last`.
bool LogRepeats(const TPlgLogging::RLog& last, const QString& Action, const QString& AType, const QString& Ep);

// The entry an event of the bus makes, without its date; none for an event the log ignores.
struct LogEventEntry {
    int Id = -1;
    QString Action;
    int Ep = -1;
    QString AType;
};
std::optional<LogEventEntry> LogEntryForEvent(int ev, int v1, int v2, const QString& st1, const QString& st2,
                                              const QString& st3);

// The log file: one "LVItem" block per entry (UTF-8 with a byte-order mark, CR LF). Writing
// replaces the file only once the whole text is written; reading an absent or unreadable file
// gives an empty log.
bool WriteLogFile(const QList<TPlgLogging::RLog>& logs, const QString& path);
QList<TPlgLogging::RLog> ReadLogFile(const QString& path);

// The logs window of the loaded plug-in, or null.
extern TAnimeLogs* AnimeLogs;

// Opens the logs window: the plug-in's while it is loaded, otherwise a window showing the stored
// log as it stands, without switching the plug-in on (so that merely reading the log leaves the
// logging off and its notice away at the next start).
void OpenLogsWindow();
// Frees the window OpenLogsWindow opened while the plug-in was off, writing its notes (shut-down).
void CloseStoredLogsWindow();
