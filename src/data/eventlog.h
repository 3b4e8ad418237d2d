// The recent event log: the data module's query of the last seven days of verdane.eventlog, run
// in the background on a connection of its own, and what the wall knows of its last reading.
#pragma once

#include "platform/db/backgroundquery.h"
#include "platform/rtl/datetime.h"

#include <QSqlDriver>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct EventLogEntry {
    rtl::DateTime time = 0; // EVENTTIME, local wall-clock time
    QString user;           // EVENTUSER without its padding
    QString level;          // the name of LOGLEVEL in group 205; empty when it has none
    QString module;         // the name of MODULE in group 206; empty when it has none
    QString detail;         // EVENTDETAIL
    int levelCode = -1;     // LOGLEVEL; -1 when NULL
    int moduleCode = -1;    // MODULE; -1 when NULL
};

// The statement for the database the connection reached: `db2Lines` is the data module's text,
// which DB2 runs as it is, with the two codes behind the names added to its columns. The date
// arithmetic of its last line is DB2's; PostgreSQL and SQLite get their own here, and nowhere
// else.
QString eventLogSql(QStringList db2Lines, QSqlDriver::DbmsType dbms);

// What a failure of the query is, in the words the wall shows.
enum class EventLogProblem { None, Unreachable, MissingTable, NotAllowed, Other };
EventLogProblem classifyEventLogError(const QString& driverText);

class EventLog {
public:
    // The connection's definition is copied: the event log makes its own connection.
    EventLog(const db::Connection& connection, QStringList db2Lines);

    static constexpr int kMostStuckReadings = 4;

    // Starts a reading; false when one is still under way, or when kMostStuckReadings given up
    // still wait for the database (that minute then counts as failed).
    bool refresh();
    bool busy() const { return m_query.busy(); }
    // A reading past its time-out: abandoned, and counted as failed.
    void giveUp();
    // Called on the user-interface thread after each reading has ended, read or failed.
    std::function<void()> onChanged;

    // Newest first: the rows of the last reading that succeeded.
    const std::vector<EventLogEntry>& entries() const { return m_entries; }
    // When the rows shown were read (the start of that reading); none before the first.
    std::optional<rtl::DateTime> readAt() const { return m_readAt; }
    // Since when the readings fail; none while the last one succeeded.
    std::optional<rtl::DateTime> failingSince() const { return m_failingSince; }
    EventLogProblem problem() const { return m_problem; }
    const QString& error() const { return m_error; }
    int failures() const { return m_failures; }
    // Seconds since the rows shown were read, for a status report; none before the first.
    std::optional<double> ageSeconds() const;

    // The wait for the database of every reading, as the start's connection has it; 0: none.
    int timeoutSeconds() const { return m_timeoutSeconds; }
    db::BackgroundQuery& query() { return m_query; }

private:
    void finished(const db::BackgroundQuery::Outcome& outcome, rtl::DateTime startedAt,
                  std::shared_ptr<std::vector<EventLogEntry>> rows);
    void failed(const QString& error, rtl::DateTime at);

    db::BackgroundQuery m_query;
    QStringList m_db2Lines;
    int m_timeoutSeconds = 0;
    std::vector<EventLogEntry> m_entries;
    std::optional<rtl::DateTime> m_readAt;
    std::optional<rtl::DateTime> m_failingSince;
    rtl::DateTime m_startedAt = 0;
    EventLogProblem m_problem = EventLogProblem::None;
    QString m_error;
    int m_failures = 0;
};
