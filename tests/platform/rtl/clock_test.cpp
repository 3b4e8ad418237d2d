// Claims: the clock's local time is the instant's wall time in the zone in force, to the
// millisecond, on both sides of daylight-saving changes and in zones a fraction of an hour off
// UTC; a zone set while the program runs is in force within a minute.
#include "platform/rtl/clock.h"
#include "support/zone.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace rtl;

namespace {

// The manual clock in place of the system's, at the epoch until moved.
class ClockAt {
public:
    ClockAt() : m_clock(0, QDateTime::fromMSecsSinceEpoch(0)) { setClock(&m_clock); }
    ~ClockAt() { setClock(nullptr); }
    ClockAt(const ClockAt&) = delete;
    ClockAt& operator=(const ClockAt&) = delete;

    // Moves the wall clock to `epochMs` without touching the monotonic count.
    void setInstant(std::int64_t epochMs) { m_clock.stepWallClock(epochMs - m_clock.epochMs()); }

private:
    ManualClock m_clock;
};

// What Qt makes of the same instant in the same zone.
DateTime qtLocal(std::int64_t epochMs) {
    return fromQDateTime(QDateTime::fromMSecsSinceEpoch(epochMs));
}

} // namespace

TEST(ClockNow, IsTheInstantsWallTimeInTheZoneInForce) {
    if (!ZoneInForce::takesZoneNames())
        GTEST_SKIP() << "the C runtime reads no zone names from TZ (Windows): the system's zone "
                        "is Windows' own setting there; ClockNow.InTheClocksOwnZone stands in";
    struct Case {
        const char* zone;
        const char* utc; // an instant, ISO 8601 in UTC
    };
    // Each zone's daylight-saving changes, a second and a millisecond either side of them, and
    // instants before 1970 and past 2038.
    const Case cases[] = {
        {"Europe/Amsterdam", "2026-03-29T00:59:59.999Z"},
        {"Europe/Amsterdam", "2026-03-29T01:00:00.000Z"},
        {"Europe/Amsterdam", "2026-10-25T00:59:59.999Z"},
        {"Europe/Amsterdam", "2026-10-25T01:00:00.001Z"},
        {"America/Vancouver", "2026-03-08T09:59:59.500Z"},
        {"America/Vancouver", "2026-11-01T09:00:00.000Z"},
        {"America/Vancouver", "1965-07-01T12:00:00.250Z"},
        {"Australia/Lord_Howe", "2026-04-05T14:59:59.000Z"},
        {"Australia/Lord_Howe", "2026-04-05T15:00:00.000Z"},
        {"Asia/Kolkata", "2026-12-31T18:29:59.999Z"},
        {"Pacific/Chatham", "2040-02-29T23:59:59.999Z"},
        {"UTC", "1999-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        const std::int64_t ms = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs)
                                    .toMSecsSinceEpoch();
        ZoneInForce zone(c.zone);
        ClockAt clock;
        clock.setInstant(ms);
        EXPECT_EQ(now(), qtLocal(ms));
    }
}

// The manual clock's own zone, as tests give it where they need one: no TZ, no system zone.
TEST(ClockNow, InTheClocksOwnZone) {
    const struct {
        const char* zone;
        const char* utc;
        QTime wall;
    } cases[] = {
        {"Europe/Amsterdam", "2026-03-29T00:59:59.999Z", QTime(1, 59, 59, 999)},
        {"Europe/Amsterdam", "2026-03-29T01:00:00.000Z", QTime(3, 0)},
        {"Australia/Adelaide", "2026-12-31T13:29:59.999Z", QTime(23, 59, 59, 999)},
        {"America/Vancouver", "2026-11-01T09:00:00.000Z", QTime(1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        const QDateTime instant =
            QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs);
        ManualClock clock(0, instant.toTimeZone(zone));
        setClock(&clock);
        const DateParts parts = decode(now());
        setClock(nullptr);
        EXPECT_EQ(QTime(parts.hour, parts.minute, parts.second, parts.msec), c.wall);
    }
}

TEST(ClockNow, AZoneSetWhileRunningIsInForceWithinAMinute) {
    if (!ZoneInForce::takesZoneNames())
        GTEST_SKIP() << "the C runtime reads no zone names from TZ (Windows), and a test may not "
                        "change Windows' own zone";
    ZoneInForce zone("UTC");
    ClockAt clock;
    const std::int64_t noon = 1'767'268'800'000; // 2026-01-01 12:00 UTC
    clock.setInstant(noon);
    const DateTime utcNoon = now();
    // As when the system's zone is changed under a running program: nobody calls tzset().
    qputenv("TZ", "Asia/Tokyo");
    clock.setInstant(noon + 60'000);
    EXPECT_EQ(now(), utcNoon + 9.0 / 24 + 1.0 / (24 * 60));
}
