// The data module: the database connection and its two queries, the module-name lookup and the
// (never opened) recent event log.
#pragma once

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QString>

#include <cstdint>
#include <optional>

class TData1 {
public:
    TData1();
    ~TData1();
    TData1(const TData1&) = delete;
    TData1& operator=(const TData1&) = delete;

    db::Connection FDConnection1;
    db::Query QParam206;
    db::Query QEventlog_Recent;

    // Closes the connection, appends the alias, user and password lines and opens it; the
    // database layer's error is raised as db::Error. May be called again after a failure.
    void Connect(const QString& alias, const QString& user, const QString& password);
    // Closes and opens the module-name lookup.
    void OpenModuleNames();
    // The first row of the lookup whose LOOKUP is `code`; raises db::Error on a closed query.
    bool LocateSection(int code);
    // RESPONSE of the row found last.
    QString QParam206RESPONSE() const;
    // Why the database settings (VERDANE_DATABASE, VERDANE_DATABASE_TIMEOUT) cannot be used, as
    // Connect() raises it; empty when they can.
    const QString& settingError() const { return m_settingError; }
    // timeoutWatchdogConflict() for this connection's time-out over ODBC; the embedded database
    // does not wait on anyone.
    QString watchdogConflict(std::uint64_t watchdogMs) const;

private:
    QString m_settingError;
    qsizetype m_definitionLines = 0; // the lines from creation, before those of Connect
};

extern TData1* Data1;

// How long a login or a query may wait for the database: VERDANE_DATABASE_TIMEOUT in seconds,
// kDefaultDatabaseTimeoutSeconds when unset; none when it is not a whole number above 0.
inline constexpr int kDefaultDatabaseTimeoutSeconds = 20;
std::optional<int> databaseTimeoutSeconds();
// Empty when a database call that waits `timeoutSeconds` fits within half the watchdog interval
// `watchdogMs` (0: no watchdog); else the error naming both. The loop pings the watchdog every
// half interval and a blocking call holds the ping back, so a longer wait gets the wall killed
// in the middle of every slow login, and started again into the same wait.
QString timeoutWatchdogConflict(int timeoutSeconds, std::uint64_t watchdogMs);
