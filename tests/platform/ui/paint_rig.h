// A form on an offscreen window, grey, with one red rectangle, painted once: what the painting
// tests change and read pixels of.
#pragma once

#include "manual_time.h"

#include "platform/ui/form.h"
#include "platform/ui/rectangle.h"
#include "platform/ui/window.h"

class PaintRig : public ManualClockTest {
protected:
    static constexpr QColor kGrey{0x80, 0x80, 0x80};

    // `pixels` in device pixels, `scale` device pixels a unit, `bounds` of the rectangle in units.
    PaintRig(QSize pixels, qreal scale, QRectF bounds) : window(form, pixels, scale) {
        form.setStyleBook(&book);
        form.setFill(kGrey);
        rect = &form.add<ui::Rectangle>("rect");
        rect->setBounds(float(bounds.x()), float(bounds.y()), float(bounds.width()),
                        float(bounds.height()));
        rect->setFill(Qt::red);
        rect->setStroke(Qt::transparent, 0);
        window.show();
        app.processMessages();
    }
    QColor at(int x, int y) const { return window.image().pixelColor(x, y); }

    ui::StyleBook book;
    ui::Form form;
    ui::OffscreenWindow window;
    ui::Rectangle* rect;
};
