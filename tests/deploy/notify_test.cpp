// The notification protocol against a socket of the test's own: the datagrams as sent, the
// watchdog settings of the environment, the loop's pings at their interval that stop while a
// handler blocks, and the status lines that go to standard error and to the socket at once,
// with the journal's priorities in front of failures and warnings when standard error is the
// journal's stream.
#include "notify_socket.h"

#include "app/siteconfig.h"
#include "app/status.h"

#include "platform/os/servicenotify.h"
#include "platform/ui/application.h"

#include "manual_time.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(ServiceNotify, SendsEachMessageAsOneDatagramToTheNamedSocket) {
    NotifySocket socket;
    EXPECT_TRUE(os::serviceNotify("READY=1"));
    EXPECT_TRUE(os::serviceNotify("STATUS=connecting to KPA210"));
    EXPECT_EQ(socket.receive(), (QByteArrayList{"READY=1", "STATUS=connecting to KPA210"}));
}

// "@name" is a socket in the abstract namespace, as container managers hand out.
TEST(ServiceNotify, ReachesASocketInTheAbstractNamespace) {
    NotifySocket restoresTheVariable;
    const QByteArray name = "verdane-notify-test-" + QByteArray::number(qint64(::getpid()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
    qputenv("NOTIFY_SOCKET", "@" + name);
    EXPECT_TRUE(os::serviceNotify("READY=1"));
    char buffer[64] = {};
    EXPECT_EQ(::recv(fd, buffer, sizeof(buffer), 0), 7);
    EXPECT_STREQ(buffer, "READY=1");
    ::close(fd);
}

TEST(ServiceNotify, WithoutAUsableSocketNothingIsSent) {
    NotifySocket socket;
    const QByteArray path = socket.path().toLocal8Bit();
    for (const QByteArray& name :
         {QByteArray(), QByteArray("relative/notify"), QByteArray("@"), path + ".gone"}) {
        if (name.isNull())
            qunsetenv("NOTIFY_SOCKET");
        else
            qputenv("NOTIFY_SOCKET", name);
        EXPECT_FALSE(os::serviceNotify("READY=1")) << name.toStdString();
    }
    EXPECT_TRUE(socket.receive().isEmpty());
}

TEST(ServiceNotify, WatchdogIntervalComesFromTheEnvironmentForThisProcessOnly) {
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const struct {
        const char* usec; // nullptr: unset
        QByteArray pid;   // null: unset
        std::uint64_t ms;
    } cases[] = {
        {nullptr, {}, 0},
        {"60000000", {}, 60000},
        {"60000000", self, 60000},
        {"60000000", "1", 0},
        {"0", {}, 0},
        {"abc", {}, 0},
        {"-5000000", {}, 0},
        {"500", {}, 1},
        {"2000000", "x", 0},
    };
    for (const auto& c : cases) {
        c.usec ? qputenv("WATCHDOG_USEC", c.usec) : qunsetenv("WATCHDOG_USEC");
        c.pid.isNull() ? qunsetenv("WATCHDOG_PID") : qputenv("WATCHDOG_PID", c.pid);
        EXPECT_EQ(os::serviceWatchdogMs(), c.ms)
            << (c.usec ? c.usec : "(unset)") << " pid " << c.pid.toStdString();
    }
    qunsetenv("WATCHDOG_USEC");
    qunsetenv("WATCHDOG_PID");
}

class OnTheManualClock : public ManualClockTest {
protected:
    std::size_t pings() {
        std::size_t n = 0;
        for (const QByteArray& m : socket.receive())
            n += m == "WATCHDOG=1";
        return n;
    }
    NotifySocket socket;
};

TEST_F(OnTheManualClock, PingsAtItsIntervalWhileTheLoopTurnsAndNotWhileAHandlerBlocks) {
    app.setHeartbeat(500, [] { os::serviceNotify("WATCHDOG=1"); });
    app.runFor(5000);
    EXPECT_EQ(pings(), 10u);

    // A handler that holds the loop for 20 s, as a driver call that hangs does: no ping comes
    // while it runs, and the missed ones merge into one when the loop turns again.
    std::size_t pingsWhileBlocked = 0;
    app.post([&] {
        time.clock.advance(20000);
        pingsWhileBlocked = pings();
    });
    app.runFor(1);
    EXPECT_EQ(pingsWhileBlocked, 0u);
    EXPECT_EQ(pings(), 1u) << "the loop turned again";
    app.runFor(2000);
    EXPECT_EQ(pings(), 4u);

    app.setHeartbeat(0, {});
    app.runFor(5000);
    EXPECT_EQ(pings(), 0u);
}

TEST(Status, EachStateIsOneLineOnStandardErrorAndOneStatusMessage) {
    NotifySocket socket;
    testing::internal::CaptureStderr();
    reportStarting();
    reportStatus(QStringLiteral("connecting to KPA210"));
    // Drivers' messages may run over lines; both readers take one.
    reportDatabaseError(QStringLiteral("[unixODBC][Driver Manager]Data source name not found\n"
                                       "QODBC: Unable to connect"));
    reportStarted(20345);
    reportFailure(QStringLiteral("cannot decrypt the password of KPA210"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "status: starting\n"
                   "status: connecting to KPA210\n"
                   "database error: [unixODBC][Driver Manager]Data source name not found "
                   "QODBC: Unable to connect\n"
                   "status: started in 20345 ms\n"
                   "verdane: cannot decrypt the password of KPA210\n");
    EXPECT_EQ(socket.receive(),
              (QByteArrayList{"STATUS=starting", "STATUS=connecting to KPA210",
                              "STATUS=database error: [unixODBC][Driver Manager]Data source name "
                              "not found QODBC: Unable to connect",
                              "STATUS=started in 20345 ms",
                              "STATUS=failed: cannot decrypt the password of KPA210"}));
}

// JOURNAL_STREAM as systemd sets it for a service whose standard error is the journal: the
// device and inode of that stream.
QByteArray journalStreamOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return {};
    return QByteArray::number(qulonglong(status.st_dev)) + ':' +
           QByteArray::number(qulonglong(status.st_ino));
}

void reportOneOfEach() {
    reportStatus(QStringLiteral("connecting to KPA210"));
    reportNote(QStringLiteral("configuration read from /srv/wall/VerdaneDB.ini"));
    reportWarning(QStringLiteral("no password stored"));
    reportDatabaseError(QStringLiteral("Connection refused"));
    reportFailure(QStringLiteral("cannot decrypt the password of KPA210"));
}

TEST(Status, FailuresAndWarningsCarryTheJournalsPrioritiesOnlyWhenStandardErrorIsTheJournal) {
    NotifySocket socket;
    testing::internal::CaptureStderr();
    qputenv("JOURNAL_STREAM", journalStreamOf(STDERR_FILENO));
    reportOneOfEach();
    // Inherited by a program whose standard error went elsewhere (a terminal, a file): that
    // stream is not the journal, and its reader would see the prefixes.
    qputenv("JOURNAL_STREAM", journalStreamOf(STDIN_FILENO) + "0");
    reportOneOfEach();
    qputenv("JOURNAL_STREAM", "not a stream");
    reportWarning(QStringLiteral("no password stored"));
    qunsetenv("JOURNAL_STREAM");
    reportWarning(QStringLiteral("no password stored"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string plain = "status: connecting to KPA210\n"
                              "status: configuration read from /srv/wall/VerdaneDB.ini\n"
                              "warning: no password stored\n"
                              "database error: Connection refused\n"
                              "verdane: cannot decrypt the password of KPA210\n";
    EXPECT_EQ(err, "status: connecting to KPA210\n"
                   "status: configuration read from /srv/wall/VerdaneDB.ini\n"
                   "<4>warning: no password stored\n"
                   "<3>database error: Connection refused\n"
                   "<3>verdane: cannot decrypt the password of KPA210\n" +
                       plain +
                       "warning: no password stored\n"
                       "warning: no password stored\n");
    // The service manager's status has no priorities, and notes and warnings are no status.
    EXPECT_EQ(socket.receive().count("STATUS=connecting to KPA210"), 2);
}

// The real program under the journal: its error line carries the error priority, its status
// lines none.
TEST(Status, TheRealProgramsErrorLineCarriesTheErrorPriorityUnderTheJournal) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    NotifySocket socket;
    const QString log = QDir(folder.path()).filePath(QStringLiteral("journal"));
    QFile created(log);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    const QByteArray stream = journalStreamOf(created.handle());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("JOURNAL_STREAM", QString::fromLatin1(stream));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.setStandardErrorFile(log, QIODevice::Append);
    program.start(QStringLiteral(VERDANE_BINARY), {"KPA210", "12x", "0"});
    QByteArrayList seen;
    const bool failed = socket.waitFor("STATUS=failed: ", 60000, seen);
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(failed) << seen.join(" | ").toStdString();
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArrayList lines = written.readAll().split('\n');
    EXPECT_TRUE(lines.contains("status: starting")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("<3>verdane: command-line argument 2: '12x' is not a valid "
                               "integer value"))
        << lines.join('\n').toStdString();
}

// A start that ends in the top-level handler leaves the process running with its message on
// the wall; the service manager reads the same message as the status.
TEST(Status, AFailedStartOfTheRealProgramIsItsStatusWhileItKeepsRunning) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    NotifySocket socket;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(VERDANE_BINARY), {"KPA210", "12x", "0"});
    QByteArrayList seen;
    const bool failed = socket.waitFor("STATUS=failed: ", 60000, seen);
    program.waitForFinished(0);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(failed) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen, (QByteArrayList{"STATUS=starting", "READY=1",
                                    "STATUS=failed: command-line argument 2: '12x' is not a "
                                    "valid integer value"}));
    EXPECT_TRUE(running) << "the wall stays with its message";
}

// The example file shipped with the package is one the program reads: its duration, no
// password, and its comments kept by the write-back.
TEST(Examples, TheExampleIniFileIsReadAsItStands) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("VerdaneDB.ini"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VERDANE_EXAMPLES "/VerdaneDB.ini"), path));
    std::int32_t duration = -1;
    const FirstPassResult result =
        firstIniPass(path, QStringLiteral("KPA210"), [&](std::int32_t d) {
            duration = d;
            return 1420.0f;
        });
    EXPECT_EQ(duration, 20000);
    EXPECT_EQ(result.duration, 20000);
    EXPECT_TRUE(result.password.isEmpty());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("; which asks for the password"));
}

} // namespace
