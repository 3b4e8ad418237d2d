// The paced wait on the application loop: one blocking wait per arrival of input, never a
// fixed sleep, elapsed time measured on the 64-bit tick count. A loop asked to end waits no
// more, so that whatever sequence is waiting runs out at once and the program ends.
#include "delay.h"

#include "platform/rtl/clock.h"
#include "platform/ui/application.h"

void DelayWithMessages(std::int32_t duration) {
    using Wait = ui::Application::WaitResult;
    ui::Application& app = ui::Application::instance();
    const std::int64_t wanted = duration < 0 ? 0 : duration;
    app.processMessages();
    if (app.quitRequested())
        return;
    const std::uint64_t start = rtl::clock().tickCount();
    std::int64_t elapsed = 0;
    do {
        const auto remaining = std::uint32_t(wanted - elapsed);
        if (app.waitForInput(remaining) != Wait::Input)
            return; // timed out, or the wait failed: no dispatch, no second clock reading
        app.processMessages();
        if (app.quitRequested())
            return;
        elapsed = std::int64_t(rtl::clock().tickCount() - start);
    } while (elapsed < wanted);
}
