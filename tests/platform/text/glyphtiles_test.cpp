// Lines copied from glyph tiles, onto transparent pixels or over pixels of one colour: exactly
// the painter's pixels, as is the blend of pixels written without it; left to the painter where
// it would blend glyphs into each other; the tiles of a text room held within a budget.
#include "clock_texts.h"
#include "manual_time.h"

#include "platform/text/glyphtiles.h"
#include "platform/ui/blend.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The painter's own drawing of a line, onto a transparent image one pixel larger all round, as
// a text block draws its lines.
QImage paintedLine(const ui::ShapedLine& line, qreal scale, const QColor& color) {
    QImage image(int(std::ceil(line.size.width() * scale)) + 2,
                 int(std::ceil(line.size.height() * scale)) + 2,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(1, 1);
    p.scale(scale, scale);
    p.setPen(color);
    p.drawGlyphRun(QPointF(0, 0), line.run);
    return image;
}

// The same line from tiles, into the top left corner of a larger image whose other pixels hold
// something else; false when the tiles leave it to the painter.
bool tiledLine(ui::GlyphTiles& tiles, const ui::ShapedLine& line, qreal scale, const QColor& color,
               QImage& out) {
    const QSize size(int(std::ceil(line.size.width() * scale)) + 2,
                     int(std::ceil(line.size.height() * scale)) + 2);
    QImage image(size + QSize(7, 5), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 200, 30, 128));
    const QRect area(QPoint(), size);
    ui::fillPixels(image, area, 0);
    const bool drawn = tiles.draw(image, area, QTransform::fromTranslate(1, 1).scale(scale, scale),
                                  line.run, color);
    out = image.copy(area);
    return drawn;
}

// The same line from tiles drawn over `under` at `offset`, writing pixels `within` it only (all
// of them when null), told the one colour under it or not; false when the tiles leave it to the
// painter. No pixel outside the bounds it tells of changes.
bool tiledOver(ui::GlyphTiles& tiles, const ui::ShapedLine& line, qreal scale, const QColor& color,
               QImage& under, QPoint offset, QRect within = {}, std::optional<QRgb> told = {}) {
    const QSize size(int(std::ceil(line.size.width() * scale)) + 2,
                     int(std::ceil(line.size.height() * scale)) + 2);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(200, 10, 30, 90));
    const QRect pixels(QPoint(), size);
    QRect written;
    const QImage before = under;
    const bool drawn =
        tiles.drawOver(under, offset, pixels, within.isNull() ? under.rect() : within, told,
                       QTransform::fromTranslate(1, 1).scale(scale, scale), line.run, color, canvas,
                       pixels, written);
    QImage outside = under;
    {
        QPainter p(&outside);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(written.topLeft(), before.copy(written));
    }
    EXPECT_EQ(outside, before) << "pixels written outside the bounds told of";
    return drawn;
}

// What the painter's copy of a painted line onto `under` at `offset` leaves.
QImage paintedOver(const ui::ShapedLine& line, qreal scale, const QColor& color, QImage under,
                   QPoint offset) {
    QPainter p(&under);
    p.drawImage(offset, paintedLine(line, scale, color));
    p.end();
    return under;
}

// The bounds of the pixels that are not transparent.
QRect inkOf(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

class GlyphTilesTest : public ManualClockTest {
protected:
    void SetUp() override {
        if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
            GTEST_SKIP() << "the bundled font is not installed";
    }
};

} // namespace

// A table of clock texts spread over all a clock shows, copied from tiles at scales whose pen
// positions fall on every fraction of a pixel, in two colours: the painter's pixels, every one.
TEST_F(GlyphTilesTest, TiledLinesArePaintedLinesForClockTexts) {
    std::vector<QString> texts;
    for (const QString& separator : {QStringLiteral(":"), QStringLiteral(".")}) {
        const std::vector<QString> table = clockTexts(separator, 511);
        texts.insert(texts.end(), table.begin(), table.end());
    }
    ASSERT_GT(texts.size(), 300u);
    // Past 64 device pixels the painter fills glyphs from their outlines, each fraction apart,
    // which the tiles learn only where met (AGlyphFilledFromItsOutline...): at twice the size, the
    // clock's smaller label.
    const struct {
        qreal scale;
        float size;
    } cases[] = {{1.0, 40}, {0.25, 40}, {1.5, 40}, {1.37, 40}, {2.0, 20}};
    for (const auto& [scale, size] : cases) {
        ui::TextSettings s = clockText(false);
        s.size = size;
        std::vector<ui::ShapedLine> lines(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(ui::shapeLine(texts[i], ui::makeFont(s), Qt::AlignHCenter, lines[i]));
        for (const QColor color : {QColor(Qt::white), QColor(0x00, 0x80, 0x00)}) {
            ui::GlyphTiles tiles(lines.front().run.rawFont(), scale, scale, color);
            for (const ui::ShapedLine& line : lines) {
                const QString text = texts[std::size_t(&line - lines.data())];
                QImage tiled;
                ASSERT_TRUE(tiledLine(tiles, line, scale, color, tiled))
                    << text.toStdString() << " at scale " << scale;
                ASSERT_EQ(tiled, paintedLine(line, scale, color))
                    << text.toStdString() << " at scale " << scale;
            }
            EXPECT_LT(tiles.bytes(), 128 * 1024) << "at scale " << scale;
            // Twelve glyphs at 64 fractions of a pixel each, but the painter draws a few
            // images of each: most fractions are known from their neighbours.
            EXPECT_LT(tiles.glyphsDrawnAlone(), 12u * 64 / 2) << "at scale " << scale;
        }
    }
}

// Underscores run into one line: where the ink of two glyphs meets, the painter blends one over
// the other, so the tiles leave such a line to it, untouched, while the same glyphs apart are
// copied. A label ticking to that text, through the painter then, draws the pixels of the text
// at rest.
TEST_F(GlyphTilesTest, InkThatMeetsIsLeftToThePainter) {
    const ui::TextSettings s = clockText(false);
    const QFont font = ui::makeFont(s);
    ui::ShapedLine apart, meeting;
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("_0_"), font, Qt::AlignHCenter, apart));
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("__"), font, Qt::AlignHCenter, meeting));
    ui::GlyphTiles tiles(apart.run.rawFont(), 1, 1, s.color);
    QImage tiled;
    ASSERT_TRUE(tiledLine(tiles, apart, 1, s.color, tiled));
    EXPECT_EQ(tiled, paintedLine(apart, 1, s.color));
    EXPECT_FALSE(tiledLine(tiles, meeting, 1, s.color, tiled));
    QImage transparent(tiled.size(), tiled.format());
    transparent.fill(Qt::transparent);
    EXPECT_EQ(tiled, transparent) << "what was copied before the ink met is still there";

    ClockWindow ticking(1, s);
    ticking.label->setText("_0_");
    app.processMessages();
    ticking.label->setText("__");
    app.processMessages();
    ClockWindow fresh(1, s);
    fresh.label->setText("__");
    for (int pass = 0; pass < 3; ++pass) {
        fresh.label->invalidate();
        app.processMessages();
    }
    EXPECT_EQ(ticking.window.image(), fresh.window.image());
}

// A clock off screen for a while (a tour's module) lets its tiles go: the last sets handed out
// outlive that, so the overview coming back copies its glyphs at once; but only the most recent
// ones, within a budget, however many scales and colours have come and gone.
TEST_F(GlyphTilesTest, RecentTilesOutliveTheirTextsWithinABudget) {
    const ui::TextSettings s = clockText(false);
    ui::ShapedLine line;
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("12:34:56"), ui::makeFont(s), Qt::AlignHCenter, line));
    const QRawFont font = line.run.rawFont();
    ui::GlyphTileCache cache;
    auto drawnAt = [&](qreal scale) {
        std::shared_ptr<ui::GlyphTiles> tiles = cache.tiles(font, scale, scale, s.color);
        QImage tiled;
        EXPECT_TRUE(tiledLine(*tiles, line, scale, s.color, tiled));
        return tiles;
    };
    const qsizetype firstBytes = drawnAt(1.0)->bytes();
    EXPECT_EQ(cache.tiles(font, 1.0, 1.0, s.color)->bytes(), firstBytes)
        << "the tiles of the last text drawn are held";
    for (int i = 1; i <= 100; ++i)
        drawnAt(1.0 + i / 200.0);
    EXPECT_LE(cache.bytesInUse(), 384 * 1024);
    EXPECT_LT(cache.tiles(font, 1.0, 1.0, s.color)->bytes(), firstBytes)
        << "the oldest tiles went once newer ones filled the budget";
}

// The overview's clocks in their two colours, every digit met at a dozen places, then out of
// sight while another view's text draws a line: both sets are still held when the clocks come
// back, at 3840 x 2160 too, where their glyphs are past the painter's cache and their shapes
// larger, so that the clocks need not draw every glyph alone again after each tour.
TEST_F(GlyphTilesTest, TheTilesOfTheClocksOfTwoColoursOutliveTheirTextsAtAnySize) {
    const ui::TextSettings s = clockText(false);
    const QFont font = ui::makeFont(s);
    std::vector<ui::ShapedLine> digits(10);
    for (int d = 0; d < 10; ++d)
        ASSERT_TRUE(ui::shapeLine(QString::number(d), font, Qt::AlignLeft, digits[d]));
    ui::ShapedLine other;
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("12:34:56"), font, Qt::AlignHCenter, other));
    const QRawFont raw = digits[0].run.rawFont();
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ui::GlyphTileCache cache;
        std::vector<std::weak_ptr<ui::GlyphTiles>> clocks;
        for (const QColor color : {QColor(Qt::white), QColor(0x35, 0x5e, 0x3b)}) {
            const std::shared_ptr<ui::GlyphTiles> tiles = cache.tiles(raw, scale, scale, color);
            for (const ui::ShapedLine& line : digits) {
                QImage image(int(std::ceil(line.size.width() * scale)) + 4,
                             int(std::ceil(line.size.height() * scale)) + 2,
                             QImage::Format_ARGB32_Premultiplied);
                for (int place = 0; place < 12; ++place) {
                    image.fill(Qt::transparent);
                    tiles->draw(
                        image, image.rect(),
                        QTransform::fromTranslate(1 + place * 5 / 64.0, 1).scale(scale, scale),
                        line.run, color);
                }
            }
            clocks.push_back(tiles);
        }
        QImage tiled;
        EXPECT_TRUE(tiledLine(*cache.tiles(raw, scale * 0.75, scale * 0.75, s.color), other,
                              scale * 0.75, s.color, tiled));
        for (const std::weak_ptr<ui::GlyphTiles>& clock : clocks)
            EXPECT_FALSE(clock.expired()) << "a clock's tiles went while it was out of sight";
    }
}

// Pixels written without a painter blend as the painter blends them: every source alpha onto
// every value of a destination's channel, onto opaque and premultiplied images alike.
TEST(SourceOver, IsThePaintersBlendForEveryAlphaOntoEveryChannelValue) {
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage source(256, 256, QImage::Format_ARGB32_Premultiplied);
        QImage under(256, 256, format);
        for (int a = 0; a < 256; ++a) {
            for (int v = 0; v < 256; ++v) {
                // Premultiplied: no channel above the alpha.
                source.setPixel(v, a, qRgba(a * 37 / 255, a / 2, a, a));
                const int alpha = format == QImage::Format_RGB32 ? 255 : std::max(v, 255 - v);
                under.setPixel(v, a,
                               qRgba(std::min(v, alpha), std::min(255 - v, alpha),
                                     std::min(v / 3, alpha), alpha));
            }
        }
        QImage expected = under;
        {
            QPainter p(&expected);
            p.drawImage(0, 0, source);
        }
        QImage blended = under;
        for (int y = 0; y < 256; ++y) {
            auto* line = reinterpret_cast<QRgb*>(blended.scanLine(y));
            const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < 256; ++x)
                line[x] = ui::sourceOver(from[x], line[x]);
        }
        EXPECT_EQ(blended, expected) << "format " << format;
    }
}

// A clock repainted in place writes its glyphs straight over the pixels under it: over one
// colour, for a table of clock texts at scales whose pens fall on every fraction of a pixel, in
// two colours and within clips, the pixels of the painter's copy of the painted line, every one.
TEST_F(GlyphTilesTest, LinesDrawnOverOneColourAreThePaintersCopyOfThem) {
    const std::vector<QString> texts = clockTexts(QStringLiteral(":"), 1009);
    ASSERT_GT(texts.size(), 80u);
    const struct {
        QImage::Format format;
        QColor under;
    } backgrounds[] = {{QImage::Format_RGB32, QColor(0x2f, 0x5e, 0x3a)},
                       {QImage::Format_RGB32, Qt::white},
                       {QImage::Format_ARGB32_Premultiplied, QColor(10, 200, 30, 128)}};
    const ui::TextSettings s = clockText(false);
    for (const qreal scale : {1.0, 1.5, 1.37}) {
        std::vector<ui::ShapedLine> lines(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(ui::shapeLine(texts[i], ui::makeFont(s), Qt::AlignHCenter, lines[i]));
        for (const QColor color : {QColor(Qt::white), QColor(0x00, 0x80, 0x00)}) {
            ui::GlyphTiles tiles(lines.front().run.rawFont(), scale, scale, color);
            for (const auto& [format, colour] : backgrounds) {
                QImage under(400, 160, format);
                under.fill(colour);
                const QRgb pixel = reinterpret_cast<const QRgb*>(under.constScanLine(0))[0];
                for (const ui::ShapedLine& line : lines) {
                    const auto index = std::size_t(&line - lines.data());
                    const std::string text = texts[index].toStdString();
                    const QPoint offset(7 + int(index) % 5, 11);
                    // Every other line is told the colour under it, as a repaint in place over
                    // pixels of one colour tells it.
                    const std::optional<QRgb> told =
                        index % 2 ? std::optional<QRgb>(pixel) : std::nullopt;
                    // Writing within the ink's own bounds, as a label shorter than its line
                    // lets it.
                    const QRect ink = inkOf(paintedLine(line, scale, color)).translated(offset);
                    for (const QRect& within : {QRect(), ink}) {
                        QImage over = under;
                        ASSERT_TRUE(
                            tiledOver(tiles, line, scale, color, over, offset, within, told))
                            << text << " at scale " << scale;
                        ASSERT_EQ(over, paintedOver(line, scale, color, under, offset))
                            << text << " at scale " << scale << ", format " << format;
                    }
                }
            }
        }
    }
}

// Where the pixels under the line are not all of one colour, the ink of two glyphs meets, or
// ink falls outside the pixels it may write, nothing is written and the line is left to the
// painter.
TEST_F(GlyphTilesTest, LinesOverManyColoursOrWithInkThatMeetsAreNotDrawnOver) {
    const ui::TextSettings s = clockText(false);
    const QFont font = ui::makeFont(s);
    ui::ShapedLine line, meeting;
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("12:34:56"), font, Qt::AlignHCenter, line));
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("__"), font, Qt::AlignHCenter, meeting));
    ui::GlyphTiles tiles(line.run.rawFont(), 1, 1, s.color);
    QImage under(300, 90, QImage::Format_RGB32);
    under.fill(Qt::darkGreen);
    QImage over = under;
    ASSERT_TRUE(tiledOver(tiles, line, 1, s.color, over, QPoint(5, 5)));
    // One pixel of another colour under the ink: the first the painter inks.
    QImage spotted = under;
    const QImage painted = paintedLine(line, 1, s.color);
    const QRect ink = inkOf(painted);
    int inked = ink.left();
    while (painted.pixel(inked, ink.top()) == 0)
        ++inked;
    spotted.setPixel(5 + inked, 5 + ink.top(), qRgb(1, 2, 3));
    over = spotted;
    EXPECT_FALSE(tiledOver(tiles, line, 1, s.color, over, QPoint(5, 5)));
    EXPECT_EQ(over, spotted);
    over = under;
    EXPECT_FALSE(tiledOver(tiles, meeting, 1, s.color, over, QPoint(5, 5)));
    EXPECT_EQ(over, under);
    over = under;
    EXPECT_FALSE(tiledOver(tiles, line, 1, s.color, over, QPoint(5, 5),
                           ink.translated(5, 5).adjusted(0, 0, -1, 0)));
    EXPECT_EQ(over, under);
}

// A glyph past the painter's glyph cache (a clock at 3840 x 2160) is filled from its outline at
// each fraction apart: it is learnt at the fractions it is met at, one drawn alone for each,
// and once what the tiles may hold is full, the painter is left to draw it without a glyph
// drawn alone for nothing first.
TEST_F(GlyphTilesTest, AGlyphFilledFromItsOutlineIsLearntWhereItIsMetUntilTheTilesAreFull) {
    const ui::TextSettings s = clockText(false);
    const QFont font = ui::makeFont(s);
    constexpr qreal kScale = 2;
    std::vector<ui::ShapedLine> digits(10);
    for (int d = 0; d < 10; ++d)
        ASSERT_TRUE(ui::shapeLine(QString::number(d), font, Qt::AlignLeft, digits[d]));
    ASSERT_GE(digits[0].run.rawFont().pixelSize() * kScale, 64);
    ui::GlyphTiles tiles(digits[0].run.rawFont(), kScale, kScale, s.color);
    const auto at = [](int fraction) {
        return QTransform::fromTranslate(1 + fraction / 64.0, 1).scale(kScale, kScale);
    };
    // Each digit at every fraction of a pixel, until the tiles are full.
    int drawn = 0;
    bool full = false;
    for (const ui::ShapedLine& line : digits) {
        const QSize size(int(std::ceil(line.size.width() * kScale)) + 4,
                         int(std::ceil(line.size.height() * kScale)) + 2);
        QImage tiled(size, QImage::Format_ARGB32_Premultiplied);
        for (int fraction = 0; fraction < 64 && !full; ++fraction) {
            tiled.fill(Qt::transparent);
            const std::uint64_t before = tiles.glyphsDrawnAlone();
            if (!tiles.draw(tiled, tiled.rect(), at(fraction), line.run, s.color)) {
                // Full: nothing drawn, and nothing drawn alone from now on.
                full = true;
                EXPECT_EQ(inkOf(tiled), QRect()) << fraction;
                EXPECT_LE(tiles.glyphsDrawnAlone(), before + 1) << fraction;
                const std::uint64_t then = tiles.glyphsDrawnAlone();
                for (int later = fraction + 1; later < 64; ++later)
                    EXPECT_FALSE(tiles.draw(tiled, tiled.rect(), at(later), line.run, s.color));
                EXPECT_EQ(tiles.glyphsDrawnAlone(), then) << "drawn alone once full";
                break;
            }
            ++drawn;
            EXPECT_EQ(tiles.glyphsDrawnAlone(), before + 1) << "learnt beyond the fraction met";
            QImage painted(size, QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            ui::paintGlyphRun(painted, at(fraction), line.run, s.color);
            EXPECT_EQ(tiled, painted) << "at " << fraction << "/64";
        }
    }
    // A clock's dozen glyphs at each of the few places they stand at.
    EXPECT_GE(drawn, 64) << "the tiles hold too few shapes";
    EXPECT_TRUE(full) << "never full: the case of a full set was not reached";
}

// A clock meets each glyph at every fraction of a pixel within its first minutes: the first
// time a glyph is met, it is learnt at enough fractions for all of them to be known, and those
// met after it are the painter's pixels without drawing it alone again.
TEST_F(GlyphTilesTest, AGlyphMetOnceIsKnownAtEveryFractionOfAPixel) {
    const ui::TextSettings s = clockText(false);
    ui::ShapedLine line;
    ASSERT_TRUE(ui::shapeLine(QStringLiteral("7"), ui::makeFont(s), Qt::AlignLeft, line));
    ui::GlyphTiles tiles(line.run.rawFont(), 1, 1, s.color);
    const QSize size(int(std::ceil(line.size.width())) + 4, int(std::ceil(line.size.height())) + 2);
    std::uint64_t learnt = 0;
    for (int fraction = 0; fraction < 64; ++fraction) {
        const QTransform at = QTransform::fromTranslate(1 + fraction / 64.0, 1);
        QImage tiled(size, QImage::Format_ARGB32_Premultiplied);
        tiled.fill(Qt::transparent);
        ASSERT_TRUE(tiles.draw(tiled, tiled.rect(), at, line.run, s.color)) << fraction;
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        ui::paintGlyphRun(painted, at, line.run, s.color);
        EXPECT_EQ(tiled, painted) << "at " << fraction << "/64";
        if (fraction == 0)
            learnt = tiles.glyphsDrawnAlone();
    }
    EXPECT_EQ(tiles.glyphsDrawnAlone(), learnt) << "drawn alone again after the first time";
    EXPECT_LT(learnt, 32u);
}
