/*
 * Maps stored setting keys to the settings window's controls, and each control to its page, kind,
 * value range and caption. It also holds the fixed tables that window and the first-run wizard
 * draw on. SettingsBindings walks the key list once and uses SettingsControlNameOf, kindOf and
 * pageOfSection to build a cached binding per visible key. SettingsCaptionOf and the radio and
 * range lookups then answer per control name. The remaining functions are independent helpers:
 * labels for slider values, IRC template building and presets, parsing of a mIRC ini and a
 * subtitle answer, wizard step texts and player rows, and conversion of old folder entries. Most
 * lists are function-local statics built on first use.
 */
#include "ui/SettingsRules.h"

#include <QHash>
#include <algorithm>
#include <iterator>

#include "core/MyStrStuff.h"
#include "playback/players.h"
#include "ui/SettingsTexts.h"

namespace {

// Keys whose control is not named after them.
struct NameException {
    // Name of the control in the settings window.
    const char* control;
    // Stored key as it appears in the key list.
    const char* key;
};
// Checked before any naming rule in SettingsControlNameOf. For example, key "PlugPanelSystemInfo"
// would become "PlugButtonSystemInfo" by the prefix rule, but this row makes it
// "PlugButtonSysInfo".
constexpr NameException kNameExceptions[] = {
    {"Options_System_G15", "Opt_System_G15x"},
    {"Options_System_UseGzip", "Opt_System_UseGzip2"},
    {"PluginOptions_IRCVideo_IRCOptions", "PlgOpt_IRCVideo_IRCOpt"},
    {"PluginOptions_IRCVideo_IRCString3", "PlgOpt_IRCVideo_IRCString4"},
    {"PluginOptions_Sounds_ThemeLoadError", "PlgOpt_Sounds_ThemeSaveError"},
    {"PluginOptions_SysInfo_IRCString", "PlgOpt_SysInfo_IRCString2"},
    {"PluginOptions_Torrents_KeepTorrentsLog", "PgOpt_Torrents_KeepTorrentsLog"},
    {"PlugButtonMangaList", "PlugPanelMangaList2"},
    {"PlugButtonSysInfo", "PlugPanelSystemInfo"},
    {"PlugButtonTwitterUpdates", "PlugPanelTwitter"},
};

// Sets of options of which exactly one is on: they are radio buttons on their page.
const QList<QStringList> kRadioSets = {
    {"PluginOptions_MALUpdates_DirectUpdate", "PluginOptions_MALUpdates_NeverUpdate",
     "PluginOptions_MALUpdates_ScheduledUpdate", "PluginOptions_MALUpdates_SmartUpdate"},
    {"PluginOptions_PlayNext_CustomPlayNextPlayer", "PluginOptions_PlayNext_DefaultPlayNextPlayer"},
    {"PluginOptions_Notifications_EpUpdateDoNothing", "PluginOptions_Notifications_EpUpdateUseBalloon",
     "PluginOptions_Notifications_EpUpdateUseThemedWindow"},
    {"PluginOptions_FileProcessing_RenameUseOnlyTag", "PluginOptions_FileProcessing_RenameUsePattern"},
    {"PluginOptions_IRCVideo_SendToAllChannels", "PluginOptions_IRCVideo_SendToCustomChannels"},
    {"PluginOptions_IRCMusic_SendToAllChannels", "PluginOptions_IRCMusic_SendToCustomChannels"},
    {"PluginOptions_Torrents_uTorrentUseAnimeFolders", "PluginOptions_Torrents_uTorrentUseGlobalFolder"},
    {"PluginOptions_Torrents_PreferAVI", "PluginOptions_Torrents_PreferMKV"},
};

// A slider control and the bounds it allows. The same row makes kindOf choose Bar and gives
// SettingsControlRange its answer.
struct BarRow {
    const char* control;
    int min, max;
};
// Only controls listed here are sliders. Any other numeric control becomes a combo or a spin box.
constexpr BarRow kBars[] = {
    {"Options_Visual_TrackBarMainAlpha2", 25, 255},
    {"PluginOptions_AnimePanels_TrackBarAnimeAlpha2", 25, 255},
    {"PluginOptions_MALUpdates_TrackBarUpdateDelay", 1, 60},
    {"PluginOptions_IRCVideo_IRCVBroadcastDelay", 0, 120},
    {"PluginOptions_Recognition_RecognitionLevel", 1, 7},
    {"PluginOptions_Sounds_SoundVolume", 0, 10000},
};

// Unknown sections, including the empty one, give an empty page name, because QHash::value returns
// a default QString.
QString pageOfSection(const QString& section) {
    static const QHash<QString, QString> pages = {
        {"Main", "SystemGroup"},
        {"Visual", "VisualGroup"},
        {"PlgAnimeList", "AnimeListGroup"},
        {"PlgMangaList", "MangaListGroup"},
        {"PlgAnimePanels", "VisualGroup"},
        {"PlgMALUpdates", "MalUpdatesGroup"},
        {"PlgPlayNext", "PlayNextGroup"},
        {"PlgRecognition", "RecognitionGroup"},
        {"PlgIRCVideo", "IRCVideoGroup"},
        {"PlgIRCMusic", "IRCAudioGroup"},
        {"PlgMSNVideo", "MSNVideoGroup"},
        {"PlgPHPSig", "PHPSignatureGroup"},
        {"PlgNetPlayer", "NetworkPlayerGroup"},
        {"PlgNotify", "NotificationsGroup"},
        {"PlgSounds", "SoundsGroup"},
        {"PlgTorrents", "TorrentsGroup"},
        {"PlgFileProcess", "FileProcessingGroup"},
        {"PlgHotKeys", "HotKeysGroup"},
        {"PlgSysInfo", "SysInfoGroup"},
        {"NowPlay", "NowPlayingGroup"},
        {"PlgTwitter", "TwitterGroup"},
    };
    return pages.value(section);
}

// The PlugPanel prefix is tested before the type, so such a key is a plug-in button whatever its
// type. Bool keys become radio buttons when their control is in a radio set, else check boxes.
// String keys become password fields when marked Secret or named Opt_System_ProxyPass, else edits.
SettingsControlKind kindOf(const SettingKey& key, const QString& control) {
    const QString name = QString::fromLatin1(key.name);
    if (name.startsWith(QLatin1String("PlugPanel"))) return SettingsControlKind::PluginButton;
    switch (key.type) {
    case SettingType::Bool:
        return SettingsRadioSet(control) >= 0 ? SettingsControlKind::Radio : SettingsControlKind::Check;
    case SettingType::String:
    case SettingType::Secret:
        return key.type == SettingType::Secret || name == QLatin1String("Opt_System_ProxyPass")
                   ? SettingsControlKind::Password
                   : SettingsControlKind::Edit;
    // Every other type counts as numeric: a slider if listed in kBars, a combo if the window has
    // item texts for the control, otherwise a spin box.
    default:
        for (const BarRow& b : kBars)
            if (control == QLatin1String(b.control)) return SettingsControlKind::Bar;
        return SettingsComboTexts(control).isEmpty() ? SettingsControlKind::Spin : SettingsControlKind::Combo;
    }
}

// Swaps the {K}, {B} and {O} placeholders of the tables in this file for the characters IrcColour,
// IrcBold and IrcPlain.
QString irc(const char* text) {
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1String("{K}"), QString(IrcColour));
    s.replace(QLatin1String("{B}"), QString(IrcBold));
    s.replace(QLatin1String("{O}"), QString(IrcPlain));
    return s;
}

} // namespace

// Returns the index of the first set that holds the control, or -1 when none does. kindOf uses a
// non-negative result to choose Radio.
int SettingsRadioSet(const QString& control) {
    for (qsizetype i = 0; i < kRadioSets.size(); ++i)
        if (kRadioSets[i].contains(control)) return int(i);
    return -1;
}

// Each row gives a group box, the control that switches its members on and off (empty when none),
// and those members. The list is built on first call and shared afterwards.
const QList<SettingsSubGroup>& SettingsSubGroups() {
    static const QList<SettingsSubGroup> groups = {
        // The sign-in box: always usable, switched by nothing.
        {"Options_System_GroupAccount", "", {"Options_System_MALClientId", "Options_System_AutoLogin"}},
        {"Options_System_GroupProxy",
         "Options_System_UseProxy",
         {"Options_System_ProxyAddress", "Options_System_ProxyPort", "Options_System_ProxyUser",
          "Options_System_ProxyPass", "Options_System_ProxyType"}},
        {"PluginOptions_MSNVideo_GroupMSN",
         "PluginOptions_MSNVideo_MSNInfo",
         {"PluginOptions_MSNVideo_MSNCustomString", "PluginOptions_MSNVideo_MSNDisableHentai",
          "PluginOptions_MSNVideo_MSNOnlyMatch", "SpeedButton9"}},
        {"PluginOptions_PHPSignature_GroupPHPCall",
         "PluginOptions_PHPSignature_UsePHPSig",
         {"PluginOptions_PHPSignature_PHPSigCustomCode", "PluginOptions_PHPSignature_PHPSigCustomCodeText",
          "PluginOptions_PHPSignature_PHPSigURL", "PluginOptions_PHPSignature_OnlyListMatches",
          "PluginOptions_PHPSignature_DisableHentai"}},
        {"PluginOptions_HotKeys_GroupHotKeys",
         "PluginOptions_HotKeys_Enable",
         {"PluginOptions_HotKeys_SysWidePNShortCut", "PluginOptions_HotKeys_PlayNext_Key",
          "PluginOptions_HotKeys_PlayNext_Ctrl", "PluginOptions_HotKeys_SysWidePNShortCutIncludeWinKey"}},
        {"PluginOptions_IRCVideo_GroupNickChange",
         "PluginOptions_IRCVideo_IRCChangeNick",
         {"PluginOptions_IRCVideo_IRCChangeNickEp"}},
        {"PluginOptions_IRCVideo_GroupBroadcast",
         "PluginOptions_IRCVideo_IRCOptions",
         {"PluginOptions_IRCVideo_IRCVBroadcastDelay", "PluginOptions_IRCVideo_IRCOnlyNewEps2",
          "PluginOptions_IRCVideo_DontUpdateOutofRange"}},
        {"PluginOptions_Torrents_GroupuTorrent",
         "PluginOptions_Torrents_uTorrentSet",
         {"PluginOptions_Torrents_uTorrentPath", "PluginOptions_Torrents_uTorrentGlobalFolder",
          "PluginOptions_Torrents_uTorrentUseAnimeFolders", "PluginOptions_Torrents_uTorrentUseGlobalFolder",
          "SpeedButton5", "SpeedButton21"}},
    };
    return groups;
}

// Returns the first group that lists the control, or an empty string when it belongs to none.
QString SettingsSubGroupOf(const QString& control) {
    for (const SettingsSubGroup& g : SettingsSubGroups())
        if (g.members.contains(control)) return QString::fromLatin1(g.group);
    return {};
}

// The exception table wins over the PlugPanel rule, and both win over the general
// SettingControlName mapping. "PlugPanel" is 9 characters long, so mid(9) keeps the rest:
// "PlugPanelAnimeList" becomes "PlugButtonAnimeList".
QString SettingsControlNameOf(const QString& key) {
    for (const NameException& e : kNameExceptions)
        if (key == QLatin1String(e.key)) return QString::fromLatin1(e.control);
    if (key.startsWith(QLatin1String("PlugPanel"))) return QStringLiteral("PlugButton") + key.mid(9);
    return SettingControlName(key.toLatin1().constData());
}

const QList<SettingsBinding>& SettingsBindings() {
    // Built on the first call. Later calls return the same list, so changes to the key list after
    // that are not seen.
    static const QList<SettingsBinding> bindings = [] {
        QList<SettingsBinding> out;
        QString section;
        for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k) {
            // Section entries are not settings. They only set the section for the keys that
            // follow, and keys before the first section get an empty section and therefore an
            // empty page.
            if (k->type == SettingType::Section) {
                section = QString::fromLatin1(k->name);
                continue;
            }
            // Keys not shown in the settings window get no binding, so the control lookups below
            // never find them.
            if (!k->inSettingsWindow) continue;
            SettingsBinding b;
            b.key = k;
            b.section = section;
            b.control = SettingsControlNameOf(QString::fromLatin1(k->name));
            b.kind = kindOf(*k, b.control);
            // Plug-in buttons all live on PluginsGroup, whatever section their key sits in.
            b.page = b.kind == SettingsControlKind::PluginButton ? QStringLiteral("PluginsGroup")
                                                                 : pageOfSection(section);
            out.append(b);
        }
        return out;
    }();
    return bindings;
}

// Slider rows are checked first. "PluginOptions_Recognition_RecognitionLevel" gives 1..7, any name
// ending in MultiServerCount gives 1..20, and every other control gives 0..100000.
SettingsRange SettingsControlRange(const QString& control) {
    for (const BarRow& b : kBars)
        if (control == QLatin1String(b.control)) return {b.min, b.max};
    if (control == QLatin1String("Options_System_ScrollTypeLines")) return {1, 100};
    if (control.endsWith(QLatin1String("MultiServerCount"))) return {1, 20};
    return {0, 100000};
}

QStringList SettingsComboItems(const QString& control) {
    return SettingsComboTexts(control);
}

// Finds the control's binding by linear search. A plug-in button takes its caption from
// PluginButtonRows and falls back to the key's caption if no row matches. A control with no
// binding gives an empty string.
QString SettingsCaptionOf(const QString& control) {
    for (const SettingsBinding& b : SettingsBindings()) {
        if (b.control != control) continue;
        if (b.kind == SettingsControlKind::PluginButton)
            for (const PluginButtonRow& row : PluginButtonRows())
                if (control == QLatin1String(row.button)) return QString::fromLatin1(row.caption);
        return SettingsKeyCaption(QString::fromLatin1(b.key->name));
    }
    return {};
}

// The window's pages in display order, including pages that no binding maps to, such as
// RemoteControlGroup and LoggingGroup.
const QStringList& SettingsPages() {
    static const QStringList pages = {
        "SystemGroup",        "VisualGroup",         "PluginsGroup",       "AnimeListGroup",
        "MangaListGroup",     "MalUpdatesGroup",     "PlayNextGroup",      "RecognitionGroup",
        "NowPlayingGroup",    "IRCVideoGroup",       "IRCAudioGroup",      "MSNVideoGroup",
        "PHPSignatureGroup",  "NetworkPlayerGroup",  "NotificationsGroup", "SoundsGroup",
        "TorrentsGroup",      "FileProcessingGroup", "HotKeysGroup",       "SysInfoGroup",
        "RemoteControlGroup", "LoggingGroup",        "MalMessagesGroup",   "TwitterGroup",
    };
    return pages;
}

const QList<SettingsPageButton>& SettingsPageButtons() {
    // Captions and hints are the window's texts (SettingsTexts), by the button's name.
    static const QList<SettingsPageButton> buttons = [] {
        const struct {
            const char* button;
            const char* page;
        } rows[] = {
            {"ButtonSystem", "SystemGroup"},           {"ButtonVisual", "VisualGroup"},
            {"ButtonPlugins", "PluginsGroup"},         {"ButtonMALUpdates", "MalUpdatesGroup"},
            {"ButtonRecognition", "RecognitionGroup"}, {"ButtonPlayNext", "PlayNextGroup"},
            {"ButtonNowPlaying", "NowPlayingGroup"},   {"ButtonNotifications", "NotificationsGroup"},
        };
        QList<SettingsPageButton> list;
        for (const auto& r : rows)
            list.append({r.button, SettingsTextChars(r.button), r.page, SettingsHintChars(r.button)});
        return list;
    }();
    return buttons;
}

const QList<PluginButtonRow>& PluginButtonRows() {
    // Captions are the window's texts (SettingsTexts), by the button's name.
    static const QList<PluginButtonRow> rows = [] {
        const struct {
            const char* button;
            Plugins plugin;
            const char* page;
        } table[] = {
            {"PlugButtonAnimeList", PlugAnimeList, "AnimeListGroup"},
            {"PlugButtonMangaList", PlugMangaList, "MangaListGroup"},
            {"PlugButtonNetworkPlayer", PlugNetworkPlayer, "NetworkPlayerGroup"},
            {"PlugButtonFileProcessing", PlugFileProcessing, "FileProcessingGroup"},
            {"PlugButtonTorrents", PlugTorrents, "TorrentsGroup"},
            {"PlugButtonIRCVideo", PlugIRCVideo, "IRCVideoGroup"},
            {"PlugButtonIRCAudio", PlugIRCAudio, "IRCAudioGroup"},
            {"PlugButtonMSNVideo", PlugMSNVideo, "MSNVideoGroup"},
            {"PlugButtonPHPSignature", PlugPHPSignature, "PHPSignatureGroup"},
            {"PlugButtonHotKeys", PlugHotkeys, "HotKeysGroup"},
            {"PlugButtonSysInfo", PlugSystemInfo, "SysInfoGroup"},
            {"PlugButtonSounds", PlugSounds, "SoundsGroup"},
            {"PlugButtonLogging", PlugLogging, "LoggingGroup"},
            {"PlugButtonMalMessages", PlugMalMessages, "MalMessagesGroup"},
            {"PlugButtonTwitterUpdates", PlugTwitter, "TwitterGroup"},
        };
        QList<PluginButtonRow> list;
        for (const auto& r : table)
            list.append({r.button, SettingsTextChars(r.button), r.plugin, r.page});
        return list;
    }();
    return rows;
}

namespace {
// Any n below 2, zero included, takes the singular word: 1 gives "1 minute" and 5 gives "5
// minutes".
QString counted(int n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n < 2 ? one : many);
}
} // namespace

// 255 gives "No Transparency"; 200 gives "200 (255 = none)".
QString AlphaBarLabel(int value) {
    return value == 255 ? QStringLiteral("No Transparency")
                        : QString::number(value) + QStringLiteral(" (255 = none)");
}
QString UpdateDelayLabel(int minutes) {
    return counted(minutes, "minute", "minutes");
}
QString BroadcastDelayLabel(int seconds) {
    return counted(seconds, "second", "seconds");
}
// 1 gives "Level 1 (max)"; 3 gives "Level 3".
QString RecognitionLevelLabel(int level) {
    return level == 1 ? QStringLiteral("Level 1 (max)") : QStringLiteral("Level ") + QString::number(level);
}

// Each element starts with its two-digit code and "#", and BuildIrcStyle looks for exactly those
// codes in the chosen entries.
const QStringList& IrcStyleElements() {
    static const QStringList elements = {
        "01# Fansub name (group)",
        "02# Anime Name",
        "03# Current Episode",
        "04# Total Episodes",
        "05# Score",
        "06# (Score) / 10",
        "07# [Global Score]",
        "08# Current Viewers",
        "09# Total Plays (global)",
        "10# Number of chatters for this Anime",
        "11# URL of Anime info",
    };
    return elements;
}

QString BuildIrcStyle(int style, const QStringList& chosen) {
    // Each style: its head, then per element code 01..11 its text and the joint that follows it
    // (taken whether or not the elements around it are), then its tail.
    struct Part {
        const char* element;
        const char* joint;
    };
    struct Style {
        const char* head;
        Part parts[11];
        const char* tail;
    };
    static const Style styles[3] = {
        {"{K}4%WATCHING%",
         {{"{K}12 [%SUBNAME%]", ""},
          {"{K}12 %ANIME%", ""},
          {"{K}3 %EP%", ""},
          {"/%EPTOTAL%", " "},
          {" {K}4Score:{K}6 %SCORE%", ""},
          {"/10", ""},
          {" [%GLOBALSCORE%]", " "},
          {"{K}4Viewers:{K}13 %VIEWERS%", ""},
          {"/%TOTALPLAYS%", " "},
          {"{K}4Chatting:{K}2 %CHATTERS%", " "},
          {"{K}4%URL%", ""}},
         " {K}2{B} %SORV%"},
        {"{B}{K}0,1[{K}4\u00a4{B}{K}0 %WATCHING% ",
         {{"[%SUBNAME%] ", ""},
          {"%ANIME% ", ""},
          {"- %EP%", ""},
          {"/%EPTOTAL%", " "},
          {"- Score: %SCORE%", ""},
          {"/10", ""},
          {" [%GLOBALSCORE%]", " "},
          {"- Viewers: {K}13%VIEWERS%", ""},
          {"/%TOTALPLAYS%", " "},
          {"- Chatting: {K}13%CHATTERS%", " "},
          {"{K}4 %URL%", ""}},
         " {K}10{B} %SORV%"},
        {"{K}7,1\u00ab\u00ab %WATCHING%",
         {{"{K}11,01 [%SUBNAME%]", ""},
          {"{K}11,01 %ANIME%", " {K}7,1::"},
          {"{K}11,01 %EP%", ""},
          {"/%EPTOTAL%", " {K}7,1:: "},
          {"{K}11,01Score: %SCORE%", ""},
          {"/10", ""},
          {"{K}11,01 [%GLOBALSCORE%]", " {K}7,1:: "},
          {"{K}11,01Viewers: %VIEWERS%", ""},
          {"{K}11,01/%TOTALPLAYS%", " {K}7,1:: "},
          {"{K}11,01Chatting: %CHATTERS%", " {K}7,1::"},
          {"{K}11,01 %URL%", ""}},
         " {K}4,1\u00a6 {K}10,1{B} %SORV% {K}7,1\u00bb\u00bb"},
    };
    // Styles are numbered from 1. Anything outside 1..3 gives an empty string.
    if (style < 1 || style > 3) return {};
    const Style& st = styles[style - 1];
    // Joining lets one search cover the whole choice, so a code is found wherever it appears in
    // any entry's text.
    const QString all = chosen.join(QLatin1Char('\n'));
    QString out = irc(st.head);
    for (int i = 0; i < 11; ++i) {
        // The field is zero-padded to width 2: i = 0 gives "01#" and i = 10 gives "11#".
        const QString code = QStringLiteral("%1#").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (all.contains(code)) out += irc(st.parts[i].element);
        // Joints are added even when the element is left out. With style 1 and only "02#" and
        // "03#" chosen, the text before collapsing is the head, "{K}12 %ANIME%", "{K}3 %EP%", four
        // single blanks from the joints of elements 4, 7, 9 and 10, and the tail.
        out += irc(st.parts[i].joint);
    }
    out += irc(st.tail);
    CollapseBlanks(out);
    if (style == 3) {
        // Separators left next to each other by missing elements: keep only the last one. The
        // blanks were collapsed first, so two separators always stand one blank apart.
        const QString sep = irc("{K}7,1::");
        const QString twice = sep + QLatin1Char(' ') + sep;
        for (qsizetype at = out.indexOf(twice); at >= 0; at = out.indexOf(twice))
            out.remove(at, sep.size());
        CollapseBlanks(out);
    }
    return out;
}

namespace {
// A preset button, the control its text fills, and the template with IRC placeholders.
struct PresetRow {
    const char* button;
    const char* target;
    const char* text;
};
constexpr PresetRow kPresets[] = {
    {"Button9", "PluginOptions_IRCVideo_IRCString3",
     "{K}4 %WATCHING%{K}12 %ANIME%{K}3 %EP%/%EPTOTAL% {K}4Score:{K}6 %SCORE%/10 [%GLOBALSCORE%] "
     "{K}4Viewers:{K}13 "
     "%VIEWERS%/%TOTALPLAYS% {K}4Chatting:{K}2 %CHATTERS%{K}4 %URL%{K}2{B} %SORV%"},
    {"Button10", "PluginOptions_IRCVideo_IRCString3",
     "{B}{K}0,1[{K}4\u00a4{B}{K}0 %WATCHING% %ANIME% - %EP%/%EPTOTAL% - Score: %SCORE%/10 [%GLOBALSCORE%] - "
     "Viewers: "
     "%VIEWERS%/%TOTALPLAYS% Chatting: %CHATTERS% %SORV%{B}{K}4\u00a4{K}00]{O}"},
    {"Button11", "PluginOptions_IRCVideo_IRCString3",
     "{K}7,1\u00ab\u00ab %WATCHING%{K}11,01 %ANIME% {K}7,1::{K}11,01 %EP%/%EPTOTAL% {K}7,1:: {K}11,01Score: "
     "%SCORE% "
     "[%GLOBALSCORE%] {K}7,1:: {K}11,01Viewers: %VIEWERS%/%TOTALPLAYS% {K}7,1:: {K}11,01Chatting: %CHATTERS% "
     "{K}7,1::{K}11,01 %URL% {K}4,1\u00a6{K}10,1{B} %SORV% {K}7,1\u00bb\u00bb"},
    {"Button4", "PluginOptions_IRCMusic_IRCString",
     "{K}7,1\u00ab\u00ab %LISTENING%{K}11,01 %SONG% {K}7,1::{K}11,01[%PLAYER%] {K}7,1:: %URL% "
     "{K}4,1\u00a6{K}10,1{B} "
     "%SORV% {K}7,1\u00bb\u00bb"},
    {"Button8", "PluginOptions_SysInfo_IRCString",
     "{K}12\u00a6{K}6 {K}7,1\u00ab\u00ab{B}{K}7,1 SysInfo: {K}0,1Os: {B}{K}11,1 %OS% {K}7,1 ::{B}{K}0,1 "
     "Uptime: "
     "{B}{K}11,1 %UPTIME% {K}7,1::{B}{K}0,1 Ram Used: {B}{K}11,1 %RAMUSED%/%RAMTOTAL% [%RAMLOAD%] {K}7,1 "
     "::{B}{K}0,1 "
     "Disk Free: {B}{K}11,1 %DISKFREE%/%DISKTOTAL% {K}7,1 ::{B}{K}0,1 Video: {B}{K}11,1 %VIDEOCARD% @ "
     "%VIDEORES% "
     "{K}7,1 ::{B}{K}0,1 CPU: {B}{K}11,1 %CPUNAME% [%CPUSPEED%][%CPUCORES% cores] {K}7,1 ::\u00ab\u00ab "
     "{K}12\u00a6{K}6 {K}{K}{K}{B}{K}9,1%SORV%"},
    {"SpeedButton9", "PluginOptions_MSNVideo_MSNCustomString",
     "Anime: %ANIME% ~ %EP%/%EPTOTAL% ~ Score: %SCORE% ~ %URL% ~ %SORV%"},
    {"SpeedButton23", "PluginOptions_FileProcessing_RenameFilePattern", "[%FANSUB%] %NAME% - %EP% %MALTAG%"},
};
} // namespace

// The placeholders are expanded on the way out. An unknown button gives an empty string.
QString TemplatePresetText(const QString& button) {
    for (const PresetRow& p : kPresets)
        if (button == QLatin1String(p.button)) return irc(p.text);
    return {};
}

// Names the control that the preset button fills, or gives an empty string for an unknown button.
QString TemplatePresetTarget(const QString& button) {
    for (const PresetRow& p : kPresets)
        if (button == QLatin1String(p.button)) return QString::fromLatin1(p.target);
    return {};
}

// Only the first line that holds "ServiceName=", in any letter case, is used; later lines are
// never read. Trailing CR and LF are stripped, and everything after that line's first '=' is
// returned: "ServiceName=abc\r\n" gives "abc". No such line gives nullopt.
std::optional<QString> MircServiceName(const QStringList& iniLines) {
    for (QString line : iniLines) {
        if (!line.contains(QLatin1String("ServiceName="), Qt::CaseInsensitive)) continue;
        while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) return std::nullopt;
        return line.mid(eq + 1);
    }
    return std::nullopt;
}

QString CleanSubsAnswer(const QString& answer) {
    QString s = answer;
    // Removing one marker can join the halves of another ("[[||"), so repeat until none is left.
    while (s.contains(QLatin1String("[|")) || s.contains(QLatin1String("|]"))) {
        s.remove(QLatin1String("[|"));
        s.remove(QLatin1String("|]"));
    }
    // Commas become blanks only after every marker is gone: "[|a,b|]" gives "a b".
    s.replace(QLatin1Char(','), QLatin1Char(' '));
    return s;
}

const QList<SoundTestRow>& SoundTestRows() {
    // Each row is a test button, the option control naming the sound, and the sound file name.
    static const QList<SoundTestRow> rows = {
        {"SoundsButtonNetwork", "PluginOptions_Sounds_NetworkError", "LoginError.mp3"},
        {"SoundsButtonTorrents", "PluginOptions_Sounds_NewTorrents", "NewTorrents.mp3"},
        {"SoundsButtonUpdateError", "PluginOptions_Sounds_UpdateError", "UpdateError.mp3"},
        {"SoundsButtonUpdateRequired", "PluginOptions_Sounds_UpdateRequired", "UpdateRequired.mp3"},
        {"SoundsButtonFileError", "PluginOptions_Sounds_FileNotFound", "FileNotFound.mp3"},
        {"SoundsButtonStartUp", "PluginOptions_Sounds_StartUp", "StartUp.mp3"},
        {"SoundsButtonThemeError", "PluginOptions_Sounds_ThemeLoadError", "ThemeLoadError.mp3"},
        {"SoundsButtonNewTheme", "PluginOptions_Sounds_NewThemeInstalled", "NewTheme.mp3"},
        {"SoundsButtonMediaNotFound", "PluginOptions_Sounds_MediaNotFound", "MediaNotFound.mp3"},
    };
    return rows;
}

WizardStepView WizardStepViewOf(int step) {
    static const char* const titles[WizardSteps] = {
        "Import Settings",
        "MAL Account and Login Options",
        "Anime List",
        "Media Player",
        "Privacy",
        "IRC Broadcast",
        "MSN Messenger Playing Title",
        "Torrents",
        "PlayNext Root Anime Folders",
        "Basic Setup is Complete!",
    };
    // Out-of-range steps are clamped, so 0 shows as step 1 and anything too large shows as the
    // last step. The title therefore always indexes a valid row of titles.
    step = qBound(1, step, WizardSteps);
    WizardStepView v;
    v.title = QStringLiteral("%1 / %2: ").arg(step).arg(WizardSteps) + QString::fromLatin1(titles[step - 1]);
    v.previousEnabled = step > 1;
    // Only the last step offers SAVE instead of Next, and only the first has Previous disabled.
    v.nextCaption = step == WizardSteps ? QStringLiteral("SAVE") : QStringLiteral("Next");
    return v;
}

// Returns the text explaining why a page cannot be used, or nullptr when it can. Step 1 is
// unusable only without older settings, while steps 5 and 7 always are.
const char* WizardPageUnusableText(int step, bool olderSettingsFound) {
    switch (step) {
    case 1: return olderSettingsFound ? nullptr : SettingsTextChars("WizardNoOlderSettings");
    case 5: return SettingsTextChars("WizardPrivacyUnused");
    case 7: return SettingsTextChars("WizardNoMessenger");
    default: return nullptr;
    }
}

QList<WizardPlayerRow> WizardPlayerRows(const QStringList& watched,
                                        const std::function<bool(const QString& program)>& installed) {
    static const struct {
        const char* code;
        // The wizard lists these players first, in this order, and may tick them by asking whether
        // their program is installed.
        const char* program;
    } here[] = {{"24#", "mpv"}, {"11#", "vlc"}, {"15#", "smplayer"}, {"23#", "kodi"}};
    QList<WizardPlayerRow> first, rest;
    for (const QString& entry : PlayerDisplayNames()) {
        WizardPlayerRow row;
        row.stored = entry;
        // The shown name is everything after the entry's first blank, so the leading code is
        // dropped.
        row.name = entry.section(QLatin1Char(' '), 1);
        const auto* local = std::find_if(std::begin(here), std::end(here),
                                         [&entry](const auto& h) { return entry.startsWith(QLatin1String(h.code)); });
        const bool ofThisSystem = local != std::end(here);
        // With no watched list, a player is ticked only if it is in the table above and installed
        // reports its program. A null callback leaves every row unticked. With a watched list, a
        // row is ticked exactly when its stored entry is in that list.
        row.ticked = watched.isEmpty() ? ofThisSystem && installed && installed(QLatin1String(local->program))
                                       : watched.contains(entry);
        (ofThisSystem ? first : rest) << row;
    }
    // The players of this system in the order of the table above.
    std::stable_sort(first.begin(), first.end(), [](const WizardPlayerRow& a, const WizardPlayerRow& b) {
        const auto rank = [](const WizardPlayerRow& r) {
            for (size_t i = 0; i < std::size(here); ++i)
                if (r.stored.startsWith(QLatin1String(here[i].code))) return i;
            // A row matching no code ranks last. Rows in first always matched a code when they
            // were sorted into it.
            return std::size(here);
        };
        return rank(a) < rank(b);
    });
    return first + rest;
}

// Old entries look like "|id|folder|...": "|42|/anime/x|" becomes "[|42|][|/anime/x|]", and
// anything after the third bar is ignored. Entries without a leading bar, with fewer than three
// bars, with an empty or non-digit id, or with an empty folder are dropped.
QStringList ConvertOldFolderEntries(const QStringList& entries) {
    QStringList out;
    for (const QString& e : entries) {
        if (e.size() < 2 || !e.startsWith(QLatin1Char('|'))) continue;
        const qsizetype idEnd = e.indexOf(QLatin1Char('|'), 1);
        if (idEnd < 0) continue;
        const QString id = e.mid(1, idEnd - 1);
        const qsizetype folderEnd = e.indexOf(QLatin1Char('|'), idEnd + 1);
        if (folderEnd < 0) continue;
        const QString folder = e.mid(idEnd + 1, folderEnd - idEnd - 1);
        // Only ASCII digits count, and an empty id fails before the scan.
        const bool numeric = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (!numeric || folder.isEmpty()) continue;
        out << QStringLiteral("[|") + id + QStringLiteral("|][|") + folder + QStringLiteral("|]");
    }
    return out;
}

QString AboutBuildLine(const QString& versionText) {
    return QStringLiteral("Sorvane 2 - build: ") + versionText;
}

AboutThemeLines AboutThemeLinesFor(const QString& themeStore, const QString& name, const QString& author,
                                   const QString& comments) {
    AboutThemeLines l;
    // The store value "No Theme" short-circuits: only the theme line is set, and comments are
    // neither set nor marked for showing.
    if (themeStore == QLatin1String("No Theme")) {
        l.themeLine = QStringLiteral("Theme Info: no theme loaded.");
        return l;
    }
    l.themeLine = QStringLiteral("Theme Info: ") + name + QStringLiteral(" by ") + author;
    // The literal "Comments" counts as no comments, so it is neither shown nor copied.
    l.showComments = comments != QLatin1String("Comments");
    if (l.showComments) l.comments = comments;
    return l;
}
