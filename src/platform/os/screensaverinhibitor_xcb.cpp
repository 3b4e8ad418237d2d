// The screen saver and power management through the MIT-SCREEN-SAVER and DPMS extensions, on
// the X connection Qt already holds.
#include "screensaverinhibitor.h"

#include <QGuiApplication>

#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ui {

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

ScreenSaverInhibitor::ScreenSaverInhibitor() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection)
        return;
    // A suspension belongs to this connection: should the program die, the server ends it by
    // itself. Power management is the server's own state and is put back by restore().
    if (hasExtension(m_connection, &xcb_screensaver_id)) {
        xcb_screensaver_suspend(m_connection, 1);
        m_suspended = true;
    }
    if (hasExtension(m_connection, &xcb_dpms_id) && powerManagementEnabled(m_connection)) {
        xcb_dpms_disable(m_connection);
        m_dpmsDisabled = true;
    }
    xcb_flush(m_connection);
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
    if (!m_suspended && !m_dpmsDisabled)
        return;
    if (m_suspended)
        xcb_screensaver_suspend(m_connection, 0);
    if (m_dpmsDisabled)
        xcb_dpms_enable(m_connection);
    m_suspended = false;
    m_dpmsDisabled = false;
    // Waits for the server, so the display is back before the process goes.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace ui
