// The time-out of a connection through psqlODBC: a server that takes the connection and never
// answers fails the login after the time-out with our message in front of the driver's, as a
// failure that may pass; a statement that outlasts it fails the same way.
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include "luts_fixture.h"
#include "silent_listener.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

namespace {

TEST(OdbcTimeout, SilentServerFailsTheLoginAfterTheTimeout) {
    auto& server = testsupport::PostgresServer::instance();
    SilentListener listener;
    listener.addDataSource(server, "silent_source");

    db::Connection connection;
    connection.params() = {"Alias=silent_source", "User_name=verdane", "Password=anything"};
    connection.setTimeoutSeconds(2);
    const QString message = errorOf([&] { connection.setConnected(true); });
    EXPECT_TRUE(message.startsWith("no answer from the database within 2 s: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::number(listener.port()))) << "the driver's own words";
    EXPECT_EQ(db::classifyFailure(message), db::Failure::Transient);
    EXPECT_FALSE(connection.connected());
}

TEST(OdbcTimeout, StatementOutlastingTheTimeoutFails) {
    auto& server = testsupport::PostgresServer::instance();
    db::Connection connection;
    connection.params() = server.odbcParams();
    connection.setTimeoutSeconds(1);
    connection.setConnected(true);
    db::Query query(connection);
    query.sql() << "select pg_sleep(3) as SLEPT";
    const QString message = errorOf([&] { query.open(); });
    EXPECT_TRUE(message.contains("statement timeout")) << message.toStdString();
    EXPECT_EQ(db::classifyFailure(message), db::Failure::Transient);
    EXPECT_FALSE(query.active());
}

} // namespace
