/*
 * Plays a short sound when certain plug-in events arrive, either one of twenty built-in sounds
 * from the resources or an MP3 the user placed in the profile's Sounds folder. PluginEvent maps
 * the event to its setting through SoundGroupOf and calls PlayDSSound. PlayDSSound loads the
 * bytes, sets active_ and calls play, which decodes them and starts a QAudioSink. Only one sound
 * plays at a time. Its end, its failure or the guard timer starts STimer, and STimer's timeout
 * calls release, which frees the sink and the buffer and clears active_ so the next sound can
 * start.
 */
#include "plugins/PluginSounds.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/SoundDecoder.h"
#include "playback/PluginRecognition.h"
#include "platform/WholeFile.h"

namespace {

// Indexed by sound number minus one, so the valid numbers are 1 to 20.
const char* const kSoundNames[20] = {"AUUU",  "AUUU2",      "IAAAHH",   "URUSAI", "URUSAI1", "DAME",  "ERROR",
                                     "ERROR2", "ERROR3",    "ERROR4",   "ERROR5", "ERROR6",  "GOMENNASAI",
                                     "KOREDEII", "MISC1",   "MISC2",    "NANI",   "POIPOI",  "PYON",  "TAIHEN"};

// The delay between a sound's end or failure and its release.
constexpr int kReleaseDelayMs = 50;
// The margin past a sound's length after which a playing sound counts as stuck.
constexpr int kEndMarginMs = 5000;

QString soundsFolder() {
    return ProfilePath(QStringLiteral("Sounds/"));
}

} // namespace

const QString TPlgSounds::HelpFileName = QStringLiteral("How To Use Custom Sounds.txt");

// For example 1 gives "AUUU" and 20 gives "TAIHEN"; 0, 21 or any other number outside 1 to 20
// gives an empty name.
QString TPlgSounds::SoundResourceName(int snd) {
    if (snd < 1 || snd > 20)
        return {};
    return QString::fromLatin1(kSoundNames[snd - 1]);
}

// It hands back a pointer to the global option rather than its value, so the caller reads the
// current choice. False means the event has no sound.
bool TPlgSounds::SoundGroupOf(int ev, int*& setting, QString& customFile) {
    switch (ev) {
    case EvAppInitialized:
        setting = &PlgOpt_Sounds_StartUp;
        customFile = QStringLiteral("StartUp.mp3");
        return true;
    case EvNetworkError:
    case EvLoginFailed:
    case EvServiceDisabled:
    case EvTorrentFeedError:
    case EvTorrentDownloadFailed:
    case EvTwitterSendFailed:
        setting = &PlgOpt_Sounds_NetworkError;
        customFile = QStringLiteral("LoginError.mp3");
        return true;
    case EvNewVersionAvailable:
        setting = &PlgOpt_Sounds_UpdateRequired;
        customFile = QStringLiteral("UpdateRequired.mp3");
        return true;
    case EvMediaNotInList:
        setting = &PlgOpt_Sounds_MediaNotFound;
        customFile = QStringLiteral("MediaNotFound.mp3");
        return true;
    case EvUpdateFailed:
    case EvTagsUpdateFailed:
        setting = &PlgOpt_Sounds_UpdateError;
        customFile = QStringLiteral("UpdateError.mp3");
        return true;
    case EvNewTorrents:
        setting = &PlgOpt_Sounds_NewTorrents;
        customFile = QStringLiteral("NewTorrents.mp3");
        return true;
    case EvEpisodeSearchFailed:
        setting = &PlgOpt_Sounds_FileNotFound;
        customFile = QStringLiteral("FileNotFound.mp3");
        return true;
    case EvThemeInstalled:
        setting = &PlgOpt_Sounds_NewThemeInstalled;
        customFile = QStringLiteral("NewTheme.mp3");
        return true;
    case EvThemeInstallFailed:
        setting = &PlgOpt_Sounds_ThemeSaveError;
        customFile = QStringLiteral("ThemeLoadError.mp3");
        return true;
    default:
        return false;
    }
}

QByteArray TPlgSounds::HelpFileText() {
    QString text = QStringLiteral("To use custom sounds, you must copy MP3 files to this folder with the following names:\r\n\r\n");
    // These are the same custom file names that SoundGroupOf hands out.
    for (const char* name : {"LoginError.mp3", "NewTorrents.mp3", "UpdateError.mp3", "UpdateRequired.mp3",
                             "FileNotFound.mp3", "StartUp.mp3", "ThemeLoadError.mp3", "NewTheme.mp3",
                             "MediaNotFound.mp3"})
        text += QString::fromLatin1(name) + QStringLiteral("\r\n");
    // The lines end in CR LF and are stored in the cp1252 encoding.
    return encodeCp1252(text);
}

TPlgSounds::TPlgSounds() {
    PlgSounds = this;
    STimer = std::make_unique<QTimer>();
    // The timer's interval is fixed here. guard_ gets its interval in play, once the sound's
    // length is known.
    STimer->setSingleShot(true);
    STimer->setInterval(kReleaseDelayMs);
    QObject::connect(STimer.get(), &QTimer::timeout, STimer.get(), [this] { release(); });
    guard_ = std::make_unique<QTimer>();
    guard_->setSingleShot(true);
    QObject::connect(guard_.get(), &QTimer::timeout, guard_.get(), [this] { release(); });

    // Without a profile there is no sounds folder to make or fill.
    const QString folder = soundsFolder();
    QDir dir(folder);
    // mkdir makes only the last folder level. When it fails, the folder still does not exist and
    // the help file is skipped.
    if (!folder.isEmpty() && !dir.exists() && !QDir().mkdir(folder))
        SendEvent(EvTrayNotify, 1, 1, 3000, QStringLiteral("Error accessing sounds folder"), QString(),
                  QStringLiteral("btError"), QStringLiteral("Plug Sounds"));
    const QString help = folder + HelpFileName;
    // The help file is written only when it is missing, so a file the user has edited is kept.
    if (!folder.isEmpty() && dir.exists() && !QFileInfo::exists(help))
        WholeFile::write(help, HelpFileText());

    PlgSoundsLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugSounds);
}

TPlgSounds::~TPlgSounds() {
    PlgSoundsLoaded = false;
    STimer->stop();
    guard_->stop();
    // A sound still playing is freed before the unload signal goes out.
    release();
    SendPluginSignal(SigPluginUnloaded, PlugSounds);
    // The global is cleared only while it still points at this object.
    if (PlgSounds == this)
        PlgSounds = nullptr;
}

void TPlgSounds::PluginSignal(int, Plugins) {}

void TPlgSounds::PluginEvent(int ev, int, int, int, const QString& st1, const QString&, const QString& st3) {
    // "Play sounds" off silences every event; the settings window's test buttons still play.
    if (!PlgOpt_Sounds_EnableSounds) return;
    // A personal video that is not in the list is no missing anime: no sound for it.
    if (ev == EvMediaNotInList && !NotInListWorthTelling(st1, st3)) return;
    int* setting = nullptr;
    QString customFile;
    if (!SoundGroupOf(ev, setting, customFile))
        return;
    // A setting of 21 selects the custom file; 0 reaches PlayDSSound and plays nothing.
    if (*setting == 21)
        PlayDSSound(21, false, true, ProfilePath(QStringLiteral("Sounds/") + customFile));
    else
        PlayDSSound(*setting, true, false, QString());
}

void TPlgSounds::PlayDSSound(int snd, bool UseDLL, bool UseFile, const QString& SFile) {
    // A new sound that arrives while one plays is dropped, not queued.
    if (snd == 0 || active_)
        return;
    fName.clear();
    QByteArray bytes;
    if (UseFile) {
        // A missing custom file returns quietly, leaving active_ unset.
        if (!FileAndFolderExist(SFile))
            return;
        fName = SFile;
        QFile file(SFile);
        // An unreadable file leaves `bytes` empty, and the empty bytes still go to play.
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else {
        // Built-in sounds are read from memory: no file is written for them.
        const QString name = SoundResourceName(snd);
        bytes = name.isEmpty() ? QByteArray() : ResourceData(name, UseDLL);
        if (bytes.isEmpty())
            return;
        fName = name;
    }
    // active_ is set before play because completed and failed, which play may call at once, act
    // only while it is set.
    active_ = true;
    play(bytes);
}

void TPlgSounds::play(const QByteArray& encoded) {
    const SoundDecoder::Pcm sound = SoundDecoder::decodeMp3(encoded);
    if (!sound.ok()) {
        failed(sound.error);
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        // Nowhere to play it: the sound is over.
        completed();
        return;
    }
    QAudioFormat format;
    format.setSampleRate(sound.sampleRate);
    format.setChannelCount(sound.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    pcm_ = std::make_unique<QBuffer>();
    pcm_->setData(sound.samples);
    pcm_->open(QIODevice::ReadOnly);
    SoundFilter = std::make_unique<QAudioSink>(device, format);
    // The setting's range of 0 to 10000 maps to a volume of 0.0 to 1.0: 5000 gives 0.5, and values
    // outside the range are clamped.
    SoundFilter->setVolume(static_cast<qreal>(std::clamp(PlgOpt_Sounds_SoundVolume, 0, 10000)) / 10000.0);
    QObject::connect(SoundFilter.get(), &QAudioSink::stateChanged, SoundFilter.get(), [this](QAudio::State state) {
        // Drained (every sample played) or stopped by a failing output: the sound is over.
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            completed();
    });
    SoundFilter->start(pcm_.get());
    if (SoundFilter->error() != QAudio::NoError) {
        completed();
        return;
    }
    // durationForBytes gives microseconds. For example, 176400 bytes of 44100 Hz stereo Int16 give
    // 1000 ms and a guard of 6000 ms. The cap at one hour keeps the sum inside an int.
    const qint64 lengthMs = format.durationForBytes(pcm_->size()) / 1000;
    guard_->start(static_cast<int>(std::min<qint64>(lengthMs, 3600 * 1000)) + kEndMarginMs);
}

void TPlgSounds::completed() {
    // An idle state followed by a stopped state starts only one release, because a running STimer
    // is left alone.
    if (active_ && !STimer->isActive())
        STimer->start();
}

void TPlgSounds::failed(const QString& reason) {
    // The failure starts the release, as the end of a sound does, so that the sounds after
    // this one play.
    if (!active_ || STimer->isActive())
        return;
    STimer->start();
    Dialogs::message(QStringLiteral("Error during sound playback: ") + reason, QCoreApplication::applicationName());
}

void TPlgSounds::release() {
    // Either timer can be the one that called this, and stopping both keeps the other from running
    // it a second time.
    STimer->stop();
    guard_->stop();
    if (!active_)
        return;
    active_ = false;
    if (SoundFilter) {
        // The output's last signals must not start a release of the next sound.
        QObject::disconnect(SoundFilter.get(), nullptr, nullptr, nullptr);
        SoundFilter->stop();
        // The sink is destroyed before the buffer it reads from.
        SoundFilter.reset();
    }
    pcm_.reset();
}
