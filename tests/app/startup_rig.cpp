// The startup rig: the folder and settings of a start, the probe that watches the sequence from
// inside its waits, and the checks of the states a start can end in.
#include "startup_rig.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/rtl/inifile.h"
#include "platform/rtl/password.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Holds only the pointer to the name, so the name must outlive the object; the string literals
// passed in this document do.
ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name) {
    // Asking first keeps an unset variable apart from one set to an empty value: m_saved stays
    // empty only for the former, and the destructor then removes the variable again instead of
    // leaving it blank.
    if (qEnvironmentVariableIsSet(name))
        m_saved = qgetenv(name);
    set(value);
}

ScopedEnv::~ScopedEnv() {
    set(m_saved);
}

// Leaves m_saved alone, so however often the value changes during the object's life, the
// destructor goes back to what stood before construction.
void ScopedEnv::set(const std::optional<QByteArray>& value) {
    if (value)
        qputenv(m_name, *value);
    else
        qunsetenv(m_name);
}

QString sectionName(int code) {
    return QString::fromUtf8("Zone %1 · Grün").arg(code);
}

std::set<int> allCodes() {
    std::set<int> codes;
    // The bound is inclusive because 0 is the wall and the modules count from 1.
    for (int code = 0; code <= kModuleCount; ++code)
        codes.insert(code);
    return codes;
}

std::vector<LutsRow> moduleNameRows(const std::set<int>& codes) {
    std::vector<LutsRow> rows;
    for (int code : codes) {
        // The decoy row has sort order 0 against 1 for the real one and is added first, so a
        // lookup that forgot to filter by group would pick "Level n" and fail the name checks.
        rows.push_back({205, code, 0, QStringLiteral("Level %1").arg(code)});
        rows.push_back({206, code, 1, sectionName(code)});
    }
    return rows;
}

// Adds up the waits of the sequence in virtual milliseconds. For all 17 codes: 1000 + 24 x 500 +
// 16 x 330 + 3 x 120 = 18640. For the wall and the overview alone: 1000 + 12000 + 330 + 120 =
// 13450.
std::uint64_t expectedRunMs(const std::set<int>& codes) {
    // The wall and the overview are left out: the overview fades in whether or not it has a name,
    // which is the constant 1 in the fades.
    const auto screensRevealed =
        std::count_if(codes.begin(), codes.end(), [](int c) { return c >= 1 && c <= 15; });
    const std::uint64_t pauses = 22 + (codes.count(kOverviewSection) ? 2 : 0);
    const std::uint64_t fades = 1 + std::uint64_t(screensRevealed);
    // Every run zooms from the wall into the overview. Only a named code 1 brings the view back to
    // the wall for the reveals, which costs one zoom out and one more in at the end.
    const std::uint64_t zooms = 1 + (codes.count(1) ? 2 : 0);
    return 1000 + pauses * 500 + fades * 330 + zooms * 120;
}

QString opensslStoredPassword(const QString& password, const QByteArray& key) {
    const QByteArray iv = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // Wine runs no openssl command; the program's own cipher makes the same form
    // (EncryptPassword.MakesTheStoredFormOfTheOpenSslCommand), and stands in there.
    if (QSysInfo::kernelType() == u"winnt")
        return rtl::encryptPassword(password, key, iv);
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                   QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
                   QString::fromLatin1(iv.toHex())});
    openssl.write(password.toUtf8());
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(10000) || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl enc failed: " << openssl.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1((iv + openssl.readAllStandardOutput()).toBase64());
}

// The initializers run in the order of the declarations in the class: m_folder comes first because
// the key path and HOME are built from it, and the current directory and regional settings are
// saved before the body replaces them. On destruction the data module goes before the environment
// is restored, and the folder goes last.
StartupRig::StartupRig(QSize size)
    : SystemTest(size), m_savedCurrent(QDir::currentPath()),
      m_keyFile("VERDANE_PASSWORD_KEY_FILE", QFile::encodeName(keyPath())),
      m_credentials("CREDENTIALS_DIRECTORY", std::nullopt),
      m_home("HOME", QFile::encodeName(m_folder.path())),
      m_database("VERDANE_DATABASE", std::nullopt), m_savedRegional(rtl::Regional::current()) {
    if (!m_folder.isValid() || !QDir::setCurrent(m_folder.path()))
        ADD_FAILURE() << "no temporary folder to start in";
    // Pins number and date formats to US English, so results do not depend on the locale of the
    // machine.
    rtl::Regional::setCurrent(
        rtl::Regional::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    // Records the message and still passes it on to the window, because the checks look at the
    // error box as well as at the list.
    app.onUnhandledError = [this](const QString& message) {
        errors.push_back(message);
        main.ShowUnhandledError(message);
    };
    // Seeds the list with the starting view: sample() compares against views.back(), which needs
    // an element. The same holds for dbTexts on the next line, and is why checks of the texts skip
    // the first entry with mid(1).
    views.push_back(main.CurrentSec);
    dbTexts << Overview1->lblDBName->text();
    // Fine enough to see every zoom, fade and text of the sequence from inside its waits.
    m_probe = &main.addTimer(QStringLiteral("StartupProbe"), 10, true);
    m_probe->onTimer = [this](ui::Timer&) { sample(); };
}

StartupRig::~StartupRig() {
    // The probe's handler and the error handler both capture this and write to members that are
    // destroyed before the base class, so both are cut off first.
    m_probe->setEnabled(false);
    app.onUnhandledError = nullptr;
    rtl::Regional::setCurrent(m_savedRegional);
    // Leaves the temporary folder before m_folder's destructor removes it.
    QDir::setCurrent(m_savedCurrent);
}

// Appends only changes, so each list reads as a history. A state that comes and goes between two
// ticks of the probe is not seen, and names that appear between the same two ticks are noted in
// ascending code order.
void StartupRig::sample() {
    if (main.CurrentSec != views.back())
        views.push_back(main.CurrentSec);
    for (const ModuleInfo& m : kCatalogue) {
        // A section is noted once, at its first sighting, together with the view at that moment;
        // hiding and showing it again adds nothing.
        const bool seen = std::any_of(reveals.begin(), reveals.end(),
                                      [&](const auto& r) { return r.first == m.section; });
        if (!seen && main.screen(m.section).RootPanel->isVisible())
            reveals.emplace_back(m.section, main.CurrentSec);
    }
    for (int code : allCodes()) {
        // The wall has no label of its own, so its name is read from the first navigation button
        // of screen 1.
        const QString& text =
            code == kWallSection ? main.screen(1).btnNav[0]->text() : main.wallLabel(code).text();
        if (!text.isEmpty() &&
            std::find(namedOrder.begin(), namedOrder.end(), code) == namedOrder.end())
            namedOrder.push_back(code);
    }
    const float value = main.ProgressBar1->value();
    // An empty history counts as 0, so a bar that never leaves zero leaves progress empty, which
    // the test with a 1000 ms duration relies on.
    if (value != (progress.empty() ? 0.0f : progress.back().second))
        progress.emplace_back(time.elapsed(), value);
    if (Overview1->lblDBName->text() != dbTexts.back())
        dbTexts << Overview1->lblDBName->text();
}

QString StartupRig::iniValue(const QString& section, const QString& key) const {
    // Loads the file anew on each call, so the checks see what was really written to disk.
    rtl::IniFile ini(iniPath());
    ini.load();
    return ini.readString(section, key, QString());
}

QString StartupRig::sqliteDatabase(const std::vector<LutsRow>& rows) const {
    const QString path = folderPath(QStringLiteral("luts.sqlite"));
    writeSqliteLuts(path, rows);
    return QStringLiteral("sqlite:") + path;
}

QString StartupRig::missingSqliteDatabase() const {
    return QStringLiteral("sqlite:") + folderPath(QStringLiteral("missing.sqlite"));
}

void StartupRig::runStartup(const QStringList& arguments, const std::optional<QString>& database) {
    // The setting has to be in place before the data module is created and the sequence runs under
    // it; nullopt removes the variable.
    m_database.set(database ? std::optional(database->toUtf8()) : std::nullopt);
    m_data = std::make_unique<TData1>();
    main.ParamStr = arguments;
    // The first tick of StartupTimer comes at 1 s and runs the whole sequence inside its own
    // waits, so this returns only when the sequence has.
    app.runFor(1000);
    endOfSequence = time.elapsed();
    EXPECT_FALSE(main.StartupTimer->isEnabled()) << "the sequence did not run";
}

void StartupRig::expectNamed(const std::set<int>& named,
                             const std::map<int, QString>& names) const {
    for (int code : allCodes()) {
        SCOPED_TRACE("code " + std::to_string(code));
        const bool on = named.count(code) != 0;
        const auto given = names.find(code);
        const std::string name =
            on ? (given != names.end() ? given->second : sectionName(code)).toStdString() : "";
        // Code 0 is not in the catalogue, so it must not reach moduleInfo; its button is the first
        // on every screen.
        const int button = code == kWallSection ? 0 : moduleInfo(code).navButton;
        for (const ModuleInfo& on_screen : kCatalogue) {
            const ui::Button& b = *main.screen(on_screen.section).btnNav[std::size_t(button)];
            EXPECT_EQ(b.text().toStdString(), name) << "on " << on_screen.stem;
            EXPECT_EQ(b.isEnabled(), on) << "on " << on_screen.stem;
        }
        if (code == kWallSection)
            continue;
        const ModuleInfo& m = moduleInfo(code);
        const ModuleScreen& screen = main.screen(code);
        EXPECT_EQ(main.wallLabel(code).text().toStdString(), name);
        // Zooming into a screen makes its own label untouchable: that one is the zoom's.
        if (code != main.CurrentSec) {
            EXPECT_EQ(main.wallLabel(code).hitTest(), on);
        }
        EXPECT_EQ(screen.TabItem1->text().toStdString(), on ? name : m.tabCaption);
        // The overview's panel is visible even when its code has no name, so only its two timers
        // tell the cases apart, and it has no slot in sssarray to check.
        if (code == kOverviewSection) {
            EXPECT_TRUE(screen.RootPanel->isVisible()) << "faded in at the start";
            EXPECT_EQ(Overview1->ClockTimer->isEnabled(), on);
            EXPECT_EQ(Overview1->DayTimer->isEnabled(), on);
            continue;
        }
        EXPECT_EQ(screen.RootPanel->isVisible(), on);
        if (on) {
            EXPECT_EQ(screen.RootPanel->opacity(), 1.0f);
        }
        EXPECT_EQ(main.sssarray[std::size_t(m.slot)], on ? code : -1);
    }
}

void StartupRig::expectCompleteRun(const std::set<int>& named, std::int64_t wallStepMs) const {
    std::vector<int> order;
    // The order is spelled out because the set would iterate with 16 last, while the sequence
    // names the overview right after the wall.
    for (int code : {0, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        if (named.count(code))
            order.push_back(code);
    EXPECT_EQ(namedOrder, order) << "the wall, the overview, then the modules in Section order";
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    EXPECT_FALSE(main.PanelAccess->isVisible());
    EXPECT_EQ(main.errorText(), nullptr);
    EXPECT_EQ(main.CurrentSec, kOverviewSection);
    EXPECT_EQ(main.MainGrid->position(), QPointF(0, 0));
    EXPECT_EQ(main.MainGrid->scaleX(), 1.0f);
    EXPECT_FALSE(main.StartupTimer->isEnabled());
    EXPECT_FALSE(main.TimerStartupProgress->isEnabled());
    EXPECT_LT(main.ProgressBar1->value(), main.ProgressBar1->max()) << "never filled at the end";

    // An absent entry converts to 0 and fails the comparisons below.
    const std::int64_t ms =
        iniValue(QStringLiteral("Startup"), QStringLiteral("Milliseconds")).toLongLong();
    EXPECT_EQ(ms, std::int64_t(endOfSequence)) << "the virtual time from creation to the end";
    EXPECT_GE(ms, std::int64_t(expectedRunMs(named)));
    // Allows 50 ms over the sum of the waits: a run with every code must end between 18640 and
    // 18690.
    EXPECT_LE(ms, std::int64_t(expectedRunMs(named)) + 50);
    const QDateTime created(QDate(2019, 5, 5), QTime(13, 58, 0));
    EXPECT_EQ(iniValue(QStringLiteral("Startup"), QStringLiteral("Started")).toStdString(),
              "2019-05-05 13:58:00");
    // The finish follows the wall clock while the duration does not. With a step of -3600000 ms, a
    // run of about 18.6 s from 13:58:00 is recorded as finished at 12:58:18.
    EXPECT_EQ(iniValue(QStringLiteral("Startup"), QStringLiteral("Finished")).toStdString(),
              created.addMSecs(ms + wallStepMs)
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  .toStdString());
}

void StartupRig::expectStoppedUnderTheOverlay() const {
    EXPECT_TRUE(main.PanelAccess->isVisible());
    EXPECT_EQ(main.CurrentSec, kOverviewSection);
    EXPECT_EQ(views, (std::vector<std::int32_t>{kWallSection, kOverviewSection}));
    // This also demands that the overview's clock timers are off, so it does not fit a start that
    // is still waiting to reconnect, where they run.
    expectNamed({});
    // iniValue defaults to a null string, so isNull means the key is absent, not merely blank.
    EXPECT_TRUE(iniValue(QStringLiteral("Startup"), QStringLiteral("Finished")).isNull())
        << "no record of a start that did not complete";
}

// The bar moves only on its own ticks, so a sample may lag by up to one interval. With D = 90000,
// W = 1420 and an interval of 63, a sample at 2000 ms must lie between 30.56 and 31.56. Both
// bounds are capped at the full width.
void StartupRig::expectProgressFollowsTheClock() const {
    const double duration = main.ProgressBar1->tag();
    const double width = main.ProgressBar1->width();
    const double interval = main.TimerStartupProgress->interval();
    ASSERT_FALSE(progress.empty()) << "the bar never moved";
    for (const auto& [elapsed, value] : progress) {
        SCOPED_TRACE("at " + std::to_string(elapsed) + " ms");
        const double e = double(elapsed);
        EXPECT_LE(value, float(std::min(e / duration * width, width)));
        EXPECT_GE(value, float(std::min((e - interval) / duration * width, width)));
    }
}

void StartupRig::expectStartedAfterAll() const {
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    expectNamed(allCodes());
    EXPECT_FALSE(main.PanelAccess->isVisible());
    EXPECT_EQ(Overview1->lblDBName->text(), "Lakemont/KPA210 connected");
    EXPECT_FALSE(iniValue("Startup", "Finished").isNull());
}

void StartupRig::expectConnectionFailureShown() const {
    const QString shown = Overview1->lblDBName->text();
    // Comparing the whole list also rules out any further text between "connecting..." and the
    // final message.
    EXPECT_EQ(dbTexts.mid(1), (QStringList{main.VerdaneNM + " connecting...", shown}));
    for (const QString& e : errors)
        ADD_FAILURE() << "reached the top-level handler: " << e.toStdString();
    EXPECT_EQ(main.errorText(), nullptr);
    expectStoppedUnderTheOverlay();
    EXPECT_FALSE(Data1->FDConnection1.connected());
    EXPECT_FALSE(Data1->QParam206.active()) << "never opened";
    EXPECT_GE(endOfSequence, 3450u) << "the pause after the failed connection";
    EXPECT_TRUE(main.TimerStartupProgress->isEnabled());
}

// Needs a duration between 60 and 95 s, since the bar must be partly filled at the first stop and
// full at the second. The stops are absolute times and must ascend: runUntil subtracts the elapsed
// time unsigned, so a target in the past would wrap to a huge wait.
void StartupRig::expectBarFillsUnderTheOverlay() {
    runUntil(60000);
    expectProgressFollowsTheClock();
    ASSERT_FALSE(progress.empty());
    // The 100 ms margin covers one tick of the bar, 63 ms at the default duration, plus the
    // probe's 10 ms.
    EXPECT_GE(progress.back().first, 59900u) << "the bar went on moving";
    EXPECT_LT(main.ProgressBar1->value(), main.ProgressBar1->max());
    runUntil(95000);
    EXPECT_EQ(main.ProgressBar1->value(), main.ProgressBar1->max());
    EXPECT_TRUE(main.PanelAccess->isVisible());
    EXPECT_EQ(main.CurrentSec, kOverviewSection);

    // The full bar has nothing more to show: its tick no longer wakes the loop.
    int ticks = 0;
    // A copy, because the assignment below replaces the original, which the counting wrapper still
    // calls.
    auto handler = main.TimerStartupProgress->onTimer;
    main.TimerStartupProgress->onTimer = [&](ui::Timer& t) {
        ++ticks;
        handler(t);
    };
    runUntil(600000);
    // The wrapper refers to locals of this method, so it must not stay installed after the return.
    main.TimerStartupProgress->onTimer = handler;
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(main.TimerStartupProgress->isEnabled());
    EXPECT_EQ(main.ProgressBar1->value(), main.ProgressBar1->max());
    EXPECT_TRUE(main.PanelAccess->isVisible());
}

StderrCapture::StderrCapture() {
    if (!m_file.open())
        ADD_FAILURE() << "no file to capture standard error in";
    // Pushes out buffered text first, so that output from before the capture does not end up in
    // the file.
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
    finish();
}

// Can be called more than once: m_saved becomes -1 after the first call, so the destructor's call
// restores nothing again, and a repeated call rereads the same file.
QString StderrCapture::finish() {
    if (m_saved >= 0) {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    // The redirected descriptor shares its file offset with m_file, so the position stands after
    // the last write and has to go back to the start.
    m_file.seek(0);
    return QString::fromUtf8(m_file.readAll());
}
