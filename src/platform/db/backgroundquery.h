// A query run on a thread of its own, with a connection of its own, so that a database that is
// slow or has stopped answering never holds up the thread that asked. One query at a time; the
// caller learns the outcome on its own thread, through its Qt event loop.
#pragma once

#include "connection.h"

#include <QSqlDriver>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlQuery;

namespace db {

class BackgroundQuery {
public:
    // What the worker's connection is made of: the lines, backend and time-out of a Connection.
    struct Definition {
        QStringList params;
        Connection::Backend backend = Connection::Backend::Odbc;
        QString sqliteFile;
        int timeoutSeconds = 0;
        QStringList sqliteAliases;
    };
    static Definition definitionOf(const Connection& connection);

    struct Outcome {
        bool ok = false;
        QString error; // the database layer's message, password scrubbed; empty when ok
    };
    struct Job {
        // The SQL to run, chosen once the connection tells which database it reached: the same
        // statement may need another date arithmetic on another server. Called on the worker.
        std::function<QString(QSqlDriver::DbmsType)> sql;
        // Reads the rows, on the worker, while the query is positioned before the first one.
        std::function<void(QSqlQuery&)> read;
        // Called on the thread that made this object, once the job has ended, unless it was
        // abandoned first.
        std::function<void(const Outcome&)> done;
    };

    // Made on the thread that will receive the outcomes (it needs a QCoreApplication).
    explicit BackgroundQuery(Definition definition);
    // Waits for a job under way, unless it is stuck past the time-out: that one is left behind.
    ~BackgroundQuery();
    BackgroundQuery(const BackgroundQuery&) = delete;
    BackgroundQuery& operator=(const BackgroundQuery&) = delete;

    // False, and nothing happens, while a job is under way.
    bool start(Job job);
    bool busy() const { return m_busy; }
    // Gives up the job under way: its outcome is never delivered, and its thread and
    // connection are left to end by themselves whenever the driver returns. The next job gets a
    // fresh thread and connection. Nothing happens when no job is under way.
    void abandon();
    // How many abandoned threads still wait for their driver.
    int stuckThreads() const;

    // Blocks until the job under way has ended and delivers its outcome at once; false when
    // `ms` passed first. For tests and command-line tools, whose loop does not turn meanwhile.
    bool waitForOutcome(int ms);

private:
    struct Worker;
    void deliver();

    Definition m_definition;
    std::shared_ptr<Worker> m_worker;
    Job m_job;
    bool m_busy = false;
    std::unique_ptr<QObject> m_receiver;
};

} // namespace db
