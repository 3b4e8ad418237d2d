// The program and the operator tool, as separate processes started with core dumps allowed: both
// hold a decrypted secret, so both switch core dumps off first thing, and a crash leaves no core.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Lets the processes started while it lives dump cores as far as the system allows.
class CoreDumpsAllowed {
public:
    CoreDumpsAllowed() {
        getrlimit(RLIMIT_CORE, &m_saved);
        rlimit allowed = m_saved;
        allowed.rlim_cur = allowed.rlim_max;
        EXPECT_EQ(setrlimit(RLIMIT_CORE, &allowed), 0);
    }
    ~CoreDumpsAllowed() { setrlimit(RLIMIT_CORE, &m_saved); }
    CoreDumpsAllowed(const CoreDumpsAllowed&) = delete;
    CoreDumpsAllowed& operator=(const CoreDumpsAllowed&) = delete;

private:
    rlimit m_saved{};
};

// The "Max core file size" line of a process's limits; empty once the process is gone.
QByteArray coreLimit(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return line.simplified();
    return {};
}

struct ProcessCase {
    const char* name;
    const char* binary;
    QStringList arguments;
};

void PrintTo(const ProcessCase& c, std::ostream* out) {
    *out << c.name;
}

class CoreDumps : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(CoreDumps, AreOffForTheWholeRunAndACrashLeavesNoCore) {
    const QTemporaryDir folder;
    QFile key(folder.filePath(QStringLiteral("password.key")));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("Verdane-test-key-0123456789abcde");
    key.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VERDANE_PASSWORD_KEY_FILE"), key.fileName());
    environment.insert(QStringLiteral("HOME"), folder.path());

    const CoreDumpsAllowed allowed;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    // The tool waits for the password on standard input, which stays open; the program runs on.
    process.start(QString::fromLatin1(GetParam().binary), GetParam().arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
    const QByteArray off = "Max core file size 0 0 bytes";
    QByteArray limit = coreLimit(process.processId());
    for (int wait = 0; wait < 1000 && limit != off && process.state() == QProcess::Running;
         ++wait) {
        process.waitForFinished(10);
        limit = coreLimit(process.processId());
    }
    EXPECT_EQ(limit.toStdString(), off.toStdString());

    ::kill(pid_t(process.processId()), SIGQUIT);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("core*")}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Binaries, CoreDumps,
    ::testing::Values(ProcessCase{"Program", VERDANE_BINARY, {"KPA210", "0", "0"}},
                      ProcessCase{"StorePasswordTool", STORE_PASSWORD_BINARY, {"KPA210"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
