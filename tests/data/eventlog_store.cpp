// Writing the tests' event log into SQLite and PostgreSQL.
#include "eventlog_store.h"

#include "support/postgres_server.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

const QString kColumns = QStringLiteral(
    "(EVENTTIME timestamp not null, EVENTUSER char(32) not null, LOGLEVEL integer, MODULE "
    "integer, VERDANEVER char(20) not null, EVENTDETAIL varchar(250))");

QString orNull(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

class SqliteStore : public EventStore {
public:
    explicit SqliteStore(QString path) : m_path(std::move(path)) {}

    void configure(db::Connection& connection) const override { connection.useSqliteFile(m_path); }
    void fillLuts(const std::vector<LutsRow>& rows) override { writeSqliteLuts(m_path, rows); }
    void createTable() override { run({QStringLiteral("create table eventlog ") + kColumns}); }
    void dropTable() override { run({QStringLiteral("drop table eventlog")}); }
    void insert(const std::vector<Event>& events) override {
        QStringList sql;
        for (const Event& e : events)
            sql << QStringLiteral("insert into eventlog values ('%1', %2, %3, %4, '1.0', %5)")
                       .arg(eventTimeText(e.minutesAgo),
                            testsupport::PostgresServer::quoteLiteral(e.user), orNull(e.level),
                            orNull(e.module), testsupport::PostgresServer::quoteLiteral(e.detail));
        run(sql);
    }

private:
    void run(const QStringList& statements) const {
        const QString name = QStringLiteral("event-store");
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(m_path);
            if (!database.open())
                throw std::runtime_error(database.lastError().text().toStdString());
            for (const QString& sql : statements) {
                QSqlQuery query(database);
                if (!query.exec(sql))
                    throw std::runtime_error(sql.toStdString() + ": " +
                                             query.lastError().text().toStdString());
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString m_path;
};

class PostgresStore : public EventStore {
public:
    PostgresStore() : m_server(testsupport::PostgresServer::instance()) {}

    void configure(db::Connection& connection) const override {
        connection.params() = m_server.odbcParams();
    }
    void fillLuts(const std::vector<LutsRow>& rows) override { fillPostgresLuts(m_server, rows); }
    void createTable() override {
        const QString role = testsupport::PostgresServer::quoteIdentifier(m_server.userName());
        m_server.runSql(QStringLiteral("create schema if not exists verdane;\n"
                                       "grant usage on schema verdane to %1;\n"
                                       "drop table if exists verdane.eventlog;\n"
                                       "create table verdane.eventlog %2;\n"
                                       "grant select on verdane.eventlog to %1;\n")
                            .arg(role, kColumns));
    }
    void dropTable() override { m_server.runSql(QStringLiteral("drop table verdane.eventlog;")); }
    void insert(const std::vector<Event>& events) override {
        QString sql;
        for (const Event& e : events)
            sql += QStringLiteral(
                       "insert into verdane.eventlog values ('%1', %2, %3, %4, '1.0', %5);\n")
                       .arg(eventTimeText(e.minutesAgo),
                            testsupport::PostgresServer::quoteLiteral(e.user), orNull(e.level),
                            orNull(e.module), testsupport::PostgresServer::quoteLiteral(e.detail));
        m_server.runSql(sql);
    }

private:
    testsupport::PostgresServer& m_server;
};

} // namespace

QString eventTimeText(int minutesAgo) {
    return QDateTime::currentDateTime()
        .addSecs(-60LL * minutesAgo)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::unique_ptr<EventStore> makeSqliteStore(const QString& path) {
    return std::make_unique<SqliteStore>(path);
}

std::unique_ptr<EventStore> makePostgresStore() {
    return std::make_unique<PostgresStore>();
}

std::vector<LutsRow> eventLuts() {
    std::vector<LutsRow> rows{{205, 1, 1, "Information"},
                              {205, 2, 1, "Warning"},
                              {205, 3, 1, "Error"},
                              {205, 4, 1, "Alarm"}};
    for (int section = 1; section <= 16; ++section)
        rows.push_back({206, section, 1, QStringLiteral("Module %1").arg(section)});
    return rows;
}
