#pragma once
// The notifications plug-in: turns events of the bus into tray balloons. Besides its fixed
// balloons it serves two requests of every other part: EvTrayNotify (17026) shows a balloon the
// sender describes, EvShowStatusWindow (17025) shows a short status notice as a balloon or in the
// themed status window, as the user chose. The core creates it at start-up and frees it at
// shut-down; the user cannot switch it off.
#include <QString>
#include <optional>

#include "core/PluginsEngine_definitions.h"

// One balloon as DoTrayMessage takes it, and the pause that follows it (so that the next
// balloon does not replace it at once).
struct TrayMessage {
    int CancelPrev = 1;
    int Forced = 0;
    int Time = 3500;
    QString Title;
    QString Value;
    QString IconType; // "btNone", "btInfo", "btWarning" or "btError"
    int PauseAfterMs = 0;
};

// The balloon the fixed table gives for an event, or none. `updateBarCount` is the main
// window's new-version counter: the new-version balloon shows only while it is below 2.
// EvShowStatusWindow is not a balloon of the table (see ShowStatusNotice).
std::optional<TrayMessage> NotificationFor(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                           const QString& st3, int updateBarCount);

// The name shown for a file: the last element of an absolute path, else the text as it is (a
// player's title is no path, and may hold a "/" of its own).
QString NotificationFileName(const QString& text);

// How a status notice is shown, by the three choices in their order of precedence.
enum class StatusNoticeMode { Nothing, Balloon, ThemedWindow };
StatusNoticeMode StatusNoticeModeFor(bool doNothing, bool useBalloon, bool useThemedWindow);

// The pauses between balloons block the main thread. Tests replace the sleep; returns the one
// replaced (nullptr restores the real sleep).
using NotificationPauseFn = void (*)(int ms);
NotificationPauseFn SetNotificationPause(NotificationPauseFn pause);

class TPlgNotifications {
public:
    TPlgNotifications();
    ~TPlgNotifications();
    TPlgNotifications(const TPlgNotifications&) = delete;
    TPlgNotifications& operator=(const TPlgNotifications&) = delete;

    // True while a status window made by this plug-in is on screen; its close clears it.
    bool StatusWindowOpen = false;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);
    // Shows a balloon unless update messages are switched off and it is not forced.
    void DoTrayMessage(int CancelPrev, int Forced, int Time, const QString& Title, const QString& Value,
                       const QString& IconType);
    // A status notice: nothing, a "Scheduled Update:" balloon or the status window. A notice
    // that comes while the status window is open is dropped.
    void ShowStatusNotice(const QString& Text);
};
