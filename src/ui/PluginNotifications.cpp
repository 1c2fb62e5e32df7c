/*
 * Turns bus events into tray balloons through a fixed table: NotificationFor finds the event's
 * rule in kRules and builds a TrayMessage from the rule's pieces and the event's numbers and
 * strings, while EvTrayNotify skips the table and takes every field from the sender. PluginEvent
 * sends EvShowStatusWindow to ShowStatusNotice and drops new-chatter events when that option is
 * off. Every other message goes to DoTrayMessage, and then the main thread blocks for the rule's
 * pause. DoTrayMessage drops unforced balloons when update messages are switched off. The pause
 * runs through a replaceable function pointer, and the themed window is tracked through
 * StatusWindow and StatusWindowOpen.
 */
#include "ui/PluginNotifications.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "playback/PluginRecognition.h"
#include "ui/XStatusUpdate.h"
#include "ui/main.h"

namespace {

// Where a piece of a balloon's title or text comes from.
enum class From { Nothing, St1, St2, St3, V1, V2, St1ColonV2, FileOfSt1, FileOfSt2, MakerSite };

// A title or text: a fixed start, the event's part, a fixed end.
struct Piece {
    // Fixed text put before the event's part; the empty default leaves nothing in front.
    const char* head = "";
    // Nothing adds no event data, so a piece given only a head is plain fixed text.
    From from = From::Nothing;
    // Fixed text put after the event's part, as in the closing ")" of "PlayNext Search Failed (".
    const char* tail = "";
};

// One table row: the event it answers, how title and text are built, the icon type string and the
// display time handed to ShowTrayBalloon.
struct Rule {
    int ev;
    Piece title;
    Piece text;
    const char* kind;
    int time;
    // Forced rows become Forced = 1, so DoTrayMessage shows them even when update messages are
    // switched off; rows that leave it out are not forced.
    bool forced = false;
    // Milliseconds the main thread sleeps after this balloon. Rows that leave it out get 0, which
    // pause() skips.
    int pauseAfter = 0;
};

// NotificationFor scans this table in order and uses the first row whose ev matches. An event with
// no row gives no balloon.
constexpr Rule kRules[] = {
    {EvNetworkError, {"", From::St1}, {"", From::St2}, "btError", 3500, true},
    {EvLoginFailed, {"", From::St1}, {"", From::St2}, "btError", 3500, true},
    {EvNewVersionAvailable, {"Sorvane - Update available"}, {"A new version of Sorvane is available."}, "btInfo", 5000,
     true, 250},
    {EvServiceDisabled, {"Service Disabled"}, {"", From::St1}, "btWarning", 10000, true},
    {EvTorrentFeedError, {"Torrents RSS Error"}, {"", From::St1}, "btError", 3500},
    {EvMediaNotRecognised, {"Unable to recognize media"}, {"", From::FileOfSt1}, "btWarning", 3500},
    {EvMediaNotInList, {"Media not found in your list"}, {"", From::St1}, "btWarning", 3500},
    {EvAnimeAdded, {"Anime Added:"}, {"", From::St1}, "btInfo", 3500},
    {EvEpisodeUpdated, {"Episode Updated"}, {"", From::St1ColonV2}, "btInfo", 2500},
    {EvScoreUpdated, {"Score Updated"}, {"", From::St1ColonV2}, "btInfo", 2500},
    {EvStatusUpdated, {"Status Updated"}, {"", From::St1}, "btInfo", 2500},
    {EvUpdateFailed, {"Update Failed!"}, {"", From::St1}, "btError", 3500, true},
    {EvTagsUpdateFailed, {"Update Failed!"}, {"", From::St1}, "btError", 3500, true},
    {EvNewChatters, {"New Chatters Available"}, {"", From::St1}, "btInfo", 3500},
    {EvMangaAdded, {"Manga Added:"}, {"", From::St1}, "btInfo", 3500},
    {EvVolumeUpdated, {"Volume Updated"}, {"", From::St1ColonV2}, "btInfo", 2500},
    {EvChapterUpdated, {"Chapter Updated"}, {"", From::St1ColonV2}, "btInfo", 2500},
    {EvMangaScoreUpdated, {"Score Updated"}, {"", From::St1ColonV2}, "btInfo", 2500},
    {EvMangaStatusUpdated, {"Status Updated"}, {"", From::St1}, "btInfo", 2500},
    {EvRereadingStatusUpdated, {"Re-reading Status Updated"}, {"", From::St1}, "btInfo", 2500},
    {EvMangaUpdateFailed, {"Update Failed!"}, {"", From::St1}, "btError", 3500, true},
    {EvMangaTagsUpdateFailed, {"Update Failed!"}, {"", From::St1}, "btError", 3500, true},
    {EvTorrentDownloaded, {"New Torrent Download"}, {"", From::St2}, "btInfo", 3500},
    {EvNewTorrents, {"Sorvane Torrents Plugin:"}, {"There are new torrents available"}, "btInfo", 3500},
    {EvTorrentDownloadFailed, {"Torrent Download Failed: ", From::St2}, {"", From::St1}, "btError", 5000},
    {EvInvalidFolder, {"Invalid Folder"}, {"", From::St1}, "btWarning", 3500},
    {EvEpisodeSearchFailed, {"PlayNext Search Failed (", From::V2, ")"}, {"Not Found/Old Files"}, "btWarning", 3500},
    {EvAnimeFolderUpdated, {"Updating Folder:"}, {"", From::St1}, "btInfo", 3500},
    {EvThemeInstalled, {"Theme Installed"}, {"", From::St1}, "btInfo", 3500},
    {EvThemeInstallFailed, {"Theme Install Failed"}, {"", From::St1}, "btError", 3500},
    {EvNewThemesAvailable, {"New themes available at"}, {"", From::MakerSite}, "btInfo", 3500},
    {EvFileRenamed, {"File Renamed Successfully"}, {"", From::FileOfSt2}, "btInfo", 3500},
    {EvFileRenameFailed, {"File Rename FAILED"}, {"", From::FileOfSt1}, "btError", 3500},
    {EvFileMoved, {"File Moved Successfully"}, {"", From::St2}, "btInfo", 3500},
    {EvFileMoveFailed, {"File Move FAILED"}, {"", From::St1}, "btError", 3500},
    {EvTwitterUpdated, {"Twitter Updated"}, {}, "btInfo", 3500, false, 2500},
    {EvTwitterSendFailed, {"Twitter Update Failed"}, {"", From::St1}, "btError", 3500, false, 2500},
    {EvTwitterLoginFailed, {"Twitter Login Failed"}, {"Try again"}, "btError", 3500, false, 2500},
    {EvNewMalMessages, {"New Messages Notifier"}, {"You have new messages in MAL (", From::V1, ")"}, "btInfo", 3500},
};

// Bundles the event's values for pieceText. The strings are references to NotificationFor's
// parameters, so an Args must not outlive that call.
struct Args {
    int v1, v2;
    const QString& st1;
    const QString& st2;
    const QString& st3;
};

// Builds head + part + tail. For example, EvEpisodeUpdated with st1 "Show" and v2 12 gives the
// text "Show: 12". EvEpisodeSearchFailed with v2 5 gives the title "PlayNext Search Failed (5)".
QString pieceText(const Piece& p, const Args& a) {
    QString part;
    switch (p.from) {
    case From::Nothing: break;
    case From::St1: part = a.st1; break;
    case From::St2: part = a.st2; break;
    case From::St3: part = a.st3; break;
    case From::V1: part = QString::number(a.v1); break;
    case From::V2: part = QString::number(a.v2); break;
    case From::St1ColonV2: part = a.st1 + QStringLiteral(": ") + QString::number(a.v2); break;
    case From::FileOfSt1: part = NotificationFileName(a.st1); break;
    case From::FileOfSt2: part = NotificationFileName(a.st2); break;
    case From::MakerSite: part = ServiceAddresses::makerUrl(); break;
    }
    // Head and tail are read as UTF-8, so the table's literals may hold non-ASCII text.
    return QString::fromUtf8(p.head) + part + QString::fromUtf8(p.tail);
}

// QThread::msleep blocks the calling thread, here the one that delivers plug-in events.
void sleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// The pause in use. It starts as the real sleep, and SetNotificationPause swaps it.
NotificationPauseFn pauseFn = sleepMs;

// A pause of zero or less never calls pauseFn, so rows without a pause cost nothing.
void pause(int ms) {
    if (ms > 0) pauseFn(ms);
}

} // namespace

// Returns the function being replaced, or nullptr when that was the real sleep. A caller can
// therefore hand the result straight back to undo its change, because a null argument restores
// sleepMs.
NotificationPauseFn SetNotificationPause(NotificationPauseFn fn) {
    NotificationPauseFn old = pauseFn == sleepMs ? nullptr : pauseFn;
    pauseFn = fn ? fn : sleepMs;
    return old;
}

// "/a/b/ep.mkv" gives "ep.mkv". A relative text such as "Show 01" comes back unchanged. An
// absolute path with no file name, such as "/a/b/", also comes back whole.
QString NotificationFileName(const QString& text) {
    if (!QDir::isAbsolutePath(text)) return text;
    const QString name = QFileInfo(text).fileName();
    return name.isEmpty() ? text : name;
}

std::optional<TrayMessage> NotificationFor(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                           const QString& st3, int updateBarCount) {
    // Every field comes from the sender in a fixed order: v1, v2 and v3 become CancelPrev, Forced
    // and Time, and st1, st2 and st3 become Title, Value and IconType. PauseAfterMs keeps its
    // default of 0.
    if (ev == EvTrayNotify) {
        TrayMessage m;
        m.CancelPrev = v1;
        m.Forced = v2;
        m.Time = v3;
        m.Title = st1;
        m.Value = st2;
        m.IconType = st3;
        return m;
    }
    // At a counter of 0 or 1 the new-version balloon still shows; from 2 on it is dropped.
    if (ev == EvNewVersionAvailable && updateBarCount >= 2) return std::nullopt;
    // A personal video is not in the list because it is no anime: nothing to tell.
    if (ev == EvMediaNotInList && !NotInListWorthTelling(st1, st3)) return std::nullopt;
    // Built once here and read by both pieceText calls for the matching rule.
    const Args args{v1, v2, st1, st2, st3};
    for (const Rule& r : kRules) {
        if (r.ev != ev) continue;
        TrayMessage m;
        // The table's bool becomes the int flag DoTrayMessage compares with 0.
        m.Forced = r.forced ? 1 : 0;
        m.Time = r.time;
        m.Title = pieceText(r.title, args);
        m.Value = pieceText(r.text, args);
        m.IconType = QString::fromLatin1(r.kind);
        m.PauseAfterMs = r.pauseAfter;
        return m;
    }
    return std::nullopt;
}

// The three options are checked in order, so doNothing wins over the other two and useBalloon wins
// over useThemedWindow. When all three are false the result is Nothing.
StatusNoticeMode StatusNoticeModeFor(bool doNothing, bool useBalloon, bool useThemedWindow) {
    if (doNothing) return StatusNoticeMode::Nothing;
    if (useBalloon) return StatusNoticeMode::Balloon;
    if (useThemedWindow) return StatusNoticeMode::ThemedWindow;
    return StatusNoticeMode::Nothing;
}

// Publishes this object through PlgNotifications and marks the plug-in loaded before
// SigPluginLoaded goes out, so anything that answers the signal already sees it as present.
TPlgNotifications::TPlgNotifications() {
    PlgNotifications = this;
    StatusWindowOpen = false;
    PlgNotificationsLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugNotifications);
}

TPlgNotifications::~TPlgNotifications() {
    // The loaded flag is cleared first, so nothing that runs during teardown treats the plug-in as
    // still there.
    PlgNotificationsLoaded = false;
    // A status window still on screen goes with the plug-in that made it.
    if (TStatusWindow* w = StatusWindow) {
        // Owner is cleared before the delete, so the window no longer points at the plug-in being
        // destroyed.
        w->Owner = nullptr;
        delete w;
    }
    SendPluginSignal(SigPluginUnloaded, PlugNotifications);
}

// The plug-in reacts to no signal; both arguments are ignored.
void TPlgNotifications::PluginSignal(int ev, Plugins plug) {
    Q_UNUSED(ev);
    Q_UNUSED(plug);
}

void TPlgNotifications::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                    const QString& st3) {
    // Status notices are handled before the table lookup and never go through NotificationFor.
    if (ev == EvShowStatusWindow) {
        ShowStatusNotice(st1);
        return;
    }
    // "Tell me when someone joins the chat" off: no balloon for new chatters.
    if (ev == EvNewChatters && !PlgOpt_Notifications_NotifyNewChatters) return;
    // The counter is the main window's UpdatesBar "Tag" property. With no main window it counts as
    // 0, which lets a new-version balloon through.
    const int updateBarCount = SorvMain ? SorvMain->UpdatesBar->property("Tag").toInt() : 0;
    const std::optional<TrayMessage> m = NotificationFor(ev, v1, v2, v3, st1, st2, st3, updateBarCount);
    if (!m) return;
    DoTrayMessage(m->CancelPrev, m->Forced, m->Time, m->Title, m->Value, m->IconType);
    // Pauses only after a balloon was handed on. An event with no message returns earlier and does
    // not sleep.
    pause(m->PauseAfterMs);
}

void TPlgNotifications::DoTrayMessage(int CancelPrev, int Forced, int Time, const QString& Title,
                                      const QString& Value, const QString& IconType) {
    // CancelPrev is accepted but plays no part in the balloon.
    Q_UNUSED(CancelPrev);
    // Only Forced == 0 is dropped; any other value counts as forced.
    if (PlgOpt_Notifications_DisableUpdateMessages && Forced == 0) return;
    ShowTrayBalloon(Title, Value, IconType, Time, true);
}

void TPlgNotifications::ShowStatusNotice(const QString& Text) {
    switch (StatusNoticeModeFor(PlgOpt_Notifications_EpUpdateDoNothing, PlgOpt_Notifications_EpUpdateUseBalloon,
                                PlgOpt_Notifications_EpUpdateUseThemedWindow)) {
    case StatusNoticeMode::Nothing:
        return;
    case StatusNoticeMode::Balloon:
        // Passes Forced = 1, so the scheduled-update balloon shows even when update messages are
        // switched off.
        DoTrayMessage(0, 1, 3500, QStringLiteral("Scheduled Update:"), Text, QStringLiteral("btInfo"));
        return;
    case StatusNoticeMode::ThemedWindow:
        // While a status window is open, a new notice is dropped rather than replacing the text.
        if (StatusWindowOpen) return;
        // The window is created with this plug-in as its owner. The destructor later deletes it if
        // it is still stored here.
        StatusWindow = new TStatusWindow(this);
        StatusWindow->TextLabel->setText(Text);
        StatusWindow->show();
        StatusWindow->raise();
        StatusWindowOpen = true;
        // OpenTimer starts only after the window is shown and StatusWindowOpen is set.
        StatusWindow->OpenTimer->start();
        return;
    }
}
