// Idle cost of the running wall on the system clock: wake-ups with no timer due, CPU over a
// period with one 1-second timer repainting a wall label, CPU, frames and wake-ups of the
// overview zoomed in with both of its clocks running, resident memory after the window is shown,
// and what the clocks' glyph tiles hold at the end.
// Usage: idle_bench [seconds-with-timer=60] [seconds-without=10] [seconds-overview=60]
#include "measure.h"
#include "wall_fixture.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/text/textroom.h"
#include "platform/ui/label.h"

#include <cstdio>
#include <cstdlib>

namespace {

double residentMb() {
    return double(residentKb()) / 1024;
}

// CPU, frames and wake-ups of one stretch of the loop.
void measureStretch(WallFixture& f, int seconds, const char* what) {
    const double cpuBefore = cpuSeconds();
    const auto framesBefore = f.window.framesPainted();
    const auto wakeupsBefore = f.app.wakeups();
    f.app.runFor(std::uint64_t(seconds) * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%s, %d s: cpu %.4f s = %.4f %% of one core, %llu frames, %llu wake-ups\n", what,
                seconds, cpu, 100.0 * cpu / seconds,
                static_cast<unsigned long long>(f.window.framesPainted() - framesBefore),
                static_cast<unsigned long long>(f.app.wakeups() - wakeupsBefore));
}

} // namespace

int main(int argc, char** argv) {
    const int withTimer = argc > 1 ? std::atoi(argv[1]) : 60;
    const int without = argc > 2 ? std::atoi(argv[2]) : 10;
    const int overview = argc > 3 ? std::atoi(argv[3]) : 60;
    preferOffscreenPlatform();
    QGuiApplication qtApp(argc, argv);
    WallFixture f;
    f.revealAll();
    std::printf("resident memory after show: %.1f MB\n", residentMb());

    // Nothing is due: the loop must sit in the operating system's wait.
    f.main.UserInactivityTimer->setEnabled(false);
    const auto wakeupsBefore = f.app.wakeups();
    f.app.runFor(std::uint64_t(without) * 1000);
    std::printf("no timer due, %d s: %llu wake-ups (1 expected: the end of the run)\n", without,
                static_cast<unsigned long long>(f.app.wakeups() - wakeupsBefore));

    // One wall label repainted every second.
    ui::Label& label = f.main.wallLabel(kOverviewSection);
    ui::Timer& tick = f.main.addTimer(QStringLiteral("tick"), 1000, true);
    int n = 0;
    tick.onTimer = [&](ui::Timer&) { label.setText(QString::number(++n)); };
    measureStretch(f, withTimer, "1-second timer on the wall");
    tick.setEnabled(false);

    // The overview as a start leaves it: zoomed in, both clocks running. The first seconds are
    // left out: the first day tick rewrites every tile and moves its clock to a minute.
    f.main.PanelZoom(kOverviewSection);
    Overview1->ClockTimer->setEnabled(true);
    Overview1->DayTimer->setEnabled(true);
    f.app.runFor(2500);
    std::printf("resident memory with the overview shown: %.1f MB\n", residentMb());
    measureStretch(f, overview, "overview, both clocks");
    std::printf("resident memory at the end: %.1f MB\n", residentMb());
    ui::TextRoom& room = f.window.textRoom();
    std::printf("glyph tiles in use at the end: %lld bytes; texts drawn by route:",
                static_cast<long long>(room.tiles().bytesInUse()));
    for (int k = 0; k < ui::kTextRoutes; ++k)
        std::printf(" %s %llu", ui::routeName(ui::TextRoute(k)),
                    static_cast<unsigned long long>(room.drawnBy(ui::TextRoute(k))));
    std::printf("\n");
    return 0;
}
