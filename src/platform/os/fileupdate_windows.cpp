// The file replacement and the update lock with Win32 calls. The temporary file is held without
// delete sharing from its creation to its rename, so no other write-back takes it for a leftover;
// it gets the old file's access control list, is flushed (FlushFileBuffers) and renamed over the
// old file by its handle. Files are read and written as bytes: no text mode changes CR LF.
#include "error.h"
#include "fileupdate.h"
#include "win32.h"

#include <QFileInfo>

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace os {

QString systemReason(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed()
                            : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    // The system's texts end with a full stop; the messages go on after them.
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

namespace {

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

Error notRegular(const QString& path, const char* kind) {
    return Error(QStringLiteral("Cannot read '%1': it is %2, not a regular file")
                     .arg(path, QString::fromLatin1(kind)));
}

// A handle's kind: a file on a disk, else a pipe or a device (NUL, CON, a serial port).
void refuseUnlessDisk(HANDLE file, const QString& path) {
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_PIPE)
        throw notRegular(path, "a pipe");
    if (type != FILE_TYPE_DISK)
        throw notRegular(path, "a device");
}

// Temporary files of a write-back that was killed. One still open by a write-back at work
// cannot be deleted (it is held without delete sharing) and stays; so does anything that is no
// plain file.
void removeLeftovers(const QString& folder, const QString& fileName) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(
        widePath(folder + QStringLiteral("/.") + fileName + QStringLiteral(".*.tmp")).c_str(),
        &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!isTemporaryOf(name, fileName) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        DeleteFileW(widePath(folder + u'/' + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The old file's access control list, put on the new file before it takes the old one's name,
// as the mode bits are on POSIX. Inherited entries come again from the folder either way.
class AccessList {
public:
    explicit AccessList(const std::wstring& file) {
        m_ok =
            GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &m_dacl, nullptr, &m_descriptor) == ERROR_SUCCESS;
    }
    ~AccessList() { LocalFree(m_descriptor); }
    AccessList(const AccessList&) = delete;
    AccessList& operator=(const AccessList&) = delete;

    DWORD applyTo(HANDLE file) const {
        if (!m_ok)
            return ERROR_SUCCESS; // a file system without access lists (FAT)
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(m_descriptor, &control, &revision);
        const SECURITY_INFORMATION protection = (control & SE_DACL_PROTECTED)
                                                    ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION;
        return SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | protection,
                               nullptr, nullptr, m_dacl, nullptr);
    }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    PACL m_dacl = nullptr;
    bool m_ok = false;
};

class AtomicWrite {
public:
    explicit AtomicWrite(const QString& target) : m_target(target) {}
    ~AtomicWrite() {
        if (m_file.isValid() && !m_renamed) {
            // Still held without delete sharing: removed by this handle, on its close.
            FILE_DISPOSITION_INFO dispose{TRUE};
            SetFileInformationByHandle(m_file.value, FileDispositionInfo, &dispose, sizeof dispose);
        }
    }
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    void run(const std::string& data) {
        const std::wstring target = widePath(m_target);
        const QString folder = QFileInfo(m_target).absolutePath();
        const QString fileName = QFileInfo(m_target).fileName();
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        check(exists || isMissing(GetLastError()), "looking it up");
        if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw Error(QStringLiteral("Cannot save '%1': it is not a regular file").arg(m_target));
        // Renaming needs only the folder to be writable; a file made read-only must still refuse
        // the write, as it would to a program writing it in place.
        if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
            fail("checking that it is writable", ERROR_ACCESS_DENIED);
        if (exists) {
            const Handle probe(CreateFileW(target.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            check(probe.isValid(), "checking that it is writable");
            if (GetFileType(probe.value) != FILE_TYPE_DISK)
                throw Error(
                    QStringLiteral("Cannot save '%1': it is not a regular file").arg(m_target));
        }

        removeLeftovers(folder, fileName);
        createTemporary(folder, fileName);
        if (exists) {
            const AccessList access(target);
            const DWORD error = access.applyTo(m_file.value);
            if (error != ERROR_SUCCESS)
                fail("setting the permissions of", error, m_tempName);
        }
        writeAll(data);
        check(FlushFileBuffers(m_file.value) != 0, "flushing", m_tempName);
        rename(target);
        m_renamed = true;
        check(CloseHandle(m_file.release()) != 0, "closing", m_target);
    }

private:
    [[noreturn]] void fail(const char* step, DWORD error, const QString& subject = {}) const {
        const QString what = subject.isEmpty() ? QString::fromLatin1(step)
                                               : QString::fromLatin1(step) + u' ' + subject;
        throw Error(QStringLiteral("Cannot save '%1': %2 failed: %3")
                        .arg(m_target, what, systemReason(error)));
    }

    void check(bool ok, const char* step, const QString& subject = {}) const {
        if (!ok)
            fail(step, GetLastError(), subject);
    }

    void createTemporary(const QString& folder, const QString& fileName) {
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < 16 && error == ERROR_FILE_EXISTS; ++attempt) {
            const QString name = newTemporaryName(folder, fileName);
            // DELETE for the rename by handle, WRITE_DAC for the old file's access list; no
            // delete sharing, so nobody else can remove or rename it meanwhile.
            const HANDLE file = CreateFileW(
                widePath(name).c_str(), GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                m_file.value = file;
                m_tempName = name;
                return;
            }
            error = GetLastError();
        }
        fail("creating a temporary file in", error, folder);
    }

    void writeAll(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(data.size() - done, 1 << 20));
            check(WriteFile(m_file.value, data.data() + done, chunk, &written, nullptr) != 0,
                  "writing", m_tempName);
            done += written;
        }
    }

    // FileRenameInfo with ReplaceIfExists: the rename is one step of the file system, as
    // rename() is on POSIX, and it is made through the handle that wrote the data.
    void rename(const std::wstring& target) {
        const std::size_t nameBytes = target.size() * sizeof(wchar_t);
        std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = DWORD(nameBytes);
        std::memcpy(info->FileName, target.c_str(), nameBytes);
        check(SetFileInformationByHandle(m_file.value, FileRenameInfo, info,
                                         DWORD(buffer.size())) != 0,
              "renaming over it", m_tempName);
    }

    QString m_target;
    QString m_tempName;
    Handle m_file;
    bool m_renamed = false;
};

} // namespace

void refuseUnlessRegular(const QString& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw notRegular(path, "a folder");
}

std::optional<std::string> readRegularFile(const QString& path) {
    refuseUnlessRegular(path);
    const Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isValid()) {
        const DWORD error = GetLastError();
        if (isMissing(error))
            return std::nullopt;
        throw Error(QStringLiteral("Cannot read '%1': %2").arg(path, systemReason(error)));
    }
    refuseUnlessDisk(file.value, path);
    std::string data;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.value, buffer, sizeof buffer, &n, nullptr))
            throw Error(
                QStringLiteral("Cannot read '%1': %2").arg(path, systemReason(GetLastError())));
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

struct UpdateLock::Held {
    Handle file;
};

UpdateLock::UpdateLock(const QString& file, int waitMs) : m_held(std::make_unique<Held>()) {
    const QString lockFile = lockFileOf(file);
    // Every sharing allowed: the lock is the byte range below, not the handle.
    m_held->file.value =
        CreateFileW(widePath(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (!m_held->file.isValid())
        throw Error(QStringLiteral("Cannot update '%1': creating its lock file '%2' failed: %3")
                        .arg(file, lockFile, systemReason(GetLastError())));
    if (GetFileType(m_held->file.value) != FILE_TYPE_DISK)
        throw Error(QStringLiteral("Cannot update '%1': its lock file '%2' is no regular file")
                        .arg(file, lockFile));
    waitFor(file, lockFile, waitMs, [&] {
        OVERLAPPED at{};
        if (LockFileEx(m_held->file.value, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       1, 0, &at))
            return Try{true, 0};
        const DWORD error = GetLastError();
        return Try{false, error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? 0ul : error};
    });
}

// Closing the handle releases its lock.
UpdateLock::~UpdateLock() = default;

namespace {

// Asking for the access is the system's own check of it: the handle is closed unused.
bool mayOpen(const QString& path, DWORD access, DWORD flags) {
    const Handle probe(CreateFileW(widePath(path).c_str(), access,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, flags, nullptr));
    return probe.isValid();
}

} // namespace

bool mayWriteFile(const QString& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY) &&
           mayOpen(path, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
}

bool mayCreateFilesIn(const QString& folder) {
    return mayOpen(folder, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

void replaceFile(const QString& target, const std::string& data) {
    AtomicWrite(target).run(data);
}

} // namespace os
