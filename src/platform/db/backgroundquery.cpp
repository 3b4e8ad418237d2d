// The worker of a BackgroundQuery: a thread that keeps its connection between jobs, and the
// hand-over of each outcome to the thread that asked, through a queued call on its Qt loop.
#include "backgroundquery.h"

#include <QCoreApplication>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

namespace {
std::atomic<int> stuckCount{0};
} // namespace

// Shared by the owner and the thread, which may outlive the owner when it is stuck in a driver
// call; everything but `thread` is guarded by `mutex`.
struct BackgroundQuery::Worker {
    std::mutex mutex;
    std::condition_variable wake;  // to the thread: a job, or the end
    std::condition_variable ended; // to waitForOutcome: a job has ended
    std::thread thread;
    bool hasJob = false;
    bool done = false;
    bool stop = false;
    bool abandoned = false;
    std::function<QString(QSqlDriver::DbmsType)> sql;
    std::function<void(QSqlQuery&)> read;
    Outcome outcome;
    QObject* receiver = nullptr; // where the outcome is announced; null once nobody listens
    std::function<void()> announce;

    void run(const Definition& definition);
    Outcome runJob(std::unique_ptr<Connection>& connection, const Definition& definition);
};

BackgroundQuery::Definition BackgroundQuery::definitionOf(const Connection& connection) {
    return {connection.params(), connection.backend(), connection.sqliteFile(),
            connection.timeoutSeconds(), connection.sqliteAliases()};
}

BackgroundQuery::Outcome BackgroundQuery::Worker::runJob(std::unique_ptr<Connection>& connection,
                                                         const Definition& definition) {
    Outcome outcome;
    try {
        if (!connection || !connection->connected()) {
            connection = std::make_unique<Connection>();
            connection->params() = definition.params;
            if (definition.backend == Connection::Backend::Sqlite)
                connection->useSqliteFile(definition.sqliteFile);
            for (const QString& alias : definition.sqliteAliases)
                connection->attachSqliteFileAs(alias);
            connection->setTimeoutSeconds(definition.timeoutSeconds);
            connection->setConnected(true);
        }
        QSqlDatabase database = QSqlDatabase::database(connection->connectionName(), false);
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(sql(database.driver()->dbmsType())))
            throw Error(Connection::scrubbed(query.lastError().text()));
        read(query);
        if (query.lastError().isValid())
            throw Error(Connection::scrubbed(query.lastError().text()));
        outcome.ok = true;
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const Error*>(&e);
        outcome.error = error ? error->message() : QString::fromUtf8(e.what());
    }
    // A line that broke leaves a connection that fails every later job: the next one makes
    // its own.
    if (!outcome.ok)
        connection.reset();
    return outcome;
}

void BackgroundQuery::Worker::run(const Definition& definition) {
    std::unique_ptr<Connection> connection;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return hasJob || stop; });
        if (stop)
            break;
        lock.unlock();
        Outcome result = runJob(connection, definition);
        lock.lock();
        hasJob = false;
        sql = nullptr;
        read = nullptr;
        if (abandoned)
            break;
        outcome = std::move(result);
        done = true;
        ended.notify_all();
        if (receiver)
            QMetaObject::invokeMethod(receiver, announce, Qt::QueuedConnection);
    }
    const bool wasAbandoned = abandoned;
    lock.unlock();
    // The connection belongs to this thread and goes with it.
    connection.reset();
    if (wasAbandoned)
        --stuckCount;
}

BackgroundQuery::BackgroundQuery(Definition definition)
    : m_definition(std::move(definition)), m_receiver(std::make_unique<QObject>()) {}

BackgroundQuery::~BackgroundQuery() {
    if (!m_worker)
        return;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->receiver = nullptr;
        m_worker->stop = true;
    }
    m_worker->wake.notify_all();
    // A job still under way at the end waits at most for the driver's time-out; one stuck
    // beyond it would hold the program's end for ever.
    if (m_busy)
        abandon();
    else
        m_worker->thread.join();
}

bool BackgroundQuery::start(Job job) {
    if (m_busy)
        return false;
    if (!m_worker) {
        m_worker = std::make_shared<Worker>();
        m_worker->receiver = m_receiver.get();
        m_worker->announce = [this] { deliver(); };
        m_worker->thread = std::thread(
            [worker = m_worker, definition = m_definition] { worker->run(definition); });
    }
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->sql = std::move(job.sql);
        m_worker->read = std::move(job.read);
        m_worker->hasJob = true;
        m_worker->done = false;
    }
    m_job.done = std::move(job.done);
    m_busy = true;
    m_worker->wake.notify_all();
    return true;
}

void BackgroundQuery::abandon() {
    if (!m_busy || !m_worker)
        return;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->abandoned = true;
        m_worker->receiver = nullptr;
        ++stuckCount;
        // It may have ended just now: then it is not stuck, and leaves at once.
        if (m_worker->done) {
            m_worker->stop = true;
            m_worker->wake.notify_all();
        }
    }
    m_worker->thread.detach();
    m_worker.reset();
    m_job = {};
    m_busy = false;
}

int BackgroundQuery::stuckThreads() const {
    return stuckCount;
}

void BackgroundQuery::deliver() {
    if (!m_worker)
        return;
    Outcome outcome;
    {
        std::lock_guard lock(m_worker->mutex);
        if (!m_worker->done)
            return;
        m_worker->done = false;
        outcome = std::move(m_worker->outcome);
    }
    m_busy = false;
    const Job job = std::exchange(m_job, {});
    if (job.done)
        job.done(outcome);
}

bool BackgroundQuery::waitForOutcome(int ms) {
    if (!m_busy)
        return true;
    {
        std::unique_lock lock(m_worker->mutex);
        if (!m_worker->ended.wait_for(lock, std::chrono::milliseconds(ms),
                                      [this] { return m_worker->done; }))
            return false;
    }
    deliver();
    return true;
}

} // namespace db
