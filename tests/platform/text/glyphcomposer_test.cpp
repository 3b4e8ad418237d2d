// Glyph runs composed from learnt shaping: exactly what the shaper gives for the texts a clock
// can show, and drawn to exactly the pixels of a text laid out afresh.
#include "clock_texts.h"
#include "manual_time.h"

#include "platform/text/glyphcomposer.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <vector>

namespace {

// Every 53rd of the texts a clock shows: some 3,300, with every digit at every place.
constexpr std::size_t kTableStep = 53;

class GlyphComposerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
            GTEST_SKIP() << "the bundled font is not installed";
    }
};

} // namespace

// Each text of a table spread over all a clock shows is shaped; one the composer can compose
// must come out identical, glyph for glyph and position for position, and one it cannot is
// learnt from. At the end every text composes. (The pixels of composed texts are compared with
// the plain painter's over a table of times by the render-equality tests.)
TEST_P(GlyphComposerTest, ComposesClockTextsAsTheShaperDoes) {
    const QFont font = ui::makeFont(clockText(GetParam()));
    for (const QString& separator : {QStringLiteral(":"), QStringLiteral(".")}) {
        ui::GlyphComposer composer(font);
        std::vector<std::pair<QString, ui::ShapedLine>> learnt;
        std::size_t composed = 0;
        const std::vector<QString> texts = clockTexts(separator, kTableStep);
        ASSERT_GE(texts.size(), 86400u / kTableStep);
        for (const QString& text : texts) {
            ui::ShapedLine shaped, made;
            ASSERT_TRUE(ui::shapeLine(text, font, Qt::AlignHCenter, shaped)) << text.toStdString();
            if (composer.compose(text, made)) {
                ++composed;
                ASSERT_TRUE(ui::sameLine(made, shaped)) << text.toStdString();
            } else {
                composer.learn(text, shaped);
                learnt.emplace_back(text, shaped);
            }
            ASSERT_TRUE(composer.enabled()) << "what was learnt broke at " << text.toStdString();
        }
        EXPECT_GT(composed, texts.size() * 9 / 10);
        for (const auto& [text, shaped] : learnt) {
            ui::ShapedLine made;
            ASSERT_TRUE(composer.compose(text, made)) << text.toStdString();
            EXPECT_TRUE(ui::sameLine(made, shaped)) << text.toStdString();
        }
    }
}

// One clock text shaped is enough: every text the clock and the durations can show composes from
// then on (over a table spread across them), glyph for glyph and position for position what the
// shaper gives.
TEST_P(GlyphComposerTest, OneClockTextShapedTeachesEveryOther) {
    const QFont font = ui::makeFont(clockText(GetParam()));
    ui::GlyphComposer composer(font);
    ui::ShapedLine first;
    ASSERT_TRUE(composer.line(QStringLiteral("13:58:00"), Qt::AlignHCenter, false, first));
    for (const QString& text : clockTexts(QStringLiteral(":"), kTableStep / 4)) {
        ui::ShapedLine made, shaped;
        ASSERT_TRUE(composer.compose(text, made)) << "not composed: " << text.toStdString();
        ASSERT_TRUE(ui::shapeLine(text, font, Qt::AlignHCenter, shaped));
        ASSERT_TRUE(ui::sameLine(made, shaped)) << text.toStdString();
    }
    EXPECT_TRUE(composer.enabled());
}

// A composition that differs from real shaping, found by the check, is not drawn, and the font
// is shaped from then on.
TEST_P(GlyphComposerTest, AMismatchFoundByTheCheckEndsCompositionForTheFont) {
    const QFont font = ui::makeFont(clockText(GetParam()));
    const QString text = QStringLiteral("17:47:09");
    ui::ShapedLine shaped;
    ASSERT_TRUE(ui::shapeLine(text, font, Qt::AlignHCenter, shaped));
    ui::ShapedLine wrong = shaped;
    QList<QPointF> positions = wrong.run.positions();
    positions[3].rx() += 1;
    wrong.run.setPositions(positions);
    ui::GlyphComposer composer(font);
    composer.learn(text, wrong);
    ASSERT_TRUE(composer.enabled());

    ui::ShapedLine drawn;
    ASSERT_TRUE(composer.line(text, Qt::AlignHCenter, true, drawn));
    EXPECT_TRUE(ui::sameLine(drawn, shaped));
    EXPECT_FALSE(composer.enabled());
    ui::ShapedLine composed;
    EXPECT_FALSE(composer.compose(text, composed));
}

INSTANTIATE_TEST_SUITE_P(RegularAndBold, GlyphComposerTest, ::testing::Values(false, true));

namespace {

class ComposedPixelsTest : public ManualClockTest, public ::testing::WithParamInterface<qreal> {
protected:
    void SetUp() override {
        if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
            GTEST_SKIP() << "the bundled font is not installed";
    }
};

} // namespace

// A clock label ticking through its texts draws each from a composed run; a label showing the
// same text from the start lays it out with the static text. Their pixels are the same.
TEST_P(ComposedPixelsTest, ComposedTextDrawsThePixelsOfTextLaidOutAfresh) {
    const qreal scale = GetParam();
    const ui::TextSettings s = clockText(false);
    const QStringList shown = {"17:47:09", "00:00:00", "23:59:59", "12:34:56", "13.57.29"};
    // Taught by the shaping of earlier texts, as a clock teaches it over its first minutes.
    ui::GlyphComposer composer(ui::makeFont(s));
    for (const QString& separator : {QStringLiteral(":"), QStringLiteral(".")}) {
        const std::vector<QString> texts = clockTexts(separator, 61);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ui::ShapedLine line;
            ASSERT_TRUE(composer.line(texts[i], s.horizontal, false, line));
        }
    }
    ClockWindow ticking(scale, s);
    ticking.label->setText("88:88:88");
    app.processMessages();
    for (const QString& text : shown) {
        ui::ShapedLine line;
        ASSERT_TRUE(composer.compose(text, line)) << "not composed: " << text.toStdString();
        ticking.label->setText(text);
        app.processMessages();
        ClockWindow fresh(scale, s);
        fresh.label->setText(text);
        // At rest: drawn at its own scale (a first frame of large text is stretched).
        for (int pass = 0; pass < 3; ++pass) {
            fresh.label->invalidate();
            app.processMessages();
        }
        EXPECT_EQ(ticking.window.image(), fresh.window.image())
            << text.toStdString() << " at scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ComposedPixelsTest, ::testing::Values(1.0, 1.5, 2.0, 1.37));
