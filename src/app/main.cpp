// Program entry: exactly three arguments (site code and two integers) or no window at all.
#include "verdane.h"

#include "data/datamodule.h"

#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <QGuiApplication>

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    // Checked before the window system is touched, so a wrong call never needs a display.
    if (argc != 4) {
        std::fputs("usage: verdane SITE-CODE NUMBER NUMBER\n", stderr);
        return 0;
    }
    // One user-interface thread needs one malloc arena, and a fixed mmap threshold keeps freed
    // images going back to the system instead of raising the threshold with every one freed.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    QGuiApplication qtApp(argc, argv);
    ui::Application app;
    TVerdane1 mainWindow;
    mainWindow.ParamStr = QCoreApplication::arguments().mid(1);
    TData1 dataModule;
    app.onUnhandledError = [&](const QString& message) { mainWindow.ShowUnhandledError(message); };
    std::unique_ptr<ui::Window> window;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        window = std::make_unique<ui::OffscreenWindow>(mainWindow, QSize(1920, 1080));
    else
        window = std::make_unique<ui::ScreenWindow>(mainWindow, windowedSize());
    window->show();
    mainWindow.FormShow();
    return app.exec();
}
