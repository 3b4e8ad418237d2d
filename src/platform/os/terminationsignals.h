// SIGTERM, SIGINT and SIGHUP turned into a call on the user-interface thread, so that a service
// manager's stop ends the program in order (the display given back, the loop left) rather than
// in the middle of whatever it was doing.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ui {

class TerminationSignals {
public:
    // `onSignal` runs from the application loop after the first of the signals; a second one
    // ends the process at once, as if nobody had asked for the first.
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace ui
