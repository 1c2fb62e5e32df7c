#pragma once
// The typed-code plug-in: watches the keys typed in the main window for two hidden codes. Each
// opens a prompt that overrides what the IRC video announcement says about the anime now
// playing: the first a score, the second a title. The codes act only while the IRC video
// plug-in is loaded. No window, no settings, no timer.
#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

#include "core/PluginsEngine_definitions.h"

// The codes as stored: newest key first, so a user types a code from its last letter to its
// first.
extern const QByteArray CheatCodeScore; // opens the fake-score prompt
extern const QByteArray CheatCodeName;  // opens the fake-name prompt

// Where the entered overrides go: the IRC video plug-in's SetScoreCheat and SetNameCheat
// (anime id, text). Joined when the program starts; unset, an entered text goes nowhere.
struct CheatTargets {
    std::function<void(int animeId, const QString& score)> SetScoreCheat;
    std::function<void(int animeId, const QString& name)> SetNameCheat;
};
extern CheatTargets IRCVideoCheats;

class TPlgCheats {
public:
    TPlgCheats();
    ~TPlgCheats();
    TPlgCheats(const TPlgCheats&) = delete;
    TPlgCheats& operator=(const TPlgCheats&) = delete;

    // The last 20 keys typed, newest at index 0 (zero where no key was typed yet).
    std::array<quint8, 20> Cheats{};

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // One key typed in the main window: a key code of one byte enters the buffer; then, while
    // the IRC video plug-in is loaded, a complete code opens its prompt.
    void KeyTyped(int Key);
    // True when `Code` occurs in the buffer read newest first, ignoring case.
    bool BufferHasCode(const QByteArray& Code) const;
};
