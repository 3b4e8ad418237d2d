// Program entry: exactly three arguments (site code and two integers) or no window at all;
// `--help` and `--version` alone are answered and end with 0 like any other count but three.
// A service manager is told when the first frame is up and, while the loop turns, that the
// program is alive.
#include "mainwindow.h"
#include "status.h"

#include "data/datamodule.h"

#include "platform/os/console.h"
#include "platform/os/process.h"
#include "platform/os/screensaverinhibitor.h"
#include "platform/os/secrets.h"
#include "platform/os/servicenotify.h"
#include "platform/os/terminationsignals.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr const char* kUsage = "usage: verdane SITE-CODE NUMBER NUMBER\n";

void printHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("Shows the wall dashboard of a site full screen. SITE-CODE selects the database\n"
               "alias, display name and user; the two numbers are decimal integers. The\n"
               "program reads and writes VerdaneDB.ini in the working directory.\n"
               "  --help      this text\n"
               "  --version   the program's version\n"
               "Exit codes: 0 shut down by the operator or a wrong argument count, 1 no\n"
               "display could be opened. See verdane(1).\n",
               stdout);
}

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

// The display Qt's platform plugin would have opened, for the one line when it cannot.
QString displayName() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("wayland"))
        return QStringLiteral("the Wayland display \"%1\"")
            .arg(qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("an X display: DISPLAY is not set");
    return QStringLiteral("the X display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
}

// Qt ends the process with abort(), and a core dump, when its platform plugin cannot connect
// to the display, after several lines of its own. While the application object is made, Qt's
// messages are held back: a fatal one becomes one line naming the display and exit code 1
// (a supervisor tries again later); the others are printed once it is made.
QStringList& heldMessages() {
    static QStringList held;
    return held;
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages().append(qFormatLogMessage(type, context, text));
        return;
    }
    // The plugin says why it failed before the fatal message: the display, or else (a plugin
    // that is not installed) its last word names the plugin.
    const QStringList& held = heldMessages();
    const bool display = std::any_of(held.begin(), held.end(), [](const QString& line) {
        return line.contains(QLatin1String("display"), Qt::CaseInsensitive);
    });
    if (display)
        std::fprintf(stderr, "verdane: cannot open %s\n", qUtf8Printable(displayName()));
    else
        std::fprintf(
            stderr, "verdane: %s\n",
            qUtf8Printable(held.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0) : held.last()));
    std::fflush(stderr);
    std::_Exit(1);
}

std::unique_ptr<QGuiApplication> makeGuiApplication(char* programName) {
    // Qt's own options (-platform, -reverse, -geometry...) are not ours to take from the
    // command line: Qt sees only the program's name, the three arguments stay as typed.
    static int argc = 1;
    static char* argv[] = {programName, nullptr};
    // Qt's own event loop rather than GLib's, unless the operator chose: the wall runs no GLib
    // library, and GLib's loop costs a tenth of the CPU the clocks spend each second. The
    // dispatcher is chosen when the application object is made.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& line : heldMessages())
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    heldMessages().clear();
    return app;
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
    os::disableCoreDumps(); // the process will hold the decrypted database password
    os::writeStandardStreamsAsBytes();
    // Checked before the window system is touched, so a wrong call never needs a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("verdane " VERDANE_VERSION);
        return 0;
    }
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 0;
    }
    os::tuneAllocatorForOneThread();
    const std::unique_ptr<QGuiApplication> qtApp = makeGuiApplication(argv[0]);
    reportStarting();
    ui::Application app;
    os::ScreenSaverInhibitor awake;
    // Posted, not called: a loop asleep in its wait wakes for a posted call, not for a flag.
    os::TerminationSignals terminate([&] {
        awake.restore();
        app.post([&] { app.quit(0); });
    });
    TVerdane1App mainWindow;
    for (int i = 1; i < argc; ++i)
        mainWindow.ParamStr.append(QString::fromLocal8Bit(argv[i]));
    TData1 dataModule;
    app.onUnhandledError = [&](const QString& message) { mainWindow.ShowUnhandledError(message); };
    // The first frame on the screen is the program being up; the pings at half the watchdog's
    // time-out come from the loop itself, so they stop when it stops turning.
    app.onFramePainted = [ready = false](ui::Window&) mutable {
        if (!std::exchange(ready, true))
            os::serviceNotify("READY=1");
    };
    if (const std::uint64_t watchdogMs = os::serviceWatchdogMs())
        app.setHeartbeat(std::uint32_t(std::clamp<std::uint64_t>(watchdogMs / 2, 1, INT_MAX)),
                         [] { os::serviceNotify("WATCHDOG=1"); });
    std::unique_ptr<ui::Window> window;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        window = std::make_unique<ui::OffscreenWindow>(mainWindow, kDesignSize.toSize());
    else
        window = std::make_unique<ui::ScreenWindow>(mainWindow, screenOptions());
    window->show();
    mainWindow.FormShow();
    return app.exec();
}
