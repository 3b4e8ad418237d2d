// The real program started across the autumn change under TZ=Europe/Berlin, its wall clock
// faked by libfaketime: the local time falls back an hour during the start, and the duration
// it records is still the real one, a positive whole number the next start can read.
#include "demo_program.h"
#include "xdisplay.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

TEST(ClockChange, StartAcrossTheAutumnChangeRecordsItsRealDuration) {
    ASSERT_TRUE(QFileInfo(QString::fromLatin1(kFaketime)).isFile())
        << kFaketime << " missing (package faketime)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    prepareDemoFolder(folder.path());
    XDisplay display;

    // 10 s before 03:00 CEST falls back to 02:00 CET; the start takes about 20 s.
    const QDateTime target(QDate(2026, 10, 25), QTime(0, 59, 50), QTimeZone::utc());
    const qint64 offset = QDateTime::currentSecsSinceEpoch() - target.toSecsSinceEpoch();
    QProcessEnvironment faked;
    faked.insert("LD_PRELOAD", kFaketime);
    faked.insert("FAKETIME", QString::number(-offset));
    faked.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    faked.insert("TZ", "Europe/Berlin");
    // The sanitizer runtime otherwise insists on coming first.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    faked.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
    auto program =
        std::make_unique<DemoProgram>(folder.path(), display, DemoProgram::kDemoArguments, faked);
    QString seen;
    ASSERT_TRUE(program->waitForStart(120000, seen)) << seen.toStdString();

    const QString started = program->ini("Startup", "Started").value_or("");
    const QString finished = program->ini("Startup", "Finished").value_or("");
    bool isNumber = false;
    const qint64 ms = program->ini("Startup", "Milliseconds").value_or("").toLongLong(&isNumber);
    EXPECT_TRUE(started.startsWith("2026-10-25 02:5")) << started.toStdString();
    EXPECT_TRUE(finished.startsWith("2026-10-25 02:0")) << finished.toStdString();
    ASSERT_TRUE(isNumber);
    EXPECT_GT(ms, 12000) << "at least the pauses of a start";
    EXPECT_LT(ms, 120000);
    EXPECT_FALSE(program->errors().contains("verdane:")) << program->errors().toStdString();
}

} // namespace
