// The remote status of the wall: /status (JSON), /metrics (Prometheus text) and
// /screenshot.png (the frame on the screen, at most one a second), read-only, served in the
// wall's own event loop when the configuration file asks for it.
#pragma once

#include "wallstatus.h"

#include "platform/net/httpserver.h"

#include <QString>

#include <functional>
#include <memory>

class TVerdane1App;
struct RemoteSettings;

namespace ui {
class Window;
}

class RemoteStatus {
public:
    RemoteStatus(const TVerdane1App& wall, const ui::Window& window, QString version);

    // false with the system's reason when the address cannot be listened on.
    bool listen(const RemoteSettings& settings, QString& error);
    quint16 port() const { return m_http.port(); }

    // The event log's part of the status; where the event log plugs in. Until it does, the
    // wall has none.
    std::function<EventLogStatus()> eventLog = [] { return EventLogStatus{}; };

    WallStatus gather() const;
    // The frame on the screen as PNG; empty when the window has none yet.
    QByteArray screenshot() const;

private:
    const TVerdane1App& m_wall;
    const ui::Window& m_window;
    QString m_version;
    net::HttpServer m_http;
};

// Reads [Remote] from the configuration file at `iniPath` and starts the remote status; says on
// standard error where it listens, or why it does not. nullptr when it is off or cannot start:
// the wall runs on without it either way.
std::unique_ptr<RemoteStatus> startRemoteStatus(const TVerdane1App& wall, const ui::Window& window,
                                                const QString& iniPath, const QString& version);
