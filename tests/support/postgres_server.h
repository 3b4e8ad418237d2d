// A real PostgreSQL 15 server for tests: started in a temporary folder on a free loopback port,
// with a database, a login role and an ODBC data source (psqlODBC) in a private odbc.ini.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Construction starts the server (a second or two) and points ODBCINI and ODBCSYSINI of this
// process at the private configuration; destruction stops the server, deletes its folder and
// restores both variables. If the process dies first, a watchdog stops the server.
// Every failure throws std::runtime_error naming the step and carrying its output: tests that
// need the server fail with that reason, they never skip.
class PostgresServer {
public:
    // The server of this test executable, started on first use and stopped at exit. A failed
    // start throws on this call and on every later one.
    static PostgresServer& instance();

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // The database, owned by the login role.
    QString databaseName() const { return QStringLiteral("verdane"); }
    QString userName() const { return QStringLiteral("verdane"); }
    QString password() const { return m_password; }
    // An ODBC data source for the database, registered in odbcIniPath().
    QString dataSourceName() const { return QStringLiteral("verdane"); }
    QString odbcIniPath() const;

    // "Alias=", "User_name=" and "Password=" lines for the data source and the login role, as a
    // connection definition holds them.
    QStringList odbcParams() const;

    // Registers another data source for the database. The driver manager caches what it reads
    // from odbc.ini for a while: add a name before the first connection attempt that uses it.
    void addDataSource(const QString& name) const;
    // A role that can log in over TCP with password and connect to the database.
    void createLoginRole(const QString& name, const QString& password) const;
    // Runs SQL as the superuser in the database and returns the rows psql prints, unaligned,
    // fields separated by "|". Objects it creates belong to the superuser: grant what the login
    // roles need.
    QString runSql(const QString& sql) const { return runSql(sql, databaseName()); }

    // An outage: the server stops (connections are refused) and starts again on the same port,
    // so the data sources stay valid.
    void stopServer();
    void restartServer();

    // SQL quoting for names and text built into runSql() statements.
    static QString quoteIdentifier(const QString& name);
    static QString quoteLiteral(const QString& text);

private:
    void initialize();
    void start(bool samePort = false);
    void startWatchdog() const;
    void stop(const char* mode = "immediate") const;
    QString runSql(const QString& sql, const QString& database) const;
    QString dataDir() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_password;
    QString m_driver;
    int m_port = 0;
    bool m_running = false;
    QByteArray m_savedOdbcIni;
    QByteArray m_savedOdbcSysIni;
    bool m_hadOdbcIni = false;
    bool m_hadOdbcSysIni = false;
};

} // namespace testsupport
