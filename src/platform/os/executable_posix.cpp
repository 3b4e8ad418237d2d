// The running program's file by its device and inode number: a file renamed over the path has
// other numbers, while a file that is the same keeps them whatever its times say.
#include "executable.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace os {

namespace {

struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
};

std::optional<Identity> identityOf(const QString& path, int* error = nullptr) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return Identity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

} // namespace

ExecutableFile::ExecutableFile(QString path, std::uint64_t device, std::uint64_t inode)
    : m_path(std::move(path)), m_device(device), m_inode(inode) {}

ExecutableFile::ExecutableFile(QString path) : m_path(std::move(path)) {
    if (const std::optional<Identity> id = identityOf(m_path)) {
        m_device = id->device;
        m_inode = id->inode;
    }
}

ExecutableFile ExecutableFile::running() {
    const QString self = QStringLiteral("/proc/self/exe");
    // The link names the path; stat() through it reaches the file that runs, even once the
    // path holds another one (the link then ends in " (deleted)").
    QString path = QFile::symLinkTarget(self);
    if (const QString deleted = QStringLiteral(" (deleted)"); path.endsWith(deleted))
        path.chop(deleted.size());
    const std::optional<Identity> id = identityOf(self);
    return id ? ExecutableFile(path, id->device, id->inode) : ExecutableFile(path, 0, 0);
}

ExecutableFile::State ExecutableFile::state() const {
    int error = 0;
    const std::optional<Identity> now = identityOf(m_path, &error);
    if (!now)
        return error == ENOENT || error == ENOTDIR ? State::Removed : State::Same;
    return now->device == m_device && now->inode == m_inode ? State::Same : State::Replaced;
}

} // namespace os
