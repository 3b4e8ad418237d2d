// The real program on X servers of several sizes shows the same picture, fitted: 1280 x 720 to
// 3840 x 2160 scaled back to 1920 x 1080 match the 1080p screen but for anti-aliasing, and a
// touch lands where the scaled picture shows its target. While it runs, the pointer is hidden
// (unless asked for) and the X screen saver cannot start; after a SIGTERM it ends with code 0
// and the saver works again.
//
// A second argument that is not a number stops the start at once, at a screen that no longer
// changes: the overview, faded in, under the error box. That takes seconds, where a whole
// start takes twenty.
#include "demo_program.h"
#include "screen_checks.h"
#include "xdisplay.h"
#include "xprobe.h"

#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kShowMs = 60000;
constexpr int kExitMs = 10000;
constexpr QSize kDesign(1920, 1080);
constexpr QRgb kBoxFill = 0xFF303030;
constexpr QRgb kRecentActivities = 0xFF483D8B;

// The program with a start that ends at the error box, on a display of its own.
struct StoppedStart {
    explicit StoppedStart(QSize size, const QProcessEnvironment& settings = {})
        : size(size), display(size),
          program(folder.path(), display,
                  {QStringLiteral("KPA210"), QStringLiteral("x"), QStringLiteral("0")}, settings) {}

    // A point of the 1920 x 1080 design on this screen. The error box is centred, so the
    // points below hold on a wider screen too.
    QPointF onScreen(QPointF design) const {
        const qreal scale = std::min(size.width() / qreal(kDesign.width()),
                                     size.height() / qreal(kDesign.height()));
        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        return centre + (design - QPointF(kDesign.width() / 2.0, kDesign.height() / 2.0)) * scale;
    }
    // The error box's OK button beside its caption, and a point on the box's own fill.
    QPointF okButton() const { return onScreen({928, 610}); }
    QPointF boxFill() const { return onScreen({610, 540}); }

    ::testing::AssertionResult showsErrorBox() const {
        return screenShows(display,
                           {enabledRed(okButton(), QStringLiteral("the OK button")),
                            colourNear(boxFill(), kBoxFill, 3, QStringLiteral("the error box"))},
                           QStringLiteral("error-box-%1x%2").arg(size.width()).arg(size.height()),
                           kShowMs);
    }

    QSize size;
    QTemporaryDir folder;
    XDisplay display;
    DemoProgram program;
};

// Per-pixel difference after both images are averaged over blocks of 4 x 4 pixels at
// 1920 x 1080: what is left is not where glyph edges fall but whether the same things are drawn
// in the same places.
struct Difference {
    int largest = 0;
    double beyondTolerance = 0; // share of blocks
    QPoint worst;
};

QImage blocks(const QImage& shot) {
    const QImage full = shot.scaled(kDesign, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return full.scaled(kDesign / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Difference compare(const QImage& a, const QImage& b, int tolerance) {
    const QImage x = blocks(a), y = blocks(b);
    Difference d;
    int beyond = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            beyond += diff > tolerance;
            if (diff > d.largest) {
                d.largest = diff;
                d.worst = QPoint(col, row) * 4;
            }
        }
    d.beyondTolerance = double(beyond) / (x.width() * x.height());
    return d;
}

TEST(ScreenFit, EverySizeShowsTheSamePictureAsFullHd) {
    const std::vector<QSize> sizes{kDesign, {1280, 720}, {1366, 768}, {2560, 1440}, {3840, 2160}};
    // All at once: each start spends its seconds waiting, not computing.
    std::vector<std::unique_ptr<StoppedStart>> walls;
    for (const QSize& size : sizes)
        walls.push_back(std::make_unique<StoppedStart>(size));
    std::vector<QImage> shots;
    for (const auto& wall : walls) {
        ASSERT_TRUE(wall->showsErrorBox()) << wall->program.errors().toStdString();
        shots.push_back(wall->display.screenshot());
    }
    for (std::size_t k = 1; k < walls.size(); ++k) {
        const QString name =
            QStringLiteral("fit-%1x%2").arg(sizes[k].width()).arg(sizes[k].height());
        const QString kept = keepScreenshot(shots[k], name);
        const Difference d = compare(shots[k], shots[0], 32);
        // Glyph edges move by a fraction of a block between sizes; a tile cut off or a text
        // drawn elsewhere changes whole blocks by far more, over a share of the screen.
        EXPECT_LT(d.beyondTolerance, 0.002)
            << name.toStdString() << ": largest difference " << d.largest << " at (" << d.worst.x()
            << ", " << d.worst.y() << ") of 1920 x 1080; kept in " << kept.toStdString();
        EXPECT_LE(d.largest, 96) << name.toStdString() << " at (" << d.worst.x() << ", "
                                 << d.worst.y() << "); kept in " << kept.toStdString();
    }
    keepScreenshot(shots[0], QStringLiteral("fit-1920x1080"));
}

TEST(ScreenFit, ATouchOnAScaledWallReachesTheControlItShows) {
    StoppedStart wall({1280, 720});
    ASSERT_TRUE(wall.showsErrorBox()) << wall.program.errors().toStdString();
    wall.display.click(wall.okButton());
    EXPECT_TRUE(screenShows(wall.display,
                            {colourNear(wall.boxFill(), kRecentActivities, 3,
                                        QStringLiteral("the overview where the box was"))},
                            QStringLiteral("error-box-closed"), kShowMs));
}

TEST(ScreenFit, ThePointerIsHiddenUnlessAskedFor) {
    QProcessEnvironment showPointer;
    showPointer.insert(QStringLiteral("VERDANE_SHOW_POINTER"), QStringLiteral("1"));
    StoppedStart hidden({1280, 720});
    StoppedStart shown({1280, 720}, showPointer);
    for (const StoppedStart* wall : {&hidden, &shown})
        ASSERT_TRUE(wall->showsErrorBox()) << wall->program.errors().toStdString();
    // Moved over the window, so the window's own pointer is the one shown.
    for (const StoppedStart* wall : {&hidden, &shown})
        wall->display.click(wall->onScreen({200, 900}));
    EXPECT_FALSE(XProbe(hidden.display.name()).pointerVisible());
    EXPECT_TRUE(XProbe(shown.display.name()).pointerVisible());
}

TEST(ScreenFit, TheScreenSaverWaitsWhileTheProgramRunsAndAfterASigtermWorksAgain) {
    StoppedStart wall({640, 360});
    ASSERT_TRUE(wall.showsErrorBox()) << wall.program.errors().toStdString();
    const XProbe probe(wall.display.name());
    probe.setSaverTimeout(1);
    // Three time-outs without input, which would have started the saver three times over.
    QThread::msleep(3000);
    EXPECT_NE(probe.saver(), XProbe::Saver::On);

    wall.program.terminate();
    int exitCode = -1;
    ASSERT_TRUE(wall.program.waitForExit(kExitMs, exitCode)) << "still running after SIGTERM";
    EXPECT_EQ(exitCode, 0) << wall.program.errors().toStdString();
    XProbe::Saver after = probe.saver();
    for (int waited = 0; after != XProbe::Saver::On && waited < kExitMs; waited += 100) {
        QThread::msleep(100);
        after = probe.saver();
    }
    EXPECT_EQ(after, XProbe::Saver::On) << "the saver never started after the program ended";
}

} // namespace
