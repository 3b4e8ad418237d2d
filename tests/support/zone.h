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
    ZoneInForce(const ZoneInForce&) = delete;
    ZoneInForce& operator=(const ZoneInForce&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};
