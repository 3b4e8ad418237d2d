// Connecting through the real driver manager and psqlODBC: names, user names and passwords with
// ";", "{" and "}" arrive whole, and a failed login reports the driver's message without the
// password.
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include "lookup_test.h"
#include "luts_fixture.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

namespace {

QStringList connectionLines(const QString& alias, const QString& user, const QString& password) {
    return {"DriverID=DB2", "ODBCAdvanced=MODE=SHARE", "Alias=" + alias, "User_name=" + user,
            "Password=" + password};
}

class PostgresOdbc : public ::testing::Test {
protected:
    void SetUp() override { m_server = &testsupport::PostgresServer::instance(); }

    testsupport::PostgresServer* m_server = nullptr;
};

TEST_F(PostgresOdbc, SpecialCharactersReachTheDriverWhole) {
    // The driver manager finds the data source by the unbraced name. psqlODBC 13 then takes a
    // braced DSN or UID value with its braces as the name (its password it unbraces, as ODBC
    // defines), so the data source is registered under both spellings and the role under the
    // braced one. A string mangled on its way would miss one of them and fail to log in.
    struct Login {
        QString alias;
        QString aliasInDriver;
        QString user;
        QString roleInDriver;
        QString password;
    };
    const Login logins[] = {
        {"plain_dsn", "plain_dsn", "plain_user", "plain_user", "p;{a}b=c"},
        {"d;{n}m", "{d;{n}}m}", "op;{x}y", "{op;{x}}y}", "}{;pw;"},
        // Qt passes a name with "SERVER=" on as it is; a password must not reach UID.
        {"s Server=1", "{s Server=1}", "u2", "u2", "x=1;UID=postgres"},
    };
    for (const Login& login : logins) {
        SCOPED_TRACE(login.alias.toStdString());
        m_server->addDataSource(login.alias);
        if (login.aliasInDriver != login.alias)
            m_server->addDataSource(login.aliasInDriver);
        m_server->createLoginRole(login.roleInDriver, login.password);

        db::Connection connection;
        connection.params() = connectionLines(login.alias, login.user, login.password);
        connection.setConnected(true);
        db::Query session(connection);
        session.sql() << "select current_user as WHO, current_database() as WHERE_";
        session.open();
        EXPECT_EQ(session.fieldAsString(u"WHO"), login.roleInDriver);
        EXPECT_EQ(session.fieldAsString(u"WHERE_"), m_server->databaseName());
    }
}

// The driver never echoes the password, so its message is shown as it came: a password that is a
// word of it, the user name or digits of the address must not be masked there.
TEST_F(PostgresOdbc, WrongPasswordFailsWithTheDriverMessageUnaltered) {
    m_server->createLoginRole("reader_echo", "right-one");
    struct Attempt {
        QString user;
        QString password;
    };
    const Attempt attempts[] = {
        {m_server->userName(), "wrong;{pw}"},
        {"reader_echo", "echo"},
        {m_server->userName(), "server"},
        {m_server->userName(), "127"},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.password.toStdString());
        db::Connection connection;
        connection.params() =
            connectionLines(m_server->dataSourceName(), attempt.user, attempt.password);
        const QString message = errorOf([&] { connection.setConnected(true); });
        EXPECT_TRUE(
            message.contains("password authentication failed for user \"" + attempt.user + '"'))
            << message.toStdString();
        EXPECT_TRUE(message.contains("connection to server at \"127.0.0.1\""))
            << message.toStdString();
        EXPECT_FALSE(message.contains("***")) << message.toStdString();
        EXPECT_FALSE(message.contains("wrong;{pw}")) << message.toStdString();
        EXPECT_FALSE(connection.connected());
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Store, Lookup, ::testing::Values(Store::Postgres),
                         [](const auto& info) { return nameOf(info.param); });
