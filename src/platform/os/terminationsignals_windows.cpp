// The console's control events arrive on a thread of their own, the session's end as a message to
// the program's windows; both are handed to the user-interface thread as a queued call. Windows
// ends a process whose handler of a closing console, a logoff or a shutdown returns, so that
// handler waits, a bounded time, for the program to end in order.
#include "terminationsignals.h"

#include "win32.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <atomic>

namespace os {

namespace {

// Windows gives a console handler of a closing console 5 s; the program ends in less.
constexpr DWORD kEndingWaitMs = 4500;

struct Ending : QAbstractNativeEventFilter {
    std::function<void()> onSignal;
    std::atomic<int> requests{0};
    Handle ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    // True for the first request, which is run on the loop's thread.
    bool request() {
        if (requests.fetch_add(1) != 0)
            return false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                if (onSignal)
                    onSignal();
            },
            Qt::QueuedConnection);
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // The session may end: the program agrees and ends in order right away, rather than
        // be ended in the middle of a write once the session goes.
        if (msg->message == WM_QUERYENDSESSION) {
            request();
            *result = TRUE;
            return true;
        }
        if (msg->message == WM_ENDSESSION && msg->wParam)
            request();
        return false;
    }
};

Ending* g_state = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    Ending* state = g_state;
    // A second request goes on to the default handler, which ends the process at once.
    if (!state || !state->request())
        return FALSE;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(state->ended.value, kEndingWaitMs);
    return TRUE;
}

} // namespace

struct TerminationSignals::State : Ending {};

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : m_state(std::make_unique<State>()) {
    m_state->onSignal = std::move(onSignal);
    g_state = m_state.get();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installNativeEventFilter(m_state.get());
}

TerminationSignals::~TerminationSignals() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(m_state.get());
    g_state = nullptr;
    SetEvent(m_state->ended.value);
}

} // namespace os
