// The marquee: its animation as a table of steps over a text whose width is ten pixels a
// character (so positions are plain numbers), and the control's activity, restart and timer.
#include <gtest/gtest.h>

#include <QTest>

#include "ui/Marquee.h"

namespace {

int tenPerChar(const QString& s) { return int(s.size()) * 10; }

MarqueeFrame at(const QString& text, int x) { return {MarqueeFrame::At, text, x}; }
MarqueeFrame centred(const QString& text) { return {MarqueeFrame::Centred, text, 0}; }
const MarqueeFrame blank{};

struct Step {
    bool restart;
    MarqueeFrame shown;
};

void expectSteps(MarqueeAnimator& a, TScrollStyle style, const QString& text, int amount, int width,
                 const std::vector<Step>& steps, const char* what) {
    int n = 0;
    for (const Step& s : steps) {
        const MarqueeFrame f = a.step(s.restart, style, text, amount, width);
        EXPECT_EQ(f.kind, s.shown.kind) << what << " step " << n;
        EXPECT_EQ(f.text, s.shown.text) << what << " step " << n;
        EXPECT_EQ(f.x, s.shown.x) << what << " step " << n;
        ++n;
    }
}

TEST(MarqueeAnimation, StylesStepByStep) {
    const struct {
        const char* what;
        TScrollStyle style;
        QString text;
        int amount, width;
        std::vector<Step> steps;
    } cases[] = {
        // A short text is repeated until it fills the control and enters at the right edge.
        {"scroll short", ssScroll, "ab", 5, 30,
         {{true, at("abab", 25)}, {false, at("abab", 20)}, {false, at("abab", 15)}}},
        // Once the first character has left at the left edge it moves to the end: no gap.
        {"scroll loop", ssScroll, "ab", 15, 30,
         {{true, at("abab", 15)}, {false, at("abab", 0)}, {false, at("baba", -5)}, {false, at("abab", -10)}}},
        // A text wider than the control runs through completely before it repeats.
        {"scroll wide", ssScroll, "abcdef", 10, 40,
         {{true, at("abcdef", 30)}, {false, at("abcdef", 20)}, {false, at("abcdef", 10)}, {false, at("abcdef", 0)},
          {false, at("abcdef", -10)}, {false, at("bcdefa", -10)}, {false, at("cdefab", -10)}}},
        // Amounts wider than the text still turn every character that has gone.
        {"scroll fast", ssScroll, "abcdef", 70, 40, {{true, at("cdefab", -10)}, {false, at("defabc", -10)}}},
        // Empty text, or one without width, never loops: nothing is shown.
        {"scroll empty", ssScroll, "", 1, 30, {{true, blank}, {false, blank}}},
        {"blink", ssBlink, "hi", 1, 30, {{true, centred("hi")}, {false, blank}, {false, centred("hi")}, {true, centred("hi")}}},
        {"bounce", ssBounce, "ab", 4, 30,
         {{true, at("ab", 0)}, {false, at("ab", 4)}, {false, at("ab", 8)}, {false, at("ab", 12)}, {false, at("ab", 8)},
          {false, at("ab", 4)}, {false, at("ab", 0)}, {false, at("ab", 4)}}},
        // Wider than the control: it turns left after one step.
        {"bounce wide", ssBounce, "abcdef", 2, 40, {{true, at("abcdef", 0)}, {false, at("abcdef", 2)}, {false, at("abcdef", 0)}}},
        {"bounce empty", ssBounce, "", 10, 20, {{true, at("", 0)}, {false, at("", 10)}, {false, at("", 20)}, {false, at("", 10)}}},
    };
    for (const auto& c : cases) {
        MarqueeAnimator a(tenPerChar);
        expectSteps(a, c.style, c.text, c.amount, c.width, c.steps, c.what);
    }

    // Zero-width characters: the scroll shows nothing and returns.
    MarqueeAnimator zero([](const QString&) { return 0; });
    EXPECT_EQ(zero.step(true, ssScroll, "abc", 1, 100), blank);
    EXPECT_EQ(zero.step(false, ssScroll, "abc", 1, 100), blank);
}

TEST(MarqueeControl, InactiveShowsTheTextStillAndActivityDrivesTheTimer) {
    TMarquee m;
    m.resize(200, 20);
    m.show();
    m.SetScrollDelay(50);
    m.SetScrollText("No Song");
    EXPECT_FALSE(m.Active());
    EXPECT_FALSE(m.Timer()->isActive());

    m.SetActive(true);
    EXPECT_TRUE(m.Timer()->isActive());
    EXPECT_EQ(m.Timer()->interval(), 50);
    const int w = m.contentsRect().width();
    const int textWidth = m.fontMetrics().horizontalAdvance("No Song");
    ASSERT_GT(textWidth, 0);
    EXPECT_EQ(m.Frame().kind, MarqueeFrame::At);
    EXPECT_EQ(m.Frame().x, w - m.ScrollAmount());
    m.Step(false);
    m.Step(false);
    EXPECT_EQ(m.Frame().x, w - 3 * m.ScrollAmount());

    // A new text restarts from the right edge.
    m.SetScrollText("Another Song");
    EXPECT_EQ(m.Frame().x, w - m.ScrollAmount());
    EXPECT_TRUE(m.Frame().text.startsWith("Another Song"));

    // A delay of 0 stops the animation; disabling stops it too.
    m.SetScrollDelay(0);
    EXPECT_FALSE(m.Timer()->isActive());
    m.SetScrollDelay(20);
    EXPECT_TRUE(m.Timer()->isActive());
    m.setEnabled(false);
    EXPECT_FALSE(m.Timer()->isActive());
    m.setEnabled(true);
    EXPECT_TRUE(m.Timer()->isActive());
    m.SetActive(false);
    EXPECT_FALSE(m.Timer()->isActive());

    // Painted: the inactive control shows its text centred (dark pixels in the middle only).
    m.SetColor(Qt::white);
    m.SetBorderStyle(TMarquee::bsNone);
    const QImage img = m.grab().toImage();
    auto darkIn = [&img](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 128) return true;
        return false;
    };
    const int margin = (img.width() - m.fontMetrics().horizontalAdvance("Another Song")) / 2;
    ASSERT_GT(margin, 4);
    EXPECT_FALSE(darkIn(0, margin - 2));
    EXPECT_TRUE(darkIn(margin, img.width() - margin));
    EXPECT_FALSE(darkIn(img.width() - margin + 2, img.width()));
}

} // namespace
