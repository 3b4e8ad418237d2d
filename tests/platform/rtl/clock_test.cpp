// Claims: the clock's local time is the instant's wall time in the zone in force, to the
// millisecond, on both sides of daylight-saving changes and in zones a fraction of an hour off
// UTC; a zone set while the program runs is in force within a minute.
#include "platform/rtl/clock.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdlib>
#include <ctime>

using namespace rtl;

namespace {

// Puts a time zone in force for the life of a test and the manual clock at a given instant.
class ZoneAndClock {
public:
    explicit ZoneAndClock(const char* zone)
        : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")),
          m_clock(0, QDateTime::fromMSecsSinceEpoch(0)) {
        setZone(zone);
        setClock(&m_clock);
    }
    ~ZoneAndClock() {
        setClock(nullptr);
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneAndClock(const ZoneAndClock&) = delete;
    ZoneAndClock& operator=(const ZoneAndClock&) = delete;

    static void setZone(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
    // Moves the wall clock to `epochMs` without touching the monotonic count.
    void setInstant(std::int64_t epochMs) { m_clock.stepWallClock(epochMs - m_clock.epochMs()); }

private:
    QByteArray m_saved;
    bool m_had;
    ManualClock m_clock;
};

// What Qt makes of the same instant in the same zone.
DateTime qtLocal(std::int64_t epochMs) {
    return fromQDateTime(QDateTime::fromMSecsSinceEpoch(epochMs));
}

} // namespace

TEST(ClockNow, IsTheInstantsWallTimeInTheZoneInForce) {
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
        ZoneAndClock zone(c.zone);
        zone.setInstant(ms);
        EXPECT_EQ(now(), qtLocal(ms));
    }
}

TEST(ClockNow, AZoneSetWhileRunningIsInForceWithinAMinute) {
    ZoneAndClock zone("UTC");
    const std::int64_t noon = 1'767'268'800'000; // 2026-01-01 12:00 UTC
    zone.setInstant(noon);
    const DateTime utcNoon = now();
    // As when the system's zone is changed under a running program: nobody calls tzset().
    qputenv("TZ", "Asia/Tokyo");
    zone.setInstant(noon + 60'000);
    EXPECT_EQ(now(), utcNoon + 9.0 / 24 + 1.0 / (24 * 60));
}
