// The whole startup against SQLite files on the manual clock: a complete run, the naming order
// with codes missing or doubled, the pace of the progress bar, and the runs that stop under the
// overlay because the database or its table is missing.
#include "startup_rig.h"

#include "app/siteconfig.h"

#include "modules/modules.h"
#include "modules/overview.h"

namespace {

std::vector<std::pair<int, int>> revealedInOrder(const std::set<int>& codes, int view) {
    std::vector<std::pair<int, int>> r{{kOverviewSection, kOverviewSection}};
    for (int code : codes)
        if (code >= 1 && code <= 15)
            r.emplace_back(code, view);
    return r;
}

using StartupTest = StartupRig;

TEST_F(StartupTest, CompleteRunRevealsEveryModuleOnTheWallAndRecordsTheStart) {
    const QString database = sqliteDatabase(moduleNameRows(allCodes()));
    // A touch on a wall label that is already named lands on the overlay, not on the label.
    ui::Label& lights = main.wallLabel(1);
    bool touched = false;
    app.postAt(kStartTick + 8000, [&] {
        touched = true;
        EXPECT_TRUE(lights.hitTest());
        EXPECT_EQ(main.CurrentSec, kWallSection);
        main.layoutIfNeeded();
        window.click(lights.windowRect().center());
    });
    runStartup(kKpa210Arguments, database);

    expectCompleteRun(allCodes());
    expectNamed(allCodes());
    EXPECT_TRUE(touched);
    EXPECT_FALSE(main.wallLabel(kOverviewSection).hitTest()) << "the final zoom went into it";
    EXPECT_EQ(views, (std::vector<std::int32_t>{0, 16, 0, 16}));
    EXPECT_EQ(reveals, revealedInOrder(allCodes(), kWallSection));
    EXPECT_EQ(Overview1->lblDBlbl->text(), "Database");
    EXPECT_EQ(dbTexts.mid(1),
              (QStringList{"Lakemont/KPA210 connecting...", "Lakemont/KPA210 connected"}));

    // The default duration paces the bar: 90000 / 1420 = 63.38 ms per tick.
    EXPECT_EQ(main.ProgressBar1->tag(), 90000);
    EXPECT_EQ(main.ProgressBar1->max(), 1420.0f);
    EXPECT_EQ(main.TimerStartupProgress->interval(), 63);
    EXPECT_EQ(iniValue("Startup", "ProgressBar"), "1420");
    EXPECT_EQ(iniValue("Startup", "ProgressTime"), "63");
    expectProgressFollowsTheClock();
    // Counted from the creation of the window, so the first tick already shows almost 2 s.
    EXPECT_GT(progress.front().second, float(1900.0 / 90000 * 1420));

    // The next start reads the measured time as its duration.
    std::int32_t next = -1;
    firstIniPass(configFilePath(), "KPA210", [&](std::int32_t duration) {
        next = duration;
        return 1420.0f;
    });
    EXPECT_EQ(next, std::int32_t(endOfSequence));
}

struct NamingCase {
    const char* name;
    std::set<int> codes;          // codes with a row named by sectionName
    std::vector<LutsRow> extra;   // further rows
    std::map<int, QString> names; // the name that wins where it is not sectionName
    std::vector<std::int32_t> views;
    int revealView; // CurrentSec while the modules are revealed
};

std::set<int> allBut(int code) {
    std::set<int> codes = allCodes();
    codes.erase(code);
    return codes;
}

const NamingCase kNamingCases[] = {
    {"OnlyWallAndOverview", {0, 16}, {}, {}, {0, 16}, 16},
    // Without code 1 nothing zooms out, and the final zoom finds the overview already shown.
    {"WithoutLights", allBut(1), {}, {}, {0, 16}, 16},
    {"WithoutOverview", allBut(16), {}, {}, {0, 16, 0, 16}, 0},
    {"EmptyGroup", {}, {{205, 3, 0, "Warning"}}, {}, {0, 16}, 16},
    // The lowest SORTORDER wins, and among equal ones the RESPONSE that sorts first; both rows
    // come after the ones they beat.
    {"TwoRowsForOneCode",
     allCodes(),
     {{206, 5, 2, "Power later"}, {206, 5, 0, "Power first"}, {206, 7, 1, "Aardvark"}},
     {{5, "Power first"}, {7, "Aardvark"}},
     {0, 16, 0, 16},
     0},
};

void PrintTo(const NamingCase& c, std::ostream* out) {
    *out << c.name;
}

class NamingTest : public StartupRig, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(NamingTest, EachCodeWithARowIsNamedAndTheOthersStayBlank) {
    const NamingCase& c = GetParam();
    std::vector<LutsRow> rows = moduleNameRows(c.codes);
    rows.insert(rows.end(), c.extra.begin(), c.extra.end());
    runStartup(kKpa210Arguments, sqliteDatabase(rows));

    expectCompleteRun(c.codes);
    expectNamed(c.codes, c.names);
    EXPECT_EQ(views, c.views);
    EXPECT_EQ(reveals, revealedInOrder(c.codes, c.revealView));
    for (std::int32_t slot = 0; slot < 15; ++slot)
        EXPECT_EQ(main.sssarray[std::size_t(slot)], c.codes.count(slot + 1) ? slot + 1 : -1);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamingTest, ::testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, DurationBelowTheBarWidthLeavesTheBarEmpty) {
    writeFile(iniPath(), "[Startup]\nMilliseconds=1000\n");
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));

    expectCompleteRun(allCodes());
    EXPECT_EQ(main.ProgressBar1->tag(), 1000);
    EXPECT_EQ(main.TimerStartupProgress->interval(), 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(main.ProgressBar1->value(), 0.0f);
    EXPECT_EQ(iniValue("Startup", "ProgressTime"), "0");
}

TEST_F(StartupTest, MissingDatabaseFileIsShownAndTheOverlayStaysWhileTheBarFills) {
    writeFile(iniPath(), "[Startup]\nMilliseconds=90000\n");
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    expectConnectionFailureShown();
    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains(folderPath("missing.sqlite"))) << shown.toStdString();
    EXPECT_EQ(iniValue("Startup", "Milliseconds"), "90000") << "not updated";
    EXPECT_EQ(iniValue("Startup", "ProgressBar"), "1420");
    EXPECT_EQ(iniValue("Startup", "ProgressTime"), "63");
    expectBarFillsUnderTheOverlay();
}

TEST_F(StartupTest, UnknownDatabaseSettingIsAConnectionErrorNotAnOdbcAttempt) {
    runStartup(kKpa210Arguments, "sqlte:/tmp/typo.sqlite");

    expectConnectionFailureShown();
    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.startsWith("VERDANE_DATABASE=sqlte:/tmp/typo.sqlite is not understood"))
        << shown.toStdString();
}

TEST_F(StartupTest, MissingTableShowsTheQueryErrorThenTheLookupEndsInTheTopLevelHandler) {
    const QString empty = folderPath("empty.sqlite"); // an SQLite database without tables
    writeFile(empty, {});
    StderrCapture capture;
    runStartup(kKpa210Arguments, "sqlite:" + empty);

    expectLookupErrorInTheTopLevelHandler(capture.finish());
    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains("no such table", Qt::CaseInsensitive)) << shown.toStdString();
}

} // namespace
