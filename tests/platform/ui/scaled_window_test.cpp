// A window that scales its form: the form gets the window's pixels divided by the scale as its
// size, a frame shows the tree at that scale, damage repaints every device pixel a changed
// control touches and nothing far beyond it, and points given in units reach the controls there.
#include "paint_rig.h"

namespace {

constexpr QColor kMarker(0xFF, 0x00, 0xFF);

class ScaledWindowTest : public PaintRig {
protected:
    // 1.5 device pixels a unit: edges at whole units fall on half pixels; the rectangle covers
    // device pixels 16.5 to 76.5 across and 16.5 to 61.5 down.
    ScaledWindowTest() : PaintRig(QSize(300, 150), 1.5, QRectF(11, 11, 40, 30)) {
        rect->onClick = [this](ui::Control&) { ++clicks; };
    }

    int clicks = 0;
};

TEST(FitScale, TheSmallerRatioKeepsAllOfTheDesignOnTheScreen) {
    const struct {
        QSize pixels;
        qreal scale;
    } cases[] = {{{1920, 1080}, 1},           {{3840, 2160}, 2},       {{1280, 720}, 2.0 / 3},
                 {{1366, 768}, 768.0 / 1080}, {{1280, 1024}, 2.0 / 3}, {{2560, 1080}, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ui::fitScale(c.pixels, {1920, 1080}), c.scale)
            << c.pixels.width() << " x " << c.pixels.height();
}

TEST_F(ScaledWindowTest, TheFormIsThePixelsDividedByTheScale) {
    EXPECT_EQ(window.size(), QSizeF(200, 100));
    EXPECT_EQ(form.width(), 200);
    EXPECT_EQ(form.height(), 100);
    EXPECT_EQ(at(20, 20), QColor(Qt::red));
    EXPECT_EQ(at(75, 60), QColor(Qt::red));
    EXPECT_EQ(at(78, 63), kGrey);
    window.setScale(3);
    EXPECT_EQ(window.size(), QSizeF(100, 50));
    EXPECT_EQ(form.width(), 100);
}

TEST_F(ScaledWindowTest, DamageRepaintsTheWholeDevicePixelsAChangeTouches) {
    // Marked, so what a repaint leaves alone shows.
    const_cast<QImage&>(window.image()).fill(kMarker);
    rect->setFill(Qt::blue);
    app.processMessages();
    // The half-covered pixels at the edges are painted too, from the grey they blend with.
    for (const QPoint p : {QPoint(16, 16), QPoint(76, 61), QPoint(16, 61), QPoint(76, 16)}) {
        EXPECT_NE(at(p.x(), p.y()), kMarker) << p.x() << ", " << p.y();
        EXPECT_GT(at(p.x(), p.y()).blue(), 0x40) << p.x() << ", " << p.y();
    }
    EXPECT_EQ(at(40, 40), QColor(Qt::blue));
    // One unit of slack around the frame: 1.5 device pixels, rounded out to whole ones.
    EXPECT_EQ(at(15, 15), kGrey);
    EXPECT_EQ(at(77, 40), kGrey);
    EXPECT_EQ(at(13, 40), kMarker);
    EXPECT_EQ(at(79, 40), kMarker);
    EXPECT_EQ(at(150, 100), kMarker);
}

TEST_F(ScaledWindowTest, PointsInUnitsReachTheControlsThere) {
    EXPECT_EQ(window.controlAt({12, 12}), rect);
    EXPECT_NE(window.controlAt({52, 42}), rect);
    window.click({50, 40});
    app.processMessages();
    EXPECT_EQ(clicks, 1);
}

} // namespace
