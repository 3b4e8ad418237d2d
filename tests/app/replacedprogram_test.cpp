// A wall whose program file an upgrade replaced ends for its service manager to start the new
// one: within a minute, and never while a start or a zoom runs, which it would leave half done.
#include "startup_rig.h"

#include "app/replacedprogram.h"
#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/rtl/clock.h"

#include <QFile>
#include <QSysInfo>

#include <cstdio>

namespace {

using State = os::ExecutableFile::State;

class ReplacedProgramTest : public StartupRig {
protected:
    struct End {
        std::uint64_t at; // virtual ms after the main window was created
        State state;
        bool animating;
        bool overlayShown;
        QString finished; // [Startup] Finished at that moment
    };

    ReplacedProgramTest() { writeFile(program, "the old program"); }

    ReplacedProgramWatch watch() {
        return ReplacedProgramWatch(os::ExecutableFile(program), [this](State state) {
            ends.push_back({time.elapsed(), state, main.CurrentlyAnimating,
                            main.PanelAccess->isVisible(),
                            iniValue(QStringLiteral("Startup"), QStringLiteral("Finished"))});
        });
    }

    // As dpkg installs: the new file beside the old one, renamed over it.
    void replaceAt(std::uint64_t elapsedMs) {
        app.postAt(rtl::clock().tickCount() + (elapsedMs - time.elapsed()), [this] {
            replacedAt = time.elapsed();
            writeFile(program + ".dpkg-new", "the new program");
            // Windows renames no file over another: its installers move the old one aside.
            if (QSysInfo::kernelType() == u"winnt") {
                ASSERT_TRUE(QFile::rename(program, program + ".old"));
            }
            ASSERT_EQ(std::rename(QFile::encodeName(program + ".dpkg-new").constData(),
                                  QFile::encodeName(program).constData()),
                      0);
        });
    }

    const QString program = folderPath("verdane");
    std::vector<End> ends;
    std::uint64_t replacedAt = 0;
};

TEST_F(ReplacedProgramTest, ReplacedDuringTheStartEndsOnceTheStartIsComplete) {
    const ReplacedProgramWatch watching = watch();
    replaceAt(3000);
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    ASSERT_GT(endOfSequence, ReplacedProgramWatch::kIntervalMs) << "a look fell inside the start";
    EXPECT_TRUE(ends.empty()) << "ended inside the start";
    runUntil(endOfSequence + 60000);

    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].state, State::Replaced);
    EXPECT_GE(ends[0].at, endOfSequence);
    EXPECT_LE(ends[0].at, replacedAt + 60000) << "within a minute of the upgrade";
    EXPECT_FALSE(ends[0].animating);
    EXPECT_FALSE(ends[0].overlayShown);
    EXPECT_FALSE(ends[0].finished.isNull()) << "the start was recorded before the end";
    expectCompleteRun(allCodes());
}

TEST_F(ReplacedProgramTest, ReplacedWhileIdleEndsAtTheNextLookButNotInAZoom) {
    const ReplacedProgramWatch watching = watch();
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    // The look after the start finds nothing; the file is replaced, and a zoom to the wall
    // begins just before the next look and is still running when it comes.
    const std::uint64_t look = (endOfSequence / ReplacedProgramWatch::kIntervalMs + 2) *
                               std::uint64_t(ReplacedProgramWatch::kIntervalMs);
    replaceAt(look - 10000);
    runUntil(look - 40);
    ASSERT_TRUE(ends.empty());
    click(*Overview1->btnNav[0]); // returns when the zoom is done
    ASSERT_GT(time.elapsed(), look) << "the zoom ran through the look";
    EXPECT_TRUE(ends.empty()) << "ended inside the zoom";
    runUntil(look + 5000);

    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].state, State::Replaced);
    EXPECT_GT(ends[0].at, look) << "not at the look inside the zoom";
    EXPECT_LE(ends[0].at, look + ReplacedProgramWatch::kBusyIntervalMs);
    EXPECT_FALSE(ends[0].animating);
    EXPECT_EQ(main.CurrentSec, 0) << "the zoom to the wall was completed";
}

TEST_F(ReplacedProgramTest, RemovedEndsTooAndAnUnchangedFileNever) {
    const ReplacedProgramWatch watching = watch();
    runStartup(kKpa210Arguments, sqliteDatabase(moduleNameRows(allCodes())));
    runUntil(endOfSequence + 10 * std::uint64_t(ReplacedProgramWatch::kIntervalMs));
    EXPECT_TRUE(ends.empty()) << "the file is the same";
    ASSERT_TRUE(QFile::remove(program));
    runUntil(time.elapsed() + ReplacedProgramWatch::kIntervalMs);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].state, State::Removed);
}

} // namespace
