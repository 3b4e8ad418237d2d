// Core dumps off through the resource limit and the process's dumpable flag; the mode of a file
// from its descriptor, so that the file checked is the one that was opened.
#include "secrets.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace rtl {

void disableCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::optional<QString> readableByOthersWarning(int fd, const QString& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return std::nullopt;
    return QStringLiteral("%1 has mode %2: its group or others can read it")
        .arg(path, QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
}

} // namespace rtl
