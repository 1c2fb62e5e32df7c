// Every top-level window on a 1280x800 screen at scale 1 and 2: its frame lies inside the screen
// and no label's text is wider than its box. The scale must be set before the application object
// exists, so each scale runs this program again as a child on the offscreen platform with a
// 1280x800 screen; the child opens the windows one after the other. Escape closes each window
// that has a Cancel or Close as Cancel does.
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/ScreenFit.h"
#include "core/Settings.h"
#include "listservice/NPluginTagsEditor.h"
#include "listservice/MalSearch.h"
#include "listservice/MForumComments.h"
#include "listservice/XTagsEditor.h"
#include "playback/AnimeDBHelp.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/AnimeChat.h"
#include "plugins/PluginTorrents.h"
#include "plugins/XTorrentsWindow.h"
#include "plugins/twitter.pinauth.h"
#include "support/CoreHarness.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/NThemeCenter.h"
#include "themes/ThemeVCheck.h"
#include "themes/XSorvThemesEditor.h"
#include "ui/AboutBox.h"
#include "ui/AnimeDataWindow_unit.h"
#include "ui/Bookmarks.h"
#include "ui/NAnimeLogs.h"
#include "ui/PluginLogging.h"
#include "ui/XFileFolderTools.h"
#include "ui/XSeasonBrowser.h"
#include "ui/XSettings.h"
#include "ui/XSettingsWizard.h"
#include "ui/main.h"

namespace {

const char* const kChildVar = "SORVANE_WINDOW_FIT_CHILD";

// Labels whose text does not fit their box, as "name: text".
QStringList cutLabels(const QWidget* window) {
    QStringList out;
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->text().isEmpty() || l->width() <= 0) continue;
        if (!l->pixmap().isNull()) continue;
        const QRect box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        QSize need;
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap()) doc.setTextWidth(box.width());
            need = QSize(int(doc.idealWidth()), int(doc.size().height()));
        } else {
            const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
            need = l->fontMetrics().boundingRect(l->wordWrap() ? box : QRect(0, 0, 100000, 100000), flags, l->text()).size();
        }
        if (need.width() > box.width() + 1 || (l->wordWrap() && need.height() > box.height() + 1))
            out << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                       .arg(l->objectName(), l->text().left(60))
                       .arg(need.width())
                       .arg(need.height())
                       .arg(box.width())
                       .arg(box.height());
    }
    return out;
}

// Controls that the window shows only partly or not at all (scrolled away or cut by an edge), as
// "name (kind)": what a user would have to scroll the whole window for.
QStringList controlsOutOfView(QWidget* window) {
    QStringList out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                             qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
                             (qobject_cast<QLabel*>(c) && !static_cast<QLabel*>(c)->text().isEmpty());
        if (!control || !c->isVisibleTo(window) || c->size().isEmpty()) continue;
        const QRect whole(c->mapTo(window, QPoint(0, 0)), c->size());
        QRect seen = whole & window->rect();
        for (QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
            seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (seen != whole)
            out << QStringLiteral("%1 (%2)").arg(c->objectName(), QString::fromLatin1(c->metaObject()->className()));
    }
    return out;
}

struct WindowRow {
    const char* name;
    std::function<QWidget*()> open;
    std::function<void()> close;
    bool escapeCloses;
    // Up to this scale every control is in view without scrolling the window as a whole (the
    // content shrinks); 0: the window may scroll at every scale.
    int wholeInViewUpToScale = 0;
};

// The program as the windows need it: a main window, a profile and a data folder of their own,
// every dialog scripted.
class ProgramWindows {
public:
    ProgramWindows() {
        oldData = DataRoot;
        oldUser = UserDir;
        oldThemes = ThemesFolder;
        DataRoot = dir.path() + "/data/";
        UserDir = dir.path() + "/user/";
        ThemesFolder = DataRoot + "Themes/";
        QDir().mkpath(ThemesFolder);
        QDir().mkpath(UserDir);
    }
    ~ProgramWindows() {
        torrents.reset();
        nowPlaying.reset();
        DataRoot = oldData;
        UserDir = oldUser;
        ThemesFolder = oldThemes;
    }

    std::vector<WindowRow> rows() {
        return {
            {"main window", [this] { return shown(h.window); }, [this] { h.window->hide(); }, false},
            {"settings", [] { ShowSettingsWindow(); return (QWidget*)SettingsWindow; }, [] { delete SettingsWindow; },
             true},
            {"logs", [] { return shown(new TAnimeLogs()); }, [] {}, true, 2},
            {"file and folder tools", [] { FileFolderToolsLoad(); return (QWidget*)FileFolderTools; },
             [] { FileFolderToolsUnload(); }, true, 1},
            // The plug-in makes its window minimised; the tray icon brings it up.
            {"torrents",
             [this] {
                 torrents = std::make_unique<TPlgTorrents>();
                 torrents->Window->BringUp();
                 return (QWidget*)torrents->Window.get();
             },
             [this] { torrents.reset(); }, false, 2},
            {"search", [] { ShowSearchWindow(1); return (QWidget*)MalSearchWindow.data(); },
             [] { delete MalSearchWindow.data(); }, true},
            {"bookmarks", [] { OpenEpisodeBookmarks(); return (QWidget*)EpisodeBookmarks.data(); },
             [] { delete EpisodeBookmarks.data(); }, true, 2},
            {"theme centre", [] { ShowThemesCenter(); return (QWidget*)ThemesCenter.data(); },
             [] { delete ThemesCenter.data(); }, true},
            {"theme editor", [] { return shown(new TSorvThemes); }, [] {}, true},
            {"season browser", [] { SeasonBrowserLoad(); return (QWidget*)SeasonBrowser; },
             [] { if (SeasonBrowser) SeasonBrowserUnload(); }, true, 2},
            {"tags editor", [] { ShowTagsEditor(); return (QWidget*)TagsEditorForm; }, [] { delete TagsEditorForm; },
             true, 2},
            {"about", [] { return (QWidget*)ShowAboutBox(); }, [] {}, true, 2},
            {"wizard", [] { return shown(new TSettingsWizard()); }, [] {}, true, 2},
        };
    }

    // Windows that open from a list entry, the playing episode, a chat request or a notice: the
    // fit table leaves them out; each closes on Escape as its close button does.
    std::vector<WindowRow> openedFromEntries() {
        return {
            {"anime data window", [] { return shown(new TAnimeDataWindow(false, 101)); }, [] {}, true},
            {"now playing",
             [this] {
                 nowPlaying = std::make_unique<TPlgNowPlaying>();
                 return shown(nowPlaying->NowPlayWindow->ADataWindow.get());
             },
             [this] { nowPlaying.reset(); }, true},
            {"chat", [] { return (QWidget*)OpenChatWindow(101, "Show Name", 4); }, [] {}, true},
            {"forum comments", [] { return (QWidget*)OpenForumComments(101, 3, 12, "Show Name"); }, [] {}, true},
            {"theme update notice", [] { return (QWidget*)ShowThemeUpdateNotice("2.0", "7"); }, [] {}, true},
            {"wrong recognition report", [] { return shown(new TAnimeDB()); }, [] {}, true},
            {"Twitter PIN", [] { ShowTwitterAuth(); return (QWidget*)twitterauth.data(); }, [] {}, true},
        };
    }

    static QWidget* shown(QWidget* w) {
        w->show();
        return w;
    }
    // Opens a row's window; the new visible window when the row's own answer is not one.
    static QWidget* open(const WindowRow& row, const QSet<QWidget*>& before) {
        QWidget* w = row.open();
        if (w && w->isVisible()) return w;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!before.contains(t) && t->isVisible() && t->windowType() != Qt::ToolTip) return t;
        return nullptr;
    }
    // Closes what the row opened and frees every window it left.
    static void close(const WindowRow& row, const QSet<QWidget*>& before) {
        row.close();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!before.contains(t)) t->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QSet<QWidget*> topLevels() {
        const QWidgetList all = QApplication::topLevelWidgets();
        return QSet<QWidget*>(all.cbegin(), all.cend());
    }

    CoreHarness h;
    ScriptedDialogs dialogs;
    TestUtil::TempDir dir;
    std::unique_ptr<TPlgTorrents> torrents;
    std::unique_ptr<TPlgNowPlaying> nowPlaying;

private:
    QString oldData, oldUser, oldThemes;
};

// Runs this program again with `scale`, the child test opening every window.
TEST(WindowFit, EveryWindowInsideA1280x800ScreenAtScale1And2) {
    TestUtil::TempDir dir;
    const QString screen = dir.write(
        "screen.json",
        R"({"screens":[{"name":"fit","x":0,"y":0,"width":1280,"height":800,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    for (const char* scale : {"1", "2"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVar, "1");
        env.insert("QT_SCALE_FACTOR", scale);
        env.remove("QT_SCREEN_SCALE_FACTORS");
        env.remove("QT_AUTO_SCREEN_SCALE_FACTOR");
        env.insert("SORVANE_WINDOW_FIT_SHOTS", TestUtil::binaryDir() + "/screenshots/fit-scale" + scale);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"-platform", "offscreen:configfile=" + screen, "--gtest_filter=WindowFitChild.*"});
        ASSERT_TRUE(child.waitForStarted(30000));
        ASSERT_TRUE(child.waitForFinished(100000)) << "scale " << scale;
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << "scale " << scale << "\n" << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST(WindowFitChild, OpenEachWindow) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by WindowFit with a chosen screen and scale";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->geometry();
    // The device's screen is 1280x800 whatever the scale.
    ASSERT_EQ(QSize(qRound(area.width() * screen->devicePixelRatio()), qRound(area.height() * screen->devicePixelRatio())),
              QSize(1280, 800));

    ScreenFit::fitEveryWindow();
    ProgramWindows program;
    const QString shots = qEnvironmentVariable("SORVANE_WINDOW_FIT_SHOTS");
    if (!shots.isEmpty()) QDir().mkpath(shots);
    for (const WindowRow& row : program.rows()) {
        SCOPED_TRACE(row.name);
        const QSet<QWidget*> before = ProgramWindows::topLevels();
        QWidget* w = ProgramWindows::open(row, before);
        ASSERT_TRUE(w) << row.name;
        QCoreApplication::processEvents();
        // Run on an X server with a window manager (scripts/window-shots.sh): the frame is the
        // window manager's, once it has framed the window, and the whole screen is saved as the
        // user sees it.
        const QString root = qEnvironmentVariable("SORVANE_WINDOW_FIT_ROOT_SHOTS");
        if (!root.isEmpty()) {
            QWindow* handle = w->windowHandle();
            EXPECT_TRUE(TestUtil::waitUntil(
                [&] { return handle && handle->isExposed() && !handle->frameMargins().isNull(); }, 10000))
                << row.name << " was not framed";
            QCoreApplication::processEvents();
        }
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << row.name << ": frame " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height() << " on " << area.width() << "x"
                                          << area.height();
        const QStringList cut = cutLabels(w);
        EXPECT_TRUE(cut.isEmpty()) << row.name << ": " << cut.join("; ").toStdString();
        if (screen->devicePixelRatio() <= row.wholeInViewUpToScale) {
            const QStringList away = controlsOutOfView(w);
            EXPECT_TRUE(away.isEmpty()) << row.name << " shows only in part: " << away.join("; ").toStdString();
        }
        if (!shots.isEmpty()) w->grab().save(shots + "/" + QString(row.name).replace(' ', '-') + ".png");
        if (!root.isEmpty()) {
            QDir().mkpath(root);
            w->repaint(); // painted and on the X server before the screen is read
            screen->grabWindow(0).save(root + "/" + QString(row.name).replace(' ', '-') + ".png");
        }
        ProgramWindows::close(row, before);
    }
}

// Escape pressed in a window with a Cancel or Close closes it as that button does.
TEST(WindowKeys, EscapeClosesEachWindowAsCancelDoes) {
    // The chat connects to nothing.
    TestUtil::ScopedEnv chatHost("SORVANE_CHAT_IRC_HOST", "127.0.0.1"), chatPort("SORVANE_CHAT_IRC_PORT", "1");
    ProgramWindows program;
    std::vector<WindowRow> rows = program.rows();
    for (WindowRow& row : program.openedFromEntries()) rows.push_back(std::move(row));
    for (const WindowRow& row : rows) {
        if (!row.escapeCloses) continue;
        SCOPED_TRACE(row.name);
        const QSet<QWidget*> before = ProgramWindows::topLevels();
        QPointer<QWidget> w = ProgramWindows::open(row, before);
        ASSERT_TRUE(w) << row.name;
        QWidget* target = w->focusWidget() ? w->focusWidget() : w.data();
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!w || !w->isVisible()) << row.name << " stays open";
        ProgramWindows::close(row, before);
    }
}

} // namespace
