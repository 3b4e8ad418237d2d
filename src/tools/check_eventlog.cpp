// Reads the event log once, as the wall's minute reading does, on a connection of its own.
#include "check_eventlog.h"

#include "app/siteconfig.h"
#include "data/datamodule.h"
#include "data/eventlog.h"

#include <algorithm>

void checkEventLog(const DisplaySettings& display, TData1& data, const QString& user,
                   int timeoutSeconds, const EventLogReport& report) {
    if (!display.eventLog.value_or(false)) {
        report(tools::Verdict::Ok,
               QStringLiteral("off ([Display] EventLog is not 1): the wall does not read "
                              "verdane.eventlog"),
               {});
        return;
    }
    EventLog log(data.FDConnection1, data.QEventlog_Recent.sql());
    log.refresh();
    if (!log.query().waitForOutcome(timeoutSeconds * 1000 + 2000)) {
        log.giveUp();
        report(tools::Verdict::Warning,
               QStringLiteral("verdane.eventlog: no answer from the database within %1 s")
                   .arg(timeoutSeconds),
               QStringLiteral("the overview will say the database is unreachable; "
                              "VERDANE_DATABASE_TIMEOUT sets the wait"));
        return;
    }
    const QString error = log.error().simplified();
    switch (log.problem()) {
    case EventLogProblem::None:
        break;
    case EventLogProblem::MissingTable:
        report(tools::Verdict::Warning,
               QStringLiteral("the table verdane.eventlog does not exist: ") + error,
               QStringLiteral("create it (README, \"Event log\"), or set [Display] EventLog=0"));
        return;
    case EventLogProblem::NotAllowed:
        report(tools::Verdict::Warning,
               QStringLiteral("the user may not read verdane.eventlog: ") + error,
               QStringLiteral("GRANT SELECT ON verdane.eventlog TO USER %1").arg(user));
        return;
    case EventLogProblem::Unreachable:
    case EventLogProblem::Other:
        report(tools::Verdict::Warning,
               QStringLiteral("the query of verdane.eventlog failed: ") + error,
               QStringLiteral("run it by hand as the wall's user to see why"));
        return;
    }
    const QList<int> levels = display.alertLevels.value_or(QList<int>());
    const auto alerts =
        std::count_if(log.entries().begin(), log.entries().end(),
                      [&](const EventLogEntry& e) { return levels.contains(e.levelCode); });
    const QString read = QStringLiteral("verdane.eventlog holds %1 entries of the last seven days")
                             .arg(log.entries().size());
    if (levels.isEmpty()) {
        report(tools::Verdict::Warning, read + QStringLiteral("; no alert levels are configured"),
               QStringLiteral("name the group-205 codes of alerts in [Display] AlertLevels"));
        return;
    }
    report(tools::Verdict::Ok, read + QStringLiteral(", %1 of them alerts").arg(alerts), {});
}
