// Claims: writers that each load the file, change their own key and write it back, at the same
// time and many times over, lose none of each other's keys; a file that is only read takes no
// lock and leaves nothing beside it.
#include "platform/rtl/inifile.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <thread>

using rtl::IniFile;

namespace {

constexpr int kRounds = 200;

// One writer's round: as the program's passes and the operator tool do it, one object per round.
void storeKeys(const QString& path, const QString& prefix) {
    for (int round = 0; round < kRounds; ++round) {
        IniFile ini(path);
        ini.load();
        ini.writeString(QStringLiteral("Databases"), prefix + QString::number(round),
                        QStringLiteral("value-%1").arg(round));
        ini.save();
    }
}

} // namespace

TEST(IniFileLock, TwoWritersAtOnceLoseNoKey) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VerdaneDB.ini"));
    writeFile(path, "[Startup]\nMilliseconds=1\n");
    {
        std::jthread first(storeKeys, path, QStringLiteral("A"));
        std::jthread second(storeKeys, path, QStringLiteral("B"));
    }
    IniFile ini(path);
    ini.load(IniFile::Access::ReadOnly);
    int lost = 0;
    for (const QString& prefix : {QStringLiteral("A"), QStringLiteral("B")})
        for (int round = 0; round < kRounds; ++round)
            lost += ini.readString(QStringLiteral("Databases"), prefix + QString::number(round),
                                   {}) != QStringLiteral("value-%1").arg(round);
    EXPECT_EQ(lost, 0) << "of " << 2 * kRounds << " keys";
    EXPECT_EQ(ini.readString(QStringLiteral("Startup"), QStringLiteral("Milliseconds"), {}), u"1");
}

TEST(IniFileLock, ReadingOnlyLeavesTheFolderAsItWas) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VerdaneDB.ini"));
    writeFile(path, "[Startup]\nMilliseconds=1\n");
    IniFile ini(path);
    ini.load(IniFile::Access::ReadOnly);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("VerdaneDB.ini")});
}
