#pragma once
// Sign-in and the connection display: the one list-service client, its sign-in and token
// refresh, and what the main window and the tray show of the connection.
#include <QString>

#include "listservice/MyOAuthV2.h"

// Shows connection state `State` (0 logging in, 1 logged in, 2 login failed, 3 service disabled,
// 4 new version, 5 network error, 6 checking the service, 7 offline) in the status label, the
// tray and the taskbar.
void SetConnectionState(int State);
// Creates the one API client (MALApi) with the stored tokens; its reports go to MALApiCallback.
void CreateMALApi();
// Signs in (browser sign-in when tokens are missing) or fetches the user information. A call
// made while one runs (from a timer or click inside its network wait) does not nest: the
// running one repeats once when it is done.
void RefreshAfterLogin();
// Turns failed calls into the network-error state, with the reason in the status label; the
// reason stays there until a later success of the same kind (sign-in, user information, anime
// list, manga list, anime or manga update) takes it off. Tokens and the signed-in user's name
// are copied into the settings, and written to the disk at once when they changed.
void MALApiCallback(CallbackReasons Reason, const QString& Caller);
// The status label of a failed call: "Network Error: " and the HTTP status with its phrase, or
// the client's message when no HTTP status explains it (time-out, refused connection,
// unreadable answer).
QString NetworkErrorLabel(int httpCode, const QString& message);
// What the user is told when a sign-in cannot start because no client id is set.
QString NoClientIdMessage();
void LogOff();
// The auto-login at start: with stored sign-in tokens, the sign-in button's work (user
// information and lists); without them, the status line says that a first sign-in is needed.
void AutoLogin();
// What the status line says when auto-login finds no stored sign-in.
QString AutoLoginNeedsSignInText();
