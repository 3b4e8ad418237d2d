// The system's requests to end turned into a call on the user-interface thread, so that a
// supervisor's stop or the end of the session ends the program in order (the display given back,
// the loop left) rather than in the middle of whatever it was doing. POSIX: SIGTERM, SIGINT and
// SIGHUP. Windows: the console's control events (Ctrl-C, Ctrl-Break, the console closed, logoff,
// shutdown) and the session's end (WM_QUERYENDSESSION, WM_ENDSESSION) as a window receives it.
#pragma once

#include <functional>
#include <memory>

namespace os {

class TerminationSignals {
public:
    // `onSignal` runs from the application loop after the first of the requests; a second one
    // ends the process at once, as if nobody had asked for the first.
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace os
