// Status lines on standard error and to the service manager.
#include "status.h"
#include "startstate.h"

#include "platform/os/servicenotify.h"

#include <cstdio>

namespace {

// The priorities of syslog(3), as the journal reads them from the front of a line.
enum class Priority { Error = 3, Warning = 4, Info = 6 };

// A driver's message may run over several lines; the log and the protocol both take one.
QString oneLine(const QString& text) {
    return text.simplified();
}

// Asked at every line: lines are few, and standard error may be handed over meanwhile.
void log(Priority priority, const QString& line) {
    const bool prefixed = priority != Priority::Info && os::standardErrorIsJournal();
    if (prefixed)
        std::fprintf(stderr, "<%d>", int(priority));
    std::fprintf(stderr, "%s\n", qUtf8Printable(oneLine(line)));
    std::fflush(stderr);
}

void tell(Priority priority, const QString& logLine, const QString& status) {
    log(priority, logLine);
    os::serviceNotify("STATUS=" + oneLine(status).toUtf8());
}

} // namespace

void reportStarting() {
    reportStatus(QStringLiteral("starting"));
}

void reportStatus(const QString& text) {
    tell(Priority::Info, QStringLiteral("status: ") + text, text);
}

void reportNote(const QString& text) {
    log(Priority::Info, QStringLiteral("status: ") + text);
}

void reportWarning(const QString& text) {
    log(Priority::Warning, QStringLiteral("warning: ") + text);
}

void reportDatabaseError(const QString& driverText) {
    const QString text = QStringLiteral("database error: ") + driverText;
    tell(Priority::Error, text, text);
    startState().databaseError = driverText;
}

void reportStarted(std::uint64_t ms) {
    reportStatus(QStringLiteral("started in %1 ms").arg(ms));
    startState().started(ms);
}

void reportFailure(const QString& message) {
    tell(Priority::Error, QStringLiteral("verdane: ") + message,
         QStringLiteral("failed: ") + message);
    startState().failed(message);
}

void reportFatal(const QString& message) {
    log(Priority::Error, QStringLiteral("verdane: ") + message);
}
