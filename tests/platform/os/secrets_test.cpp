// Claims: after disableCoreDumps() a crash writes no core, whatever limit the process had, and
// the limit cannot be raised again; a file that its group or others can read is named with its
// mode, one that only its owner can read is not; a secret's file opens only when it is a regular
// file, and anything else in its place is refused at once, a FIFO too.
#include "platform/os/secrets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <cstring>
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

// In a child, so that an open waiting for a FIFO's writer ends with the alarm, as a failure.
TEST(OpenRegularFile, OpensAFileAndRefusesAtOnceWhatIsNone) {
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("key"));
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    const QString device = folder.filePath(QStringLiteral("device"));
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        ASSERT_EQ(written.write("secret\n"), 7);
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const struct {
        QString path;
        const char* reason; // nullptr: it opens and reads
    } cases[] = {
        {file, nullptr},
        {fifo, "it is not a regular file"},
        {device, "it is not a regular file"},
        {folder.path(), std::strerror(EISDIR)},
        {folder.filePath(QStringLiteral("missing")), std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            QFile opened(c.path);
            QString reason;
            const bool ok = os::openRegularFile(opened, reason);
            if (!c.reason)
                ::_exit(ok && opened.readAll() == "secret\n" ? 0 : 1);
            ::_exit(!ok && reason.contains(QLatin1String(c.reason)) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFSIGNALED(status)) << c.path.toStdString() << ": still waiting";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path.toStdString();
    }
}

} // namespace
