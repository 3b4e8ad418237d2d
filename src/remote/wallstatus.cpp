// The status record as JSON and as Prometheus text.
#include "wallstatus.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A label value of the text format: backslash, double quote and line feed escaped.
QByteArray labelValue(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

class Metrics {
public:
    void add(const char* name, const char* type, const char* help, double value,
             const QByteArray& labels = {}) {
        m_text += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type +
                  '\n' + name + labels + ' ' + QByteArray::number(value, 'g', 15) + '\n';
    }
    QByteArray text() const { return m_text; }

private:
    QByteArray m_text;
};

} // namespace

QByteArray statusJson(const WallStatus& s) {
    QJsonObject start{{"state", s.state}, {"attempt", s.attempt}};
    if (s.nextAttempt) {
        start["next_attempt"] = s.nextAttempt->toString(Qt::ISODate);
        start["next_attempt_in_seconds"] = s.nextAttemptInSeconds;
    }
    if (!s.message.isEmpty())
        start["message"] = s.message;
    start["duration_seconds"] =
        s.startDurationSeconds ? QJsonValue(*s.startDurationSeconds) : QJsonValue();
    QJsonObject eventLog{{"on", s.eventLog.on}};
    if (s.eventLog.on)
        eventLog["rows_age_seconds"] =
            s.eventLog.rowsAgeSeconds ? QJsonValue(*s.eventLog.rowsAgeSeconds) : QJsonValue();
    const QJsonObject root{
        {"version", s.version},
        {"site", QJsonObject{{"code", s.siteCode}, {"display_name", s.displayName}}},
        {"start", start},
        {"database",
         QJsonObject{{"connected", s.databaseConnected},
                     {"last_error",
                      s.databaseError.isEmpty() ? QJsonValue() : QJsonValue(s.databaseError)}}},
        {"uptime_seconds", s.uptimeSeconds},
        {"section", QJsonObject{{"number", s.section}, {"name", s.sectionName}}},
        {"screensaver", QJsonObject{{"on", s.screenSaverOn}, {"enabled", s.screenSaverEnabled}}},
        {"screen", QJsonObject{{"name", s.screenName},
                               {"width", s.screenPixels.width()},
                               {"height", s.screenPixels.height()},
                               {"scale", s.scale}}},
        {"resident_memory_bytes", double(s.residentBytes)},
        {"frames", double(s.frames)},
        {"event_log", eventLog},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray statusMetrics(const WallStatus& s) {
    Metrics m;
    m.add("verdane_up", "gauge", "1 while the wall answers.", 1);
    m.add("verdane_info", "gauge", "The wall's version and site, as labels.", 1,
          "{version=\"" + labelValue(s.version) + "\",site=\"" + labelValue(s.siteCode) +
              "\",display_name=\"" + labelValue(s.displayName) + "\"}");
    m.add("verdane_started", "gauge", "1 once the start is complete.",
          s.state == QLatin1String("started") ? 1 : 0);
    m.add("verdane_failed", "gauge", "1 when the start ended with an error.",
          s.state == QLatin1String("failed") ? 1 : 0);
    m.add("verdane_waiting_to_reconnect", "gauge",
          "1 while the start waits to try the database again.",
          s.state == QLatin1String("waiting to reconnect") ? 1 : 0);
    m.add("verdane_database_connected", "gauge", "1 while the database connection is open.",
          s.databaseConnected ? 1 : 0);
    m.add("verdane_reconnect_attempts_total", "counter", "Connection attempts after the first one.",
          std::max(0, s.attempt - 1));
    if (s.startDurationSeconds)
        m.add("verdane_start_duration_seconds", "gauge", "How long the start took.",
              *s.startDurationSeconds);
    m.add("verdane_uptime_seconds", "gauge", "Seconds since the program began.", s.uptimeSeconds);
    m.add("verdane_section", "gauge", "The section shown: 0 the wall, 1 to 16 a module screen.",
          s.section);
    m.add("verdane_screensaver_active", "gauge", "1 while the screensaver tours the modules.",
          s.screenSaverOn ? 1 : 0);
    m.add("verdane_screensaver_enabled", "gauge", "1 when the screensaver may start.",
          s.screenSaverEnabled ? 1 : 0);
    m.add("verdane_resident_memory_bytes", "gauge", "Resident memory of the process.",
          double(s.residentBytes));
    m.add("verdane_frames_total", "counter", "Frames put on the screen.", double(s.frames));
    if (s.eventLog.on && s.eventLog.rowsAgeSeconds)
        m.add("verdane_event_rows_age_seconds", "gauge",
              "Seconds since the event rows shown were read.", *s.eventLog.rowsAgeSeconds);
    return m.text();
}
