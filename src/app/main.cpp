// Program entry: exactly three arguments (site code and two integers) or no window at all.
#include "verdane.h"

#include "data/datamodule.h"

#include "platform/ui/application.h"
#include "platform/ui/screensaverinhibitor.h"
#include "platform/ui/terminationsignals.h"
#include "platform/ui/window.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// Every size of the screens is given for a 1920 x 1080 wall.
constexpr QSizeF kDesignSize(1920, 1080);

// VERDANE_WINDOWED=1 opens a normal window, WIDTHxHEIGHT also sets its size (development).
QSize windowedSize() {
    const QByteArray value = qgetenv("VERDANE_WINDOWED");
    if (value.isEmpty() || value == "0")
        return {};
    const QList<QByteArray> parts = value.split('x');
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return {parts[0].toInt(), parts[1].toInt()};
    return {1280, 720};
}

// VERDANE_SCALE: unset fits the design to the screen, "off" shows one pixel per unit, a number
// is the scale itself. Anything else is said on standard error and fitting stays.
ui::ScreenOptions screenOptions() {
    ui::ScreenOptions options;
    options.windowedSize = windowedSize();
    options.screenName = qEnvironmentVariable("VERDANE_SCREEN");
    options.showPointer = qgetenv("VERDANE_SHOW_POINTER") == "1";
    options.designSize = kDesignSize;
    const QByteArray scale = qgetenv("VERDANE_SCALE").trimmed();
    bool number = false;
    const double factor = scale.toDouble(&number);
    if (scale.compare("off", Qt::CaseInsensitive) == 0)
        options.designSize = QSizeF();
    else if (number && factor > 0)
        options.fixedScale = factor;
    else if (!scale.isEmpty())
        std::fprintf(stderr,
                     "VERDANE_SCALE=%s is neither \"off\" nor a positive number; the "
                     "wall is fitted to the screen\n",
                     scale.constData());
    return options;
}

} // namespace

int main(int argc, char** argv) {
    // Checked before the window system is touched, so a wrong call never needs a display.
    if (argc != 4) {
        std::fputs("usage: verdane SITE-CODE NUMBER NUMBER\n", stderr);
        return 0;
    }
    QGuiApplication qtApp(argc, argv);
    ui::Application app;
    ui::ScreenSaverInhibitor awake;
    // Posted, not called: a loop asleep in its wait wakes for a posted call, not for a flag.
    ui::TerminationSignals terminate([&] {
        awake.restore();
        app.post([&] { app.quit(0); });
    });
    TVerdane1 mainWindow;
    mainWindow.ParamStr = QCoreApplication::arguments().mid(1);
    TData1 dataModule;
    app.onUnhandledError = [&](const QString& message) { mainWindow.ShowUnhandledError(message); };
    std::unique_ptr<ui::Window> window;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        window = std::make_unique<ui::OffscreenWindow>(mainWindow, kDesignSize.toSize());
    else
        window = std::make_unique<ui::ScreenWindow>(mainWindow, screenOptions());
    window->show();
    mainWindow.FormShow();
    return app.exec();
}
