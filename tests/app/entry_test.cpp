// The program's entry on the real binary: any count but three ends at once with exit code 0
// and a usage line, before the window system is touched; --help and --version answer and end
// with 0; the three arguments reach the start as typed, whatever options of Qt they look
// like; and no display ends orderly with one line and exit code 1.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's environment with no display and the X11 platform: touching the window
// system fails the run.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("NOTIFY_SOCKET");
    return env;
}

struct Finished {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

Finished run(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VERDANE_BINARY), args);
    Finished r;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "still running: " << args.join(' ').toStdString();
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

TEST(EntryTest, AnyArgumentCountButThreeEndsAtOnceWithExitCodeZero) {
    const QList<QStringList> calls{{}, {"KPA210"}, {"KPA210", "0"}, {"KPA210", "0", "0", "0"}};
    for (const QStringList& args : calls) {
        const Finished r = run(args, withoutDisplay());
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 0) << args.size() << " arguments";
        EXPECT_TRUE(r.err.startsWith("usage: verdane"));
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(EntryTest, HelpAndVersionAnswerOnStandardOutputAndEndWithZero) {
    const struct {
        const char* arg;
        QByteArray expected; // the start of standard output
    } cases[] = {{"--help", "usage: verdane SITE-CODE NUMBER NUMBER\n"},
                 {"-h", "usage: verdane SITE-CODE NUMBER NUMBER\n"},
                 {"--version", "verdane " VERDANE_VERSION "\n"}};
    for (const auto& c : cases) {
        const Finished r = run({c.arg}, withoutDisplay());
        EXPECT_EQ(r.status, QProcess::NormalExit) << c.arg;
        EXPECT_EQ(r.exitCode, 0) << c.arg;
        EXPECT_TRUE(r.out.startsWith(c.expected)) << c.arg << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << c.arg << ": " << r.err.toStdString();
    }
}

// A display number no X server on this machine has a socket for.
QString unusedDisplay() {
    for (int n = 990;; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

TEST(EntryTest, NoDisplayEndsWithOneLineNamingItAndExitCodeOne) {
    if (QSysInfo::kernelType() == u"winnt")
        GTEST_SKIP() << "Windows has no display to miss, and Qt says there in a message box "
                        "that a platform plugin is missing";
    const QString display = unusedDisplay();
    const struct {
        QString platform;
        QString display; // empty: DISPLAY not set
        QString named;
    } cases[] = {{"xcb", display, "cannot open the X display \"" + display + "\""},
                 {"xcb", QString(), "cannot open an X display: DISPLAY is not set"},
                 // A platform plugin that is not installed is named instead.
                 {"nosuchplatform", display, "\"nosuchplatform\""}};
    for (const auto& c : cases) {
        QProcessEnvironment env = withoutDisplay();
        env.insert("QT_QPA_PLATFORM", c.platform);
        if (!c.display.isEmpty())
            env.insert("DISPLAY", c.display);
        const Finished r = run({"KPA210", "0", "0"}, env);
        EXPECT_EQ(r.status, QProcess::NormalExit) << "no abort, no core";
        EXPECT_EQ(r.exitCode, 1);
        const QString err = QString::fromLocal8Bit(r.err);
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith("verdane: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.named)) << err.toStdString();
    }
}

// Options of Qt's own (-reverse, -platform, -geometry, -style, -qwindowtitle) in any of the three
// places reach the start as typed: a site code is tried as an alias of that name, a number is
// refused naming the text. Each program runs until its log line comes.
TEST(EntryTest, OptionsOfQtReachTheStartAsTyped) {
    const struct {
        QStringList args;
        QString line; // a line on standard error that shows what the start received
    } cases[] = {
        {{"-reverse", "1", "2"}, "status: connecting to -REVERSE"},
        {{"-platform", "0", "0"}, "status: connecting to -PLATFORM"},
        {{"-qwindowtitle", "0", "0"}, "status: connecting to -QWINDOWTITLE"},
        {{"KPA210", "-geometry", "5"}, "argument 2: '-geometry' is not a valid integer"},
        {{"KPA210", "5", "-style"}, "argument 3: '-style' is not a valid integer"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const auto& c : cases) {
        const QString dir = folder.filePath(QString::number(programs.size()));
        ASSERT_TRUE(QDir().mkpath(dir));
        auto& p = programs.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("VERDANE_DATABASE"); // ODBC: an unknown data source fails at once
        env.remove("NOTIFY_SOCKET");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir);
        p->start(QStringLiteral(VERDANE_BINARY), c.args);
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        QProcess& p = *programs[i];
        QByteArray err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains(cases[i].line.toUtf8()) && waited.elapsed() < 60000 &&
               p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        err += p.readAllStandardError();
        EXPECT_TRUE(err.contains(cases[i].line.toUtf8()))
            << cases[i].args.join(' ').toStdString() << ": " << err.toStdString();
        EXPECT_EQ(p.state(), QProcess::Running) << "the wall stays with its message";
        p.kill();
        p.waitForFinished();
    }
}

} // namespace
