// The main window as its creation leaves it, on the manual clock, with the overview screen that
// the tests drive: its clocks started as the startup sequence starts them, and, when a test
// looks at pixels, the overview zoomed in on an offscreen 1920 x 1080 window.
#pragma once

#include "manual_time.h"

#include "app/mainwindow.h"
#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/rtl/regional.h"
#include "platform/ui/window.h"

#include <QLocale>

#include <memory>

inline const QDateTime kCreated(QDate(2019, 5, 5), QTime(13, 58, 0));

inline rtl::Regional englishNames() {
    return rtl::Regional::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Pins the regional settings for the life of a test and puts the process's own back after it.
class PinnedRegional {
public:
    explicit PinnedRegional(const rtl::Regional& regional = englishNames())
        : m_saved(rtl::Regional::current()) {
        rtl::Regional::setCurrent(regional);
    }
    ~PinnedRegional() { rtl::Regional::setCurrent(m_saved); }
    PinnedRegional(const PinnedRegional&) = delete;
    PinnedRegional& operator=(const PinnedRegional&) = delete;

private:
    rtl::Regional m_saved;
};

struct OverviewRig {
    explicit OverviewRig(const QDateTime& created = kCreated) : time(created) {
        // Only the overview's clocks run: no startup sequence, no inactivity countdown.
        main.StartupTimer->setEnabled(false);
        main.UserInactivityTimer->setEnabled(false);
    }

    // Moves the manual clock forward to a moment (local or UTC); timers that fell due in
    // between fire once at the next dispatch.
    void advanceTo(const QDateTime& moment) {
        const std::int64_t delta = moment.toMSecsSinceEpoch() - time.clock.epochMs();
        ASSERT_GE(delta, 0) << "the manual clock only goes forward";
        time.clock.advance(std::uint64_t(delta));
    }

    // ClockTimer first, then DayTimer, as the startup sequence enables them.
    void startClocks() {
        overview.ClockTimer->setEnabled(true);
        overview.DayTimer->setEnabled(true);
    }

    // Starts the clocks one second before `moment`, so that both tick first at `moment`.
    void firstTicksAt(const QDateTime& moment) {
        advanceTo(moment.addSecs(-1));
        startClocks();
        app.runFor(1000);
    }

    // The wall at scale 1 with the overview's cell at the window's origin, the overview shown:
    // as a zoom leaves it, laid out at the wall's scale, where each cell is one window.
    void showOverview() {
        window = std::make_unique<ui::OffscreenWindow>(main, QSize(1920, 1080));
        window->show();
        main.FormShow();
        app.processMessages();
        main.MainGrid->setScale(1, 1);
        main.MainGrid->setPosition(0, 0);
        overview.RootPanel->setVisible(true);
        app.processMessages();
    }

    QColor pixel(QPointF at) const { return window->image().pixelColor(at.toPoint()); }

    ManualTime time;
    ui::Application app;
    TVerdane1App main;
    TOverview1& overview = *Overview1;
    std::unique_ptr<ui::OffscreenWindow> window;
};
