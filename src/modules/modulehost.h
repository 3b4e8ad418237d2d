// The main window as the module screens see it: the navigation handler that every screen's
// buttons forward to, and the state and timer that the overview reads and its quick actions
// switch. The main window implements it, so the screens never depend on the wall itself.
#pragma once

#include "platform/rtl/datetime.h"

namespace ui {
class Control;
class Timer;
} // namespace ui

class ModuleHost {
public:
    // The handler of every navigation button of every module screen.
    virtual void btnNav00Click(ui::Control& Sender) = 0;
    // The handler of the wall labels: restarts the inactivity countdown, stops the screensaver
    // and zooms to the Section in the sender's Tag. The overview's event-log entries use it too.
    virtual void Lights1LabelClick(ui::Control& Sender) = 0;
    // The overview's count of current alerts changed (0: none, or the event log is off).
    virtual void ShowCurrentAlertCount(int count) = 0;

    rtl::DateTime CurrentPeriodStart = 0;
    rtl::DateTime CurrentPeriodEnd = 0;
    rtl::DateTime SystemStartTime = 0;
    bool ScreenSaverEnabled = false;
    ui::Timer* ScreenSaverTimer = nullptr;

protected:
    ~ModuleHost() = default;
};
