// The startup through ODBC as in production, on the test PostgreSQL server over psqlODBC: site
// KPA210 connects to the data source "KPA210" as user "Verdane" with the password the INI file
// holds encrypted, and reads REFSTORE.LUTS there.
#include "signalled_program.h"
#include "startup_rig.h"

#include "silent_listener.h"
#include "support/postgres_server.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/rtl/password.h"
#include "platform/rtl/random.h"

#include <QThread>

#include <csignal>
#include <thread>

namespace {

// Characters that must reach the driver inside braces, and one beyond ASCII.
const QString kRolePassword = QString::fromUtf8("Pg;{pw}=ü 1");

class PostgresStartupTest : public StartupRig {
protected:
    void SetUp() override {
        server = &testsupport::PostgresServer::instance();
        // The driver manager reads odbc.ini once: the data source goes in before any connection.
        static bool registered = false;
        if (!registered) {
            server->addDataSource("KPA210");
            silent().addDataSource(*server, "SILENT");
            server->createLoginRole("Verdane", kRolePassword);
            registered = true;
        }
        fillPostgresLuts(*server, moduleNameRows(allCodes()));
        server->runSql("grant usage on schema refstore to \"Verdane\";\n"
                       "grant select on refstore.luts to \"Verdane\";\n");
        writeKey(kPasswordKey);
    }

    void storePassword(const QString& password) const {
        const QString stored = rtl::encryptPassword(password, kPasswordKey, rtl::randomBytes(16));
        writeFile(iniPath(),
                  ("[Startup]\nMilliseconds=90000\n[Databases]\nKPA210=" + stored + "\n").toUtf8());
    }

    void TearDown() override {
        if (!server)
            return;
        // After a test of an outage, whatever its outcome.
        server->restartServer();
        // The slow view over the rows, if a test left it; SetUp makes the table afresh.
        server->runSql("drop table if exists refstore.luts_rows cascade;\n");
    }

    // A server that takes connections and never answers, for the whole test program.
    static SilentListener& silent() {
        static SilentListener listener;
        return listener;
    }

    testsupport::PostgresServer* server = nullptr;
};

TEST_F(PostgresStartupTest, CompleteRunThroughTheDataSource) {
    storePassword(kRolePassword);
    runStartup(kKpa210Arguments, std::nullopt);

    expectCompleteRun(allCodes());
    expectNamed(allCodes());
    EXPECT_EQ(views, (std::vector<std::int32_t>{0, 16, 0, 16}));
    EXPECT_EQ(Overview1->lblDBName->text(), "Lakemont/KPA210 connected");
    EXPECT_TRUE(Data1->FDConnection1.connected());
    EXPECT_EQ(Data1->FDConnection1.param(u"User_name"), "Verdane");
}

TEST_F(PostgresStartupTest, WrongPasswordIsShownWithoutItAndTheOverlayStays) {
    const QString wrong = "wrong;{pw}";
    storePassword(wrong);
    runStartup(kKpa210Arguments, std::nullopt);

    expectConnectionFailureShown();
    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains("password authentication failed")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Verdane")) << shown.toStdString();
    EXPECT_FALSE(shown.contains(wrong)) << shown.toStdString();
    EXPECT_FALSE(shown.contains("wrong")) << shown.toStdString();
    EXPECT_EQ(iniValue("Startup", "Milliseconds"), "90000") << "not updated";
    expectBarFillsUnderTheOverlay();
}

// The server is down when the wall starts and comes back 15 s later: the start waits under the
// overlay, tries again 5 s after the first failure (refused again) and 10 s after the second,
// and completes on that third attempt, without a restart.
TEST_F(PostgresStartupTest, ServerDownAtTheStartIsReachedWhenItComesBack) {
    storePassword(kRolePassword);
    server->stopServer();
    app.postAt(kStartTick + 15'000, [&] { server->restartServer(); });
    runStartup(kKpa210Arguments, std::nullopt);

    const QString refused = Overview1->lblDBName->text();
    EXPECT_TRUE(refused.contains("Connection refused")) << refused.toStdString();
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    EXPECT_TRUE(main.PanelAccess->isVisible());
    EXPECT_TRUE(main.lblStartupStatus->text().startsWith(
        "No connection to the database (attempt 1: Connection refused); attempt 2 at "))
        << main.lblStartupStatus->text().toStdString();

    runUntil(120'000);
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    const QString connecting = "Lakemont/KPA210 connecting...";
    EXPECT_EQ(dbTexts.mid(1), (QStringList{connecting, refused, connecting, refused, connecting,
                                           "Lakemont/KPA210 connected"}));
    expectNamed(allCodes());
    EXPECT_EQ(views, (std::vector<std::int32_t>{0, 16, 0, 16}));
    EXPECT_FALSE(main.PanelAccess->isVisible());
    EXPECT_FALSE(main.ReconnectTimer->isEnabled());
    EXPECT_FALSE(main.TimerStartupProgress->isEnabled());
    EXPECT_EQ(main.lblStartupStatus->text(), "");
    // Recorded as a start: from creation to the end, the outage included.
    const std::int64_t ms = iniValue("Startup", "Milliseconds").toLongLong();
    EXPECT_GE(ms, 15'000 + std::int64_t(expectedRunMs(allCodes())) - 3'000);
    EXPECT_LE(ms, std::int64_t(time.elapsed()));
    EXPECT_FALSE(iniValue("Startup", "Finished").isNull());
}

// A server that takes the connection and never answers: the login ends after the time-out
// (here 2 s of real time) as a failure that may pass, so the next attempt is announced.
TEST_F(PostgresStartupTest, SilentServerEndsTheLoginAfterTheTimeoutAndIsTriedAgain) {
    ScopedEnv timeout("VERDANE_DATABASE_TIMEOUT", QByteArray("2"));
    runStartup({"SILENT", "0", "0"}, std::nullopt);

    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.startsWith("no answer from the database within 2 s: "))
        << shown.toStdString();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(main.PanelAccess->isVisible());
    EXPECT_TRUE(namedOrder.empty());
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    EXPECT_TRUE(main.lblStartupStatus->text().startsWith(
        "No connection to the database (attempt 1: no answer from the database within 2 s: "))
        << main.lblStartupStatus->text().toStdString();
}

// The login succeeds but the lookup outlasts the time-out (a server too busy to answer): that
// passes too, so the connection is closed and the whole connection part tried again later.
TEST_F(PostgresStartupTest, LookupOutlastingTheTimeoutIsTriedAgainWithANewConnection) {
    storePassword(kRolePassword);
    ScopedEnv timeout("VERDANE_DATABASE_TIMEOUT", QByteArray("1"));
    server->runSql("alter table refstore.luts rename to luts_rows;\n"
                   "create view refstore.luts as\n"
                   "  select l.* from refstore.luts_rows l, pg_sleep(2);\n"
                   "grant select on refstore.luts to \"Verdane\";\n");
    app.postAt(kStartTick + 6'000, [&] {
        server->runSql("drop view refstore.luts;\n"
                       "alter table refstore.luts_rows rename to luts;\n");
    });
    runStartup(kKpa210Arguments, std::nullopt);

    const QString timedOut = Overview1->lblDBName->text();
    EXPECT_TRUE(timedOut.contains("statement timeout")) << timedOut.toStdString();
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(Data1->FDConnection1.connected()) << "closed until the next attempt";
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());

    runUntil(60'000);
    expectStartedAfterAll();
}

TEST_F(PostgresStartupTest, WrongPasswordIsNotTriedAgainAndTheScreenSaysWhatToDo) {
    storePassword("not-the-password");
    runStartup(kKpa210Arguments, std::nullopt);
    runUntil(30 * 60'000);

    EXPECT_EQ(dbTexts.size(), 3) << "one attempt only";
    EXPECT_FALSE(main.ReconnectTimer->isEnabled());
    EXPECT_EQ(main.lblStartupStatus->text(),
              "The database refused the user name or password (attempt 1): correct the password "
              "in VerdaneDB.ini, then restart Verdane");
    EXPECT_TRUE(main.PanelAccess->isVisible());
}

// The table is not there when the wall starts (a database being set up): tried again like an
// outage, and the start completes once the table has been made and granted.
TEST_F(PostgresStartupTest, MissingTableIsTriedAgainUntilItIsThere) {
    server->runSql("alter table refstore.luts rename to luts_rows;\n");
    app.postAt(kStartTick + 6'000,
               [&] { server->runSql("alter table refstore.luts_rows rename to luts;\n"); });
    storePassword(kRolePassword);
    runStartup(kKpa210Arguments, std::nullopt);

    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains("luts") && shown.contains("does not exist")) << shown.toStdString();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    EXPECT_FALSE(Data1->FDConnection1.connected()) << "closed until the next attempt";

    runUntil(60'000);
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    expectNamed(allCodes());
    EXPECT_FALSE(main.PanelAccess->isVisible());
    EXPECT_FALSE(iniValue("Startup", "Finished").isNull());
}

// The server ends the wall's session 1.5 s into a slow lookup (pg_terminate_backend, as an
// administrator, a fast shutdown or an idle-session killer does): the wall logs in again at once,
// runs the lookup again and completes its start.
TEST_F(PostgresStartupTest, SessionEndedDuringTheLookupIsMadeAgainAndTheStartCompletes) {
    storePassword(kRolePassword);
    server->runSql("alter table refstore.luts rename to luts_rows;\n"
                   "create view refstore.luts as\n"
                   "  select l.* from refstore.luts_rows l, pg_sleep(4);\n"
                   "grant select on refstore.luts to \"Verdane\";\n");
    // In real time, beside the start, which is blocked in the lookup while this runs: wait for
    // the wall's lookup to be under way, let it run 1.5 s, end its session, then make the table
    // fast again for the lookup that follows.
    std::string killer;
    std::thread kill([&] {
        try {
            server->runSql(
                "do $$\n"
                "declare lookup int;\n"
                "begin\n"
                "  for i in 1..600 loop\n"
                "    perform pg_stat_clear_snapshot();\n"
                "    select pid into lookup from pg_stat_activity\n"
                "      where usename = 'Verdane' and state = 'active' and query ilike '%luts%';\n"
                "    exit when lookup is not null;\n"
                "    perform pg_sleep(0.05);\n"
                "  end loop;\n"
                "  if lookup is null then raise exception 'no lookup of the wall seen'; end if;\n"
                "  perform pg_sleep(1.5);\n"
                "  perform pg_terminate_backend(lookup);\n"
                "end $$;\n"
                "drop view refstore.luts;\n"
                "alter table refstore.luts_rows rename to luts;\n");
        } catch (const std::exception& e) {
            killer = e.what();
        }
    });
    StderrCapture capture;
    runStartup(kKpa210Arguments, std::nullopt);
    kill.join();
    const QString printed = capture.finish();

    ASSERT_EQ(killer, "");
    EXPECT_TRUE(printed.contains("database error: FATAL: terminating connection due to "
                                 "administrator command"))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains("status: the session with KPA210 ended during the lookup: "
                                 "connecting again"))
        << printed.toStdString();
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    expectNamed(allCodes());
    EXPECT_FALSE(main.PanelAccess->isVisible());
    EXPECT_EQ(main.CurrentSec, kOverviewSection);
    EXPECT_FALSE(iniValue("Startup", "Finished").isNull());
    EXPECT_FALSE(main.ReconnectTimer->isEnabled()) << "made again at once, not after a pause";
    // The second attempt's three pauses on top of a run without a failure.
    EXPECT_GE(endOfSequence, expectedRunMs(allCodes()) + 1'500);
    EXPECT_LE(endOfSequence, expectedRunMs(allCodes()) + 1'550);
    EXPECT_EQ(Overview1->lblDBName->text(), "Lakemont/KPA210 connected");
}

// A stop while the real program waits in a login that blocks (a server that never answers) ends
// it as soon as the driver call returns, at its time-out, in order and without a second attempt.
TEST_F(PostgresStartupTest, ASignalDuringABlockedLoginEndsTheProgramWhenTheDriverCallReturns) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcessEnvironment settings;
    settings.insert("VERDANE_DATABASE_TIMEOUT", "3");
    SignalledProgram program(folder.path(), {"SILENT", "0", "0"}, settings);
    ASSERT_TRUE(program.waitFor("STATUS=connecting to SILENT", 60'000))
        << program.errors().toStdString();
    // Past the pause before the login, into the driver call.
    QThread::msleep(1'500);
    program.signal(SIGTERM);
    int exitCode = -2;
    ASSERT_TRUE(program.waitForExit(10'000, exitCode)) << "still running after the signal";
    EXPECT_EQ(exitCode, 0) << program.errors().toStdString();
    const QString printed = program.errors();
    EXPECT_EQ(printed.count("status: connecting to SILENT"), 1) << printed.toStdString();
    EXPECT_TRUE(printed.contains("no answer from the database within 3 s"))
        << printed.toStdString();
    EXPECT_FALSE(printed.contains("status: attempt 2")) << printed.toStdString();
    EXPECT_TRUE(program.messages().contains("STOPPING=1"));
}

} // namespace
