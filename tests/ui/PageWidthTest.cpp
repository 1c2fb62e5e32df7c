// Pages and the width they get: paired rows of controls flow into one column on a narrow page, and
// a window widens where a page of it would scroll sideways and the screen has room.
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/ScreenFit.h"
#include "ui/PairedRowsLayout.h"

namespace {

// A page of six check boxes (the fourth hidden) with a wrapped text over a whole row after the third.
struct Page {
    QWidget* widget = new QWidget;
    PairedRowsLayout* rows = new PairedRowsLayout(widget);
    QList<QCheckBox*> boxes;
    QLabel* text = new QLabel(QStringLiteral("A longer text that wraps onto more lines when the page is narrower. ").repeated(3));
    Page() {
        text->setWordWrap(true);
        for (int i = 0; i < 6; ++i) {
            boxes << new QCheckBox(QStringLiteral("Check box number %1 of the page").arg(i));
            rows->place(boxes.last(), false);
            if (i == 2) rows->place(text, true);
        }
        boxes[3]->hide();
    }
    ~Page() {
        if (!widget->parent()) delete widget; // else its scroll area's
    }
    int least() const {
        int w = 0;
        for (QCheckBox* b : boxes) w = std::max(w, b->minimumSizeHint().width());
        return w;
    }
};

TEST(PairedRowsLayout, TwoColumnsWhileBothFitElseOneAndTheHeightFollowsTheWidth) {
    Page page;
    const int least = page.least();
    const QSize hint = page.rows->sizeHint();
    EXPECT_GE(hint.width(), 2 * least);
    EXPECT_LT(page.rows->minimumSize().width(), hint.width());

    // Wide enough: boxes 0 and 1 side by side, 2 alone in the left column before the text over the
    // whole row, then 4 and 5 side by side (the hidden 3 leaves no hole).
    page.widget->resize(hint);
    page.rows->setGeometry(page.widget->rect());
    const auto at = [&](int i) { return page.boxes[i]->geometry(); };
    EXPECT_EQ(at(0).top(), at(1).top());
    EXPECT_GT(at(1).left(), at(0).right());
    EXPECT_EQ(at(2).left(), at(0).left());
    EXPECT_GT(page.text->geometry().top(), at(2).bottom());
    EXPECT_GT(at(4).top(), page.text->geometry().bottom());
    EXPECT_EQ(at(4).top(), at(5).top());
    EXPECT_EQ(at(5).left(), at(1).left());
    const int twoColumns = page.rows->heightForWidth(hint.width());

    // Narrower than two columns: one box to a row, each whole, and the page is taller.
    const int narrow = page.rows->minimumSize().width() + 10;
    page.widget->resize(narrow, page.rows->heightForWidth(narrow));
    page.rows->setGeometry(page.widget->rect());
    for (int i : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(at(i).left(), at(0).left()) << i;
        EXPECT_GE(at(i).width(), page.boxes[i]->minimumSizeHint().width()) << i;
    }
    EXPECT_GT(at(1).top(), at(0).bottom());
    EXPECT_GT(page.rows->heightForWidth(narrow), twoColumns);
    EXPECT_LE(page.text->geometry().right(), narrow);
}

// A window with a page of paired rows in a scroll area (as a settings page) and a tab page whose
// picture is wider than the window (as the theme editor's surfaces).
struct Window {
    QWidget window;
    QTabWidget* tabs = new QTabWidget(&window);
    QScrollArea* rowsArea = new QScrollArea;
    Page page;
    QScrollArea* pictureArea = new QScrollArea;
    QWidget* picture = new QWidget;
    explicit Window(int pictureWidth) {
        auto* v = new QVBoxLayout(&window);
        v->addWidget(tabs);
        rowsArea->setWidgetResizable(true);
        rowsArea->setWidget(page.widget);
        picture->setFixedSize(pictureWidth, 100);
        pictureArea->setWidget(picture);
        tabs->addTab(rowsArea, QStringLiteral("Rows"));
        tabs->addTab(pictureArea, QStringLiteral("Picture"));
        window.resize(200, 300);
    }
    bool scrollsSideways(const QScrollArea* a) const {
        return a->horizontalScrollBar()->isVisibleTo(a) && a->horizontalScrollBar()->maximum() > 0;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

TEST(ScreenFitWidth, AWindowTakesTheWidthItsPagesLackWhereTheScreenHasIt) {
    ScreenFit::fitEveryWindow();
    const int room = ScreenFit::availableArea(nullptr).width();
    {
        // Shown: the rows page gets its one column; the picture page, chosen later, its width.
        Window w(room / 2);
        w.window.show();
        w.settle();
        EXPECT_FALSE(w.scrollsSideways(w.rowsArea)) << w.window.width();
        EXPECT_LT(w.window.width(), w.page.rows->sizeHint().width()) << "a resizable window takes what a page needs";
        w.tabs->setCurrentIndex(1);
        w.settle();
        EXPECT_FALSE(w.scrollsSideways(w.pictureArea)) << w.window.width();
    }
    {
        // A window of a fixed size takes the width its pages ask for: two columns.
        Window w(10);
        w.window.setFixedSize(200, 300);
        w.window.show();
        w.settle();
        EXPECT_EQ(w.window.minimumSize(), w.window.maximumSize()) << "still fixed";
        EXPECT_GE(w.rowsArea->viewport()->width(), w.page.rows->sizeHint().width());
        EXPECT_GT(w.page.boxes[1]->x(), w.page.boxes[0]->x()) << "two columns";
    }
    {
        // No wider than the screen's room: the page scrolls sideways then.
        Window w(2 * room);
        w.tabs->setCurrentIndex(1);
        w.window.show();
        w.settle();
        const QMargins frame = ScreenFit::frameMargins(&w.window);
        EXPECT_EQ(w.window.width() + frame.left() + frame.right(), room);
        EXPECT_TRUE(w.scrollsSideways(w.pictureArea));
    }
}

} // namespace
