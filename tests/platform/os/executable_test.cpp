// Whether the file at a program's path is still the one it runs, as an upgrade, a removal and
// the things that are neither leave it; and the running test program's own file.
#include "platform/os/executable.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using State = os::ExecutableFile::State;

TEST(ExecutableFile, TellsAReplacedOrRemovedFileFromTheSameOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("bin/verdane");
    const QString other = folder.filePath("bin/verdane.dpkg-new");
    struct Case {
        const char* name;
        std::function<void()> change;
        State state;
    };
    const Case cases[] = {
        {"unchanged", [] {}, State::Same},
        // Written in place (same file, new bytes and times): nothing was installed over it.
        {"rewrittenInPlace", [&] { writeFile(program, "new bytes"); }, State::Same},
        {"touched",
         [&] {
             QFile(program).setFileTime(QDateTime::currentDateTime().addDays(1),
                                        QFileDevice::FileModificationTime);
         },
         State::Same},
        // What dpkg does: the new file unpacked beside the old one and renamed over it.
        {"renamedOver",
         [&] {
             writeFile(other, "new program");
             std::filesystem::rename(other.toStdWString(), program.toStdWString());
         },
         State::Replaced},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(program)); }, State::Removed},
        {"folderRemoved", [&] { ASSERT_TRUE(QDir(folder.filePath("bin")).removeRecursively()); },
         State::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder.filePath("bin")));
        writeFile(program, "old program");
        const os::ExecutableFile watched(program);
        EXPECT_EQ(watched.path(), program);
        c.change();
        EXPECT_EQ(watched.state(), c.state);
        EXPECT_EQ(watched.state(), c.state) << "looking again changes nothing";
    }
}

// The running program's own file: the path it was started from, and the same file there.
TEST(ExecutableFile, RunningProgramIsFoundAtItsPath) {
    const os::ExecutableFile self = os::ExecutableFile::running();
    // Windows' program file ends in ".exe".
    EXPECT_EQ(QFileInfo(self.path()).completeBaseName(), QLatin1String("os_tests"))
        << self.path().toStdString();
    EXPECT_TRUE(QFileInfo(self.path()).isExecutable()) << self.path().toStdString();
    EXPECT_EQ(self.state(), State::Same);
}

} // namespace
