// A year of the overview's clocks in a zone with daylight-saving time, painted on the offscreen
// window: the texts at the two changes of the clocks and at the year end, and no growth of
// memory while they run.
//
// A year of one-second ticks is 31.5 million ClockTimer ticks, and a painted tick costs about
// a millisecond and a half in a debug build. The year is run instead as a stretch of real ticks
// every twelve hours: the manual clock jumps ahead, the expirations missed meanwhile merge into
// one tick of each timer (as after a stalled loop), then two more seconds tick. Around the
// moments the texts are checked at, a quarter to a whole minute of real ticks runs.
#include "overview_rig.h"
#include "platform/os/process.h"

#include <QFile>

#include <ctime>
#include <functional>

namespace {

std::size_t residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toULong();
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false; // the sanitizer keeps freed memory in quarantine
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

constexpr int kStepHours = 12;
constexpr std::uint64_t kStretchMs = 2000;

std::size_t heapInUse() {
    return os::heapBytesInUse();
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

TEST(OverviewYear, ClocksRunAYearAcrossDaylightSavingAndAYearEnd) {
    PinnedRegional english;
    // The clock's own zone: the test holds wherever it runs.
    const QDateTime created(QDate(2019, 3, 1), QTime(0, 0), QTimeZone("Europe/Berlin"));
    const QDateTime end(QDate(2020, 3, 1), QTime(0, 0), created.timeZone());
    OverviewRig rig(created);
    rig.showOverview();
    rig.startClocks();
    const TOverview1& o = rig.overview;

    const auto texts = [&](std::initializer_list<std::pair<const ui::Label*, const char*>> t) {
        for (const auto& [label, text] : t)
            EXPECT_EQ(label->text(), QLatin1String(text)) << label->name().toStdString();
    };
    struct Checkpoint {
        QDateTime at;
        std::uint64_t runMs;
        std::function<void()> check;
    };
    const Checkpoint checkpoints[] = {
        // 02:00 CET becomes 03:00 CEST; the running time is a difference of wall-clock times.
        {utc(2019, 3, 31, 0, 59, 50), 15000,
         [&] {
             texts({{o.ClockTime, "03:00:05"},
                    {o.SystemRunTime, "03:00:05"},
                    {o.WeekTime, "2019-W13"}});
         }},
        // 03:00 CEST becomes 02:00 CET.
        {utc(2019, 10, 27, 0, 59, 50), 15000,
         [&] {
             texts({{o.ClockTime, "02:00:05"},
                    {o.SystemRunTime, "02:00:05"},
                    {o.WeekTime, "2019-W43"},
                    {o.ClockDate, "2019-Oct-27-Sun"}});
         }},
        // The week label turns at once, the date labels at the next minute tick.
        {utc(2019, 12, 31, 22, 59, 58), 3000,
         [&] {
             texts({{o.ClockTime, "00:00:01"}, {o.WeekTime, "2020-W1"}});
             rig.app.runFor(60000);
             texts({{o.ClockDate, "2020-Jan-01-Wed"},
                    {o.WeekDate, "Wednesday"},
                    {o.Weekinfo, "2020-001"},
                    {o.PeriodElapsedDate, "348 cycles"},
                    {o.PeriodRemainDate, "-220 cylces"},
                    {o.SystemRunDate, "306 days"},
                    {o.ClockInfo, "Daylight=8.3h"}});
         }},
    };

    const QDateTime half(QDate(2019, 9, 1), QTime(0, 0));
    std::size_t heapAtHalf = 0, residentAtHalf = 0;
    const auto catchUp = [&](const QDateTime& moment) {
        if (moment.toMSecsSinceEpoch() > rig.time.clock.epochMs())
            rig.advanceTo(moment);
    };
    std::size_t next = 0;
    for (QDateTime t = created; t < end; t = t.addSecs(kStepHours * 3600)) {
        for (; next < std::size(checkpoints) && checkpoints[next].at < t; ++next) {
            catchUp(checkpoints[next].at);
            rig.app.runFor(checkpoints[next].runMs);
            SCOPED_TRACE(checkpoints[next].at.toString(Qt::ISODate).toStdString());
            checkpoints[next].check();
        }
        catchUp(t);
        rig.app.runFor(kStretchMs);
        if (heapAtHalf == 0 && t >= half) {
            heapAtHalf = heapInUse();
            residentAtHalf = residentKb();
        }
    }
    EXPECT_EQ(next, std::size(checkpoints));
    texts({{o.ClockDate, "2020-Feb-29-Sat"}, {o.Weekinfo, "2020-060"}});
    catchUp(end);
    rig.app.runFor(61000);
    texts({{o.ClockDate, "2020-Mar-01-Sun"},
           {o.Weekinfo, "2020-061"},
           {o.ClockInfo, "Daylight=10.8h"},
           {o.SystemRunDate, "366 days"},
           {o.PeriodRemainDate, "-280 cylces"}});

    if (kMemoryIsMeasurable) {
        // Half a year after the first half. The heap still grows by some 20 KB here: the font
        // engine caches the glyphs of month and day names met for the first time, and stops
        // growing in a second year; without painting the heap stays flat to the byte.
        EXPECT_LE(heapInUse(), heapAtHalf + 64 * 1024);
        EXPECT_LE(residentKb(), residentAtHalf + 512);
    }
}

} // namespace
