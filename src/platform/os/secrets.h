// Keeping a process's secrets to itself: no core dump of its memory, and a word when a file that
// holds a secret can be read by others.
#pragma once

#include <QString>

#include <optional>

namespace rtl {

// For the rest of the process's life no crash writes its memory to disk: the core size limit
// is set to 0 (soft and hard, so nothing in the process raises it again), and the process is
// made non-dumpable, which stops a core dump also where the system hands dumps to a program
// (such handlers ignore the size limit) and keeps other processes of the same user from
// attaching to it with ptrace or reading its memory through /proc. Call it first thing in main,
// before any secret is in memory. Failures are ignored: the process must work all the same.
void disableCoreDumps();

// The warning to show when the open file `fd`, named `path`, can be read by its group or by
// others ("... has mode 0644 ..."); none when only its owner can read it or when it cannot be
// looked at.
std::optional<QString> readableByOthersWarning(int fd, const QString& path);

} // namespace rtl
