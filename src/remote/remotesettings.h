// The settings of the remote status in the configuration file: section [Remote], key Listen
// (ADDRESS:PORT; absent: off) and key TokenFile (the bearer token, required for any address
// that is not loopback).
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

namespace rtl {
class IniFile;
}

struct RemoteSettings {
    QString listen; // as written
    QHostAddress address;
    quint16 port = 0;
    std::optional<QByteArray> token;
};

// A shorter token is refused: it could be guessed over the network.
inline constexpr qsizetype kMinTokenLength = 16;

// The settings in `ini`, or nullopt when it gives no Listen. A Listen that is not ADDRESS:PORT,
// an address beyond loopback without TokenFile, a token file that cannot be read or whose token
// is shorter than kMinTokenLength raise rtl::Error naming the file, the section and the key; a
// relative TokenFile is taken from the configuration file's folder. A token file that its group
// or others can read is used, and `warn` gets the warning that names it and its mode.
std::optional<RemoteSettings> readRemoteSettings(const rtl::IniFile& ini,
                                                 const std::function<void(const QString&)>& warn);
