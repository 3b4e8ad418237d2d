// The permission bits of a path, as lstat() gives them.
#include "support/files.h"

#include <QFile>

#include <sys/stat.h>

int fileMode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}
