// A database connection set up by parameter lines, opened either through ODBC by data source name
// or on an embedded SQLite file attached read-only as schema REFSTORE.
#pragma once

#include "error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {

// What a failure tells about trying again. Only a refused login is known to stay as it is: the
// same name and password are refused again, and every try counts towards locking the account.
// Anything else may pass by itself (a server down, restarting or busy, a broken line, a port
// where something else answers for a while), so that is what a text not recognised here means.
enum class Failure {
    Transient,    // may pass: tried again after pauses
    SessionLost,  // the server ended a session that was open: a new one may be made at once
    NotInstalled, // no such data source or driver for the driver manager, or its library missing
    LoginRefused, // the user name or password was refused
};

// Reads the kind from the driver's text: the SQLSTATE or the DB2 message number where the driver
// gives one, else the wording of the drivers met here (unixODBC, psqlODBC and libpq).
Failure classifyFailure(const QString& text);

// The driver's text cut to its cause, for a line that has room for a few words: the first line,
// without the vendor tags in brackets in front, the database layer's "Unable to ..." behind and
// the "connection to server at ... failed:" of libpq, and of a DB2 message its first sentence.
QString failureCause(const QString& text);

// Qt loads its database drivers through the application object: a QCoreApplication (or a
// subclass) must exist before a connection is opened.
class Connection {
public:
    enum class Backend { Odbc, Sqlite };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // "Key=Value" lines. Keys are matched without regard to case; when a key repeats, the last
    // line wins. Read by the ODBC backend:
    //   Alias         the ODBC data source name
    //   User_name     the database user
    //   Password      the password
    //   ODBCAdvanced  further connection attributes ("MODE=SHARE"), appended as given: they come
    //                 from code, never from outside input
    // DriverID is accepted and not needed: the backend is chosen by useSqliteFile().
    QStringList& params() { return m_params; }
    const QStringList& params() const { return m_params; }
    // The value of the last line for key; a null string when there is none.
    QString param(QStringView key) const;

    // ODBC unless useSqliteFile() was called. Takes effect on the next connect.
    Backend backend() const { return m_backend; }
    void useSqliteFile(const QString& path);
    QString sqliteFile() const { return m_sqliteFile; }
    // A further schema name under which the embedded database's file is attached (read-only,
    // like the first), for statements that name another schema of the same database.
    void attachSqliteFileAs(const QString& schema) { m_sqliteAliases.append(schema); }
    const QStringList& sqliteAliases() const { return m_sqliteAliases; }

    // How long a login and every later request may wait for the database before they fail; 0
    // leaves the driver's own defaults (which may wait for ever). Takes effect on the next
    // connect. ODBC only: the embedded database does not wait on anyone.
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    int timeoutSeconds() const { return m_timeoutSeconds; }

    // Connecting throws Error with the database layer's message (the password scrubbed from it)
    // and leaves the connection closed. Disconnecting never throws.
    void setConnected(bool connected);
    bool connected() const;

    // The QSqlDatabase connection this object owns; unique per Connection, removed with it.
    const QString& connectionName() const { return m_name; }

    // text with the value of every password attribute of a connection string in it ("PWD=..."
    // up to ";", or "PWD={...}" with "}}" inside, in any case) replaced by "***", and everything
    // else as it was. Drivers do not echo a password; replacing the password's text wherever it
    // appears would give it away ("server" turns "connection to server at" into
    // "connection to *** at") and change the message. Everything the database layer reports
    // passes through here before it leaves this layer.
    static QString scrubbed(QString text);

    // The ODBC connection string these lines produce, exactly as the driver manager receives it.
    // Throws Error when a value cannot be passed (see connection.cpp).
    static QString odbcConnectionString(const QStringList& params);

private:
    // Register the Qt connection and open it; the failure text, if any, is still unscrubbed.
    std::optional<QString> openOdbc() const;
    std::optional<QString> openSqlite() const;
    void disconnect();

    QStringList m_params;
    Backend m_backend = Backend::Odbc;
    QString m_sqliteFile;
    QStringList m_sqliteAliases;
    QString m_name;
    int m_timeoutSeconds = 0;
};

} // namespace db
