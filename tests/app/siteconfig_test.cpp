// The command line, the site table, the first pass over VerdaneDB.ini (with its display settings
// and the README's example file) and the password key, as the startup sequence runs them. Most
// starts here end early: at the connection, whose database file is missing, or at the error of a
// configuration step, in the top-level handler.
#include "startup_rig.h"

#include "support/first_pass_cases.h"

#include "app/siteconfig.h"
#include "modules/modules.h"
#include "modules/overview.h"
#include "modules/overview_eventlog.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/password.h"
#include "platform/rtl/random.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString kPassword = QString::fromUtf8("Grün;{pw}=€ 1");

ino_t inodeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_ino;
}

QByteArray databasesSection(const std::vector<std::pair<QString, QString>>& passwords) {
    QByteArray ini = "[Databases]\n";
    for (const auto& [key, password] : passwords)
        ini +=
            (key + '=' + rtl::encryptPassword(password, kPasswordKey, rtl::randomBytes(16)) + '\n')
                .toUtf8();
    return ini;
}

// Where a start stopped by an error of the configuration steps is left: the handler has the one
// message, and the overlay lies over the overview.
class ConfigRig : public StartupRig {
protected:
    void expectConfigurationError(const QStringList& fragments) const {
        ASSERT_EQ(errors.size(), 1u);
        for (const QString& f : fragments)
            EXPECT_TRUE(errors[0].contains(f))
                << errors[0].toStdString() << " lacks " << f.toStdString();
        ASSERT_NE(main.errorText(), nullptr);
        EXPECT_EQ(main.errorText()->text(), errors[0]);
        expectStoppedUnderTheOverlay();
        EXPECT_EQ(dbTexts.size(), 1) << "no connection was tried";
    }

    void expectDisplay(const QString& periodStart, const QString& periodEnd,
                       bool screenSaver) const {
        EXPECT_EQ(main.CurrentPeriodStart, rtl::parseDateTime(periodStart));
        EXPECT_EQ(main.CurrentPeriodEnd, rtl::parseDateTime(periodEnd));
        EXPECT_EQ(main.ScreenSaverEnabled, screenSaver);
        EXPECT_EQ(Overview1->btnScreenSaverStatus->text(),
                  screenSaver ? "Disable Screensaver" : "Enable Screensaver");
    }
};

struct SiteCase {
    const char* name;
    QStringList arguments;
    std::vector<std::pair<QString, QString>> stored; // [Databases] key and its password
    QString alias, displayName, user, password;
    std::int32_t number1, number2;
};

const SiteCase kSiteCases[] = {
    // Upper-cased for the table; the password key is matched without regard to case.
    {"Kpa210",
     {"kpa210", "12", "-7"},
     {{"KPB210", "decoy"}, {"KPA210", kPassword}},
     "KPA210",
     "Lakemont/KPA210",
     "Verdane",
     kPassword,
     12,
     -7},
    // Two codes for one database; each keeps its own password entry.
    {"Rb",
     {"RB", "0", "0"},
     {{"TMRX", "tmrx"}, {"RB", "rb"}},
     "TMRX",
     "Stonebay/RB",
     "Verdane",
     "rb",
     0,
     0},
    {"Tmrx",
     {"tmrx", "0", "0"},
     {{"TMRX", "tmrx"}, {"RB", "rb"}},
     "TMRX",
     "Stonebay/RB",
     "Verdane",
     "tmrx",
     0,
     0},
    {"Rb5", {"Rb5", "0", "0"}, {{"rb5", "five"}}, "RB5", "RBHQ515/RB", "Verdane", "five", 0, 0},
    {"OdenjbTheLastRow", {"odenjb", "1", "2"}, {}, "ODENJB", "FennoJB/ODENJB", "Verdane", "", 1, 2},
    // A code in no row keeps the code as alias and name, and the empty user of creation.
    {"Xyz", {"XYZ", "0", "0"}, {{"KPA210", "other"}}, "XYZ", "XYZ", "", "", 0, 0},
    // Only a to z are upper-cased, so a non-ASCII letter keeps the code out of every row.
    {"NonAsciiLetter",
     {QString::fromUtf8("glnä"), "0", "0"},
     {},
     QString::fromUtf8("GLNä"),
     QString::fromUtf8("GLNä"),
     "",
     "",
     0,
     0},
};

void PrintTo(const SiteCase& c, std::ostream* out) {
    *out << c.name;
}

class SiteTableTest : public ConfigRig, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(SiteTableTest, SiteCodeSelectsAliasNameUserAndItsOwnPassword) {
    const SiteCase& c = GetParam();
    writeKey(kPasswordKey);
    writeFile(iniPath(), databasesSection(c.stored));
    runStartup(c.arguments, missingSqliteDatabase());

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(main.VerdaneDB.toStdString(), c.alias.toStdString());
    EXPECT_EQ(main.VerdaneNM.toStdString(), c.displayName.toStdString());
    EXPECT_EQ(main.VerdaneUS.toStdString(), c.user.toStdString());
    EXPECT_EQ(main.VerdanePW.toStdString(), c.password.toStdString());
    EXPECT_EQ(main.VerdaneL1, c.number1);
    EXPECT_EQ(main.VerdaneL2, c.number2);
    ASSERT_GE(dbTexts.size(), 2);
    EXPECT_EQ(dbTexts[1].toStdString(), (c.displayName + " connecting...").toStdString());
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteTableTest, ::testing::ValuesIn(kSiteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
    const char* name;
    QStringList arguments;
    QStringList fragments; // what the message names
};

const ArgumentCase kArgumentCases[] = {
    {"SecondNotAnInteger", {"KPA210", "x1", "0"}, {"argument 2", "x1"}},
    {"ThirdBeyondInt32", {"KPA210", "0", "2147483648"}, {"argument 3", "2147483648"}},
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

class ArgumentTest : public ConfigRig, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, NonIntegerEndsTheStartBeforeTheConfigurationFile) {
    runStartup(GetParam().arguments, missingSqliteDatabase());
    expectConfigurationError(GetParam().fragments);
    EXPECT_FALSE(main.TimerStartupProgress->isEnabled());
    EXPECT_FALSE(QFile::exists(iniPath()));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ArgumentTest, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IniCase {
    const char* name;
    std::optional<QByteArray> before; // the file before the start; none when missing
    std::int32_t duration;
    int interval;
    QStringList errorFragments;         // empty when the pass succeeds
    std::vector<QByteArray> linesAfter; // in the file after the pass
};

const IniCase kIniCases[] = {
    {"NoFile",
     std::nullopt,
     90000,
     63,
     {},
     {"[Startup]\n", "ProgressBar=1420\n", "ProgressTime=63\n"}},
    // The "0" put in front makes an empty value read as 0.
    {"EmptyValue", QByteArray("[Startup]\nMilliseconds=\n"), 0, 0, {}, {"ProgressTime=0\n"}},
    {"LeadingZeros",
     QByteArray("[Startup]\nMilliseconds=0042\n"),
     42,
     0,
     {},
     {"Milliseconds=0042\n", "ProgressTime=0\n"}},
    {"KeyMissingOthersKept",
     QByteArray("; the operator's note\n[Startup]\nOther=1\n\n[Operator]\nNote=keep\n"),
     90000,
     63,
     {},
     {"; the operator's note\n", "Other=1\n", "[Operator]\nNote=keep\n", "ProgressTime=63\n"}},
    // Names match without regard to case and keep the file's spelling; 14910 / 1420 = 10.5 is
    // truncated.
    {"NamesInAnyCase",
     QByteArray("[STARTUP]\nMILLISECONDS=14910\n"),
     14910,
     10,
     {},
     {"[STARTUP]\n", "MILLISECONDS=14910\n", "ProgressBar=1420\n", "ProgressTime=10\n"}},
    // "0-5" is no integer; the file is written back all the same.
    {"Negative",
     QByteArray("[Startup]\nMilliseconds=-5\n"),
     0,
     0,
     {"Milliseconds", "VerdaneDB.ini", "0-5"},
     {"Milliseconds=-5\n"}},
    {"BeyondInt32",
     QByteArray("[Startup]\nMilliseconds=2147483648\n"),
     0,
     0,
     {"Milliseconds", "VerdaneDB.ini", "02147483648"},
     {"Milliseconds=2147483648\n"}},
};

void PrintTo(const IniCase& c, std::ostream* out) {
    *out << c.name;
}

class IniPassTest : public ConfigRig, public ::testing::WithParamInterface<IniCase> {};

TEST_P(IniPassTest, DurationPacesTheBarAndTheFileIsWrittenBack) {
    const IniCase& c = GetParam();
    ino_t before = 0;
    if (c.before) {
        writeFile(iniPath(), *c.before);
        before = inodeOf(iniPath());
    }
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    const QByteArray after = readFile(iniPath());
    for (const QByteArray& line : c.linesAfter)
        EXPECT_TRUE(after.contains(line)) << line.toStdString() << " not in\n"
                                          << after.toStdString();
    if (c.before) {
        EXPECT_NE(inodeOf(iniPath()), before) << "the file was not written back";
    }
    if (!c.errorFragments.isEmpty()) {
        expectConfigurationError(c.errorFragments);
        EXPECT_FALSE(main.TimerStartupProgress->isEnabled());
        return;
    }
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_FALSE(after.contains("[Startup]") && after.contains("[STARTUP]")) << after.toStdString();
    EXPECT_EQ(main.ProgressBar1->tag(), c.duration);
    EXPECT_EQ(main.ProgressBar1->max(), 1420.0f);
    EXPECT_EQ(main.TimerStartupProgress->interval(), c.interval);
    EXPECT_TRUE(main.TimerStartupProgress->isEnabled());
    EXPECT_TRUE(main.VerdanePW.isEmpty());
    runUntil(30000);
    if (c.interval == 0) {
        EXPECT_TRUE(progress.empty()) << "an interval of 0 never ticks";
    } else {
        expectProgressFollowsTheClock();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IniPassTest, ::testing::ValuesIn(kIniCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A hand-edited header without its "]" would make the keys under it count in the section above;
// the start ends naming the line, before the bar is set up, and the file stays as it is.
TEST_F(ConfigRig, FileWithALineThatCannotBeReadEndsTheStartAndStaysAsItWas) {
    writeKey(kPasswordKey);
    const QByteArray old =
        "[Startup]\nMilliseconds=90000\n[Databases\n" + databasesSection({{"KPA210", kPassword}});
    writeFile(iniPath(), old);
    const ino_t before = inodeOf(iniPath());
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    ASSERT_EQ(errors.size(), 1u);
    for (const QString& fragment :
         {iniPath(), QStringLiteral("line 3"), QStringLiteral("[Databases")})
        EXPECT_TRUE(errors[0].contains(fragment)) << errors[0].toStdString();
    EXPECT_TRUE(main.PanelAccess->isVisible());
    EXPECT_EQ(dbTexts.size(), 1) << "no connection was tried";
    EXPECT_EQ(readFile(iniPath()), old);
    EXPECT_EQ(inodeOf(iniPath()), before);
    EXPECT_FALSE(main.TimerStartupProgress->isEnabled());
    EXPECT_TRUE(main.VerdanePW.isEmpty());
}

// Tests run as root, whom a read-only folder does not stop. A file-size limit does: the kernel
// refuses every write past it with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*m_handler)(int);
    rlimit m_saved{};
};

TEST_F(ConfigRig, FileThatCannotBeWrittenEndsTheStartAndStaysAsItWas) {
    writeKey(kPasswordKey);
    const QByteArray old = "; kept by the operator\n[Startup]\nMilliseconds=90000\n" +
                           databasesSection({{"KPA210", kPassword}});
    writeFile(iniPath(), old);
    {
        const FileSizeLimit limit(16);
        runStartup(kKpa210Arguments, missingSqliteDatabase());
    }
    expectConfigurationError({iniPath(), QString::fromLocal8Bit(std::strerror(EFBIG))});
    EXPECT_EQ(readFile(iniPath()), old);
    QStringList left = QDir(folderPath(".")).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{".VerdaneDB.ini.lock", "VerdaneDB.ini", "password.key"}))
        << "no temporary file left, the update lock's file stays";
    EXPECT_TRUE(main.TimerStartupProgress->isEnabled()) << "the bar was set up before the write";
    EXPECT_TRUE(main.VerdanePW.isEmpty());
}

enum class Stored { ByOpenssl, ByEncryptPassword, Empty };

// The places a key can be found, in the test's folder.
const QString kNamedKey = "password.key"; // where VERDANE_PASSWORD_KEY_FILE points, when set
const QString kCredentialsKey = "credentials/verdane-password-key";
const QString kHomeKey = ".config/verdane/password.key";

struct DecryptCase {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> keys; // key files by place
    bool named;                                       // VERDANE_PASSWORD_KEY_FILE is set
    Stored stored;
    QString password;   // what VerdanePW receives
    QStringList places; // where the error says the key was looked for; none when it decrypts
    QString detail;     // what else the error says
};

const QByteArray kOtherKey = "another-key-of-32-characters-abc";

const DecryptCase kDecryptCases[] = {
    {"OpensslValue", {{kNamedKey, kPasswordKey}}, true, Stored::ByOpenssl, kPassword, {}, {}},
    {"EncryptPasswordValue",
     {{kNamedKey, kPasswordKey}},
     true,
     Stored::ByEncryptPassword,
     kPassword,
     {},
     {}},
    // An editor's line ending is not part of the key.
    {"KeyFileEndingInANewline",
     {{kNamedKey, kPasswordKey + "\n"}},
     true,
     Stored::ByOpenssl,
     kPassword,
     {},
     {}},
    {"KeyOf31Characters",
     {{kNamedKey, kPasswordKey.left(31)}},
     true,
     Stored::ByOpenssl,
     {},
     {kNamedKey},
     "31"},
    // A named file is the only place: the key at home must not stand in for it.
    {"NamedFileMissing",
     {{kHomeKey, kPasswordKey}},
     true,
     Stored::ByOpenssl,
     {},
     {kNamedKey},
     "VERDANE_PASSWORD_KEY_FILE"},
    {"CredentialsBeforeHome",
     {{kCredentialsKey, kPasswordKey}, {kHomeKey, kOtherKey}},
     false,
     Stored::ByOpenssl,
     kPassword,
     {},
     {}},
    {"HomeLast", {{kHomeKey, kPasswordKey}}, false, Stored::ByOpenssl, kPassword, {}, {}},
    {"NoKeyAnywhere",
     {},
     false,
     Stored::ByOpenssl,
     {},
     {kCredentialsKey, kHomeKey},
     "no password key"},
    {"EmptyValueNeedsNoKey", {}, true, Stored::Empty, {}, {}, {}},
};

void PrintTo(const DecryptCase& c, std::ostream* out) {
    *out << c.name;
}

class DecryptTest : public ConfigRig, public ::testing::WithParamInterface<DecryptCase> {};

TEST_P(DecryptTest, StoredPasswordDecryptsUnderTheKeyFromItsPlace) {
    const DecryptCase& c = GetParam();
    const ScopedEnv credentials("CREDENTIALS_DIRECTORY",
                                QFile::encodeName(folderPath("credentials")));
    const ScopedEnv named("VERDANE_PASSWORD_KEY_FILE",
                          c.named ? std::optional(QFile::encodeName(folderPath(kNamedKey)))
                                  : std::nullopt);
    for (const auto& [place, key] : c.keys) {
        QDir().mkpath(QFileInfo(folderPath(place)).absolutePath());
        writeFile(folderPath(place), key);
    }
    QString stored;
    if (c.stored == Stored::ByOpenssl)
        stored = opensslStoredPassword(kPassword, kPasswordKey);
    else if (c.stored == Stored::ByEncryptPassword)
        stored = rtl::encryptPassword(kPassword, kPasswordKey, rtl::randomBytes(16));
    writeFile(iniPath(), ("[Databases]\nKPA210=" + stored + "\n").toUtf8());
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    if (c.places.isEmpty()) {
        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        EXPECT_EQ(main.VerdanePW.toStdString(), c.password.toStdString());
        EXPECT_EQ(dbTexts.size(), 3) << "the connection was tried";
        return;
    }
    QStringList fragments{iniPath(), "KPA210", c.detail};
    for (const QString& place : c.places)
        fragments << folderPath(place);
    expectConfigurationError(fragments);
    EXPECT_FALSE(errors[0].contains(QString::fromLatin1(kPasswordKey.left(31))))
        << "the key is never shown";
    EXPECT_TRUE(main.VerdanePW.isEmpty());
    EXPECT_TRUE(main.TimerStartupProgress->isEnabled());
    EXPECT_TRUE(readFile(iniPath()).contains("ProgressBar=1420\n")) << "written back on failure";
}

INSTANTIATE_TEST_SUITE_P(Keys, DecryptTest, ::testing::ValuesIn(kDecryptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigRig, KeyFileThatOthersCanReadIsUsedWithAWarningNamingItAndItsMode) {
    writeFile(iniPath(), databasesSection({{"KPA210", kPassword}}));
    writeKey(kPasswordKey);
    for (const mode_t mode : {mode_t(0640), mode_t(0600)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(keyPath()).constData(), mode), 0);
        StderrCapture capture;
        const FirstPassResult result =
            firstIniPass(iniPath(), "KPA210", [](std::int32_t) { return 1420.0f; });
        const QString printed = capture.finish();
        EXPECT_EQ(result.password.toStdString(), kPassword.toStdString()) << "it keeps working";
        if (mode == 0600) {
            EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
            continue;
        }
        EXPECT_TRUE(printed.startsWith("warning: ")) << printed.toStdString();
        EXPECT_TRUE(printed.contains(keyPath())) << printed.toStdString();
        EXPECT_TRUE(printed.contains("mode 0640")) << printed.toStdString();
        EXPECT_EQ(printed.count(u'\n'), 1) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QString::fromLatin1(kPasswordKey))) << "the key is not shown";
    }
}

const QString kBuiltInStart = "2019-01-17 08:00:00";
const QString kBuiltInEnd = "2019-05-25 16:00:00";

struct DisplayCase {
    const char* name;
    QByteArray section; // the file's display settings
    QString periodStart, periodEnd;
    bool screenSaver;
    QStringList errorFragments; // empty when the pass succeeds
};

const DisplayCase kDisplayCases[] = {
    {"Absent", "", kBuiltInStart, kBuiltInEnd, false, {}},
    {"EmptySection", "[Display]\n", kBuiltInStart, kBuiltInEnd, false, {}},
    {"All",
     "[Display]\nPeriodStart=2026-11-02 06:00:00\nPeriodEnd=2027-03-28 18:00:00\n"
     "ScreenSaver=1\n",
     "2026-11-02 06:00:00",
     "2027-03-28 18:00:00",
     true,
     {}},
    {"NamesInAnyCase",
     "[DISPLAY]\nperiodend=2019-06-30 12:00:00\nscreensaver=1\n",
     kBuiltInStart,
     "2019-06-30 12:00:00",
     true,
     {}},
    {"ScreenSaverOff", "[Display]\nScreenSaver=0\n", kBuiltInStart, kBuiltInEnd, false, {}},
    // Alone, a start is not compared with the built-in end: the period may lie ahead of it.
    {"StartAlone",
     "[Display]\nPeriodStart=2026-11-02 06:00:00\n",
     "2026-11-02 06:00:00",
     kBuiltInEnd,
     false,
     {}},
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class DisplayTest : public ConfigRig, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayTest, SettingsApplyAtTheFirstPass) {
    const DisplayCase& c = GetParam();
    writeFile(iniPath(), "[Startup]\nMilliseconds=1000\n" + c.section);
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    expectDisplay(c.periodStart, c.periodEnd, c.screenSaver);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DisplayTest, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The verdicts verdane-check must give too (its tests run the same rows): a file the start
// refuses ends it with the one error naming the file and what is wrong, under the overlay, and
// the period and the screensaver stay as built in; a file it takes lets it go on to connect.
class FirstPassVerdictTest : public ConfigRig,
                             public ::testing::WithParamInterface<FirstPassCase> {};

TEST_P(FirstPassVerdictTest, StartGoesOnOrEndsWithTheErrorNamingTheSetting) {
    const FirstPassCase& c = GetParam();
    writeFile(iniPath(), c.ini);
    runStartup(kKpa210Arguments, missingSqliteDatabase());
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        EXPECT_GE(dbTexts.size(), 2) << "the connection was tried";
        return;
    }
    ASSERT_EQ(errors.size(), 1u);
    for (const QString& fragment : QStringList{iniPath()} + c.refusal)
        EXPECT_TRUE(errors[0].contains(fragment)) << errors[0].toStdString();
    EXPECT_TRUE(main.PanelAccess->isVisible());
    EXPECT_EQ(dbTexts.size(), 1) << "no connection was tried";
    expectDisplay(kBuiltInStart, kBuiltInEnd, false);
}

INSTANTIATE_TEST_SUITE_P(Files, FirstPassVerdictTest, ::testing::ValuesIn(kFirstPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// VERDANE_SCREEN wins over the file's "[Display] Screen"; either names the wall's screen.
TEST_F(ConfigRig, WallScreenComesFromTheSettingElseTheFile) {
    struct Case {
        const char* setting; // VERDANE_SCREEN; nullptr: unset
        QByteArray ini;      // empty: no file
        const char* screen;
    };
    const Case cases[] = {
        {nullptr, "", ""},
        {nullptr, "[Display]\nScreen=DP-2\n", "DP-2"},
        {nullptr, "[display]\nscreen = HDMI-1 \n", "HDMI-1"},
        {"HDMI-2", "[Display]\nScreen=DP-2\n", "HDMI-2"},
        {"", "[Display]\nScreen=DP-2\n", "DP-2"},
        // Read before the window opens; the first pass reports the broken line.
        {nullptr, "[Display]\nScreen=DP-2\nbroken\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        QFile::remove(iniPath());
        if (!c.ini.isEmpty())
            writeFile(iniPath(), c.ini);
        const ScopedEnv setting("VERDANE_SCREEN",
                                c.setting ? std::optional<QByteArray>(c.setting) : std::nullopt);
        EXPECT_EQ(wallScreen(iniPath()), QString::fromLatin1(c.screen));
    }
}

struct EventLogCase {
    const char* name;
    QByteArray section;
    bool shown;       // the overview gets its event-log lists
    QString alertTab; // how the "Current Alerts" tab begins before the first reading; "": blank
    QStringList errorFragments; // empty when the pass succeeds
};

const QString kNoLevels = "no alert levels are configured";

const EventLogCase kEventLogCases[] = {
    {"Absent", "", false, {}, {}},
    {"Off", "[Display]\nEventLog=0\nAlertLevels=3\n", false, {}, {}},
    {"OnWithoutLevels", "[Display]\nEventLog=1\n", true, kNoLevels, {}},
    {"OnWithLevels", "[Display]\neventlog=1\nAlertLevels= 3, 4 \n", true, {}, {}},
    {"OnWithAnEmptyList", "[Display]\nEventLog=1\nAlertLevels=\n", true, kNoLevels, {}},
    {"EventLogYes", "[Display]\nEventLog=yes\n", false, {}, {"[Display] EventLog", "yes"}},
    {"LevelsNotNumbers",
     "[Display]\nEventLog=1\nAlertLevels=3;high\n",
     false,
     {},
     {"[Display] AlertLevels", "3;high"}},
};

void PrintTo(const EventLogCase& c, std::ostream* out) {
    *out << c.name;
}

class EventLogSettingTest : public ConfigRig, public ::testing::WithParamInterface<EventLogCase> {};

TEST_P(EventLogSettingTest, OnlyEventLogOneAddsTheListsAndMalformedValuesEndTheStart) {
    const EventLogCase& c = GetParam();
    writeFile(iniPath(), "[Startup]\nMilliseconds=1000\n" + c.section);
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    EXPECT_EQ(Overview1->EventLogView != nullptr, c.shown);
    if (const OverviewEventLog* view = Overview1->EventLogView.get()) {
        // The start stopped at its connection: nothing was read, and nothing is claimed.
        EXPECT_EQ(view->CurrentAlerts->statusLabel().text(),
                  "the event log is read once the start has completed");
        const QString said = view->CurrentAlerts->moreLabel().text();
        EXPECT_TRUE(c.alertTab.isEmpty() ? said.isEmpty() : said.startsWith(c.alertTab))
            << said.toStdString();
        EXPECT_EQ(view->RecentEvents->moreLabel().text(), "");
    }
    if (c.errorFragments.isEmpty()) {
        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        return;
    }
    expectConfigurationError(QStringList{iniPath()} + c.errorFragments);
}

INSTANTIATE_TEST_SUITE_P(Files, EventLogSettingTest, ::testing::ValuesIn(kEventLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The example in the README, between its ```ini fence and the closing one.
QByteArray readmeExample() {
    QFile readme(QStringLiteral(VERDANE_README));
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly)) << VERDANE_README;
    const QByteArray text = readme.readAll();
    const QByteArray fence = "```ini\n";
    const qsizetype start = text.indexOf(fence);
    const qsizetype end = text.indexOf("\n```", start);
    EXPECT_TRUE(start >= 0 && end > start) << "no ```ini block in " << VERDANE_README;
    return start >= 0 && end > start
               ? text.mid(start + fence.size(), end + 1 - start - fence.size())
               : QByteArray();
}

// Its stored password was made under the test key: Secret-Pa55word. The two progress values it
// shows are the ones its duration gives, so the pass writes the file back byte for byte.
TEST_F(DisplayTest, TheReadmeExampleIsReadAsItSays) {
    const QByteArray example = readmeExample();
    ASSERT_FALSE(example.isEmpty());
    writeFile(iniPath(), example);
    writeKey(kPasswordKey);
    runStartup(kKpa210Arguments, missingSqliteDatabase());

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(main.ProgressBar1->tag(), 21450);
    EXPECT_EQ(main.VerdanePW, "Secret-Pa55word");
    expectDisplay("2026-11-02 06:00:00", "2027-03-28 18:00:00", true);
    EXPECT_TRUE(Overview1->EventLogView) << "the event log switched on";
    EXPECT_EQ(readFile(iniPath()).toStdString(), example.toStdString());
}

// The clocks start after the first pass, so the tiles show the configured period from their first
// tick.
TEST_F(DisplayTest, TheTilesShowTheConfiguredPeriod) {
    writeFile(iniPath(), "[Display]\nPeriodStart=2026-11-02 06:00:00\n"
                         "PeriodEnd=2027-03-28 18:00:00\n");
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    expectCompleteRun(allCodes());
    EXPECT_EQ(Overview1->PeriodStartTime->text(), "06:00:00");
    EXPECT_TRUE(Overview1->PeriodStartDate->text().startsWith("2026-Nov-02"))
        << Overview1->PeriodStartDate->text().toStdString();
    EXPECT_EQ(Overview1->PeriodEndTime->text(), "18:00:00");
}

} // namespace
