// What the X server itself says about the display, read over a connection of the test's own:
// the pointer's image and the screen saver's state and time-out.
#pragma once

#include <QString>

struct xcb_connection_t;

class XProbe {
public:
    enum class Saver { Off, On, Disabled };

    // Raises std::runtime_error when the display cannot be reached.
    explicit XProbe(const QString& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    // Whether the pointer, where it is now, shows any pixel that is not fully transparent.
    bool pointerVisible() const;
    // The screen saver starts after `seconds` without input (0: never).
    void setSaverTimeout(int seconds) const;
    Saver saver() const;

private:
    xcb_connection_t* m_connection = nullptr;
};
