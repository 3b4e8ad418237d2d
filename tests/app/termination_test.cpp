// A termination signal at any step of the real program's start ends it at once and in order:
// exit code 0, STOPPING=1 for the service manager, the INI file whole, and no record of a start
// that did not complete. (Before, the program went on to the end of the start first, some
// fifteen seconds later, and a service manager's stop ran out of time.)
#include "signalled_program.h"
#include "startup_rig.h"

#include "platform/rtl/inifile.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

constexpr int kStepMs = 60'000;
// Generous: the program ends within a second of the signal; a program that waited for its start
// would have recorded it long before this.
constexpr int kExitMs = 10'000;

struct Moment {
    int signal;
    QByteArray after; // the message after which it is sent
    int delayMs;      // and how long after it
    const char* step;
};

TEST(Termination, ASignalAtAnyStepOfTheStartEndsTheProgramInOrderAtOnce) {
    const Moment moments[] = {
        {SIGINT, "READY=1", 1'100, "the first zoom and pause"},
        {SIGHUP, "STATUS=connecting to KPA210", 200, "the pause before the login"},
        {SIGTERM, "STATUS=connected to KPA210", 2'000, "the naming of the modules"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = QDir(folder.path()).filePath("luts.sqlite");
    writeSqliteLuts(database, moduleNameRows(allCodes()));
    QProcessEnvironment settings;
    settings.insert("VERDANE_DATABASE", "sqlite:" + database);
    // All at once: each spends its seconds waiting.
    std::vector<std::unique_ptr<SignalledProgram>> programs;
    for (std::size_t i = 0; i < std::size(moments); ++i) {
        const QString dir = QDir(folder.path()).filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(dir));
        programs.push_back(
            std::make_unique<SignalledProgram>(dir, QStringList{"KPA210", "0", "0"}, settings));
    }
    for (std::size_t i = 0; i < std::size(moments); ++i) {
        const Moment& m = moments[i];
        SignalledProgram& p = *programs[i];
        SCOPED_TRACE(m.step);
        ASSERT_TRUE(p.waitFor(m.after, kStepMs)) << p.messages().join(" | ").toStdString() << "\n"
                                                 << p.errors().toStdString();
        QThread::msleep(m.delayMs);
        p.signal(m.signal);
    }
    for (std::size_t i = 0; i < std::size(moments); ++i) {
        SignalledProgram& p = *programs[i];
        SCOPED_TRACE(moments[i].step);
        int exitCode = -2;
        ASSERT_TRUE(p.waitForExit(kExitMs, exitCode)) << "still running after the signal";
        EXPECT_EQ(exitCode, 0) << p.errors().toStdString();
        const QByteArrayList& messages = p.messages();
        EXPECT_TRUE(messages.contains("STOPPING=1")) << messages.join(" | ").toStdString();
        EXPECT_FALSE(messages.contains("STATUS=started in")) << messages.join(" | ").toStdString();
        EXPECT_TRUE(p.errors().contains("status: stopping\n")) << p.errors().toStdString();
        // Whole, if the start had come as far as writing it; never the record of a start.
        const QString ini = QDir(folder.path()).filePath(QString::number(i) + "/VerdaneDB.ini");
        if (QFile::exists(ini)) {
            rtl::IniFile file(ini);
            ASSERT_NO_THROW(file.load());
            EXPECT_EQ(file.readString("Startup", "ProgressBar", {}), "1420");
            EXPECT_TRUE(file.readString("Startup", "Finished", {}).isEmpty());
        } else {
            EXPECT_EQ(i, 0u) << "the configuration had been read";
        }
    }
}

} // namespace
