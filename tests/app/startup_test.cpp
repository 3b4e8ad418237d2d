// The whole startup against SQLite files on the manual clock: a complete run, the naming order
// with codes missing or doubled, the pace of the progress bar, the runs that wait under the
// overlay and try again because the database, its table or its driver is missing, the start
// stopped where it is when the program is asked to end, and the lines it writes about its
// configuration.
#include "startup_rig.h"

#include "app/siteconfig.h"

#include "data/datamodule.h"

#include "support/wine.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QSysInfo>
#include <QUrl>

#include <string_view>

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

TEST_F(StartupTest, MissingDatabaseFileIsShownAndTriedAgainWhileTheBarFills) {
    writeFile(iniPath(), "[Startup]\nMilliseconds=90000\n");
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    const QString shown = Overview1->lblDBName->text();
    // The path as the program shows it: Windows' with '\\', and breakable at zero-width spaces.
    EXPECT_TRUE(QString(shown)
                    .remove(QChar(0x200B))
                    .contains(QDir::toNativeSeparators(folderPath("missing.sqlite"))))
        << shown.toStdString();
    EXPECT_EQ(dbTexts.mid(1), (QStringList{"Lakemont/KPA210 connecting...", shown}));
    EXPECT_TRUE(errors.empty());
    expectWaitingUnderTheOverlay();
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    EXPECT_EQ(iniValue("Startup", "Milliseconds"), "90000") << "not updated";
    EXPECT_EQ(iniValue("Startup", "ProgressBar"), "1420");
    EXPECT_EQ(iniValue("Startup", "ProgressTime"), "63");
    expectBarFillsUnderTheOverlay();
}

TEST_F(StartupTest, UnknownDatabaseSettingIsAConnectionErrorNotAnOdbcAttempt) {
    runStartup(kKpa210Arguments, "sqlte:/tmp/typo.sqlite");

    expectConnectionFailureShown();
    runUntil(30 * 60'000);
    EXPECT_EQ(dbTexts.size(), 3) << "one attempt only";
    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.startsWith("VERDANE_DATABASE=sqlte:/tmp/typo.sqlite is not understood"))
        << shown.toStdString();
    EXPECT_FALSE(main.ReconnectTimer->isEnabled()) << "a setting does not mend itself";
    EXPECT_EQ(main.lblStartupStatus->text(), "A database setting is not understood (see Current "
                                             "Settings): correct it, then restart Verdane");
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
        EXPECT_EQ(data.settingError(), message) << "known as a setting, not tried again";
    }
}

// The lookup cannot run because the table is not there (yet): that is shown and tried again,
// like an outage, and the start completes once the table has been made; it never ends in an
// error about the query.
TEST_F(StartupTest, MissingTableIsShownAndTheStartCompletesOnceItIsThere) {
    const QString file = folderPath("luts.sqlite"); // an SQLite database without tables
    writeFile(file, {});
    app.postAt(kStartTick + 12'000, [&] { writeSqliteLuts(file, moduleNameRows(allCodes())); });
    runStartup(kKpa210Arguments, "sqlite:" + file);

    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains("no such table", Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_TRUE(errors.empty());
    expectWaitingUnderTheOverlay();
    EXPECT_TRUE(main.ReconnectTimer->isEnabled());
    EXPECT_EQ(main.lblStartupStatus->text().toStdString(),
              QStringLiteral("No connection to the database (attempt 1: %1); attempt 2 at 13:58:08")
                  .arg(db::failureCause(shown))
                  .toStdString());

    runUntil(120'000);
    expectStartedAfterAll();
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
    EXPECT_TRUE(message.contains(QUrl::fromLocalFile(QDir::tempPath() + "/").toString()))
        << message.toStdString();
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

// A failure that may pass (here the database file is not there yet) is tried again, 5 s after
// the first failure, then after pauses doubling up to 5 minutes, while the overlay says which
// attempt failed why and which comes when, and the overview's clocks run.
TEST_F(StartupTest, FailureThatMayPassIsTriedAgainAfterPausesDoublingUpToFiveMinutes) {
    std::vector<std::uint64_t> retries; // virtual ms when each later attempt began
    QStringList shownBefore;            // the overlay's text as each later attempt began
    QStringList shownWhileConnecting;   // the overlay's text in the pause before each attempt
    main.ReconnectTimer->onTimer = [&](ui::Timer& t) {
        retries.push_back(time.elapsed());
        shownBefore << main.lblStartupStatus->text();
        app.postAt(rtl::clock().tickCount() + 100,
                   [&] { shownWhileConnecting << main.lblStartupStatus->text(); });
        main.ReconnectTimerTimer(t);
    };
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    const QString shown = Overview1->lblDBName->text();
    // The tile breaks a long path at zero-width spaces (Windows' '\\' is no break); the overlay's
    // line does not.
    const QString cause = db::failureCause(QString(shown).remove(QChar(0x200B)));
    EXPECT_FALSE(cause.isEmpty());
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
                  QStringLiteral("No connection to the database (attempt %1: %2); attempt %3 at %4")
                      .arg(k + 1)
                      .arg(cause)
                      .arg(k + 2)
                      .arg(at(expected)))
            << shownBefore[qsizetype(k)].toStdString() << "\ncause: " << cause.toStdString();
        EXPECT_EQ(shownWhileConnecting[qsizetype(k)],
                  QStringLiteral("Connecting to the database (attempt %1; attempt %2: %3)")
                      .arg(k + 2)
                      .arg(k + 1)
                      .arg(cause))
            << shownWhileConnecting[qsizetype(k)].toStdString();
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

// The driver manager has no such data source, or no such driver (both are the same text), or the
// driver's library is not there: software to install, looked for again at the longest pause,
// and the message says what to install.
// The driver manager keeps what it read of a data source for a while, by its name and not by
// the file: each case has a site of its own.
struct NotInstalledCase {
    const char* site;    // an alias of its own name
    const char* odbcIni; // the data sources the driver manager reads
    const char* driverText;
    const char* advice;
};

const NotInstalledCase kNotInstalledCases[] = {
    {"NODATASOURCE", "", "Data source name not found",
     "register the data source NODATASOURCE in odbc.ini and its driver in odbcinst.ini"},
    {"NODRIVER", "[NODRIVER]\nDriver=IBM DB2 ODBC DRIVER\n", "Data source name not found",
     "register the data source NODRIVER in odbc.ini and its driver in odbcinst.ini"},
    {"NOLIBRARY", "[NOLIBRARY]\nDriver=/opt/ibm/clidriver/lib/libdb2o.so\n",
     "Can't open lib '/opt/ibm/clidriver/lib/libdb2o.so'",
     "install the database's ODBC driver (on DB2 the IBM Data Server Driver for ODBC and CLI)"},
};

void PrintTo(const NotInstalledCase& c, std::ostream* out) {
    *out << c.site;
}

class NotInstalledTest : public StartupTest,
                         public ::testing::WithParamInterface<NotInstalledCase> {};

TEST_P(NotInstalledTest, IsTriedAgainAtTheLongestPauseSayingWhatToInstall) {
    const NotInstalledCase& c = GetParam();
    if (c.site == std::string_view("NOLIBRARY") && underWine())
        GTEST_SKIP() << "wine's odbc32 hands the data source to the host's driver manager, "
                        "which reports a driver library it cannot load as a missing data source";
    const QString odbcIni = folderPath("odbc.ini");
    writeFile(odbcIni, c.odbcIni);
    writeFile(folderPath("odbcinst.ini"), {});
    ScopedEnv odbcIniSetting("ODBCINI", QFile::encodeName(odbcIni));
    ScopedEnv odbcSysIni("ODBCSYSINI", QFile::encodeName(folderPath({})));
    std::vector<std::uint64_t> retries;
    main.ReconnectTimer->onTimer = [&](ui::Timer& t) {
        retries.push_back(time.elapsed());
        main.ReconnectTimerTimer(t);
    };
    StderrCapture capture;
    runStartup({c.site, "0", "0"}, std::nullopt);

    const QString shown = Overview1->lblDBName->text();
    EXPECT_TRUE(shown.contains(c.driverText)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.advice)) << shown.toStdString();
    EXPECT_TRUE(main.lblStartupStatus->text().startsWith(
        QStringLiteral("The ODBC driver or data source %1 is not installed (attempt 1: ")
            .arg(c.site)))
        << main.lblStartupStatus->text().toStdString();
    const QString next = QDateTime(QDate(2019, 5, 5), QTime(13, 58, 0))
                             .addMSecs(qint64(endOfSequence) + 300'000)
                             .toString("HH:mm:ss");
    EXPECT_TRUE(main.lblStartupStatus->text().endsWith("); attempt 2 at " + next))
        << main.lblStartupStatus->text().toStdString();
    expectWaitingUnderTheOverlay();

    runUntil(16 * 60'000);
    EXPECT_EQ(retries, (std::vector<std::uint64_t>{endOfSequence + 300'000, endOfSequence + 601'000,
                                                   endOfSequence + 902'000}));
    const QString printed = capture.finish();
    EXPECT_TRUE(printed.contains("database error: " + shown.simplified())) << printed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Odbc, NotInstalledTest, ::testing::ValuesIn(kNotInstalledCases),
                         [](const auto& info) { return std::string(info.param.site); });

// Asked to end (a termination signal, the window closed) at any moment of the start, the
// sequence stops at once where it is: no further step, database call or write, no record of a
// start, and the loop is free to end.
class EndDuringTheStartTest : public StartupRig,
                              public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(EndDuringTheStartTest, StopsTheSequenceAtOnce) {
    const std::uint64_t quitAt = GetParam();
    const QString database = sqliteDatabase(moduleNameRows(allCodes()));
    std::vector<int> namedBefore;
    QStringList dbTextsBefore;
    app.postAt(kStartTick + quitAt, [&] {
        namedBefore = namedOrder;
        dbTextsBefore = dbTexts;
        app.quit(0);
    });
    runStartup(kKpa210Arguments, database);

    EXPECT_EQ(endOfSequence, quitAt) << "no more virtual time passed";
    // A fade under way runs out without its pauses, and its module is named.
    EXPECT_LE(namedOrder.size(), namedBefore.size() + 1);
    EXPECT_EQ(dbTexts, dbTextsBefore);
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    EXPECT_TRUE(iniValue("Startup", "Finished").isNull()) << "no record of a start";
    EXPECT_FALSE(main.ReconnectTimer->isEnabled());
}

// In the first zoom, in the pause after the configuration, in the pause after the login, while
// the overview is named, while a module fades in, in the last zoom.
INSTANTIATE_TEST_SUITE_P(Moments, EndDuringTheStartTest,
                         ::testing::Values(1'050, 2'300, 3'300, 5'200, 8'700,
                                           expectedRunMs(allCodes()) - 60));

// One line names the configuration file the start read, or says it made it; without a stored
// password a warning names the file and says the login goes out with an empty password.
TEST_F(StartupTest, SaysItMadeTheConfigurationFileAndThatNoPasswordIsStored) {
    StderrCapture capture;
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    const QStringList lines = capture.finish().split('\n');
    EXPECT_EQ(lines.filter("status: configuration").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.count("status: configuration file created: " + iniPath()), 1);
    EXPECT_EQ(lines.count("warning: " + iniPath() +
                          " holds no password for site KPA210 under [Databases]: the login goes "
                          "out with an empty password"),
              1)
        << lines.join('\n').toStdString();
}

TEST_F(StartupTest, SaysWhichConfigurationFileItReadAndNoWarningWithAStoredPassword) {
    writeKey(kPasswordKey);
    writeFile(iniPath(),
              "[Databases]\nkpa210=" + opensslStoredPassword("pw", kPasswordKey).toUtf8() + "\n");
    StderrCapture capture;
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    const QStringList lines = capture.finish().split('\n');
    EXPECT_EQ(lines.filter("status: configuration").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.count("status: configuration read from " + iniPath()), 1);
    EXPECT_EQ(lines.filter("holds no password").size(), 0) << lines.join('\n').toStdString();
}

// A database time-out that does not fit within half the watchdog's interval would get the wall
// killed in every slow login: refused at the start, naming both values, with no login tried.
TEST(WatchdogTimeout, ATimeoutLongerThanHalfTheWatchdogIntervalIsRefused) {
    const struct {
        int seconds;
        std::uint64_t watchdogMs;
        bool refused;
    } cases[] = {{20, 60'000, false}, {30, 60'000, false},  {31, 60'000, true}, {70, 60'000, true},
                 {70, 0, false},      {70, 140'000, false}, {1, 1'500, true}};
    for (const auto& c : cases) {
        const QString error = timeoutWatchdogConflict(c.seconds, c.watchdogMs);
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.seconds << " s, " << c.watchdogMs << " ms";
        if (error.isEmpty())
            continue;
        EXPECT_TRUE(error.contains(QStringLiteral("time-out of %1 s").arg(c.seconds)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(
            QStringLiteral("watchdog interval of %1 s").arg(double(c.watchdogMs) / 1000)))
            << error.toStdString();
    }
}

class WatchdogStartTest : public StartupRig {
protected:
    ScopedEnv timeout{"VERDANE_DATABASE_TIMEOUT", QByteArray("70")};
    ScopedEnv watchdog{"WATCHDOG_USEC", QByteArray("60000000")};
    ScopedEnv watchdogPid{"WATCHDOG_PID", std::nullopt};
};

TEST_F(WatchdogStartTest, ATimeoutTheWatchdogCannotWaitForEndsTheStartBeforeAnyLogin) {
    if (QSysInfo::kernelType() == u"winnt")
        GTEST_SKIP() << "Windows has no service manager's watchdog (WATCHDOG_USEC); the logon "
                        "task's launcher restarts the program instead";
    runStartup(kKpa210Arguments, std::nullopt);

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("time-out of 70 s")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("watchdog interval of 60 s")) << errors[0].toStdString();
    EXPECT_EQ(dbTexts.size(), 1) << "no login tried";
    EXPECT_NE(main.errorText(), nullptr) << "the box says it";
}

// The embedded database does not wait on anyone: its start is not refused.
TEST_F(WatchdogStartTest, TheEmbeddedDatabaseStartsUnderAnyWatchdog) {
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    expectCompleteRun(allCodes());
}

} // namespace
