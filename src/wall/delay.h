// The paced wait: every pause of the system (startup steps, zoom and fade frames, the
// screensaver's pause) waits here while window messages keep being dispatched.
#pragma once

#include <cstdint>

// Waits `duration` milliseconds on the user-interface thread, dispatching messages meanwhile.
// Time spent in handlers dispatched during the wait counts against it. A negative duration
// waits no time, like zero. Once the application loop has been asked to quit, it returns after
// the dispatch in progress.
void DelayWithMessages(std::int32_t duration);
