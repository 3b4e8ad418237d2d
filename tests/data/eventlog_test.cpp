// The event log read in the background from a real store: the week newest first with the names
// of its levels and modules, a row written while the wall runs at the next reading, a table
// dropped and restored, and texts that come back exactly as the database holds them.
#include "eventlog_store.h"

#include "data/datamodule.h"
#include "data/eventlog.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

std::unique_ptr<EventStore> makeStore(const QString& folder);

namespace {

constexpr int kDay = 24 * 60;

class EventLogTest : public ::testing::Test {
protected:
    EventLogTest() : store(makeStore(folder.path())) {
        store->fillLuts(eventLuts());
        store->createTable();
        store->configure(connection);
        connection.setTimeoutSeconds(10);
    }

    // One reading, waited for.
    void read(EventLog& log) {
        ASSERT_TRUE(log.refresh());
        ASSERT_TRUE(log.query().waitForOutcome(20'000)) << "the reading did not end";
    }

    QTemporaryDir folder;
    std::unique_ptr<EventStore> store;
    db::Connection connection;
    TData1 data;
};

TEST_F(EventLogTest, TheWeekNewestFirstAndWhatChangedAtTheNextReading) {
    store->insert({{10, "pump-ctl", 3, 13, "Pump 1 pressure low"},
                   {3 * kDay, "operator", 1, 99, "A module without a name"},
                   {8 * kDay, "operator", 1, 1, "Older than the week"},
                   {60, "system", std::nullopt, std::nullopt, "Neither level nor module"}});
    EventLog log(connection, data.QEventlog_Recent.sql());
    int changes = 0;
    log.onChanged = [&] { ++changes; };
    read(log);

    ASSERT_EQ(log.problem(), EventLogProblem::None) << log.error().toStdString();
    const std::vector<EventLogEntry>& e = log.entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].detail, "Pump 1 pressure low");
    EXPECT_EQ(e[0].level, "Error");
    EXPECT_EQ(e[0].module, "Module 13");
    EXPECT_EQ(e[0].user, "pump-ctl") << "without the padding of the fixed-length column";
    EXPECT_EQ(e[0].levelCode, 3);
    EXPECT_EQ(e[0].moduleCode, 13);
    const rtl::DateTime written = rtl::fromQDateTime(
        QDateTime::fromString(eventTimeText(10), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_NEAR(e[0].time, written, 2.0 / 86'400);
    EXPECT_EQ(e[1].detail, "Neither level nor module");
    EXPECT_EQ(e[1].level, "");
    EXPECT_EQ(e[1].levelCode, -1);
    EXPECT_EQ(e[1].moduleCode, -1);
    EXPECT_EQ(e[2].module, "") << "code 99 has no name in group 206";
    EXPECT_EQ(e[2].moduleCode, 99);
    ASSERT_TRUE(log.readAt());
    EXPECT_FALSE(log.failingSince());
    EXPECT_EQ(changes, 1);

    store->insert({{1, "operator", 2, 5, "Written while the wall runs"}});
    read(log);
    ASSERT_EQ(log.entries().size(), 4u);
    EXPECT_EQ(log.entries()[0].detail, "Written while the wall runs");
    const rtl::DateTime lastRead = *log.readAt();

    store->dropTable();
    read(log);
    EXPECT_EQ(log.problem(), EventLogProblem::MissingTable) << log.error().toStdString();
    EXPECT_EQ(log.entries().size(), 4u) << "the rows read last are kept";
    EXPECT_EQ(*log.readAt(), lastRead);
    ASSERT_TRUE(log.failingSince());
    const rtl::DateTime since = *log.failingSince();
    read(log);
    EXPECT_EQ(*log.failingSince(), since) << "failing since the first failure";
    EXPECT_EQ(log.failures(), 2);

    store->createTable();
    store->insert({{2, "operator", 1, 1, "Back again"}});
    read(log);
    EXPECT_EQ(log.problem(), EventLogProblem::None) << log.error().toStdString();
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].detail, "Back again");
    EXPECT_FALSE(log.failingSince());
    EXPECT_EQ(changes, 5) << "one announcement per reading";
}

TEST_F(EventLogTest, MissingTableAtTheFirstReadingIsSaidAndNothingIsRead) {
    store->dropTable();
    EventLog log(connection, data.QEventlog_Recent.sql());
    read(log);
    EXPECT_EQ(log.problem(), EventLogProblem::MissingTable) << log.error().toStdString();
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(log.readAt());
    EXPECT_TRUE(log.failingSince());
}

TEST_F(EventLogTest, TextsComeBackExactlyAsTheDatabaseHoldsThem) {
    const QStringList details{
        QString(250, u'W'),
        QStringLiteral("line\nbreak\ttab\x01 bell\x07 escape\x1b[31m red"),
        QStringLiteral("\u202Eright-to-left override, then \u05E9\u05DC\u05D5\u05DD"),
        QStringLiteral("\u6E29\u5BA4 3 \u6E29\u5EA6 \U0001F331 outside the embedded font"),
        QStringLiteral("<b>not bold</b> &amp; %1 %s ' \" \\"),
    };
    std::vector<Event> events;
    for (int i = 0; i < details.size(); ++i)
        events.push_back({10 + i, "operator", 1, 1, details[i]});
    store->insert(events);
    EventLog log(connection, data.QEventlog_Recent.sql());
    read(log);
    ASSERT_EQ(log.entries().size(), std::size_t(details.size())) << log.error().toStdString();
    for (int i = 0; i < details.size(); ++i)
        EXPECT_EQ(log.entries()[std::size_t(i)].detail, details[i]) << i;
}

// DB2's text is the data module's; only the two codes are added to its columns.
TEST(EventLogSql, DB2KeepsItsOwnDateArithmeticAndTheOthersGetTheirs) {
    TData1 data;
    const QString db2 = eventLogSql(data.QEventlog_Recent.sql(), QSqlDriver::DB2);
    EXPECT_TRUE(db2.endsWith("where\n  eventtime > current timestamp - 7 days"));
    EXPECT_TRUE(db2.contains("  eventdetail,\n  loglevel,\n  module\n\nfrom"));
    EXPECT_EQ(eventLogSql(data.QEventlog_Recent.sql(), QSqlDriver::UnknownDbms), db2);
    EXPECT_TRUE(eventLogSql(data.QEventlog_Recent.sql(), QSqlDriver::PostgreSQL)
                    .endsWith("  eventtime > localtimestamp - interval '7 days'"));
}

} // namespace
