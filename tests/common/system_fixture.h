// The whole main window on the manual clock and an offscreen 1920 x 1080 window: clicks go
// through real hit-testing at window points, time is virtual.
#pragma once

#include "manual_time.h"

#include "app/mainwindow.h"

#include "platform/ui/window.h"

class SystemTest : public ::testing::Test {
protected:
    // Tests of pixels and layout use the design size; long timelines use a small window, whose
    // frames cost a fraction to paint. `scale` device pixels per unit, as a screen window fits
    // the design to its screen; W and H are the window's size in units.
    explicit SystemTest(QSize size = QSize(1920, 1080), qreal scale = 1)
        : W(size.width()), H(size.height()), window(main, (QSizeF(size) * scale).toSize(), scale) {
        window.show();
        main.FormShow();
        app.processMessages();
    }

    // Names and reveals modules as a start would (touchable labels, enabled buttons, filled
    // screensaver slots), without running the startup sequence.
    void reveal(std::initializer_list<int> sections);
    void revealAll();

    // A press and release at a window point, dispatched at once.
    void clickAt(QPointF at);
    // A click at the middle of what a control shows in the window.
    void click(const ui::Control& control);
    // A click scheduled on the virtual clock `afterMs` from now.
    void clickLater(std::uint64_t afterMs, const ui::Control& control);

    QColor pixel(int x, int y) const { return window.image().pixelColor(x, y); }

    const int W;
    const int H;
    ManualTime time;
    ui::Application app;
    TVerdane1App main;
    ui::OffscreenWindow window;
};
