// Opening a Connection: the ODBC connection string is escaped here and fitted around what Qt's
// ODBC driver does to it; the SQLite file is attached read-only behind an in-memory database.
#include "connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtGlobal>

#include "platform/os/odbc.h"
#include "platform/os/process.h"

#include <algorithm>
#include <atomic>

namespace db {

namespace {

std::atomic<quint64> nextConnectionNumber{1};

QString lastValue(const QStringList& params, QStringView key) {
    for (auto line = params.crbegin(); line != params.crend(); ++line) {
        const qsizetype equals = line->indexOf(u'=');
        if (equals >= 0 && QStringView(*line).first(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line->mid(equals + 1);
    }
    return {};
}

// ODBC lets a value hold anything when it is put in braces with "}" doubled. Values that need
// no braces go bare, because psqlODBC 13 keeps the braces of DSN and UID values as part of the
// name; DB2 and the driver manager take either form.
QString odbcValue(const QString& value) {
    constexpr QStringView special = u"[]{}(),;?*=!@";
    const bool needsBraces =
        !value.isEmpty() &&
        (value.front().isSpace() || value.back().isSpace() ||
         std::any_of(value.begin(), value.end(), [&](QChar c) { return special.contains(c); }));
    if (!needsBraces)
        return value;
    return QChar(u'{') + QString(value).replace(u'}', QStringLiteral("}}")) + QChar(u'}');
}

// What Qt's ODBC driver (Qt 6.4) does with the database name: one containing ".dsn" becomes
// "FILEDSN=" plus the name, one containing "DRIVER=" or "SERVER=" is passed as it is, any other
// gets "DSN=" in front. The user name and password follow as ";UID=..." and ";PWD=..." exactly
// as given, and only when not empty. The tests on the real driver depend on this staying so.
// Newer Qt versions quote a value holding ";" in double quotes, which would split a braced value
// again and let a password add attributes: check QODBCDriver::open() before allowing them.
static_assert(QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "the ODBC connection string is fitted to Qt 6.4's ODBC driver");

bool qtPassesUnchanged(QStringView databaseName) {
    return databaseName.contains(u"DRIVER=", Qt::CaseInsensitive) ||
           databaseName.contains(u"SERVER=", Qt::CaseInsensitive);
}

bool qtTakesForFileDsn(QStringView text) {
    return text.contains(u".dsn", Qt::CaseInsensitive);
}

// The three values handed to QSqlDatabase. Each carries its attribute value escaped, so Qt only
// concatenates. The user name and password go through setUserName()/setPassword(), where Qt's
// ".dsn" test does not look: a password containing ".dsn" still works.
struct OdbcLogin {
    QString databaseName;
    QString userName;
    QString password;
};

OdbcLogin odbcLogin(const QStringList& params) {
    for (QStringView key : {u"Alias", u"User_name", u"Password", u"ODBCAdvanced"}) {
        // Drivers read the string up to a NUL: what follows it would be lost or misread.
        if (lastValue(params, key).contains(QChar(0)))
            throw Error(QStringLiteral("The connection parameter %1 contains a NUL character, "
                                       "which an ODBC connection string cannot carry")
                            .arg(key));
    }
    const QString alias = lastValue(params, u"Alias");
    const QString advanced = lastValue(params, u"ODBCAdvanced");
    // No escaping helps here: Qt would read the whole connection as a file data source.
    if (qtTakesForFileDsn(alias))
        throw Error(QStringLiteral("The ODBC data source name \"%1\" contains \".dsn\", which "
                                   "Qt's ODBC driver would open as a file data source")
                        .arg(alias));
    if (qtTakesForFileDsn(advanced))
        throw Error(QStringLiteral("The ODBCAdvanced connection attributes contain \".dsn\", "
                                   "which Qt's ODBC driver would open as a file data source"));

    QString attributes = odbcValue(alias);
    if (!advanced.isEmpty())
        attributes += u';' + advanced;
    return {qtPassesUnchanged(attributes) ? QStringLiteral("DSN=") + attributes : attributes,
            odbcValue(lastValue(params, u"User_name")), odbcValue(lastValue(params, u"Password"))};
}

QString composedByQt(const OdbcLogin& login) {
    QString text = qtPassesUnchanged(login.databaseName)
                       ? login.databaseName
                       : QStringLiteral("DSN=") + login.databaseName;
    if (!login.userName.isEmpty())
        text += QStringLiteral(";UID=") + login.userName;
    if (!login.password.isEmpty())
        text += QStringLiteral(";PWD=") + login.password;
    return text;
}

// SQLite decodes %HH in a URI path, so QUrl's full encoding keeps "?", "#" and "%" in the file
// name from starting parameters or escapes of their own.
QString readOnlyUri(const QString& absolutePath) {
    return QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=ro");
}

// Qt's ODBC driver hands out its connection handle as a QVariant holding an SQLHANDLE.
SQLHDBC odbcHandle(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "void*") != 0 || !handle.constData())
        return nullptr;
    return *static_cast<const SQLHDBC*>(handle.constData());
}

// Through the driver manager Qt's ODBC driver has loaded (its connection keeps it loaded);
// without one there is no ODBC connection to set. An integer attribute is the same to the
// narrow and the wide entry point.
void setQueryTimeout(SQLHDBC connection, int seconds) {
    if (void* set = os::loadedLibraryFunction(VERDANE_ODBC_SONAME, "SQLSetConnectAttrW"))
        reinterpret_cast<decltype(&SQLSetConnectAttrW)>(set)(
            connection, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
}

bool matchesAny(const QString& text, std::initializer_list<const char*> phrases) {
    return std::any_of(phrases.begin(), phrases.end(), [&](const char* phrase) {
        return text.contains(QLatin1String(phrase), Qt::CaseInsensitive);
    });
}

} // namespace

Failure classifyFailure(const QString& text) {
    // DB2's SQL30082N (security processing failed: user or password, or the account locked or
    // expired) comes with SQLSTATE 08001, the state of every failed connection, so the message
    // number decides first.
    if (matchesAny(text, {"SQL30082N", "password authentication failed", "no pg_hba.conf entry"}))
        return Failure::LoginRefused;
    // The driver manager's: no data source of that name, or its driver not registered (both
    // IM002), and a registered driver whose library is not there.
    if (matchesAny(text, {"Data source name not found", "Can't open lib"}))
        return Failure::NotInstalled;
    // DB2 ends its messages with "SQLSTATE=08001"; other drivers may write "SQLSTATE 08001" or,
    // through Qt when the driver gives no text, "SqlState=08001".
    static const QRegularExpression sqlState(QStringLiteral("SQLSTATE[=: ]*([0-9A-Z]{5})"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch state = sqlState.match(text);
    if (state.hasMatch()) {
        const QString code = state.captured(1).toUpper();
        if (code.startsWith(QLatin1String("28")))
            return Failure::LoginRefused;
        if (code == QLatin1String("IM002") || code == QLatin1String("IM003"))
            return Failure::NotInstalled;
        // 08S01 the link failed, 08003 no connection, 08006 the connection failed, 57P01 the
        // server ended the session, 40003 and 55032 (DB2) the statement's end is unknown or the
        // agent was forced off.
        for (const char* lost : {"08S01", "08003", "08006", "57P01", "40003", "55032"})
            if (code == QLatin1String(lost))
                return Failure::SessionLost;
    }
    // libpq and psqlODBC when the server ends a session (pg_terminate_backend, a fast shutdown,
    // an idle-session time-out) or the line drops, DB2 when its agent is forced off (SQL1224N),
    // the line breaks (SQL30081N) or the client was rerouted (SQL30108N).
    if (matchesAny(text,
                   {"terminating connection due to", "The connection has been lost",
                    "The connection is down", "connection lost", "server closed the connection",
                    "no connection to the server", "could not receive data from server",
                    "could not send data to server", "SQL1224N", "SQL30081N", "SQL30108N"}))
        return Failure::SessionLost;
    return Failure::Transient;
}

QString failureCause(const QString& text) {
    static const QRegularExpression vendorTags(QStringLiteral(R"(^\s*(\[[^\]]*\]\s*)+)"));
    static const QRegularExpression unableTo(QStringLiteral(R"(\s*QODBC\d*: Unable to .*$)"));
    static const QRegularExpression libpqServer(
        QStringLiteral(R"(connection to server (at|on) .*? failed:\s*)"));
    static const QRegularExpression db2Sentence(QStringLiteral(R"(^(SQL\d{4,5}[NWC]\s.*?\.)\s)"));
    QString cause = text.section(u'\n', 0, 0);
    cause.remove(vendorTags);
    cause.remove(unableTo);
    cause.remove(libpqServer);
    cause = cause.simplified();
    if (const QRegularExpressionMatch db2 = db2Sentence.match(cause + u' '); db2.hasMatch())
        cause = db2.captured(1).simplified();
    while (cause.endsWith(u';') || cause.endsWith(u':'))
        cause.chop(1);
    if (cause.isEmpty())
        cause = text.simplified();
    if (cause.isEmpty())
        return QStringLiteral("the driver gave no message");
    constexpr qsizetype kLongest = 100;
    if (cause.size() > kLongest)
        cause = cause.first(kLongest - 3).trimmed() + QStringLiteral("...");
    return cause;
}

Connection::Connection()
    : m_name(QStringLiteral("db::Connection/%1").arg(nextConnectionNumber++)) {}

Connection::~Connection() {
    disconnect();
}

QString Connection::param(QStringView key) const {
    return lastValue(m_params, key);
}

void Connection::useSqliteFile(const QString& path) {
    m_backend = Backend::Sqlite;
    m_sqliteFile = path;
}

bool Connection::connected() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::setConnected(bool connected) {
    if (connected == this->connected())
        return;
    if (!connected) {
        disconnect();
        return;
    }
    const std::optional<QString> failure = m_backend == Backend::Odbc ? openOdbc() : openSqlite();
    if (failure) {
        QSqlDatabase::removeDatabase(m_name);
        throw Error(scrubbed(*failure));
    }
}

std::optional<QString> Connection::openOdbc() const {
    const OdbcLogin login = odbcLogin(m_params);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    database.setDatabaseName(login.databaseName);
    database.setUserName(login.userName);
    database.setPassword(login.password);
    if (m_timeoutSeconds > 0)
        database.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                .arg(m_timeoutSeconds));
    // The driver's own time, whatever clock the rest of the program runs on: the driver waits in
    // real time.
    QElapsedTimer attempt;
    attempt.start();
    const bool opened = database.open();
    // The driver has used it; Qt need not keep a copy.
    database.setPassword(QString());
    if (!opened) {
        const QString text = database.lastError().text();
        // libpq, for one, counts its time-out in whole seconds of the wall clock, so it may give
        // up to a second early.
        const qint64 limitMs = qint64(m_timeoutSeconds) * 1000;
        if (m_timeoutSeconds > 0 && attempt.elapsed() >= std::max(limitMs - 1000, limitMs / 2))
            return QStringLiteral("no answer from the database within %1 s: %2")
                .arg(m_timeoutSeconds)
                .arg(text);
        return text;
    }
    // Qt sets no statement attributes before it runs a statement, so the query time-out goes on
    // the connection, where ODBC drivers take it as the default of every statement made later
    // (psqlODBC turns it into the server's statement_timeout, DB2 CLI times the call itself). A
    // driver without it keeps its own behaviour: the connection is there, and that is what counts.
    if (m_timeoutSeconds > 0)
        if (const SQLHDBC handle = odbcHandle(database))
            setQueryTimeout(handle, m_timeoutSeconds);
    return std::nullopt;
}

std::optional<QString> Connection::openSqlite() const {
    if (m_sqliteFile.isEmpty())
        throw Error(QStringLiteral("No embedded database file is given"));
    const QString path = QFileInfo(m_sqliteFile).absoluteFilePath();
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(QStringLiteral(":memory:"));
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!database.open())
        return database.lastError().text();
    // Read-only, so that a missing file is an error instead of a new empty database; bound, so
    // that the file name cannot change the statement.
    QSqlQuery attach(database);
    attach.prepare(QStringLiteral("attach database ? as REFSTORE"));
    attach.addBindValue(readOnlyUri(path));
    if (!attach.exec())
        return QStringLiteral("Cannot open the embedded database file %1: %2")
            .arg(QDir::toNativeSeparators(path), attach.lastError().text());
    for (const QString& schema : m_sqliteAliases) {
        QSqlQuery alias(database);
        alias.prepare(QStringLiteral("attach database ? as \"%1\"")
                          .arg(QString(schema).replace(u'"', QStringLiteral("\"\""))));
        alias.addBindValue(readOnlyUri(path));
        if (!alias.exec())
            return QStringLiteral("Cannot open the embedded database file %1 as %2: %3")
                .arg(QDir::toNativeSeparators(path), schema, alias.lastError().text());
    }
    return std::nullopt;
}

void Connection::disconnect() {
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QString Connection::scrubbed(QString text) {
    const QString mask = QStringLiteral("***");
    const auto isBlank = [&text](qsizetype i) { return i < text.size() && text[i].isSpace(); };
    for (qsizetype at = text.indexOf(u"PWD", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"PWD", at + 3, Qt::CaseInsensitive)) {
        // "PWD" as a word of its own, then "=": the attribute, not part of another name.
        if (at > 0 && (text[at - 1].isLetterOrNumber() || text[at - 1] == u'_'))
            continue;
        qsizetype start = at + 3;
        while (isBlank(start))
            ++start;
        if (start >= text.size() || text[start] != u'=')
            continue;
        ++start;
        while (isBlank(start))
            ++start;
        // A braced value ends at the first "}" that is not doubled, a bare one at ";"; either
        // runs to the end of the text when its end is missing.
        qsizetype end = start;
        if (end < text.size() && text[end] == u'{') {
            for (++end; end < text.size(); ++end) {
                if (text[end] != u'}')
                    continue;
                if (end + 1 < text.size() && text[end + 1] == u'}')
                    ++end;
                else
                    break;
            }
            end = std::min(end + 1, text.size());
        } else {
            end = text.indexOf(u';', start);
            if (end < 0)
                end = text.size();
        }
        text.replace(start, end - start, mask);
        at = start;
    }
    return text;
}

QString Connection::odbcConnectionString(const QStringList& params) {
    return composedByQt(odbcLogin(params));
}

} // namespace db
