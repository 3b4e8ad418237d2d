// The event log's cost in process, on the wall at 1920 x 1080 offscreen with the overview shown:
// an SQLite file holds ENTRIES entries of the last week (one in ten an alert); each of READINGS
// readings is run on its worker, and the user-interface thread's own CPU time is taken from the
// hand-over of the rows to the painted frame that shows them (the worker's time is not the
// loop's). Memory: what malloc hands out more once the entries are read and listed.
//   eventlog_bench ENTRIES READINGS [ALERTS]
// ALERTS 0 counts no level as an alert, so the alert tabs stay empty and only "Recent Events"
// shows rows: two runs of different ENTRIES then differ by the entries alone.
#include "measure.h"
#include "wall_fixture.h"

#include "data/datamodule.h"
#include "modules/modules.h"
#include "modules/overview.h"
#include "modules/overview_eventlog.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void writeLog(const QString& path, int entries) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench");
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        auto run = [&](const QString& sql) {
            if (!q.exec(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
        };
        run("create table LUTS (GROUPTYPE integer, LOOKUP integer, SORTORDER integer, "
            "RESPONSE varchar(200))");
        run("insert into LUTS values (205, 1, 1, 'Information'), (205, 3, 1, 'Error')");
        for (int s = 0; s <= 16; ++s)
            run(QStringLiteral("insert into LUTS values (206, %1, 1, 'Module %1')").arg(s));
        run("create table eventlog (EVENTTIME timestamp, EVENTUSER char(32), LOGLEVEL integer, "
            "MODULE integer, VERDANEVER char(20), EVENTDETAIL varchar(250))");
        db.transaction();
        q.prepare("insert into eventlog values (?, ?, ?, ?, '1.4.2', ?)");
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < entries; ++i) {
            // Spread over the week, one in ten an alert: the lists are full from a few hundred.
            q.addBindValue(
                now.addSecs(-qint64(i) * 6 * 86'400 / entries).toString("yyyy-MM-dd HH:mm:ss"));
            q.addBindValue(QStringLiteral("operator-%1").arg(i % 7));
            q.addBindValue(i % 10 == 0 ? 3 : 1);
            q.addBindValue(1 + i % 16);
            q.addBindValue(QStringLiteral("Irrigation valve %1 opened for %2 min by schedule %3")
                               .arg(i % 4)
                               .arg(i % 17)
                               .arg(i));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("bench");
}

} // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int readings = argc > 2 ? std::atoi(argv[2]) : 20;
    const bool alerts = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    preferOffscreenPlatform();
    QGuiApplication qtApp(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("refstore.db");
    writeLog(path, entries);

    WallFixture f;
    f.revealAll();
    f.main.UserInactivityTimer->setEnabled(false);
    f.main.PanelZoom(kOverviewSection);
    f.app.runFor(500);
    TData1 data;
    db::Connection connection;
    connection.useSqliteFile(path);
    connection.setTimeoutSeconds(20);

    const std::size_t heapBefore = heapInUse();
    Overview1->EventLogView =
        std::make_unique<OverviewEventLog>(*Overview1, alerts ? QList<int>{3} : QList<int>{});
    OverviewEventLog& view = *Overview1->EventLogView;
    std::vector<double> uiMs;
    std::vector<double> workerMs; // the rest of the process meanwhile: the worker's reading
    for (int i = 0; i < readings; ++i) {
        if (i == 0)
            view.start(connection, data.QEventlog_Recent.sql());
        else
            view.refresh();
        const double before = threadCpuMs();
        const double processBefore = cpuSeconds() * 1e3;
        if (!view.eventLog()->query().waitForOutcome(60'000))
            throw std::runtime_error("a reading did not end");
        f.app.processMessages();
        uiMs.push_back(threadCpuMs() - before);
        workerMs.push_back(cpuSeconds() * 1e3 - processBefore - uiMs.back());
        if (view.eventLog()->entries().size() != std::size_t(entries))
            throw std::runtime_error(view.eventLog()->error().toStdString());
    }
    const std::size_t heapAfter = heapInUse();
    const Spread w = spreadOf(workerMs);
    std::printf("%d entries, %d readings: the other threads' CPU per reading (the worker) min %.2f "
                "ms, median %.2f ms, max %.2f ms\n",
                entries, readings, w.min, w.median, w.max);
    const Spread s = spreadOf(uiMs);
    std::printf("%d entries, %d readings: user-interface thread CPU per reading (hand-over, lists, "
                "frame) min %.2f ms, median %.2f ms, max %.2f ms (target <= 20 ms)\n",
                entries, readings, s.min, s.median, s.max);
    std::printf("%d entries: malloc in use %+.0f kB once read and listed (target <= 1024 kB), "
                "%d rows shown in Recent Events, %d in Current Alerts\n",
                entries, double(heapAfter) / 1024 - double(heapBefore) / 1024,
                view.RecentEvents->rowsShown(), view.CurrentAlerts->rowsShown());
    return 0;
}
