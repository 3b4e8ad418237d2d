// What the program reads of the running wall for the remote status, and the loading of the
// module that serves it.
#include "remotestatus.h"

#include "app/mainwindow.h"
#include "app/siteconfig.h"
#include "app/startstate.h"
#include "data/datamodule.h"
#include "modules/catalogue.h"
#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/os/process.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/ui/window.h"

#include <QCoreApplication>
#include <QScreen>

#include <cstdio>

namespace {

QString stateName(StartPhase phase) {
    switch (phase) {
    case StartPhase::Starting:
        return QStringLiteral("starting");
    case StartPhase::Connecting:
        return QStringLiteral("connecting");
    case StartPhase::WaitingToReconnect:
        return QStringLiteral("waiting to reconnect");
    case StartPhase::Started:
        return QStringLiteral("started");
    case StartPhase::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

void say(const QString& line) {
    std::fprintf(stderr, "remote: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

// Beside the program in the build tree; in the package's folder of modules once installed.
QStringList modulePlaces() {
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QStringLiteral("/verdane-remote"),
            dir + QStringLiteral("/../" VERDANE_MODULE_DIR "/verdane-remote")};
}

} // namespace

RemoteStatus::RemoteStatus(const TVerdane1App& wall, const ui::Window& window, QString iniPath,
                           QString version)
    : m_wall(wall), m_window(window), m_version(std::move(version)) {
    m_host.iniPath = std::move(iniPath);
    m_host.status = [this] { return gather(); };
    m_host.frame = [this] { return frame(); };
    m_host.say = say;
}

// The service goes first: its code lives in the module, which stays mapped until the process
// ends (QLibrary does not unload it on its own).
RemoteStatus::~RemoteStatus() {
    m_service.reset();
}

bool RemoteStatus::start() {
    QString why;
    for (const QString& place : modulePlaces()) {
        m_module.setFileName(place);
        if (m_module.load())
            break;
        why += (why.isEmpty() ? QString() : QStringLiteral("; ")) + m_module.errorString();
    }
    if (!m_module.isLoaded()) {
        say(QStringLiteral("not started: cannot load its module: ") + why);
        return false;
    }
    const auto entry = reinterpret_cast<StartRemoteService>(m_module.resolve(kRemoteServiceEntry));
    if (!entry) {
        say(QStringLiteral("not started: %1 is not the remote status module")
                .arg(m_module.fileName()));
        return false;
    }
    m_service.reset(entry(m_host));
    return m_service != nullptr;
}

WallStatus RemoteStatus::gather() const {
    const StartState& start = startState();
    const std::uint64_t now = rtl::clock().tickCount();
    WallStatus s;
    s.version = m_version;
    s.siteCode = upperCaseAscii(m_wall.ParamStr.value(0));
    const std::optional<SiteRow> site = findSite(s.siteCode);
    s.displayName = site ? QString::fromLatin1(site->displayName) : s.siteCode;
    s.state = stateName(start.phase);
    s.attempt = start.attempt;
    if (start.phase == StartPhase::WaitingToReconnect) {
        const std::int64_t ms = std::int64_t(start.nextAttemptTick) - std::int64_t(now);
        s.nextAttempt = QDateTime::currentDateTime().addMSecs(ms);
        s.nextAttemptInSeconds = double(std::max<std::int64_t>(ms, 0)) / 1000.0;
    }
    s.message = start.failure;
    s.databaseError = start.databaseError;
    s.databaseConnected = Data1 && Data1->FDConnection1.connected();
    s.uptimeSeconds = double(now - m_wall.SystemStartTick) / 1000.0;
    if (start.durationMs)
        s.startDurationSeconds = double(*start.durationMs) / 1000.0;
    s.section = m_wall.CurrentSec;
    if (s.section >= 1 && s.section <= kModuleCount) {
        const QString shown = m_wall.wallLabel(s.section).text();
        s.sectionName =
            shown.isEmpty() ? QString::fromLatin1(moduleInfo(s.section).tabCaption) : shown;
    } else {
        s.sectionName = QStringLiteral("wall");
    }
    s.screenSaverOn = m_wall.ScreenSaver;
    s.screenSaverEnabled = m_wall.ScreenSaverEnabled;
    if (const auto* screenWindow = dynamic_cast<const ui::ScreenWindow*>(&m_window))
        if (const QScreen* screen = screenWindow->screen())
            s.screenName = screen->name();
    s.screenPixels = m_window.pixelSize();
    s.scale = m_window.scale();
    s.residentBytes = os::residentMemoryBytes();
    s.frames = m_window.framesPainted();
    // The overview has the event log's lists only when the configuration switches it on.
    if (Overview1 && Overview1->EventLogView)
        s.eventLog = EventLogStatus{true, Overview1->EventLogAgeSeconds()};
    return s;
}

QImage RemoteStatus::frame() const {
    if (m_window.framesPainted() == 0)
        return {};
    if (const auto* screenWindow = dynamic_cast<const ui::ScreenWindow*>(&m_window))
        return screenWindow->shownImage();
    if (const auto* offscreen = dynamic_cast<const ui::OffscreenWindow*>(&m_window))
        return offscreen->image();
    return {};
}

std::unique_ptr<RemoteStatus> startRemoteStatus(const TVerdane1App& wall, const ui::Window& window,
                                                const QString& iniPath, const QString& version) {
    // Without Listen nothing is loaded. A file that does not read is not for this to report:
    // the start reads it too and names what is wrong.
    try {
        rtl::IniFile ini(iniPath);
        ini.load();
        if (ini.readString(QStringLiteral("Remote"), QStringLiteral("Listen"), {}).isEmpty())
            return nullptr;
    } catch (const rtl::Error&) {
        return nullptr;
    }
    auto remote = std::make_unique<RemoteStatus>(wall, window, iniPath, version);
    if (!remote->start())
        return nullptr;
    return remote;
}
