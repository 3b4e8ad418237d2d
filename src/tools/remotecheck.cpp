// The remote check: one GET of the wall's /status, its answer told step by step.
#include "remotecheck.h"

#include "platform/os/secrets.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tools {

namespace {

constexpr int kTimeoutMs = 10000;

struct Options {
    QUrl url;
    QString tokenFile;
};

std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--remote") && i + 1 < args.size())
            o.url = QUrl(args[++i], QUrl::StrictMode);
        else if (args[i] == QLatin1String("--token-file") && i + 1 < args.size())
            o.tokenFile = args[++i];
        else
            return std::nullopt;
    }
    if (!o.url.isValid() || o.url.scheme() != QLatin1String("http") || o.url.host().isEmpty())
        return std::nullopt;
    if (o.url.path().isEmpty() || o.url.path() == QLatin1String("/"))
        o.url.setPath(QStringLiteral("/status"));
    return o;
}

QString seconds(double s) {
    if (s < 120)
        return QStringLiteral("%1 s").arg(s, 0, 'f', 1);
    if (s < 7200)
        return QStringLiteral("%1 min").arg(s / 60, 0, 'f', 0);
    return QStringLiteral("%1 h").arg(s / 3600, 0, 'f', 1);
}

// What the status says, step by step; true when the wall has started.
bool reportStatus(const QJsonObject& s, const ReportLine& report) {
    const QJsonObject start = s["start"].toObject();
    const QString state = start["state"].toString();
    const int attempt = start["attempt"].toInt();
    bool started = false;
    if (state == QLatin1String("started")) {
        started = true;
        report(Verdict::Ok, QStringLiteral("state"),
               QStringLiteral("started in %1, up %2")
                   .arg(seconds(start["duration_seconds"].toDouble()),
                        seconds(s["uptime_seconds"].toDouble())),
               {});
    } else if (state == QLatin1String("waiting to reconnect")) {
        report(Verdict::Warning, QStringLiteral("state"),
               QStringLiteral("waiting to reconnect: attempt %1 failed, attempt %2 at %3 (in %4)")
                   .arg(attempt)
                   .arg(attempt + 1)
                   .arg(start["next_attempt"].toString(),
                        seconds(start["next_attempt_in_seconds"].toDouble())),
               QStringLiteral("the database cannot be reached; the wall tries again by itself"));
    } else if (state == QLatin1String("failed")) {
        report(Verdict::Failed, QStringLiteral("state"),
               QStringLiteral("failed: ") + start["message"].toString(),
               QStringLiteral("run verdane-check SITE-CODE on the wall, as its user"));
    } else {
        report(Verdict::Warning, QStringLiteral("state"),
               attempt > 0 ? QStringLiteral("%1 (attempt %2)").arg(state).arg(attempt) : state,
               QStringLiteral("the start is under way; ask again in a minute"));
    }
    const QJsonObject db = s["database"].toObject();
    const QString lastError = db["last_error"].toString();
    if (db["connected"].toBool())
        report(Verdict::Ok, QStringLiteral("database"), QStringLiteral("connected"), {});
    else
        report(started ? Verdict::Failed : Verdict::Warning, QStringLiteral("database"),
               lastError.isEmpty() ? QStringLiteral("not connected")
                                   : QStringLiteral("not connected; last error: ") + lastError,
               {});
    const QJsonObject screen = s["screen"].toObject();
    const QJsonObject section = s["section"].toObject();
    const QJsonObject saver = s["screensaver"].toObject();
    report(
        Verdict::Ok, QStringLiteral("screen"),
        QStringLiteral("%1 %2 x %3 at scale %4, showing %5 (section %6); screensaver %7, %8")
            .arg(screen["name"].toString())
            .arg(screen["width"].toInt())
            .arg(screen["height"].toInt())
            .arg(screen["scale"].toDouble())
            .arg(section["name"].toString())
            .arg(section["number"].toInt())
            .arg(saver["enabled"].toBool() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                 saver["on"].toBool() ? QStringLiteral("touring") : QStringLiteral("off")),
        {});
    report(Verdict::Ok, QStringLiteral("memory"),
           QStringLiteral("%1 MB resident, %2 frames shown")
               .arg(s["resident_memory_bytes"].toDouble() / (1 << 20), 0, 'f', 1)
               .arg(qint64(s["frames"].toDouble())),
           {});
    const QJsonObject log = s["event_log"].toObject();
    if (!log["on"].toBool())
        report(Verdict::Ok, QStringLiteral("event log"), QStringLiteral("off"), {});
    else if (log["rows_age_seconds"].isNull())
        report(Verdict::Warning, QStringLiteral("event log"), QStringLiteral("on, no rows yet"),
               {});
    else
        report(Verdict::Ok, QStringLiteral("event log"),
               QStringLiteral("newest row %1 old").arg(seconds(log["rows_age_seconds"].toDouble())),
               {});
    return started;
}

} // namespace

bool asksRemoteCheck(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--remote"));
}

std::optional<int> checkRemote(const QStringList& arguments, const ReportLine& report) {
    const std::optional<Options> options = parse(arguments);
    if (!options)
        return std::nullopt;
    const QString where = options->url.toString(QUrl::RemoveUserInfo);
    QNetworkRequest request(options->url);
    request.setTransferTimeout(kTimeoutMs);
    if (!options->tokenFile.isEmpty()) {
        QFile file(options->tokenFile);
        QString reason;
        if (!os::openRegularFile(file, reason)) {
            report(
                Verdict::Failed, QStringLiteral("remote"),
                QStringLiteral("cannot read the token file %1: %2").arg(options->tokenFile, reason),
                QStringLiteral("give the file named by the wall's [Remote] TokenFile"));
            return 1;
        }
        request.setRawHeader("Authorization",
                             "Bearer " + file.read(4096).split('\n').value(0).trimmed());
    }
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QString error = reply->errorString();
    reply->deleteLater();
    if (http == 401) {
        if (options->tokenFile.isEmpty())
            report(Verdict::Failed, QStringLiteral("remote"),
                   QStringLiteral("%1 refused the request without the wall's token").arg(where),
                   QStringLiteral("give the file of the wall's [Remote] TokenFile with "
                                  "--token-file"));
        else
            report(Verdict::Failed, QStringLiteral("remote"),
                   QStringLiteral("%1 refused the token in %2").arg(where, options->tokenFile),
                   QStringLiteral("give the file that the wall's [Remote] TokenFile names, or "
                                  "copy that file here again"));
        return 1;
    }
    if (http != 200) {
        report(Verdict::Failed, QStringLiteral("remote"),
               http ? QStringLiteral("%1 answered HTTP %2").arg(where).arg(http)
                    : QStringLiteral("no answer from %1: %2").arg(where, error),
               QStringLiteral("check that the wall runs with [Remote] Listen= on this address "
                              "and port, and that no firewall is in the way"));
        return 1;
    }
    QJsonParseError parseError;
    const QJsonObject status = QJsonDocument::fromJson(body, &parseError).object();
    if (parseError.error != QJsonParseError::NoError || !status.contains("start")) {
        report(Verdict::Failed, QStringLiteral("remote"),
               QStringLiteral("%1 did not answer with a wall's status").arg(where),
               QStringLiteral("give the wall's address, such as http://127.0.0.1:9180"));
        return 1;
    }
    const QJsonObject site = status["site"].toObject();
    report(Verdict::Ok, QStringLiteral("remote"),
           QStringLiteral("%1 answers: verdane %2, site %3 (%4)")
               .arg(where, status["version"].toString(), site["code"].toString(),
                    site["display_name"].toString()),
           {});
    return reportStatus(status, report) ? 0 : 1;
}

} // namespace tools
