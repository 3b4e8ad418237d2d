// A fade follows its target over virtual time and stops asking for repaints at rest.
#include "manual_time.h"

#include "platform/ui/fade.h"

namespace {

class FadeTest : public ManualClockTest {
protected:
    int repaints = 0;
    ui::Fade fade{[this] { ++repaints; }};
};

TEST_F(FadeTest, RunsToItsTargetThenRests) {
    fade.setTarget(true, 200);
    app.runFor(100);
    EXPECT_FLOAT_EQ(fade.level(), 0.5f);
    EXPECT_TRUE(fade.isMoving());
    app.runFor(150);
    EXPECT_FLOAT_EQ(fade.level(), 1.0f);
    EXPECT_FALSE(fade.isMoving());
    // About one repaint per frame while moving, none at rest.
    EXPECT_GE(repaints, 200 / ui::Fade::kFrameMs);
    const int atRest = repaints;
    app.runFor(1000);
    EXPECT_EQ(repaints, atRest);
}

TEST_F(FadeTest, ReversedHalfwayItTakesHalfTheTimeBack) {
    fade.setTarget(true, 200);
    app.runFor(100);
    fade.setTarget(false, 200);
    app.runFor(50);
    EXPECT_FLOAT_EQ(fade.level(), 0.25f);
    app.runFor(50);
    EXPECT_FLOAT_EQ(fade.level(), 0.0f);
    EXPECT_FALSE(fade.isMoving());
}

TEST_F(FadeTest, WithoutADurationItJumps) {
    fade.setTarget(true, 0);
    EXPECT_FLOAT_EQ(fade.level(), 1.0f);
    EXPECT_FALSE(fade.isMoving());
    EXPECT_EQ(repaints, 1);
}

} // namespace
