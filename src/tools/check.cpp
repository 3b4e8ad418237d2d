// verdane-check: what an IT person runs before the wall's first start. It goes through the
// start's own steps with the dashboard's own code (site table, configuration file, password key,
// decryption, data source, connection, module-name lookup), prints one line per step saying what
// failed and how to mend it, and ends with 0 only when the wall would start. It writes nothing
// and never prints the password or the key.
#include "check_eventlog.h"
#include "odbcsources.h"
#include "operatortool.h"
#include "remotecheck.h"

#include "app/siteconfig.h"
#include "data/datamodule.h"
#include "modules/catalogue.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/os/fileupdate.h"
#include "platform/os/process.h"
#include "platform/os/secrets.h"
#include "platform/os/servicenotify.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

constexpr auto kProgram = "verdane-check";
constexpr auto kUsage =
    "usage: verdane-check [--ini INI-FILE] SITE-CODE\n"
    "       verdane-check --remote URL [--token-file FILE]\n"
    "       verdane-check --help | --version\n"
    "Checks, as the wall's start would do them, every step before the wall of\n"
    "SITE-CODE shows its modules: the site table, the configuration file\n"
    "(default: ~/.config/verdane/SITE-CODE/VerdaneDB.ini, where the unit\n"
    "verdane@SITE-CODE runs the wall), the password key, the stored password,\n"
    "the display settings, the ODBC data source, the connection and the\n"
    "module-name lookup in REFSTORE.LUTS. Prints one line per step, with what to\n"
    "do about a failure, and ends with 0 only when the wall would start (1\n"
    "otherwise). Run it as the wall's user, with the wall's settings:\n"
    "VERDANE_PASSWORD_KEY_FILE (else $CREDENTIALS_DIRECTORY/verdane-password-key,\n"
    "else ~/.config/verdane/password.key), VERDANE_DATABASE, ODBCINI, ODBCSYSINI\n"
    "and VERDANE_DATABASE_TIMEOUT (seconds to wait for the database, default 20).\n"
    "With --remote it asks a running wall instead (URL as http://HOST:PORT, the\n"
    "wall's [Remote] Listen; --token-file the file of its [Remote] TokenFile) and\n"
    "ends with 0 only when that wall has started.\n";

using tools::Verdict;

// Driver messages run over several lines; a step has one.
QString oneLine(const QString& text) {
    // simplified() trims the ends and turns each run of white space, line breaks included, into
    // one space: "no\n  driver" becomes "no driver".
    return text.simplified();
}

// Builds the finished bytes without printing them, because withinDeadline needs the same line
// ready before the time-out can strike. An empty fix leaves out the arrow as well.
QByteArray reportLine(Verdict verdict, const QString& step, const QString& what,
                      const QString& fix) {
    // All marks are five characters wide, so the step names line up below each other.
    static constexpr const char* kMarks[] = {"ok   ", "warn ", "FAIL "};
    QString line =
        QString::fromLatin1(kMarks[int(verdict)]) + step + QStringLiteral(": ") + oneLine(what);
    if (!fix.isEmpty())
        line += QStringLiteral(" -> ") + fix;
    return line.toUtf8() + '\n';
}

// Flushed at once: a step that never ends is cut short by _exit, which would lose buffered
// lines.
void report(Verdict verdict, const QString& step, const QString& what, const QString& fix = {}) {
    // fputs takes the text as it is, so a percent sign in a path or driver message is not read as
    // a format.
    std::fputs(reportLine(verdict, step, what, fix).constData(), stdout);
    std::fflush(stdout);
}

// A failed step ends the check; later steps need what it would have given.
struct StepFailed {};

// Being noreturn lets callers go on as if the step had succeeded: timeoutSeconds dereferences its
// optional, and decrypted ends in a handler without a return. The exception passes through the
// steps up to main, unwinding withinDeadline's alarm guard on the way.
[[noreturn]] void fail(const QString& step, const QString& what, const QString& fix) {
    report(Verdict::Failed, step, what, fix);
    throw StepFailed{};
}

// What to do about a database error, by what the driver's message holds: DB2's message
// numbers, and the texts of the unixODBC driver manager, psqlODBC and SQLite.
struct Advice {
    // Looked for as substrings, ignoring case. One hit is enough to choose the row.
    QStringList patterns;
    const char* fix; // %1 the alias, %2 the user, %3 the site code
};

// Searches the rows from the top and takes the first that has a matching pattern, so where a
// message could fit two rows the more telling one belongs higher up. Placeholders in that row's
// fix are then filled by hand. A message no row knows gets the general hint at the end.
QString adviceFor(const QString& message, const std::vector<Advice>& table, const QString& alias,
                  const QString& user, const QString& site) {
    for (const Advice& a : table)
        for (const QString& pattern : a.patterns)
            if (message.contains(pattern, Qt::CaseInsensitive)) {
                // One pass, so a value holding "%2" stays as it is.
                const QString values[] = {alias, user, site};
                const QString fix = QString::fromUtf8(a.fix);
                QString filled;
                for (qsizetype i = 0; i < fix.size(); ++i) {
                    // Gives -1 at the last character and before a non-digit, so a lone percent
                    // sign is copied as text.
                    const int n = i + 1 < fix.size() ? fix[i + 1].digitValue() : -1;
                    if (fix[i] == u'%' && n >= 1 && n <= 3) {
                        // %1 to %3 map to values[0] to values[2]. With alias WALL1, "[%1] to"
                        // becomes "[WALL1] to".
                        filled += values[n - 1];
                        // Steps onto the digit; the loop's own increment then moves past it.
                        ++i;
                    } else {
                        filled += fix[i];
                    }
                }
                return filled;
            }
    return QStringLiteral("the README's section on DB2 explains the common errors");
}

// Used for errors from connect. A message holding SQL30082N, with user anna and site key N1,
// yields "store the right password of user anna with verdane-store-password N1, ...".
const std::vector<Advice> kConnectAdvice{
    {{"IM002", "Data source name not found"},
     "add a data source [%1] to odbc.ini (doc/examples/odbc.ini)"},
    {{"Can't open lib", "file not found"},
     "install the IBM Data Server Driver for ODBC and CLI and point Driver= in odbcinst.ini at "
     "its libdb2o.so"},
    {{"SQL1013N"},
     "the DB2 client knows no database alias %1: add <dsn alias=\"%1\" ...> and its <database> "
     "to db2dsdriver.cfg"},
    {{"SQL30082N", "password authentication failed", "authentication failed"},
     "store the right password of user %2 with verdane-store-password %3, under the key the wall "
     "uses"},
    {{"SQL30081N", "Connection refused", "could not connect", "timed out", "No route to host",
      "could not translate host name"},
     "the database server cannot be reached: check host and port in db2dsdriver.cfg (or "
     "odbc.ini), that the server runs and that the firewall lets the port through"},
};

// Used once the connection stands, so these rows deal with the table and the right to read it, not
// with reaching the server.
const std::vector<Advice> kLookupAdvice{
    {{"SQL0204N", "does not exist", "no such table"},
     "the database behind %1 has no table REFSTORE.LUTS: check that the alias names the right "
     "database"},
    {{"SQL0551N", "permission denied", "not authorized"},
     "let the user read it: GRANT SELECT ON REFSTORE.LUTS TO USER %2"},
};

// A database call that does not come back within the time-out ends the check with a line of
// its own, whatever the driver does meanwhile.
template <class F>
void withinDeadline(int seconds, const QString& step, const QString& subject, const QString& fix,
                    F call) {
    const os::Deadline deadline(
        seconds,
        reportLine(Verdict::Failed, step,
                   subject +
                       QStringLiteral(": no answer from the database within %1 s").arg(seconds),
                   fix) +
            QByteArray(kProgram) + ": the wall would not start\n");
    call();
}

// An empty optional means the setting could not be used. That ends the check before the first step
// rather than falling back to the default, so a mistyped value is noticed.
int timeoutSeconds() {
    const std::optional<int> seconds = databaseTimeoutSeconds();
    if (!seconds)
        fail(QStringLiteral("settings"),
             QStringLiteral("VERDANE_DATABASE_TIMEOUT=%1 is not a number of seconds")
                 .arg(qEnvironmentVariable("VERDANE_DATABASE_TIMEOUT")),
             QStringLiteral("give a whole number of seconds above 0, or leave it unset for %1 s")
                 .arg(kDefaultDatabaseTimeoutSeconds));
    return *seconds;
}

class Check {
public:
    Check(const QString& siteKey, const QString& iniPath)
        : m_siteKey(siteKey), m_iniPath(iniPath) {}

    void run() {
        const int timeout = timeoutSeconds();
        site();
        rtl::IniFile ini(m_iniPath);
        configuration(ini);
        QString password = storedPassword(ini, m_siteKey).isEmpty() ? noPassword() : decrypted(ini);
        const DisplaySettings settings = display(ini);
        TData1 data;
        // The wall refuses to start with a time-out its watchdog cannot wait for.
        if (const QString conflict = data.watchdogConflict(os::serviceWatchdogMs());
            !conflict.isEmpty())
            fail(QStringLiteral("settings"), conflict,
                 QStringLiteral("raise WatchdogSec= and VERDANE_DATABASE_TIMEOUT together"));
        dataSource(data.FDConnection1);
        connect(data, password, timeout);
        password.fill(QChar(0));
        lookup(data, timeout);
        checkEventLog(settings, data, m_user, timeout,
                      [](Verdict v, const QString& what, const QString& fix) {
                          report(v, QStringLiteral("event log"), what, fix);
                      });
    }

private:
    void site() {
        const QString code = upperCaseAscii(m_siteKey);
        // Set before the search, so a code missing from the table stays as its own alias while
        // m_user remains empty. Later steps then use exactly that pair.
        m_alias = code;
        if (const auto row = findSite(code)) {
            m_alias = QString::fromLatin1(row->alias);
            m_user = QString::fromLatin1(row->user);
            report(Verdict::Ok, QStringLiteral("site"),
                   QStringLiteral("%1 -> alias %2, display name %3, user %4")
                       .arg(code, m_alias, QString::fromLatin1(row->displayName), m_user));
            return;
        }
        // A warning, not a failure: the start accepts such a code too, and the data source step
        // will show whether the alias exists.
        report(Verdict::Warning, QStringLiteral("site"),
               QStringLiteral("%1 is not in the site table: the wall uses it as the alias, with "
                              "an empty user name")
                   .arg(code),
               QStringLiteral("check the spelling of the site code"));
    }

    void configuration(rtl::IniFile& ini) {
        const QString step = QStringLiteral("configuration");
        if (!QFileInfo::exists(m_iniPath))
            fail(step, QStringLiteral("there is no file %1").arg(m_iniPath),
                 QStringLiteral("store the site's password there: mkdir -p -m 700 %1 && "
                                "verdane-store-password %2 %3 (or name another file with --ini)")
                     .arg(QFileInfo(m_iniPath).absolutePath(), m_siteKey, m_iniPath));
        std::int32_t duration = 0;
        try {
            ini.load(rtl::IniFile::Access::ReadOnly);
            duration = expectedDuration(ini);
        } catch (const rtl::ConvertError& e) {
            fail(step, e.message(),
                 QStringLiteral("make it a whole number of milliseconds, or remove the line"));
        } catch (const rtl::Error& e) {
            fail(step, e.message(),
                 QFileInfo(m_iniPath).isReadable()
                     ? QStringLiteral("correct or remove that line; the wall refuses the file "
                                      "as it is")
                     : QStringLiteral("run the check as the wall's user"));
        }
        // The start writes the file back through a new file in the same folder.
        if (!os::mayWriteFile(m_iniPath) ||
            !os::mayCreateFilesIn(QFileInfo(m_iniPath).absolutePath()))
            fail(step,
                 QStringLiteral("%1 or its folder cannot be written, and every start writes the "
                                "file back")
                     .arg(m_iniPath),
                 QStringLiteral("run the check as the wall's user, and give that user the file "
                                "and its folder"));
        report(Verdict::Ok, step,
               QStringLiteral("%1, expected start %2 ms").arg(m_iniPath).arg(duration));
    }

    // Takes the place of decrypted() and returns the empty password that connect() then tries.
    QString noPassword() {
        report(Verdict::Warning, QStringLiteral("password"),
               QStringLiteral("%1 holds no password for %2 in [Databases]: the wall connects "
                              "with an empty one, and needs no key")
                   .arg(m_iniPath, m_siteKey),
               QStringLiteral("store it: verdane-store-password %1 %2").arg(m_siteKey, m_iniPath));
        return {};
    }

    // Checks the key first, so a missing or unusable key is reported as such and not as a damaged
    // password. An error after that is put down to the stored text, hence the advice to store it
    // again.
    QString decrypted(const rtl::IniFile& ini) {
        key();
        try {
            const QString password = decryptSitePassword(ini, m_siteKey);
            report(Verdict::Ok, QStringLiteral("password"),
                   QStringLiteral("the stored password of %1 decrypts").arg(m_siteKey));
            return password;
        } catch (const rtl::Error& e) {
            fail(QStringLiteral("password"), e.message(),
                 QStringLiteral("store the password again: verdane-store-password %1 %2")
                     .arg(m_siteKey, m_iniPath));
        }
    }

    void key() {
        const QString step = QStringLiteral("password key");
        QString place;
        try {
            place = QFileInfo(passwordKeyFile()).absoluteFilePath();
            loadPasswordKey();
        } catch (const rtl::Error& e) {
            fail(step, e.message(),
                 place.isEmpty()
                     ? QStringLiteral("make one with verdane-store-password --new-key FILE and "
                                      "name it in VERDANE_PASSWORD_KEY_FILE; for a systemd "
                                      "credential, name its source file there")
                     : QStringLiteral("put the 32-character key the passwords were stored "
                                      "with in it"));
        }
        const os::SecretFileAccess access = os::secretFileAccess(place);
        if (!access.known)
            fail(step, QStringLiteral("%1 cannot be looked at: %2").arg(place, access.shown),
                 QStringLiteral("run the check as the wall's user"));
        if (access.byOthers)
            report(Verdict::Warning, step,
                   QStringLiteral("%1 can be read or written by %2 (%3)")
                       .arg(place, access.others, access.shown),
                   access.mend);
        else
            report(Verdict::Ok, step, QStringLiteral("%1 (%2)").arg(place, access.shown));
    }

    // The rest of the first pass, the display settings, run by the start's own steps on the file
    // as loaded: whatever the start refuses, the check refuses.
    DisplaySettings display(rtl::IniFile& ini) {
        const QString step = QStringLiteral("display");
        DisplaySettings settings;
        try {
            // The bar's width gives only the two progress values the pass writes, and the check
            // writes nothing.
            settings = firstPassSteps(ini, m_siteKey, [](std::int32_t) { return 0.0f; }).display;
        } catch (const rtl::Error& e) {
            fail(step, e.message(),
                 QStringLiteral("write it as the README's table of [Display] says, or remove the "
                                "line for the built-in value"));
        }
        const auto stamp = [](const std::optional<rtl::DateTime>& value, const QString& bound) {
            return value ? formatStamp(*value) : QStringLiteral("the built-in ") + bound;
        };
        const QString screen = settings.screen.value_or(QString());
        report(Verdict::Ok, step,
               QStringLiteral("period %1 to %2, screensaver %3, screen %4")
                   .arg(stamp(settings.periodStart, QStringLiteral("start")),
                        stamp(settings.periodEnd, QStringLiteral("end")),
                        settings.screenSaver.value_or(false) ? QStringLiteral("on")
                                                             : QStringLiteral("off"),
                        screen.isEmpty() ? QStringLiteral("primary") : screen));
        return settings;
    }

    // Looks at the connection before it is opened, to find set-up mistakes that need no server.
    // With an embedded database there is no ODBC source to look for, so the step ends early.
    void dataSource(const db::Connection& connection) {
        const QString step = QStringLiteral("data source");
        if (connection.backend() == db::Connection::Backend::Sqlite) {
            report(Verdict::Ok, step,
                   QStringLiteral("the embedded database %1 (VERDANE_DATABASE), no ODBC")
                       .arg(connection.sqliteFile()));
            return;
        }
        // A setting the data module does not understand is its error, reported on connecting.
        if (!qEnvironmentVariableIsEmpty("VERDANE_DATABASE"))
            return;
        // Two outcomes are kept apart: an exception means the search itself was not possible, an
        // empty optional that it ran and found no such source.
        std::optional<tools::OdbcDataSource> source;
        try {
            source = tools::findOdbcDataSource(m_alias);
        } catch (const rtl::Error& e) {
            fail(step, e.message(), QStringLiteral("install unixodbc"));
        }
        if (!source)
            fail(step,
                 QStringLiteral("no ODBC data source %1 in %2").arg(m_alias, tools::odbcIniFiles()),
                 QStringLiteral("add [%1] with the DB2 driver to odbc.ini "
                                "(doc/examples/odbc.ini); ODBCINI names another file")
                     .arg(m_alias));
        // Holds a text when something is wrong with the driver; it completes the sentence as "uses
        // the driver X, and ...".
        if (const auto problem = tools::odbcDriverProblem(source->driver))
            fail(step,
                 QStringLiteral("the data source %1 uses the driver %2, and %3")
                     .arg(source->name, source->driver, *problem),
                 QStringLiteral("install the IBM Data Server Driver for ODBC and CLI and register "
                                "it in %1 (doc/examples/odbcinst.ini)")
                     .arg(tools::odbcInstIniFile()));
        report(Verdict::Ok, step,
               QStringLiteral("%1, driver %2").arg(source->name, source->driver));
    }

    // Turns a database error into a failed step inside the timed call, so the StepFailed it throws
    // also cancels the alarm. The lambda may capture by reference because withinDeadline runs it
    // before returning.
    void connect(TData1& data, const QString& password, int timeout) {
        const QString step = QStringLiteral("connect");
        // Shared by the success, error and time-out lines, so all three name the same alias and
        // user.
        const QString to = QStringLiteral("to %1 as %2").arg(m_alias, m_user);
        withinDeadline(
            timeout, step, to,
            QStringLiteral("check that the database server answers at the alias's "
                           "host and port; VERDANE_DATABASE_TIMEOUT sets the wait"),
            [&] {
                try {
                    data.Connect(m_alias, m_user, password);
                } catch (const db::Error& e) {
                    fail(step, to + QStringLiteral(": ") + e.message(),
                         adviceFor(e.message(), kConnectAdvice, m_alias, m_user, m_siteKey));
                }
            });
        // Printed after the alarm is off, so an "ok" line cannot be followed by a time-out line
        // for the same step.
        report(Verdict::Ok, step, QStringLiteral("connected ") + to);
    }

    // Gets the full time-out again, not what connecting left over. It fails when the query does,
    // but sections without a name only warn.
    void lookup(TData1& data, int timeout) {
        const QString step = QStringLiteral("lookup");
        withinDeadline(
            timeout, step, QStringLiteral("REFSTORE.LUTS"),
            QStringLiteral("the server took the connection and does not answer the "
                           "query; VERDANE_DATABASE_TIMEOUT sets the wait"),
            [&] {
                try {
                    data.OpenModuleNames();
                } catch (const db::Error& e) {
                    fail(step, e.message(),
                         adviceFor(e.message(), kLookupAdvice, m_alias, m_user, m_siteKey));
                }
            });
        // Filled outside the timed call, from the names opened above. If kNavButtonCount were 12
        // and sections 3 and 7 had no row, the line would say 10 of the 12 and list "3, 7".
        QStringList missing;
        for (int code = kWallSection; code < kNavButtonCount; ++code)
            if (!data.LocateSection(code))
                missing << QString::number(code);
        const QString found = QStringLiteral("REFSTORE.LUTS group 206 names %1 of the %2 sections")
                                  .arg(kNavButtonCount - missing.size())
                                  .arg(kNavButtonCount);
        if (missing.isEmpty())
            report(Verdict::Ok, step, found);
        else
            report(Verdict::Warning, step,
                   found + QStringLiteral("; without a name: %1 (the wall leaves them unnamed)")
                               .arg(missing.join(QStringLiteral(", "))),
                   QStringLiteral("add rows with GROUPTYPE 206 and LOOKUP of those numbers"));
    }

    // The code as typed, used to find the password in the file and in the suggested commands;
    // m_alias starts from its upper-case form.
    QString m_siteKey;
    QString m_iniPath;
    QString m_alias;
    // Empty for a site missing from the table.
    QString m_user;
};

// An empty `ini` means no file was named, and main then takes the default path.
struct Options {
    QString site;
    QString ini;
};

// Returns nothing for an unknown option, a second site code or no site code at all. A closing
// "--ini" without a file misses the first test and is refused as an unknown option. If the option
// is repeated, the last file counts.
std::optional<Options> parse(const QStringList& args) {
    Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--ini") && i + 1 < args.size())
            options.ini = args[++i];
        else if (a.startsWith(QLatin1String("--ini=")))
            options.ini = a.mid(6);
        else if (a.startsWith(QLatin1Char('-')) || !options.site.isEmpty())
            return std::nullopt;
        else
            options.site = a;
    }
    if (options.site.isEmpty())
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv) {
    os::disableCoreDumps(); // the process will hold the decrypted password and the key
    // The key step reports a key file open to others in its own line.
    keyFileWarning = [](const QString&) {};
    const tools::OperatorProgram program(argc, argv, kProgram, kUsage);
    if (const auto code = program.answerStandardOption())
        return *code;
    if (tools::asksRemoteCheck(program.arguments())) {
        const std::optional<int> code = tools::checkRemote(program.arguments(), report);
        return code ? *code : program.usageError();
    }
    const std::optional<Options> options = parse(program.arguments());
    if (!options)
        return program.usageError();
    const QString iniPath = options->ini.isEmpty() ? unitConfigFilePath(options->site)
                                                   : QFileInfo(options->ini).absoluteFilePath();
    try {
        Check(options->site, iniPath).run();
    } catch (const StepFailed&) {
        std::printf("%s: the wall would not start\n", kProgram);
        return 1;
    }
    std::printf("%s: the wall would start\n", kProgram);
    return 0;
}
