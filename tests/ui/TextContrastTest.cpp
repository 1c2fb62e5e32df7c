// The measure of a text's contrast the window tests use, on a window made for it: each kind of
// text it reads (a label, a check box's caption, a button's, a group's title, a tab's caption, a
// column header, a list's rows) drawn readable and drawn faint on its ground.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "support/TextContrast.h"

namespace {

struct Case {
    const char* kind;
    // Makes the widget inside `parent`, its texts in `colour`.
    std::function<QWidget*(QWidget* parent, const QColor& colour)> make;
};

QPalette textIn(QPalette p, const QColor& colour) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, colour);
    return p;
}

const Case kCases[] = {
    {"label", [](QWidget* parent, const QColor& c) {
         auto* l = new QLabel(QStringLiteral("Episodes watched"), parent);
         l->setPalette(textIn(l->palette(), c));
         return l;
     }},
    {"check box", [](QWidget* parent, const QColor& c) {
         auto* b = new QCheckBox(QStringLiteral("Start minimised"), parent);
         b->setPalette(textIn(b->palette(), c));
         return b;
     }},
    {"push button", [](QWidget* parent, const QColor& c) {
         auto* b = new QPushButton(QStringLiteral("Open Folder"), parent);
         b->setPalette(textIn(b->palette(), c));
         return b;
     }},
    {"group title", [](QWidget* parent, const QColor& c) {
         auto* g = new QGroupBox(QStringLiteral("Notifications"), parent);
         g->setMinimumHeight(40);
         g->setPalette(textIn(g->palette(), c));
         return g;
     }},
    {"tab caption", [](QWidget* parent, const QColor& c) {
         auto* t = new QTabBar(parent);
         t->addTab(QStringLiteral("Watching"));
         t->setTabTextColor(0, c);
         return t;
     }},
    {"column header and rows", [](QWidget* parent, const QColor& c) {
         auto* t = new QTreeWidget(parent);
         t->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Season")});
         t->setPalette(textIn(t->palette(), c));
         t->header()->setPalette(textIn(t->header()->palette(), c));
         for (const char* name : {"Alpha Saga", "India Ink"})
             new QTreeWidgetItem(t, {QString::fromLatin1(name), QStringLiteral("2020 Spring")});
         return t;
     }},
    {"list rows", [](QWidget* parent, const QColor& c) {
         auto* l = new QListWidget(parent);
         l->addItems({QStringLiteral("Alpha Saga"), QStringLiteral("India Ink")});
         l->setPalette(textIn(l->palette(), c));
         return l;
     }},
};

// The lowest contrast measured among the texts of `w` (21 when none was measured).
double lowest(QWidget* window, const QWidget* w, int* measured) {
    double least = 21;
    *measured = 0;
    for (const MeasuredText& m : MeasureTextContrast(window)) {
        if (!m.where.startsWith(w->objectName() + " ")) continue;
        ++*measured;
        least = std::min(least, m.ratio);
    }
    return least;
}

} // namespace

// Black on white reads 21 : 1 (more than 12 : 1 where a bevel or a tint darkens the white), grey
// 0x999999 on white 2.85 : 1; a disabled control or one with the greyed look is not measured.
TEST(TextContrast, EachKindOfTextIsMeasuredOnItsGround) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        for (const auto& [colour, expected] : {std::pair{QColor(Qt::black), 21.0}, std::pair{QColor(0x99, 0x99, 0x99), 2.85}}) {
            QWidget window;
            QPalette white = window.palette();
            white.setColor(QPalette::Window, Qt::white);
            white.setColor(QPalette::Base, Qt::white);
            window.setPalette(white);
            window.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&window);
            QWidget* w = c.make(&window, colour);
            w->setObjectName(QStringLiteral("measured"));
            layout->addWidget(w);
            window.resize(300, 200);
            window.show();
            QApplication::processEvents();
            int measured = 0;
            const double ratio = lowest(&window, w, &measured);
            EXPECT_GT(measured, 0);
            // A header's gradient, a button's bevel and the current row's tint are a little darker
            // than white.
            if (expected > 10) EXPECT_GT(ratio, 12.0);
            else EXPECT_NEAR(ratio, expected, 0.6);
            EXPECT_EQ(FaintTexts(&window).isEmpty(), expected > 10)
                << FaintTexts(&window).join("; ").toStdString();
            w->setEnabled(false);
            EXPECT_EQ(lowest(&window, w, &measured), 21.0);
            EXPECT_EQ(measured, 0);
            w->setEnabled(true);
            w->setProperty("greyed", true);
            lowest(&window, w, &measured);
            EXPECT_EQ(measured, 0);
        }
    }
}

// A text colour the design fixes is kept on the controls it names, and only there.
TEST(TextContrast, AFixedColourIsKeptOnTheControlsItNames) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const QColor grey(0x80, 0x80, 0x80);
    auto* kept = new QPushButton(QStringLiteral("Anime List"), &window);
    kept->setObjectName(QStringLiteral("PlugButtonAnimeList"));
    auto* other = new QPushButton(QStringLiteral("Torrents"), &window);
    other->setObjectName(QStringLiteral("Other"));
    for (QPushButton* b : {kept, other}) {
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, grey);
        p.setColor(QPalette::Button, QColor(0xc8, 0xc8, 0xc8));
        b->setPalette(p);
        layout->addWidget(b);
    }
    window.show();
    QApplication::processEvents();
    const std::vector<FixedTextColour> fixed{
        {"a plug-in's button", [](const QWidget* w) { return w->objectName().startsWith("PlugButton"); }, grey}};
    const QStringList faint = FaintTexts(&window, fixed);
    ASSERT_EQ(faint.size(), 1) << faint.join("; ").toStdString();
    EXPECT_TRUE(faint[0].startsWith("Other ")) << faint[0].toStdString();
}
