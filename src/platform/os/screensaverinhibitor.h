// Keeps an X display from blanking while the program runs: the X screen saver suspended and
// display power management switched off, both given back as they were when it ends.
#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace ui {

class ScreenSaverInhibitor {
public:
    // On the xcb platform, with the extensions the server offers; elsewhere (offscreen,
    // Wayland) it does nothing. Needs the QGuiApplication.
    ScreenSaverInhibitor();
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Gives the display back as it was; again, it does nothing.
    void restore();

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_suspended = false;
    bool m_dpmsDisabled = false;
};

} // namespace ui
