// Reading [Remote] and the token file.
#include "remotesettings.h"

#include "platform/net/httpserver.h"
#include "platform/os/secrets.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("Remote");

QString settingName(const rtl::IniFile& ini, const char* key) {
    return QStringLiteral("%1, [%2] %3").arg(ini.path(), kSection, QLatin1String(key));
}

QByteArray readToken(const QString& path, const QString& setting,
                     const std::function<void(const QString&)>& warn) {
    QFile file(path);
    QString reason;
    if (!os::openRegularFile(file, reason))
        throw rtl::FileError(
            QStringLiteral("cannot read the token file %1 (%2): %3").arg(path, setting, reason));
    if (const std::optional<QString> warning = os::readableByOthersWarning(file.handle(), path))
        warn(*warning);
    // The first line, without its line end and blanks: what an editor or `echo` leaves.
    const QByteArray token = file.read(4096).split('\n').value(0).trimmed();
    if (token.size() < kMinTokenLength)
        throw rtl::Error(QStringLiteral("the token in %1 (%2) has %3 characters; it needs at "
                                        "least %4")
                             .arg(path, setting)
                             .arg(token.size())
                             .arg(kMinTokenLength));
    return token;
}

} // namespace

std::optional<RemoteSettings> readRemoteSettings(const rtl::IniFile& ini,
                                                 const std::function<void(const QString&)>& warn) {
    const QString listen = ini.readString(kSection, QStringLiteral("Listen"), {});
    if (listen.isEmpty())
        return std::nullopt;
    const auto address = net::parseListenAddress(listen);
    if (!address)
        throw rtl::Error(QStringLiteral("%1 is \"%2\"; give ADDRESS:PORT, such as "
                                        "127.0.0.1:9180 or [::1]:9180")
                             .arg(settingName(ini, "Listen"), listen));
    RemoteSettings settings{listen, address->first, address->second, std::nullopt};
    const QString tokenFile = ini.readString(kSection, QStringLiteral("TokenFile"), {});
    if (!tokenFile.isEmpty()) {
        const QString path = QFileInfo(ini.path()).dir().absoluteFilePath(tokenFile);
        settings.token = readToken(path, settingName(ini, "TokenFile"), warn);
    } else if (!settings.address.isLoopback()) {
        throw rtl::Error(QStringLiteral("%1 is %2, which is not a loopback address: give [%3] "
                                        "TokenFile, a file holding the token that requests "
                                        "must carry")
                             .arg(settingName(ini, "Listen"), listen, kSection));
    }
    return settings;
}
