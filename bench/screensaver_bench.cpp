// The screensaver on the manual clock, offscreen: one hour of the tour measured in real time,
// and a soak of many days of clicks, zooms, tours and the overview's clocks that prints memory
// as the days pass.
//   screensaver_bench hour [WIDTHxHEIGHT=1920x1080]
//   screensaver_bench soak [days=30] [tour-minutes-a-day=2] [WIDTHxHEIGHT=1920x1080]
//   screensaver_bench cycle [WIDTHxHEIGHT=1920x1080]
//
// The soak first tours one whole cycle, so every screen has been shown and the first day is
// read with warm caches. Then every day runs the same way: in the morning someone zooms into a
// module, moves through three more and back to the wall; the countdown runs out and the tour
// starts 190 s after the last click, alternating a module with the overview every 10 s (two
// zooms a tick, the busiest the wall ever is); in the evening someone touches the wall again,
// so memory is read in the same view every day; then the manual clock jumps to the next
// morning, the timers' missed expirations merging into one tick each as after a stalled loop,
// so the dates and day counters move on. The overview's clocks tick throughout. A whole day of
// touring at its own rate is 17,000 zooms and 200,000 frames, hours of real time for 30 days,
// so each day runs the same operations for a few minutes of its time (pass 1440 minutes to
// tour all day, overnight).
#include "measure.h"
#include "wall_fixture.h"

#include "modules/modules.h"
#include "modules/overview.h"
#include "platform/os/process.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kDay = 24 * 60 * kMinute;
constexpr std::uint64_t kTourStart = 190 * kSecond; // after the last click
constexpr std::uint64_t kCycle = 30 * 10 * kSecond; // fifteen modules, each with the overview

QSize parseSize(const char* text) {
    const QList<QByteArray> parts = QByteArray(text).split('x');
    if (parts.size() != 2 || parts[0].toInt() <= 0 || parts[1].toInt() <= 0)
        throw std::invalid_argument(std::string("not a size WIDTHxHEIGHT: ") + text);
    return {parts[0].toInt(), parts[1].toInt()};
}

// Counts what the screensaver's ticks do, its own handler still running.
class TourCounter {
public:
    explicit TourCounter(TVerdane1& main) {
        ui::Timer& timer = *main.ScreenSaverTimer;
        timer.onTimer = [this, &main, handler = std::move(timer.onTimer)](ui::Timer& t) {
            ++ticks;
            if (t.tag() == -1)
                ++tours;
            const bool fromModule = main.CurrentSec != kWallSection;
            handler(t);
            // Every tick passes through the wall: one zoom out unless it was there, one zoom
            // in unless every slot was empty.
            zooms += std::uint64_t(fromModule) + std::uint64_t(main.CurrentSec != kWallSection);
        };
    }
    TourCounter(const TourCounter&) = delete;
    TourCounter& operator=(const TourCounter&) = delete;

    std::uint64_t ticks = 0;
    std::uint64_t tours = 0; // runs begun: first ticks after the countdown, each shuffling anew
    std::uint64_t zooms = 0;
};

int runHour(QSize size) {
    WallFixture f(size, manualClockAt(QDateTime(QDate(2019, 5, 5), QTime(8, 0))));
    f.revealAll();
    f.main.ScreenSaverEnabled = true;
    TourCounter tour(f.main);
    const auto frames = f.window.framesPainted();
    const double real = realSeconds();
    const double cpu = cpuSeconds();
    f.app.runFor(kTourStart + 60 * kMinute);
    const double realSpent = realSeconds() - real;
    const double cpuSpent = cpuSeconds() - cpu;
    const auto painted = f.window.framesPainted() - frames;
    std::printf("screensaver hour at %dx%d (190 s + 3600 s virtual): real %.3f s, cpu %.3f s; "
                "%llu ticks, %llu zooms, %llu frames (%.3f ms real a frame)\n",
                size.width(), size.height(), realSpent, cpuSpent,
                static_cast<unsigned long long>(tour.ticks),
                static_cast<unsigned long long>(tour.zooms),
                static_cast<unsigned long long>(painted),
                painted ? realSpent * 1000 / double(painted) : 0.0);
    std::printf("target: < 1 s real\n");
    return 0;
}

class Soak {
public:
    Soak(QSize size, const QDateTime& start)
        : m_wall(size, manualClockAt(start)), m_tour(m_wall.main) {
        m_wall.revealAll();
        m_wall.main.ScreenSaverEnabled = true;
        m_morning = m_wall.clock.manual()->tickCount();
        // As a complete start leaves it: the overview shown, both clocks running.
        m_wall.main.PanelZoom(kOverviewSection);
        Overview1->ClockTimer->setEnabled(true);
        Overview1->DayTimer->setEnabled(true);
        WallFixture::countTicks(*Overview1->ClockTimer, m_clockTicks);
        WallFixture::countTicks(*Overview1->DayTimer, m_dayTicks);
    }

    // One whole cycle of the tour, so every screen has been painted at every step of its zooms
    // and the first day's reading is of warm caches, not of their filling.
    void warmUp() {
        tourCycle();
        backToTheWall();
    }

    void runFor(std::uint64_t ms) { m_wall.app.runFor(ms); }
    // A touch on the navigation button of the view the tour is in stops it there.
    void stopTour() {
        const int section = m_wall.main.CurrentSec;
        clickTo(*m_wall.main.screen(section).btnNav[std::size_t(moduleInfo(section).navButton)],
                section);
    }
    // The countdown and one cycle of the tour from the view the clock is in.
    void tourCycle() { m_wall.app.runFor(kTourStart + kCycle); }

    // The day's use from its morning: m_clicks, then the tour for `tourMs`.
    void liveDay(int day, std::uint64_t tourMs) {
        int section = day % kModuleCount + 1;
        clickTo(m_wall.main.wallLabel(section), section);
        for (int k = 1; k <= 3; ++k) {
            m_wall.app.runFor(5 * kSecond);
            const int next = (section + 4) % kModuleCount + 1;
            clickTo(*m_wall.main.screen(section).btnNav[std::size_t(moduleInfo(next).navButton)],
                    next);
            section = next;
        }
        m_wall.app.runFor(5 * kSecond);
        clickTo(*m_wall.main.screen(section).btnNav[0], kWallSection);
        m_wall.app.runFor(kTourStart + tourMs);
        // In the evening someone touches the wall: memory is read in the same view every day.
        backToTheWall();
    }

    // The rest of the day in one step of the clock, then the ticks that were due meanwhile.
    void skipToNextMorning() {
        m_wall.clock.manual()->advanceTo(m_morning + kDay);
        m_morning += kDay;
        m_wall.app.processMessages();
    }

    void printMemory(int day, double realStart) const {
        printMemory(day ? "day " + QByteArray::number(day) : "warm-up", realStart);
    }
    void printMemory(const QByteArray& when, double realStart) const {
        std::printf("%-7s (%s): resident %.1f MB, heap in use %.1f KB ([heap] resident %ld KB), "
                    "real %.0f s\n",
                    when.constData(),
                    qPrintable(QDateTime::fromMSecsSinceEpoch(rtl::clock().epochMs())
                                   .toString(QStringLiteral("yyyy-MM-dd"))),
                    double(residentKb()) / 1024, double(heapInUse()) / 1024, heapResidentKb(),
                    realSeconds() - realStart);
    }

    void printTotals(double real, double cpu) const {
        std::printf("totals: %llu clicks, %llu zooms (%llu by clicks, %llu by the tour), %llu "
                    "tour ticks in %llu tours, %llu clock ticks, %llu day ticks, %llu frames; "
                    "real %.0f s, cpu %.0f s\n",
                    static_cast<unsigned long long>(m_clicks),
                    static_cast<unsigned long long>(m_clicks + m_tour.zooms),
                    static_cast<unsigned long long>(m_clicks),
                    static_cast<unsigned long long>(m_tour.zooms),
                    static_cast<unsigned long long>(m_tour.ticks),
                    static_cast<unsigned long long>(m_tour.tours),
                    static_cast<unsigned long long>(m_clockTicks),
                    static_cast<unsigned long long>(m_dayTicks),
                    static_cast<unsigned long long>(m_wall.window.framesPainted()), real, cpu);
    }

private:
    void backToTheWall() {
        if (m_wall.main.CurrentSec != kWallSection)
            clickTo(*m_wall.main.screen(m_wall.main.CurrentSec).btnNav[0], kWallSection);
    }

    // Every click of the soak zooms; one that does not means the soak measures nothing.
    void clickTo(const ui::Control& control, int section) {
        m_wall.click(control);
        ++m_clicks;
        if (m_wall.main.CurrentSec != section)
            throw std::runtime_error("soak: a click meant for section " + std::to_string(section) +
                                     " left the view at section " +
                                     std::to_string(m_wall.main.CurrentSec));
    }

    WallFixture m_wall;
    TourCounter m_tour;
    std::uint64_t m_clicks = 0;
    std::uint64_t m_clockTicks = 0;
    std::uint64_t m_dayTicks = 0;
    std::uint64_t m_morning = 0;
};

int runSoak(int days, int tourMinutes, QSize size) {
    std::printf("soak at %dx%d: a tour cycle to warm up, then %d days, each: 5 or 6 clicks, %d "
                "minutes of the tour, a jump to the next morning; the clocks running\n",
                size.width(), size.height(), days, tourMinutes);
    const double real = realSeconds();
    const double cpu = cpuSeconds();
    Soak soak(size, QDateTime(QDate(2019, 4, 19), QTime(7, 0)));
    soak.warmUp();
    soak.printMemory(0, real);
    soak.skipToNextMorning();
    for (int day = 1; day <= days; ++day) {
        soak.liveDay(day, std::uint64_t(tourMinutes) * kMinute);
        if (day == 1 || day % 10 == 0 || day == days)
            soak.printMemory(day, real);
        soak.skipToNextMorning();
    }
    soak.printTotals(realSeconds() - real, cpuSeconds() - cpu);
    std::printf("target: flat from day 1 to the last day\n");
    return 0;
}

// What one tour cycle leaves on the heap, read as xserver_bench reads the real program on X and
// with the program's malloc settings: once the start has settled (the overview shown, its
// clocks running), after the countdown and a whole cycle, and a minute after a touch stopped
// the tour where it was.
int runCycle(QSize size) {
    os::tuneAllocatorForOneThread();
    const double real = realSeconds();
    Soak soak(size, QDateTime(QDate(2019, 4, 19), QTime(7, 0)));
    soak.runFor(5 * kSecond);
    soak.printMemory(QByteArrayLiteral("start"), real);
    soak.tourCycle();
    soak.printMemory(QByteArrayLiteral("cycle"), real);
    soak.stopTour();
    soak.runFor(kMinute);
    soak.printMemory(QByteArrayLiteral("at rest"), real);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    preferOffscreenPlatform();
    QGuiApplication qtApp(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("hour");
    try {
        if (mode == "hour")
            return runHour(parseSize(argc > 2 ? argv[2] : "1920x1080"));
        if (mode == "soak")
            return runSoak(argc > 2 ? std::atoi(argv[2]) : 30, argc > 3 ? std::atoi(argv[3]) : 2,
                           parseSize(argc > 4 ? argv[4] : "1920x1080"));
        if (mode == "cycle")
            return runCycle(parseSize(argc > 2 ? argv[2] : "1920x1080"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screensaver_bench: %s\n", e.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: screensaver_bench hour [WxH] | soak [days] [tour-minutes] [WxH] | cycle [WxH]\n");
    return 2;
}
