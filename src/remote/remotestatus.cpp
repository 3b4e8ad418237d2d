// Gathering the status from the running wall and serving it.
#include "remotestatus.h"
#include "remotesettings.h"

#include "app/mainwindow.h"
#include "app/siteconfig.h"
#include "app/startstate.h"
#include "data/datamodule.h"
#include "modules/catalogue.h"
#include "modules/modulescreen.h"

#include "platform/rtl/clock.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/ui/window.h"

#include <QBuffer>
#include <QImageWriter>
#include <QScreen>

#include <cstdio>

namespace {

// A screenshot is made while the wall waits for it; one a second is what a person or a
// monitoring check needs, and what keeps a flood of them from costing the clocks their ticks.
constexpr int kScreenshotIntervalMs = 1000;
// PNG at zlib's fastest level: the wall's flat colours pack well at any level, and the higher
// ones cost several times the time for a few per cent.
constexpr int kPngQuality = 80;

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

} // namespace

RemoteStatus::RemoteStatus(const TVerdane1App& wall, const ui::Window& window, QString version)
    : m_wall(wall), m_window(window), m_version(std::move(version)) {
    m_http.route("/status", [this](const net::HttpRequest&) {
        net::HttpResponse r;
        r.contentType = "application/json";
        r.body = statusJson(gather());
        return r;
    });
    m_http.route("/metrics", [this](const net::HttpRequest&) {
        net::HttpResponse r;
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        r.body = statusMetrics(gather());
        return r;
    });
    m_http.route(
        "/screenshot.png",
        [this](const net::HttpRequest&) {
            net::HttpResponse r;
            r.body = screenshot();
            if (r.body.isEmpty())
                return net::HttpResponse::plain(503, "no frame on the screen yet");
            r.contentType = "image/png";
            return r;
        },
        kScreenshotIntervalMs);
}

bool RemoteStatus::listen(const RemoteSettings& settings, QString& error) {
    if (settings.token)
        m_http.requireToken(*settings.token);
    return m_http.listen(settings.address, settings.port, error);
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
    s.residentBytes = residentMemoryBytes();
    s.frames = m_window.framesPainted();
    s.eventLog = eventLog();
    return s;
}

QByteArray RemoteStatus::screenshot() const {
    QImage frame;
    if (const auto* screenWindow = dynamic_cast<const ui::ScreenWindow*>(&m_window))
        frame = screenWindow->shownImage();
    else if (const auto* offscreen = dynamic_cast<const ui::OffscreenWindow*>(&m_window))
        frame = offscreen->image();
    if (frame.isNull() || m_window.framesPainted() == 0)
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngQuality);
    if (!writer.write(frame))
        return {};
    return png;
}

std::unique_ptr<RemoteStatus> startRemoteStatus(const TVerdane1App& wall, const ui::Window& window,
                                                const QString& iniPath, const QString& version) {
    std::optional<RemoteSettings> settings;
    try {
        rtl::IniFile ini(iniPath);
        ini.load();
        settings = readRemoteSettings(ini, [](const QString& warning) {
            say(QStringLiteral("warning: the token file %1; make it readable by its owner only "
                               "(chmod 600)")
                    .arg(warning));
        });
    } catch (const rtl::Error& e) {
        say(QStringLiteral("not started: ") + e.message());
        return nullptr;
    }
    if (!settings)
        return nullptr;
    auto remote = std::make_unique<RemoteStatus>(wall, window, version);
    QString error;
    if (!remote->listen(*settings, error)) {
        say(QStringLiteral("not started: cannot listen on %1: %2").arg(settings->listen, error));
        return nullptr;
    }
    say(QStringLiteral("listening on %1%2")
            .arg(settings->listen, settings->token ? QStringLiteral(", with a token")
                                                   : QStringLiteral(", loopback only")));
    return remote;
}
