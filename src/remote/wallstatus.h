// What the wall tells about itself from afar: one record gathered at each request, and its two
// forms, JSON for people and scripts and the Prometheus text format for monitoring.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

// The event log's part of the status. The wall reports "no event log" until one is attached.
struct EventLogStatus {
    bool on = false;
    // Seconds since the rows shown were read; none before the first reading.
    std::optional<double> rowsAgeSeconds;
};

struct WallStatus {
    QString version;
    QString siteCode;
    QString displayName;
    // "starting", "connecting", "waiting to reconnect", "started" or "failed".
    QString state;
    int attempt = 0; // connection attempts so far
    // While waiting to reconnect: when the next attempt comes and how far away it is.
    std::optional<QDateTime> nextAttempt;
    double nextAttemptInSeconds = 0;
    QString message; // of a failed start, as the wall shows it
    QString databaseError;
    bool databaseConnected = false;
    double uptimeSeconds = 0;
    std::optional<double> startDurationSeconds;
    int section = 0;
    QString sectionName;
    bool screenSaverOn = false;
    bool screenSaverEnabled = false;
    QString screenName;
    QSize screenPixels;
    double scale = 1;
    std::uint64_t residentBytes = 0;
    std::uint64_t frames = 0;
    EventLogStatus eventLog;
};

QByteArray statusJson(const WallStatus& status);
QByteArray statusMetrics(const WallStatus& status);
