// The real program reading its event log from the PostgreSQL test server: the tabs fill after
// the start; then the server's backends stop answering (SIGSTOP) and the next minute's reading
// hangs. The clocks go on changing on the screen while it hangs, the reading is given up after
// the time-out and the rows stay, marked old; once the backends answer again, a later reading
// puts the tabs right by itself.
#include "demo_program.h"
#include "eventlog_store.h"
#include "screen_checks.h"
#include "xdisplay.h"

#include "support/postgres_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// At the design size, full screen: the status line of "Recent Events", its first rows and the
// time of "Current Time".
const QRect kStatusLine(28, 657, 420, 18);
const QRect kFirstRows(28, 676, 640, 40);
const QRect kClock(250, 112, 210, 52);
constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kAmber = 0xFFFFC040;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kStaleGrey = 0xFFA0A0A0;

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Text of a colour somewhere in the area: the cores of its glyphs have it.
ScreenCheck inkOf(const QRect& area, QRgb colour, const QString& what) {
    return [=](const QImage& shot) -> QString {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(shot.pixel(x, y), colour, 12))
                    return {};
        return QStringLiteral("no %1 in (%2, %3, %4 x %5)")
            .arg(what)
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height());
    };
}

ScreenCheck noInkOf(const QRect& area, QRgb colour, const QString& what) {
    return [=](const QImage& shot) -> QString {
        return inkOf(area, colour, what)(shot).isEmpty() ? what + QStringLiteral(" still shown")
                                                         : QString();
    };
}

// Stops or continues the server's backends of one user, the processes this test's server
// started for the wall's connections.
void signalBackends(const testsupport::PostgresServer& server, const QString& user, int signal) {
    const QString pids =
        server.runSql(QStringLiteral("select pid from pg_stat_activity where usename = %1")
                          .arg(testsupport::PostgresServer::quoteLiteral(user)));
    for (const QString& pid : pids.split(u'\n', Qt::SkipEmptyParts))
        ::kill(pid.toInt(), signal);
}

TEST(EventLogHang, ClocksGoOnWhileAReadingHangsAndTheTabsRecoverByThemselves) {
    auto& server = testsupport::PostgresServer::instance();
    // The demo folder's site and password, on the server: the wall's own user and data source.
    const QString user = QStringLiteral("Verdane");
    server.createLoginRole(user, QStringLiteral("demo-password"));
    server.addDataSource(QStringLiteral("KPA210"));
    const auto store = makePostgresStore();
    std::vector<LutsRow> luts = eventLuts();
    luts.push_back({206, 0, 1, "Wall"});
    store->fillLuts(luts);
    store->createTable();
    store->insert({{5, "pump-ctl", 3, 13, "Pump 1 pressure low"},
                   {50, "operator", 1, 2, "Batch 4711 completed"},
                   {500, "climate", 2, 12, "Vent 2 slow to close"}});
    const QString role = testsupport::PostgresServer::quoteIdentifier(user);
    server.runSql(QStringLiteral("grant usage on schema refstore, verdane to %1;\n"
                                 "grant select on refstore.luts, verdane.eventlog to %1;")
                      .arg(role));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    prepareDemoFolder(folder.path());
    XDisplay display;
    QProcessEnvironment settings;
    settings.insert("VERDANE_DATABASE", ""); // ODBC, by the site's alias
    settings.insert("VERDANE_DATABASE_TIMEOUT", "3");
    DemoProgram program(folder.path(), display, DemoProgram::kDemoArguments, settings);
    QString seen;
    ASSERT_TRUE(program.waitForStart(120'000, seen)) << seen.toStdString();
    ASSERT_TRUE(screenShows(display,
                            {inkOf(kStatusLine, kSilver, "\"as of\" in silver"),
                             inkOf(kFirstRows, kWhite, "rows in white")},
                            "eventlog-read", 20'000));

    struct Continue {
        const testsupport::PostgresServer& server;
        QString user;
        ~Continue() { signalBackends(server, user, SIGCONT); }
    } continueAtTheEnd{server, user};
    signalBackends(server, user, SIGSTOP);

    // Until the screen says the database is unreachable (the next minute's reading and its
    // time-out), every two seconds the clock shows another time.
    QElapsedTimer waited;
    waited.start();
    QImage before = display.screenshot();
    int changes = 0;
    bool unreachable = false;
    while (!unreachable && waited.elapsed() < 90'000) {
        QThread::msleep(2000);
        const QImage now = display.screenshot();
        EXPECT_NE(now.copy(kClock), before.copy(kClock))
            << "the clock stood still after " << waited.elapsed()
            << " ms: " << keepScreenshot(now, "eventlog-frozen").toStdString();
        ++changes;
        unreachable = inkOf(kStatusLine, kAmber, "")(now).isEmpty();
        before = now;
    }
    keepScreenshot(before, "eventlog-hung");
    ASSERT_TRUE(unreachable) << "the status line never turned amber";
    EXPECT_GE(changes, 3);
    EXPECT_TRUE(inkOf(kFirstRows, kStaleGrey, "")(before).isEmpty()) << "the rows stay, greyed";
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(2000);
        const QImage now = display.screenshot();
        EXPECT_NE(now.copy(kClock), before.copy(kClock)) << "after the reading was given up";
        before = now;
    }

    signalBackends(server, user, SIGCONT);
    EXPECT_TRUE(screenShows(display,
                            {noInkOf(kStatusLine, kAmber, "the amber status"),
                             inkOf(kStatusLine, kSilver, "\"as of\" in silver"),
                             inkOf(kFirstRows, kWhite, "rows in white")},
                            "eventlog-recovered", 90'000));
    EXPECT_TRUE(program.isRunning());
    program.terminate();
}

} // namespace
