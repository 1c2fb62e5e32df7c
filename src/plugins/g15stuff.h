#pragma once
// The keyboard display's glue: starting and stopping the display, drawing its menu page, and
// the state the main window's soft-button handlers share with it.
//
// The menu page shows "Sorvane 2" and the labels of the four soft buttons; the main window
// turns a press into an action (1 play the next episode, 2 announce on IRC, 3 the season
// browser, 4 the user's profile page) and runs it on the next tick of G15Timer.
#include <QtGlobal>

#include <functional>

class QImage;
class QTimer;
class TLcdG15;
class LcdFont;

extern TLcdG15* G15Lcd;          // the display while it runs, else nullptr
extern QImage* G15Canvas;        // the 8-bit picture sent to the display
extern QTimer* G15Timer;         // 50 ms; its tick runs the pending soft-button action
extern quint8 G15PendingAction;  // 1..4, the action waiting for the tick
extern bool G15Active;           // the display runs

// Action 3 opens the season browser; set by the application at start-up (nothing while unset).
extern std::function<void()> G15OpenSeasonBrowser;

// Starts the display (not in a second instance, not while it runs): opens it, clears it and
// puts the program's page in front. A display that does not open is told of by a tray
// balloon and leaves the display stopped.
void StartG15();
// Stops the display and frees its state (in a second instance only G15Active is cleared).
void StopG15();
// Draws the menu page and sends it, while the display runs.
void DrawG15MenuPage();

// The bitmap fonts of the menu page, from the resource module: the title's (7 pixels high)
// and the button labels' (6 pixels). Null fonts when the resources are missing.
const LcdFont& G15TitleFont();
const LcdFont& G15LabelFont();
