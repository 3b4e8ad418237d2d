// Claims: after disableCoreDumps() a crash writes no core, whatever limit the process had, and
// the limit cannot be raised again; a file that its group or others can read is named with its
// mode, one that only its owner can read is not.
#include "platform/os/secrets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(DisableCoreDumps, ACrashAfterItWritesNoCore) {
    const QTemporaryDir folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dumps allowed as far as the system lets a process allow them, as a shell may leave it.
        rlimit allowed{};
        ::getrlimit(RLIMIT_CORE, &allowed);
        allowed.rlim_cur = allowed.rlim_max;
        ::setrlimit(RLIMIT_CORE, &allowed);
        if (::chdir(QFile::encodeName(folder.path()).constData()) != 0)
            ::_exit(10);
        os::disableCoreDumps();
        rlimit after{};
        ::getrlimit(RLIMIT_CORE, &after);
        if (after.rlim_cur != 0 || after.rlim_max != 0)
            ::_exit(11);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
            ::_exit(12);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(ReadableByOthersWarning, NamesTheFileAndItsModeWhenGroupOrOthersCanRead) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("secret"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const struct {
        mode_t mode;
        const char* shown; // nullptr: no warning
    } cases[] = {
        {0600, nullptr}, {0400, nullptr}, {0620, nullptr}, {0602, nullptr}, {0700, nullptr},
        {0640, "0640"},  {0604, "0604"},  {0644, "0644"},  {0440, "0440"},  {0004, "0004"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::fchmod(file.handle(), c.mode), 0);
        const std::optional<QString> warning = os::readableByOthersWarning(file.handle(), path);
        if (!c.shown) {
            EXPECT_FALSE(warning) << std::oct << c.mode << ": " << warning->toStdString();
            continue;
        }
        ASSERT_TRUE(warning) << std::oct << c.mode;
        EXPECT_TRUE(warning->contains(path)) << warning->toStdString();
        EXPECT_TRUE(warning->contains(QStringLiteral("mode %1").arg(QLatin1String(c.shown))))
            << warning->toStdString();
    }
}

} // namespace
