// The look at the program's file, and the moment of the end: only when the loop runs the timer
// from its own top level, so no handler (a zoom, a start, a tour step) is left half done.
#include "replacedprogram.h"

#include "platform/ui/application.h"

#include <utility>

ReplacedProgramWatch::ReplacedProgramWatch(os::ExecutableFile file,
                                           std::function<void(os::ExecutableFile::State)> end)
    : m_file(std::move(file)), m_end(std::move(end)),
      m_timer(QStringLiteral("ReplacedProgramTimer"), kIntervalMs) {
    m_timer.onTimer = [this](ui::Timer&) { look(); };
    m_timer.setEnabled(true);
}

void ReplacedProgramWatch::look() {
    const os::ExecutableFile::State state = m_file.state();
    if (state == os::ExecutableFile::State::Same)
        return;
    if (ui::Application::instance().depth() > 1) {
        if (m_timer.interval() != kBusyIntervalMs)
            m_timer.setInterval(kBusyIntervalMs);
        return;
    }
    m_timer.setEnabled(false);
    m_end(state);
}
