// The theme editor window: its design surface, its picture loaders, and building and loading
// theme files through it.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QBuffer>
#include <QFrame>
#include <QColorDialog>
#include <QTimer>
#include <QProcessEnvironment>
#include <utility>
#include <vector>

#include "core/AppCore.h"
#include "core/ImgButton.h"
#include "core/ScreenFit.h"
#include "core/Settings.h"
#include "support/FramedWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "support/WidgetPlaces.h"
#include "themes/ManageTheme.h"
#include "themes/ThemeFileSupport.h"
#include "themes/XSorvThemesEditor.h"

using namespace ThemeFiles;

namespace {

// Encodes the image as PNG into a QBuffer over the returned byte array. The tests write these
// bytes to disk so that the editor's picture loaders can read them back.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

// Each test gets its own temporary data root holding an empty Themes folder, plus an editor that
// is already shown. The global folder paths are saved first and restored afterwards, so every test
// builds and loads only its own files.
class ThemeEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldThemes = ThemesFolder;
        oldRoot = DataRoot;
        // The trailing "/" matters because ThemesFolder, themeFile and the tests append file names
        // to these paths directly.
        DataRoot = dir.path() + "/";
        ThemesFolder = DataRoot + "Themes/";
        QDir().mkpath(ThemesFolder);
        // Building writes this author into themedata/themeauthor; the build tests expect exactly
        // "author".
        Opt_System_UserBox = QStringLiteral("author");
        editor = new TSorvThemes;
        editor->show();
    }
    void TearDown() override {
        // Deleting through data() copes with a test that has already destroyed the editor: the
        // QPointer is then null, and deleting null does nothing.
        delete editor.data();
        // The globals are restored only after the editor is gone, so it is still torn down with
        // the test's folders in place.
        ThemesFolder = oldThemes;
        DataRoot = oldRoot;
    }
    // A PNG file of the given size and colour in the test folder.
    QString pngFile(const QString& name, QSize size, QRgb argb) {
        // dir.write returns the path of the written file, and the tests hand that path to the
        // scripted file dialogs as their answer.
        return dir.write(name, png(filled(size.width(), size.height(), argb)));
    }
    // ThemesFolder is read on each call, so a test that points it elsewhere gets paths in the new
    // folder.
    QString themeFile(const QString& name) const { return ThemesFolder + name + ".sorv2theme"; }
    // Sends a mouse event at `local` in `w` and `global` on the screen.
    static void mouse(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A press or move reports the button as held; a release reports no buttons held, as after
        // a real release.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // A move names no triggering button and carries only the held buttons, as Qt's own move
        // events do.
        QMouseEvent e(type, QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        // sendEvent delivers the event synchronously, so its effect on geometry can be checked on
        // the very next line.
        QCoreApplication::sendEvent(w, &e);
    }

    // The temporary folder that holds the data root, the Themes folder and the test pictures and
    // sounds.
    TestUtil::TempDir dir;
    // Holds the queued answers for the editor's dialogs, and records every dialog it was asked.
    ScriptedDialogs dialogs;
    // A guarded pointer, so TearDown notices when the editor has already been deleted.
    QPointer<TSorvThemes> editor;
    QString oldThemes, oldRoot;
};

} // namespace

// ThemeNameProblem returns an empty string for a name that may be built and a message otherwise.
// The table accepts letters, digits, hyphen, dot and underscore, and refuses the empty name,
// spaces, parentheses, brackets and slashes.
TEST(ThemeEditorRules, NamesThatCannotBeBuilt) {
    struct Case {
        QString name;
        bool ok;
    } cases[] = {
        {"Night", true},     {"Night-2.1_x", true}, {"", false},       {"Night Sky", false},
        {"Night(2)", false}, {"Night)", false},     {"[Night", false}, {"Night]", false},
        {"../Night", false}, {"sub/Night", false},  {"/tmp/x", false}, {"..", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeNameProblem(c.name).isEmpty(), c.ok) << c.name.toStdString();
    // A forbidden character is reported with the shared forbidden-name text, the same text the
    // build test expects in its dialogs.
    EXPECT_EQ(ThemeNameProblem("a b"), QLatin1String(ThemeNameForbiddenText));
}

// The main area has a minimum width of 517. Shift+Left at 517 leaves it unchanged, while from 600
// it shrinks by one pixel to 599.
TEST_F(ThemeEditorTest, ArrowKeysMoveAndShiftArrowsResize) {
    editor->SelectControl(editor->MainTabs);
    editor->MainTabs->setGeometry(10, 59, 517, 400);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(editor->MainTabs->geometry(), QRect(10, 59, 517, 400))
        << "the main area never gets narrower than 517";
    editor->MainTabs->resize(600, 400);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(editor->MainTabs->width(), 599);

    // Plain arrows move the selected control by one pixel and Shift arrows change its size by one.
    // Each step undoes the one before it, so the expected rectangles alternate, and Key_A changes
    // nothing.
    QWidget* b = editor->DesignButtons[0];
    b->setGeometry(20, 20, 40, 40);
    editor->SelectControl(b);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRect expected;
    } steps[] = {
        {Qt::Key_Left, Qt::NoModifier, {19, 20, 40, 40}},
        {Qt::Key_Right, Qt::NoModifier, {20, 20, 40, 40}},
        {Qt::Key_Up, Qt::NoModifier, {20, 19, 40, 40}},
        {Qt::Key_Down, Qt::NoModifier, {20, 20, 40, 40}},
        {Qt::Key_Left, Qt::ShiftModifier, {20, 20, 39, 40}},
        {Qt::Key_Right, Qt::ShiftModifier, {20, 20, 40, 40}},
        {Qt::Key_Up, Qt::ShiftModifier, {20, 20, 40, 39}},
        {Qt::Key_Down, Qt::ShiftModifier, {20, 20, 40, 40}},
        {Qt::Key_A, Qt::NoModifier, {20, 20, 40, 40}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(editor, s.key, s.mods);
        EXPECT_EQ(b->geometry(), s.expected) << s.key << " " << int(s.mods);
    }
    // After the table the control is back at 20,20 40x40, and the labels show its current
    // geometry.
    EXPECT_EQ(editor->LeftLabel->text(), "Left: 20");
    EXPECT_EQ(editor->HeightLabel->text(), "Height: 40");

    // The rhombus controls do the same, the third does nothing.
    emit editor->EnhRombButtons1->OnRightClick();
    // Trace: Right on the first rhombus moves x from 20 to 21, Down on the second raises the
    // height from 40 to 41, and Left on the third does nothing, which gives 21,20 40x41.
    emit editor->EnhRombButtons2->OnDownClick();
    emit editor->EnhRombButtons3->OnLeftClick();
    EXPECT_EQ(b->geometry(), QRect(21, 20, 40, 41));
}

// Where the window has no room for the left panel beside the laid-out pages, the panel folds to its
// toggle and the pages take the whole width, none of them scrolling sideways; ">>" opens the panel
// over the pages, "<<" folds it; a window wide enough shows it beside the pages again, unless the
// user folded it there.
TEST_F(ThemeEditorTest, TheLeftPanelGivesWayWhereTheWindowIsTooNarrowForItAndThePages) {
    // Folded: only the ">>" toggle shows. Over: the panel is open on top of the pages. Beside: the
    // panel has its own column and the pages start after it.
    enum Panel { Folded, Over, Beside };
    // Returns an action instead of resizing at once, so the table can hold its steps and the loop
    // runs them in order.
    const auto resize = [this](int width) { return [this, width] { editor->resize(width, 500); }; };
    // Like resize, this returns a deferred click on the "<<"/">>" toggle.
    const auto toggle = [this] { return [this] { editor->Button26->click(); }; };
    const struct {
        const char* step;
        std::function<void()> act;
        Panel panel;
    } steps[] = {
        {"a narrow window", resize(640), Folded},
        {">> on it", toggle(), Over},
        {"<< on it", toggle(), Folded},
        {"the window made wide", resize(1300), Beside},
        {"narrow again", resize(640), Folded},
        {"wide again", resize(1300), Beside},
        {"<< on the wide window", toggle(), Folded},
        {"narrow, then wide: as the user left it", [this] { editor->resize(640, 500); editor->resize(1300, 500); }, Folded},
        {">> on the wide window", toggle(), Beside},
    };
    // The steps depend on one another: the panel's state carries from each step into the next, so
    // their order is the scenario.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        // Layout changes may be deferred, so pending events are processed before any geometry is
        // read.
        QCoreApplication::processEvents();
        QWidget* pages = editor->PageControl1;
        // In every state the pages reach the window's right edge.
        EXPECT_EQ(pages->geometry().right(), editor->width() - 1);
        EXPECT_EQ(editor->Panel1->isVisible(), s.panel != Folded);
        EXPECT_EQ(editor->Button26->text(), s.panel == Folded ? ">>" : "<<");
        // Folded: the toggle sits at x 0 and the pages start at x 20.
        if (s.panel == Folded) {
            EXPECT_EQ(editor->Button26->x(), 0);
            EXPECT_EQ(pages->x(), 20);
        } else {
            // Opened: the toggle sits just right of the panel. The pages stay at x 20 when the
            // panel lies over them, and start at the panel's width plus 21 when it is beside them.
            EXPECT_EQ(editor->Button26->x(), editor->Panel1->width());
            EXPECT_EQ(pages->x(), s.panel == Over ? 20 : editor->Panel1->width() + 21);
            // Over the pages it is drawn above them; either way its parts are whole across.
            const QWidget* drawn = editor->childAt(editor->Panel1->geometry().center());
            EXPECT_TRUE(drawn && editor->Panel1->isAncestorOf(drawn));
            // A horizontal scroll bar maximum of 0 means the panel's content fits its width and
            // nothing scrolls sideways.
            EXPECT_EQ(static_cast<QScrollArea*>(editor->Panel1)->horizontalScrollBar()->maximum(), 0);
        }
        // Every laid-out page shows its parts whole across.
        for (int i = 0; i < editor->PageControl1->count(); ++i) {
            auto* page = qobject_cast<QScrollArea*>(editor->PageControl1->widget(i));
            // Pages that are not scroll areas, or whose content has no layout, are not laid out
            // and are skipped.
            if (!page || !page->widget()->layout()) continue;
            // The page is made current and events are processed so that its scroll range reflects
            // the current window size.
            editor->PageControl1->setCurrentIndex(i);
            QCoreApplication::processEvents();
            EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << page->objectName().toStdString();
        }
        // Goes back to the first page so that every step starts from the same page.
        editor->PageControl1->setCurrentIndex(0);
    }
}

// The window sees an arrow key before the control that has the focus: it moves (with Shift: sizes)
// the selected control, then the key reaches the focused control unless that control would act on
// the design again (a rhombus) or scroll it (the design surface).
TEST_F(ThemeEditorTest, ArrowKeysReachTheWindowBeforeTheFocusedControl) {
    // The window must be active for key clicks to travel the normal focus path through the window
    // first.
    editor->activateWindow();
    QApplication::setActiveWindow(editor);
    editor->Edit1->setText(QStringLiteral("Night"));
    editor->PageControl1->setCurrentIndex(2); // "Main Window"
    // The first scroll area found under the editor, possibly null; the scrolling checks run only
    // when it exists.
    auto* scroll = editor->findChild<QScrollArea*>();
    const struct {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRect expected; // of the main area, from 10,59 600x400
        int caret;      // the name box's caret afterwards (-1: not asked)
    } cases[] = {
        {"Shift+Right on the moving rhombus sizes", editor->EnhRombButtons1, Qt::Key_Right, Qt::ShiftModifier,
         {10, 59, 601, 400}, -1},
        {"Right on the sizing rhombus moves", editor->EnhRombButtons2, Qt::Key_Right, Qt::NoModifier,
         {11, 59, 600, 400}, -1},
        {"Up on the third rhombus moves", editor->EnhRombButtons3, Qt::Key_Up, Qt::NoModifier, {10, 58, 600, 400}, -1},
        {"Left in the name box moves, and the caret too", editor->Edit1, Qt::Key_Left, Qt::NoModifier,
         {9, 59, 600, 400}, 4},
        {"Shift+Down on the design surface sizes, nothing scrolls", editor->Panel3, Qt::Key_Down, Qt::ShiftModifier,
         {10, 59, 600, 401}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same state: the main area at 10,59 600x400 and selected, the
        // scroll at the top, and the caret at the end of "Night".
        editor->MainTabs->setGeometry(10, 59, 600, 400);
        editor->SelectControl(editor->MainTabs);
        if (scroll) scroll->verticalScrollBar()->setValue(0);
        editor->Edit1->setCursorPosition(5);
        c.focus->setFocus();
        // The focus must really be on the intended control; otherwise the key would go elsewhere
        // and the case would prove nothing.
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        QTest::keyClick(c.focus, c.key, c.mods);
        const QRect r = editor->MainTabs->geometry();
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        if (scroll) {
            EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
        }
        if (c.caret >= 0) {
            // Caret 4 after starting at 5 shows that Left also reached the name box after the
            // window moved the control to x 9.
            EXPECT_EQ(editor->Edit1->cursorPosition(), c.caret);
        }
    }
}

// The design page shows every control placed on it as the editor first opens.
TEST_F(ThemeEditorTest, EveryDesignControlIsOnThePageAsTheEditorOpens) {
    // Index 2 is the design page that holds the main window's controls.
    editor->PageControl1->setCurrentIndex(2); // "Main Window"
    QWidget* page = editor->PageControl1->currentWidget();
    QCoreApplication::processEvents();
    std::vector<QWidget*> controls;
    // BoundsControls lists the designable controls; the loop leaves out Bevel1 because it belongs
    // to another page.
    for (QWidget* c : editor->BoundsControls())
        if (c != editor->Bevel1) controls.push_back(c); // Bevel1 is on the schedule page
    // These three labels are designed on the same page, but BoundsControls does not return them.
    for (QLabel* l : {editor->StatusLabel, editor->MenuButtonsCaption, editor->StatusLab})
        controls.push_back(l);
    for (QWidget* c : controls) {
        // The control's rectangle in page coordinates; it is used only in the failure message.
        const QRect place(c->mapTo(page, QPoint(0, 0)), c->size());
        EXPECT_TRUE(WholeInView(c, page)) << c->objectName().toStdString() << " at " << place.x() << ","
                                          << place.y() << " " << place.width() << "x" << place.height()
                                          << " on a page of " << page->width() << "x" << page->height();
    }
}

// The ways the colour dialog opens: "Alpha Color", and a middle click on a label of the design.
struct ColourOpener {
    const char* name;
    std::function<void(TSorvThemes*)> open;
    std::function<QColor(TSorvThemes*)> colour; // what the chosen colour went to
};
std::vector<ColourOpener> colourOpeners() {
    // Takes a pointer to a QLabel member, so one lambda serves every label, and e->*label picks
    // that label on a given editor.
    const auto middleClick = [](QLabel* TSorvThemes::*label) {
        return [label](TSorvThemes* e) {
            // Only a middle-button release is sent. Its press is not needed for the label to open
            // the dialog.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(e->*label, &release);
        };
    };
    const auto labelColour = [](int i) {
        // Reads back label i's font colour, a colour ref converted by fromColorRef, so that it can
        // be compared with a QColor.
        return [i](TSorvThemes* e) { return fromColorRef(quint32(e->LabelFont(i).Color)); };
    };
    // The label indices 0 to 3 follow the order StatusLabel, MenuButtonsCaption, StatusLab,
    // ScheduleLabel, which is the order of LabelFont.
    return {
        {"Alpha Color", [](TSorvThemes* e) { e->Button4->click(); },
         [](TSorvThemes* e) { return fromColorRef(quint32(e->AlphaColor())); }},
        {"StatusLabel", middleClick(&TSorvThemes::StatusLabel), labelColour(0)},
        {"MenuButtonsCaption", middleClick(&TSorvThemes::MenuButtonsCaption), labelColour(1)},
        {"StatusLab", middleClick(&TSorvThemes::StatusLab), labelColour(2)},
        {"ScheduleLabel", middleClick(&TSorvThemes::ScheduleLabel), labelColour(3)},
    };
}

// Opens the colour dialog the opener's way; once it shows, `shown` looks at it, then `pick` is
// chosen in it. False when no dialog came.
bool chooseColour(TSorvThemes* editor, const ColourOpener& opener, const QColor& pick,
                  const std::function<void(QColorDialog*)>& shown) {
    // Set only once the dialog has been seen; it stays false when the opener returns without one
    // ever showing.
    bool seen = false;
    std::function<void()> look = [&] {
        // The opener runs the dialog modally and returns only after it closes, so this check runs
        // from a timer inside the dialog's event loop.
        auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            // The dialog may not be up yet, so the check polls again every 10 ms until a visible
            // QColorDialog is the active modal widget.
            QTimer::singleShot(10, look);
            return;
        }
        seen = true;
        // `shown` inspects the dialog while it is still open, before the colour is set and the
        // dialog is accepted.
        shown(d);
        d->setCurrentColor(pick);
        // Accepting closes the dialog, which returns control to opener.open with the picked colour
        // applied.
        d->accept();
    };
    // The first check must be queued before open is called, because open does not return until the
    // dialog is gone.
    QTimer::singleShot(0, look);
    opener.open(editor);
    return seen;
}

// The colour chosen in the colour dialog becomes the theme's key colour or the label's.
TEST_F(ThemeEditorTest, TheChosenColourBecomesTheKeyColourOrTheLabels) {
    int n = 0;
    for (const ColourOpener& o : colourOpeners()) {
        SCOPED_TRACE(o.name);
        // Each opener gets a different colour, (30,10,30), then (31,10,31) and so on, so a value
        // left by an earlier opener cannot pass the check.
        const QColor pick(30 + n, 10, 30 + n);
        ++n;
        ASSERT_TRUE(chooseColour(editor, o, pick, [](QColorDialog*) {})) << "no colour dialog";
        EXPECT_EQ(o.colour(editor), pick);
    }
}

// The presence of this variable marks the child process that actually places the dialog under a
// window manager.
const char* const kFramedChildVar = "SORVANE_THEME_EDITOR_FRAMED_CHILD";

// The colour dialog opens with its frame where the editor's frame begins, as a user sees the two
// on a desktop: this program again on an X screen with a window manager, the frames read from the
// X server as the window manager drew them.
TEST(ThemeEditorFramed, TheColourDialogOpensAtTheEditorsLeftAndTop) {
    // Skipped on machines without the X tools needed to run a framed child.
    if (!FramedWindows::available()) GTEST_SKIP() << "needs xvfb-run, openbox, xwininfo and xprop";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFramedChildVar, "1");
    QString output;
    // Runs only the child test in another process, on a 1366x768 framed screen, and collects its
    // output.
    EXPECT_TRUE(FramedWindows::runChild("ThemeEditorTest.FramedChildColourDialogPlace", {1366, 768}, env, &output))
        << output.toStdString();
    // The child can exit cleanly yet skip, so the output must also report that the one test
    // passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(ThemeEditorTest, FramedChildColourDialogPlace) {
    // Outside the child process this test cannot see real frames, so it skips.
    if (!qEnvironmentVariableIsSet(kFramedChildVar)) GTEST_SKIP() << "run by ThemeEditorFramed on an X screen";
    // A window's frame once the window manager has drawn it and it holds still.
    const auto framed = [](QWidget* w) {
        // The native window id in 0x-prefixed hexadecimal, the form passed to FramedWindows.
        const QString id = QStringLiteral("0x%1").arg(w->winId(), 0, 16);
        QRect last;
        QRect now;
        TestUtil::waitUntil(
            [&] {
                // exchange keeps the previous reading in last and stores the new one in now.
                last = std::exchange(now, FramedWindows::frame(id));
                // The frame counts as ready when it is non-empty, differs from the client area (so
                // the window manager has decorated it) and matches the previous reading (so it has
                // stopped moving).
                return !now.isEmpty() && now != FramedWindows::inside(id) && now == last;
            },
            30000);
        return now;
    };
    // An arbitrary position away from the screen corner, so that a dialog placed at a fixed spot
    // would not match by chance.
    editor->move(137, 91);
    const QRect editorFrame = framed(editor);
    ASSERT_FALSE(editorFrame.isEmpty()) << "the editor was not framed";
    for (const ColourOpener& o : colourOpeners()) {
        // Only "Alpha Color" and one label opener are checked here; the framed runs are slow.
        if (QLatin1String(o.name) != QLatin1String("Alpha Color") && QLatin1String(o.name) != QLatin1String("StatusLabel"))
            continue;
        SCOPED_TRACE(o.name);
        QRect dialogFrame;
        // The dialog's frame is read inside `shown`, while the dialog is still open.
        ASSERT_TRUE(chooseColour(editor, o, Qt::darkCyan, [&](QColorDialog* d) { dialogFrame = framed(d); }))
            << "no colour dialog";
        EXPECT_EQ(dialogFrame.topLeft(), editorFrame.topLeft())
            << "the dialog's frame at " << dialogFrame.x() << "," << dialogFrame.y() << ", the editor's at "
            << editorFrame.x() << "," << editorFrame.y();
    }
}

TEST_F(ThemeEditorTest, ShiftDragResizesOnlyTheMainAreaAndTheThumbnailPlace) {
    struct Case {
        QWidget* control;
        QPoint to; // where the cursor goes, relative to the control
        QRect expected;
    };
    QWidget* button = editor->DesignButtons[2];
    const QRect buttonStart(100, 10, 40, 40), tabsStart(0, 59, 517, 400), bevelStart(10, 10, 200, 120);
    // Before each case all three controls are reset to these starting rectangles.
    const Case cases[] = {
        {button, {30, 25}, buttonStart.translated(20, 15)}, // Shift held: a button still moves
        {editor->MainTabs, {300, 250}, {0, 59, 517, 250}},  // the main area takes the height only
        {editor->MainTabs, {300, 3}, tabsStart},            // not down to 3 pixels
        {editor->Bevel1, {150, 90}, {10, 10, 150, 90}},
        {editor->Bevel1, {2, 90}, {10, 10, 200, 90}},
    };
    for (const Case& c : cases) {
        button->setGeometry(buttonStart);
        editor->MainTabs->setGeometry(tabsStart);
        editor->Bevel1->setGeometry(bevelStart);
        const QRect before = c.control->geometry();
        // The press alone selects the control. Shift is sent only with the move and the release,
        // which decide between moving and sizing.
        mouse(c.control, QEvent::MouseButtonPress, {10, 10}, {1010, 1010}, Qt::LeftButton);
        EXPECT_EQ(editor->SelectedControl(), c.control);
        // The same 1000,1000 offset as the press keeps local and global positions consistent.
        const QPoint global = c.to + QPoint(1000, 1000);
        mouse(c.control, QEvent::MouseMove, c.to, global, Qt::LeftButton, Qt::ShiftModifier);
        mouse(c.control, QEvent::MouseButtonRelease, c.to, global, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(c.control->geometry(), c.expected)
            << c.control->objectName().toStdString() << " from " << before.width() << "x" << before.height();
    }

    // Without Shift the main area moves by the cursor's way, step by step.
    editor->MainTabs->setGeometry(tabsStart);
    // Trace: the local position ends at 20,20, but the global position moves from 1010,1010 to
    // 1025,1022, a change of 15,12. The expected rectangle shows that the drag follows the global
    // position across both moves.
    mouse(editor->MainTabs, QEvent::MouseButtonPress, {10, 10}, {1010, 1010}, Qt::LeftButton);
    mouse(editor->MainTabs, QEvent::MouseMove, {15, 12}, {1015, 1012}, Qt::LeftButton);
    mouse(editor->MainTabs, QEvent::MouseMove, {20, 20}, {1025, 1022}, Qt::LeftButton);
    mouse(editor->MainTabs, QEvent::MouseButtonRelease, {20, 20}, {1025, 1022}, Qt::LeftButton);
    EXPECT_EQ(editor->MainTabs->geometry(), tabsStart.translated(15, 12));
    // A move with no press before it must not drag, since the release has already ended the drag.
    mouse(editor->MainTabs, QEvent::MouseMove, {90, 90}, {1090, 1090}, Qt::LeftButton);
    EXPECT_EQ(editor->MainTabs->geometry(), tabsStart.translated(15, 12)) << "no drag after the release";
}

TEST_F(ThemeEditorTest, ButtonPicturesLoadWholeOrNotAtAll) {
    // Index into ThemeEditorButtons; its four pictures are consecutive WorkButtons items starting
    // at First.
    const int alist = 2; // Normal, Hover, Selected, Down
    const ThemeEditorButton& def = ThemeEditorButtons[alist];
    // A copy of the pictures to compare against after the cancelled load.
    const auto before = editor->WorkButtons;
    const QImage previewBefore = editor->Previews[alist]->PictureNormal().toImage();
    const QRgb colours[] = {qRgba(10, 0, 0, 255), qRgba(20, 0, 0, 255), qRgba(30, 0, 0, 255),
                            qRgba(40, 0, 0, 255)};
    QStringList files;
    // Four 4x4 files, each of a different colour, so that each picture can be told apart by its
    // pixel at 0,0.
    for (int k = 0; k < 4; ++k)
        files << pngFile(QString("p%1.png").arg(k), {4, 4}, colours[k]);

    // Two files are chosen, then the third dialog is cancelled.
    dialogs.answer(Dialogs::IdOk, files[0]);
    dialogs.answer(Dialogs::IdOk, files[1]);
    dialogs.answer(Dialogs::IdCancel);
    editor->LoadButtonPictures(alist);
    // The fourth dialog is never shown after the cancel.
    EXPECT_EQ(dialogs.count(), 3);
    // None of the four pictures changed, so the two files already chosen were discarded.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(editor->WorkButtons[size_t(def.First + k)], before[size_t(def.First + k)]) << k;
    EXPECT_EQ(editor->Previews[alist]->PictureNormal().toImage(), previewBefore);

    for (int k = 0; k < 4; ++k)
        dialogs.answer(Dialogs::IdOk, files[k]);
    editor->LoadButtonPictures(alist);
    // Asked in the order Normal, Hover, Selected, Down, which is also the order of the items.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(editor->WorkButtons[size_t(def.First + k)].pixel(0, 0), colours[k]) << k;
    // The design button shows the new Selected and Down pictures, and the preview shows the new
    // Normal one.
    EXPECT_EQ(editor->DesignButtons[alist]->PictureSelected().toImage().pixel(0, 0), colours[2]);
    EXPECT_EQ(editor->DesignButtons[alist]->PictureDown().toImage().pixel(0, 0), colours[3]);
    EXPECT_EQ(editor->Previews[alist]->PictureNormal().toImage().pixel(0, 0), colours[0]);
}

TEST_F(ThemeEditorTest, LargePicturesAndTheirSizeRules) {
    // One row taller than the 800x500 the settings picture must be.
    const QString odd = pngFile("settings501.png", {800, 501}, qRgba(1, 2, 3, 255));
    dialogs.answer(Dialogs::IdOk, odd);
    editor->LoadSettingsPicture1Click();
    // The wrong-sized picture is still loaded and shown, but it is not ticked for inclusion, and
    // the size error is reported.
    EXPECT_EQ(editor->WorkPictures[1].size(), QSize(800, 501)) << "loaded and shown";
    EXPECT_EQ(editor->SettingsPicture->pixmap().size(), QSize(800, 501));
    EXPECT_FALSE(editor->IncludeSettingsPicture->isChecked());
    EXPECT_TRUE(dialogs.texts().contains("Error: Settings Picture must be 800x500"));

    // At exactly 800x500 the picture is accepted and its checkbox ticked.
    dialogs.answer(Dialogs::IdOk, pngFile("settings.png", {800, 500}, qRgba(1, 2, 3, 255)));
    editor->LoadSettingsPicture1Click();
    EXPECT_TRUE(editor->IncludeSettingsPicture->isChecked());

    // One pixel short of the 222 height the tray picture needs.
    dialogs.answer(Dialogs::IdOk, pngFile("tray.png", {40, 221}, qRgba(1, 2, 3, 255)));
    editor->LoadMenuPicture1Click();
    EXPECT_FALSE(editor->IncludeTrayPicture->isChecked());
    EXPECT_TRUE(dialogs.texts().contains("Error: Height must be 222"));

    // After this radio button, the main picture loader only shows a message.
    editor->RadioButton1->click(); // type 0: no main picture
    const int asked = dialogs.count();
    editor->LoadMainPicture1Click();
    // Exactly one more dialog, the message, proves that no file dialog was opened.
    EXPECT_EQ(dialogs.count(), asked + 1) << "no open dialog";
    EXPECT_EQ(dialogs.asked().last().text, "No main picture supported for theme type 1");
    EXPECT_TRUE(editor->WorkPictures[0].isNull());
    EXPECT_FALSE(editor->IncludeMainPicture->isChecked());
}

namespace {

// Puts a full set of distinctive values into the editor.
void fillEditor(TSorvThemes* e, int type, const QStringList& sounds) {
    (type == 0 ? e->RadioButton1 : type == 1 ? e->RadioButton2 : e->RadioButton3)->click();
    // "Dawn" is the theme name the later tests build and load.
    e->Edit1->setText("Dawn");
    e->Edit2->setText("7");
    e->Edit3->setText("warm colours");
    e->ForceTransparentPanels->setChecked(true);
    e->TrackBar3->setValue(201);
    e->DisableGlow->setChecked(true);
    e->SetAlphaColor(0x001E0A1E);
    const auto controls = e->BoundsControls();
    // Each control gets a different rectangle (x = 3i, y = 2i+5, size 30+i by 20+i), so a mix-up
    // between controls shows after a round trip.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setGeometry(int(i) * 3, int(i) * 2 + 5, 30 + int(i), 20 + int(i));
    // Fixed values that the tests check directly; the corner's right and bottom edges, 660 and
    // 540, become cwidth and cheight.
    e->MainTabs->setGeometry(12, 60, 530, 470);
    e->brightcorner->setGeometry(600, 500, 60, 40);
    const auto labels = e->FontLabels();
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setGeometry(int(i) * 9, 500 + int(i), 111 + int(i), 17);
        // A face that is not installed is kept as typed; a negative colour is a system colour.
        e->SetLabelFont(int(i), ThemeFont{QStringLiteral("Nowhere Sans %1").arg(i), 9 + int(i),
                                          i == 1 ? -16777208 : 0x00123456, quint8(i)});
    }
    // Every button picture gets its own one-pixel colour, so the whole set can be compared after
    // building and loading again.
    for (size_t i = 0; i < e->WorkButtons.size(); ++i)
        e->WorkButtons[i] = onePixel(qRgba(int(i) + 1, 2 * int(i), 255 - int(i), 200));
    // Index 1 is the settings picture at the required 800x500, and index 3 the tray picture at the
    // required height of 222.
    e->WorkPictures = {filled(30, 20, qRgba(9, 9, 9, 255)), filled(800, 500, qRgba(8, 8, 8, 255)),
                       filled(50, 40, qRgba(7, 7, 7, 128)), filled(40, 222, qRgba(6, 6, 6, 255))};
    for (QCheckBox* c :
         {e->IncludeMainPicture, e->IncludeSettingsPicture, e->IncludeSchedulePicture, e->IncludeTrayPicture})
        c->setChecked(true);
    // Nine sound rows; rows with no matching entry in `sounds` are emptied, so an earlier fill
    // does not leak into this one.
    for (int i = 0; i < 9; ++i)
        e->Sound[size_t(i)]->setText(i < sounds.size() ? sounds[i] : QString());
}

} // namespace

TEST_F(ThemeEditorTest, BuildLoadBuildKeepsEverything) {
    // The empty middle entry leaves the second sound row blank.
    const QStringList sounds = {dir.write("login.mp3", "ID3 login"), QString(),
                                dir.write("error.mp3", "ID3 error")};
    fillEditor(editor, 0, sounds);
    editor->Button2Click();
    // On failure, the dialog texts show why the file was not built.
    ASSERT_TRUE(QFileInfo::exists(themeFile("Dawn"))) << dialogs.texts().toStdString();
    EXPECT_TRUE(editor->Button2->isEnabled());
    const QByteArray first = TestUtil::readAll(themeFile("Dawn"));

    ThemeContainer theme;
    ASSERT_EQ(theme.read(first), ThemeReadError::None);
    EXPECT_EQ(theme.text("themedata", "themeauthor"), "author");
    EXPECT_EQ(theme.text("themesettings", "custommainpic"), "True");
    EXPECT_FALSE(theme.item("MainPicture")) << "type 0 stores no main picture";
    // 660 = 600 + 60 and 540 = 500 + 40: the right and bottom edges of the corner control set in
    // fillEditor.
    EXPECT_EQ(theme.text("themedata2", "cwidth"), "660");
    EXPECT_EQ(theme.text("themedata2", "cheight"), "540");
    EXPECT_EQ(theme.text("themedata2", "StatusLabelFont"), "1193046,11,Nowhere Sans 2,#fsItalic");
    EXPECT_EQ(theme.text("themesettings", "AlphaColor"), QString::number(0x001E0A1E));
    // The item holds the raw bytes of error.mp3.
    EXPECT_EQ(*theme.item("SoundError"), "ID3 error");
    // No item is written for an empty sound row.
    EXPECT_FALSE(theme.item("SoundTorrent"));

    // A second editor loads the theme and builds it again: the same file, byte for byte.
    auto* second = new TSorvThemes;
    // RefreshThemes lists the Themes folder, which holds only Dawn.
    second->RefreshThemes();
    ASSERT_EQ(second->ThemesList->count(), 1);
    second->ThemesList->setCurrentRow(0);
    ASSERT_TRUE(second->Button3Click()) << dialogs.texts().toStdString();
    EXPECT_EQ(second->Edit1->text(), "Dawn");
    EXPECT_FALSE(second->brightcorner->isHidden());
    EXPECT_EQ(second->LabelFont(0).Name, "Nowhere Sans 0");
    // The negative colour survives the load unchanged.
    EXPECT_EQ(second->LabelFont(1).Color, -16777208);
    // The loaded sounds sit in a private folder of the editor's own.
    const QFileInfo sound(second->Sound[0]->text());
    ASSERT_TRUE(sound.isFile());
    // 0x0FFF keeps the User, Group and Other bits of QFileDevice::Permissions and drops the Owner
    // bits, so this compares against user-only read, write and execute.
    EXPECT_EQ(QFileInfo(sound.absolutePath()).permissions() & 0x0FFF,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)
        << "nobody else can read or replace them";
    // The sounds must sit in a folder of their own, not directly in the shared temporary folder.
    EXPECT_NE(QDir(sound.absolutePath()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    const QString soundFolder = sound.absolutePath();

    // The first file is removed so that the comparison reads a file freshly written by the second
    // editor.
    QFile::remove(themeFile("Dawn"));
    second->Button2Click();
    EXPECT_EQ(TestUtil::readAll(themeFile("Dawn")), first);
    second->close();
    delete second;
    // Deleting the editor removes its private sound folder.
    EXPECT_FALSE(QFileInfo::exists(soundFolder)) << "the loaded sounds go with the window";
}

TEST_F(ThemeEditorTest, CornerIsReadBackOnlyForType0) {
    // Type 2, for which the corner is neither shown nor read back.
    fillEditor(editor, 2, {});
    editor->Button2Click();
    ASSERT_TRUE(QFileInfo::exists(themeFile("Dawn")));

    TSorvThemes second;
    // The default corner geometry, taken before the load, against which the unchanged corner is
    // compared.
    const QRect corner = second.brightcorner->geometry();
    ASSERT_TRUE(second.LoadDesignTheme("Dawn"));
    EXPECT_TRUE(second.RadioButton3->isChecked());
    EXPECT_TRUE(second.brightcorner->isHidden());
    EXPECT_EQ(second.brightcorner->geometry(), corner) << "the file's cwidth and cheight are not read";
    // The other design values still come back from a type 2 theme.
    EXPECT_EQ(second.MainTabs->geometry(), QRect(12, 60, 530, 470));
    EXPECT_EQ(second.TrackBar3->value(), 201);
    EXPECT_EQ(second.AlphaColor(), 0x001E0A1E);
}

TEST_F(ThemeEditorTest, TheCornerIsDesignedByMouseAndKeysAndSetsTheWindowSize) {
    fillEditor(editor, 0, {});
    QWidget* corner = editor->brightcorner;
    ASSERT_FALSE(corner->isHidden());
    ASSERT_EQ(corner->geometry(), QRect(600, 500, 60, 40));
    // Pressing the corner selects it like any other design control.
    mouse(corner, QEvent::MouseButtonPress, {10, 10}, {1010, 1010}, Qt::LeftButton);
    EXPECT_EQ(editor->SelectedControl(), corner);
    mouse(corner, QEvent::MouseMove, {40, 30}, {1040, 1030}, Qt::LeftButton);
    mouse(corner, QEvent::MouseButtonRelease, {40, 30}, {1040, 1030}, Qt::LeftButton);
    // Trace: the global position moves from 1010,1010 to 1040,1030, so the corner moves by 30,20
    // from 600,500 to 630,520.
    EXPECT_EQ(corner->geometry(), QRect(630, 520, 60, 40));
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    // Right moves x to 631; Shift+Down raises the height to 41.
    EXPECT_EQ(corner->geometry(), QRect(631, 520, 60, 41));
    EXPECT_EQ(editor->LeftLabel->text(), "Left: 631");

    editor->Button2Click();
    ThemeContainer theme;
    ASSERT_EQ(theme.read(TestUtil::readAll(themeFile("Dawn"))), ThemeReadError::None);
    // 691 = 631 + 60 and 561 = 520 + 41: the corner's right and bottom edges after the mouse and
    // key changes.
    EXPECT_EQ(theme.text("themedata2", "cwidth"), "691");
    EXPECT_EQ(theme.text("themedata2", "cheight"), "561");
}

TEST_F(ThemeEditorTest, ALargeMainPictureNeverMakesTheEditorLargerThanTheScreen) {
    // A theme with a main picture larger than the screen, built by a first editor.
    fillEditor(editor, 1, {});
    // Larger than the 1366x768 screen used for the framed runs, and wider than many desktop
    // screens.
    editor->WorkPictures[0] = filled(1400, 900, qRgba(9, 9, 9, 255));
    editor->Button2Click();
    ASSERT_TRUE(QFileInfo::exists(themeFile("Dawn")));
    const QString picture = pngFile("main.png", {1400, 900}, qRgba(1, 2, 3, 255));

    const struct {
        const char* road;
        std::function<bool(TSorvThemes*)> load;
    } roads[] = {
        {"Load Main Picture",
         [&](TSorvThemes* e) {
             // Captures dialogs and picture by reference; both outlive the loop that calls this.
             dialogs.answer(Dialogs::IdOk, picture);
             e->LoadMainPicture1Click();
             return e->IncludeMainPicture->isChecked();
         }},
        {"Load Theme",
         [](TSorvThemes* e) {
             e->RefreshThemes();
             e->ThemesList->setCurrentRow(0);
             return e->Button3Click();
         }},
    };
    for (const auto& r : roads) {
        auto* e = new TSorvThemes;
        e->show();
        // Both roads must keep the full-size picture and still fit the window, frame included,
        // inside the screen's available area.
        ASSERT_TRUE(r.load(e)) << r.road;
        EXPECT_EQ(e->WorkPictures[0].size(), QSize(1400, 900)) << r.road;
        const QRect area = ScreenFit::availableArea(e);
        const QMargins frame = ScreenFit::frameMargins(e);
        EXPECT_LE(e->width() + frame.left() + frame.right(), area.width()) << r.road;
        EXPECT_LE(e->height() + frame.top() + frame.bottom(), area.height()) << r.road;
        delete e;
    }
}

TEST_F(ThemeEditorTest, ThemeWithoutSoundsClearsTheSoundRows) {
    // Dawn is built with a sound in row 0.
    fillEditor(editor, 1, {dir.write("login.mp3", "ID3 login")});
    editor->Button2Click();
    fillEditor(editor, 1, {});
    // Set after fillEditor, because fillEditor always sets the name to "Dawn".
    editor->Edit1->setText("Quiet");
    editor->Button2Click();
    ASSERT_TRUE(QFileInfo::exists(themeFile("Dawn")) && QFileInfo::exists(themeFile("Quiet")));

    TSorvThemes second;
    ASSERT_TRUE(second.LoadDesignTheme("Dawn"));
    EXPECT_FALSE(second.Sound[0]->text().isEmpty());
    // Quiet is loaded into the same editor right after Dawn, so any row it left filled would still
    // hold Dawn's sound.
    ASSERT_TRUE(second.LoadDesignTheme("Quiet"));
    for (QLineEdit* row : second.Sound)
        EXPECT_TRUE(row->text().isEmpty()) << row->objectName().toStdString();
    second.Edit1->setText("Quiet");
    // Rebuilding Quiet must not write the sound left over from Dawn.
    second.Button2Click();
    ThemeContainer rebuilt;
    ASSERT_EQ(rebuilt.readFile(themeFile("Quiet")), ThemeReadError::None);
    EXPECT_FALSE(rebuilt.item("SoundLogin")) << "the other theme's sound is not taken over";
}

TEST_F(ThemeEditorTest, SkipLoadButtonsKeepsTheEditorsPictures) {
    fillEditor(editor, 1, {});
    editor->Button2Click();
    TSorvThemes second;
    // A copy of the second editor's own pictures, taken before the load.
    const auto own = second.WorkButtons;
    // With SkipLoadButtons checked, loading must leave the button pictures as they are.
    second.SkipLoadButtons->setChecked(true);
    ASSERT_TRUE(second.LoadDesignTheme("Dawn"));
    EXPECT_EQ(second.WorkButtons, own);
}

TEST_F(ThemeEditorTest, BuildRefusesBadNamesAndIsEnabledAgainAfterAFailure) {
    fillEditor(editor, 1, {});
    // An empty name, a space and two path names; each must be refused without writing any file.
    for (const char* name : {"", "Dawn Sky", "../Dawn", "sub/Dawn"}) {
        editor->Edit1->setText(name);
        editor->Button2Click();
        // Build is enabled again after each refusal.
        EXPECT_TRUE(editor->Button2->isEnabled()) << name;
    }
    EXPECT_TRUE(QDir(ThemesFolder).entryList(QDir::Files).isEmpty());
    // "../Dawn" must not produce a file one folder up, in the data root.
    EXPECT_FALSE(QFileInfo::exists(DataRoot + "Dawn.sorv2theme"));
    EXPECT_TRUE(dialogs.texts().contains(ThemeNameForbiddenText));

    // The themes folder cannot hold files: the error is told and Build is enabled again, so that
    // the same design is built once the cause is mended.
    const QString themes = ThemesFolder;
    // dir.write creates a regular file, so the themes path names a file, and nothing can be
    // created inside it.
    ThemesFolder = dir.write("notafolder", "x") + "/";
    editor->Edit1->setText("Dawn");
    const int asked = dialogs.count();
    editor->Button2Click();
    // The failure is reported in exactly one dialog.
    EXPECT_EQ(dialogs.count(), asked + 1);
    ASSERT_TRUE(editor->Button2->isEnabled());
    ThemesFolder = themes;
    // Clicking the button itself runs the same build through its signal. The unchanged dialog
    // count shows it succeeded without another message.
    editor->Button2->click();
    EXPECT_EQ(dialogs.count(), asked + 1);
    EXPECT_TRUE(QFileInfo(themes + "Dawn.sorv2theme").isFile());
}

TEST_F(ThemeEditorTest, DamagedFilesLoadNothing) {
    const QByteArray header = "// #Sorvane 2 Theme File#\r\n <themeversion>9</themeversion>\r\n";
    // The same content without the header line that a theme file must start with.
    const QByteArray noHeader = "<themedata>\r\n <themeversion>9</themeversion>\r\n</themedata>\r\n";
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"empty", {}},
        {"three bytes", "\x05\x00\x00"},
        {"length past the end", container(5000, header, {})},
        {"negative length", container(-4, header, {})},
        {"first line is not the header", container(qint32(noHeader.size()), noHeader, {})},
    };
    // A marker value that any partial load would overwrite.
    editor->Edit2->setText("unchanged");
    for (const Case& c : cases) {
        // Each case overwrites the same Broken.sorv2theme file.
        dir.write("Themes/Broken.sorv2theme", c.file);
        const int asked = dialogs.count();
        EXPECT_FALSE(editor->LoadDesignTheme("Broken")) << c.what;
        EXPECT_EQ(dialogs.count(), asked + 1) << c.what;
        // Every kind of damage ends in the same single "Theme Loading Failed" message, and nothing
        // is loaded.
        EXPECT_EQ(dialogs.asked().last().text, "Theme Loading Failed") << c.what;
        EXPECT_EQ(editor->Edit2->text(), "unchanged") << c.what;
    }
    // A name that leads out of the folder and back in is refused, even though it names the same
    // file.
    EXPECT_FALSE(editor->LoadDesignTheme("../Themes/Broken"));
}

TEST_F(ThemeEditorTest, BatchRebuildAsksOnceAndRebuildsEveryTheme) {
    for (const char* name : {"Alpha", "Beta"}) {
        // Theme files written directly by BuildThemeFile rather than by an editor, so that
        // rebuilding them shows in the author field.
        ThemeDesign d = design(1);
        d.FileName = name;
        dir.write(QString("Themes/%1.sorv2theme").arg(name), BuildThemeFile(d));
    }
    editor->RefreshThemes();
    ASSERT_EQ(editor->ThemesList->count(), 2);
    // A single Yes answer is queued; a second question would find no answer.
    dialogs.answer(Dialogs::IdYes);
    editor->Button12Click();
    // The single question, answered once, covers every theme in the list.
    EXPECT_EQ(dialogs.count(), 1) << dialogs.texts().toStdString();
    for (const char* name : {"Alpha", "Beta"}) {
        ThemeContainer t;
        ASSERT_EQ(t.readFile(themeFile(name)), ThemeReadError::None);
        EXPECT_EQ(t.text("themedata", "themefilename"), name);
        EXPECT_EQ(t.text("themedata", "makerversion"), "29016");
        // themeauthor now holds the editor's author, which shows the file was written again by
        // this editor.
        EXPECT_EQ(t.text("themedata", "themeauthor"), "author") << "rebuilt by this editor";
    }
    // The batch button is enabled again once the rebuild finishes.
    EXPECT_TRUE(editor->Button12->isEnabled());
}
