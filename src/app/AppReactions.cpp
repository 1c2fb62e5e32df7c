/*
 * Turns bus events into the connection display, the taskbar's progress, windows and status-line
 * text, and handles the tray icon's button releases and the messages posted to the application.
 * Both event reactions end the same way: they ask EventStatusText for a line and set it only when
 * it is not empty, so an event without text leaves the status line as it was. Posted messages
 * count only when their lParam carries PostedMessages::Marker; the global hot key is checked
 * before that test.
 */
#include "app/AppReactions.h"

#include <QCursor>
#include <QMenu>

#include "app/AppLogin.h"
#include "app/Sorvane.h"
#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/MForumComments.h"
#include "listservice/PluginAnimeList.h"
#include "platform/PostedMessages.h"
#include "plugins/AnimeChat.h"
#include "themes/ThemeVCheck.h"
#include "ui/AccountBox.h"
#include "ui/main.h"

// For an event sent as a bare code; a negative state from EventConnectionState leaves the
// connection display alone.
void CoreReactToEventCode(int ev) {
    const int state = EventCodeConnectionState(ev);
    if (state >= 0) SetConnectionState(state);
    // A settings save with the taskbar option off clears the taskbar progress, as the full event
    // does below.
    if (ev == EvSettingsSaved && !Opt_System_UseW7Taskbar) ClearTaskbarProgress(true);
    const QString status = EventStatusText(false, ev, 0, QString(), QString());
    if (!status.isEmpty()) SetStatusBarText(status);
}

// v1 to v3, st1 and st2 carry each event's own arguments; st3 is never read.
void CoreReactToEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3) {
    Q_UNUSED(st3);
    switch (ev) {
    case EvNetworkError:
        // v1 == 1 ends the session: sign out, then state 5 (network error). Otherwise, only with
        // v2 zero, the bar is filled (1 of 1) and set to progress state 4.
        if (v1 == 1) {
            LogOff();
            SetConnectionState(5);
        } else if (v2 == 0) {
            SetTaskbarProgressValue(false, 1, 1);
            SetTaskbarProgressState(4);
        }
        break;
    case EvLoginFailed:
        // LogOff and state 2 (login failed) run only once the message box has returned.
        Dialogs::message(QStringLiteral("login failed"), QStringLiteral("Sorvane"));
        LogOff();
        SetConnectionState(2);
        break;
    case EvServiceDisabled:
        LogOff();
        // State 3 is the service-disabled display.
        SetConnectionState(3);
        break;
    case EvSettingsSaved:
        if (!Opt_System_UseW7Taskbar) ClearTaskbarProgress(true);
        break;
    case EvForumCommentsRequest:
        OpenForumComments(v1, v2, v3, st1);
        break;
    case EvThemeUpdateAvailable:
        ShowThemeUpdateNotice(st1, st2);
        break;
    case EvMoveAnimeFolderRequest:
        MoveAnimeFolder(v1, st1, st2);
        break;
    case EvIrcChatRequest:
        // Only a request naming an anime of the list opens a chat (the IRC video bar's cancel
        // sends the same code without arguments, through SendEventCode, and opens nothing).
        if (PlgAnimeListLoaded && PlgAnimeList && PlgAnimeList->GetIndexByAnimeID(v1) >= 0)
            OpenChatWindow(v1, PlgAnimeList->AnimeInfobyID_series_title(v1), v2);
        break;
    default:
        break;
    }
    // A sign-in started from an account box shows there what came of it.
    AccountBoxEvent(ev);
    // Asked with the event's first value and two strings, unlike the bare-code text above.
    const QString status = EventStatusText(true, ev, v1, st1, st2);
    if (!status.isEmpty()) SetStatusBarText(status);
}

void CoreTaskbarOnDispatch(int ev) {
    // Error does the same as a network error with v2 zero.
    switch (DispatchTaskbarEffect(ev)) {
    case TaskbarEffect::Clear:
        ClearTaskbarProgress(false);
        break;
    case TaskbarEffect::Error:
        SetTaskbarProgressValue(false, 1, 1);
        SetTaskbarProgressState(4);
        break;
    case TaskbarEffect::None:
        break;
    }
}

void TrayIconMouseUp(Qt::MouseButton button) {
    // The middle button returns before the mode check, so it ends the program in every mode.
    if (button == Qt::MiddleButton) {
        AppShutdown();
        return;
    }
    // Without Linux mode or the alternate tray menu, other buttons do nothing here.
    if (!(LinuxMode || Opt_System_AlternateTrayMenu)) return;
    if (button == Qt::RightButton && SorvMain) SorvMain->TrayIconMenu->popup(QCursor::pos());
}

void AppMessage(int msg, qintptr wParam, qintptr lParam) {
    // A hot key's id arrives in wParam and goes to the bus as EvGlobalHotKey, with or without the
    // marker.
    constexpr int WM_HOTKEY = 786;
    if (msg == WM_HOTKEY) {
        SendEvent(EvGlobalHotKey, int(wParam), 0, 0, QString(), QString(), QString());
        return;
    }
    // Any other lParam drops the message, whatever its number.
    if (lParam != PostedMessages::Marker) return;
    switch (msg) {
    case 1032: RefreshAfterLogin(); break;
    case 1033:
        if (SorvMain) SorvMain->MainMenuPopup->popup(QCursor::pos());
        break;
    case 1035:
        if (SorvMain) SorvMain->MenuLinksAndFolders->popup(QCursor::pos());
        break;
    // The close goes back onto the bus with the window's value from wParam.
    case EvAnimeDataWindowClose:
        SendEvent(EvAnimeDataWindowClose, int(wParam), 0, 0, QString(), QString(), QString());
        break;
    default: break;
    }
}
