// Keeps the display from blanking while the program runs, given back as it was when it ends. On
// X: the X screen saver suspended and display power management switched off. On Windows: the
// system told that the display is needed (no screen saver, no display or system sleep).
#pragma once

#include <memory>

namespace os {

class ScreenSaverInhibitor {
public:
    // On the xcb platform, with the extensions the server offers, and on Windows; elsewhere
    // (offscreen, Wayland) it does nothing. Needs the QGuiApplication.
    ScreenSaverInhibitor();
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Gives the display back as it was; again, it does nothing.
    void restore();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace os
