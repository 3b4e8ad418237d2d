// The service manager's notification protocol: "KEY=VALUE" lines in one datagram to the unix
// socket that NOTIFY_SOCKET names. Spoken here directly, a few system calls, rather than
// through libsystemd, so the program needs no library for it. Without NOTIFY_SOCKET every call
// does nothing, and the program behaves the same outside a service manager.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace os {

// Sends one message such as "READY=1" or "STATUS=..."; false when there is no socket to send
// to or the send failed (a supervisor that went away is no reason to stop).
bool serviceNotify(const QByteArray& message);

// The watchdog time-out the manager set for this process (WATCHDOG_USEC, and WATCHDOG_PID when
// given must be this process), in milliseconds; 0 when there is no watchdog.
std::uint64_t serviceWatchdogMs();

// Standard error is the journal's stream for this service (JOURNAL_STREAM names its device and
// inode), so priority prefixes such as "<3>" at the front of a line are read, not shown.
bool standardErrorIsJournal();

} // namespace os
