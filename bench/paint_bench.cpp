// Paint times of whole frames at 1920 x 1080 offscreen: the wall, one module filling the
// window, the overview, a frame in the middle of a zoom from the wall into a module, and frames
// anywhere on that zoom's path, each at a scale met for the first time. The wall, the module,
// the overview and the zoom frames also at 3840 x 2160: the same 1920 x 1080 design, the window
// scaling it by 2.
#include "wall_fixture.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

WallFixture& fixture() {
    static WallFixture f;
    static const bool revealed = (f.revealAll(), true);
    (void)revealed;
    return f;
}

constexpr QSize kFullHd(1920, 1080);

// The window at `pixels`, showing the 1920 x 1080 design scaled to fill it.
void setWindow(QSize pixels) {
    WallFixture& f = fixture();
    if (f.window.pixelSize() != pixels)
        f.window.resize(pixels, ui::fitScale(pixels, kFullHd));
}

void setView(float x, float y, float scale) {
    WallFixture& f = fixture();
    f.main.MainGrid->setPosition(x, y);
    f.main.MainGrid->setScale(scale, scale);
    // As a zoom leaves them: the label over the module that fills the window is hidden.
    const QPointF centre(f.window.size().width() / 2.0, f.window.size().height() / 2.0);
    for (const ModuleInfo& m : kCatalogue) {
        ui::Label& label = f.main.wallLabel(m.section);
        const bool shown = scale >= 1 && label.parent()->windowRect().contains(centre);
        label.setOpacity(shown ? 0.0f : float(f.main.UI_Label_Opacity_Visible));
    }
    f.paintFullFrame(); // warm caches at this view
}

void wallFrames(benchmark::State& state, QSize pixels) {
    setWindow(pixels);
    setView(0, 0, 0.25f);
    for (auto _ : state)
        fixture().paintFullFrame();
}

void BM_WallFrame(benchmark::State& state) {
    wallFrames(state, kFullHd);
}
BENCHMARK(BM_WallFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The window showing the cell at (`x`, `y`) of the wall, at rest.
void restingFrames(benchmark::State& state, QSize pixels, float x, float y) {
    setWindow(pixels);
    setView(x, y, 1);
    for (auto _ : state)
        fixture().paintFullFrame();
}

// Lights sits in the cell of row 1, column 2.
void BM_ModuleFrame(benchmark::State& state) {
    restingFrames(state, kFullHd, -1920, 0);
}
BENCHMARK(BM_ModuleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OverviewFrame(benchmark::State& state) {
    restingFrames(state, kFullHd, 0, 0);
}
BENCHMARK(BM_OverviewFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZoomMidpointFrame(benchmark::State& state) {
    setWindow(kFullHd);
    // Halfway from the wall to Imaging (cell 23): scale 0.625, several cells partly on screen.
    setView(float(0.5 * -2 * 1920), float(0.5 * -1 * 1080), 0.625f);
    for (auto _ : state)
        fixture().paintFullFrame();
}
BENCHMARK(BM_ZoomMidpointFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void zoomMovingFrames(benchmark::State& state, QSize pixels) {
    setWindow(pixels);
    // Both ends at rest first, as after a first tour of the screensaver.
    setView(0, 0, 0.25f);
    setView(-2 * 1920, -1080, 1);
    // A real zoom never repeats a scale: each frame goes a golden-ratio step further along the
    // path from the wall into Imaging, wrapping round, so no scale comes back.
    double t = 0;
    for (auto _ : state) {
        t = std::fmod(t + 0.6180339887498949, 1.0);
        const auto scale = float(0.25 + 0.75 * t);
        fixture().main.MainGrid->setPosition(float(t * -2 * 1920), float(t * -1080));
        fixture().main.MainGrid->setScale(scale, scale);
        fixture().paintFullFrame();
    }
}

void BM_ZoomMovingFrame(benchmark::State& state) {
    zoomMovingFrames(state, kFullHd);
}
BENCHMARK(BM_ZoomMovingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WallFrame4K(benchmark::State& state) {
    wallFrames(state, kFullHd * 2);
}
BENCHMARK(BM_WallFrame4K)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ModuleFrame4K(benchmark::State& state) {
    restingFrames(state, kFullHd * 2, -1920, 0);
}
BENCHMARK(BM_ModuleFrame4K)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OverviewFrame4K(benchmark::State& state) {
    restingFrames(state, kFullHd * 2, 0, 0);
}
BENCHMARK(BM_OverviewFrame4K)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZoomMovingFrame4K(benchmark::State& state) {
    zoomMovingFrames(state, kFullHd * 2);
}
BENCHMARK(BM_ZoomMovingFrame4K)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qtApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
