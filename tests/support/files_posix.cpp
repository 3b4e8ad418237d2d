// The permission bits of a path, as lstat() gives them, and a file opened to all.
#include "support/files.h"

#include <QFile>

#include <sys/stat.h>

int fileMode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool letOthersRead(const QString& path) {
    return ::chmod(QFile::encodeName(path).constData(), 0644) == 0;
}
