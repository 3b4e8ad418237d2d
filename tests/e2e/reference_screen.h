// The same program in this process, on the manual clock and an offscreen window of the real
// screen's size, started on its own demo folder: it tells where the real window shows each
// control (so clicks land where a user would touch) and how the same view looks when painted.
#pragma once

#include "manual_time.h"

#include "app/mainwindow.h"
#include "data/datamodule.h"

#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/window.h"

#include <QImage>
#include <QPointF>
#include <QString>

class ReferenceScreen {
public:
    // Runs the whole startup sequence in virtual time in a window of `size`; raises
    // std::runtime_error when it does not complete.
    explicit ReferenceScreen(const QString& demoFolder, QSize size = QSize(1920, 1080));

    // Clicks the middle of what `control` shows (or of the header of `tab`), as the user is
    // about to on the real screen, runs until the program rests and returns the point. Raises
    // std::runtime_error when a click there would not reach the control.
    QPointF click(const ui::Control& control);
    QPointF clickHeader(const ui::TabItem& tab);
    // The point only, for a click that must not run here (the shutdown ends this process).
    QPointF pointOf(const ui::Control& control);
    // Resizes the window, as the real one is about to be, and runs until the program rests.
    void resize(QSize size);

    const QImage& image() const { return window.image(); }
    // The view as it is, but without the text of a label or of a tab's header: what tells
    // glyphs from background. Painted twice each way, and the view left as the second pass
    // painted it: the text cache draws the first paint at a scale directly and later ones from
    // an image placed on whole pixels, so only later paints agree with each other.
    template <class Texted> QImage imageWithoutText(Texted& control) {
        const QString text = control.text();
        QImage without;
        for (int pass = 0; pass < 2; ++pass) {
            control.setText({});
            app.processMessages();
            without = window.image().copy();
            control.setText(text);
            app.processMessages();
        }
        return without;
    }
    // Where the header of `tab` is in the window.
    static QRectF headerRect(const ui::TabItem& tab) {
        return tab.parent()->transformToWindow().mapRect(tab.headerRect());
    }

private:
    QPointF reachable(const ui::Control& control, QPointF at) const;
    QPointF clickAt(QPointF at);

    // Sets up the deployment settings before the data module reads them.
    struct Settings {
        explicit Settings(const QString& folder);
    };

public:
    Settings settings;
    ManualTime time;
    ui::Application app;
    TData1 data;
    TVerdane1App main;
    ui::OffscreenWindow window;
};
