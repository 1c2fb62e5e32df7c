#pragma once
// The program's start-up sequence: everything from the first instruction to the message loop
// and the clean-up after it, the core start-up (AppStartup) and the one shut-down routine
// (AppShutdown) through which every ordinary exit goes. The program's main() only hands over.
#include <QString>
#include <QStringList>

int SorvaneMain(int argc, char** argv);

// The start-up sequence up to the message loop, with the resource module at
// `resourceModulePath`. False when the program ends here (exit code 0).
bool ProgramStart(const QString& resourceModulePath);
// The clean-up after the message loop: a shut-down that has not run yet (the desktop session
// ended the loop), then the settings, the instance guard and the windows.
void ProgramEnd();

// Creates the core objects and the plug-ins; called once, after the settings were loaded.
void AppStartup();
// Unloads the plug-ins (they save their caches and logs), frees the core objects and ends the
// event loop. Runs its work once; before the core has started it is a fatal error.
void AppShutdown();

// The desktop session asks to save before it ends: the settings are saved now. When the quit
// follows, the clean-up does not save them again; when the logout is cancelled, nothing
// changes for the next ordinary exit.
void SessionSaveRequested();

// How long a control's hint stays up once shown, in milliseconds (the application's hint-hide
// pause); 0 gives back Qt's own choice, which grows with the hint's length.
void SetHintHidePause(int ms);
int HintHidePause();

// The program's command-line arguments (without the program itself).
extern QStringList AppParams;

// Run on a profile's first start, after the core started: the setup wizard, shown modally;
// answers whether it was saved (a cancelled wizard runs again at the next start). Tests replace
// it (a modal window would wait for a user).
extern bool (*FirstStartWizard)();
// What the main window's status line says at start while no media player is watched.
QString NoPlayerWatchedText();

// The theme drawn for a random-theme start: every installed theme has the same chance.
// Empty for an empty list.
QString PickRandomTheme(const QStringList& themes);

// The start-up's write test: an empty file "dummy" is written into the data root and deleted.
// False, with the reason in `error`, when that fails.
bool WriteTestPasses(QString& error);

// Start-up reads two settings as raw text, before the settings are loaded:
// several instances are allowed when the settings file holds the whole line
// "   <Opt_System_MultipleInstances>1</Opt_System_MultipleInstances>" (case ignored) ...
bool RawMultipleInstancesAllowed(const QString& settingsFile);
// ... and the splash shows unless the file's one "Main" section stores "1" for
// Opt_System_DisableSplash.
bool RawShowSplash(const QString& settingsFile);
