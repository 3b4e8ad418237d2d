// The one decision between the text routes, over the cases that tell them apart, and the
// setting that switches routes off.
#include "platform/text/route.h"

#include <gtest/gtest.h>

namespace {

using ui::TextRoute;

ui::RouteFacts rest() {
    ui::RouteFacts f;
    f.sameScale = true;
    f.atRest = true;
    f.fitsScratch = true;
    f.oneLine = true;
    return f;
}

TEST(ChooseRoute, EachCaseTakesItsRoute) {
    const struct {
        const char* what;
        ui::RouteFacts facts;
        TextRoute route;
    } cases[] = {
        {"more than a scale",
         [] {
             auto f = rest();
             f.scaleOnly = false;
             return f;
         }(),
         TextRoute::Painter},
        {"at rest, held",
         [] {
             auto f = rest();
             f.imageAtScale = true;
             return f;
         }(),
         TextRoute::Image},
        {"at rest, not held yet", rest(), TextRoute::Image},
        {"changed, one line",
         [] {
             auto f = rest();
             f.changed = true;
             return f;
         }(),
         TextRoute::Tiles},
        {"changed, wrapped",
         [] {
             auto f = rest();
             f.oneLine = false;
             f.changed = true;
             return f;
         }(),
         TextRoute::Image},
        {"changed in a zoom",
         [] {
             auto f = rest();
             f.changed = true;
             f.sameScale = f.atRest = false;
             return f;
         }(),
         TextRoute::Shrunk},
        {"changed, too large for the scratch image",
         [] {
             auto f = rest();
             f.changed = true;
             f.fitsScratch = false;
             return f;
         }(),
         TextRoute::Image},
        {"in a zoom",
         [] {
             auto f = rest();
             f.sameScale = f.atRest = false;
             return f;
         }(),
         TextRoute::Shrunk},
        {"in a zoom, its first frame",
         [] {
             auto f = rest();
             f.sameScale = f.atRest = false;
             f.firstFrame = true;
             return f;
         }(),
         TextRoute::Image},
        {"drawn twice in a frame, a larger image held",
         [] {
             auto f = rest();
             f.atRest = false;
             f.largerImage = true;
             return f;
         }(),
         TextRoute::Shrunk},
        {"held at the frame's scale in a zoom",
         [] {
             auto f = rest();
             f.sameScale = f.atRest = false;
             f.imageAtScale = true;
             return f;
         }(),
         TextRoute::Image},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(ui::chooseRoute(c.facts, {})), int(c.route)) << c.what;
}

// A route switched off alone leaves the text to the plainer route it would take without it.
TEST(ChooseRoute, ARouteSwitchedOffGivesWayToThePlainerOne) {
    auto changed = rest();
    changed.changed = true;
    auto moving = rest();
    moving.sameScale = moving.atRest = false;
    const struct {
        const char* setting;
        ui::RouteFacts facts;
        TextRoute route;
    } cases[] = {
        {"no-tiles", changed, TextRoute::Image},   {"no-shrunk", moving, TextRoute::Image},
        {"no-image", rest(), TextRoute::Painter},  {"painter", changed, TextRoute::Painter},
        {"painter", moving, TextRoute::Painter},   {"", changed, TextRoute::Tiles},
        {"no-painter", changed, TextRoute::Tiles},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(ui::chooseRoute(c.facts, ui::RouteSetting::parse(c.setting))), int(c.route))
            << c.setting;
}

} // namespace
