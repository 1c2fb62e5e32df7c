// Loading themes onto a real main window (offscreen) and installing theme files.
#include <gtest/gtest.h>

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "core/AppCore.h"
#include "core/LayeredWindow.h"
#include "core/PluginsEngine_definitions.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "support/CoreHarness.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
#include "themes/ThemeFileSupport.h"
#include "themes/XSorvThemesEditor.h"
#include "ui/XStatusUpdate.h"
#include "ui/main.h"

using namespace ThemeFiles;

namespace {

// The designs store their key colour as 0x00FF00FF, which reads as full red and blue with no green
// in either byte order; the checks compare with QColor::rgb(), so alpha is 255 on both sides.
constexpr QRgb Magenta = qRgb(255, 0, 255); // the designs' key colour 0x00FF00FF

// Each test gets a fresh temporary data root with an empty Themes folder, a reset theme state ("No
// Theme", not applied, a complete default set) and a shown main window from the harness; TearDown
// puts the two folder globals back so code outside the fixture sees the folders it had before.
class ThemeLoadTest : public ::testing::Test {
protected:
    // The old folder globals are saved before they are overwritten, and ThemesFolder is derived
    // from the new DataRoot; both end in a slash because later paths are formed by plain
    // concatenation.
    void SetUp() override {
        oldThemes = ThemesFolder;
        oldRoot = DataRoot;
        DataRoot = dir.path() + "/";
        ThemesFolder = DataRoot + "Themes/";
        QDir().mkpath(ThemesFolder);
        // ThemeThumbs must exist because the overwrite test places a thumbnail there and expects
        // installing to remove it.
        QDir().mkpath(DataRoot + "ThemeThumbs");
        ThemeSet = CompleteThemeSet();
        ThemeApplied = false;
        ThemeStore = QStringLiteral("No Theme");
        // Theme loading writes into these two images (their sizes are checked after LoadTheme), so
        // they must exist before any load; TearDown deletes them and nulls the pointers.
        SettingsPicture = new QImage();
        SchedulePicture = new QImage();
        SaveBasicThemeSet();
        w = h.window;
        // Shown before any load, because several checks expect LoadTheme to keep a visible window
        // visible; the picture window test hides it itself to see the opposite.
        w->show();
    }
    void TearDown() override {
        // The picture windows are freed first, while ThemeSet still holds them; only then is the
        // set replaced by a fresh complete one.
        FreeThemeWindows();
        delete SettingsPicture;
        delete SchedulePicture;
        SettingsPicture = SchedulePicture = nullptr;
        ThemeSet = CompleteThemeSet();
        ThemesFolder = oldThemes;
        DataRoot = oldRoot;
    }
    // Installs a theme file built from `d` under `name`.
    QString install(const QString& name, const ThemeDesign& d) {
        // Writes the built file as Themes/<name>.sorv2theme, where LoadTheme finds a theme given
        // by bare name; installing the same name again overwrites the earlier file.
        return dir.write("Themes/" + name + ".sorv2theme", BuildThemeFile(d));
    }
    // A design with a main picture of `size`: opaque, except one pixel of alpha 254 at 1,1.
    static ThemeDesign withPicture(int type, QSize size = {60, 40}) {
        // The opaque fill with one pixel of alpha 254 lets the mask checks tell a cut pixel at 1,1
        // from a kept one at 30,30; the default 60x40 is the window size the type 1 and 2 checks
        // expect.
        ThemeDesign d = design(type);
        QImage pic = filled(size.width(), size.height(), qRgba(10, 120, 200, 255));
        pic.setPixel(1, 1, qRgba(10, 120, 200, 254));
        d.Pictures[0] = pic;
        d.IncludePictures[0] = true;
        return d;
    }

    TestUtil::TempDir dir;
    CoreHarness h;
    ScriptedDialogs dialogs;
    RecordingUrlOpener opener;
    TSorvMain* w = nullptr;
    QString oldThemes, oldRoot;
};

} // namespace

TEST_F(ThemeLoadTest, ThemeTypesShapeTheMainWindow) {
    // The same name is reinstalled and reloaded for each type, so the loaded-event count is taken
    // afresh each round rather than compared with a fixed number.
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        const ThemeDesign d = withPicture(type);
        install(QStringLiteral("Night"), d);
        const int loadedBefore = h.events(EvThemeLoaded).size();
        LoadTheme(QStringLiteral("Night"));

        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(ThemeStore, QStringLiteral("Night"));
        EXPECT_EQ(ThemeSet.name, QStringLiteral("Night"));
        EXPECT_EQ(ThemeSet.RealName, QStringLiteral("Night"));
        EXPECT_EQ(ThemeSet.author, QStringLiteral("author"));
        EXPECT_EQ(ThemeSet.themetype, type);
        EXPECT_EQ(h.events(EvThemeLoaded).size(), loadedBefore + 1);
        EXPECT_TRUE(ThemeApplied);
        // Only type 1 makes the window borderless and shows its own close and minimise buttons;
        // types 0 and 2 keep the system frame.
        EXPECT_EQ(w->windowFlags().testFlag(Qt::FramelessWindowHint), type == 1);
        EXPECT_EQ(w->CloseButton->isVisibleTo(w), type == 1);
        EXPECT_EQ(w->MinimizeButton->isVisibleTo(w), type == 1);

        // Buttons take their bounds and pictures; labels only their place.
        EXPECT_EQ(w->MainTabs->geometry(), QRect(0, 59, 517, 484));
        // An image button takes its place from the theme and its size from its picture.
        EXPECT_EQ(w->TabButtonSR->pos(), d.Bounds[5].topLeft());
        // Bounds[5] is 30x20, but the button ends up 1x1 because every design button is a
        // one-pixel picture.
        EXPECT_EQ(w->TabButtonSR->size(), QSize(1, 1));
        // Buttons[0] is the main menu's normal picture, and Buttons[8] and Buttons[9] are the AP
        // tab's selected and pressed pictures; each index has its own colour, so one pixel proves
        // which index went where.
        EXPECT_EQ(w->MainMenuButton->PictureNormal().toImage().pixel(0, 0), d.Buttons[0].pixel(0, 0));
        EXPECT_EQ(w->TabButtonAP->PictureSelected().toImage().pixel(0, 0), d.Buttons[8].pixel(0, 0));
        EXPECT_EQ(w->TabButtonAP->PictureDown().toImage().pixel(0, 0), d.Buttons[9].pixel(0, 0));
        // LabelBounds[i] is (7i, 3, 100, 15), so the position 14,3 shows the status label takes
        // index 2; its width is not 100 because labels keep their own size.
        EXPECT_EQ(w->StatusLab->pos(), QPoint(14, 3));
        EXPECT_NE(w->StatusLab->width(), 100);

        if (type == 0) {
            EXPECT_EQ(w->size(), QSize(640, 480)) << "the client size from cwidth and cheight";
            // Type 0 keeps a resizable frame with a minimum of 523x200, no mask and the plain
            // light grey background.
            EXPECT_EQ(w->minimumSize(), QSize(523, 200));
            EXPECT_TRUE(w->mask().isEmpty());
            EXPECT_FALSE(ThemeSet.fLayerWindow) << "type 0 never gets a picture window";
            EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0xF3, 0xF3, 0xF3));
        } else {
            // Types 1 and 2 both build a picture window; the main window takes the picture's size,
            // is fixed at it and paints the key colour as its background.
            ASSERT_TRUE(ThemeSet.fLayerWindow);
            EXPECT_TRUE(ThemeSet.fLayerUsed);
            EXPECT_EQ(ThemeSet.fLayerWindow->objectName(), QStringLiteral("MainWindowfLayer"));
            EXPECT_EQ(ThemeSet.fLayerWindow->size(), QSize(60, 40));
            EXPECT_EQ(w->size(), QSize(60, 40)) << "the picture fills the client area";
            EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a themed window is not resized by hand";
            EXPECT_EQ(w->palette().color(QPalette::Window).rgb(), Magenta);
            // The pixel of alpha 254 is a hole in the main window; an opaque one is not.
            EXPECT_FALSE(w->mask().contains(QPoint(1, 1)));
            EXPECT_TRUE(w->mask().contains(QPoint(30, 30)));
        }
    }
}

TEST_F(ThemeLoadTest, TheKeyColourIsCutAgainWhenTheWindowChanges) {
    install(QStringLiteral("Night"), withPicture(1));
    LoadTheme(QStringLiteral("Night"));
    ASSERT_EQ(w->size(), QSize(60, 40));
    // Something opaque that the first cut could not see: it lies beyond the window's size then.
    auto* patch = new QLabel(w);
    patch->setAutoFillBackground(true);
    QPalette red = patch->palette();
    red.setColor(QPalette::Window, Qt::red);
    patch->setPalette(red);
    patch->setGeometry(70, 45, 10, 10);
    patch->show();
    EXPECT_FALSE(w->mask().contains(QPoint(75, 50)));
    // Growing the window recomputes the mask, but not at once: the check polls for up to two
    // seconds until the opaque patch at 75,50 is inside.
    w->setFixedSize(100, 60);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return w->mask().contains(QPoint(75, 50)); }, 2000));
    // The parts cut before stay cut; the opaque picture stays whole.
    EXPECT_FALSE(w->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(w->mask().contains(QPoint(30, 30)));
    delete patch;
}

TEST_F(ThemeLoadTest, ByNameOrByPathAlike) {
    install(QStringLiteral("Night"), design(1));
    // A full path into the themes folder loads the same file; ThemeStore still records only the
    // bare name, and no dialog appears.
    LoadTheme(ThemesFolder + "Night.sorv2theme");
    EXPECT_EQ(ThemeStore, QStringLiteral("Night"));
    EXPECT_EQ(ThemeSet.name, QStringLiteral("Night"));
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().toStdString();
}

TEST_F(ThemeLoadTest, MissingOrDamagedFiles) {
    install(QStringLiteral("Night"), withPicture(1));
    LoadTheme(QStringLiteral("Night"));
    ASSERT_TRUE(ThemeSet.fLayerWindow);
    const QPointer<TThemeAlphaWindow> layer = ThemeSet.fLayerWindow;

    // A damaged file: the window comes back, the earlier theme stays (its name aside).
    QByteArray damaged = BuildThemeFile(design(2));
    // The length word is the first four bytes, little-endian, and gives the size of the index
    // block; the file size plus one makes that block claim more bytes than the file holds.
    qToLittleEndian<qint32>(qint32(damaged.size()) + 1,
                            damaged.data()); // the length word points past the file
    dir.write("Themes/Broken.sorv2theme", damaged);
    LoadTheme(QStringLiteral("Broken"));
    // The failure shows exactly one dialog naming the theme; the visible window, the stored name,
    // the type 1 set and even the same picture window object survive it.
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.asked().last().text, QStringLiteral("Theme Loading Failed: Broken"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ThemeStore, QStringLiteral("Night"));
    EXPECT_EQ(ThemeSet.themetype, 1);
    EXPECT_EQ(ThemeSet.fLayerWindow, layer);

    // A missing file differs: after its dialog the stored name falls back to "No Theme", and the
    // loaded-event count stays at the one from the first successful load.
    LoadTheme(QStringLiteral("Ghost"));
    EXPECT_EQ(dialogs.asked().last().text,
              QStringLiteral("Error, theme file not found:Ghost. Resetting to no-theme, please restart"));
    EXPECT_EQ(ThemeStore, QStringLiteral("No Theme"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(h.events(EvThemeLoaded).size(), 1);
}

TEST_F(ThemeLoadTest, PictureWindowIsReplacedAndDropped) {
    install(QStringLiteral("A"), withPicture(1));
    install(QStringLiteral("B"), withPicture(2, {30, 20}));
    install(QStringLiteral("C"), design(1));
    LoadTheme(QStringLiteral("A"));
    // QPointer turns null when its object is deleted, so holding the picture window and its label
    // this way shows whether loading B frees them.
    const QPointer<TThemeAlphaWindow> first = ThemeSet.fLayerWindow;
    ASSERT_TRUE(first);
    const QPointer<QLabel> firstPicture = first->MainFormPicture;
    ASSERT_TRUE(firstPicture);
    // The opaque half of the picture is a label on the main window itself, yet it goes with the
    // picture window when that is freed.
    EXPECT_EQ(firstPicture->parentWidget(), w);

    LoadTheme(QStringLiteral("B"));
    EXPECT_FALSE(first) << "the earlier picture window was freed";
    EXPECT_FALSE(firstPicture) << "and with it the opaque half on the main window";
    ASSERT_TRUE(ThemeSet.fLayerWindow);
    EXPECT_EQ(ThemeSet.fLayerWindow->size(), QSize(30, 20));

    // C is type 1 without a main picture: it leaves no picture window and clears fLayerUsed, but
    // as type 1 it still shows the close button.
    LoadTheme(QStringLiteral("C"));
    EXPECT_FALSE(ThemeSet.fLayerWindow);
    EXPECT_FALSE(ThemeSet.fLayerUsed);
    EXPECT_TRUE(w->CloseButton->isVisibleTo(w));
}

TEST_F(ThemeLoadTest, TransparencyRules) {
    // Each case sets the theme's forced list transparency and alpha and the two option globals,
    // then checks the window opacity on a 0-255 scale. With forced transparency the theme's alpha
    // wins (180), except 0, which becomes 25; without it the main alpha wins (200), but a main
    // alpha of 255 gives way to the panels' value (100).
    struct Case {
        bool trlist;
        int listalpha;
        int mainAlpha;   // Opt_Visual_TrackBarMainAlpha2
        int panelsAlpha; // PlgOpt_AnimePanels_TrackBarAnimeAlpha2
        int expected;
    } cases[] = {
        {true, 0, 255, 255, 25}, // a theme's 0 would hide the window at every start
        {true, 180, 200, 255, 180},
        {false, 180, 200, 100, 200},
        {false, 180, 255, 100, 100}, // an opaque window takes the panels' transparency
    };
    for (const Case& c : cases) {
        ThemeDesign d = withPicture(1);
        d.ForceTransparentList = c.trlist;
        d.ListAlpha = c.listalpha;
        install(QStringLiteral("Glass"), d);
        Opt_Visual_TrackBarMainAlpha2 = c.mainAlpha;
        PlgOpt_AnimePanels_TrackBarAnimeAlpha2 = c.panelsAlpha;
        // The opacity is reset before each load so a value left by the previous case cannot pass
        // for the new one.
        w->setWindowOpacity(1.0);
        LoadTheme(QStringLiteral("Glass"));
        // Opacity is a double from 0 to 1, so it is scaled and rounded back: 180/255 is about
        // 0.706, which times 255 rounds to 180.
        EXPECT_EQ(qRound(w->windowOpacity() * 255), c.expected) << c.listalpha << " " << c.mainAlpha;
        ASSERT_TRUE(ThemeSet.fLayerWindow && ThemeSet.fLayerWindow->fLayer);
        EXPECT_EQ(ThemeSet.fLayerWindow->fLayer->fCurAlpha, c.mainAlpha)
            << "the picture window follows the setting";
    }
    // After the loop the last theme has no forced transparency. SetMainAlpha moves both the window
    // and the picture window to 90; ApplyThemeAlpha recomputes from the option, giving 140;
    // SetAnimePanelsAlpha then sets the window to 70.
    SetMainAlpha(90);
    EXPECT_EQ(qRound(w->windowOpacity() * 255), 90);
    EXPECT_EQ(ThemeSet.fLayerWindow->fLayer->fCurAlpha, 90);
    Opt_Visual_TrackBarMainAlpha2 = 140;
    ApplyThemeAlpha();
    EXPECT_EQ(qRound(w->windowOpacity() * 255), 140) << "no forced transparency in the last theme";
    SetAnimePanelsAlpha(70);
    EXPECT_EQ(qRound(w->windowOpacity() * 255), 70);
    SetDefaults();
}

TEST_F(ThemeLoadTest, ThemePicturesOrTheDefaults) {
    ThemeDesign d = design(1);
    // Index 0 is the main picture, left out here; 1, 2 and 3 are the settings, schedule and tray
    // side-bar pictures.
    d.IncludePictures = {false, true, true, true};
    d.Pictures[1] = filled(8, 5, qRgba(1, 1, 1, 255));
    d.Pictures[2] = filled(6, 3, qRgba(2, 2, 2, 255));
    d.Pictures[3] = filled(4, 222, qRgba(3, 3, 3, 255));
    install(QStringLiteral("Pics"), d);
    int settingsChanged = 0;
    // The lambda captures nothing and reaches the local count through a static pointer, set just
    // before LoadTheme can fire the callback.
    static int* counter = nullptr;
    counter = &settingsChanged;
    SettingsPictureChanged = [] { ++*counter; };
    LoadTheme(QStringLiteral("Pics"));
    EXPECT_EQ(SettingsPicture->size(), QSize(8, 5));
    EXPECT_EQ(SchedulePicture->size(), QSize(6, 3));
    EXPECT_EQ(w->TrayIconMenu->property(SideBarPictureProperty).value<QImage>().size(), QSize(4, 222));
    // The side bar's width comes from the picture's width, 4, and the menu's left margin matches
    // it.
    EXPECT_EQ(w->TrayIconMenu->property(SideBarWidthProperty).toInt(), 4);
    EXPECT_EQ(w->TrayIconMenu->contentsMargins().left(), 4); // the entries start beside the picture
    EXPECT_EQ(settingsChanged, 1);

    // Without its own pictures a theme brings back the defaults of the resource module.
    install(QStringLiteral("Plain"), design(1));
    // Plain brings no pictures; the defaults are compared only when the resource module has them,
    // since LoadGraphicFromResource can report failure.
    LoadTheme(QStringLiteral("Plain"));
    QImage tray, settings;
    if (LoadGraphicFromResource(tray, QStringLiteral("TRAY"), true)) {
        EXPECT_EQ(w->TrayIconMenu->property(SideBarPictureProperty).value<QImage>().size(), tray.size());
    }
    if (LoadGraphicFromResource(settings, QStringLiteral("SETTINGS"), true)) {
        EXPECT_EQ(SettingsPicture->size(), settings.size());
    }
    // One settings-picture notification per load, whether the picture came from the theme or from
    // the defaults.
    EXPECT_EQ(settingsChanged, 2);
    // Cleared so no later test calls the callback through the static pointer to a finished local.
    SettingsPictureChanged = nullptr;
}

TEST_F(ThemeLoadTest, TheStatusWindowTakesTheThemesSchedulePictureAndPlaces) {
    ThemeDesign d = withPicture(1);
    d.IncludePictures[2] = true;
    // The schedule picture is 260x110; Bounds[11] places the status window's panel, and
    // LabelBounds[3] with LabelFonts[3] shape its text label.
    d.Pictures[2] = filled(260, 110, qRgba(40, 40, 90, 255));
    d.Bounds[11] = QRect(150, 12, 96, 54);
    d.LabelBounds[3] = QRect(12, 84, 200, 15);
    d.LabelFonts[3] = ThemeFont{QStringLiteral("Arial"), 12, 0x0000FF, fsBold | fsUnderline};
    install(QStringLiteral("Schedule"), d);
    LoadTheme(QStringLiteral("Schedule"));

    // The status window is built after the load and takes its size, places and font from the
    // loaded set.
    auto* status = new TStatusWindow(nullptr);
    EXPECT_EQ(status->size(), QSize(260, 110));
    EXPECT_EQ(status->TextLabel->pos(), QPoint(12, 84));
    EXPECT_EQ(status->Panel1->geometry(), QRect(150, 12, 96, 54));
    EXPECT_EQ(status->TextLabel->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(status->TextLabel->font().pointSize(), 12);
    EXPECT_TRUE(status->TextLabel->font().bold());
    EXPECT_TRUE(status->TextLabel->font().underline());
    // It gets its own picture window, distinct from the main window's, and deleting the status
    // window frees that one only.
    ASSERT_TRUE(ThemeSet.fLayerWindowSchedule);
    EXPECT_EQ(ThemeSet.fLayerWindowSchedule->size(), QSize(260, 110));
    QPointer<TThemeAlphaWindow> main = ThemeSet.fLayerWindow;
    ASSERT_TRUE(main);
    EXPECT_NE(main, ThemeSet.fLayerWindowSchedule);
    delete status;
    EXPECT_FALSE(ThemeSet.fLayerWindowSchedule);
    EXPECT_TRUE(main) << "the main window keeps its own picture window";
}

TEST(ThemeInstallNames, CleanedForTheThemesFolder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Night.sorv2theme", "Night.sorv2theme"},
        {"Night (2).sorv2theme", "Night.sorv2theme"},
        {"Night[1].sorv2theme", "Night.sorv2theme"},
        {"Night-3.sorv2theme", "Night.sorv2theme"},
        {"Night-Sky.sorv2theme", "Night-Sky.sorv2theme"},
        {"Night Sky.sorv2theme", "NightSky.sorv2theme"},
        {"a.b-1.sorv2theme", "a.b.sorv2theme"},
        {"a-1b.sorv2theme", "a-1b.sorv2theme"},
        {"a-.sorv2theme", "a-.sorv2theme"},
        {"Night-12 (1).sorv2theme", "Night.sorv2theme"},
    };
    // The cleaning drops a trailing " (n)", "[n]" or "-digits" before the extension, also two in a
    // row, and removes spaces; a dash followed by anything but digits alone, like "-Sky", "-1b" or
    // a bare "-", is kept. Only the part before the last dot is cleaned, so "a.b-1" gives "a.b".
    for (const Case& c : cases)
        EXPECT_EQ(CleanThemeFileName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(ThemeLoadTest, InstallCopiesAndLoads) {
    // The download name "Night (1)" is cleaned to Night.sorv2theme in the themes folder; the copy
    // is byte for byte, the source is kept, and the installed event carries the source path.
    const QString source = dir.write("Downloads/Night (1).sorv2theme", BuildThemeFile(design(2)));
    EXPECT_TRUE(InstallThemeFile(source));
    EXPECT_EQ(TestUtil::readAll(ThemesFolder + "Night.sorv2theme"), TestUtil::readAll(source));
    EXPECT_TRUE(QFile::exists(source)) << "the source stays where it was";
    ASSERT_EQ(h.events(EvThemeInstalled).size(), 1);
    EXPECT_EQ(h.events(EvThemeInstalled).first().st1, source);
    EXPECT_TRUE(ThemesList.contains(QStringLiteral("Night")));
    EXPECT_EQ(ThemeStore, QStringLiteral("Night"));
    EXPECT_EQ(dialogs.count(), 0);

    // A file already in the themes folder (reached by another spelling of the path) is only loaded.
    ThemeStore = QStringLiteral("No Theme");
    // The path with "/../" names the installed file itself: it is recognised as already in the
    // themes folder, so it is loaded without a copy and without a second installed event.
    EXPECT_TRUE(InstallThemeFile(dir.path() + "/Themes/../Themes/Night.sorv2theme"));
    EXPECT_EQ(ThemeStore, QStringLiteral("Night"));
    EXPECT_EQ(h.events(EvThemeInstalled).size(), 1);
}

TEST_F(ThemeLoadTest, InstallOverwriteAskedFirst) {
    const QByteArray oldFile = BuildThemeFile(design(1));
    install(QStringLiteral("Night"), design(1));
    const QString thumb = dir.write("ThemeThumbs/Night.png", "old thumbnail");
    ThemeDesign newer = design(2);
    newer.Version = QStringLiteral("4");
    // "Night-2" cleans to the already installed Night.sorv2theme, which brings up the overwrite
    // question.
    const QString source = dir.write("Downloads/Night-2.sorv2theme", BuildThemeFile(newer));

    // The scripted dialog answers No first: the install returns false and leaves the old file and
    // its thumbnail.
    dialogs.answer(Dialogs::IdNo);
    EXPECT_FALSE(InstallThemeFile(source));
    EXPECT_EQ(dialogs.asked().last().text,
              QStringLiteral("Theme file already exists in the themes folder. Overwrite?"));
    EXPECT_EQ(TestUtil::readAll(ThemesFolder + "Night.sorv2theme"), oldFile) << "declined: nothing changes";
    EXPECT_TRUE(QFile::exists(thumb));
    EXPECT_TRUE(h.events(EvThemeInstalled).isEmpty());

    // With Yes the file is replaced, the old thumbnail is removed and the newer theme, version 4,
    // is loaded.
    dialogs.answer(Dialogs::IdYes);
    EXPECT_TRUE(InstallThemeFile(source));
    EXPECT_EQ(TestUtil::readAll(ThemesFolder + "Night.sorv2theme"), TestUtil::readAll(source));
    EXPECT_FALSE(QFile::exists(thumb)) << "the old thumbnail would show the old theme";
    EXPECT_EQ(ThemeSet.version, QStringLiteral("4"));
    EXPECT_EQ(h.events(EvThemeInstalled).size(), 1);
}

TEST_F(ThemeLoadTest, InstallFailures) {
    // Not a theme file, or missing: nothing happens, nothing is said.
    const QString text = dir.write("Downloads/Night.txt", "x");
    // A file without the theme extension and a missing file are both refused without a dialog.
    EXPECT_FALSE(InstallThemeFile(text));
    EXPECT_FALSE(InstallThemeFile(dir.file("Downloads/Gone.sorv2theme")));
    EXPECT_EQ(dialogs.count(), 0);

    // The copy cannot be written (a folder stands where the file would go): the old entry stays.
    const QString source = dir.write("Downloads/Night.sorv2theme", BuildThemeFile(design(1)));
    // A folder with the target file's name makes the copy fail; Yes is scripted so a question
    // about the existing name does not stop the attempt before the copy.
    QDir().mkpath(ThemesFolder + "Night.sorv2theme");
    dialogs.answer(Dialogs::IdYes);
    EXPECT_FALSE(InstallThemeFile(source));
    EXPECT_EQ(dialogs.asked().last().text,
              QStringLiteral("Theme install failed, please copy the theme file manually to themes folder"));
    ASSERT_EQ(h.events(EvThemeInstallFailed).size(), 1);
    EXPECT_EQ(h.events(EvThemeInstallFailed).first().st1, source);
    EXPECT_TRUE(QFileInfo(ThemesFolder + "Night.sorv2theme").isDir());
    // After the failure the themes folder is opened through the URL opener; paths are compared
    // canonically since the opened URL may spell the path differently.
    ASSERT_FALSE(opener.opened().isEmpty());
    EXPECT_EQ(QDir(opener.opened().last().toLocalFile()).canonicalPath(), QDir(ThemesFolder).canonicalPath());

    // Without a themes folder.
    QDir(ThemesFolder).removeRecursively();
    // With the themes folder removed the install stops with an access error.
    EXPECT_FALSE(InstallThemeFile(source));
    EXPECT_EQ(dialogs.asked().last().text, QStringLiteral("Error: Failed to access Themes folder."));
}

TEST_F(ThemeLoadTest, PictureWindowIsSeenOnlyWithTheMainWindow) {
    // The start-up loads the theme before it shows the window (or keeps it hidden in the tray).
    w->hide();
    install(QStringLiteral("Night"), withPicture(1));
    LoadTheme(QStringLiteral("Night"));
    EXPECT_FALSE(w->isVisible()) << "a hidden window stays hidden";
    ASSERT_TRUE(ThemeSet.fLayerWindow);
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
    EXPECT_FALSE(layer->isVisible());

    // Once shown, the picture window appears at the frame's top left, which for the borderless
    // window is its own corner; it follows moves and hides while the window is minimised.
    w->move(200, 120);
    w->show();
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->pos(), w->frameGeometry().topLeft()) << "lies exactly under the borderless window";
    w->move(260, 140);
    EXPECT_EQ(layer->pos(), w->frameGeometry().topLeft()) << "and travels with it";
    w->showMinimized();
    EXPECT_FALSE(layer->isVisible());
    w->showNormal();
    EXPECT_TRUE(layer->isVisible());
}

// A theme built from the editor's own places, on a borderless main window as large as the design
// page the author saw: its close and minimise buttons lie inside the window.
TEST_F(ThemeLoadTest, ATypeOneThemeBuiltFromTheEditorsPlacesShowsCloseAndMinimize) {
    // The editor's main window page gives the size the author designed against; the editor lives
    // in its own scope so it is destroyed before the theme is loaded.
    QSize page;
    {
        TSorvThemes editor;
        editor.show();
        editor.PageControl1->setCurrentIndex(2); // "Main Window"
        page = editor.PageControl1->currentWidget()->size();
        editor.Edit1->setText(QStringLiteral("Plain"));
        // Saves a theme under the name typed into Edit1, built from the editor's default places,
        // which LoadTheme then finds by name.
        editor.Button2Click();
    }
    // The main window is sized to that page before loading, so the close and minimise buttons must
    // fall within its rectangle.
    w->resize(page);
    LoadTheme(QStringLiteral("Plain"));
    ASSERT_EQ(ThemeSet.themetype, 1);
    ASSERT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    for (QWidget* b : {static_cast<QWidget*>(w->CloseButton), static_cast<QWidget*>(w->MinimizeButton)}) {
        EXPECT_TRUE(b->isVisibleTo(w)) << b->objectName().toStdString();
        EXPECT_TRUE(w->rect().contains(b->geometry()))
            << b->objectName().toStdString() << " at " << b->x() << "," << b->y() << " in " << w->width() << "x"
            << w->height();
    }
}
