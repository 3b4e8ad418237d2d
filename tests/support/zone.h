// A time zone put in force for the life of a test, before any clock reads it, and the process's
// own put back after it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class ZoneInForce {
public:
    explicit ZoneInForce(const char* zone)
        : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneInForce() {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Whether the C runtime reads zone names such as "Asia/Tokyo" from TZ, which is what a test
    // of the system's zone through TZ needs; Windows' does not.
    static bool takesZoneNames() {
        const ZoneInForce tokyo("Asia/Tokyo");
        const std::time_t noon = 43'200;
        std::tm local{};
        std::tm* got = std::localtime(&noon);
        if (got)
            local = *got;
        return got && local.tm_hour == 21;
    }

    ZoneInForce(const ZoneInForce&) = delete;
    ZoneInForce& operator=(const ZoneInForce&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};
