// A wall that an upgrade of its package has replaced ends so that its service manager starts the
// new program: a wall runs for months, and without this it would go on with the deleted one.
#pragma once

#include "platform/os/executable.h"
#include "platform/ui/timer.h"

#include <functional>

class ReplacedProgramWatch {
public:
    // The exit code of that end: one the unit restarts (it stops only for 0).
    static constexpr int kExitCode = 3;
    // Looked at this often, so the new program runs within a minute of the upgrade.
    static constexpr int kIntervalMs = 15'000;
    // While a zoom, a start step or a tour step runs, the end waits for it, looking again this
    // often: ended in the middle, a start would be recorded half done.
    static constexpr int kBusyIntervalMs = 1'000;

    // `end` is called once, from the loop's top level, when `file` has been replaced or removed
    // (after a removal the unit's start is skipped, so the wall ends for good).
    ReplacedProgramWatch(os::ExecutableFile file,
                         std::function<void(os::ExecutableFile::State)> end);

private:
    void look();

    os::ExecutableFile m_file;
    std::function<void(os::ExecutableFile::State)> m_end;
    ui::Timer m_timer;
};
