// verdane-check on the embedded database (VERDANE_DATABASE=sqlite:PATH): every step before the
// connection fails with its own line, and the lookup runs the data module's own query.
#include "check_rig.h"

#include "luts_fixture.h"

#include "support/files.h"
#include "support/first_pass_cases.h"

#include <QDir>
#include <QSysInfo>

namespace {

// Runs a table of cases against the tool with an SQLite file as its database. Each round of the
// loop starts from a working set-up, and the row then spoils one thing, through a function that
// changes files or through environment settings. Rows that end in a failure expect exit code 1;
// those that end in a warning expect 0, as success does.
const QString kPassword = QStringLiteral("Sqlite-check-pw-7");

class CheckSqliteTest : public CheckRig {};

TEST_F(CheckSqliteTest, EachStepReportsItsFailureAndTheMend) {
    const QString database = path("luts.sqlite");
    const auto withoutIni = [&] { QFile::remove(iniPath()); };
    const auto writeIni = [&](const QByteArray& text) {
        return [=, this] { writeFile(iniPath(), text); };
    };
    const Row rows[] = {
        {"success", "KPA210", {}, {}, 0, "ok   lookup: ", {"names 17 of the 17 sections"}},
        {"noIni",
         "KPA210",
         withoutIni,
         {},
         1,
         "FAIL configuration: ",
         {"there is no file " + iniPath(), "verdane-store-password KPA210 " + iniPath()}},
        {"badDuration",
         "KPA210",
         writeIni("[Startup]\nMilliseconds=-5\n"),
         {},
         1,
         "FAIL configuration: ",
         {"[Startup] Milliseconds", "whole number of milliseconds"}},
        {"noStoredPassword",
         "KPA210",
         writeIni("[Databases]\nRB=\n"),
         {},
         0,
         "warn password: ",
         {"no password for KPA210", "verdane-store-password KPA210"}},
        {"noKey",
         "KPA210",
         [&] { QFile::remove(path("password.key")); },
         {{"VERDANE_PASSWORD_KEY_FILE", ""}},
         1,
         "FAIL password key: ",
         {"no password key found", path(".config/verdane/password.key"), "--new-key"}},
        {"keyOf31Characters",
         "KPA210",
         [&] { writeKey(kCheckKey.left(31), 0600); },
         {},
         1,
         "FAIL password key: ",
         {"has 31 characters", "32-character key"}},
        {"keyOpenToOthers",
         "KPA210",
         [&] { ASSERT_TRUE(letOthersRead(path("password.key"))); },
         {},
         0,
         "warn password key: ",
         // Windows has no mode bits: there the access list names who may read it.
         QSysInfo::kernelType() == u"winnt"
             ? QStringList{path("password.key"), "by Everyone (access control list)",
                           "icacls \"" + QDir::toNativeSeparators(path("password.key")) + "\""}
             : QStringList{path("password.key"), "(mode 0644)",
                           "chmod 600 " + path("password.key")}},
        {"undecryptable",
         "kpa210",
         writeIni("[Databases]\nKPA210=c2hvcnQ=\n"),
         {},
         1,
         "FAIL password: ",
         {"site kpa210", "decodes to 5 bytes", "verdane-store-password kpa210"}},
        {"missingTable",
         "KPA210",
         [&] {
             QFile::remove(database);
             writeFile(database, {});
         },
         {},
         1,
         "FAIL lookup: ",
         {"no such table", "no table REFSTORE.LUTS"}},
        {"unnamedSections",
         "KPA210",
         [&] {
             QFile::remove(database);
             std::vector<int> codes = allSections();
             std::erase(codes, 7);
             writeSqliteLuts(database, sectionNames(codes));
         },
         {},
         0,
         "warn lookup: ",
         {"names 16 of the 17 sections", "without a name: 7"}},
        {"missingDatabaseFile",
         "KPA210",
         [&] { QFile::remove(database); },
         {},
         1,
         "FAIL connect: ",
         {"Cannot open the embedded database file " + QDir::toNativeSeparators(database)}},
        {"unknownDatabaseSetting",
         "KPA210",
         {},
         {{"VERDANE_DATABASE", "db2:KPA210"}},
         1,
         "FAIL connect: ",
         {"VERDANE_DATABASE=db2:KPA210 is not understood"}},
        {"badTimeout",
         "KPA210",
         {},
         {{"VERDANE_DATABASE_TIMEOUT", "20s"}},
         1,
         "FAIL settings: ",
         {"VERDANE_DATABASE_TIMEOUT=20s"}},
    };
    for (const Row& row : rows) {
        reset({{"KPA210", kPassword}});
        writeSqliteLuts(database, sectionNames(allSections()));
        expectRow(row, {{"VERDANE_DATABASE", "sqlite:" + database}}, {kPassword});
    }
}

// The rows the start's own tests run: where the wall's first pass refuses the file, the check
// fails naming the same setting; where the wall goes on, so does the check, to the lookup.
TEST_F(CheckSqliteTest, RefusesWhatTheWallsFirstPassRefuses) {
    const QString database = path("luts.sqlite");
    for (const FirstPassCase& c : kFirstPassCases) {
        reset({});
        writeSqliteLuts(database, sectionNames(allSections()));
        const Row row{c.name,
                      "KPA210",
                      [&] { writeFile(iniPath(), c.ini); },
                      {},
                      c.refusal.isEmpty() ? 0 : 1,
                      c.refusal.isEmpty() ? "ok   lookup: " : "FAIL ",
                      c.refusal.isEmpty() ? QStringList{} : QStringList{iniPath()} + c.refusal};
        expectRow(row, {{"VERDANE_DATABASE", "sqlite:" + database}}, {});
    }
}

// Without --ini the check reads the file the unit verdane@SITE runs the wall on, in
// ~/.config/verdane/SITE (or $XDG_CONFIG_HOME/verdane/SITE), not one in the current folder.
TEST_F(CheckSqliteTest, FindsTheFileInTheUnitsFolder) {
    if (QSysInfo::kernelType() == u"winnt")
        GTEST_SKIP() << "the folder of the Linux unit verdane@SITE; on Windows the logon task's "
                        "launcher runs the check in the site's folder";
    const QString database = path("luts.sqlite");
    const QString unitIni = path(".config/verdane/KPA210/VerdaneDB.ini");
    const QString xdgIni = path("xdg/verdane/KPA210/VerdaneDB.ini");
    const auto moveIniTo = [&](const QString& target) {
        return [=, this] {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::rename(iniPath(), target));
        };
    };
    const Row rows[] = {
        {"unitFolder",
         "KPA210",
         moveIniTo(unitIni),
         {},
         0,
         "ok   configuration: ",
         {unitIni},
         true},
        {"xdgConfigHome",
         "KPA210",
         moveIniTo(xdgIni),
         {{"XDG_CONFIG_HOME", path("xdg")}},
         0,
         "ok   configuration: ",
         {xdgIni},
         true},
        {"currentFolderIsNotLookedAt",
         "KPA210",
         {},
         {},
         1,
         "FAIL configuration: ",
         {"there is no file " + unitIni, "mkdir -p -m 700 " + QFileInfo(unitIni).path()},
         true},
    };
    for (const Row& row : rows) {
        QDir(path(".config")).removeRecursively();
        QDir(path("xdg")).removeRecursively();
        reset({{"KPA210", kPassword}});
        writeSqliteLuts(database, sectionNames(allSections()));
        expectRow(row, {{"VERDANE_DATABASE", "sqlite:" + database}}, {kPassword});
    }
}

} // namespace
