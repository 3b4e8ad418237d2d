// The remote status as the program holds it: what it reads of the running wall for each
// request, and the module that serves it, loaded only when the configuration file asks for it.
#pragma once

#include "remotemodule.h"

#include <QLibrary>
#include <QString>

#include <memory>

class TVerdane1App;

namespace ui {
class Window;
}

class RemoteStatus {
public:
    RemoteStatus(const TVerdane1App& wall, const ui::Window& window, QString iniPath,
                 QString version);
    ~RemoteStatus();
    RemoteStatus(const RemoteStatus&) = delete;
    RemoteStatus& operator=(const RemoteStatus&) = delete;

    WallStatus gather() const;
    // The frame on the screen, read where it is.
    QImage frame() const;

    // Loads the server and starts it; false when it is off or cannot start (it has said why).
    bool start();
    quint16 port() const { return m_service ? m_service->port() : 0; }

private:
    const TVerdane1App& m_wall;
    const ui::Window& m_window;
    QString m_version;
    RemoteHost m_host;
    QLibrary m_module;
    std::unique_ptr<RemoteService> m_service;
};

// Starts the remote status when the configuration file at `iniPath` gives [Remote] Listen;
// says on standard error where it listens, or why it does not. nullptr when it is off or cannot
// start: the wall runs on without it either way.
std::unique_ptr<RemoteStatus> startRemoteStatus(const TVerdane1App& wall, const ui::Window& window,
                                                const QString& iniPath, const QString& version);
