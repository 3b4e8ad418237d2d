// The status record in its two forms: the metrics pass Prometheus's own checker in every state
// of the start, with the event log on and off and with names that need escaping; the JSON
// carries the start's state and the reconnect schedule as the wall holds them.
#include "remote/remotestatus.h"
#include "remote/wallstatus.h"

#include "support/promtool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

WallStatus startedWall() {
    WallStatus s;
    s.version = "1.0";
    s.siteCode = "KPA210";
    s.displayName = "Lakemont/KPA210";
    s.state = "started";
    s.attempt = 1;
    s.databaseConnected = true;
    s.uptimeSeconds = 61.5;
    s.startDurationSeconds = 20.345;
    s.section = 16;
    s.sectionName = "Overview";
    s.screenName = "HDMI-1";
    s.screenPixels = QSize(1920, 1080);
    s.residentBytes = 40 << 20;
    s.frames = 1234;
    return s;
}

TEST(WallStatusMetrics, PassPromtoolInEveryState) {
    if (QSysInfo::kernelType() == u"winnt")
        GTEST_SKIP() << "promtool, Prometheus's checker, is a Linux program here; the text it "
                        "checks is the same on Windows";
    WallStatus waiting = startedWall();
    waiting.state = "waiting to reconnect";
    waiting.attempt = 3;
    waiting.startDurationSeconds.reset();
    waiting.databaseConnected = false;
    waiting.databaseError = "[unixODBC][Driver Manager]Data source name not found";
    WallStatus failed = waiting;
    failed.state = "failed";
    failed.message = "the password key in /x has 3 characters; it must have 32";
    WallStatus logged = startedWall();
    logged.eventLog = {true, 12.5};
    logged.displayName = "Quote \" back\\slash\nnew line";
    for (const WallStatus& s : {startedWall(), waiting, failed, logged}) {
        const QByteArray metrics = statusMetrics(s);
        EXPECT_EQ(promtoolProblems(metrics), QString()) << metrics.toStdString();
    }
    EXPECT_TRUE(statusMetrics(startedWall()).contains("\nverdane_started 1\n"));
    EXPECT_TRUE(statusMetrics(waiting).contains("\nverdane_reconnect_attempts_total 2\n"));
    EXPECT_TRUE(statusMetrics(waiting).contains("\nverdane_waiting_to_reconnect 1\n"));
    EXPECT_FALSE(statusMetrics(waiting).contains("verdane_start_duration_seconds"));
    EXPECT_TRUE(statusMetrics(logged).contains("\nverdane_event_rows_age_seconds 12.5\n"));
    EXPECT_FALSE(statusMetrics(startedWall()).contains("verdane_event_rows_age_seconds"));
}

TEST(WallStatusJson, CarriesTheStartAsTheWallHoldsIt) {
    WallStatus s = startedWall();
    s.state = "waiting to reconnect";
    s.attempt = 2;
    s.nextAttempt = QDateTime(QDate(2026, 12, 31), QTime(23, 50, 5), Qt::UTC);
    s.nextAttemptInSeconds = 9.5;
    s.databaseError = "could not connect to server: Connection refused";
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(statusJson(s), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonObject start = o["start"].toObject();
    EXPECT_EQ(start["state"].toString(), "waiting to reconnect");
    EXPECT_EQ(start["attempt"].toInt(), 2);
    EXPECT_EQ(start["next_attempt"].toString(), "2026-12-31T23:50:05Z");
    EXPECT_EQ(start["next_attempt_in_seconds"].toDouble(), 9.5);
    EXPECT_EQ(o["database"].toObject()["last_error"].toString(), s.databaseError);
    EXPECT_EQ(o["event_log"].toObject()["on"].toBool(true), false);
    EXPECT_EQ(o["screen"].toObject()["width"].toInt(), 1920);
    EXPECT_EQ(o["site"].toObject()["display_name"].toString(), "Lakemont/KPA210");
}

} // namespace
