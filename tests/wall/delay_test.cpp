// The paced wait: it keeps dispatching while it waits, blocks once when nothing happens,
// measures its duration on the 64-bit tick count from its own start, and waits no more once the
// loop has been asked to quit.
#include "manual_time.h"

#include "wall/delay.h"

#include "platform/ui/form.h"

namespace {

class DelayTest : public ManualClockTest {
protected:
    ui::Form form;
};

TEST_F(DelayTest, WithoutInputItReturnsAfterOneTimeoutAndDispatchesOnlyAtTheStart) {
    int early = 0, late = 0;
    app.post([&] { ++early; });
    app.postAt(kStartTick + 1000, [&] { ++late; }); // after the wait: must not run inside it
    DelayWithMessages(500);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(time.elapsed(), 500u);
}

TEST_F(DelayTest, TimersFireDuringTheWaitWhichStillEndsOnTime) {
    ui::Timer& clock = form.addTimer("clock", 100, true);
    std::vector<std::uint64_t> ticks;
    clock.onTimer = [&](ui::Timer&) { ticks.push_back(time.elapsed()); };
    DelayWithMessages(1050);
    EXPECT_EQ(time.elapsed(), 1050u);
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks.front(), 100u);
    EXPECT_EQ(ticks.back(), 1000u);
}

TEST_F(DelayTest, ZeroDurationDispatchesOnceWithoutBlocking) {
    int dispatched = 0;
    app.post([&] { ++dispatched; });
    ui::Timer& later = form.addTimer("later", 10, true);
    later.onTimer = [&](ui::Timer&) { ADD_FAILURE() << "a zero wait must not let time pass"; };
    DelayWithMessages(0);
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(time.elapsed(), 0u);
}

TEST_F(DelayTest, NestedHandlerThatOutlastsTheWaitEndsItAsSoonAsItReturns) {
    ui::Timer& t = form.addTimer("t", 50, true);
    std::uint64_t innerEnd = 0;
    t.onTimer = [&](ui::Timer&) {
        t.setEnabled(false);
        DelayWithMessages(300);
        innerEnd = time.elapsed();
    };
    DelayWithMessages(100);
    EXPECT_EQ(innerEnd, 350u);
    EXPECT_EQ(time.elapsed(), 350u) << "the outer wait returns right after the handler";
}

TEST_F(DelayTest, WaitStartedPastThe32BitWrapEndsOnTime) {
    // The tick count of the fixture starts beyond 2^32 ms (49.7 days of uptime).
    ASSERT_GT(time.clock.tickCount(), 0xFFFFFFFFull);
    ui::Timer& t = form.addTimer("t", 40, true);
    int ticks = 0;
    t.onTimer = [&](ui::Timer&) { ++ticks; };
    DelayWithMessages(200);
    EXPECT_EQ(time.elapsed(), 200u);
    EXPECT_EQ(ticks, 5);
}

// A quit asked for inside a wait ends it after that dispatch, and later waits at once: a
// sequence of pauses (a start, a zoom) runs out without waiting, so the loop can end.
TEST_F(DelayTest, QuitEndsTheWaitAfterItsDispatchAndLaterWaitsAtOnce) {
    ui::Timer& clock = form.addTimer("clock", 100, true);
    int ticks = 0;
    clock.onTimer = [&](ui::Timer&) { ++ticks; };
    app.postAt(kStartTick + 250, [&] { app.quit(0); });
    DelayWithMessages(1000);
    EXPECT_EQ(time.elapsed(), 250u);
    EXPECT_EQ(ticks, 2);
    for (int frame = 0; frame < 12; ++frame)
        DelayWithMessages(10);
    EXPECT_EQ(time.elapsed(), 250u);
    EXPECT_EQ(ticks, 2);
}

} // namespace
