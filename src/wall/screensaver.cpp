// The screensaver and the inactivity countdown: three minutes without a click on a navigation
// button or wall label start a tour that alternates a shuffled module order with the overview.
#include "verdane.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/rtl/random.h"

namespace {
constexpr int kCycleLength = 30; // 15 slots, each followed by the overview
constexpr int kShuffleSwaps = 5;
constexpr int kShuffleRange = 14; // slot 14 never moves: its module always ends the cycle
} // namespace

void TVerdane1::RestartInactivityAndStopScreenSaver() {
    UserInactivityTimer->setEnabled(false);
    UserInactivityTimer->setEnabled(true);
    if (ScreenSaver || ScreenSaverTimer->isEnabled()) {
        ScreenSaver = false;
        ScreenSaverTimer->setEnabled(false);
        UI_Label_Opacity_Hidden = 0.0;
        UI_ZoomOut = false;
    }
}

void TVerdane1::UserInactivityTimerTimer(ui::Timer&) {
    UserInactivityTimer->setEnabled(false);
    if (ScreenSaverEnabled) {
        ScreenSaverTimer->setTag(-1);
        ScreenSaverTimer->setEnabled(true);
    }
}

void TVerdane1::ScreenSaverTimerTimer(ui::Timer&) {
    if (ScreenSaverTimer->tag() == -1) {
        UI_ZoomOut = true;
        UI_Label_Opacity_Hidden = 0.0;
        ScreenSaverTimer->setTag(0);
        for (int i = 0; i < kShuffleSwaps; ++i) {
            const int a = rtl::random().next(kShuffleRange);
            const int b = rtl::random().next(kShuffleRange);
            std::swap(sssarray[std::size_t(a)], sssarray[std::size_t(b)]);
        }
    }
    ScreenSaver = true;
    if (UI_ZoomOut)
        PanelZoom(kWallSection);
    // A click during the zoom out stopped the tour: the view stays where the user asked.
    if (!ScreenSaver)
        return;

    // The position may have been reset to -1 meanwhile; -1 counts as odd (the overview).
    int position = ScreenSaverTimer->tag();
    std::int32_t section = kOverviewSection;
    if (position % 2 == 0) {
        section = sssarray[std::size_t(position / 2)];
        for (int advances = 0; section == -1 && advances < kCycleLength; ++advances) {
            position = (position + 1) % kCycleLength;
            section = sssarray[std::size_t(position / 2)];
        }
        ScreenSaverTimer->setTag(position);
    }
    // With every slot empty the tick shows nothing new; the odd positions still show the
    // overview.
    // The tour shows the overview with its current alerts, whatever tab its alert tile was left
    // on.
    if (section == kOverviewSection && Overview1->CurrentAlertCount() > 0)
        Overview1->TabControl3->setActiveTab(*Overview1->TabItem5);
    if (section != -1)
        PanelZoom(section);
    ScreenSaverTimer->setTag((ScreenSaverTimer->tag() + 1) % kCycleLength);
}
