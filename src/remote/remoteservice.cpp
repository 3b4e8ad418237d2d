// The remote status's server, the module's side: /status, /metrics and /screenshot.png over
// the HTTP server, with the settings of [Remote].
#include "pngimage.h"
#include "remotemodule.h"
#include "remotesettings.h"

#include "platform/net/httpserver.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"

namespace {

// A screenshot is made while the wall waits for it; one a second is what a person or a
// monitoring check needs, and what keeps a flood of them from costing the clocks their ticks.
constexpr int kScreenshotIntervalMs = 1000;

class Service final : public RemoteService {
public:
    explicit Service(const RemoteHost& host) : m_host(host) {
        m_http.route("/status", [this](const net::HttpRequest&) {
            net::HttpResponse r;
            r.contentType = "application/json";
            r.body = statusJson(m_host.status());
            return r;
        });
        m_http.route("/metrics", [this](const net::HttpRequest&) {
            net::HttpResponse r;
            r.contentType = "text/plain; version=0.0.4; charset=utf-8";
            r.body = statusMetrics(m_host.status());
            return r;
        });
        m_http.route(
            "/screenshot.png",
            [this](const net::HttpRequest&) {
                net::HttpResponse r;
                r.body = opaquePng(m_host.frame());
                if (r.body.isEmpty())
                    return net::HttpResponse::plain(503, "no frame on the screen yet");
                r.contentType = "image/png";
                return r;
            },
            kScreenshotIntervalMs);
    }
    bool listen(const RemoteSettings& settings, QString& error) {
        if (settings.token)
            m_http.requireToken(*settings.token);
        return m_http.listen(settings.address, settings.port, error);
    }
    quint16 port() const override { return m_http.port(); }

private:
    const RemoteHost& m_host;
    net::HttpServer m_http;
};

} // namespace

extern "C" Q_DECL_EXPORT RemoteService* verdaneStartRemoteService(const RemoteHost& host) {
    std::optional<RemoteSettings> settings;
    try {
        rtl::IniFile ini(host.iniPath);
        ini.load();
        settings = readRemoteSettings(ini, [&](const QString& warning) {
            host.say(QStringLiteral("warning: the token file %1; make it readable by its owner "
                                    "only (chmod 600)")
                         .arg(warning));
        });
    } catch (const rtl::Error& e) {
        host.say(QStringLiteral("not started: ") + e.message());
        return nullptr;
    }
    if (!settings)
        return nullptr;
    auto service = std::make_unique<Service>(host);
    QString error;
    if (!service->listen(*settings, error)) {
        host.say(
            QStringLiteral("not started: cannot listen on %1: %2").arg(settings->listen, error));
        return nullptr;
    }
    host.say(QStringLiteral("listening on %1%2")
                 .arg(settings->listen, settings->token ? QStringLiteral(", with a token")
                                                        : QStringLiteral(", without a token")));
    return service.release();
}
