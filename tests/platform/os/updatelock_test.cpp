// Claims: the update lock of a file excludes a second holder, which waits a bounded time and
// then fails naming the lock file; once released it can be had again, and its file stays.
#include "platform/os/error.h"
#include "platform/os/fileupdate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

TEST(UpdateLock, ASecondHolderWaitsItsBoundThenFailsNamingTheLockFile) {
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VerdaneDB.ini"));
    const QString lockFile = dir.filePath(QStringLiteral(".VerdaneDB.ini.lock"));
    EXPECT_EQ(os::UpdateLock::lockFileOf(file), lockFile);
    auto first = std::make_unique<os::UpdateLock>(file, 0);
    try {
        const os::UpdateLock second(file, 20);
        ADD_FAILURE() << "two holders at once";
    } catch (const os::Error& e) {
        EXPECT_TRUE(e.message().contains(file)) << e.what();
        EXPECT_TRUE(e.message().contains(lockFile)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("another program has held"))) << e.what();
    }
    first.reset();
    EXPECT_NO_THROW(os::UpdateLock(file, 0));
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_FALSE(QFile::exists(file)) << "the lock makes no file of its own name";
}

TEST(UpdateLock, WhereNoLockFileCanBeMadeTheErrorNamesTheFile) {
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("missing-folder/VerdaneDB.ini"));
    try {
        const os::UpdateLock lock(file, 0);
        ADD_FAILURE() << "locked in a folder that is not there";
    } catch (const os::Error& e) {
        EXPECT_TRUE(e.message().contains(file)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("creating its lock file"))) << e.what();
    }
}
