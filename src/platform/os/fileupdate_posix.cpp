// The file replacement and the update lock with POSIX calls: flock() locks, fsync() of the file
// and of its folder, rename() over the old file.
#include "error.h"
#include "fileupdate.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace os {

QString systemReason(unsigned long code) {
    return QString::fromLocal8Bit(std::strerror(int(code)));
}

namespace {

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

Error notRegular(const QString& path, mode_t mode) {
    return Error(
        QStringLiteral("Cannot read '%1': it is %2, not a regular file").arg(path, kindOf(mode)));
}

// A write-back killed before its rename leaves its temporary file behind. Every write-back
// holds a lock on its temporary file from creation to rename, so one that can be locked was left
// by a process that has ended; one still locked is another write-back at work and stays. Only
// regular files are removed, and only the one that was locked (the name may have been replaced
// since). Failures leave the file: the write-back itself does not depend on this.
void removeLeftovers(const QString& folder, const QString& fileName) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int folderFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(QFile::decodeName(entry->d_name), fileName))
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat locked {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
            S_ISREG(locked.st_mode) &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Writes `data` to a new file next to `target` and renames it over `target`.
class AtomicWrite {
public:
    explicit AtomicWrite(const QString& target) : m_target(target) {}
    ~AtomicWrite() {
        if (!m_tempName.isEmpty())
            ::unlink(QFile::encodeName(m_tempName).constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    void run(const std::string& data) {
        const QByteArray target = QFile::encodeName(m_target);
        const QString folder = QFileInfo(m_target).absolutePath();
        const QString fileName = QFileInfo(m_target).fileName();
        struct stat old {};
        const bool exists = ::stat(target.constData(), &old) == 0;
        check(exists || errno == ENOENT, "looking it up");
        if (exists && !S_ISREG(old.st_mode))
            throw Error(QStringLiteral("Cannot save '%1': it is not a regular file").arg(m_target));
        // Renaming needs only the folder to be writable; a file made read-only must still refuse
        // the write, as it would to a process writing it in place.
        check(!exists || ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0,
              "checking that it is writable");

        removeLeftovers(folder, fileName);
        createTemporary(folder, fileName);
        // A new file is created under the umask; an existing file keeps its own permission bits,
        // which may be tighter (a file holding encrypted passwords) or looser than the default.
        check(!exists || ::fchmod(m_fd, old.st_mode & 07777) == 0, "setting the permissions of",
              m_tempName);
        writeAll(data);
        check(::fsync(m_fd) == 0, "flushing", m_tempName);
        // Renamed while still open, so its lock keeps other write-backs from taking it for a
        // leftover until it has its final name.
        check(::rename(QFile::encodeName(m_tempName).constData(), target.constData()) == 0,
              "renaming over it", m_tempName);
        m_tempName.clear();
        const int fd = std::exchange(m_fd, -1);
        check(::close(fd) == 0, "closing", m_target);
        syncFolder(folder);
    }

private:
    // Reads errno first thing, before anything else can change it.
    void check(bool ok, const char* step, const QString& subject = {}) const {
        if (ok)
            return;
        const int error = errno;
        const QString what = subject.isEmpty() ? QString::fromLatin1(step)
                                               : QString::fromLatin1(step) + u' ' + subject;
        throw Error(QStringLiteral("Cannot save '%1': %2 failed: %3")
                        .arg(m_target, what, systemReason(error)));
    }

    void createTemporary(const QString& folder, const QString& fileName) {
        // O_EXCL with a random name: never reuse or follow a file someone else left there.
        int error = EEXIST;
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            const QString name = newTemporaryName(folder, fileName);
            const int fd = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = errno;
                continue;
            }
            // Another write-back may have taken the new file for a leftover between the open and
            // the lock, and removed it: then it has no name left, and another is drawn.
            struct stat st {};
            const bool held = ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0;
            error = held ? EEXIST : errno;
            if (held && st.st_nlink > 0) {
                m_fd = fd;
                m_tempName = name;
                return;
            }
            ::close(fd);
        }
        errno = error;
        check(false, "creating a temporary file in", folder);
    }

    void writeAll(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            check(n >= 0, "writing", m_tempName);
            done += std::size_t(n);
        }
    }

    // The rename is durable only once the folder's entry is on disk. Some file systems cannot sync
    // a folder (EINVAL); the file itself is already synced, so that is no failure.
    void syncFolder(const QString& folder) const {
        const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(fd >= 0, "opening the folder", folder);
        const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(fd);
        errno = error;
        check(synced, "flushing the folder", folder);
    }

    QString m_target;
    QString m_tempName;
    int m_fd = -1;
};

} // namespace

std::optional<std::string> readRegularFile(const QString& path) {
    const auto failure = [&path](int error) {
        return Error(QStringLiteral("Cannot read '%1': %2").arg(path, systemReason(error)));
    };
    // Non-blocking, so that opening a FIFO does not wait for a writer; its kind is refused next.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return std::nullopt;
    if (fd < 0)
        throw failure(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (st.st_mode != 0)
            throw notRegular(path, st.st_mode);
        throw failure(error);
    }
    std::string data;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw failure(error);
        }
        if (n == 0)
            break;
        data.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return data;
}

void refuseUnlessRegular(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw notRegular(path, st.st_mode);
}

struct UpdateLock::Held {
    int fd = -1;
    ~Held() {
        if (fd >= 0)
            ::close(fd); // releases the lock
    }
};

UpdateLock::UpdateLock(const QString& file, int waitMs) : m_held(std::make_unique<Held>()) {
    const QString lockFile = lockFileOf(file);
    const QByteArray name = QFile::encodeName(lockFile);
    // Never follows a link and never waits on a FIFO put in its place.
    m_held->fd =
        ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (m_held->fd < 0)
        throw Error(QStringLiteral("Cannot update '%1': creating its lock file '%2' failed: %3")
                        .arg(file, lockFile, systemReason(errno)));
    struct stat st {};
    if (::fstat(m_held->fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(QStringLiteral("Cannot update '%1': its lock file '%2' is no regular file")
                        .arg(file, lockFile));
    waitFor(file, lockFile, waitMs, [&] {
        if (::flock(m_held->fd, LOCK_EX | LOCK_NB) == 0)
            return Try{true, 0};
        return Try{false, errno == EWOULDBLOCK || errno == EINTR ? 0ul : (unsigned long)errno};
    });
}

UpdateLock::~UpdateLock() = default;

bool mayWriteFile(const QString& path) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

bool mayCreateFilesIn(const QString& folder) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) ==
           0;
}

void replaceFile(const QString& target, const std::string& data) {
    AtomicWrite(target).run(data);
}

} // namespace os
