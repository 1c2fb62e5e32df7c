// Every top-level window on the screens people use, and on a smaller one: 1366x768 at scale 1 and
// 2560x1600 at scale 2 show every window whole (nothing scrolled); a 1280x800 screen at scale 2 may
// scroll a window, but everywhere its frame lies inside the screen, no caption is cut, no control is
// squashed below its own size, the buttons that end a window stay in view, and no page scrolls
// sideways while the screen has room for the window to be as much wider as the page lacks; on every
// screen no page scrolls sideways with a text of it cut while nothing on it is wider than the window
// (the window lays its parts out otherwise: a side panel gives way, tiles flow). The scale must be set
// before the application object exists, so each screen runs this program again as a child on the
// offscreen platform; the child opens the windows one after the other, then the program's message
// boxes. Escape closes each window that has a Cancel or Close as Cancel does. Each screen is tried
// under each of the sans fonts desktops commonly use, chosen by the test (not the machine's own).
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/WholeText.h"
#include "core/Dialogs.h"
#include "core/LinkOpener.h"
#include "core/ScreenFit.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/ResourceModule.h"
#include "core/WindowKeys.h"
#include "listservice/NPluginTagsEditor.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/MalSearch.h"
#include "listservice/MForumComments.h"
#include "listservice/XTagsEditor.h"
#include "playback/AnimeDBHelp.h"
#include "playback/PluginNowPlaying.h"
#include "plugins/AnimeChat.h"
#include "platform/IrcText.h"
#include "plugins/PluginTorrents.h"
#include "plugins/XTorrentsWindow.h"
#include "plugins/twitter.pinauth.h"
#include "support/CoreHarness.h"
#include "support/FramedWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "support/TextContrast.h"
#include "support/WidgetPlaces.h"
#include "themes/NThemeCenter.h"
#include "themes/ManageTheme.h"
#include "themes/NImage.h"
#include "themes/PopBut.h"
#include "themes/ThemeFileSupport.h"
#include "themes/ThemeVCheck.h"
#include "themes/XSorvThemesEditor.h"
#include "ui/AboutBox.h"
#include "ui/AnimeFixture.h"
#include "ui/AnimeListView.h"
#include "ui/AnimePanels.h"
#include "ui/ListPanels.h"
#include "ui/AnimeDataWindow_unit.h"
#include "ui/Bookmarks.h"
#include "ui/NAnimeLogs.h"
#include "ui/PluginLogging.h"
#include "ui/XFileFolderTools.h"
#include "ui/XSeasonBrowser.h"
#include "ui/SettingsRules.h"
#include "ui/SettingsTexts.h"
#include "ui/WholeTexts.h"
#include "ui/XSettings.h"
#include "ui/XSettingsWizard.h"
#include "ui/main.h"

namespace {

const char* const kChildVar = "SORVANE_WINDOW_FIT_CHILD";
// The sans font the parent chose for the child (scripts/with-sans-font.sh makes it fontconfig's).
const char* const kFontVar = "SORVANE_WINDOW_FIT_FONT";

// The sans fonts every window is tried under: their letters differ in height and width (Noto Sans
// needs a few pixels more per line than DejaVu Sans), and either is the default of many desktops.
const char* const kFonts[] = {"DejaVu Sans", "Noto Sans"};

// A child runs with the font its parent chose; a failure says what the child had instead.
void expectChosenFont() {
    const QString chosen = qEnvironmentVariable(kFontVar);
    if (chosen.isEmpty()) return;
    ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), chosen.toStdString())
        << "the application's font " << QApplication::font().toString().toStdString();
}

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
        // Its text running past the right edge of the widget it lies in is cut there, unless that
        // widget is a view that scrolls sideways.
        const QWidget* place = l->parentWidget();
        const auto* area = place ? qobject_cast<const QAbstractScrollArea*>(place->parentWidget()) : nullptr;
        const bool scrollsAcross =
            area && area->viewport() == place && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        const int textEnd = l->x() + ((l->alignment() & Qt::AlignRight) ? box.right() + 1 : box.left() + need.width());
        if (place && !scrollsAcross && textEnd > place->width() + 1)
            out << QStringLiteral("%1 \"%2\" ends at %3, past its place's %4")
                       .arg(l->objectName(), l->text().left(60))
                       .arg(textEnd)
                       .arg(place->width());
    }
    return out;
}

bool isControl(const QWidget* c) {
    return qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLineEdit*>(c) ||
           qobject_cast<const QComboBox*>(c) || qobject_cast<const QAbstractSpinBox*>(c) ||
           qobject_cast<const TPopupButton*>(c);
}

// Inside a scroll area of the window's own design (a long settings page), not the one that scrolls
// the whole window on a small screen.
bool insideOwnScrollArea(const QWidget* c, const QWidget* window) {
    for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) && p->objectName() != QLatin1String("ScreenFitScrollArea"))
            return true;
    return false;
}

// A control inside another one (a line edit's clear button, a tab bar's arrows) is that control's
// own business.
bool partOfAControl(const QWidget* c, const QWidget* window) {
    for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
        if (isControl(p) || qobject_cast<const QScrollBar*>(p)) return true;
    return false;
}

QString describe(const QWidget* c) {
    const auto* b = qobject_cast<const QAbstractButton*>(c);
    return QStringLiteral("%1 (%2%3) %4x%5")
        .arg(c->objectName(), QString::fromLatin1(c->metaObject()->className()),
             b ? QStringLiteral(" \"%1\"").arg(b->text()) : QString())
        .arg(c->width())
        .arg(c->height());
}

// Controls that the window shows only partly or not at all (scrolled away or cut by an edge), as
// "name (kind)": what a user would have to scroll the whole window for.
QStringList controlsOutOfView(QWidget* window) {
    QStringList out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        const bool control = isControl(c) || (qobject_cast<QLabel*>(c) && !static_cast<QLabel*>(c)->text().isEmpty());
        if (!control || !c->isVisibleTo(window) || c->size().isEmpty() || partOfAControl(c, window) ||
            insideOwnScrollArea(c, window))
            continue;
        if (!WholeInView(c, window)) out << describe(c);
    }
    return out;
}

// Controls and texts that the user can never see whole, however the window and its scroll areas are
// scrolled: cut by the edge of a widget they lie in that does not scroll (a page larger than its
// place, a control placed past its panel's edge), as "name (kind)". A scroll area's content may be
// larger than the scroll area: the scroll bars reach every part of it.
QStringList controlsCutByTheirPlace(QWidget* window) {
    QStringList out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        const bool control = isControl(c) || (qobject_cast<QLabel*>(c) && !static_cast<QLabel*>(c)->text().isEmpty());
        if (!control || !c->isVisibleTo(window) || c->size().isEmpty() || partOfAControl(c, window)) continue;
        QRect r = c->rect();
        const QWidget* w = c;
        for (const QWidget* p = c->parentWidget(); p; w = p, p = p->parentWidget()) {
            r.translate(w->pos());
            const auto* area = qobject_cast<const QAbstractScrollArea*>(p ? p->parentWidget() : nullptr);
            const bool scrolled = area && area->viewport() == p;
            // Scrolled content reaches past the viewport only in a direction that has a scroll bar.
            const QRect inContent = r.translated(-w->pos());
            const bool cutAcross = scrolled && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                   (inContent.left() < 0 || inContent.right() >= p->width());
            const bool cutDown = scrolled && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                 (inContent.top() < 0 || inContent.bottom() >= p->height());
            if ((!scrolled && !p->rect().contains(r)) || cutAcross || cutDown) {
                out << describe(c) + QStringLiteral(" cut by %1 (%2) %3x%4")
                                         .arg(p->objectName(), QString::fromLatin1(p->metaObject()->className()))
                                         .arg(p->width())
                                         .arg(p->height());
                break;
            }
            if (p == window) break;
            // Inside a scroll area what counts from here on is the scroll area's own place.
            if (scrolled) {
                r = area->rect();
                w = area;
                p = area;
                if (p == window) break;
            }
        }
    }
    return out;
}

// Every page of every tab widget of the window that the user can choose, shown in turn: what
// `check` finds on each, after the page's name.
QStringList onEveryTabPage(QWidget* window, const std::function<QStringList(QWidget*)>& check) {
    QStringList out;
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // A page the user cannot choose (its tab hidden or greyed) is never seen.
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString& s : check(window)) out << QStringLiteral("page \"%1\": %2").arg(tabs->tabText(i), s);
        }
        tabs->setCurrentIndex(shown);
    }
    if (window->findChildren<QTabWidget*>().isEmpty()) out << check(window);
    return out;
}

// Controls drawn smaller than their own size: a push or tool button smaller than its caption and
// frame, any other control smaller than the least its size policy and minimum accept.
QStringList squashedControls(QWidget* window) {
    QStringList out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!isControl(c) || !c->isVisibleTo(window) || partOfAControl(c, window)) continue;
        QSize least = QLayout::closestAcceptableSize(c, QSize(0, 0));
        const auto* b = qobject_cast<QAbstractButton*>(c);
        if (b && (qobject_cast<const QPushButton*>(b) || qobject_cast<const QToolButton*>(b))) {
            // The style's least width of a captioned button (80 pixels) is a wish, not its size; its
            // caption may reach over the frame, not more than a pixel past either edge.
            if (b->text().isEmpty()) continue;
            least = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()) - QSize(2, 0);
            if (!b->icon().isNull()) least.rwidth() += b->iconSize().width() + 4;
        }
        if (c->width() < least.width() || c->height() < least.height())
            out << describe(c) + QStringLiteral(" needs %1x%2").arg(least.width()).arg(least.height());
    }
    return out;
}

// The buttons that end a window: Save, Apply, Cancel, OK, Close. A button on a tab page acts on
// that page (a Cancel of pending changes), not on the window.
QList<QAbstractButton*> endingButtons(QWidget* window) {
    static const QStringList captions = {"save", "apply", "cancel", "ok", "close"};
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        QString caption = b->text();
        caption.remove('&');
        bool onPage = false;
        for (const QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
            onPage = onPage || qobject_cast<const QTabWidget*>(p);
        if (b->isVisibleTo(window) && !onPage && captions.contains(caption.trimmed().toLower())) out << b;
    }
    return out;
}

// Whether `c` is what the window draws at its middle (no other widget drawn over it).
bool drawnOnTop(const QWidget* c, QWidget* window) {
    const QWidget* at = window->childAt(c->mapTo(window, c->rect().center()));
    return at == c || c->isAncestorOf(at);
}

// Scroll areas of the window that scroll sideways although the screen has room for the window to
// be as much wider as they lack: the window should have taken that room, as "name lacks N".
QStringList scrolledSidewaysWithRoomToSpare(QWidget* window) {
    QStringList out;
    // The frame as the window manager has it, or the fit's reserve for one not framed yet.
    const QMargins frame = ScreenFit::frameMargins(window);
    const int spare = ScreenFit::availableArea(window).width() - window->width() - frame.left() - frame.right();
    for (const QScrollArea* a : window->findChildren<QScrollArea*>()) {
        const QScrollBar* across = a->horizontalScrollBar();
        if (!a->isVisibleTo(window) || !across->isVisibleTo(a) || across->maximum() <= 0) continue;
        if (across->maximum() <= spare)
            out << QStringLiteral("%1 (in %2) lacks %3 px across, the screen has %4 px more")
                       .arg(a->objectName(), a->parentWidget() ? a->parentWidget()->objectName() : QString())
                       .arg(across->maximum())
                       .arg(spare);
    }
    return out;
}

// Captions, inner views and siblings on every tab page, and the window's size and place while its
// tabs are chosen (first, before the other checks choose them).
QStringList wholeTextFaults(QWidget* window) {
    QStringList out;
    for (const QString& s : WholeTexts::sizeOrPlaceChangedByTabs(window)) out << "resized or moved: " + s;
    for (const QString& s : onEveryTabPage(window, WholeTexts::cutCaptions)) out << "cut caption: " + s;
    for (const QString& s : onEveryTabPage(window, WholeTexts::viewsScrollingSidewaysWithRoomToSpare))
        out << "view scrolls sideways with room to spare: " + s;
    for (const QString& s : onEveryTabPage(window, WholeTexts::pagesCutAcrossThatCouldFit))
        out << "page cut across: " + s;
    for (const QString& s : onEveryTabPage(window, WholeTexts::siblingsDrawnOverEachOther)) out << "drawn over: " + s;
    return out;
}

// All that the checks of every screen find wrong with one window.
QStringList unfitParts(QWidget* window, bool wholeExpected) {
    QStringList out;
    const QRect area = window->screen()->geometry();
    // The frame as the window system has it (Qt's widget copy of it may lag behind).
    const QRect frame = window->windowHandle() ? window->windowHandle()->frameGeometry() : window->frameGeometry();
    if (!area.contains(frame))
        out << QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(area.width())
                   .arg(area.height());
    out << wholeTextFaults(window);
    for (const QString& s : cutLabels(window)) out << "cut label " + s;
    for (const QString& s : onEveryTabPage(window, controlsCutByTheirPlace)) out << "out of reach: " + s;
    for (const QString& s : onEveryTabPage(window, scrolledSidewaysWithRoomToSpare))
        out << "scrolls sideways with room to spare: " + s;
    for (const QString& s : squashedControls(window)) out << "squashed " + s;
    for (QAbstractButton* b : endingButtons(window)) {
        if (!WholeInView(b, window)) out << "ending button out of view: " + describe(b);
        else if (!drawnOnTop(b, window)) out << "ending button drawn over: " + describe(b);
    }
    if (wholeExpected)
        for (const QString& s : controlsOutOfView(window)) out << "scrolled or cut: " + s;
    return out;
}

// Text colours the design sets by value, kept where they read less well than 4.5 : 1: the settings
// window's plug-in buttons name a loaded plug-in in red and one not loaded in grey (0x808080); its
// Twitter page tells a sign-in still needed in red; the main window's connection label is orange
// (0x0080FF) and a failure on it red; the data window's title is azure (0xFF8000) and its "Your
// Details" purple (0xDE2176, on the window's orange picture); the theme
// centre's note on its clicks is red, and each of its tiles names its theme in white on the tile's
// red (4 : 1). The theme editor's picture of the main window shows the
// theme's own colours on the theme's own picture.
const std::vector<FixedTextColour>& fixedTextColours() {
    static const std::vector<FixedTextColour> fixed = [] {
        const auto pluginButton = [](const QWidget* w) {
            for (const PluginButtonRow& r : PluginButtonRows())
                if (w->objectName() == QLatin1String(r.button)) return true;
            return false;
        };
        // The control of that name in a window of that kind.
        const auto named = []<typename Window>(const char* name, const Window*) {
            return [name](const QWidget* w) {
                return w->objectName() == QLatin1String(name) && dynamic_cast<const Window*>(w->window());
            };
        };
        constexpr const TSettingsWindow* settings = nullptr;
        constexpr const TSorvMain* main = nullptr;
        const auto inThemePicture = [](const QWidget* w) {
            for (const QWidget* p = w; p; p = p->parentWidget())
                if (p->objectName() == QLatin1String("Panel3") && dynamic_cast<const TSorvThemes*>(p->window())) return true;
            return false;
        };
        const QColor red = fromColorRef(0x0000FF);
        return std::vector<FixedTextColour>{
            {"a loaded plug-in's button", pluginButton, red},
            {"a plug-in's button, not loaded", pluginButton, fromColorRef(0x808080)},
            {"the Twitter page's sign-in state", named("Label79", settings), red},
            {"the connection label", named("StatusLabel", main), fromColorRef(0x0080FF)},
            {"the connection label's failure", named("StatusLabel", main), red},
            {"the data window's title", [](const QWidget* w) { return w->objectName() == "NPElements_AnimeName"; },
             fromColorRef(0xFF8000)},
            {"the data window's \"Your Details\" on its picture",
             [](const QWidget* w) { return w->objectName() == "NPElements_YourDetailsStatic"; }, fromColorRef(0xDE2176)},
            {"the theme centre's note", named("Label1", static_cast<const TThemesCenter*>(nullptr)), red},
            {"a theme centre tile's name, white on the tile's red",
             [](const QWidget* w) { return w->objectName() == "txt" && qobject_cast<const TSorvImage*>(w->parentWidget()); },
             QColor(Qt::white)},
            {"the theme editor's picture of the main window", inThemePicture, QColor()},
        };
    }();
    return fixed;
}

// Texts of the window that stand out less than 4.5 : 1 on their ground: the window as shown, then
// each other page of each tab widget (only what lies in the tab widget changes), after the page's name.
QStringList faintTexts(QWidget* window) {
    QStringList out = FaintTexts(window, fixedTextColours());
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown) continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString& s : FaintTexts(window, fixedTextColours(), tabs))
                out << QStringLiteral("page \"%1\": %2").arg(tabs->tabText(i), s);
        }
        tabs->setCurrentIndex(shown);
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
        oldThemesList = ThemesList;
        DataRoot = dir.path() + "/data/";
        UserDir = dir.path() + "/user/";
        ThemesFolder = DataRoot + "Themes/";
        QDir().mkpath(ThemesFolder);
        QDir().mkpath(UserDir);
        // The program's pictures (the settings window's background among them), as it starts with.
        LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc");
    }
    ~ProgramWindows() {
        FreeResourceModule();
        torrents.reset();
        nowPlaying.reset();
        dataObject.reset();
        DataRoot = oldData;
        UserDir = oldUser;
        ThemesFolder = oldThemes;
        ThemesList = oldThemesList;
    }

    std::vector<WindowRow> rows() {
        return {
            // The anime page over a list, an entry shown in its panel.
            {"main window", [this] { return shownWithList(); }, [this] { h.window->hide(); freeAnimeList(); }, false},
            // A placement kept by a session on a larger screen or at a smaller scale.
            {"main window after a session on a larger screen",
             [this] {
                 QWidget before;
                 before.setGeometry(6, 54, 1268, 762);
                 WindowPlacements::store(TSorvMain::PlacementPath, &before);
                 h.window->RestorePlacement();
                 return shownWithList();
             },
             [this] { h.window->hide(); freeAnimeList(); }, false},
            // The sign-in's note under the pages: no browser could be opened, the address to open.
            {"main window with the sign-in's note",
             [this] {
                 h.window->ShowSignInNote(SettingsText("AccountNoBrowser"), ServiceAddresses::malAuthUrl() +
                                                                              "/authorize?response_type=code&client_id=" +
                                                                              QString(32, u'0'));
                 return shownWithList();
             },
             [this] { h.window->ShowSignInNote(QString()); h.window->hide(); freeAnimeList(); }, false},
            // The list service unreachable: the connection label tells it in red.
            {"main window with a network failure",
             [this] {
                 QWidget* w = shownWithList();
                 ShowStatusFailure(QStringLiteral("list service unreachable"),
                                   QStringLiteral("Network Error: Connection refused"));
                 QCoreApplication::processEvents();
                 // On every screen of the table the failure stands whole on the label, right of
                 // the top buttons, not cut to "Network Error: …" with the rest in a tool tip.
                 const auto* label = w->findChild<QLabel*>(QStringLiteral("StatusLabel"));
                 EXPECT_EQ(label->text(), WholeTextOf(label)) << "the connection label is cut at width " << w->width();
                 return w;
             },
             [this] {
                 ClearStatusFailure(QStringLiteral("list service unreachable"));
                 h.window->hide();
                 freeAnimeList();
             },
             false},
            // Placed before it was shown (the window manager then takes the place for the frame's),
            // larger than a small screen: the frame still ends inside the screen.
            {"a window placed before it was shown",
             [] {
                 auto* w = new QWidget;
                 w->setAttribute(Qt::WA_DeleteOnClose);
                 w->setWindowTitle(QStringLiteral("Placed"));
                 w->setMinimumSize(300, 200);
                 w->move(100, 80);
                 w->resize(1000, 620);
                 return shown(w);
             },
             [] {}, false, 2},
            {"settings", [] { ShowSettingsWindow(); return (QWidget*)SettingsWindow; }, [] { delete SettingsWindow; },
             true},
            {"logs", [] { return shown(new TAnimeLogs()); }, [] {}, true, 2},
            {"file and folder tools", [] { FileFolderToolsLoad(); return (QWidget*)FileFolderTools; },
             [] { FileFolderToolsUnload(); }, true, 2},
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
            // A search after the sign-in expired says so where its results would be.
            {"search with an expired sign-in",
             [] {
                 ShowSearchWindow(1);
                 MalSearchWindow->MALSearchEdit->setText(QStringLiteral("Alpha Saga"));
                 MalSearchWindow->ShowSearchNote(
                     false, QStringLiteral("Search Failed: Your sign-in has expired: press Sign in to renew it."));
                 return (QWidget*)MalSearchWindow.data();
             },
             [] { delete MalSearchWindow.data(); }, true},
            {"bookmarks", [] { OpenEpisodeBookmarks(); return (QWidget*)EpisodeBookmarks.data(); },
             [] { delete EpisodeBookmarks.data(); }, true, 2},
            // Six installed themes (a row and a half of tiles), the last two without a main
            // picture; the row's window once every tile is made.
            {"theme centre",
             [this] {
                 installThemes();
                 ShowThemesCenter();
                 TestUtil::waitUntil([] { return ThemesCenter && !ThemesCenter->NImages.empty() && !FillingThemes; },
                                     30000);
                 return (QWidget*)ThemesCenter.data();
             },
             [] { delete ThemesCenter.data(); }, true, 2},
            {"theme editor", [] { return shown(new TSorvThemes); }, [] {}, true},
            // "Load Theme" of a theme whose main picture is larger than the screen: the editor
            // takes the picture's size, and stays on the screen.
            {"theme editor with a large theme",
             [] {
                 auto* e = new TSorvThemes;
                 e->show();
                 e->Edit1->setText(QStringLiteral("Large"));
                 QImage main(1400, 900, QImage::Format_RGB32);
                 main.fill(Qt::darkCyan);
                 e->WorkPictures[0] = main;
                 e->IncludeMainPicture->setChecked(true);
                 e->Button2Click();
                 e->RefreshThemes();
                 const QList<QListWidgetItem*> large = e->ThemesList->findItems("Large", Qt::MatchExactly);
                 if (large.isEmpty()) return (QWidget*)nullptr;
                 e->ThemesList->setCurrentItem(large.first());
                 return e->Button3Click() ? (QWidget*)e : nullptr;
             },
             [] {}, true},
            {"season browser", [] { SeasonBrowserLoad(); return (QWidget*)SeasonBrowser; },
             [] { if (SeasonBrowser) SeasonBrowserUnload(); }, true, 2},
            {"tags editor", [] { ShowTagsEditor(); return (QWidget*)TagsEditorForm; }, [] { delete TagsEditorForm; },
             true, 2},
            {"about", [] { return (QWidget*)ShowAboutBox(); }, [] {}, true, 2},
            {"wizard", [] { return shown(new TSettingsWizard()); }, [] {}, true, 2},
            // The account page once a sign-in ended without an answer from the browser: the help
            // above and the long result line are whole.
            {"wizard account page with a sign-in result",
             [] {
                 auto* w = new TSettingsWizard();
                 shown(w);
                 w->ShowStep(2);
                 auto* line = w->findChild<QLabel*>(QStringLiteral("AccountResult"));
                 if (!line) return (QWidget*)nullptr;
                 line->setText(SettingsText("AccountSignInFailed").arg(SettingsText("AccountNoBrowserAnswer")));
                 line->show();
                 for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
                 return (QWidget*)w;
             },
             [] {}, true, 2},
            // No web browser could be opened: the line says so, and the sign-in's address (a long
            // one) shows in its field with the copy button beside it.
            {"wizard account page with a sign-in address to open by hand",
             [] {
                 auto* w = new TSettingsWizard();
                 shown(w);
                 w->ShowStep(2);
                 auto* line = w->findChild<QLabel*>(QStringLiteral("AccountResult"));
                 auto* row = w->findChild<QWidget*>(QStringLiteral("AccountSignInRow"));
                 if (!line || !row) return (QWidget*)nullptr;
                 line->setText(SettingsText("AccountNoBrowser"));
                 line->show();
                 SetSignInAddress({row, row->findChild<QLineEdit*>(), row->findChild<QPushButton*>()},
                                  ServiceAddresses::malAuthUrl() + "/authorize?response_type=code&client_id=" +
                                      QString(32, u'0') + "&state=" + QString(32, u'f') +
                                      "&redirect_uri=http%3A%2F%2Flocalhost%3A7700%2Fsorvane&code_challenge=" +
                                      QString(43, u'x') + "&code_challenge_method=plain");
                 for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
                 return (QWidget*)w;
             },
             [] {}, true, 2},
            // An entry of the list with everything the service tells about it, told once the
            // window shows (as the service's answer comes after the window opened).
            {"anime data window",
             [this] {
                 loadList();
                 dataObject = std::make_unique<TAnimeDataObject>(1, false);
                 QWidget* w = shown(dataObject->ADataWindow.get());
                 QCoreApplication::processEvents();
                 fill(*dataObject);
                 return w;
             },
             [this] { dataObject.reset(); freeAnimeList(); }, true},
            {"now playing",
             [this] {
                 loadList();
                 nowPlaying = std::make_unique<TPlgNowPlaying>();
                 nowPlaying->NowPlayWindow->SetNowPlaySet(1, "Alpha Saga", 5, true, false, "/anime/Alpha Saga/05.mkv");
                 fill(*nowPlaying->NowPlayWindow);
                 return shown(nowPlaying->NowPlayWindow->ADataWindow.get());
             },
             [this] { nowPlaying.reset(); freeAnimeList(); }, true},
            {"chat", [] { return (QWidget*)OpenChatWindow(101, "Show Name", 4); }, [] {}, true, 2},
            // Lines received with a carriage return, a line separator, a NUL and a right-to-left
            // override inside them, shown as the IRC client passes them on.
            {"chat with received lines holding control characters",
             [] {
                 TAnimeChatWindow* w = OpenChatWindow(101, "Show Name", 4);
                 for (const QString& received :
                      {QStringLiteral("one\rtwo"), QStringLiteral("first\u2028<carol> second"),
                       QStringLiteral("nul") + QChar(0) + QStringLiteral("here"), QStringLiteral("see \u202Egnp.exe")})
                     w->SorvIRCMAINSEVERChannelMsg({}, QStringLiteral("[4]bob_Sorvane"), {}, IrcText::oneLine(received), {});
                 return (QWidget*)w;
             },
             [] {}, true, 2},
        };
    }

    // Windows that open from a list entry, the playing episode, a chat request or a notice: the
    // fit table leaves them out; each closes on Escape as its close button does.
    std::vector<WindowRow> openedFromEntries() {
        return {
            {"forum comments", [] { return (QWidget*)OpenForumComments(101, 3, 12, "Show Name"); }, [] {}, true},
            {"theme update notice", [] { return (QWidget*)ShowThemeUpdateNotice("2.0", "7"); }, [] {}, true},
            {"wrong recognition report", [] { return shown(new TAnimeDB()); }, [] {}, true},
            {"Twitter PIN", [] { ShowTwitterAuth(); return (QWidget*)twitterauth.data(); }, [] {}, true},
        };
    }

    // Installs six themes with names of several lengths into the themes folder and lists them.
    void installThemes() {
        const QStringList names = {"Night", "Autumn-Leaves", "Sakura", "Deep_Ocean_Blue", "Mono", "Glass"};
        for (int i = 0; i < names.size(); ++i) {
            ThemeDesign d = ThemeFiles::design(1);
            d.FileName = names[i];
            if (i < 4) {
                d.Pictures[0] = ThemeFiles::filled(380, 240, qRgba(40 * i, 90, 160 - 30 * i, 255));
                d.IncludePictures[0] = true;
            }
            dir.write("data/Themes/" + names[i] + ".sorv2theme", BuildThemeFile(d));
        }
        RefreshThemesList();
    }
    static void loadList() {
        new TPlgAnimeList(); // reads the cache an earlier row left
        if (PlgAnimeList->CurrentAnimes.empty())
            for (auto& a : AnimeFixture::List())
                if (AnimeTabOfStatus(a->my_status) >= 0) PlgAnimeList->CurrentAnimes.push_back(std::move(a));
    }
    // The data window as the service's details fill it.
    static void fill(TAnimeDataObject& o) {
        o.LiveInfo.Synopsis = QStringLiteral("A long journey across the northern sea, told over twelve episodes. ")
                                  .repeated(4);
        o.LiveInfo.GlobalScore = QStringLiteral("8.12");
        o.LiveInfo.Members = QStringLiteral("1234567");
        o.LiveInfo.Genres = QStringLiteral("Action, Adventure, Comedy, Drama, Fantasy, Slice of Life");
        o.LiveInfo.BroadcastDay = QStringLiteral("saturday");
        o.LiveInfo.BroadcastTime = QStringLiteral("23:30");
        o.SetModeMediaFull();
    }
    QWidget* shownWithList() {
        loadList();
        RenderAnimeList();
        SelectAnimeInList(8);
        // The connection label with the longest text a list fetch shows on it.
        SetStatusLabel(QStringLiteral("Retrieving Manga List.."), 0, false, QString());
        return shown(h.window);
    }
    static void freeAnimeList() {
        TPlgAnimeList* p = PlgAnimeList;
        PlgAnimeList = nullptr;
        delete p;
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
    // Closes what the row opened and frees every window it left that no widget owns. A window
    // with an owner (a combo box's or a menu's pop-up, a dialog of a window) is the owner's to
    // free: it is only hidden, since an owner may still hold it (a combo box paints through its
    // pop-up's view).
    static void close(const WindowRow& row, const QSet<QWidget*>& before) {
        row.close();
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (before.contains(t)) continue;
            // A pop-up belongs to the control that opens it (the colour picker's frees its own).
            if (t->parentWidget() || t->windowType() == Qt::Popup)
                t->hide();
            else
                t->deleteLater();
        }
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
    std::unique_ptr<TAnimeDataObject> dataObject;

private:
    QString oldData, oldUser, oldThemes;
    QStringList oldThemesList;
};

// A screen the child runs on: its size in device pixels and the scale.
struct FitScreen {
    int width, height, scale;
    // A room smaller than the screens people use: a window may scroll (see wholeInViewUpToScale).
    bool small;
};
const FitScreen kScreens[] = {{1366, 768, 1, false}, {2560, 1600, 2, false}, {1280, 800, 2, true}};

// Runs `command` (this program as a child, or a wrapper starting it) for screen `s`, with `font` as
// the sans font; `passed` is the summary line the child must end with.
void runChild(const FitScreen& s, const QString& font, const QString& program, const QStringList& arguments,
              QProcessEnvironment env, const char* passed) {
    env.insert(kChildVar, QStringLiteral("%1x%2%3").arg(s.width).arg(s.height).arg(s.small ? " small" : ""));
    env.insert(kFontVar, font);
    env.insert("QT_SCALE_FACTOR", QString::number(s.scale));
    env.remove("QT_SCREEN_SCALE_FACTORS");
    env.remove("QT_AUTO_SCREEN_SCALE_FACTOR");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("bash", QStringList{TestUtil::sourceDir() + "/scripts/with-sans-font.sh", font, program} + arguments);
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForFinished(200000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(passed)) << output.toStdString();
}

QString screenName(const FitScreen& s) {
    return QStringLiteral("%1x%2-scale%3").arg(s.width).arg(s.height).arg(s.scale);
}

// Runs this program again on each screen under each font, the child test opening every window.
// One screen under one font: a test of its own, so that the table's runs go side by side.
struct FitRun {
    const char* font;
    FitScreen screen;
};
std::vector<FitRun> everyFontOnEveryScreen() {
    std::vector<FitRun> out;
    for (const char* font : kFonts)
        for (const FitScreen& s : kScreens) out.push_back({font, s});
    return out;
}
std::string fitRunName(const ::testing::TestParamInfo<FitRun>& info) {
    return (QString(info.param.font).remove(' ') + "_" + screenName(info.param.screen).replace('-', '_')).toStdString();
}

void PrintTo(const FitRun& r, std::ostream* os) { *os << r.font << " on " << screenName(r.screen).toStdString(); }

class WindowFitUnderFont : public ::testing::TestWithParam<FitRun> {};

TEST_P(WindowFitUnderFont, EveryWindowWholeOnTheScreensPeopleUseAndUnsquashedOnASmallerOne) {
    const FitRun& run = GetParam();
    const FitScreen& s = run.screen;
    TestUtil::TempDir dir;
    const QString name = screenName(s);
    const QString screen = dir.write(
        name + ".json",
        QStringLiteral(R"({"screens":[{"name":"fit","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
            .arg(s.width)
            .arg(s.height)
            .toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORVANE_WINDOW_FIT_SHOTS",
               TestUtil::binaryDir() + "/screenshots/fit-" + QString(run.font).replace(' ', '-') + "-" + name);
    QElapsedTimer took;
    took.start();
    runChild(s, run.font, QCoreApplication::applicationFilePath(),
             {"-platform", "offscreen:configfile=" + screen, "--gtest_filter=WindowFitChild.*"}, env,
             "[  PASSED  ] 5 tests");
    // What each screen and font cost the test run.
    std::printf("%s under %s: %lld ms\n", qPrintable(name), run.font, took.elapsed());
}

INSTANTIATE_TEST_SUITE_P(FontsAndScreens, WindowFitUnderFont, ::testing::ValuesIn(everyFontOnEveryScreen()),
                         fitRunName);

// The main window on an X server of each screen's size with a window manager, which frames and
// places it as on a desktop: a placement kept from a larger screen ends with the frame inside. On
// the small screen also under a window manager whose title bars are taller than usual (a large
// title font, as a desktop at scale 2 often has): the frame Qt guesses before the window manager has
// framed the window is then too small, and the window is fitted again with the real one. The long
// message over it (what the last exit could not save) lies on the screen with its frame too. The
// theme editor, whose design surface lacks width on every screen at scale 2, keeps the frame it
// was shown with while its tabs are chosen once the window manager has framed it.
// (scripts/window-shots.sh opens every window of the table this way.)
// One screen under one font: a test of its own, so that the runs go side by side.
class WindowFitFramedUnderFont : public ::testing::TestWithParam<FitRun> {
protected:
    // Runs the child test `childTest` on the screen with openbox's usual frames, and then with tall
    // title bars too when `tallTitlesToo`.
    void runFramed(const char* childTest, bool tallTitlesToo) {
        if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
            GTEST_SKIP() << "needs xvfb-run and openbox (scripts/setup-deps.sh installs them)";
        TestUtil::TempDir tallTitles;
        tallTitles.write("openbox/rc.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><theme>
  <font place="ActiveWindow"><name>sans</name><size>26</size></font>
  <font place="InactiveWindow"><name>sans</name><size>26</size></font>
</theme></openbox_config>
)");
        QStringList wmConfigs{QString()}; // the window manager's settings folder; empty: its defaults
        if (tallTitlesToo) wmConfigs << tallTitles.path();
        const FitScreen& s = GetParam().screen;
        for (const QString& wmConfig : wmConfigs) {
            SCOPED_TRACE((screenName(s) + (wmConfig.isEmpty() ? "" : " with tall title bars") + " under " +
                          GetParam().font)
                             .toStdString());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("SORVANE_WINDOW_FIT_FRAMED", "1");
            env.insert("SORVANE_WINDOW_FIT_ROWS", "^(main window|a window placed|theme editor$)");
            if (!wmConfig.isEmpty()) env.insert("XDG_CONFIG_HOME", wmConfig);
            env.remove("DISPLAY");
            env.remove("QT_QPA_PLATFORM");
            const QString display = QString::number(TestUtil::randomDisplayNumber());
            runChild(s, GetParam().font, "xvfb-run",
                     {"-a", "-n", display, "-s", QStringLiteral("-screen 0 %1x%2x24 -noreset").arg(s.width).arg(s.height),
                      "bash", TestUtil::sourceDir() + "/scripts/with-wm.sh", QCoreApplication::applicationFilePath(),
                      "-platform", "xcb", QStringLiteral("--gtest_filter=WindowFitChild.%1").arg(childTest)},
                     env, "[  PASSED  ] 1 test");
        }
    }
};

TEST_P(WindowFitFramedUnderFont, MainWindowFramedByAWindowManagerLiesOnTheScreen) {
    runFramed("OpenEachWindow", GetParam().screen.small);
}

// The long note of what the last exit could not save, over the main window as a start shows it,
// under usual title bars and, on 1366x768 and the small screen, tall ones.
TEST_P(WindowFitFramedUnderFont, ALongMessageLiesOnTheScreenWithItsFrame) {
    runFramed("ALongMessageFitsTheScreenAndItsTextScrolls", GetParam().screen.small || GetParam().screen.scale == 1);
}

INSTANTIATE_TEST_SUITE_P(FontsAndScreens, WindowFitFramedUnderFont, ::testing::ValuesIn(everyFontOnEveryScreen()),
                         fitRunName);

// The screen the parent chose: "<width>x<height>[ small]" in device pixels.
struct ChildScreen {
    QSize device;
    bool small = false;
};
ChildScreen childScreen() {
    const QString v = qEnvironmentVariable(kChildVar);
    const QStringList parts = v.section(' ', 0, 0).split('x');
    ChildScreen s;
    if (parts.size() == 2) s.device = QSize(parts[0].toInt(), parts[1].toInt());
    s.small = v.endsWith(QLatin1String(" small"));
    return s;
}

// What claims the X screen as its window manager, as xprop reads it ("none" when nothing does).
QString windowManagerName() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (!xprop.waitForFinished(5000)) return "unknown";
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    return out.contains("window id") ? out.trimmed() : QStringLiteral("none");
}

std::string rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
std::string marginsText(const QMargins& m) {
    return QStringLiteral("%1/%2/%3/%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom()).toStdString();
}

// Shown by the X server and framed by its window manager.
bool onTheScreen(QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed() && !handle->frameMargins().isNull();
}

// The window's pictures, as <name>.png (blanks as "-"): the window itself in the folder the fit
// table names, and on an X server (scripts/window-shots.sh names the folder) the whole screen as the
// user sees it with the window up.
void savePictures(QWidget* window, const QString& name) {
    const QString file = QString(name).replace(' ', '-') + ".png";
    if (const QString shots = qEnvironmentVariable("SORVANE_WINDOW_FIT_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        window->grab().save(shots + "/" + file);
        // Each other page of its tab widgets as well, "<name>-tab<n>.png".
        const QString stem = shots + "/" + QString(name).replace(' ', '-');
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(window)) continue;
            const int first = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == first || !tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                window->grab().save(stem + QStringLiteral("-tab%1.png").arg(i));
            }
            tabs->setCurrentIndex(first);
        }
    }
    const QString root = qEnvironmentVariable("SORVANE_WINDOW_FIT_ROOT_SHOTS");
    if (root.isEmpty()) return;
    QDir().mkpath(root);
    // A window shown again a moment ago is mapped and framed by the window manager only later.
    TestUtil::waitUntil([window] { return onTheScreen(window); }, 30000);
    QCoreApplication::processEvents();
    window->repaint(); // painted and on the X server before the screen is read
    QGuiApplication::primaryScreen()->grabWindow(0).save(root + "/" + file);
}

TEST(WindowFitChild, OpenEachWindow) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by WindowFit with a chosen screen and scale";
    ASSERT_NO_FATAL_FAILURE(expectChosenFont());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->geometry();
    const ChildScreen chosen = childScreen();
    ASSERT_EQ(QSize(qRound(area.width() * screen->devicePixelRatio()), qRound(area.height() * screen->devicePixelRatio())),
              chosen.device);

    ScreenFit::fitEveryWindow();
    ProgramWindows program;
    // The rows to open: every one unless the parent names some.
    const QRegularExpression rows(qEnvironmentVariable("SORVANE_WINDOW_FIT_ROWS"));
    for (const WindowRow& row : program.rows()) {
        if (!rows.match(QLatin1String(row.name)).hasMatch()) continue;
        SCOPED_TRACE(row.name);
        const QSet<QWidget*> before = ProgramWindows::topLevels();
        QWidget* w = ProgramWindows::open(row, before);
        ASSERT_TRUE(w) << row.name;
        QCoreApplication::processEvents();
        // Run on an X server with a window manager (WindowFit.EveryWindowFramedByAWindowManager...,
        // scripts/window-shots.sh): the frame is the window manager's, once it has framed the
        // window, and for the script the whole screen is saved as the user sees it.
        const QString root = qEnvironmentVariable("SORVANE_WINDOW_FIT_ROOT_SHOTS");
        const bool framed = qEnvironmentVariableIsSet("SORVANE_WINDOW_FIT_FRAMED");
        if (!root.isEmpty() || framed) {
            QWindow* handle = w->windowHandle();
            // A loaded machine may take its time; the message says what was missing.
            EXPECT_TRUE(TestUtil::waitUntil([w] { return onTheScreen(w); }, 30000))
                << row.name << " was not framed: exposed " << (handle && handle->isExposed()) << ", margins "
                << (handle ? marginsText(handle->frameMargins()) : "none") << ", window " << rectText(w->geometry())
                << ", widget's frame " << rectText(w->frameGeometry()) << ", native window "
                << (handle ? rectText(handle->geometry()) : "none") << ", window manager: "
                << windowManagerName().toStdString();
            // A window fitted again with its real frame is moved and sized by the window manager a
            // moment later.
            TestUtil::waitUntil([&] { return screen->geometry().contains(handle->frameGeometry()); }, 5000);
            QCoreApplication::processEvents();
        }
        const bool whole = !chosen.small || screen->devicePixelRatio() <= row.wholeInViewUpToScale;
        const QStringList wrong = unfitParts(w, whole);
        EXPECT_TRUE(wrong.isEmpty()) << row.name << ":\n  " << wrong.join("\n  ").toStdString();
        // (Under a window manager only the frames are in question: the texts are read off screen.)
        const QStringList faint = framed ? QStringList() : faintTexts(w);
        EXPECT_TRUE(faint.isEmpty()) << row.name << ", texts too faint on their ground:\n  " << faint.join("\n  ").toStdString();
        savePictures(w, QLatin1String(row.name));
        ProgramWindows::close(row, before);
    }
}

// The settings window however it was opened (at its Plugins page by the main menu's "Plugins", at a
// plug-in's page, by "Settings" after either) and on every page chosen then: the page buttons and
// Cancel, Apply and Save are drawn whole and in view, and the page shown lies whole in the window,
// under its own heading (a long page scrolls inside its own place, never the window as a whole).
TEST(WindowFitChild, SettingsPagesKeepThePageButtonsAndTheEndingButtonsInView) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by WindowFit with a chosen screen and scale";
    ASSERT_NO_FATAL_FAILURE(expectChosenFont());
    ScreenFit::fitEveryWindow();
    ProgramWindows program;
    const auto wrongWith = [](const QString& heading) {
        TSettingsWindow* w = SettingsWindow;
        QStringList out;
        QList<QWidget*> fixedParts{w->SpeedButton14, w->ButtonApply, w->CloseButton};
        for (const SettingsPageButton& p : SettingsPageButtons())
            fixedParts << w->Control<QPushButton>(QLatin1String(p.button));
        for (QWidget* c : fixedParts) {
            if (!WholeInView(c, w)) out << "out of view: " + describe(c);
            else if (!drawnOnTop(c, w)) out << "drawn over: " + describe(c);
        }
        QGroupBox* page = w->CurrentGroup;
        if (!WholeInView(page, w)) out << "page cut: " + describe(page);
        if (CaptionShownText(page->title()) != heading) out << "page " + page->objectName() + " headed " + page->title();
        for (const QScrollArea* a : w->findChildren<QScrollArea*>(QStringLiteral("ScreenFitScrollArea")))
            if (a->isVisibleTo(w)) out << "the whole window scrolls";
        for (const QString& s : scrolledSidewaysWithRoomToSpare(w)) out << "scrolls sideways with room to spare: " + s;
        // The window as a whole once, the hints line below the pages shown as the pointer resting
        // on a page button shows it; after that each page.
        static QPointer<TSettingsWindow> measured;
        static QSet<QString> pagesMeasured;
        if (measured != w) {
            measured = w;
            pagesMeasured = {page->objectName()};
            w->SetHint(w->Control<QPushButton>(QLatin1String(SettingsPageButtons().constFirst().button)));
            for (const QString& s : faintTexts(w)) out << "too faint: " + s;
            w->ClearHint();
        } else if (!pagesMeasured.contains(page->objectName())) {
            pagesMeasured << page->objectName();
            for (const QString& s : FaintTexts(w, fixedTextColours(), page)) out << "too faint: " + s;
        }
        return out;
    };
    const auto check = [&](const QString& how, const QString& heading) {
        QCoreApplication::processEvents();
        const QStringList wrong = wrongWith(heading);
        EXPECT_TRUE(wrong.isEmpty()) << how.toStdString() << ":\n  " << wrong.join("\n  ").toStdString();
        savePictures(SettingsWindow, "settings-page-" + SettingsWindow->CurrentGroup->objectName());
    };
    // The main menu's "Plugins", then every page button and every plug-in page.
    ShowSettingsWindowOnPage("ButtonPlugins", "PluginsGroup");
    check("opened at the Plugins page", SettingsPageHeading("PluginsGroup"));
    for (const SettingsPageButton& p : SettingsPageButtons()) {
        SettingsWindow->Control<QPushButton>(QLatin1String(p.button))->click();
        check(QStringLiteral("then the page button %1").arg(p.button), SettingsPageHeading(QLatin1String(p.page)));
    }
    for (const PluginButtonRow& r : PluginButtonRows()) {
        SettingsWindow->ShowPage("ButtonPlugins", QLatin1String(r.page));
        check(QStringLiteral("then the page of %1").arg(r.button), SettingsPageHeading(QLatin1String(r.page)));
    }
    // Escape, then "Settings": the window as it was left.
    QTest::keyClick(SettingsWindow, Qt::Key_Escape);
    ShowSettingsWindow();
    check("opened again by Settings", CaptionShownText(SettingsWindow->CurrentGroup->title()));
    delete SettingsWindow;
    // A plug-in's opener names its page first.
    ShowSettingsWindowOnPage("ButtonPlugins", "IRCAudioGroup");
    check("opened at a plug-in's page", SettingsPageHeading("IRCAudioGroup"));
    delete SettingsWindow;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window restored at the user's 1000 x 620 at 196,117 on each screen: where the screen
// forces it smaller or moves it, its stored placement still says 196,117 1000x620, so that the next
// start on a screen with room opens it so; a size and place the user then gives it by hand are
// stored as they are.
TEST(WindowFitChild, APlacementKeepsTheUsersOwnSizeAndPlaceNotTheOnesTheScreenForced) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by WindowFit with a chosen screen and scale";
    ASSERT_NO_FATAL_FAILURE(expectChosenFont());
    ScreenFit::fitEveryWindow();
    ProgramWindows program;
    const auto text = [](QRect r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    const auto stored = [&text] {
        const auto value = [](const char* name) { return WindowPlacements::value(TSorvMain::PlacementPath, name).toInt(); };
        return text(QRect(value("Left"), value("Top"), value("Width"), value("Height")));
    };
    QWidget users;
    users.setGeometry(196, 117, 1000, 620);
    WindowPlacements::store(TSorvMain::PlacementPath, &users);
    program.h.window->RestorePlacement();
    QWidget* w = program.shownWithList();
    QCoreApplication::processEvents();
    const QRect shown = w->geometry();
    w->hide();
    program.h.window->SavePlacement();
    EXPECT_EQ(stored(), "196,117 1000x620") << "shown at " << text(shown);
    // Shown again (restored from the file): the user narrows it and moves it by hand.
    program.h.window->RestorePlacement();
    w->show();
    QCoreApplication::processEvents();
    w->resize(std::min(w->width(), 560), std::min(w->height(), 330));
    w->move(w->pos() + QPoint(60, 50));
    QCoreApplication::processEvents();
    const QRect chosen = w->geometry();
    program.h.window->SavePlacement();
    EXPECT_EQ(stored(), text(chosen));
    w->hide();
    ProgramWindows::freeAnimeList();
}

// Once the window manager has framed `window` and left it in place: its frame as the X server has
// it, where it does not lie whole on the screen.
QStringList framedOffTheScreen(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!TestUtil::waitUntil([handle] { return handle && handle->isExposed() && !handle->frameMargins().isNull(); },
                             30000))
        return {"never framed"};
    const QString id = QStringLiteral("0x%1").arg(window->winId(), 0, 16);
    QRect frame, last;
    TestUtil::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            last = std::exchange(frame, FramedWindows::frame(id));
            return !frame.isEmpty() && frame == last;
        },
        5000);
    const QScreen* screen = window->screen();
    const QRect device(QPoint(0, 0), screen->geometry().size() * screen->devicePixelRatio());
    if (device.contains(frame)) return {};
    return {QStringLiteral("frame on the X server %1,%2 %3x%4 on a screen of %5x%6")
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())
                .arg(device.width())
                .arg(device.height())};
}

// Asks with `ask` for real and, once the box is up, runs `look` on it, then closes it with Escape
// (as its Cancel would); false when no box came up.
bool lookAtTheBox(const std::function<void()>& ask, const std::function<void(QDialog*)>& look) {
    bool seen = false;
    std::function<void()> lookOnceUp = [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible()) {
            QTimer::singleShot(10, lookOnceUp);
            return;
        }
        seen = true;
        // On an X server the box is looked at once its window manager has framed it.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            TestUtil::waitUntil([shown] { return onTheScreen(shown); }, 30000);
        QCoreApplication::processEvents();
        look(shown);
        shown->reject();
    };
    QTimer::singleShot(0, lookOnceUp);
    ask();
    return seen;
}

// The program's message boxes and questions, shown for real: each shows its whole text and its
// buttons, without scroll bars, inside the screen.
TEST(WindowFitChild, MessageBoxesShowTheirWholeText) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by WindowFit with a chosen screen and scale";
    ASSERT_NO_FATAL_FAILURE(expectChosenFont());
    ScreenFit::fitEveryWindow();
    const QString longPath = QDir::homePath() + "/.local/share/Sorvane 2/Users/someone/Settings/SettingsExtended.xml";
    const struct {
        const char* name;
        QString text;
        int buttons;
        int icon;
        // A text with a piece no line can break inside, wider than a small screen: the box scrolls
        // it sideways there, whole.
        bool mayScroll = false;
    } boxes[] = {
        {"settings file unreadable",
         QStringLiteral("The settings file SettingsExtended.xml could not be read. It was kept as %1.unreadable-2026-12-"
                        "14-225051; the default settings are used, and you may need to sign in again.")
             .arg(longPath),
         Dialogs::Ok, Dialogs::NoIcon},
        {"short notice", "Directory doesn't exist: /nowhere", Dialogs::Ok, Dialogs::NoIcon},
        {"question", "Delete \"Hotel Nights\" from your anime list?", Dialogs::YesNo, Dialogs::IconQuestion},
        {"three answers", "The theme was changed. Save the changes before closing the editor?", Dialogs::YesNoCancel,
         Dialogs::IconWarning},
        {"failure with a long address",
         "Could not reach 127.0.0.1 (http://127.0.0.1:1/v2/users/@me/animelist?fields=list_status&limit=1000): "
         "Connection refused.\n\nThe list is read again at the next update.",
         Dialogs::OkCancel, Dialogs::IconError},
        {"several lines", QStringList(QList<QString>(8, "A line of a report.")).join('\n'), Dialogs::Ok,
         Dialogs::IconInformation},
        // A link no browser could open: the address (the torrent search of a long title) to copy.
        {"link not opened",
         LinkNotOpenedText(TorrentSearchUrl(QStringLiteral("The Long Voyage of the Northern Sea: Second Season "
                                                           "- Chapter of the Winter Harbour"))),
         Dialogs::Ok, Dialogs::IconWarning, true},
    };
    const Dialogs::Handler old = Dialogs::setHandler(nullptr);
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        QStringList wrong;
        const bool seen = lookAtTheBox([&] { Dialogs::message(box.text, "Sorvane", box.buttons, box.icon); },
                                       [&](QDialog* shown) {
                                           wrong << unfitParts(shown, true);
                                           if (!box.mayScroll) {
                                               if (!qobject_cast<QMessageBox*>(shown)) wrong << "no plain message box";
                                               for (const QScrollArea* a : shown->findChildren<QScrollArea*>())
                                                   if (a->isVisibleTo(shown)) wrong << "scrolls";
                                           }
                                           savePictures(shown, QStringLiteral("box-") + box.name);
                                       });
        EXPECT_TRUE(seen);
        EXPECT_TRUE(wrong.isEmpty()) << box.name << ":\n  " << wrong.join("\n  ").toStdString();
    }
    Dialogs::setHandler(old);
}

// A message taller than the screen (what the last exit could not save, 30 and 42 lines) opens a box
// inside the screen, as wide as a message box and as high as the room allows, its whole text within
// reach of its scroll bar (no line cut behind it) and its OK in view. Run framed by a window manager
// (WindowFitFramedUnderFont), the box comes over the main window as at a start, and its frame as the
// X server has it lies whole on the screen.
TEST(WindowFitChild, ALongMessageFitsTheScreenAndItsTextScrolls) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by WindowFit with a chosen screen and scale";
    ASSERT_NO_FATAL_FAILURE(expectChosenFont());
    ScreenFit::fitEveryWindow();
    const bool framed = qEnvironmentVariableIsSet("SORVANE_WINDOW_FIT_FRAMED");
    std::unique_ptr<ProgramWindows> program;
    if (framed) {
        program = std::make_unique<ProgramWindows>();
        QWidget* main = program->shownWithList();
        main->activateWindow();
        ASSERT_TRUE(TestUtil::waitUntil([main] { return !main->windowHandle()->frameMargins().isNull(); }, 30000));
    }
    const Dialogs::Handler old = Dialogs::setHandler(nullptr);
    for (const int lines : {30, 42}) {
        SCOPED_TRACE(lines);
        QStringList note{"As Sorvane last ended (2026-01-02 10:11), it could not save everything:", ""};
        for (int i = 1; i <= lines; ++i)
            note << QStringLiteral("Failed to save settings: %1/.local/share/Sorvane 2/Users/someone/Settings/"
                                   "PlgTorrentsDownloaded: No space left on device (%2)")
                        .arg(QDir::homePath())
                        .arg(i);
        QStringList wrong;
        int answer = 0;
        const bool seen = lookAtTheBox(
            [&] { answer = Dialogs::message(note.join('\n'), "Sorvane", Dialogs::Ok, Dialogs::IconWarning); },
            [&](QDialog* shown) {
                if (framed) wrong << framedOffTheScreen(shown);
                wrong << unfitParts(shown, false);
                const QRect room = shown->screen()->availableGeometry();
                const auto* area = shown->findChild<QScrollArea*>();
                if (!area) {
                    wrong << QStringLiteral("no scrolled text in %1x%2").arg(shown->width()).arg(shown->height());
                } else {
                    const QScrollBar* bar = area->verticalScrollBar();
                    const QWidget* text = area->widget();
                    if (!bar->isVisible() || (lines == 42 && bar->maximum() <= 0)) wrong << "the text does not scroll";
                    if (bar->maximum() + area->viewport()->height() < text->height())
                        wrong << "the last lines out of reach";
                    if (text->width() > area->viewport()->width())
                        wrong << QStringLiteral("text %1 wide behind a view %2 wide")
                                     .arg(text->width())
                                     .arg(area->viewport()->width());
                    if (area->viewport()->height() < room.height() / 3)
                        wrong << QStringLiteral("a view %1 high on a screen %2 high")
                                     .arg(area->viewport()->height())
                                     .arg(room.height());
                }
                if (shown->width() < std::min(room.width() / 2, 500) - 20)
                    wrong << QStringLiteral("a box %1 wide on a screen %2 wide").arg(shown->width()).arg(room.width());
                // Sized with a guessed frame, the box must be able to give way to a wider real one
                // (else the fit wraps the whole box in a second scroll area).
                if (const int least = shown->layout()->totalMinimumSize().width(); least > room.width() / 2)
                    wrong << QStringLiteral("a box that cannot be narrower than %1 on a screen %2 wide")
                                 .arg(least)
                                 .arg(room.width());
                savePictures(shown, QStringLiteral("long-message-%1-lines").arg(lines));
            });
        EXPECT_TRUE(seen);
        EXPECT_EQ(answer, Dialogs::IdOk) << "Escape is the OK of a box that has only OK";
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join("\n  ").toStdString();
    }
    Dialogs::setHandler(old);
    if (program) {
        program->h.window->hide();
        ProgramWindows::freeAnimeList();
    }
}

// The anime panel on a 1000x620 main window: the cover picture lies above the title, the progress
// bar, the count controls and Play, all of them in view.
TEST(WindowFit, AnimePanelCoverOverlapsNothingOnA1000x620MainWindow) {
    ProgramWindows program;
    QWidget* window = program.shownWithList();
    window->resize(1000, 620);
    QCoreApplication::processEvents();
    TAnimePanels* page = AnimePanelsPage;
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->APanelContainer->isVisibleTo(window));
    const auto place = [window](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    const QRect cover = place(page->APanelImage);
    EXPECT_GE(cover.height(), 100);
    for (const QWidget* w : std::initializer_list<const QWidget*>{
             page->APanelAnimeCaption, page->APanelEpsControl, page->APanelEp, page->APanelEpLast, page->APanelEpBack,
             page->APanelEpPlus, page->APanelUpdateEpButton, page->APanelPlayButton}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_GT(place(w).top(), cover.bottom());
        EXPECT_TRUE(WholeInView(w, window));
    }
    EXPECT_TRUE(squashedControls(window).isEmpty()) << squashedControls(window).join("; ").toStdString();
    window->hide();
    ProgramWindows::freeAnimeList();
}

// Access-key markers that a window shows as text, as "where: text". A control that reads them (a
// button, a box's title, a tab, a menu entry) shows "&&" as "&" and underlines what follows a single
// "&": after a blank or a sign that underline reads as "_" ("PlayNext _Folders"). A window title or a
// label without a buddy shows "&" as it is: one starting a word (before a letter or another "&") is a
// marker left in; inside a word (an address's "&id=") it is text. A "_" starting a word is another
// system's marker.
QStringList shownMarkers(QWidget* window) {
    static const QRegularExpression readMarker(QStringLiteral("(^|[^&])(&&)*&([^&\\w]|$)"));
    static const QRegularExpression plainMarker(QStringLiteral("(^|\\s)&[&\\w]"));
    static const QRegularExpression underscoreMarker(QStringLiteral("(^|\\s)_\\w"));
    QStringList out;
    const auto check = [&out](const QString& where, const QString& text, bool readsKeys) {
        if ((readsKeys ? readMarker : plainMarker).match(text).hasMatch() || underscoreMarker.match(text).hasMatch())
            out << QStringLiteral("%1: \"%2\"").arg(where, text);
    };
    check(QStringLiteral("window title"), window->windowTitle(), false);
    for (QWidget* c : window->findChildren<QWidget*>()) {
        const QString name = QStringLiteral("%1 (%2)").arg(c->objectName(), QLatin1String(c->metaObject()->className()));
        if (c->isWindow() && !qobject_cast<QMenu*>(c)) check(name + " title", c->windowTitle(), false);
        if (const auto* b = qobject_cast<QAbstractButton*>(c)) check(name, b->text(), true);
        if (const auto* g = qobject_cast<QGroupBox*>(c)) check(name, g->title(), true);
        if (const auto* t = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < t->count(); ++i) check(name + " tab", t->tabText(i), true);
        if (const auto* m = qobject_cast<QMenu*>(c))
            for (const QAction* a : m->actions()) check(name + " entry", a->text(), true);
        if (const auto* l = qobject_cast<QLabel*>(c)) {
            const bool rich = l->textFormat() == Qt::RichText ||
                              (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            QTextDocument doc;
            if (rich) doc.setHtml(l->text());
            check(name, rich ? doc.toPlainText() : l->text(), !rich && l->buddy());
        }
    }
    return out;
}

// No window shows an access-key marker as text: the captions, page headings and box titles of the
// settings window (on every page, shown or not), and those of every other window of the fit table
// and of those opened from an entry, the main window's menus included.
TEST(WindowTexts, NoCaptionTitleOrHeadingShowsAnAccessKeyMarker) {
    TestUtil::ScopedEnv chatHost("SORVANE_CHAT_IRC_HOST", "127.0.0.1"), chatPort("SORVANE_CHAT_IRC_PORT", "1");
    ProgramWindows program;
    std::vector<WindowRow> rows = program.rows();
    for (WindowRow& row : program.openedFromEntries()) rows.push_back(std::move(row));
    for (const WindowRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QSet<QWidget*> before = ProgramWindows::topLevels();
        QWidget* w = ProgramWindows::open(row, before);
        ASSERT_TRUE(w) << row.name;
        const QStringList shown = shownMarkers(w);
        EXPECT_TRUE(shown.isEmpty()) << row.name << ":\n  " << shown.join("\n  ").toStdString();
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
