// Status lines on standard error and to the service manager.
#include "status.h"

#include "platform/os/servicenotify.h"

#include <cstdio>

namespace {

// A driver's message may run over several lines; the log and the protocol both take one.
QString oneLine(const QString& text) {
    return text.simplified();
}

void tell(const QString& logLine, const QString& status) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(oneLine(logLine)));
    std::fflush(stderr);
    rtl::serviceNotify("STATUS=" + oneLine(status).toUtf8());
}

} // namespace

void reportStarting() {
    reportStatus(QStringLiteral("starting"));
}

void reportStatus(const QString& text) {
    tell(QStringLiteral("status: ") + text, text);
}

void reportDatabaseError(const QString& driverText) {
    const QString text = QStringLiteral("database error: ") + driverText;
    tell(text, text);
}

void reportStarted(std::uint64_t ms) {
    reportStatus(QStringLiteral("started in %1 ms").arg(ms));
}

void reportFailure(const QString& message) {
    tell(QStringLiteral("verdane: ") + message, QStringLiteral("failed: ") + message);
}
