// The settings window's rules without a window: which control shows which key, the bar labels,
// the announcement style builder and presets, the IRC client's service name, subscription
// answers, the wizard's steps and folder conversion, and the about box's texts.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "playback/players.h"
#include "ui/SettingsRules.h"
#include "ui/SettingsTexts.h"
#include "support/TestUtil.h"

namespace {

QString irc(QString s) {
    s.replace("{K}", QString(IrcColour));
    s.replace("{B}", QString(IrcBold));
    s.replace("{O}", QString(IrcPlain));
    return s;
}

TEST(SettingsBindings, EveryWindowKeyHasOneNamedControlOnAPage) {
    QSet<QString> controls;
    int windowKeys = 0;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k)
        if (k->type != SettingType::Section && k->inSettingsWindow) ++windowKeys;
    ASSERT_EQ(SettingsBindings().size(), windowKeys);
    for (const SettingsBinding& b : SettingsBindings()) {
        EXPECT_TRUE(SettingsPages().contains(b.page)) << b.key->name << " on " << b.page.toStdString();
        EXPECT_FALSE(controls.contains(b.control)) << "two keys share " << b.control.toStdString();
        controls.insert(b.control);
    }
}

TEST(SettingsBindings, ControlNamesFollowTheRuleAndItsExceptions) {
    const struct {
        const char* key;
        const char* control;
        SettingsControlKind kind;
    } cases[] = {
        {"Opt_System_AlwaysOnTop", "Options_System_AlwaysOnTop", SettingsControlKind::Check},
        {"PlgOpt_MALUpdates_SmartUpdate", "PluginOptions_MALUpdates_SmartUpdate", SettingsControlKind::Radio},
        {"Opt_System_G15x", "Options_System_G15", SettingsControlKind::Check},
        {"PlgOpt_IRCVideo_IRCOpt", "PluginOptions_IRCVideo_IRCOptions", SettingsControlKind::Check},
        {"PlgOpt_IRCVideo_IRCString4", "PluginOptions_IRCVideo_IRCString3", SettingsControlKind::Edit},
        {"PlgOpt_Sounds_ThemeSaveError", "PluginOptions_Sounds_ThemeLoadError", SettingsControlKind::Combo},
        {"PlgOpt_SysInfo_IRCString2", "PluginOptions_SysInfo_IRCString", SettingsControlKind::Edit},
        {"PgOpt_Torrents_KeepTorrentsLog", "PluginOptions_Torrents_KeepTorrentsLog",
         SettingsControlKind::Check},
        {"PlugPanelAnimeList", "PlugButtonAnimeList", SettingsControlKind::PluginButton},
        {"PlugPanelMangaList2", "PlugButtonMangaList", SettingsControlKind::PluginButton},
        {"PlugPanelSystemInfo", "PlugButtonSysInfo", SettingsControlKind::PluginButton},
        {"PlugPanelTwitter", "PlugButtonTwitterUpdates", SettingsControlKind::PluginButton},
        {"Opt_System_ProxyPass", "Options_System_ProxyPass", SettingsControlKind::Password},
        {"Opt_Visual_TrackBarMainAlpha2", "Options_Visual_TrackBarMainAlpha2", SettingsControlKind::Bar},
        {"PlgOpt_Recognition_RecognitionLevel", "PluginOptions_Recognition_RecognitionLevel",
         SettingsControlKind::Bar},
        {"PlgOpt_HotKeys_PlayNext_Ctrl", "PluginOptions_HotKeys_PlayNext_Ctrl", SettingsControlKind::Combo},
        {"PlgOpt_PlayNext_FindFilesAutoCheckTime", "PluginOptions_PlayNext_FindFilesAutoCheckTime",
         SettingsControlKind::Spin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsControlNameOf(c.key), c.control) << c.key;
        bool found = false;
        for (const SettingsBinding& b : SettingsBindings())
            if (QLatin1String(b.key->name) == QLatin1String(c.key)) {
                found = true;
                EXPECT_EQ(b.control, c.control);
                EXPECT_EQ(int(b.kind), int(c.kind)) << c.key;
            }
        EXPECT_TRUE(found) << c.key;
    }
}

TEST(SettingsBindings, PluginButtonsAreTheFifteenPlugPanelKeys) {
    QStringList fromKeys, fromButtons;
    for (const SettingsBinding& b : SettingsBindings())
        if (b.kind == SettingsControlKind::PluginButton) {
            fromKeys << b.control;
            EXPECT_EQ(b.page, "PluginsGroup");
        }
    for (const PluginButtonRow& r : PluginButtonRows()) {
        fromButtons << r.button;
        EXPECT_TRUE(SettingsPages().contains(r.page)) << r.button;
        ASSERT_NE(PlugPanelOf(r.plugin), nullptr) << r.button;
    }
    fromKeys.sort();
    fromButtons.sort();
    EXPECT_EQ(fromButtons.size(), 15);
    EXPECT_EQ(fromKeys, fromButtons);
}

TEST(SettingsBindings, RadioSetsHoldExactlyOneDefaultEach) {
    SetDefaults();
    QHash<int, int> onPerSet;
    for (const SettingsBinding& b : SettingsBindings())
        if (b.kind == SettingsControlKind::Radio) onPerSet[SettingsRadioSet(b.control)] += *b.key->b ? 1 : 0;
    ASSERT_FALSE(onPerSet.isEmpty());
    for (auto it = onPerSet.cbegin(); it != onPerSet.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "radio set " << it.key();
}

TEST(SettingsBindings, DefaultsFitTheirControls) {
    // A default outside its bar's range or combo's items would be changed by merely opening
    // and applying the window.
    SetDefaults();
    for (const SettingsBinding& b : SettingsBindings()) {
        if (b.kind == SettingsControlKind::Bar || b.kind == SettingsControlKind::Spin) {
            const SettingsRange r = SettingsControlRange(b.control);
            EXPECT_GE(*b.key->i32, r.min) << b.key->name;
            EXPECT_LE(*b.key->i32, r.max) << b.key->name;
        } else if (b.kind == SettingsControlKind::Combo) {
            EXPECT_LT(*b.key->i32, SettingsComboItems(b.control).size()) << b.key->name;
        }
    }
}

// A key's name split into words where a capital follows a lower-case letter, after its prefix
// and section ("PlgOpt_PlayNext_DontPlayRaws" -> "Dont Play Raws"): what the window once showed.
QString splitAtCapitals(QString name) {
    const qsizetype first = name.indexOf('_'), second = first < 0 ? -1 : name.indexOf('_', first + 1);
    name = name.mid(second > 0 ? second + 1 : first + 1).replace('_', ' ');
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i].isUpper() && name[i - 1].isLower()) out += ' ';
        out += name[i];
    }
    return out;
}

TEST(SettingsTexts, EveryControlHasACaptionWrittenForPeople) {
    EXPECT_EQ(splitAtCapitals("PlgOpt_PlayNext_DontPlayRaws"), "Dont Play Raws");
    QSet<QString> keysWithCaption;
    for (const SettingsBinding& b : SettingsBindings()) {
        const QString key = QString::fromLatin1(b.key->name);
        const QString caption = SettingsCaptionOf(b.control);
        ASSERT_FALSE(caption.trimmed().isEmpty()) << key.toStdString();
        if (b.kind == SettingsControlKind::PluginButton) {
            // A plug-in button carries its plug-in's name, not a caption of the key's own.
            EXPECT_TRUE(SettingsKeyCaption(key).isEmpty()) << key.toStdString();
            continue;
        }
        keysWithCaption.insert(key);
        EXPECT_EQ(caption, SettingsKeyCaption(key));
        EXPECT_NE(caption.toLower(), splitAtCapitals(key).toLower()) << key.toStdString();
        EXPECT_NE(caption.toLower(), splitAtCapitals(b.control).toLower()) << key.toStdString();
        EXPECT_FALSE(caption.contains('_')) << key.toStdString();
        EXPECT_LE(caption.size(), 60) << key.toStdString();
    }
    // Keys the window does not show have no caption that could pass for one.
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k)
        if (k->type != SettingType::Section && !keysWithCaption.contains(QLatin1String(k->name))) {
            EXPECT_TRUE(SettingsKeyCaption(QLatin1String(k->name)).isEmpty()) << k->name;
        }
    // The torrent client's folder asks for the client the downloads go to.
    EXPECT_TRUE(SettingsCaptionOf("PluginOptions_Torrents_uTorrentPath").contains("qBittorrent"));
    EXPECT_EQ(SettingsCaptionOf("PluginOptions_PlayNext_DontPlayRaws"), "Skip raw releases");
    EXPECT_TRUE(SettingsCaptionOf("NoSuchControl").isEmpty());
}

TEST(SettingsTexts, EveryPageIsHeadedByItsButtonsCaption) {
    QSet<QString> headed;
    const auto oneLine = [](QString caption) { return caption.replace('\n', ' ').replace("&&", "&"); };
    for (const SettingsPageButton& b : SettingsPageButtons()) {
        EXPECT_EQ(SettingsPageHeading(b.page), oneLine(b.caption)) << b.page;
        headed.insert(b.page);
    }
    for (const PluginButtonRow& r : PluginButtonRows()) {
        EXPECT_EQ(SettingsPageHeading(r.page), oneLine(r.caption)) << r.page;
        headed.insert(r.page);
    }
    EXPECT_EQ(SettingsPageHeading("MalUpdatesGroup"), "MAL Updates");
    EXPECT_EQ(SettingsPageHeading("PlayNextGroup"), "PlayNext & Folders");
    for (const QString& page : SettingsPages()) {
        const QString heading = SettingsPageHeading(page);
        EXPECT_FALSE(heading.isEmpty()) << page.toStdString();
        EXPECT_FALSE(heading.contains("Group")) << page.toStdString();
        if (!headed.contains(page)) {
            EXPECT_EQ(page, "RemoteControlGroup"); // the one page no button opens
        }
    }
}

TEST(SettingsLabels, BarsTellTheirValues) {
    const struct {
        QString got, want;
    } cases[] = {
        {AlphaBarLabel(255), "No Transparency"}, {AlphaBarLabel(200), "200 (255 = none)"},
        {UpdateDelayLabel(1), "1 minute"},
        {UpdateDelayLabel(5), "5 minutes"},      {BroadcastDelayLabel(1), "1 second"},
        {BroadcastDelayLabel(15), "15 seconds"}, {RecognitionLevelLabel(1), "Level 1 (max)"},
        {RecognitionLevelLabel(4), "Level 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(IrcStyleBuilder, Styles) {
    const QStringList all = IrcStyleElements();
    const struct {
        int style;
        QStringList chosen;
        QString want;
    } cases[] = {
        {1, all,
         irc("{K}4%WATCHING%{K}12 [%SUBNAME%]{K}12 %ANIME%{K}3 %EP%/%EPTOTAL% {K}4Score:{K}6 %SCORE%/10 "
             "[%GLOBALSCORE%] "
             "{K}4Viewers:{K}13 %VIEWERS%/%TOTALPLAYS% {K}4Chatting:{K}2 %CHATTERS% {K}4%URL% {K}2{B} "
             "%SORV%")},
        // Nothing chosen: the head, the joints and the tail, blanks collapsed.
        {1, {}, irc("{K}4%WATCHING% {K}2{B} %SORV%")},
        {2,
         {"02# Anime Name", "03# Current Episode"},
         irc("{B}{K}0,1[{K}4\u00a4{B}{K}0 %WATCHING% %ANIME% - %EP% {K}10{B} %SORV%")},
        // Style 3 with only the name: the separators left empty between them fold into one.
        {3,
         {"02# Anime Name"},
         irc("{K}7,1\u00ab\u00ab %WATCHING%{K}11,01 %ANIME% {K}7,1:: {K}4,1\u00a6 {K}10,1{B} %SORV% "
             "{K}7,1\u00bb\u00bb")},
        {3,
         {},
         irc("{K}7,1\u00ab\u00ab %WATCHING% {K}7,1:: {K}4,1\u00a6 {K}10,1{B} %SORV% {K}7,1\u00bb\u00bb")},
        {3,
         {"03# Current Episode", "05# Score", "11# URL of Anime info"},
         irc("{K}7,1\u00ab\u00ab %WATCHING% {K}7,1::{K}11,01 %EP% {K}7,1:: {K}11,01Score: %SCORE% "
             "{K}7,1::{K}11,01 %URL% "
             "{K}4,1\u00a6 {K}10,1{B} %SORV% {K}7,1\u00bb\u00bb")},
    };
    for (const auto& c : cases) {
        const QString got = BuildIrcStyle(c.style, c.chosen);
        EXPECT_EQ(got, c.want) << c.style << " " << c.chosen.join(",").toStdString();
        const QString sep = irc("{K}7,1::");
        EXPECT_FALSE(got.contains(sep + " " + sep));
        EXPECT_FALSE(got.contains("  "));
    }
}

TEST(TemplatePresets, DefaultPresetsEqualTheStoredDefaults) {
    SetDefaults();
    const struct {
        const char* button;
        QString defaultText;
    } cases[] = {
        {"Button9", PlgOpt_IRCVideo_IRCString4},
        {"Button4", PlgOpt_IRCMusic_IRCString},
        {"Button8", PlgOpt_SysInfo_IRCString2},
        {"SpeedButton9", PlgOpt_MSNVideo_MSNCustomString},
        {"SpeedButton23", PlgOpt_FileProcessing_RenameFilePattern},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TemplatePresetText(c.button), c.defaultText) << c.button;
        bool targetIsAControl = false;
        for (const SettingsBinding& b : SettingsBindings())
            targetIsAControl = targetIsAControl || b.control == TemplatePresetTarget(c.button);
        EXPECT_TRUE(targetIsAControl) << c.button;
    }
    EXPECT_TRUE(TemplatePresetText("Button10").endsWith(QString(IrcPlain)));
    EXPECT_TRUE(TemplatePresetText("NoSuchButton").isEmpty());
}

TEST(MircIni, ServiceNameLine) {
    const struct {
        QStringList lines;
        std::optional<QString> want;
    } cases[] = {
        {{"[ddeServer]", "n0=1", "ServiceName=mirc"}, QString("mirc")},
        {{"servicename=Other\r"}, QString("Other")},
        {{"ServiceName=a=b", "ServiceName=second"}, QString("a=b")},
        {{"ServiceName="}, QString("")},
        {{"[ddeServer]", "n0=1"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MircServiceName(c.lines), c.want) << c.lines.join("|").toStdString();
}

TEST(SubscriptionAnswers, CommasAndFieldMarkers) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"[eclipse]", "[eclipse]"}, {"h264,mkv", "h264 mkv"}, {"[aero],LQ,XviD", "[aero] LQ XviD"},
        {"bad|][|line", "badline"}, {"[[||]]", "[]"},         {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanSubsAnswer(c.in), c.want) << c.in;
}

TEST(Wizard, TenStepsAndThePagesThatCannotBeUsedHere) {
    // Every step is gone through and numbered among all ten.
    for (int step = 1; step <= WizardSteps; ++step) {
        const WizardStepView v = WizardStepViewOf(step);
        EXPECT_TRUE(v.title.startsWith(QStringLiteral("%1 / 10: ").arg(step))) << v.title.toStdString();
        EXPECT_EQ(v.previousEnabled, step != 1) << step;
        EXPECT_EQ(v.nextCaption, step == 10 ? "SAVE" : "Next") << step;
    }
    EXPECT_EQ(WizardStepViewOf(1).title, "1 / 10: Import Settings");
    EXPECT_EQ(WizardStepViewOf(4).title, "4 / 10: Media Player");
    EXPECT_EQ(WizardStepViewOf(10).title, "10 / 10: Basic Setup is Complete!");
    // The import without older settings, privacy and Messenger say why they cannot be used; the
    // import works when older settings were found.
    for (const bool older : {false, true}) {
        for (int step = 1; step <= WizardSteps; ++step) {
            const bool unusable = (step == 1 && !older) || step == 5 || step == 7;
            const char* why = WizardPageUnusableText(step, older);
            EXPECT_EQ(why != nullptr, unusable) << step << " older " << older;
            if (why) {
                EXPECT_FALSE(QString::fromUtf8(why).contains(QLatin1Char(10))) << why;
            }
        }
    }
}

TEST(Wizard, PlayersOfThisSystemComeFirstAndTheInstalledOnesAreTicked) {
    const auto names = [](const QList<WizardPlayerRow>& rows, bool onlyTicked) {
        QStringList out;
        for (const WizardPlayerRow& r : rows)
            if (!onlyTicked || r.ticked) out << r.name;
        return out;
    };
    const auto installed = [](const QStringList& programs) {
        return [programs](const QString& p) { return programs.contains(p); };
    };
    const QList<WizardPlayerRow> fresh = WizardPlayerRows({}, installed({"mpv", "kodi", "wmplayer"}));
    ASSERT_EQ(fresh.size(), PlayerDisplayNames().size());
    EXPECT_EQ(names(fresh, false).mid(0, 4), (QStringList{"MPV", "VLC (all versions)", "SMPlayer", "Kodi"}));
    EXPECT_EQ(names(fresh, true), (QStringList{"MPV", "Kodi"})) << "a profile watching none ticks what is installed";
    for (const WizardPlayerRow& r : fresh) {
        EXPECT_FALSE(r.name.contains('#')) << r.name.toStdString();
        EXPECT_TRUE(PlayerDisplayNames().contains(r.stored)) << r.stored.toStdString();
        EXPECT_TRUE(r.stored.endsWith(" " + r.name)) << r.stored.toStdString();
    }
    EXPECT_TRUE(names(WizardPlayerRows({}, installed({})), true).isEmpty());
    // Players already watched are exactly what is ticked, installed or not.
    EXPECT_EQ(names(WizardPlayerRows({"08# Winamp", "15# SMPlayer"}, installed({"mpv"})), true),
              (QStringList{"SMPlayer", "Winamp"}));
}

TEST(Wizard, OldFolderListConversion) {
    const QStringList in = {
        "|12|C:\\Anime\\Show|",     // kept
        "|7|/home/u/Anime|extra|x", // kept, the rest ignored
        "|x1|C:\\Anime|",           // id not numeric
        "|5||",                     // folder empty
        "|5|no closing bar",        // folder not closed
        "12|C:\\Anime|",            // no leading bar
        "|",                        // too short
        "",
    };
    EXPECT_EQ(ConvertOldFolderEntries(in),
              (QStringList{"[|12|][|C:\\Anime\\Show|]", "[|7|][|/home/u/Anime|]"}));
}

TEST(AboutBoxTexts, BuildAndThemeLines) {
    EXPECT_EQ(AboutBuildLine("2.0.0.0"), "Sorvane 2 - build: 2.0.0.0");
    const struct {
        const char* store;
        const char* comments;
        const char* line;
        bool shown;
    } cases[] = {
        {"No Theme", "anything", "Theme Info: no theme loaded.", false},
        {"Blue", "Comments", "Theme Info: Blue Sky by Ann", false},
        {"Blue", "A calm theme.", "Theme Info: Blue Sky by Ann", true},
    };
    for (const auto& c : cases) {
        const AboutThemeLines l = AboutThemeLinesFor(c.store, "Blue Sky", "Ann", c.comments);
        EXPECT_EQ(l.themeLine, c.line);
        EXPECT_EQ(l.showComments, c.shown);
        EXPECT_EQ(l.comments, c.shown ? QString(c.comments) : QString());
    }
}

// Every key the settings window shows is read by the part it is about: its name appears in the
// program's sources outside the key table and the settings window's own tables (the store's own
// rules, such as the autostart entry and the main window's on-top state after loading, count as
// readers). A control that nothing reads would let the user change what changes nothing.
TEST(SettingsBindings, EveryShownKeyIsReadOutsideTheSettingsTables) {
    const QSet<QString> tables = {"core/SettingsKeys.def", "ui/SettingsTexts.cpp", "ui/SettingsRules.cpp"};
    QString sources;
    QDirIterator it(TestUtil::sourceDir() + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(TestUtil::sourceDir().size() + 5);
        if (tables.contains(rel)) continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) sources += QString::fromUtf8(f.readAll()) + '\n';
    }
    ASSERT_FALSE(sources.isEmpty());
    // A new key the window shows and nothing reads fails here.
    // Of a set of radio buttons exactly one is on, so one key of a set may go unread: its button
    // works by switching off the keys that are read ("every joined channel" is the channel list's
    // option switched off).
    QHash<int, QStringList> unreadRadios;
    for (const SettingsBinding& b : SettingsBindings()) {
        const QString key = QString::fromLatin1(b.key->name);
        const QRegularExpression word("\\b" + QRegularExpression::escape(key) + "\\b");
        // The plug-in buttons' keys are read through the plug-in table by their plug-in's name.
        const bool viaPluginTable = key.startsWith("PlugPanel") && sources.contains("PlugPanel");
        if (viaPluginTable || sources.contains(word)) continue;
        if (b.kind == SettingsControlKind::Radio)
            unreadRadios[SettingsRadioSet(b.control)] << key;
        else
            ADD_FAILURE() << key.toStdString() << " is shown but nothing reads it";
    }
    for (const QStringList& unread : unreadRadios)
        EXPECT_EQ(unread.size(), 1) << unread.join(", ").toStdString() << ": radio buttons of one set that nothing reads";
}

} // namespace
