// Keeping a process's secrets to itself: no crash dump of its memory, files of secrets made for
// their owner alone, and a word when a file that holds a secret can be read by others.
#pragma once

#include "error.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>

namespace os {

// For the rest of the process's life no crash writes its memory to disk. POSIX: the core size
// limit is set to 0 (soft and hard, so nothing in the process raises it again), and the process
// is made non-dumpable, which stops a core dump also where the system hands dumps to a program
// (such handlers ignore the size limit) and keeps other processes of the same user from
// attaching to it with ptrace or reading its memory through /proc. Windows: no error box, and a
// crash ends the process at once instead of going to error reporting, which would write a dump.
// Call it first thing in main, before any secret is in memory. Failures are ignored: the process
// must work all the same.
void disableCoreDumps();

// The warning to show when the open file `fd` (a C runtime descriptor), named `path`, can be read
// by others than its owner: POSIX "... has mode 0644 ..." when its group or others may read it;
// Windows "... can be read by Everyone" naming each account besides the owner, the system and
// the administrators that its access control list lets read it. None when only the owner can
// read it or when it cannot be looked at.
std::optional<QString> readableByOthersWarning(int fd, const QString& path);

// Opens `file` (its name set) for reading, or says why not in `reason`. A FIFO or a device in the
// place of a secret's file is refused at once ("it is not a regular file"), where a plain open
// would wait for a writer for ever, deaf to the signals that should end the process.
bool openRegularFile(QFile& file, QString& reason);

// Who besides its owner may read or write a file of secrets, as the check reports it.
struct SecretFileAccess {
    bool known = false;    // false: the file could not be looked at (`shown` says why)
    bool byOthers = false; // its group or others (other accounts) may read or write it
    QString others;        // who: "its group or others", or the accounts by name
    QString shown;         // "mode 0600", or the accounts of its access control list
    QString mend;          // the command that makes it the owner's alone
};
SecretFileAccess secretFileAccess(const QString& path);

// A file that could not be made by writeOwnerOnlyFile(): which step failed and why.
class NewFileError : public Error {
public:
    enum class Cause { Exists, NoFolder, Other };
    NewFileError(Cause cause, const char* step, const QString& reason)
        : Error(reason), cause(cause), step(step), reason(reason) {}
    Cause cause;
    const char* step; // "create", "write"...
    QString reason;   // the system's text
};

// Creates `path`, readable and writable by its owner alone (mode 0600; on Windows an access
// control list of the owner alone, nothing inherited), and writes `data` into it, flushed to
// disk. An existing file or link there is never replaced, and the folder is not made. A file left
// half written is removed again; failures throw NewFileError.
void writeOwnerOnlyFile(const QString& path, QByteArrayView data);

} // namespace os
