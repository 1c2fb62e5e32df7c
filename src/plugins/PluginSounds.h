#pragma once
// The sounds plug-in: plays a short sound when certain events pass the bus (start-up, network
// and login errors, failed list updates, new torrents, theme installs, ...). Each group of
// events has a setting: 0 no sound, 1..20 a built-in sound of the resource module, 21 the
// group's custom MP3 file in the profile's "Sounds" folder. One sound plays at a time; a sound
// asked for while another plays (or waits to be released) is dropped, not queued. The settings
// window's test buttons call PlayDSSound.
//
// A sound is decoded whole into memory by our own MP3 decoder (not by the media plug-ins the
// machine happens to have), then played by an audio output. Whatever ends a sound, its end, a
// file that cannot be decoded (reported in a message box), or an audio output that is missing,
// fails or never answers, the player goes back to idle, so one bad sound never silences the
// later ones.
#include <QByteArray>
#include <QString>

#include <memory>

#include "core/PluginsEngine_definitions.h"

class QAudioSink;
class QBuffer;
class QTimer;

class TPlgSounds {
public:
    TPlgSounds();
    ~TPlgSounds();
    TPlgSounds(const TPlgSounds&) = delete;
    TPlgSounds& operator=(const TPlgSounds&) = delete;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Plays built-in sound `snd` (1..20; from the resource module with UseDLL, else from the
    // program's own resources) or, with UseFile, the file SFile (snd then only has to be
    // non-zero). Nothing happens for 0, for a missing file or resource, or while a sound plays.
    void PlayDSSound(int snd, bool UseDLL, bool UseFile, const QString& SFile);

    // True from the start of a sound until the player has been released.
    bool Active() const { return active_; }
    // The sound last handed to the player: the custom file's path or the built-in sound's name.
    QString fName;

    // The resource name of built-in sound `snd`; empty outside 1..20.
    static QString SoundResourceName(int snd);
    // The sound setting and the custom file name of an event's group; false for other events.
    static bool SoundGroupOf(int ev, int*& setting, QString& customFile);
    // The help file's name in the "Sounds" folder and its content.
    static const QString HelpFileName;
    static QByteArray HelpFileText();

private:
    void play(const QByteArray& encoded);
    void completed();
    void failed(const QString& reason);
    void release();

    // The output playing the decoded sound; none while idle.
    std::unique_ptr<QAudioSink> SoundFilter;
    std::unique_ptr<QTimer> STimer;
    // Releases a sound whose output never reports its end: the sound's length and a margin.
    std::unique_ptr<QTimer> guard_;
    std::unique_ptr<QBuffer> pcm_; // the decoded samples the output reads
    bool active_ = false;
};
