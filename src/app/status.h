// What the program is doing, told in one place to two readers: the log (one line on standard
// error, which the journal keeps) and a supervising service manager (STATUS=). No text given
// here may hold a secret; the callers pass names, counts and the database layer's messages,
// which never carry the password.
#pragma once

#include <QString>

#include <cstdint>

// The program has begun.
void reportStarting();
// A change of state: "connecting to KPA210", "connected to KPA210".
void reportStatus(const QString& text);
// A database error with the driver's own text.
void reportDatabaseError(const QString& driverText);
// The start is complete: "started in N ms", the duration it records.
void reportStarted(std::uint64_t ms);
// An error that ended a sequence in the top-level handler; the line names what failed.
void reportFailure(const QString& message);
