// The application loop: one thread, one message queue of window-system input, posted calls, due
// timers and one coalesced paint per window. processMessages() is re-entrant; waitForInput()
// blocks in the operating system's wait (or, on the manual clock, advances virtual time).
#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

class QGuiApplication;

namespace rtl {
class ManualClock;
}

namespace ui {

class Timer;
class Window;

class Application {
public:
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
    enum class WaitResult { Input, Timeout, Failed };

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();
    static bool exists();

    // Dispatches everything pending: input, posted calls, due timers (each at most once per
    // pass), then paints what changed. Any handler may call it again.
    void processMessages();
    // Blocks until input of any kind is pending or `timeoutMs` has passed.
    WaitResult waitForInput(std::uint32_t timeoutMs);

    // How many processMessages() calls are running: 1 in a handler the loop dispatched from its
    // top level, more in one dispatched while another handler waits (a paced wait, an animation).
    int depth() const { return m_depth; }
    // Queues a call for the next dispatch; `owner` lets the call be cancelled with its owner.
    void post(std::function<void()> call, const void* owner = nullptr);
    // Queues a call when the clock reaches `tick` (an input scheduled on the same clock).
    void postAt(std::uint64_t tick, std::function<void()> call, const void* owner = nullptr);
    void cancelPosted(const void* owner);

    // Runs the loop until quit() is called; returns the code given to quit().
    int exec();
    // Runs the loop until the clock has advanced by `ms` (tests and benchmarks).
    void runFor(std::uint64_t ms);
    void quit(int code = 0);
    // quit() was called and the loop has not ended yet: long sequences stop at their next wait.
    bool quitRequested() const { return m_quit; }

    // Receives the message of an exception that escaped a dispatched handler; the loop goes on.
    // Without a receiver the message goes to standard error.
    std::function<void(const QString& message)> onUnhandledError;

    // Calls `beat` every `intervalMs` from the loop, and only while the loop turns: a handler
    // that blocks without dispatching (a hung driver call) holds the beat back, which is what a
    // watchdog listening for it needs to see. Idle, it costs one wake-up per interval. Interval
    // 0 removes it.
    void setHeartbeat(std::uint32_t intervalMs, std::function<void()> beat);

    // Called after a window has put a frame on its screen.
    std::function<void(Window& window)> onFramePainted;

    // How often the blocking wait has returned: a measure of wake-ups.
    std::uint64_t wakeups() const { return m_wakeups; }

    // For windows: a window with damage or a pending layout asks to be painted.
    void windowNeedsPaint(Window& window);
    void windowGone(Window& window);

    static void registerTimer(Timer& timer);
    static void unregisterTimer(Timer& timer);

private:
    struct Posted {
        std::uint64_t tick;
        std::function<void()> call;
        const void* owner;
    };
    bool hasPendingWork() const;
    void releaseScheduled();
    std::uint64_t nextWake() const;
    Timer* dueTimer(std::uint64_t pass) const;
    void paintWindows();
    template <class F> void dispatch(F&& call);

    std::unique_ptr<Timer> m_heartbeat;
    // Wakes the operating system's wait for the earliest of our timers; one for the loop's life,
    // not one a wait.
    std::unique_ptr<QTimer> m_wakeTimer;
    std::deque<Posted> m_posted;
    std::vector<Posted> m_scheduled;
    std::vector<Window*> m_dirtyWindows;
    std::uint64_t m_pass = 0;
    std::uint64_t m_wakeups = 0;
    bool m_quit = false;
    // A wait has just dispatched the window system's events and found work: the pass that
    // follows it need not ask for them again.
    bool m_eventsJustProcessed = false;
    int m_exitCode = 0;
    int m_depth = 0;
};

} // namespace ui
