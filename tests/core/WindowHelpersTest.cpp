// Window helpers: the layered window's fade, the always-on-top components and the five-picture
// image button, captions with and without access keys.
#include <QBuffer>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QTreeWidget>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/ImgButton.h"
#include "core/LayeredWindow.h"
#include "core/TopMost.h"
#include "core/TopWnd.h"
#include "core/WholeText.h"
#include "core/WindowKeys.h"
#include "platform/Compositor.h"
#include "support/TestUtil.h"

namespace {

QList<int> fade(TLayeredWindow& w, int from, int to) {
    w.Update(quint8(from));
    QList<int> shown;
    auto c = QObject::connect(&w, &TLayeredWindow::alphaShown, [&](int a) { shown << a; });
    w.FadeTo(quint8(to));
    EXPECT_TRUE(w.fadeBusy || from == to);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !w.fadeBusy; }, 3000));
    QObject::disconnect(c);
    return shown;
}

} // namespace

TEST(LayeredWindow, FadeStepsTwentySixUpdatesEachWay) {
    QWidget form;
    TLayeredWindow w(&form);
    const QList<int> up = fade(w, 0, 255);
    const QList<int> expectedUp = {0,   10,  20,  31,  41,  51,  61,  71,  82,  92,  102, 112, 122,
                                   133, 143, 153, 163, 173, 184, 194, 204, 214, 224, 235, 245, 255};
    EXPECT_EQ(up, expectedUp);
    // The fade shows its steps but leaves the recorded alphas alone.
    EXPECT_EQ(w.fCurAlpha, 0);

    const QList<int> down = fade(w, 255, 0);
    ASSERT_EQ(down.size(), 26);
    EXPECT_EQ(down.first(), 255);
    EXPECT_EQ(down.last(), 0);
    EXPECT_EQ(w.fCurAlpha, 255);
    EXPECT_EQ(w.fOldAlpha, 0);
}

TEST(LayeredWindow, FadeToTheCurrentAlphaShowsNothingAndEndsAtOnce) {
    QWidget form;
    TLayeredWindow w(&form);
    EXPECT_TRUE(fade(w, 120, 120).isEmpty());
    EXPECT_FALSE(w.fadeBusy);
    EXPECT_EQ(FadeLayeredWindow, &w);
}

TEST(LayeredWindow, DestroyedObjectIsNoLongerTheFadeTarget) {
    QWidget form;
    {
        TLayeredWindow w(&form);
        w.FadeTo(30);
        EXPECT_TRUE(w.fadeBusy);
    }
    EXPECT_EQ(FadeLayeredWindow, nullptr);
    TestUtil::pumpEvents(60); // no fade step may touch the freed object
}

TEST(LayeredWindow, PngKeepsItsAlphaAndGarbageIsRefused) {
    QImage src(4, 2, QImage::Format_ARGB32);
    src.fill(Qt::transparent);
    src.setPixelColor(1, 1, QColor(255, 0, 0, 128));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    src.save(&out, "PNG");

    QBuffer in(&png);
    in.open(QIODevice::ReadOnly);
    QImage bmp;
    TLayeredWindow::LoadPNGintoBitmap32St(bmp, in);
    EXPECT_EQ(bmp.size(), QSize(4, 2));
    EXPECT_EQ(qAlpha(bmp.pixel(0, 0)), 0);
    EXPECT_EQ(bmp.pixelColor(1, 1).alpha(), 128);

    QByteArray junk("not a picture");
    QBuffer bad(&junk);
    bad.open(QIODevice::ReadOnly);
    EXPECT_THROW(TLayeredWindow::LoadPNGintoBitmap32St(bmp, bad), std::runtime_error);
}

TEST(LayeredWindow, UpdateSizesTheFormToThePictureAndMasksWithoutCompositor) {
    Compositor::setOverride(0);
    QWidget form(nullptr, Qt::FramelessWindowHint);
    TLayeredWindow w(&form);
    w.fBitmap = QImage(10, 6, QImage::Format_ARGB32_Premultiplied);
    w.fBitmap.fill(Qt::transparent);
    QPainter(&w.fBitmap).fillRect(0, 0, 5, 6, Qt::blue);
    w.Update(200);
    EXPECT_EQ(form.size(), QSize(10, 6));
    EXPECT_NEAR(form.windowOpacity(), 200 / 255.0, 0.01);
    EXPECT_TRUE(form.mask().contains(QPoint(2, 2)));
    EXPECT_FALSE(form.mask().contains(QPoint(8, 2)));
    w.SetOnTop(true);
    w.SetClickThrough(true);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowTransparentForInput);
    Compositor::setOverride(-1);
}

TEST(TopMostWindow, SettingTheSameValueTwiceNotifiesOnce) {
    QWidget form;
    form.show();
    TTopMostWindow top(&form);
    QStringList calls;
    top.OnBeforeChange = [&](QObject* s) { calls << QString("before:%1").arg(static_cast<TTopMostWindow*>(s)->AlwaysOnTop()); };
    top.OnAfterChange = [&](QObject* s) { calls << QString("after:%1").arg(static_cast<TTopMostWindow*>(s)->AlwaysOnTop()); };
    top.SetAlwaysOnTop(true);
    top.SetAlwaysOnTop(true);
    EXPECT_EQ(calls, QStringList({"before:0", "after:1"}));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible()); // changing the flag must not leave the window hidden
    top.SetAlwaysOnTop(false);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(calls.size(), 4);
}

TEST(TopMost, AppliesAtCreation) {
    QWidget form;
    TTopMost top(&form);
    EXPECT_TRUE(top.TopMost());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    top.SetTopMost(false);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

namespace {

QPixmap solid(Qt::GlobalColor c) {
    QPixmap p(8, 8);
    p.fill(c);
    return p;
}

// Which of the five pictures the button shows, by colour.
QString shown(const TNImgButton& b) {
    const QColor c = b.pixmap().toImage().pixelColor(0, 0);
    if (c == QColor(Qt::white)) return "normal";
    if (c == QColor(Qt::yellow)) return "hover";
    if (c == QColor(Qt::red)) return "down";
    if (c == QColor(Qt::gray)) return "disabled";
    if (c == QColor(Qt::green)) return "selected";
    return "none";
}

void act(TNImgButton& b, char a) {
    switch (a) {
    case 'E': {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&b, &e);
        break;
    }
    case 'L': {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&b, &e);
        break;
    }
    case 'D': QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(2, 2)); break;
    case 'U': QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(2, 2)); break;
    case 'S': b.SetIsDown(true); break;
    case 's': b.SetIsDown(false); break;
    case 'X': b.setEnabled(false); break;
    case 'O': b.setEnabled(true); break;
    case 'H': b.SetPictureHover(solid(Qt::cyan)); break;
    }
}

} // namespace

TEST(ImgButton, PictureFollowsMouseAndStateTable) {
    // Actions: E enter, L leave, D press, U release, S/s IsDown on/off, X disable, O enable,
    // H assign a new hover picture.
    const struct {
        const char* actions;
        const char* picture;
        ButtonStatus status;
    } cases[] = {
        {"", "normal", sNormal},
        {"E", "hover", sHover},
        {"ED", "down", sDown},
        {"EDU", "hover", sHover},
        {"EDUL", "normal", sNormal},
        {"S", "selected", sNormal},
        {"SEL", "selected", sNormal},     // a selected tab comes back selected after hover
        {"SXO", "normal", sNormal},       // enabling shows the normal picture whatever IsDown says
        {"X", "disabled", sNormal},
        {"XE", "disabled", sNormal},      // a disabled button ignores the mouse
        {"XD", "disabled", sNormal},
        {"EH", "hover", sHover},          // a new hover picture waits for the next enter or release
        {"ES", "selected", sHover},       // IsDown keeps the hover state
    };
    for (const auto& c : cases) {
        TNImgButton b;
        b.SetPictureNormal(solid(Qt::white));
        b.SetPictureHover(solid(Qt::yellow));
        b.SetPictureDown(solid(Qt::red));
        b.SetPictureDisabled(solid(Qt::gray));
        b.SetPictureSelected(solid(Qt::green));
        for (const char* a = c.actions; *a; ++a) act(b, *a);
        EXPECT_EQ(shown(b), c.picture) << c.actions;
        EXPECT_EQ(b.BStatus, c.status) << c.actions;
    }
}

TEST(ImgButton, EventsAndClick) {
    TNImgButton b;
    b.SetPictureNormal(solid(Qt::white));
    EXPECT_EQ(b.size(), QSize(8, 8));
    int enters = 0, leaves = 0, clicks = 0;
    QObject::connect(&b, &TNImgButton::OnMouseEnter, [&] { ++enters; });
    QObject::connect(&b, &TNImgButton::OnMouseLeave, [&] { ++leaves; });
    QObject::connect(&b, &TNImgButton::clicked, [&] { ++clicks; });
    act(b, 'E');
    act(b, 'D');
    act(b, 'U');
    act(b, 'L');
    QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(2, 2));
    b.setEnabled(false);
    act(b, 'E');
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(clicks, 1);
}

// A label placed by hand grows over the free room on its line to show its text whole; where a
// control or the parent's edge ends the room, the text is cut and the whole text is the tool tip.
TEST(WholeText, ALabelGrowsToItsRoomThenCutsWithTheWholeTextAsToolTip) {
    QWidget parent;
    parent.resize(600, 100);
    QLabel label(&parent);
    label.setGeometry(10, 10, 80, 20);
    label.setToolTip("own tip");
    QLabel right(&parent);
    right.setGeometry(300, 5, 50, 30); // on the same line
    QLabel below(&parent);
    below.setGeometry(20, 60, 50, 20); // not on the line
    parent.show();

    const QString shortText = "Idle";
    SetWholeOrElidedText(&label, shortText);
    EXPECT_EQ(label.text(), shortText);
    EXPECT_EQ(label.width(), 80) << "the label keeps its own width";
    EXPECT_EQ(label.toolTip(), "own tip");

    const QString mid = "Network Error: HTTP 401 Unauthorized";
    SetWholeOrElidedText(&label, mid);
    EXPECT_EQ(label.text(), mid);
    EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(mid));
    EXPECT_LE(label.geometry().right(), 296);

    const QString longText = mid + " from 127.0.0.1:1 while the anime list was read, and more besides";
    SetWholeOrElidedText(&label, longText);
    EXPECT_EQ(label.geometry().right(), 296);
    EXPECT_NE(label.text(), longText);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_EQ(label.toolTip(), longText);
    EXPECT_EQ(WholeTextOf(&label), longText);

    right.hide(); // the room reaches the parent's edge
    SetWholeOrElidedText(&label, longText);
    EXPECT_GT(label.geometry().right(), 296);
    EXPECT_LE(label.geometry().right(), 596);

    SetWholeOrElidedText(&label, shortText);
    EXPECT_EQ(label.width(), 80);
    EXPECT_EQ(label.text(), shortText);
    EXPECT_EQ(label.toolTip(), "own tip");
}

// A cell its column cuts shows its whole text as a tool tip; a cell that fits shows none.
TEST(WholeText, ACutCellShowsItsWholeTextAsToolTip) {
    QTreeWidget view;
    view.setColumnCount(2);
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 400);
    const QString name = "A rather long title of a show that does not fit";
    auto* item = new QTreeWidgetItem(&view, {name, "fits"});
    view.resize(500, 200);
    view.show();
    const auto tipAt = [&](int column) {
        QToolTip::hideText();
        const QRect cell = view.visualItemRect(item);
        const QPoint at(view.header()->sectionViewportPosition(column) + 5, cell.center().y());
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), "") << "a plain view shows no tip";
    ShowCutCellsWhole(&view);
    EXPECT_EQ(tipAt(0), name);
    EXPECT_NE(tipAt(1), "fits") << "a cell that fits has no tip";
}

// A plain text keeps every "&" it has on a control that reads access keys; a key goes where a word
// starts with its letter, else to the letter's first place; what a caption shows has no markers.
TEST(Captions, PlainTextsAndAccessKeysOnControlsThatReadThem) {
    const struct {
        const char* text;
        char key; // 0: none
        const char* caption;
    } cases[] = {
        {"PlayNext & Folders", 0, "PlayNext && Folders"},
        {"Links & Folders", 'f', "Links && &Folders"},
        {"Client id", 'i', "Client &id"},
        {"Cancel", 'C', "&Cancel"},
        {"Tom&Jerry", 'e', "Tom&&J&erry"},
        {"Sounds", 'x', "Sounds"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString caption = c.key ? CaptionWithKey(QString::fromUtf8(c.text), QLatin1Char(c.key))
                                      : LiteralCaption(QString::fromUtf8(c.text));
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(CaptionShownText(caption), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(CaptionShownText("PlayNext &&\nFolders"), "PlayNext &\nFolders");
    EXPECT_EQ(CaptionShownText("&Sign in"), "Sign in");
}
