// verdane-check's event-log step on the embedded database: off unless switched on; then the
// entries of the week and their alerts counted, or why the wall could not read them.
#include "check_rig.h"
#include "eventlog_store.h"

#include "support/files.h"

#include <QFile>

namespace {

const QString kPassword = QStringLiteral("Sqlite-check-pw-7");

class CheckEventLogTest : public CheckRig {};

TEST_F(CheckEventLogTest, TheStepSaysWhatTheWallWouldShow) {
    const QString database = path("luts.sqlite");
    const auto display = [&](const QByteArray& lines, bool table = true) {
        return [=, this] {
            QFile ini(iniPath());
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write("[Display]\n" + lines);
            ini.close();
            if (!table)
                makeSqliteStore(database)->dropTable();
        };
    };
    const Row rows[] = {
        {"off", "KPA210", {}, {}, 0, "ok   event log: ", {"off", "does not read"}},
        {"read",
         "KPA210",
         display("EventLog=1\nAlertLevels=3,4\n"),
         {},
         0,
         "ok   event log: ",
         {"holds 3 entries of the last seven days, 2 of them alerts"}},
        {"noLevels",
         "KPA210",
         display("EventLog=1\n"),
         {},
         0,
         "warn event log: ",
         {"holds 3 entries", "no alert levels", "[Display] AlertLevels"}},
        {"missingTable",
         "KPA210",
         display("EventLog=1\nAlertLevels=3\n", false),
         {},
         0,
         "warn event log: ",
         {"verdane.eventlog does not exist", "no such table", "EventLog=0"}},
        {"malformed",
         "KPA210",
         display("EventLog=yes\n"),
         {},
         1,
         "FAIL display: ",
         {"[Display] EventLog", "'yes' is neither 0 nor 1"}},
    };
    for (const Row& row : rows) {
        reset({{"KPA210", kPassword}});
        QFile::remove(database);
        std::vector<LutsRow> luts = sectionNames(allSections());
        luts.push_back({205, 3, 1, "Error"});
        const auto store = makeSqliteStore(database);
        store->fillLuts(luts);
        store->createTable();
        store->insert({{5, "a", 3, 1, "alert"},
                       {50, "b", 4, 2, "alarm"},
                       {500, "c", 1, 3, "info"},
                       {9 * 24 * 60, "d", 3, 1, "older than the week"}});
        expectRow(row, {{"VERDANE_DATABASE", "sqlite:" + database}}, {kPassword});
    }
}

} // namespace
