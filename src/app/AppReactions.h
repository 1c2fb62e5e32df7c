#pragma once
// The core's reactions that reach into the sign-in, the windows and the shut-down: what the bus
// does before it dispatches an event, the tray's mouse buttons, and the messages posted to the
// application.
#include <QString>
#include <QtGlobal>

// Run by the bus before the plug-ins see the event (see RegisterCoreReactions).
void CoreReactToEventCode(int ev);
void CoreReactToEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
void CoreTaskbarOnDispatch(int ev);

// The tray icon's button release: the middle button ends the program; the right button opens the
// tray menu when the alternate menu is on.
void TrayIconMouseUp(Qt::MouseButton button);
// A message posted to the application (see PostedMessages): 1032 refresh after login, 1033 main
// menu, 1035 links menu, 786 global hot key, 6031 a data window closed.
void AppMessage(int msg, qintptr wParam, qintptr lParam);
