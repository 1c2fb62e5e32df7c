// The settings window on a real (offscreen) widget tree: the controls made from the key table,
// filling and applying, Save and Cancel, the plug-in buttons, the page tools, the setup wizard,
// the about box and the main window's entries that open them.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPointer>
#include <QRegularExpression>
#include <tuple>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>
#include <QSlider>
#include <QSpinBox>
#include <QKeySequence>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QCursor>
#include <QAction>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/MySysStuff.h"
#include "core/OnlineModule.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/WindowKeys.h"
#include "core/SorvaneApplication.h"
#include "core/TopWnd.h"
#include "playback/PluginPlayNext.h"
#include "plugins/PluginIRCAudio.h"
#include "plugins/PluginIRCVideo.h"
#include "plugins/PluginTorrents.h"
#include "support/CoreHarness.h"
#include "support/FakePlatformProcesses.h"
#include "support/RecordingPlugins.h"
#include "app/AppLogin.h"
#include "app/PluginTable.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "support/FakeListService.h"
#include "support/FakeMakerService.h"
#include "support/RecordingIrcLink.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
#include "ui/AboutBox.h"
#include "ui/PluginNotifications.h"
#include "ui/SettingsRules.h"
#include "ui/SettingsTexts.h"
#include "ui/XSettings.h"
#include "ui/XSettingsWizard.h"
#include "ui/XStatusUpdate.h"
#include "ui/main.h"

namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDir = profile.path() + "/";
        SetDefaults();
    }
    void TearDown() override {
        FreeSettingsWindow();
        UserDir.clear();
    }
    TSettingsWindow* open() {
        ShowSettingsWindow();
        return SettingsWindow;
    }
    template <class T> T* control(const QString& name) {
        T* c = SettingsWindow->Control<T>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static void release(QWidget* w, Qt::MouseButton button) {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), button,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }
    int saves() const { return h.events(EvSettingsSaved).size(); }

    CoreHarness h;
    TestUtil::TempDir profile;
};

// Sets every key the window edits to a value other than its default that its control can hold.
void setEveryWindowKeyApart() {
    for (const SettingsBinding& b : SettingsBindings()) {
        const SettingKey& k = *b.key;
        switch (b.kind) {
        case SettingsControlKind::Check:
            *k.b = !*k.b;
            break;
        case SettingsControlKind::Edit:
        case SettingsControlKind::Password:
            *k.str = QStringLiteral("v ") + QLatin1String(k.name) + QStringLiteral(" \u00e9");
            break;
        case SettingsControlKind::Bar:
        case SettingsControlKind::Spin: {
            const SettingsRange r = SettingsControlRange(b.control);
            *k.i32 = *k.i32 == r.max ? r.max - 1 : r.max;
            break;
        }
        case SettingsControlKind::Combo:
            *k.i32 = *k.i32 == 0 ? int(SettingsComboItems(b.control).size()) - 1 : 0;
            break;
        case SettingsControlKind::PluginButton:
            *k.i32 = *k.i32 == 1 ? 0 : 1;
            break;
        case SettingsControlKind::Radio:
            break;
        }
    }
    // One of each radio set moves to another member.
    PlgOpt_MALUpdates_ScheduledUpdate = false;
    PlgOpt_MALUpdates_SmartUpdate = true;
    PlgOpt_Torrents_PreferMKV = false;
    PlgOpt_Torrents_PreferAVI = true;
    PlgOpt_Notifications_EpUpdateUseThemedWindow = false;
    PlgOpt_Notifications_EpUpdateUseBalloon = true;
}

struct Snapshot {
    QStringList values;
    static Snapshot take() {
        Snapshot s;
        for (const SettingsBinding& b : SettingsBindings()) {
            const SettingKey& k = *b.key;
            QString v = k.b     ? QString::number(*k.b)
                        : k.str ? *k.str
                        : k.i32 ? QString::number(*k.i32)
                                : QString();
            s.values << QLatin1String(k.name) + QLatin1Char('=') + v;
        }
        s.values << PlgRecognitionPlayers.join('|') << PlgPlayNextRootFolders.join('|')
                 << PlgTorrentsDownloaded.join('|') << PlgTorrentsGlobalDiscardStorage.join('|');
        return s;
    }
};

TEST_F(SettingsWindowTest, EveryBoundKeyHasExactlyOneControlOfItsType) {
    open();
    for (const SettingsBinding& b : SettingsBindings()) {
        const QList<QWidget*> found = SettingsWindow->findChildren<QWidget*>(b.control);
        ASSERT_EQ(found.size(), 1) << b.control.toStdString();
        QWidget* w = found.first();
        bool rightType = false;
        switch (b.kind) {
        case SettingsControlKind::Check:
            rightType = qobject_cast<QCheckBox*>(w);
            break;
        case SettingsControlKind::Radio:
            rightType = qobject_cast<QRadioButton*>(w);
            break;
        case SettingsControlKind::Edit:
            rightType = qobject_cast<QLineEdit*>(w);
            break;
        case SettingsControlKind::Password:
            rightType =
                qobject_cast<QLineEdit*>(w) && static_cast<QLineEdit*>(w)->echoMode() == QLineEdit::Password;
            break;
        case SettingsControlKind::Spin:
            rightType = qobject_cast<QSpinBox*>(w);
            break;
        case SettingsControlKind::Bar:
            rightType = qobject_cast<QSlider*>(w);
            break;
        case SettingsControlKind::Combo:
            rightType = qobject_cast<QComboBox*>(w);
            break;
        case SettingsControlKind::PluginButton:
            rightType = qobject_cast<QPushButton*>(w);
            break;
        }
        EXPECT_TRUE(rightType) << b.control.toStdString() << " is a " << w->metaObject()->className();
        EXPECT_TRUE(SettingsWindow->Group(b.page)->isAncestorOf(w)) << b.control.toStdString();
    }
    EXPECT_EQ(SettingsWindow->findChildren<QGroupBox*>(QRegularExpression("Group$")).size(), 24);
}

// What the window shows is what the texts say: every page's heading, every check box's and
// radio button's text, and the label beside every other bound control.
TEST_F(SettingsWindowTest, ControlsAndPagesShowTheirCaptions) {
    open();
    for (const QString& page : SettingsPages())
        EXPECT_EQ(CaptionShownText(SettingsWindow->Group(page)->title()), SettingsPageHeading(page));
    for (const SettingsBinding& b : SettingsBindings()) {
        QWidget* w = SettingsWindow->findChild<QWidget*>(b.control);
        ASSERT_NE(w, nullptr) << b.control.toStdString();
        const QString caption = SettingsCaptionOf(b.control);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(CaptionShownText(button->text()), caption) << b.control.toStdString();
            continue;
        }
        // The label leads the control's row (a bar's row holds the bar and its value label).
        const auto leadingLabel = [](QWidget* row) -> QLabel* {
            QLayoutItem* first = row->layout() ? row->layout()->itemAt(0) : nullptr;
            return first ? qobject_cast<QLabel*>(first->widget()) : nullptr;
        };
        QWidget* row = w->parentWidget();
        while (row && !leadingLabel(row)) row = row->parentWidget();
        ASSERT_NE(row, nullptr) << b.control.toStdString();
        EXPECT_EQ(leadingLabel(row)->text(), caption) << b.control.toStdString();
    }
}

// Every text the built window shows comes from the window's text tables: a caption, title, hint or
// column written where the window is built, or a name the tables lack (it shows as the name
// itself), is found here. Values are not captions and are left out: the labels beside the bars,
// list items, the hint line and the Twitter state filled by its plug-in.
TEST_F(SettingsWindowTest, EveryTextOfTheWindowComesFromItsTextTable) {
    open();
    const QStringList table = SettingsWindowTexts();
    QStringList missing;
    const auto check = [&](const QObject* o, const QString& text) {
        if (!text.isEmpty() && !table.contains(text)) missing << o->objectName() + ": " + text;
    };
    // A caption on a control that reads access keys comes from the table as written or as shown.
    const auto checkCaption = [&](const QObject* o, const QString& caption) {
        if (!table.contains(caption)) check(o, CaptionShownText(caption));
    };
    check(SettingsWindow, SettingsWindow->windowTitle());
    for (QWidget* w : SettingsWindow->findChildren<QWidget*>()) {
        check(w, w->toolTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) checkCaption(w, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) checkCaption(w, g->title());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                check(w, c->itemText(i));
        if (auto* t = qobject_cast<QTreeWidget*>(w))
            for (int c = 0; c < t->columnCount(); ++c)
                check(w, t->headerItem()->text(c));
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString name = l->objectName();
            const bool barValue =
                name.endsWith("Label") && SettingsWindow->findChild<QSlider*>(name.chopped(5)) != nullptr;
            // Addresses are data, not texts.
            if (barValue || name == "Label79" || name == "HintsLabel" || name.endsWith("Address")) continue;
            check(w, QString(l->text()).remove(QRegularExpression("<[^>]*>")));
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

TEST_F(SettingsWindowTest, LoadThenSaveKeepsEveryValue) {
    for (bool changed : {false, true}) {
        SetDefaults();
        if (changed) {
            setEveryWindowKeyApart();
            PlgRecognitionPlayers = {"24# MPV", "11# VLC (all versions)"};
            PlgPlayNextRootFolders = {"/a/", "/b/"};
            PlgTorrentsDownloaded = {"x"};
            PlgTorrentsGlobalDiscardStorage = {"LQ"};
            Opt_System_SSDSafe = false; // else the window's save would write nothing
        }
        const Snapshot before = Snapshot::take();
        open()->SaveWindowToSettings();
        EXPECT_EQ(Snapshot::take().values, before.values) << (changed ? "changed values" : "defaults");
        // The saved file reads back the same.
        SetDefaults();
        LoadSettings();
        EXPECT_EQ(Snapshot::take().values, before.values);
        FreeSettingsWindow();
    }
}

TEST_F(SettingsWindowTest, FillingLeavesApplyOffButDependentStatesFollow) {
    Opt_System_UseProxy = false;
    Opt_Visual_TrackBarMainAlpha2 = 255;
    PlgOpt_HotKeys_Enable = true;
    open();
    EXPECT_FALSE(SettingsWindow->ButtonApply->isEnabled());
    EXPECT_FALSE(SettingsWindow->findChild<QGroupBox*>("Options_System_GroupProxy")->isEnabled());
    EXPECT_TRUE(SettingsWindow->findChild<QGroupBox*>("PluginOptions_HotKeys_GroupHotKeys")->isEnabled());
    EXPECT_EQ(control<QLabel>("Options_Visual_TrackBarMainAlpha2Label")->text(), "No Transparency");

    // Stored values that differ on reopening: the states follow again, Apply stays off, nothing is sent.
    Opt_System_UseProxy = true;
    PlgOpt_MALUpdates_NeverUpdate = true;
    PlgOpt_MALUpdates_ScheduledUpdate = false;
    Opt_Visual_TrackBarMainAlpha2 = 100;
    h.window->setWindowOpacity(1.0);
    const int eventsBefore = h.codes().size();
    ShowSettingsWindow();
    EXPECT_NEAR(h.window->windowOpacity(), 1.0, 0.01) << "filling is no live preview";
    EXPECT_EQ(control<QLabel>("Options_Visual_TrackBarMainAlpha2Label")->text(), "100 (255 = none)");
    EXPECT_TRUE(SettingsWindow->findChild<QGroupBox*>("Options_System_GroupProxy")->isEnabled());
    EXPECT_FALSE(SettingsWindow->ButtonApply->isEnabled());
    EXPECT_EQ(h.codes().size(), eventsBefore);

    // A user's change enables Apply.
    control<QCheckBox>("Options_System_UseProxy")->click();
    EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());
    EXPECT_FALSE(SettingsWindow->findChild<QGroupBox*>("Options_System_GroupProxy")->isEnabled());
}

TEST_F(SettingsWindowTest, SaveAppliesOnlyWhenSomethingChanged) {
    open();
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(saves(), 0);
    EXPECT_FALSE(SettingsWindow->isVisible());

    ShowSettingsWindow();
    control<QCheckBox>("Options_System_CloseToTray")->click();
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(Opt_System_CloseToTray);
}

TEST_F(SettingsWindowTest, ReopeningShowsStoredValuesNotUnappliedEdits) {
    for (bool freed : {false, true}) {
        SetDefaults();
        Opt_System_LimitMemoryUsage = freed;
        open();
        control<QCheckBox>("Options_System_MinimizeTray")->setChecked(true);
        control<QLineEdit>("Options_System_ProxyAddress")->setText("edited");
        SettingsWindow->SpeedButton14->click(); // Cancel
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(SettingsWindow == nullptr, freed);
        EXPECT_EQ(SettingsWindowOpen, !freed);
        open();
        EXPECT_FALSE(control<QCheckBox>("Options_System_MinimizeTray")->isChecked());
        EXPECT_EQ(control<QLineEdit>("Options_System_ProxyAddress")->text(), "");
        EXPECT_FALSE(Opt_System_MinimizeTray);
        FreeSettingsWindow();
    }
}

TEST_F(SettingsWindowTest, ProxyChangeReachesClientsAfterTheSave) {
    open();
    control<QCheckBox>("Options_System_DisableSplash")->click();
    SettingsWindow->ButtonApply->click();
    EXPECT_TRUE(h.events(EvProxySettingsChanged).isEmpty());

    control<QLineEdit>("Options_System_ProxyAddress")->setText("127.0.0.1");
    control<QCheckBox>("Options_System_UseProxy")->click();
    SettingsWindow->ButtonApply->click();
    const QList<int> codes = h.codes();
    const qsizetype proxyAt = codes.lastIndexOf(EvProxySettingsChanged);
    ASSERT_GE(proxyAt, 0);
    EXPECT_LT(codes.lastIndexOf(EvSettingsSaved), proxyAt) << "sent before the settings were stored";
    EXPECT_EQ(Opt_System_ProxyAddress, "127.0.0.1");
    EXPECT_EQ(h.events(EvProxySettingsChanged).size(), 1);
}

TEST_F(SettingsWindowTest, IncludeOptionsAskForTheListsOnlyWhenSignedIn) {
    open();
    control<QCheckBox>("PluginOptions_AnimeList_IncludeDropped")->click();
    SettingsWindow->ButtonApply->click();
    EXPECT_TRUE(SettingsWindow->AnimeListReloadNeeded) << "kept for a later Apply while not signed in";
    LoginState = 1;
    control<QCheckBox>("Options_System_CloseToTray")->click();
    SettingsWindow->ButtonApply->click();
    EXPECT_FALSE(SettingsWindow->AnimeListReloadNeeded);
    LoginState = 7;
}

TEST_F(SettingsWindowTest, PluginButtonsToggleOnLeftAndShowTheirPageOnRight) {
    RecordingPlugins plugins({PlugLogging, PlugTwitter});
    PlugPanelLogging = 0;
    open();
    QPushButton* logging = control<QPushButton>("PlugButtonLogging");
    EXPECT_TRUE(SettingsWindow->PluginButtonGreyed("PlugButtonLogging"));
    EXPECT_EQ(logging->palette().color(QPalette::ButtonText), QColor(0x80, 0x80, 0x80));

    release(logging, Qt::RightButton);
    EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), "LoggingGroup");
    EXPECT_FALSE(IsPluginLoaded(PlugLogging));
    EXPECT_FALSE(SettingsWindow->ButtonApply->isEnabled());

    release(logging, Qt::LeftButton);
    EXPECT_TRUE(IsPluginLoaded(PlugLogging));
    EXPECT_EQ(logging->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_FALSE(SettingsWindow->PluginButtonGreyed("PlugButtonLogging"));
    EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());

    // Switched off elsewhere (the main menu): the open window follows.
    TogglePlugin(PlugLogging);
    EXPECT_TRUE(SettingsWindow->PluginButtonGreyed("PlugButtonLogging"));
    EXPECT_EQ(logging->palette().color(QPalette::ButtonText), QColor(0x80, 0x80, 0x80));

    release(control<QPushButton>("PlugButtonTwitterUpdates"), Qt::RightButton);
    EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), "TwitterGroup");
    EXPECT_EQ(control<QLabel>("Label79")->text(), "Authentication required.");
}

// Scrolling a page over a spin box, a drop-down list or a track bar changes no setting: the wheel
// changes a control only while it has the focus, and otherwise scrolls the page.
TEST_F(SettingsWindowTest, TheWheelChangesOnlyTheFocusedControl) {
    open();
    const auto first = [](auto found, const auto& fits) {
        for (auto* c : found)
            if (c->isEnabled() && fits(c)) return c;
        return decltype(found.value(0))(nullptr);
    };
    QSpinBox* spin = first(SettingsWindow->findChildren<QSpinBox*>(), [](auto*) { return true; });
    QComboBox* combo = first(SettingsWindow->findChildren<QComboBox*>(), [](QComboBox* c) { return c->count() > 2; });
    QSlider* bar = first(SettingsWindow->findChildren<QSlider*>(), [](auto*) { return true; });
    ASSERT_TRUE(spin && combo && bar);
    spin->setValue((spin->minimum() + spin->maximum()) / 2);
    combo->setCurrentIndex(1);
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    const struct {
        QWidget* control;
        std::function<int()> value;
    } cases[] = {
        {spin, [spin] { return spin->value(); }},
        {combo, [combo] { return combo->currentIndex(); }},
        {bar, [bar] { return bar->value(); }},
    };
    const auto wheel = [](QWidget* w) {
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    };
    QApplication::setActiveWindow(SettingsWindow);
    for (const auto& c : cases) {
        const std::string name = c.control->objectName().toStdString();
        QWidget* page = c.control;
        while (page && !SettingsPages().contains(page->objectName())) page = page->parentWidget();
        ASSERT_TRUE(qobject_cast<QGroupBox*>(page)) << name;
        SettingsWindow->SetGroup(static_cast<QGroupBox*>(page));
        SettingsWindow->ButtonApply->setFocus();
        TestUtil::pumpEvents(5);
        const int before = c.value();
        QScrollBar* pageBar = page->findChild<QScrollArea*>()->verticalScrollBar();
        pageBar->setValue(0);
        wheel(c.control);
        EXPECT_EQ(c.value(), before) << name;
        EXPECT_FALSE(c.control->hasFocus()) << name;
        if (pageBar->maximum() > 0) {
            EXPECT_GT(pageBar->value(), 0) << name << ": the page scrolls";
        }

        c.control->setFocus();
        ASSERT_TRUE(c.control->hasFocus()) << name;
        wheel(c.control);
        EXPECT_NE(c.value(), before) << name;
    }
    EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());
}

TEST_F(SettingsWindowTest, AlphaPreviewIsUndoneByCancel) {
    // The bars move the main window at once; Cancel brings back the alpha the settings give it,
    // the panels' transparency included when the window is otherwise opaque.
    const struct {
        const char* bar;
        int mainSetting, panelsSetting, moved, resting;
    } cases[] = {
        {"Options_Visual_TrackBarMainAlpha2", 255, 255, 100, 255},
        {"Options_Visual_TrackBarMainAlpha2", 200, 120, 90, 200},
        {"PluginOptions_AnimePanels_TrackBarAnimeAlpha2", 255, 255, 60, 255},
        {"PluginOptions_AnimePanels_TrackBarAnimeAlpha2", 255, 150, 60, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        Opt_Visual_TrackBarMainAlpha2 = c.mainSetting;
        PlgOpt_AnimePanels_TrackBarAnimeAlpha2 = c.panelsSetting;
        h.window->setWindowOpacity(c.resting / 255.0);
        open();
        control<QSlider>(c.bar)->setValue(c.moved);
        EXPECT_NEAR(h.window->windowOpacity(), c.moved / 255.0, 0.01);
        EXPECT_EQ(control<QLabel>(QString(c.bar) + "Label")->text(), QString("%1 (255 = none)").arg(c.moved));
        SettingsWindow->SpeedButton14->click();
        EXPECT_NEAR(h.window->windowOpacity(), c.resting / 255.0, 0.01);
        EXPECT_EQ(Opt_Visual_TrackBarMainAlpha2, c.mainSetting);
        EXPECT_EQ(PlgOpt_AnimePanels_TrackBarAnimeAlpha2, c.panelsSetting);
        // Opening and cancelling without a change leaves the window as it was.
        open();
        SettingsWindow->SpeedButton14->click();
        EXPECT_NEAR(h.window->windowOpacity(), c.resting / 255.0, 0.01);
    }
}

TEST_F(SettingsWindowTest, TheThemesPictureWindowFollowsTheAlphaBarAndTheOnTopState) {
    ThemeSet.themetype = 1;
    ThemeSet.fLayerWindow = new TThemeAlphaWindow(h.window);
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
    open();
    control<QSlider>("Options_Visual_TrackBarMainAlpha2")->setValue(100);
    EXPECT_NEAR(layer->windowOpacity(), 100 / 255.0, 0.01);
    SettingsWindow->SpeedButton14->click();
    EXPECT_NEAR(layer->windowOpacity(), 1.0, 0.01);

    open();
    for (bool onTop : {true, false}) {
        control<QCheckBox>("Options_System_AlwaysOnTop")->setChecked(onTop);
        SettingsWindow->ButtonApply->click();
        EXPECT_EQ(h.window->TopMostWindow1->AlwaysOnTop(), onTop);
        EXPECT_EQ(ThemeSet.fLayerWindow->TopMostWindow1->AlwaysOnTop(), onTop);
    }
    delete ThemeSet.fLayerWindow.data();
    ThemeSet = CompleteThemeSet();
}

TEST_F(SettingsWindowTest, DisableFadeSwitchesAlphaBlendingOfThisAndTheOpenStatusWindow) {
    TPlgNotifications notifications;
    PlgOpt_Notifications_EpUpdateDoNothing = false;
    PlgOpt_Notifications_EpUpdateUseBalloon = false;
    PlgOpt_Notifications_EpUpdateUseThemedWindow = true;
    notifications.ShowStatusNotice("notice");
    QPointer<TStatusWindow> status = StatusWindow;
    ASSERT_TRUE(status);
    status->OpenTimer->stop();
    for (int i = 0; i < 5; ++i) status->CloseStep();
    EXPECT_NEAR(status->windowOpacity(), 240 / 255.0, 0.01);

    open();
    EXPECT_TRUE(SettingsWindow->AlphaBlend());
    control<QCheckBox>("Options_Visual_DisableFade")->click();
    EXPECT_FALSE(SettingsWindow->AlphaBlend());
    EXPECT_FALSE(status->AlphaBlend());
    EXPECT_NEAR(status->windowOpacity(), 1.0, 0.01);
    // The fade goes on behind an opaque window and still closes it.
    status->CloseStep();
    EXPECT_EQ(status->Alpha(), 237);
    EXPECT_NEAR(status->windowOpacity(), 1.0, 0.01);
    control<QCheckBox>("Options_Visual_DisableFade")->click();
    EXPECT_TRUE(SettingsWindow->AlphaBlend());
    EXPECT_NEAR(status->windowOpacity(), 237 / 255.0, 0.01);
    SettingsWindow->SpeedButton14->click();

    // A stored "Disable Fade" switches it off as the window is filled.
    Opt_Visual_DisableFade = true;
    FreeSettingsWindow();
    open();
    EXPECT_FALSE(SettingsWindow->AlphaBlend());
    EXPECT_FALSE(SettingsWindow->ButtonApply->isEnabled());
    status->close();
    delete status.data();

    // A notice shown while the stored option is on stays opaque through its fade-out.
    notifications.ShowStatusNotice("later");
    status = StatusWindow;
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->AlphaBlend());
    status->OpenTimer->stop();
    for (int i = 0; i < 5; ++i) status->CloseStep();
    EXPECT_EQ(status->Alpha(), 240);
    EXPECT_NEAR(status->windowOpacity(), 1.0, 0.01);
    delete status.data();
}

// "Save memory": the window is freed on closing when the stored option says so; an unapplied
// tick does not count when the edits are cancelled, and Save applies it before closing.
TEST_F(SettingsWindowTest, SaveMemoryFreesTheWindowByTheStoredChoice) {
    const struct {
        bool stored, ticked, save, freed;
    } cases[] = {
        {false, true, false, false}, {false, true, true, true},  {true, false, false, true},
        {true, false, true, false},  {false, false, true, false}, {true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", ticked " << c.ticked << ", save " << c.save);
        SetDefaults();
        Opt_System_LimitMemoryUsage = c.stored;
        open();
        control<QCheckBox>("Options_System_LimitMemoryUsage")->setChecked(c.ticked);
        if (c.stored != c.ticked) {
            EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());
        }
        (c.save ? SettingsWindow->CloseButton : SettingsWindow->SpeedButton14)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(SettingsWindow == nullptr, c.freed);
        EXPECT_EQ(SettingsWindowOpen, !c.freed);
        EXPECT_EQ(Opt_System_LimitMemoryUsage, c.save ? c.ticked : c.stored);
        FreeSettingsWindow();
    }
}

// "Main window always on top": the stored choice puts the main window above others when the
// settings are loaded, and Save takes it out again without hiding the window.
TEST_F(SettingsWindowTest, AlwaysOnTopFollowsTheLoadedSettingAndSaveKeepsTheMainWindowShown) {
    h.window->show();
    Opt_System_AlwaysOnTop = true;
    SaveSettings(false, 0, true);
    SetDefaults();
    LoadSettings();
    EXPECT_TRUE(h.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(h.window->isVisible());
    open();
    EXPECT_TRUE(control<QCheckBox>("Options_System_AlwaysOnTop")->isChecked());
    control<QCheckBox>("Options_System_AlwaysOnTop")->click();
    SettingsWindow->CloseButton->click();
    EXPECT_FALSE(Opt_System_AlwaysOnTop);
    EXPECT_FALSE(h.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(h.window->isVisible());
}

// The desktop's autostart entry follows "Start with the desktop session" when it is applied,
// not only at the next exit.
TEST_F(SettingsWindowTest, ApplyingTheStartWithTheSessionBoxWritesOrRemovesTheAutostartEntry) {
    Opt_System_StartUpWindows = false;
    SetAutorun();
    ASSERT_FALSE(QFileInfo::exists(AutorunEntryPath()));
    open();
    control<QCheckBox>("Options_System_StartUpWindows")->click();
    SettingsWindow->ButtonApply->click();
    EXPECT_TRUE(QFileInfo::exists(AutorunEntryPath()));
    control<QCheckBox>("Options_System_StartUpWindows")->click();
    SettingsWindow->CloseButton->click();
    EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));
    EXPECT_FALSE(Opt_System_StartUpWindows);
}

TEST_F(SettingsWindowTest, BackgroundIsTheThemesPictureOrTheDefaultAndFollowsThemeLoads) {
    ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
    QImage builtIn;
    ASSERT_TRUE(LoadGraphicFromResource(builtIn, "SETTINGS", true));
    SettingsPicture = new QImage(QImage(800, 500, QImage::Format_RGB32));
    SettingsPicture->fill(Qt::darkCyan);

    // The picture left by a theme counts only while the theme has its own.
    open();
    EXPECT_EQ(SettingsWindow->SettingsBackground->pixmap().size(), builtIn.size());
    FreeSettingsWindow();
    ThemeSet.customsettings = true;
    SettingsPicture->fill(Qt::darkCyan);
    open();
    EXPECT_EQ(SettingsWindow->SettingsBackground->pixmap().toImage().pixel(10, 10), QColor(Qt::darkCyan).rgb());

    // A theme loaded while the window is open hands it its picture.
    LoadDefaultSettingsPicture();
    EXPECT_EQ(SettingsWindow->SettingsBackground->pixmap().size(), builtIn.size());
    FreeSettingsWindow();
    EXPECT_EQ(SettingsPictureChanged, nullptr) << "a freed window takes no more pictures";

    ThemeSet = CompleteThemeSet();
    delete SettingsPicture;
    SettingsPicture = nullptr;
    FreeResourceModule();
}

TEST_F(SettingsWindowTest, PageToolsFillTheirControls) {
    ScriptedDialogs dialogs;
    open();
    // Style builder.
    QListWidget* available = control<QListWidget>("ListBox1");
    emit available->itemDoubleClicked(available->item(1)); // "02# Anime Name"
    control<QRadioButton>("ircvstyle3")->setChecked(true);
    control<QPushButton>("Button3")->click();
    EXPECT_EQ(control<QLineEdit>("PluginOptions_IRCVideo_IRCString3")->text(),
              BuildIrcStyle(3, {"02# Anime Name"}));
    EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());
    // Preset.
    control<QPushButton>("SpeedButton23")->click();
    EXPECT_EQ(control<QLineEdit>("PluginOptions_FileProcessing_RenameFilePattern")->text(),
              "[%FANSUB%] %NAME% - %EP% %MALTAG%");
    // Players: double-click adds, order buttons move, double-click removes.
    QListWidget* players = control<QListWidget>("ListBox4");
    QListWidget* watched = control<QListWidget>("PluginOptions_Recognition_PlayersList");
    emit players->itemDoubleClicked(players->findItems("24# MPV", Qt::MatchExactly).first());
    emit players->itemDoubleClicked(players->findItems("11# VLC (all versions)", Qt::MatchExactly).first());
    watched->setCurrentRow(1);
    control<QPushButton>("SpeedButton20")->click();
    EXPECT_EQ(watched->item(0)->text(), "11# VLC (all versions)");
    emit watched->itemDoubleClicked(watched->item(0));
    SettingsWindow->ButtonApply->click();
    EXPECT_EQ(PlgRecognitionPlayers, QStringList{"24# MPV"});
    // Discard words come from a prompt.
    dialogs.answer(Dialogs::IdOk, "XviD");
    control<QPushButton>("SpeedButton24")->click();
    EXPECT_EQ(control<QListWidget>("PluginOptions_Torrents_GlobalDiscard_Items")->item(0)->text(), "XviD");
    // The custom player: only an existing file is taken.
    dialogs.answer(Dialogs::IdOk, profile.file("no-such-player"));
    control<QPushButton>("SpeedButton27")->click();
    EXPECT_EQ(control<QLineEdit>("PluginOptions_PlayNext_CustomPlayNextPlayerPath")->text(), "");
    const QString player = profile.write("player", "#!/bin/sh\n");
    dialogs.answer(Dialogs::IdOk, player);
    control<QPushButton>("SpeedButton27")->click();
    EXPECT_EQ(control<QLineEdit>("PluginOptions_PlayNext_CustomPlayNextPlayerPath")->text(), player);
    // Root folders through the folder dialog: only an existing one, with a trailing "/".
    const auto oldBrowse =
        SetBrowseForFolderHandler([this](const QString&, const QString&) { return profile.path(); });
    control<QPushButton>("SpeedButton4")->click();
    SetBrowseForFolderHandler(oldBrowse);
    EXPECT_EQ(control<QListWidget>("PluginOptions_PlayNext_AnimeRoot")->item(0)->text(),
              profile.path() + "/");
    // Without their plug-ins the tools say so.
    control<QPushButton>("SoundsButtonNetwork")->click();
    control<QPushButton>("Button15")->click();
    control<QPushButton>("Button12")->click();
    EXPECT_TRUE(dialogs.texts().contains("Sounds plugin is disabled"));
    EXPECT_TRUE(dialogs.texts().contains("Enable plugin first"));
    EXPECT_TRUE(dialogs.texts().contains("No IRC client is running (mIRC, HexChat or WeeChat)"));
}

TEST_F(SettingsWindowTest, AutoDetectFindsTheIrcClientsTheProgramReaches) {
    ScriptedDialogs dialogs;
    FakePlatformProcesses processes;
    open();
    const struct {
        const char* process;
        const char* button;
        const char* edit;
        const char* service;
    } cases[] = {
        {"hexchat", "Button12", "PluginOptions_IRCVideo_IRCDDE", "HexChat"},
        {"weechat", "Button13", "PluginOptions_IRCMusic_IRCDDE", "WeeChat"},
        {"HexChat", "Button14", "PluginOptions_SysInfo_IRCDDE", "HexChat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        processes.clear();
        processes.add("bash");
        processes.add(c.process);
        control<QLineEdit>(c.edit)->setText("mIRC");
        SettingsWindow->ButtonApply->setEnabled(false);
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(control<QLineEdit>(c.edit)->text(), c.service);
        EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());
    }
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
    processes.clear();
    control<QPushButton>("Button12")->click();
    EXPECT_EQ(dialogs.texts(), "No IRC client is running (mIRC, HexChat or WeeChat)");
}

// Subscription edits wait in the window like every other setting: Apply or Save stores them (and
// writes the side list), Cancel forgets them.
TEST_F(SettingsWindowTest, SubscriptionRowsAreEditedWithEnterAndClearedWithDeleteUntilApplied) {
    ScriptedDialogs dialogs;
    const QString stored = "[|#|101|#|][|[G]|][|h264|][|LQ|]";
    PlgTorrentsSubs = {stored};
    open();
    auto* subs = control<QTreeWidget>("PluginOptions_Torrents_AssignedSubs");
    for (const auto& [column, width] : {std::pair{0, 40}, {1, 230}, {3, 80}, {4, 100}, {5, 100}})
        EXPECT_EQ(subs->columnWidth(column), width) << column;
    const bool wasLoaded = PlgTorrentsLoaded;
    PlgTorrentsLoaded = true;
    QTreeWidgetItem *heading = nullptr, *assigned = nullptr, *bare = nullptr;
    const auto rows = [&] { // as the torrents plug-in fills them from the window's subscriptions
        subs->clear();
        heading = new QTreeWidgetItem(subs, {"TV"});
        heading->setFlags(Qt::ItemIsEnabled);
        assigned = new QTreeWidgetItem(heading, {"101", "Show", "TV", "[G]", "h264", "LQ"});
        bare = new QTreeWidgetItem(heading, {"102", "Other", "TV", "", "", ""});
        subs->setFocus();
    };
    const auto edit = [&] {
        dialogs.answer(Dialogs::IdOk, "[eclipse]");
        dialogs.answer(Dialogs::IdOk, "h264,mkv");
        dialogs.answer(Dialogs::IdOk, "LQ");
        subs->setCurrentItem(assigned);
        QTest::keyClick(subs, Qt::Key_Return);
    };
    const QString edited = "[|#|101|#|][|[eclipse]|][|h264 mkv|][|LQ|]";
    rows();

    subs->setCurrentItem(bare);
    QTest::keyClick(subs, Qt::Key_Delete);
    EXPECT_FALSE(SettingsWindow->ButtonApply->isEnabled()) << "nothing to clear";
    subs->setCurrentItem(assigned);
    QTest::keyClick(subs, Qt::Key_Delete);
    EXPECT_EQ(assigned->text(3) + assigned->text(4) + assigned->text(5), "");
    EXPECT_TRUE(SettingsWindow->ButtonApply->isEnabled());
    EXPECT_TRUE(SettingsWindow->SubsDraft.isEmpty());
    edit();
    EXPECT_EQ(assigned->text(3), "[eclipse]");
    EXPECT_EQ(assigned->text(4), "h264 mkv");
    EXPECT_EQ(SettingsWindow->SubsDraft, QStringList{edited});
    EXPECT_EQ(PlgTorrentsSubs, QStringList{stored}) << "nothing is stored before Apply";

    // A heading only folds its rows.
    const int asked = dialogs.asked().size();
    subs->setCurrentItem(heading);
    QTest::keyClick(subs, Qt::Key_Enter);
    EXPECT_EQ(dialogs.asked().size(), asked);

    SettingsWindow->SpeedButton14->click(); // Cancel
    EXPECT_EQ(PlgTorrentsSubs, QStringList{stored});
    EXPECT_EQ(saves(), 0);
    open();
    EXPECT_EQ(SettingsWindow->SubsDraft, QStringList{stored});

    // Save stores the edit and writes it at once: a later kill does not lose it.
    rows();
    edit();
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(PlgTorrentsSubs, QStringList{edited});
    EXPECT_EQ(saves(), 1);
    PlgTorrentsSubs.clear();
    LoadSettings();
    EXPECT_EQ(PlgTorrentsSubs, QStringList{edited});

    PlgTorrentsLoaded = wasLoaded;
}

// "Send to every joined channel" and "Play with the default player" have no reader of their own:
// each is the radio partner of the option that is read, and choosing it in the window switches
// that option off, so the announcement goes to the client's channels and the episode opens in the
// desktop's default application; choosing the partner back restores the other way.
TEST_F(SettingsWindowTest, ButtonsOfARadioSetThatNothingReadsActThroughTheOptionTheySwitchOff) {
    RecordingIrcLink link;
    link.channelAnswer = {"#joined"};
    RecordingUrlOpener opener;
    RecordingLauncher launcher;
    PlgOpt_IRCVideo_IRCDDE = PlgOpt_IRCMusic_IRCDDE = "Rec";
    const QString player = profile.write("player", "#!/bin/sh\n");
    PlgOpt_PlayNext_CustomPlayNextPlayer = true;
    PlgOpt_PlayNext_DefaultPlayNextPlayer = false;
    PlgOpt_PlayNext_CustomPlayNextPlayerPath = player;
    const QString episode = profile.file("Show - 02.mkv");
    auto announce = [&link](const IrcSendRules& rules, const QString& product) {
        link.commands.clear();
        IrcSendLine("/msg %CHAN% x " + product, rules, false, QString());
        return link.commands;
    };
    auto play = [&] {
        const qsizetype opened = opener.opened().size(), started = launcher.started().size();
        StartEpisodeFile(episode);
        QStringList out;
        for (qsizetype i = opened; i < opener.opened().size(); ++i) out << "open " + opener.opened()[i].toLocalFile();
        for (qsizetype i = started; i < launcher.started().size(); ++i) out << "start " + launcher.started()[i].program;
        return out;
    };
    const struct {
        const char* unread;
        const char* partner;
        std::function<QStringList()> effect;
        QStringList withUnread, withPartner;
    } cases[] = {
        {"PluginOptions_IRCVideo_SendToAllChannels", "PluginOptions_IRCVideo_SendToCustomChannels",
         [&] { return announce(IrcVideoRules(), "Sorvane 2"); }, {"/msg #joined x Sorvane 2"},
         {"/msg #myanimelist x Sorvane 2"}},
        {"PluginOptions_IRCMusic_SendToAllChannels", "PluginOptions_IRCMusic_SendToCustomChannels",
         [&] { return announce(IrcAudioRules(), "- Sorvane 2"); }, {"/msg #joined x - Sorvane 2"},
         {"/msg #myanimelist x - Sorvane 2"}},
        {"PluginOptions_PlayNext_DefaultPlayNextPlayer", "PluginOptions_PlayNext_CustomPlayNextPlayer", play,
         {"open " + episode}, {"start " + player}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unread);
        control<QRadioButton>(c.unread)->click();
        SettingsWindow->ButtonApply->click();
        EXPECT_EQ(c.effect(), c.withUnread);
        control<QRadioButton>(c.partner)->click();
        SettingsWindow->ButtonApply->click();
        EXPECT_EQ(c.effect(), c.withPartner);
    }
}

TEST_F(SettingsWindowTest, IrcLinkTestsAskTheClientNamedOnTheirPage) {
    ScriptedDialogs dialogs;
    RecordingIrcLink link;
    link.nickAnswer = "someone";
    // The window's links as start-up sets them (the test programs register the hooks before the
    // window's own globals are made, which leaves them empty).
    RegisterApplicationHooks();
    open();
    control<QLineEdit>("PluginOptions_IRCVideo_IRCDDE")->setText("Rec");
    control<QPushButton>("Button5")->click();
    control<QPushButton>("Button6")->click(); // the audio page still names the default client
    const QStringList shown = dialogs.texts().split('\n');
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "DDE Connection Succesful");
    EXPECT_TRUE(shown[1].startsWith("DDE Connection FAILED!"));
}

TEST_F(SettingsWindowTest, ResetAllWithoutItsToolKeepsTheProgramRunning) {
    ScriptedDialogs dialogs;
    bool shutdownCalled = false;
    static bool* called = nullptr;
    called = &shutdownCalled;
    const auto old = AppEntries.shutdown;
    AppEntries.shutdown = [] { *called = true; };
    open();
    SettingsWindow->SpeedButton8->click();
    EXPECT_TRUE(dialogs.texts().contains("reset tool could not be started"));
    EXPECT_FALSE(shutdownCalled);
    EXPECT_FALSE(NoSaveOnExit);
    AppEntries.shutdown = old;
}

// The main menu's "Plugins", Escape, then its "Settings", the pointer resting where it was over the
// System button: the window shows the Plugins page, and neither the hint line nor the keyboard's
// place speaks of another page; once the pointer moves, the hint of what it points at shows.
TEST_F(SettingsWindowTest, OpenedAgainTheHintAndTheKeyboardAgreeWithThePageShown) {
    QAction* plugins = h.window->findChild<QAction*>("Plugins1");
    QAction* settings = h.window->findChild<QAction*>("Settings1");
    ASSERT_TRUE(plugins && settings);
    plugins->trigger();
    TSettingsWindow* w = SettingsWindow;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const auto middleOf = [](QWidget* c) { return c->mapToGlobal(c->rect().center()); };
    QCursor::setPos(middleOf(control<QPushButton>("ButtonSystem")));
    QTest::keyClick(w, Qt::Key_Escape);
    ASSERT_FALSE(w->isVisible());
    settings->trigger();
    ASSERT_EQ(SettingsWindow, w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(350); // the hint tracker's ticks
    EXPECT_EQ(w->CurrentGroup->objectName(), "PluginsGroup");
    EXPECT_EQ(w->CurrentGroup->title(), "Plugins");
    EXPECT_FALSE(w->HintsLabel->isVisible()) << w->HintsLabel->text().toStdString();
    EXPECT_EQ(w->focusWidget(), control<QPushButton>("ButtonPlugins"));
    QCursor::setPos(middleOf(control<QPushButton>("ButtonVisual")));
    EXPECT_TRUE(TestUtil::waitUntil([&] { return w->HintsLabel->isVisible(); }, 2000));
    EXPECT_EQ(w->HintsLabel->text().toStdString(), "Visual Settings");
}

TEST_F(SettingsWindowTest, Screenshots) {
    open();
    const QString dir = TestUtil::binaryDir() + "/screenshots";
    QDir().mkpath(dir);
    for (const auto& [button, group, file] :
         {std::tuple{"ButtonSystem", "SystemGroup", "settings-system.png"},
          std::tuple{"ButtonPlugins", "PluginsGroup", "settings-plugins.png"},
          std::tuple{"ButtonPlugins", "IRCVideoGroup", "settings-irc-video.png"},
          std::tuple{"ButtonPlugins", "IRCAudioGroup", "settings-irc-audio.png"},
          std::tuple{"ButtonPlugins", "SysInfoGroup", "settings-sysinfo.png"},
          std::tuple{"ButtonPlugins", "TwitterGroup", "settings-twitter.png"},
          std::tuple{"ButtonNowPlaying", "NowPlayingGroup", "settings-nowplaying.png"},
          std::tuple{"ButtonPlayNext", "PlayNextGroup", "settings-playnext.png"}}) {
        SettingsWindow->ShowPage(button, group);
        const QImage shot = SettingsWindow->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(800, 500));
        EXPECT_TRUE(shot.save(dir + "/" + file));
        // The page's whole content, below its scrolled part too.
        QWidget* content = SettingsWindow->findChild<QWidget*>(QString(group) + "Content");
        ASSERT_NE(content, nullptr) << group;
        EXPECT_TRUE(content->grab().save(dir + "/" + QString(file).replace(".png", "-whole.png")));
    }
}

TEST_F(SettingsWindowTest, MainWindowEntriesOpenTheWindowOnTheirPage) {
    const struct {
        const char* action;
        const char* group;
    } menus[] = {
        {"Settings1", "SystemGroup"}, {"Plugins1", "PluginsGroup"}, {"SettingsWindow2", "PluginsGroup"}};
    for (const auto& m : menus) {
        QAction* a = h.window->findChild<QAction*>(m.action);
        ASSERT_NE(a, nullptr) << m.action;
        a->trigger();
        ASSERT_NE(SettingsWindow, nullptr);
        EXPECT_TRUE(SettingsWindow->isVisible());
        EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), m.group) << m.action;
    }
    h.window->ButtonIRCAudioSetup->click();
    EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), "IRCAudioGroup");
    emit h.window->MainMenuButton->OnMouseUp(Qt::MiddleButton);
    EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), "SystemGroup");
    emit h.window->MainMenuButton->OnMouseUp(Qt::RightButton);
    EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), "PluginsGroup");
    EXPECT_TRUE(SettingsWindow->Control<QPushButton>("ButtonPlugins")->isChecked());

    QAction* about = h.window->findChild<QAction*>("AboutSorvane1");
    ASSERT_NE(about, nullptr);
    about->trigger();
    auto* box = qobject_cast<TAboutWindow*>(
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : nullptr);
    if (!box)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<TAboutWindow*>(w)) box = b;
    ASSERT_NE(box, nullptr);
    // The build's one version, as the title and the wizard show it.
    EXPECT_EQ(box->Label1->text(), "Sorvane 2 - build: " + ProgramVersion() + ".0.0");
    EXPECT_EQ(box->Label5->text(), "Theme Info: no theme loaded.");
    EXPECT_TRUE(box->Label6->isHidden());
    box->close();

    // The loaded theme's record.
    ThemeStore = "Night";
    ThemeSet.name = "Night";
    ThemeSet.author = "Ann";
    ThemeSet.comments = "dark and quiet";
    box = ShowAboutBox();
    EXPECT_EQ(box->Label5->text(), "Theme Info: Night by Ann");
    EXPECT_EQ(box->Label6->text(), "dark and quiet");
    EXPECT_FALSE(box->Label6->isHidden());
    box->close();
    ThemeSet = CompleteThemeSet();

    // The maker's lines and its donations link show only with a maker's host.
    for (const char* maker : {"", "http://127.0.0.1:1"}) {
        TestUtil::ScopedEnv env("SORVANE_MAKER_URL", maker);
        box = ShowAboutBox();
        for (QLabel* l : {box->Label3, box->Label4, box->Image1})
            EXPECT_EQ(l->isHidden(), !*maker) << l->objectName().toStdString() << " maker " << maker;
        box->close();
    }
}

// ---- the setup wizard ----

class WizardTest : public SettingsWindowTest {};

// Presses a key where the keyboard's focus is in the wizard (the key goes up to the window when
// the focused control does not use it), as a user's key press would.
void press(TSettingsWizard* w, int key) {
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key(key));
}

TEST_F(WizardTest, EnterGoesThroughEveryPageAndSavesWhatWasTyped) {
    PlgRecognitionPlayers = {"11# VLC (all versions)"};
    QStringList titles;
    bool focusOnClientId = false;
    QTimer::singleShot(0, [&] {
        TSettingsWizard* w = SettingsWizard;
        if (!w) return;
        EXPECT_FALSE(w->Previous->isEnabled());
        for (int guard = 0; guard < 20 && w->isVisible(); ++guard) {
            titles << w->Label16->text();
            if (w->WizardStep == 2) {
                // The account page takes the client id straight away.
                focusOnClientId = w->focusWidget() == w->ClientId;
                QTest::keyClicks(w->focusWidget(), "my-client-id");
            }
            press(w, guard % 2 ? Qt::Key_Return : Qt::Key_Enter);
        }
    });
    EXPECT_TRUE(RunSetupWizard());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SettingsWizard, nullptr);
    // All ten pages, those that cannot be used here too.
    EXPECT_EQ(titles, (QStringList{"1 / 10: Import Settings", "2 / 10: MAL Account and Login Options",
                                   "3 / 10: Anime List", "4 / 10: Media Player", "5 / 10: Privacy",
                                   "6 / 10: IRC Broadcast", "7 / 10: MSN Messenger Playing Title", "8 / 10: Torrents",
                                   "9 / 10: PlayNext Root Anime Folders", "10 / 10: Basic Setup is Complete!"}));
    EXPECT_TRUE(focusOnClientId);
    EXPECT_EQ(Opt_System_MALClientId, "my-client-id");
    EXPECT_EQ(PlgRecognitionPlayers, QStringList{"11# VLC (all versions)"}) << "the watched player stays ticked";
    EXPECT_EQ(h.events(EvSettingsSaved).size(), 1);
    EXPECT_EQ(h.events(EvSettingsSaved).first().st1, "1") << "the wizard's save is forced";
}

TEST_F(WizardTest, EscapeAndCancelLeaveEverythingAsItWas) {
    for (const char* how : {"Escape on the first page", "Escape on a later page", "Cancel"}) {
        SCOPED_TRACE(how);
        SetDefaults();
        const auto savesBefore = h.events(EvSettingsSaved).size();
        QTimer::singleShot(0, [how] {
            TSettingsWizard* w = SettingsWizard;
            if (!w) return;
            if (QByteArray(how) != "Escape on the first page") {
                press(w, Qt::Key_Return);
                EXPECT_EQ(w->WizardStep, 2);
                QTest::keyClicks(w->focusWidget(), "typed-id");
            }
            if (QByteArray(how) == "Cancel") return w->Cancel->click();
            if (QByteArray(how) == "Escape on a later page") {
                press(w, Qt::Key_Return);
                press(w, Qt::Key_Return);
                EXPECT_EQ(w->WizardStep, 4);
            }
            press(w, Qt::Key_Escape);
        });
        EXPECT_FALSE(RunSetupWizard());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(SettingsWizard, nullptr);
        EXPECT_TRUE(Opt_System_MALClientId.isEmpty());
        EXPECT_TRUE(PlgRecognitionPlayers.isEmpty());
        EXPECT_EQ(h.events(EvSettingsSaved).size(), savesBefore);
    }
}

// The mnemonic of a caption ("&Next": Alt+N), empty for none.
QKeySequence accessKey(const QString& caption) {
    return QKeySequence::mnemonic(caption);
}

// Next (SAVE), Previous and Cancel each take an access key that nothing on any page takes; Alt
// with it presses the button wherever the keyboard's focus is, and types nothing into the client
// id field.
TEST_F(WizardTest, TheBottomButtonsHaveAccessKeysThatNoControlOnAPageTakes) {
    OlderSettingsSource src; // older settings found: the import page can be used too
    src.keyExists = [](const QString& key) { return key == "Sorvane1"; };
    const OlderSettingsSource old = SetOlderSettingsSource(src);
    auto* wizard = new TSettingsWizard();
    wizard->show();
    for (int step = 1; step <= WizardSteps; ++step) {
        wizard->ShowStep(step);
        SCOPED_TRACE(wizard->Label16->text().toStdString());
        QMap<QKeySequence, QString> taken; // by the page's buttons and the labels naming a field
        QWidget* page = wizard->Pages->currentWidget();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            QString caption;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
            if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) caption = l->text();
            if (!accessKey(caption).isEmpty() && w->isVisibleTo(page)) taken.insert(accessKey(caption), caption);
        }
        for (QPushButton* b : {wizard->Next, wizard->Previous, wizard->Cancel}) {
            const QKeySequence key = accessKey(b->text());
            EXPECT_FALSE(key.isEmpty()) << b->objectName().toStdString() << " has no access key";
            EXPECT_FALSE(taken.contains(key)) << b->text().toStdString() << " and "
                                              << taken.value(key).toStdString() << " share " << key.toString().toStdString();
            taken.insert(key, b->text());
        }
    }
    wizard->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetOlderSettingsSource(old);

    // Through the keyboard: Alt+N from the client id field goes on and types nothing; Alt+P goes
    // back; on the last page Alt+S saves; Alt+C cancels.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Alt+C" : "Alt+S");
        SetDefaults();
        QStringList steps;
        QString typed;
        QTimer::singleShot(0, [&] {
            QPointer<TSettingsWizard> w = SettingsWizard;
            if (!w) return;
            // The keys go to the active window, as they do on the desktop.
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            // An access key presses its button as a click does, a moment later; the wizard then
            // shows another page or closes.
            const auto alt = [&w](QWidget* target, Qt::Key key) {
                const QString before = w->Label16->text();
                QTest::keyClick(target, key, Qt::AltModifier);
                return TestUtil::waitUntil([&] { return !w || !w->isVisible() || w->Label16->text() != before; },
                                           5000);
            };
            alt(w->focusWidget(), Qt::Key_N);
            steps << w->Label16->text();
            QTest::keyClicks(w->ClientId, "typed-id");
            alt(w->ClientId, Qt::Key_N);
            typed = w->ClientId->text();
            steps << w->Label16->text();
            alt(w->focusWidget(), Qt::Key_P);
            steps << w->Label16->text();
            if (cancel) {
                alt(w->focusWidget(), Qt::Key_C);
            } else {
                for (int guard = 0; guard < 20 && w->Next->text() != "&SAVE" && alt(w->focusWidget(), Qt::Key_N);)
                    ++guard;
                alt(w->focusWidget(), Qt::Key_S);
            }
            if (w && w->isVisible()) {
                ADD_FAILURE() << "the keys left the wizard open";
                w->reject();
            }
        });
        EXPECT_EQ(RunSetupWizard(), !cancel);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(SettingsWizard, nullptr);
        EXPECT_EQ(typed.toStdString(), "typed-id");
        EXPECT_EQ(steps.join(" | ").toStdString(),
                  "2 / 10: MAL Account and Login Options | 3 / 10: Anime List | 2 / 10: MAL Account and Login Options");
        EXPECT_EQ(Opt_System_MALClientId.toStdString(), cancel ? "" : "typed-id");
    }
}

// The account page by keyboard: Alt+I takes the keys to the client id field; Tab stops only where
// the focus shows (no link label); and "Sign in" without a client id leaves the keys in the field,
// where the next typed text goes.
TEST_F(WizardTest, TheKeyboardFindsTheClientIdField) {
    TestUtil::ScopedEnv noId("SORVANE_MAL_CLIENT_ID", "");
    if (!ServiceAddresses::malClientId().isEmpty()) GTEST_SKIP() << "a build with a client id built in";
    auto* wizard = new TSettingsWizard();
    wizard->show();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard));
    wizard->ShowStep(2);
    // Alt+I from anywhere on the page.
    wizard->Next->setFocus();
    QTest::keyClick(wizard->Next, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return wizard->focusWidget() == wizard->ClientId; }, 5000))
        << "Alt+I left the keys on " << wizard->focusWidget()->objectName().toStdString();
    // Once round the Tab order from the field.
    wizard->ClientId->setFocus();
    QStringList stops;
    for (int guard = 0; guard < 20; ++guard) {
        press(wizard, Qt::Key_Tab);
        QWidget* at = wizard->focusWidget();
        if (at == wizard->ClientId) break;
        stops << at->objectName();
        EXPECT_FALSE(qobject_cast<QLabel*>(at) || qobject_cast<QScrollArea*>(at))
            << at->objectName().toStdString() << " takes a Tab stop and shows no focus";
    }
    EXPECT_EQ(stops.join(' ').toStdString(), "AccountSignIn Options_System_AutoLogin Cancel Previous Next");
    // "Sign in" pressed with the keyboard and no client id.
    wizard->SignIn->setFocus();
    press(wizard, Qt::Key_Space);
    auto* line = wizard->findChild<QLabel*>("AccountResult");
    ASSERT_TRUE(TestUtil::waitUntil([&] { return line->isVisible(); }, 5000));
    EXPECT_TRUE(line->text().contains("no client id is set")) << line->text().toStdString();
    EXPECT_EQ(wizard->focusWidget(), wizard->ClientId);
    QTest::keyClicks(wizard->focusWidget(), "typed-id");
    EXPECT_EQ(wizard->ClientId->text(), "typed-id");
    wizard->close();
}

// The pages that cannot be used here (the import with nothing to import, privacy, Messenger) show
// their controls greyed under one line saying why; the others can be used. Older settings found
// make the import usable. Saving leaves what the greyed pages show as it was.
TEST_F(WizardTest, PagesThatCannotBeUsedHereShowTheirControlsGreyedAndSayWhy) {
    RecordingPlugins plugins({PlugMSNVideo});
    plugins.load(PlugMSNVideo);
    Opt_System_SendOSInfo = false;
    PlgOpt_NowPlaying_PublicWatching = true;
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older settings found" : "nothing to import");
        OlderSettingsSource src;
        if (older) src.keyExists = [](const QString& key) { return key == "Software\\Sorvane2"; };
        const OlderSettingsSource old = SetOlderSettingsSource(src);
        auto* wizard = new TSettingsWizard();
        wizard->show();
        for (int step = 1; step <= WizardSteps; ++step) {
            wizard->ShowStep(step);
            SCOPED_TRACE(wizard->Label16->text().toStdString());
            const char* why = WizardPageUnusableText(step, older);
            QWidget* page = wizard->Pages->currentWidget();
            auto* line = page->findChild<QLabel*>(QStringLiteral("Unusable%1").arg(step));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->isVisibleTo(wizard), why != nullptr);
            if (why) {
                EXPECT_EQ(line->text(), QString::fromUtf8(why));
                EXPECT_TRUE(line->isEnabled()) << "the reason itself is not greyed";
                EXPECT_EQ(wizard->focusWidget(), wizard->Next) << "Enter goes on from a page that cannot be used";
            }
            int controls = 0;
            for (QWidget* c : page->findChildren<QWidget*>()) {
                if (!(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QListWidget*>(c)))
                    continue;
                // The sign-in address to open by hand shows only while a sign-in waits for it.
                if (c->parentWidget()->objectName() == QLatin1String("AccountSignInRow")) continue;
                ++controls;
                EXPECT_TRUE(c->isVisibleTo(wizard)) << c->objectName().toStdString();
                // The import's own buttons follow what was found (the Sorvane 2.0x settings only).
                const bool ownOff = c == wizard->RadioButton1 || c == wizard->RadioButton2;
                EXPECT_EQ(c->isEnabled(), !why && !ownOff) << c->objectName().toStdString();
            }
            if (step != WizardSteps) {
                EXPECT_GT(controls, 0) << "a page without controls";
            }
        }
        EXPECT_TRUE(wizard->findChild<QCheckBox*>("PluginOptions_MSNVideo_MSNInfo")->isChecked());
        EXPECT_FALSE(wizard->findChild<QCheckBox*>("Options_System_SendOSInfo")->isChecked());
        EXPECT_TRUE(wizard->findChild<QCheckBox*>("PluginOptions_NowPlaying_PublicWatching")->isChecked());
        wizard->SaveAndClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetOlderSettingsSource(old);
        EXPECT_TRUE(IsPluginLoaded(PlugMSNVideo));
        EXPECT_FALSE(Opt_System_SendOSInfo);
        EXPECT_TRUE(PlgOpt_NowPlaying_PublicWatching);
    }
}

// "Sign in" on the account page says there who signed in and how many entries came, or why it
// failed: the host asked and its reason. Through the browser, with a stored sign-in, against a
// failing service and where nothing listens.
TEST_F(WizardTest, SignInSaysWhoSignedInAndWhatCameOrWhyNot) {
    FakeListService fake;
    ASSERT_TRUE(fake.start());
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    fake.putAnime(FakeListService::animeNode(2, "Other"), FakeListService::animeListStatus("completed", 12));
    fake.putManga(FakeListService::mangaNode(3, "Book"), FakeListService::mangaListStatus("reading", 3));
    const quint16 closedPort = TestUtil::closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const QString fakeHost = "127.0.0.1:" + QString::number(QUrl(fake.apiBase()).port());
    const QString closedHost = "127.0.0.1:" + QString::number(closedPort);
    const QString signedIn = "Signed in as tester. Anime list: 2 entries. Manga list: 1 entry.";
    const struct {
        const char* name;
        bool storedSignIn;
        bool failingService;
        QString apiUrl; // empty: the fake's
        QString line;
        QString clientId = FakeListService::ClientId;
        bool browserReachesService = true;
    } cases[] = {
        {"through the browser", false, false, "", signedIn},
        {"with a stored sign-in", true, false, "", signedIn},
        {"the service fails", true, true, "", "Sign-in failed: " + fakeHost + ": HTTP 500 Internal Server Error"},
        {"nothing listens", true, false, "http://" + closedHost + "/v2", "Sign-in failed: " + closedHost + ": Connection refused"},
        // The field is on the same page: the line points at it.
        {"no client id", false, false, "",
         "Sign-in failed: no client id is set: enter the one you registered in the \"Client id\" field above.", ""},
        // The browser never shows the sign-in page: the program waits no longer than its time limit.
        {"the browser does not reach the service", false, false, "",
         "Sign-in failed: no answer came from your web browser in time. Check that it opened the service's sign-in "
         "page (your connection, a proxy) and that you allowed the sign-in there, then press Sign in again.",
         FakeListService::ClientId, false},
    };
    bool browserReachesService = true;
    QNetworkAccessManager nam; // the user's browser: loads what it is told to open
    RecordingUrlOpener browser([&nam, &browserReachesService](const QUrl& url) {
        if (!browserReachesService) return;
        QNetworkReply* r = nam.get(QNetworkRequest(url));
        QObject::connect(r, &QNetworkReply::finished, r, &QObject::deleteLater);
    });
    ScriptedDialogs dialogs;
    UserDir.clear(); // no list caches
    new TPlgAnimeList();
    new TPlgMangaList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sys_AccessToken = Sys_RefToken = QString();
        if (c.storedSignIn) fake.storeGrantedTokens();
        if (c.failingService)
            fake.http().route("GET", "/v2/users/@me", [](const FakeHttpServer::Request&) {
                return FakeHttpServer::Response::json(500, QJsonObject{{"error", "internal"}});
            });
        std::unique_ptr<TestUtil::ScopedEnv> api;
        if (!c.apiUrl.isEmpty()) api = std::make_unique<TestUtil::ScopedEnv>("SORVANE_MAL_API_URL", c.apiUrl.toUtf8());
        browserReachesService = c.browserReachesService;
        std::unique_ptr<TestUtil::ScopedEnv> noId;
        if (c.clientId.isEmpty()) {
            noId = std::make_unique<TestUtil::ScopedEnv>("SORVANE_MAL_CLIENT_ID", "");
            if (!ServiceAddresses::malClientId().isEmpty()) continue; // a build with a client id built in
        }
        CreateMALApi();
        MALApi->mAuth->ServerPort = "0";
        // The sign-in's time limit, shortened where no answer is to come (a loaded machine may take
        // longer than that for a browser that does answer).
        if (!c.browserReachesService) MALApi->mAuth->Timer.setInterval(300);
        auto* wizard = new TSettingsWizard();
        wizard->show();
        wizard->ShowStep(2);
        auto* line = wizard->findChild<QLabel*>("AccountResult");
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->isVisibleTo(wizard)) << "nothing to say before a sign-in";
        wizard->ClientId->setText(c.clientId);
        const qsizetype asked = dialogs.asked().size();
        wizard->SignIn->click();
        EXPECT_TRUE(TestUtil::waitUntil([&] { return line->text() == c.line; }, 20000)) << line->text().toStdString();
        EXPECT_TRUE(line->isVisibleTo(wizard));
        // Nothing else to read: no box sends the user elsewhere for what the page holds.
        EXPECT_EQ(dialogs.asked().size(), asked) << dialogs.asked().last().text.toStdString();
        wizard->close();
        delete std::exchange(MALApi, nullptr);
    }
    EXPECT_EQ(browser.opened().size(), 2) << "only a sign-in without stored tokens uses the browser";
    delete std::exchange(PlgMangaList, nullptr);
    delete std::exchange(PlgAnimeList, nullptr);
}

// No web browser could be opened (none set on the desktop): the account page says so at once and
// shows the sign-in's address, selectable and copied whole by its button; opened by hand in
// another browser, after longer than a browser the program opened would have had, it signs in.
TEST_F(WizardTest, WithoutABrowserTheSignInAddressIsShownToOpenByHand) {
    FakeListService fake;
    ASSERT_TRUE(fake.start());
    fake.putAnime(FakeListService::animeNode(1, "Show"), FakeListService::animeListStatus("watching", 1));
    RecordingUrlOpener desktop;
    desktop.setNoBrowser(true);
    UserDir.clear(); // no list caches
    new TPlgAnimeList();
    new TPlgMangaList();
    Sys_AccessToken = Sys_RefToken = QString();
    CreateMALApi();
    MALApi->mAuth->ServerPort = "0";
    MALApi->mAuth->Timer.setInterval(300);
    auto* wizard = new TSettingsWizard();
    wizard->show();
    wizard->ShowStep(2);
    wizard->ClientId->setText(FakeListService::ClientId);
    wizard->SignIn->click();
    auto* line = wizard->findChild<QLabel*>("AccountResult");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return line->text() == SettingsText("AccountNoBrowser"); }, 5000))
        << line->text().toStdString();
    ASSERT_EQ(desktop.opened().size(), 1);
    const QString address = QString::fromLatin1(desktop.opened()[0].toEncoded());
    auto* field = wizard->findChild<QLineEdit*>("AccountSignInAddress");
    auto* copy = wizard->findChild<QPushButton*>("AccountSignInCopy");
    ASSERT_TRUE(field && copy) << "no address to open by hand";
    EXPECT_TRUE(field->isVisibleTo(wizard));
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->text(), address);
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);

    TestUtil::pumpEvents(800);
    EXPECT_EQ(line->text(), SettingsText("AccountNoBrowser")) << "the sign-in gave up on the address";
    // Meanwhile another part's request fails (the version check, answered 404): that is none of
    // the sign-in's, which goes on waiting.
    FakeMakerService maker;
    ASSERT_TRUE(maker.start());
    {
        TLoginHandler versionCheck(false);
        versionCheck.CheckNow(false);
        ASSERT_TRUE(TestUtil::waitUntil([&] { return !versionCheck.Running; }, 10000));
    }
    EXPECT_EQ(line->text(), SettingsText("AccountNoBrowser"));
    QNetworkAccessManager otherBrowser;
    std::unique_ptr<QNetworkReply> page(otherBrowser.get(QNetworkRequest(QUrl::fromEncoded(address.toLatin1()))));
    EXPECT_TRUE(TestUtil::waitUntil([&] { return line->text().startsWith("Signed in as tester."); }, 20000))
        << line->text().toStdString();
    EXPECT_FALSE(field->isVisibleTo(wizard)) << "the address outlives its sign-in";
    wizard->close();
    delete std::exchange(MALApi, nullptr);
    delete std::exchange(PlgMangaList, nullptr);
    delete std::exchange(PlgAnimeList, nullptr);
}

TEST_F(WizardTest, PlayersAreListedByNameAndTheTickedOnesAreWatched) {
    RecordingPlugins plugins({PlugTorrents, PlugIRCVideo, PlugMSNVideo});
    plugins.load(PlugTorrents);
    PlgOpt_AnimeList_IncludeDropped = true;
    open(); // an open settings window is refilled
    auto* wizard = new TSettingsWizard();
    // The header names the build's one version.
    bool versionShown = false;
    for (QLabel* l : wizard->findChildren<QLabel*>())
        versionShown = versionShown || l->text().contains("Sorvane " + ProgramVersion() + " ~ Basic Initial Settings");
    EXPECT_TRUE(versionShown);
    EXPECT_TRUE(wizard->findChild<QCheckBox*>("usetorrents")->isChecked());
    EXPECT_TRUE(wizard->findChild<QCheckBox*>("PluginOptions_Torrents_RSSHentai")->isChecked());
    // The old sign-in's fields are gone.
    EXPECT_EQ(wizard->findChild<QLineEdit*>("Options_System_PasswordBox"), nullptr);
    EXPECT_EQ(wizard->findChild<QLineEdit*>("Options_System_UserBox"), nullptr);
    for (int i = 0; i < wizard->ListBox4->count(); ++i)
        EXPECT_FALSE(wizard->ListBox4->item(i)->text().contains('#')) << wizard->ListBox4->item(i)->text().toStdString();
    EXPECT_EQ(wizard->ListBox4->item(0)->text(), "MPV");
    wizard->findChild<QCheckBox*>("PluginOptions_AnimeList_IncludeDropped")->setChecked(false);
    for (int i = 0; i < wizard->ListBox4->count(); ++i) {
        QListWidgetItem* item = wizard->ListBox4->item(i);
        item->setCheckState(item->text() == "MPV" || item->text() == "Kodi" ? Qt::Checked : Qt::Unchecked);
    }
    wizard->findChild<QCheckBox*>("usetorrents")->setChecked(false);
    wizard->findChild<QCheckBox*>("useirc")->setChecked(true);
    wizard->findChild<QCheckBox*>("Options_System_AutoLogin")->setChecked(true);
    wizard->RootFolders->addItem("/anime/");
    wizard->SaveAndClose();
    EXPECT_FALSE(PlgOpt_AnimeList_IncludeDropped);
    EXPECT_EQ(PlgRecognitionPlayers, (QStringList{"24# MPV", "23# Kodi"}));
    EXPECT_TRUE(Opt_System_AutoLogin);
    EXPECT_FALSE(IsPluginLoaded(PlugTorrents));
    EXPECT_TRUE(IsPluginLoaded(PlugIRCVideo));
    EXPECT_FALSE(IsPluginLoaded(PlugMSNVideo));
    EXPECT_EQ(PlgPlayNextRootFolders, QStringList{"/anime/"});
    EXPECT_FALSE(control<QCheckBox>("PluginOptions_AnimeList_IncludeDropped")->isChecked());
    EXPECT_EQ(control<QListWidget>("PluginOptions_Recognition_PlayersList")->item(0)->text(), "24# MPV");
    EXPECT_TRUE(control<QCheckBox>("Options_System_AutoLogin")->isChecked());
    // Stored on disk at once.
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(PlgRecognitionPlayers, (QStringList{"24# MPV", "23# Kodi"}));
}

TEST_F(WizardTest, ImportFromAnOlderVersion) {
    ScriptedDialogs dialogs({Dialogs::IdYes, {}});
    QStringList deleted;
    OlderSettingsSource src;
    src.keyExists = [&deleted](const QString& key) { return key == "Sorvane1" && !deleted.contains(key); };
    src.readList = [](const QString& key) {
        return key == "Sorvane1\\FileFolders_Items" ? QStringList{"|5|/anime/Show|", "|x|/bad|"}
                                                    : QStringList{};
    };
    src.deleteKey = [&deleted](const QString& key) { deleted << key; };
    const OlderSettingsSource old = SetOlderSettingsSource(src);
    auto* wizard = new TSettingsWizard();
    EXPECT_TRUE(wizard->RadioButton1->isEnabled());
    EXPECT_FALSE(wizard->RadioButton3->isEnabled());
    ASSERT_TRUE(wizard->Button1->isEnabled());
    wizard->RadioButton1->setChecked(true);
    wizard->Button1->click();
    EXPECT_EQ(PlgPlayNextFolders, QStringList{"[|5|][|/anime/Show|]"});
    EXPECT_EQ(deleted, QStringList{"Sorvane1"});
    EXPECT_EQ(wizard->ImportLabel->text(), "Import Finished.");
    EXPECT_FALSE(wizard->Button1->isEnabled()) << "nothing is left to import";
    wizard->close();
    SetOlderSettingsSource(old);
}

} // namespace

// Streaming sites that no longer exist are not offered (a stored choice keeps its number); the
// Twitter app's secret is masked, its key is not.
// A stored secret never goes back into a widget, and saving the page keeps it unless the user
// typed a new one.
TEST_F(SettingsWindowTest, AStoredSecretIsNotShownAndChangesOnlyWhenRetyped) {
    PlgOpt_Twitter_ConsumerSecret = "StoredSecret0001";
    open();
    auto* secret = control<QLineEdit>("PluginOptions_Twitter_ConsumerSecret");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->text(), "");
    EXPECT_EQ(secret->placeholderText(), SettingsText("StoredSecret"));
    control<QCheckBox>("Options_System_CloseToTray")->click();
    SettingsWindow->ButtonApply->click();
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(PlgOpt_Twitter_ConsumerSecret, "StoredSecret0001");

    open();
    secret = control<QLineEdit>("PluginOptions_Twitter_ConsumerSecret");
    QTest::keyClicks(secret, "Retyped0002");
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(PlgOpt_Twitter_ConsumerSecret, "Retyped0002");
    // The window kept from that edit empties the field again without counting it as typed in.
    open();
    EXPECT_EQ(control<QLineEdit>("PluginOptions_Twitter_ConsumerSecret")->text(), "");
    control<QCheckBox>("Options_System_CloseToTray")->click();
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(PlgOpt_Twitter_ConsumerSecret, "Retyped0002");

    // Typed and emptied again: the user removed it.
    open();
    secret = control<QLineEdit>("PluginOptions_Twitter_ConsumerSecret");
    QTest::keyClicks(secret, "x");
    QTest::keyClick(secret, Qt::Key_Backspace);
    SettingsWindow->CloseButton->click();
    EXPECT_EQ(PlgOpt_Twitter_ConsumerSecret, "");
    open();
    EXPECT_EQ(control<QLineEdit>("PluginOptions_Twitter_ConsumerSecret")->placeholderText(), "");
}

TEST_F(SettingsWindowTest, GoneStreamingSitesAreNotOfferedAndTheTwitterSecretIsMasked) {
    open();
    auto* sites = control<QComboBox>("PluginOptions_Recognition_WebStreamingSite");
    ASSERT_NE(sites, nullptr);
    auto* view = qobject_cast<QListView*>(sites->view());
    ASSERT_NE(view, nullptr);
    QStringList offered;
    for (int i = 0; i < sites->count(); ++i)
        if (!view->isRowHidden(i)) offered << sites->itemText(i);
    EXPECT_EQ(offered, QStringList({"Crunchyroll", "YouTube"}));
    EXPECT_EQ(sites->findText("YouTube"), 2);
    auto* secret = control<QLineEdit>("PluginOptions_Twitter_ConsumerSecret");
    auto* key = control<QLineEdit>("PluginOptions_Twitter_ConsumerKey");
    ASSERT_TRUE(secret && key);
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
}
