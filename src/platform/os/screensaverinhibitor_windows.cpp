// The display kept on by the thread's execution state: while it is set, Windows starts no
// screen saver, turns no display off and does not sleep. It belongs to the thread, so it ends
// with the process whatever way the process ends.
#include "screensaverinhibitor.h"

#include "win32.h"

namespace os {

struct ScreenSaverInhibitor::State {
    bool set = false;
};

ScreenSaverInhibitor::ScreenSaverInhibitor() : m_state(std::make_unique<State>()) {
    m_state->set =
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) != 0;
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    restore();
}

void ScreenSaverInhibitor::restore() {
    if (!std::exchange(m_state->set, false))
        return;
    SetThreadExecutionState(ES_CONTINUOUS);
}

} // namespace os
