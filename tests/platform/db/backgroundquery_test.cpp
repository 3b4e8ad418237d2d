// A query in the background on the PostgreSQL test server: one that outlasts the caller's
// patience is given up without its outcome ever arriving, while the next job runs at once on a
// fresh thread and connection; the first connection is never the caller's own.
#include "platform/db/backgroundquery.h"

#include "support/postgres_server.h"

#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

db::BackgroundQuery::Job selecting(const QString& sql, std::shared_ptr<QStringList> values,
                                   std::shared_ptr<int> outcomes) {
    db::BackgroundQuery::Job job;
    job.sql = [sql](QSqlDriver::DbmsType dbms) {
        EXPECT_EQ(dbms, QSqlDriver::PostgreSQL);
        return sql;
    };
    job.read = [values](QSqlQuery& query) {
        while (query.next())
            values->append(query.value(0).toString());
    };
    job.done = [outcomes](const db::BackgroundQuery::Outcome& o) {
        EXPECT_TRUE(o.ok) << o.error.toStdString();
        ++*outcomes;
    };
    return job;
}

TEST(BackgroundQuery, AJobGivenUpNeverReportsAndTheNextRunsOnAFreshConnection) {
    auto& server = testsupport::PostgresServer::instance();
    db::Connection definition;
    definition.params() = server.odbcParams();
    // No time-out: the statement would wait for as long as the server makes it.
    db::BackgroundQuery query(db::BackgroundQuery::definitionOf(definition));
    auto values = std::make_shared<QStringList>();
    auto outcomes = std::make_shared<int>(0);

    ASSERT_TRUE(query.start(selecting("select pg_sleep(2)", values, outcomes)));
    EXPECT_TRUE(query.busy());
    EXPECT_FALSE(query.start(selecting("select 1", values, outcomes))) << "one at a time";
    EXPECT_FALSE(query.waitForOutcome(200));
    query.abandon();
    EXPECT_FALSE(query.busy());
    EXPECT_EQ(query.stuckThreads(), 1);

    ASSERT_TRUE(query.start(selecting("select pg_backend_pid()", values, outcomes)));
    ASSERT_TRUE(query.waitForOutcome(10'000));
    EXPECT_EQ(*outcomes, 1);
    ASSERT_EQ(values->size(), 1) << "the abandoned job's row is not among them yet";

    // The given-up job ends by itself once the server answers; its outcome stays undelivered.
    for (int i = 0; i < 100 && query.stuckThreads() > 0; ++i)
        QThread::msleep(50);
    EXPECT_EQ(query.stuckThreads(), 0);
    EXPECT_EQ(*outcomes, 1);
}

TEST(BackgroundQuery, AFailureCarriesTheDriversWordsAndTheNextJobConnectsAgain) {
    auto& server = testsupport::PostgresServer::instance();
    db::Connection definition;
    definition.params() = server.odbcParams();
    db::BackgroundQuery query(db::BackgroundQuery::definitionOf(definition));
    db::BackgroundQuery::Outcome seen;
    db::BackgroundQuery::Job failing;
    failing.sql = [](QSqlDriver::DbmsType) { return QStringLiteral("select * from no_such"); };
    failing.read = [](QSqlQuery&) {};
    failing.done = [&](const db::BackgroundQuery::Outcome& o) { seen = o; };
    ASSERT_TRUE(query.start(failing));
    ASSERT_TRUE(query.waitForOutcome(10'000));
    EXPECT_FALSE(seen.ok);
    EXPECT_TRUE(seen.error.contains("no_such")) << seen.error.toStdString();
    EXPECT_FALSE(seen.error.contains(server.password())) << "never the password";

    auto values = std::make_shared<QStringList>();
    auto outcomes = std::make_shared<int>(0);
    ASSERT_TRUE(query.start(selecting("select 'again'", values, outcomes)));
    ASSERT_TRUE(query.waitForOutcome(10'000));
    EXPECT_EQ(*values, QStringList{"again"});
}

} // namespace
