// The running program's file by its volume and file index: Windows keeps a running program's
// file from being written or deleted, but an installer may rename it away and put the new one
// at its path, which then has another index.
#include "executable.h"

#include "win32.h"

#include <QDir>

#include <optional>
#include <utility>
#include <vector>

namespace os {

namespace {

struct Identity {
    std::uint64_t volume;
    std::uint64_t index;
};

// Nothing at the path (or on the way to it) reads as absent; any other failure as unknown.
std::optional<Identity> identityOf(const QString& path, bool* absent = nullptr) {
    const Handle file(CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isValid()) {
        const DWORD error = GetLastError();
        if (absent)
            *absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.value, &info))
        return std::nullopt;
    return Identity{info.dwVolumeSerialNumber,
                    (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

ExecutableFile::ExecutableFile(QString path, std::uint64_t device, std::uint64_t inode)
    : m_path(std::move(path)), m_device(device), m_inode(inode) {}

ExecutableFile::ExecutableFile(QString path) : m_path(std::move(path)) {
    if (const std::optional<Identity> id = identityOf(m_path)) {
        m_device = id->volume;
        m_inode = id->index;
    }
}

ExecutableFile ExecutableFile::running() {
    // On the heap: a frame this large trips GCC 12's SEH unwind emission for mingw when the
    // stack clash protection probes it.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    // With '/' as every other path the program holds.
    return ExecutableFile(
        QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length))));
}

ExecutableFile::State ExecutableFile::state() const {
    bool absent = false;
    const std::optional<Identity> now = identityOf(m_path, &absent);
    if (!now)
        return absent ? State::Removed : State::Same;
    return now->volume == m_device && now->index == m_inode ? State::Same : State::Replaced;
}

} // namespace os
