// The system clock and the process-wide clock selection.
#include "clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

namespace rtl {

namespace {

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
}

} // namespace

// The C library's conversion keeps the zone rules it has read, so daylight saving needs no
// re-reading; Qt's has the library look at the zone file again on every call, a system call a
// second for the overview's clocks. The zone is read again once a minute instead: one set on
// the system while the wall runs shows within a minute.
DateTime Clock::now() const {
    const std::int64_t ms = epochMs();
    const std::int64_t minute = floorDivide(ms, 60'000);
    static std::int64_t zoneReadAt = std::numeric_limits<std::int64_t>::min();
    if (minute != zoneReadAt) {
        tzset();
        zoneReadAt = minute;
    }
    const std::time_t seconds = std::time_t(floorDivide(ms, 1000));
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year < 1 - 1900 || local.tm_year > 9999 - 1900)
        return fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms));
    // A zone that counts leap seconds shows 23:59:60; the calendar has no such second.
    return encodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, std::min(local.tm_sec, 59), int(ms - seconds * 1000LL));
}

std::uint64_t SystemClock::tickCount() const {
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t SystemClock::epochMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

ManualClock::ManualClock(std::uint64_t startTick, const QDateTime& startTime)
    : m_startTick(startTick), m_tick(startTick), m_epochAtStart(startTime.toMSecsSinceEpoch()) {}

namespace {
SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;
} // namespace

Clock& clock() {
    return *g_clock;
}
void setClock(Clock* clock) {
    g_clock = clock ? clock : &g_systemClock;
}

} // namespace rtl
