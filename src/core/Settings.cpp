#include "core/Settings.h"

#include "core/ScreenFit.h"

#include "platform/FileAssociation.h"
#include "platform/MoveFileNoReplace.h"
#include "platform/WholeFile.h"

#include "core/TopWnd.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <iterator>
#include <optional>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/LibraryXML2.h"
#include "core/PluginsEngine.h"
#include "core/Scramblers.h"
#include "core/libunit.h"

// The variables start empty and zero; SetDefaults gives them their defaults.
#define SETTINGS_SECTION(name)
#define SETTING_STR(name, def, shown) QString name;
#define SETTING_SECRET(name, def, shown) QString name;
#define SETTING_INT(name, def, shown) int name = 0;
#define SETTING_INT64(name, def, shown) qint64 name = 0;
#define SETTING_BOOL(name, def, shown) bool name = false;
#include "core/SettingsKeys.def"

QStringList PlgAnimeListBookmarks;
QStringList PlgPlayNextRootFolders;
QStringList PlgPlayNextFolders;
QStringList PlgRecognitionPlayers;
QStringList PlgTorrentsSubs;
QStringList PlgTorrentsDownloaded;
QStringList PlgTorrentsGlobalDiscardStorage;
QStringList ThemesList;

namespace {

constexpr bool InWindow = true;
constexpr bool NotInWindow = false;

const SettingKey kKeys[] = {
#define SETTINGS_SECTION(name) {SettingType::Section, #name},
#define SETTING_STR(name, def, shown) {SettingType::String, #name, shown, &name},
#define SETTING_SECRET(name, def, shown) {SettingType::Secret, #name, shown, &name},
#define SETTING_INT(name, def, shown) {SettingType::Int, #name, shown, nullptr, &name},
#define SETTING_INT64(name, def, shown) {SettingType::Int64, #name, shown, nullptr, nullptr, &name},
#define SETTING_BOOL(name, def, shown) {SettingType::Bool, #name, shown, nullptr, nullptr, nullptr, &name},
#include "core/SettingsKeys.def"
};

QStringList* const kSideLists[] = {
    &PlgAnimeListBookmarks, &PlgPlayNextRootFolders, &PlgPlayNextFolders,
    &PlgRecognitionPlayers, &PlgTorrentsSubs,        &PlgTorrentsDownloaded,
    &PlgTorrentsGlobalDiscardStorage, &ThemesList,
};

} // namespace

const SettingKey* SettingKeysBegin() { return std::begin(kKeys); }
const SettingKey* SettingKeysEnd() { return std::end(kKeys); }

QString SettingControlName(const char* key) {
    const QString name = QString::fromLatin1(key);
    const struct {
        const char* prefix;
        const char* spelled;
    } prefixes[] = {{"Opt_", "Options_"}, {"PlgOpt_", "PluginOptions_"}, {"Sys_", "System_"}};
    for (const auto& p : prefixes)
        if (name.startsWith(QLatin1String(p.prefix)))
            return QLatin1String(p.spelled) + name.mid(qstrlen(p.prefix));
    return name;
}

void SetDefaults() {
    for (QStringList* list : kSideLists)
        list->clear();
#define SETTINGS_SECTION(name)
#define SETTING_STR(name, def, shown) name = QString::fromUtf8(def);
#define SETTING_SECRET(name, def, shown) name = QString::fromUtf8(def);
#define SETTING_INT(name, def, shown) name = def;
#define SETTING_INT64(name, def, shown) name = def;
#define SETTING_BOOL(name, def, shown) name = def;
#include "core/SettingsKeys.def"
}

void FreeSettingsLists() {
    for (QStringList* list : kSideLists)
        list->clear();
}

int* PlugPanelOf(Plugins id) {
    switch (PluginIndex(id)) {
    case PlugAnimeList: return &PlugPanelAnimeList;
    case PlugMangaList: return &PlugPanelMangaList2;
    case PlugNetworkPlayer: return &PlugPanelNetworkPlayer;
    case PlugFileProcessing: return &PlugPanelFileProcessing;
    case PlugTorrents: return &PlugPanelTorrents;
    case PlugIRCVideo: return &PlugPanelIRCVideo;
    case PlugIRCAudio: return &PlugPanelIRCAudio;
    case PlugMSNVideo: return &PlugPanelMSNVideo;
    case PlugPHPSignature: return &PlugPanelPHPSignature;
    case PlugHotkeys: return &PlugPanelHotKeys;
    case PlugSystemInfo: return &PlugPanelSystemInfo;
    case PlugSounds: return &PlugPanelSounds;
    case PlugLogging: return &PlugPanelLogging;
    case PlugMalMessages: return &PlugPanelMalMessages;
    case PlugTwitter: return &PlugPanelTwitter;
    default: return nullptr;
    }
}

void PluginStateChanged(int ev, Plugins plug) {
    // The plug-ins freed at exit keep their stored state.
    if (ShuttingDown)
        return;
    if (int* setting = PlugPanelOf(plug))
        *setting = ev == SigPluginLoaded ? 1 : 0;
    if (SettingsWindowOpen && SettingsWindowFace.greyPluginButtons)
        SettingsWindowFace.greyPluginButtons();
}

// ---- the store ----

namespace {

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates the settings folder when it is missing; it is kept readable by the owner only, since
// its files hold tokens.
bool ensureSettingsFolder(QString* error) {
    const QString folder = SettingsFolder();
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("no profile folder is chosen");
        return false;
    }
    if (QFileInfo(folder).isDir()) {
        QFile::setPermissions(folder, kOwnerOnlyFolder);
        return true;
    }
    const QString parent = QFileInfo(folder.chopped(1)).absolutePath();
    if ((QDir().mkpath(parent) && QDir().mkdir(folder, kOwnerOnlyFolder)) || QFileInfo(folder).isDir())
        return true;
    if (error)
        *error = QStringLiteral("cannot create the folder ") + folder;
    return false;
}

// Replaces a file of the settings folder as a whole (temporary file, then rename), readable by
// the owner only. A failure leaves the old file as it was.
bool writeSettingsFile(const QString& name, const QByteArray& bytes, QString* error) {
    if (!ensureSettingsFolder(error))
        return false;
    if (!WholeFile::write(SettingsFile(name), bytes, error, kOwnerOnlyFile))
        return false;
    QFile::setPermissions(SettingsFile(name), kOwnerOnlyFile);
    return true;
}

} // namespace

QString SettingsFolder() { return ProfilePath(QStringLiteral("Settings/")); }

QString SettingsFile(const QString& name) {
    const QString folder = SettingsFolder();
    return folder.isEmpty() ? QString() : folder + name;
}

namespace {

// The side lists with their files, the group that saves them and the section after which the
// settings file's writer saves them.
struct SideList {
    const char* file;
    QStringList* list;
    int group;
    const char* afterSection;
};
const SideList kSideListFiles[] = {
    {"PlgAnimeListBookmarks", &PlgAnimeListBookmarks, ListBookmarks, "Visual"},
    {"PlgPlayNextRootFolders", &PlgPlayNextRootFolders, ListPlayNextFolders, "PlgMALUpdates"},
    {"PlgPlayNextFolders", &PlgPlayNextFolders, ListPlayNextFolders, "PlgMALUpdates"},
    {"PlgRecognitionPlayers", &PlgRecognitionPlayers, ListRecognitionPlayers, "PlgRecognition"},
    {"PlgTorrentsSubs", &PlgTorrentsSubs, ListTorrents, "PlgSounds"},
    {"PlgTorrentsDownloaded", &PlgTorrentsDownloaded, ListTorrents, "PlgSounds"},
    {"PlgTorrentsGlobalDiscardStorage", &PlgTorrentsGlobalDiscardStorage, ListTorrents, "PlgSounds"},
};

} // namespace

QStringList SettingsFileMasks() {
    QStringList masks{QStringLiteral("SettingsExtended.xml"), QStringLiteral("SettingsExtended.xml.unreadable-*"),
                      QStringLiteral("Settings.xml"), QStringLiteral("PreInit"), QStringLiteral("LastExitNote"),
                      QStringLiteral("LastExitNote.reserve")};
    for (const SideList& s : kSideListFiles)
        masks << QLatin1String(s.file);
    return masks;
}

namespace {

// A side list file: one entry per line; a last line break adds no entry.
QStringList readListFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeText(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// One line per entry: a line break inside an entry (a file name may hold one) becomes a blank,
// so that it can never split the entry into two.
QByteArray listFileText(const QStringList& list) {
    QByteArray bytes;
    for (const QString& entry : list) {
        QString line = entry;
        line.replace(QLatin1String("\r\n"), QLatin1String(" "));
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        bytes += line.toUtf8() + "\r\n";
    }
    return bytes;
}

QString storedValue(const SettingKey& k) {
    switch (k.type) {
    case SettingType::String:
        // One line per key, and no value can end its key or section or form another one.
        return ItemValueText(*k.str, ItemValueForm::OneLine);
    case SettingType::Secret:
        // The password is kept only when the user asked for it.
        if (k.str == &PasswordBox_Text && !Opt_System_SavePassword)
            return {};
        return EncodeCredential(*k.str);
    case SettingType::Int:
        return QString::number(*k.i32);
    case SettingType::Int64:
        return QString::number(*k.i64);
    case SettingType::Bool:
        return *k.b ? QStringLiteral("1") : QStringLiteral("0");
    case SettingType::Section:
        break;
    }
    return {};
}

void readKey(TLibXML2& xml, const SettingKey& k) {
    const QString name = QString::fromLatin1(k.name);
    switch (k.type) {
    case SettingType::String:
        *k.str = xml.GetItem(name);
        break;
    case SettingType::Secret:
        *k.str = DecodeCredential(xml.GetItem(name));
        break;
    case SettingType::Int:
        *k.i32 = xml.GetItemInt(name);
        break;
    case SettingType::Int64:
        *k.i64 = xml.GetItemInt64(name);
        break;
    case SettingType::Bool: {
        const QString text = xml.GetItem(name);
        if (!text.isEmpty())
            *k.b = text == QLatin1String("1");
        break;
    }
    case SettingType::Section:
        break;
    }
}

} // namespace

namespace {

// Set when the settings file could not be read nor moved aside: it is then never overwritten.
bool keepUnreadableSettings = false;
// The pre-init file's text while its last write failed: the next whole save writes it again (and
// reports it when it fails again), so that a profile's first start is not forgotten unsaid.
std::optional<QByteArray> unsavedPreInit;

// A settings file this program wrote holds every section, each closed, the last one at its end.
// One that cannot be opened, is no file, ends inside a section or lacks the last section (cut
// short, possibly just after another section's end) is not read as settings. A section missing
// in between is a hand edit and only keeps its defaults.
bool settingsTextReadable(const QString& file, TLibXML2& xml) {
    const QFileInfo info(file);
    QFile f(file);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    f.close();
    xml.LoadFromFile(file);
    bool lastPresent = false;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        if (k->type != SettingType::Section)
            continue;
        xml.SetMainNode(QString::fromLatin1(k->name));
        lastPresent = xml.Nodes > 0;
        if (lastPresent && xml.NodeLocsEnd.first() == TLibXML2::UnclosedNode)
            return false;
    }
    return lastPresent;
}

// Moves an unreadable settings file beside itself under a dated name, before anything can
// overwrite it, and tells the user once.
void keepUnreadableAside(const QString& file) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString target = file + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = file + QStringLiteral(".unreadable-") + stamp + QStringLiteral("-%1").arg(n);
    QString error;
    const bool moved = MoveFileNoReplace(file, target, &error);
    keepUnreadableSettings = !moved;
    const QString name = QFileInfo(file).fileName();
    Dialogs::message(moved ? QStringLiteral("The settings file %1 could not be read. It was kept as %2; the "
                                            "default settings are used, and you may need to sign in again.")
                                 .arg(name, QDir::toNativeSeparators(target))
                           : QStringLiteral("The settings file %1 could not be read, nor kept aside (%2). The default "
                                            "settings are used for now and that file is left untouched.")
                                 .arg(QDir::toNativeSeparators(file), error),
                     QCoreApplication::applicationName());
}

} // namespace

void LoadSettings() {
    TLibXML2 xml;
    keepUnreadableSettings = false;
    unsavedPreInit.reset();
    const QString file = SettingsFile(QStringLiteral("SettingsExtended.xml"));
    const QFileInfo info(file);
    if ((info.exists() || info.isSymLink()) && !settingsTextReadable(file, xml)) {
        xml.ClearData();
        keepUnreadableAside(file);
    }
    bool sectionPresent = false;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        if (k->type == SettingType::Section) {
            xml.SetMainNode(QString::fromLatin1(k->name));
            sectionPresent = xml.Nodes > 0 && xml.LoadNode(1);
            continue;
        }
        if (sectionPresent)
            readKey(xml, *k);
    }
    if (Opt_System_ScrollTypeLines == 0)
        Opt_System_ScrollTypeLines = 5;

    for (const SideList& s : kSideListFiles) {
        const QString path = SettingsFile(QLatin1String(s.file));
        if (FileExistsChecked(path))
            *s.list = readListFile(path);
    }
    RefreshThemesList();
    if (MainFace.topMost)
        MainFace.topMost->SetAlwaysOnTop(Opt_System_AlwaysOnTop);
    if (Opt_Visual_TrackBarMainAlpha2 < 255) {
        if (MainFace.setMainAlpha) MainFace.setMainAlpha(Opt_Visual_TrackBarMainAlpha2);
    } else if (PlgOpt_AnimePanels_TrackBarAnimeAlpha2 < 255) {
        if (MainFace.setPanelsAlpha) MainFace.setPanelsAlpha(PlgOpt_AnimePanels_TrackBarAnimeAlpha2);
    }
}

namespace {

// The whole text of the settings file: every section in order, each key on its own line.
QString settingsFileText() {
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    const char* section = nullptr;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        if (k->type == SettingType::Section) {
            if (section)
                text += QStringLiteral(" </") + QLatin1String(section) + QLatin1Char('>') + crlf;
            section = k->name;
            text += QStringLiteral(" <") + QLatin1String(section) + QLatin1Char('>') + crlf;
        } else {
            const QString name = QString::fromLatin1(k->name);
            text += QStringLiteral("   <") + name + QLatin1Char('>') + storedValue(*k) + QStringLiteral("</") + name +
                    QLatin1Char('>') + crlf;
        }
    }
    if (section)
        text += QStringLiteral(" </") + QLatin1String(section) + QLatin1Char('>') + crlf;
    return text;
}

bool reportSaveFailures(const QStringList& failures) {
    if (failures.isEmpty())
        return true;
    Dialogs::message(QStringLiteral("Failed to save settings: ") + failures.join(QStringLiteral("; ")),
                     QCoreApplication::applicationName());
    return false;
}

// Writes the settings file unless an unreadable one is kept in its place, and the pre-init file
// when its own write failed; a failure joins `failures`.
void writeMainSettingsFile(QStringList& failures) {
    QString error;
    if (unsavedPreInit) {
        if (writeSettingsFile(QStringLiteral("PreInit"), *unsavedPreInit, &error))
            unsavedPreInit.reset();
        else
            failures.prepend(error);
    }
    if (keepUnreadableSettings)
        return;
    if (!writeSettingsFile(QStringLiteral("SettingsExtended.xml"), settingsFileText().toUtf8(), &error))
        failures.prepend(error);
}

} // namespace

bool SaveSettings(bool OnlyList, int ListId, bool Force) {
    SendEvent(EvSettingsSaved, 0, 0, 0, Force ? QStringLiteral("1") : QStringLiteral("0"), QString(), QString(),
              QStringLiteral("SaveSettings"));
    if (!Force && Opt_System_SSDSafe)
        return true;
    // Before a profile is chosen there is no settings folder to write to.
    if (SettingsFolder().isEmpty())
        return false;

    // The side lists, each group after the section it follows in the file.
    QStringList failures;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
        if (k->type != SettingType::Section)
            continue;
        for (const SideList& s : kSideListFiles) {
            if (qstrcmp(s.afterSection, k->name) != 0 || (OnlyList && s.group != ListId))
                continue;
            QString error;
            if (!writeSettingsFile(QLatin1String(s.file), listFileText(*s.list), &error))
                failures << error;
        }
    }
    if (!OnlyList)
        writeMainSettingsFile(failures);
    return reportSaveFailures(failures);
}

bool SaveSettingsFileNow() {
    // Before a profile is chosen there is no settings folder to write to.
    if (SettingsFolder().isEmpty())
        return false;
    QStringList failures;
    writeMainSettingsFile(failures);
    return reportSaveFailures(failures);
}

bool ReadPreInit(bool& joinedClub, bool& wizardUsed) {
    const QString fileName = SettingsFile(QStringLiteral("PreInit"));
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    joinedClub = false;
    wizardUsed = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.compare(QLatin1String("System_JoinedClub=1"), Qt::CaseInsensitive) == 0)
            joinedClub = true;
        if (line.compare(QLatin1String("System_WizardUsed=1"), Qt::CaseInsensitive) == 0)
            wizardUsed = true;
    }
    return true;
}

bool WritePreInit(bool wizardUsed, bool clubAsked) {
    QByteArray text;
    if (clubAsked) text += "System_JoinedClub=1\r\n";
    if (wizardUsed) text += "System_WizardUsed=1\r\n";
    const bool written = writeSettingsFile(QStringLiteral("PreInit"), text, nullptr);
    unsavedPreInit = written ? std::nullopt : std::optional<QByteArray>(text);
    return written;
}

namespace {

const char* const kExitNote = "LastExitNote";
const char* const kExitNoteReserve = "LastExitNote.reserve";
// The room kept for the note; the note's text is cut to fit in it with its temporary name.
constexpr qsizetype kExitNoteRoom = 8192;

// Where a note goes when the settings folder takes none (a folder made read-only, a full disk):
// the cache folder, which outlives the session, then the runtime folder, which often lies on
// another file system. Each profile has its own name there.
QStringList exitNoteElsewhere() {
    QStringList out;
    const QByteArray profile = QCryptographicHash::hash(QDir::cleanPath(UserDir).toUtf8(), QCryptographicHash::Sha1);
    const QString name = QStringLiteral("/sorvane2/") + QLatin1String(kExitNote) + QLatin1Char('-') +
                         QString::fromLatin1(profile.toHex().left(16));
    for (const auto kind : {QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation})
        if (const QString folder = QStandardPaths::writableLocation(kind); !folder.isEmpty()) out << folder + name;
    return out;
}

// Writes a note outside the profile, its folder and the note the owner's only.
bool writeNoteElsewhere(const QString& path, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    QFile::setPermissions(folder, kOwnerOnlyFolder);
    return WholeFile::write(path, bytes, error, kOwnerOnlyFile);
}

// A note that was told and could not be removed is remembered by its fingerprint in this file
// beside the notes written elsewhere, so that it is never told twice.
QString toldRecordOf(const QString& elsewhere) { return elsewhere + QStringLiteral(".told"); }

QByteArray fingerprint(const QByteArray& note) {
    return QCryptographicHash::hash(note, QCryptographicHash::Sha1).toHex();
}

} // namespace

bool WriteExitNote(const QStringList& untold) {
    if (untold.isEmpty())
        return true;
    QString text = QStringLiteral("As Sorvane last ended (%1), it could not save everything:\n\n")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    text += untold.join(QLatin1Char('\n'));
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kExitNoteRoom - 512) {
        bytes.truncate(kExitNoteRoom - 512);
        // Not in the middle of a character.
        while (!bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80) bytes.chop(1);
        if (!bytes.isEmpty() && uchar(bytes.back()) >= 0xC0) bytes.chop(1);
        bytes += "\n…";
    }
    // The reserve's room goes to the note.
    QFile::remove(SettingsFile(QLatin1String(kExitNoteReserve)));
    QString error;
    if (writeSettingsFile(QLatin1String(kExitNote), bytes, &error))
        return true;
    QStringList errors{error};
    for (const QString& path : exitNoteElsewhere()) {
        if (writeNoteElsewhere(path, bytes, &error))
            return true;
        errors << error;
    }
    std::fprintf(stderr, "Sorvane: the note of what could not be saved was not written either: %s\n",
                 qPrintable(errors.join(QStringLiteral("; "))));
    return false;
}

QString TakeExitNote() {
    const QStringList elsewhere = exitNoteElsewhere();
    QSet<QByteArray> toldBefore;
    for (const QString& path : elsewhere) {
        QFile record(toldRecordOf(path));
        if (record.open(QIODevice::ReadOnly))
            for (const QByteArray& line : record.readAll().split('\n'))
                if (!line.isEmpty()) toldBefore.insert(line);
    }
    QStringList texts;
    QSet<QByteArray> seen, stillThere;
    // Without a profile only the notes kept elsewhere are read.
    QStringList notes = elsewhere;
    if (const QString own = SettingsFile(QLatin1String(kExitNote)); !own.isEmpty()) notes.prepend(own);
    for (const QString& path : notes) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.read(kExitNoteRoom);
        file.close();
        const QByteArray print = fingerprint(bytes);
        if (!toldBefore.contains(print) && !seen.contains(print)) {
            if (const QString text = QString::fromUtf8(bytes).trimmed(); !text.isEmpty()) texts << text;
        }
        seen.insert(print);
        if (!QFile::remove(path))
            stillThere.insert(print);
    }
    // Only the notes that stay are remembered, where the record can be written.
    const QByteArray record = QList<QByteArray>(stillThere.cbegin(), stillThere.cend()).join('\n');
    bool recorded = stillThere.isEmpty();
    for (const QString& path : elsewhere) {
        if (!recorded && writeNoteElsewhere(toldRecordOf(path), record, nullptr))
            recorded = true;
        else if (QFileInfo::exists(toldRecordOf(path)))
            QFile::remove(toldRecordOf(path));
    }
    const QString reserve = SettingsFile(QLatin1String(kExitNoteReserve));
    if (!QFileInfo(reserve).isFile() || QFileInfo(reserve).size() != kExitNoteRoom)
        writeSettingsFile(QLatin1String(kExitNoteReserve), QByteArray(kExitNoteRoom, '\n'), nullptr);
    return texts.join(QStringLiteral("\n\n"));
}

void RefreshThemesList() {
    ThemesList.clear();
    if (ThemesFolder.isEmpty())
        return;
    static const QString extension = QStringLiteral(".sorv2theme");
    const QDir folder(ThemesFolder);
    const QStringList names =
        folder.entryList({QStringLiteral("*") + extension}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names)
        if (name.endsWith(extension, Qt::CaseSensitive))
            ThemesList.append(name.chopped(extension.size()));
    if (MainFace.rebuildThemeMenu) MainFace.rebuildThemeMenu();
}

QString AutorunEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/sorvane2.desktop");
}

void SetAutorun() {
    const QString path = AutorunEntryPath();
    if (!Opt_System_StartUpWindows) {
        QFile::remove(path);
        return;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Sorvane 2\nExec=") +
                          FileAssociation::quotedExecArgument(QCoreApplication::applicationFilePath()) +
                          QStringLiteral("\nTerminal=false\n");
    // Runs at every start and exit: the entry is rewritten only when it changed.
    bool failed = false;
    FileAssociation::writeIfDifferent(path, entry.toUtf8(), &failed);
}

// ---- window placements ----

namespace {

using PlacementEntries = QMap<QString, QMap<QString, QString>>;

QString placementsFile() { return SettingsFile(QStringLiteral("Settings.xml")); }

// The entries of the placement file; `whole` tells whether the file was there and read to its
// end without a fault (else a store rewrites it even when it changes no entry).
PlacementEntries readPlacements(bool* whole = nullptr) {
    PlacementEntries entries;
    if (whole) *whole = false;
    // Without a profile there is no file to read.
    const QString fileName = placementsFile();
    if (fileName.isEmpty())
        return entries;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("Entry"))
            path = xml.attributes().value(QLatin1String("path")).toString();
        else if (xml.name() == QLatin1String("Value")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            entries[path][name] = xml.readElementText();
        }
    }
    if (whole) *whole = !xml.hasError();
    return entries;
}

bool writePlacements(const PlacementEntries& entries) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Configuration"));
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeAttribute(QStringLiteral("path"), entry.key());
        for (auto v = entry->cbegin(); v != entry->cend(); ++v) {
            xml.writeStartElement(QStringLiteral("Value"));
            xml.writeAttribute(QStringLiteral("name"), v.key());
            xml.writeCharacters(v.value());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return writeSettingsFile(QStringLiteral("Settings.xml"), bytes, nullptr);
}

bool storeValues(const QString& path, const QMap<QString, QString>& values) {
    bool whole = false;
    PlacementEntries entries = readPlacements(&whole);
    const PlacementEntries before = entries;
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        entries[path][v.key()] = v.value();
    // The file holds exactly these entries already (the usual case at exit, when no window
    // moved): nothing to rewrite and sync.
    if (whole && entries == before)
        return true;
    return writePlacements(entries);
}

} // namespace

namespace WindowPlacements {

bool store(const QString& path, const QWidget* window, const QMap<QString, QString>& more) {
    QRect r = window->normalGeometry();
    if (!r.isValid())
        r = window->geometry();
    // A size or a place the screen forced is not the user's: theirs is kept for a screen with room
    // for it.
    r.setSize(ScreenFit::ownSize(window, r.size()));
    r.moveTopLeft(ScreenFit::ownPosition(window, r.topLeft()));
    QMap<QString, QString> values = {{QStringLiteral("Left"), QString::number(r.x())},
                                     {QStringLiteral("Top"), QString::number(r.y())},
                                     {QStringLiteral("Width"), QString::number(r.width())},
                                     {QStringLiteral("Height"), QString::number(r.height())},
                                     {QStringLiteral("State"), window->isMaximized() ? QStringLiteral("Maximized")
                                                                                     : QStringLiteral("Normal")}};
    values.insert(more);
    return storeValues(path, values);
}

bool restore(const QString& path, QWidget* window) {
    const auto entries = readPlacements();
    const auto entry = entries.constFind(path);
    if (entry == entries.cend())
        return false;
    bool okW = false, okH = false, okX = false, okY = false;
    const int w = entry->value(QStringLiteral("Width")).toInt(&okW);
    const int h = entry->value(QStringLiteral("Height")).toInt(&okH);
    const int x = entry->value(QStringLiteral("Left")).toInt(&okX);
    const int y = entry->value(QStringLiteral("Top")).toInt(&okY);
    if (!(okW && okH && okX && okY) || w <= 0 || h <= 0)
        return false;
    window->setGeometry(x, y, w, h);
    if (entry->value(QStringLiteral("State")) == QLatin1String("Maximized"))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

bool storeValue(const QString& path, const QString& name, const QString& v) { return storeValues(path, {{name, v}}); }

QString value(const QString& path, const QString& name, const QString& fallback) {
    const auto entries = readPlacements();
    const auto entry = entries.constFind(path);
    if (entry == entries.cend() || !entry->contains(name))
        return fallback;
    return entry->value(name);
}

bool storeBool(const QString& path, const QString& name, bool v) {
    return storeValue(path, name, v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool boolValue(const QString& path, const QString& name, bool fallback) {
    const QString v = value(path, name).trimmed().toUpper();
    if (v == QLatin1String("TRUE") || v == QLatin1String("YES") || v == QLatin1String("Y"))
        return true;
    if (v == QLatin1String("FALSE") || v == QLatin1String("NO") || v == QLatin1String("N"))
        return false;
    return fallback;
}

} // namespace WindowPlacements
