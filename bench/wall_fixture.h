// A main window on an offscreen window (1920 x 1080 unless asked otherwise), as the benchmarks
// measure it, on the system clock or on a manual clock.
#pragma once

#include "app/mainwindow.h"

#include "platform/rtl/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <QGuiApplication>

#include <cstdint>
#include <memory>

// Puts a manual clock in force for the life of the fixture, or leaves the system clock.
class InstalledClock {
public:
    explicit InstalledClock(std::unique_ptr<rtl::ManualClock> manual);
    ~InstalledClock();
    InstalledClock(const InstalledClock&) = delete;
    InstalledClock& operator=(const InstalledClock&) = delete;
    rtl::ManualClock* manual() const { return m_manual.get(); }

private:
    std::unique_ptr<rtl::ManualClock> m_manual;
};

struct WallFixture {
    // With `manual`, that clock is installed before the main window reads the time (its start
    // time, its timers' countdowns), so everything runs on virtual time.
    explicit WallFixture(QSize size = QSize(1920, 1080),
                         std::unique_ptr<rtl::ManualClock> manual = nullptr);
    // Names and reveals every module as a complete start would, without a database: labels
    // touchable, navigation buttons named and enabled, screensaver slots filled, startup timer
    // off.
    void revealAll();
    // Repaints the whole window once.
    void paintFullFrame();
    // A press and release at the middle of what `control` shows, through the window's
    // hit-testing, dispatched at once (a zoom it starts runs to its end).
    void click(const ui::Control& control);
    // Counts the ticks of `timer` into `count`, its own handler still running.
    static void countTicks(ui::Timer& timer, std::uint64_t& count);

    // First, so the clock outlives everything that reads it.
    InstalledClock clock;
    ui::Application app;
    TVerdane1App main;
    ui::OffscreenWindow window;
};

// A manual clock that starts beyond 2^32 ms, where a 32-bit tick count would have wrapped.
std::unique_ptr<rtl::ManualClock> manualClockAt(const QDateTime& localStart);
