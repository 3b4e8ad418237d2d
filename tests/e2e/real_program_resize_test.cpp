// The real program in a normal window under Xvfb, resized with xdotool as a window manager
// would: a module shown keeps filling the window at every new size, and the wall reached
// afterwards covers the window. Each view is compared with the same view of the in-process
// reference at the same size.
#include "real_program.h"
#include "screen_checks.h"

#include "modules/modules.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr QSize kWindowed(1280, 720);

// The window's area of the screen looks like the reference: a few pixels may differ (a clock
// that ticked, glyphs placed a pixel apart), a view of another place or scale differs nearly
// everywhere.
ScreenCheck looksLike(const QImage& reference, const QString& what) {
    return [=](const QImage& shot) {
        constexpr int kDistance = 40;
        constexpr double kShare = 0.005;
        int differing = 0;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = reference.pixel(x, y);
                differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))}) > kDistance;
            }
        const double share = double(differing) / (reference.width() * reference.height());
        if (share <= kShare)
            return QString();
        return QStringLiteral("%1 at %2x%3: %4 % of the window differs from the reference")
            .arg(what)
            .arg(reference.width())
            .arg(reference.height())
            .arg(share * 100, 0, 'f', 1);
    };
}

class RealProgramResize : public RealProgramTest {
protected:
    void SetUp() override { startProgram(kWindowed); }

    void resize(QSize size) {
        reference->resize(size);
        display->resizeWindow(reference->main.caption(), size);
    }
    ::testing::AssertionResult shows(const QString& what) {
        return screenShows(*display, {nothingUncovered(), looksLike(reference->image(), what)},
                           what);
    }
};

TEST_F(RealProgramResize, ModuleShownKeepsFillingTheWindowAndTheWallCoversItAfterwards) {
    TVerdane1& main = reference->main;
    // The start ends on the overview, whose clocks here and in the reference tell other times.
    const ui::Button& toWall = *main.screen(kOverviewSection).btnNav[0];
    const QRectF button = toWall.windowRect();
    ASSERT_TRUE(screenShows(
        *display,
        {nothingUncovered(), enabledRed({button.left() + 6, button.center().y()}, "Wall")},
        QStringLiteral("overview")));
    display->click(reference->click(toWall));
    ASSERT_TRUE(shows(QStringLiteral("wall")));
    display->click(reference->click(main.wallLabel(1)));
    ASSERT_TRUE(shows(QStringLiteral("lights")));

    // One pixel narrower, smaller still, then back: Lights fills the window each time.
    for (const QSize size : {QSize(1279, 720), QSize(1000, 600), kWindowed}) {
        resize(size);
        ASSERT_TRUE(shows(QStringLiteral("lights-%1x%2").arg(size.width()).arg(size.height())));
    }
    display->click(reference->click(*main.screen(1).btnNav[0]));
    EXPECT_TRUE(shows(QStringLiteral("wall-after-resizes")));
    EXPECT_TRUE(program->isRunning()) << program->errors().toStdString();
}

} // namespace
