// The screen saver and power management through the MIT-SCREEN-SAVER and DPMS extensions, on
// the X connection Qt already holds.
#include "screensaverinhibitor.h"

#include <QGuiApplication>

#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace os {

namespace {

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A program may end through std::exit, past the destructors of main's objects: the display is
// given back then too (Qt's connection, owned by the application object, is still open).
ScreenSaverInhibitor* g_active = nullptr;

void restoreAtExit() {
    if (g_active)
        g_active->restore();
}

bool hasExtension(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

// DPMS enabled on the server now.
bool powerManagementEnabled(xcb_connection_t* c) {
    Reply<xcb_dpms_capable_reply_t> capable(xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr),
                                            &std::free);
    if (!capable || !capable->capable)
        return false;
    Reply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr),
                                      &std::free);
    return info && info->state;
}

} // namespace

struct ScreenSaverInhibitor::State {
    xcb_connection_t* connection = nullptr;
    bool suspended = false;
    bool dpmsDisabled = false;
};

ScreenSaverInhibitor::ScreenSaverInhibitor() : m_state(std::make_unique<State>()) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    State& s = *m_state;
    s.connection = x11 ? x11->connection() : nullptr;
    if (!s.connection)
        return;
    // A suspension belongs to this connection: should the program die, the server ends it by
    // itself. Power management is the server's own state and is put back by restore().
    if (hasExtension(s.connection, &xcb_screensaver_id)) {
        xcb_screensaver_suspend(s.connection, 1);
        s.suspended = true;
    }
    if (hasExtension(s.connection, &xcb_dpms_id) && powerManagementEnabled(s.connection)) {
        xcb_dpms_disable(s.connection);
        s.dpmsDisabled = true;
    }
    xcb_flush(s.connection);
    static const bool registered = std::atexit(restoreAtExit) == 0;
    (void)registered;
    g_active = this;
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (g_active == this)
        g_active = nullptr;
    restore();
}

void ScreenSaverInhibitor::restore() {
    State& s = *m_state;
    if (!s.suspended && !s.dpmsDisabled)
        return;
    if (s.suspended)
        xcb_screensaver_suspend(s.connection, 0);
    if (s.dpmsDisabled)
        xcb_dpms_enable(s.connection);
    s.suspended = false;
    s.dpmsDisabled = false;
    // Waits for the server, so the display is back before the process goes.
    free(xcb_get_input_focus_reply(s.connection, xcb_get_input_focus(s.connection), nullptr));
}

} // namespace os
