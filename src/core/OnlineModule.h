#pragma once
// The version checker: asks the maker's web service for the newest build number and the
// installer's address, ten seconds after start, then every 30 minutes until a valid answer
// arrives, then once a day. A build number other than this program's own raises
// EvNewVersionAvailable (the main window shows its update bar); failures raise EvNetworkError
// with a numbered reason.
#include <QByteArray>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// This program's own build number; any other number the service names counts as a new version.
inline constexpr qint64 AppBuildNumber = 29016;

// The check's timer intervals: the first check, the retry after a started request, and the next
// check after a valid answer.
inline constexpr int VersionFirstCheckMs = 10000;
inline constexpr int VersionRetryMs = 1800000;
inline constexpr int VersionDailyMs = 86400000;

class TLoginHandler {
public:
    // Creates the client and the timer (10 s, running when `Enabled`).
    explicit TLoginHandler(bool Enabled);
    ~TLoginHandler();
    TLoginHandler(const TLoginHandler&) = delete;
    TLoginHandler& operator=(const TLoginHandler&) = delete;

    bool Running = false; // a request is under way
    bool Manual = false;  // stored, not used
    QNetworkAccessManager* HttpCli = nullptr;
    QTimer* Timer = nullptr;

    void TimerTick();
    // Starts a request unless one is under way.
    void CheckNow(bool Manual);
    // The answer of the request: reads it and sends the events.
    void RequestDone(int Status, const QByteArray& Answer);

private:
    QPointer<QNetworkReply> reply_;
};

// The version checker, created by the start-up and freed by the shut-down.
extern TLoginHandler* VersionChecker;
// The installer's address from the last answer that named one.
extern QString DownloadURL;
