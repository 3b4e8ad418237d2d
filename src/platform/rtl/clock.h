// Where time comes from: the system clock in production, a manual clock in tests. Everything that
// reads the time (timers, paced waits, the screens' "now") goes through the current clock.
#pragma once

#include "datetime.h"

#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace rtl {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic 64-bit counter; never wraps, never goes back.
    virtual std::uint64_t tickCount() const = 0;
    // Wall-clock time as milliseconds since 1970-01-01 UTC.
    virtual std::int64_t epochMs() const = 0;
    // Whether waits on this clock pass by themselves (system) or are advanced by the loop (manual).
    virtual bool isManual() const = 0;

    // The zone local time is reckoned in when it is not the system's. A test gives its clock
    // one rather than set TZ, which Windows' C runtime reads only in the form "CET-1CEST".
    virtual std::optional<QTimeZone> zone() const { return std::nullopt; }

    // Local wall-clock time now, as a DateTime.
    DateTime now() const;
};

class SystemClock final : public Clock {
public:
    std::uint64_t tickCount() const override;
    std::int64_t epochMs() const override;
    bool isManual() const override { return false; }
};

// Time stands still until advanced. The loop advances it to the next due timer or scheduled
// input when it would otherwise block, so tests run minutes of virtual time in milliseconds.
class ManualClock final : public Clock {
public:
    // Starts at the given tick count and local wall-clock time; a start time given in a time
    // zone (Qt::TimeZone) makes that zone the clock's.
    ManualClock(std::uint64_t startTick, const QDateTime& startTime);
    std::optional<QTimeZone> zone() const override { return m_zone; }
    std::uint64_t tickCount() const override { return m_tick; }
    std::int64_t epochMs() const override {
        return m_epochAtStart + std::int64_t(m_tick - m_startTick);
    }
    bool isManual() const override { return true; }

    void advance(std::uint64_t ms) { m_tick += ms; }
    // Sets the wall clock forward (or back, with a negative step) without moving the monotonic
    // count, as an NTP step or a hand-set clock does.
    void stepWallClock(std::int64_t ms) { m_epochAtStart += ms; }
    void advanceTo(std::uint64_t tick) {
        if (tick > m_tick)
            m_tick = tick;
    }

private:
    std::uint64_t m_startTick;
    std::uint64_t m_tick;
    std::int64_t m_epochAtStart;
    std::optional<QTimeZone> m_zone;
};

// The process-wide clock; the system clock unless a test installs another.
Clock& clock();
void setClock(Clock* clock); // nullptr restores the system clock

// Shorthand for clock().now().
inline DateTime now() {
    return clock().now();
}

} // namespace rtl
