// The boundary between the program and the remote status's server, which is a module of its
// own (verdane-remote) loaded only when [Remote] Listen is set: a wall without it maps no
// network library and opens nothing. The program hands the module what it may read of the
// wall; the module reads its settings, listens and answers.
#pragma once

#include "wallstatus.h"

#include <QImage>
#include <QString>

#include <functional>

struct RemoteHost {
    QString iniPath; // the configuration file, for [Remote]
    std::function<WallStatus()> status;
    // The frame on the screen, read where it is; null while there is none.
    std::function<QImage()> frame;
    // A line on standard error, prefixed by the caller.
    std::function<void(const QString& line)> say;
};

// What the module returns while it serves; deleting it closes every connection.
class RemoteService {
public:
    virtual ~RemoteService() = default;
    virtual quint16 port() const = 0;
};

// The module's one entry: reads [Remote], listens and serves in the caller's event loop, or
// says why it does not (nullptr). The host must outlive the service.
extern "C" RemoteService* verdaneStartRemoteService(const RemoteHost& host);
inline constexpr auto kRemoteServiceEntry = "verdaneStartRemoteService";
using StartRemoteService = RemoteService* (*)(const RemoteHost&);
