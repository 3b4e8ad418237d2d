// The event-log query in the dialect of the database reached, its rows read into compact entries
// on the worker thread, and the record of the last reading and of the failures since.
#include "eventlog.h"

#include "platform/rtl/clock.h"
#include "platform/rtl/errors.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// The seven days of the last line, in each dialect: DB2's labelled duration; PostgreSQL's
// interval on the local time (the column is a timestamp without zone, like DB2's, so the
// comparison is in the server's local time there too); SQLite's date function on the text
// "yyyy-mm-dd hh:mm:ss" the embedded file keeps its times in.
QString sevenDaysAgo(QSqlDriver::DbmsType dbms) {
    switch (dbms) {
    case QSqlDriver::PostgreSQL:
        return QStringLiteral("localtimestamp - interval '7 days'");
    case QSqlDriver::SQLite:
        return QStringLiteral("datetime('now', 'localtime', '-7 days')");
    default:
        return QStringLiteral("current timestamp - 7 days");
    }
}

int fieldIndex(const QSqlRecord& record, const char* name) {
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the fields of the date and the time: a timestamp without zone is the wall-clock time as
// written, and converting through the zone would not be safe off the user-interface thread.
rtl::DateTime entryTime(const QVariant& value) {
    QDate date;
    QTime time;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime stamp = value.toDateTime();
        date = stamp.date();
        time = stamp.time();
    } else {
        const QString text = value.toString().trimmed();
        date = QDate::fromString(text.left(10), Qt::ISODate);
        time = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
    }
    // A date the calendar cannot hold is shown as the epoch, not a reading lost.
    try {
        if (date.isValid())
            return rtl::encodeDateTime(date.year(), date.month(), date.day()) +
                   (time.isValid() ? time.msecsSinceStartOfDay() / 86'400'000.0 : 0);
    } catch (const rtl::Error&) {
    }
    return 0;
}

int code(const QVariant& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    return !value.isNull() && ok ? number : -1;
}

// Names, users and levels repeat from row to row: one copy of each text, not one per row.
class Interned {
public:
    QString operator()(const QString& text) {
        auto it = m_texts.constFind(text);
        if (it == m_texts.constEnd())
            it = m_texts.insert(text, text);
        return *it;
    }

private:
    QHash<QString, QString> m_texts;
};

void readEntries(QSqlQuery& query, std::vector<EventLogEntry>& entries) {
    const QSqlRecord record = query.record();
    const int time = fieldIndex(record, "EVENTTIME");
    const int user = fieldIndex(record, "EVENTUSER");
    const int level = fieldIndex(record, "LEVEL");
    const int module = fieldIndex(record, "MODULENAME");
    const int detail = fieldIndex(record, "EVENTDETAIL");
    const int levelCode = fieldIndex(record, "LOGLEVEL");
    const int moduleCode = fieldIndex(record, "MODULE");
    Interned intern;
    while (query.next()) {
        EventLogEntry& e = entries.emplace_back();
        e.time = entryTime(query.value(time));
        e.user = intern(query.value(user).toString().trimmed());
        e.level = intern(query.value(level).toString());
        e.module = intern(query.value(module).toString());
        e.detail = query.value(detail).toString();
        e.levelCode = code(query.value(levelCode));
        e.moduleCode = code(query.value(moduleCode));
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const EventLogEntry& a, const EventLogEntry& b) { return a.time > b.time; });
    entries.shrink_to_fit();
}

bool mentions(const QString& text, std::initializer_list<const char*> phrases) {
    return std::any_of(phrases.begin(), phrases.end(), [&](const char* phrase) {
        return text.contains(QLatin1String(phrase), Qt::CaseInsensitive);
    });
}

} // namespace

QString eventLogSql(QStringList lines, QSqlDriver::DbmsType dbms) {
    // The codes behind the two names: the alert levels are codes, and a touch on an entry goes
    // to the module of its code.
    const qsizetype detail = lines.indexOf(QStringLiteral("  eventdetail"));
    if (detail >= 0) {
        lines[detail] += u',';
        lines.insert(detail + 1, QStringLiteral("  loglevel,"));
        lines.insert(detail + 2, QStringLiteral("  module"));
    }
    if (dbms == QSqlDriver::PostgreSQL || dbms == QSqlDriver::SQLite)
        lines.last() = QStringLiteral("  eventtime > ") + sevenDaysAgo(dbms);
    return lines.join(u'\n');
}

EventLogProblem classifyEventLogError(const QString& text) {
    // SQLite's, PostgreSQL's (42P01), ODBC's (42S02) and DB2's (SQL0204N, 42704) words for a
    // table that is not there.
    if (mentions(text, {"no such table", "does not exist", "42P01", "42S02", "SQL0204N", "42704"}))
        return EventLogProblem::MissingTable;
    if (mentions(text, {"permission denied", "42501", "SQL0551N", "not authorized"}))
        return EventLogProblem::NotAllowed;
    if (db::classifyFailure(text) == db::Failure::Transient)
        return EventLogProblem::Unreachable;
    return EventLogProblem::Other;
}

namespace {

// The embedded database keeps the event log in the same file as the lookup table: the file is
// the schema VERDANE as well.
db::BackgroundQuery::Definition eventLogConnection(const db::Connection& connection) {
    db::BackgroundQuery::Definition definition = db::BackgroundQuery::definitionOf(connection);
    if (definition.backend == db::Connection::Backend::Sqlite)
        definition.sqliteAliases << QStringLiteral("VERDANE");
    return definition;
}

} // namespace

EventLog::EventLog(const db::Connection& connection, QStringList db2Lines)
    : m_query(eventLogConnection(connection)), m_db2Lines(std::move(db2Lines)),
      m_timeoutSeconds(connection.timeoutSeconds()) {}

bool EventLog::refresh() {
    if (m_query.busy())
        return false;
    m_startedAt = rtl::now();
    // Each reading given up leaves a thread waiting in the driver; while a database hangs for
    // hours, a new one every minute would pile them up. Past a few, no reading starts until one
    // of them has returned, and the minute counts as failed.
    if (m_query.stuckThreads() >= kMostStuckReadings) {
        failed(QStringLiteral("no answer from the database: %1 readings still wait for it")
                   .arg(m_query.stuckThreads()),
               m_startedAt);
        return false;
    }
    auto rows = std::make_shared<std::vector<EventLogEntry>>();
    db::BackgroundQuery::Job job;
    job.sql = [lines = m_db2Lines](QSqlDriver::DbmsType dbms) { return eventLogSql(lines, dbms); };
    // The rows are the job's own: an abandoned job may still fill them long after.
    job.read = [rows](QSqlQuery& query) { readEntries(query, *rows); };
    job.done = [this, startedAt = m_startedAt, rows](const db::BackgroundQuery::Outcome& o) {
        finished(o, startedAt, rows);
    };
    return m_query.start(std::move(job));
}

void EventLog::giveUp() {
    if (!m_query.busy())
        return;
    m_query.abandon();
    failed(QStringLiteral("no answer from the database within %1 s").arg(m_timeoutSeconds),
           m_startedAt);
}

void EventLog::finished(const db::BackgroundQuery::Outcome& outcome, rtl::DateTime startedAt,
                        std::shared_ptr<std::vector<EventLogEntry>> rows) {
    if (!outcome.ok) {
        failed(outcome.error, startedAt);
        return;
    }
    m_entries = std::move(*rows);
    m_readAt = startedAt;
    m_failingSince.reset();
    m_problem = EventLogProblem::None;
    m_error.clear();
    if (onChanged)
        onChanged();
}

void EventLog::failed(const QString& error, rtl::DateTime at) {
    ++m_failures;
    if (!m_failingSince)
        m_failingSince = at;
    m_error = error;
    m_problem = error.startsWith(QLatin1String("no answer from the database"))
                    ? EventLogProblem::Unreachable
                    : classifyEventLogError(error);
    if (onChanged)
        onChanged();
}

std::optional<double> EventLog::ageSeconds() const {
    if (!m_readAt)
        return std::nullopt;
    return (rtl::now() - *m_readAt) * 86'400.0;
}
