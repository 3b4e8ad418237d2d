// The whole startup against SQLite files on the manual clock: a complete run, the naming order
// with codes missing or doubled, the pace of the progress bar, and the runs that stop under the
// overlay because the database or its table is missing.
#include "startup_rig.h"

#include "app/siteconfig.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>

namespace {

std::vector<std::pair<int, int>> revealedInOrder(const std::set<int>& codes, int view) {
    std::vector<std::pair<int, int>> r{{kOverviewSection, kOverviewSection}};
    for (int code : codes)
        if (code >= 1 && code <= 15)
            r.emplace_back(code, view);
    return r;
}

class StartupTest : public StartupRig {
protected:
    // Waiting for the database: the overlay over the overview, nothing named or revealed.
    void expectWaitingUnderTheOverlay() const {
        EXPECT_TRUE(main.PanelAccess->isVisible());
        EXPECT_EQ(views, (std::vector<std::int32_t>{kWallSection, kOverviewSection}));
        EXPECT_EQ(namedOrder, std::vector<int>{});
        EXPECT_EQ(reveals, revealedInOrder({}, kOverviewSection));
        EXPECT_TRUE(iniValue(QStringLiteral("Startup"), QStringLiteral("Finished")).isNull());
        EXPECT_FALSE(Data1->FDConnection1.connected());
    }
};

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

TEST_F(StartupTest, WallClockStepBackDuringTheStartLeavesTheDurationAndTheBarOnTheMonotonicCount) {
    // An hour back in the middle of the start, as the autumn change or an NTP step gives it.
    constexpr std::int64_t kStep = -3'600'000;
    app.postAt(kStartTick + 6000, [&] { time.clock.stepWallClock(kStep); });
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));

    expectCompleteRun(allCodes(), kStep);
    expectProgressFollowsTheClock();
    EXPECT_EQ(iniValue("Startup", "Started"), "2019-05-05 13:58:00");
    EXPECT_LT(iniValue("Startup", "Finished"), iniValue("Startup", "Started"));
    // The next start reads the duration it wrote.
    std::int32_t next = -1;
    firstIniPass(configFilePath(), "KPA210", [&](std::int32_t duration) {
        next = duration;
        return 1420.0f;
    });
    EXPECT_EQ(next, std::int32_t(endOfSequence));
}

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

TEST_F(StartupTest, MalformedTimeoutSettingIsAConnectionErrorNamingIt) {
    for (const char* value : {"20s", "0", "-5"}) {
        SCOPED_TRACE(value);
        ScopedEnv timeout("VERDANE_DATABASE_TIMEOUT", QByteArray(value));
        TData1 data;
        const QString message = errorOf([&] { data.Connect("KPA210", "Verdane", "pw"); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("VERDANE_DATABASE_TIMEOUT=%1 is not "
                                                      "understood")
                                           .arg(value)))
            << message.toStdString();
        EXPECT_EQ(db::classifyFailure(message), db::Failure::Other) << "not tried again";
    }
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

// The connection error shown whole: wrapped inside the "Current Settings" tile, in a smaller font
// where it needs one, so the cause at its end can be read from the wall.
class LongErrorTest : public StartupRig {
protected:
    LongErrorTest() : StartupRig(QSize(1920, 1080)) {}
};

TEST_F(LongErrorTest, ConnectionErrorIsWrappedWholeInsideTheSettingsTile) {
    const QString missing = folderPath("databases of the packing hall and the cold store of the "
                                       "north site/names of the modules.sqlite");
    runStartup(kKpa210Arguments, "sqlite:" + missing);
    main.layoutIfNeeded();
    app.processMessages();
    const ui::Label& label = *Overview1->lblDBName;
    const QString shown = label.text();
    // The long URI in it may break anywhere, at zero-width spaces.
    const QString message = QString(shown).remove(QChar(0x200B));
    ASSERT_GE(message.size(), 200) << message.toStdString();
    EXPECT_TRUE(message.contains("file:///tmp/")) << message.toStdString();
    EXPECT_TRUE(message.endsWith("Unable to fetch row")) << message.toStdString();
    const QString png = QDir(qEnvironmentVariable("VERDANE_SCREENSHOT_DIR", QDir::tempPath()))
                            .filePath("long-connection-error.png");
    window.image().save(png);
    SCOPED_TRACE("screenshot in " + png.toStdString());

    const ui::TextSettings text = label.effectiveTextSettings();
    EXPECT_TRUE(text.wordWrap);
    EXPECT_GE(text.size, 8.0f) << "small, but readable";
    const QRectF box = label.windowRect();
    const QRectF tile = Overview1->TabItem13->windowRect();
    EXPECT_TRUE(tile.contains(box)) << "inside the tile";
    // Every line of the wrapped text fits the label's box.
    const QFontMetricsF metrics(ui::makeFont(text));
    const qreal scale = box.width() / label.width();
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, label.width(), 1e6),
                                               Qt::TextWordWrap | Qt::AlignLeft, shown);
    EXPECT_LE(needed.height() * scale, box.height() + 0.5);
    EXPECT_LE(needed.width() * scale, box.width() + 0.5)
        << shown.toStdString() << " at " << text.size;
}

// An ODBC data source that is not registered (yet): the failure may pass, so the connection is
// tried again, 5 s after the first failure, then after pauses doubling up to 5 minutes, while the
// overlay says which attempt comes when and the overview's clocks run.
TEST_F(StartupTest, MissingDataSourceIsTriedAgainAfterPausesDoublingUpToFiveMinutes) {
    const QString emptyIni = folderPath("odbc.ini");
    writeFile(emptyIni, {});
    ScopedEnv odbcIni("ODBCINI", QFile::encodeName(emptyIni));
    ScopedEnv odbcSysIni("ODBCSYSINI", QFile::encodeName(folderPath({})));
    std::vector<std::uint64_t> retries; // virtual ms when each later attempt began
    QStringList shownBefore;            // the overlay's text as each later attempt began
    main.ReconnectTimer->onTimer = [&](ui::Timer& t) {
        retries.push_back(time.elapsed());
        shownBefore << main.lblStartupStatus->text();
        main.ReconnectTimerTimer(t);
    };
    runStartup(kKpa210Arguments, std::nullopt);

    // The first failure looks as it always did, with the next attempt announced.
    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains("Data source name not found")) << shown.toStdString();
    EXPECT_EQ(dbTexts.mid(1), (QStringList{"Lakemont/KPA210 connecting...", shown}));
    EXPECT_TRUE(errors.empty());
    expectWaitingUnderTheOverlay();
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    EXPECT_TRUE(Overview1->ClockTimer->isEnabled()) << "the wall tells the time while it waits";
    EXPECT_TRUE(Overview1->DayTimer->isEnabled());

    runUntil(20 * 60'000);
    const QDateTime created(QDate(2019, 5, 5), QTime(13, 58, 0));
    auto at = [&](std::uint64_t elapsed) {
        return created.addMSecs(qint64(elapsed)).toString("HH:mm:ss");
    };
    ASSERT_EQ(retries.size(), 8u) << "up to the longest pause, and that one twice";
    std::uint64_t expected = endOfSequence + 5000;
    for (std::size_t k = 0; k < retries.size(); ++k) {
        SCOPED_TRACE("attempt " + std::to_string(k + 2));
        EXPECT_EQ(retries[k], expected);
        EXPECT_EQ(shownBefore[qsizetype(k)],
                  QStringLiteral("No connection to the database (attempt %1); attempt %2 at %3")
                      .arg(k + 1)
                      .arg(k + 2)
                      .arg(at(expected)));
        // Each attempt shows "connecting..." and pauses twice before it fails again.
        expected += 1000 + std::min<std::uint64_t>(5000ULL << (k + 1), 300'000);
    }
    EXPECT_EQ(Overview1->lblDBName->text(), shown);
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    expectWaitingUnderTheOverlay();
    EXPECT_FALSE(main.TimerStartupProgress->isEnabled()) << "the full bar's tick stopped";
    const std::uint64_t lastClockTick =
        endOfSequence + (time.elapsed() - endOfSequence) / 1000 * 1000;
    EXPECT_EQ(Overview1->ClockTime->text(), at(lastClockTick));
}

} // namespace
