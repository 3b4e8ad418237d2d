// What the program is doing, told in one place to two readers: the log (one line on standard
// error, which the journal keeps) and a supervising service manager (STATUS=). No text given
// here may hold a secret; the callers pass names, counts and the database layer's messages,
// which never carry the password. When standard error is the journal's stream, lines that
// report a failure carry the error priority and warnings the warning priority ("<3>", "<4>" in
// front, which the journal reads and takes off); on a terminal or in a file they read as they are.
#pragma once

#include <QString>

#include <cstdint>

// The program has begun.
void reportStarting();
// A change of state: "connecting to KPA210", "connected to KPA210".
void reportStatus(const QString& text);
// A fact of the start worth a line in the log that is no state of its own (which file was
// read): a status line, without STATUS=.
void reportNote(const QString& text);
// Something that works but is probably not what was meant: "warning: ..." at the warning
// priority, without STATUS=.
void reportWarning(const QString& text);
// A database error with the driver's own text.
void reportDatabaseError(const QString& driverText);
// The start is complete: "started in N ms", the duration it records.
void reportStarted(std::uint64_t ms);
// An error that ended a sequence in the top-level handler; the line names what failed.
void reportFailure(const QString& message);
// An error that ends the program before it has a window ("verdane: cannot open ..."): the log
// line alone.
void reportFatal(const QString& message);
