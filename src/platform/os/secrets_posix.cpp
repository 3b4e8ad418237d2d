// Core dumps off through the resource limit and the process's dumpable flag; the mode of a file
// from its descriptor, so that the file checked is the one that was opened.
#include "secrets.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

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

SecretFileAccess secretFileAccess(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {false, false, {}, systemReason(unsigned(errno)), {}};
    const mode_t mode = st.st_mode & 07777;
    return {true, (mode & 077) != 0, QStringLiteral("its group or others"),
            QStringLiteral("mode %1").arg(mode, 4, 8, QLatin1Char('0')),
            QStringLiteral("chmod 600 %1").arg(path)};
}

namespace {

[[noreturn]] void fail(const char* step, int error) {
    const auto cause = error == EEXIST   ? NewFileError::Cause::Exists
                       : error == ENOENT ? NewFileError::Cause::NoFolder
                                         : NewFileError::Cause::Other;
    throw NewFileError(cause, step, systemReason(unsigned(error)));
}

// Removes the file it was given unless released: a file left half written must not be taken
// for a whole one.
struct RemoveUnlessKept {
    QByteArray path;
    bool keep = false;
    ~RemoveUnlessKept() {
        if (!keep)
            ::unlink(path.constData());
    }
};

} // namespace

void writeOwnerOnlyFile(const QString& path, QByteArrayView data) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        fail("create", errno);
    RemoveUnlessKept created{name};
    // The umask may have taken bits away; the mode must be exactly owner read and write.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const char* step = "set the mode of";
    int error = errno;
    if (ok) {
        step = "write";
        const ssize_t written = ::write(fd, data.data(), std::size_t(data.size()));
        ok = written == data.size();
        // A short write of a few bytes to a regular file means the disk is full.
        error = written < 0 ? errno : ENOSPC;
    }
    if (ok) {
        step = "flush";
        ok = ::fsync(fd) == 0;
        error = errno;
    }
    if (::close(fd) != 0 && ok)
        fail("close", errno);
    if (!ok)
        fail(step, error);
    created.keep = true;
}

bool openRegularFile(QFile& file, QString& reason) {
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                     : QStringLiteral("it is not a regular file");
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace os
