// The real program on the demo database under Xvfb, started as a notify service would be: it
// tells the socket it was handed that it is starting, that its first frame is up, each step of
// its start with the site's alias, and its start's duration, pinging the watchdog meanwhile;
// every status also has its line on standard error, and neither holds the password.
#include "demo_program.h"
#include "notify_socket.h"
#include "xdisplay.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kStartTimeoutMs = 120000;

TEST(SupervisedProgram, TellsTheServiceManagerEachStepOfItsStartAndPingsTheWatchdog) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    prepareDemoFolder(folder.path());
    // The X server first: it speaks the protocol too, and this socket is the program's alone.
    XDisplay display;
    NotifySocket socket;
    QProcessEnvironment watchdog;
    watchdog.insert("WATCHDOG_USEC", "2000000");
    qunsetenv("WATCHDOG_PID");
    DemoProgram program(folder.path(), display, DemoProgram::kDemoArguments, watchdog);

    QByteArrayList seen;
    const bool started = socket.waitFor("STATUS=started in", kStartTimeoutMs, seen);
    ASSERT_TRUE(started) << "received: " << seen.join(" | ").toStdString()
                         << "\nstandard error: " << program.errors().toStdString();

    QByteArrayList statuses;
    for (const QByteArray& m : seen)
        if (m != "WATCHDOG=1")
            statuses.append(m);
    ASSERT_EQ(statuses.size(), 5) << statuses.join(" | ").toStdString();
    EXPECT_EQ(statuses.mid(0, 4),
              (QByteArrayList{"STATUS=starting", "READY=1", "STATUS=connecting to KPA210",
                              "STATUS=connected to KPA210"}));
    const QRegularExpressionMatch duration =
        QRegularExpression("^STATUS=started in (\\d+) ms$").match(QString::fromUtf8(statuses[4]));
    ASSERT_TRUE(duration.hasMatch()) << statuses[4].toStdString();
    EXPECT_GE(seen.count("WATCHDOG=1"), 1) << "the loop pinged while the start ran";

    // The same start the INI file records (its count begins a moment earlier, at creation).
    QString record;
    ASSERT_TRUE(program.waitForStart(kStartTimeoutMs, record)) << record.toStdString();
    const qint64 recorded =
        program.ini(QStringLiteral("Startup"), QStringLiteral("Milliseconds"))->toLongLong();
    EXPECT_NEAR(double(duration.captured(1).toLongLong()), double(recorded), 1000.0);

    const QString errors = program.errors();
    for (const QByteArray& m : statuses) {
        if (!m.startsWith("STATUS="))
            continue;
        EXPECT_TRUE(errors.contains("status: " + QString::fromUtf8(m.mid(7)) + "\n"))
            << m.toStdString() << " has no line in: " << errors.toStdString();
    }
    EXPECT_FALSE(errors.contains("demo-password"));
    EXPECT_FALSE(seen.join('\n').contains("demo-password"));
    EXPECT_TRUE(program.isRunning()) << errors.toStdString();
}

} // namespace
