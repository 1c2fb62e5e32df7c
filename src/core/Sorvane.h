#pragma once
// The program's start-up sequence: everything from the first instruction to the message loop
// and the clean-up after it, the core start-up (AppStartup) and the one shut-down routine
// (AppShutdown) through which every ordinary exit goes. The program's main() only hands over.
#include <QString>
#include <QStringList>

int SorvaneMain(int argc, char** argv);

// Creates the core objects and the plug-ins; called once, after the settings were loaded.
void AppStartup();
// Unloads the plug-ins (they save their caches and logs), frees the core objects and ends the
// event loop. Runs its work once; before the core has started it is a fatal error.
void AppShutdown();

// The program's command-line arguments (without the program itself).
extern QStringList AppParams;

// The theme drawn for a random-theme start: every installed theme has the same chance.
// Empty for an empty list.
QString PickRandomTheme(const QStringList& themes);
