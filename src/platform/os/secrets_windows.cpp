// Secrets on Windows: no crash goes to error reporting (which would write a dump of the memory),
// and who may read a file is what its access control list says: the mode bits the C runtime
// reports (0666 for every file) mean nothing there.
#include "secrets.h"

#include "win32.h"

#include <QFileInfo>

#include <aclapi.h>
#include <io.h>
#include <sddl.h>

#include <vector>

namespace os {

namespace {

LONG WINAPI endAtOnce(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void disableCoreDumps() {
    // No box that waits for a click on an unattended wall, and no report of this program.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Error reporting's own exclusion (for this user) too, found at run time: the header of the
    // cross compiler cannot be used on its own.
    using Exclude = HRESULT(WINAPI*)(PCWSTR, BOOL);
    wchar_t program[MAX_PATH] = {};
    if (const HMODULE wer = LoadLibraryW(L"wer.dll");
        wer && GetModuleFileNameW(nullptr, program, MAX_PATH) > 0)
        if (const auto exclude = reinterpret_cast<Exclude>(
                reinterpret_cast<void*>(GetProcAddress(wer, "WerAddExcludedApplication"))))
            exclude(program, FALSE);
    // A crash ends the process here, before error reporting is asked to take it.
    SetUnhandledExceptionFilter(endAtOnce);
}

namespace {

// The accounts besides the owner, the system and the administrators (who can take any file)
// that the access control list lets have `access` of the file. Nothing in `known` when the list
// cannot be read.
struct Readers {
    bool known = false;
    QStringList accounts;
};

bool isSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return IsWellKnownSid(sid, type) != 0;
}

QString accountName(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use))
        return domainLength > 0 && !isSid(sid, WinWorldSid)
                   ? QString::fromWCharArray(domain) + u'\\' + QString::fromWCharArray(name)
                   : QString::fromWCharArray(name);
    wchar_t* text = nullptr;
    QString shown = QStringLiteral("an unknown account");
    if (ConvertSidToStringSidW(sid, &text)) {
        shown = QString::fromWCharArray(text);
        LocalFree(text);
    }
    return shown;
}

Readers othersWith(HANDLE file, ACCESS_MASK access) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Readers readers;
    if (GetSecurityInfo(file, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return readers;
    readers.known = true;
    if (!dacl) {
        readers.accounts << QStringLiteral("everyone (it has no access control list)");
    } else {
        // The generic rights an entry may carry stand for the specific ones asked about.
        GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                FILE_ALL_ACCESS};
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void* entry = nullptr;
            if (!GetAce(dacl, i, &entry))
                continue;
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
                continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            ACCESS_MASK mask = allowed->Mask;
            MapGenericMask(&mask, &mapping);
            PSID sid = const_cast<DWORD*>(&allowed->SidStart);
            if ((mask & access) == 0 || (owner && EqualSid(sid, owner)) ||
                isSid(sid, WinLocalSystemSid) || isSid(sid, WinBuiltinAdministratorsSid))
                continue;
            const QString name = accountName(sid);
            if (!readers.accounts.contains(name))
                readers.accounts << name;
        }
    }
    LocalFree(descriptor);
    return readers;
}

// The SID of the user the process runs as, in its text form ("S-1-5-21-...").
QString currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const Handle held(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    wchar_t* text = nullptr;
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    const QString sid = QString::fromWCharArray(text);
    LocalFree(text);
    return sid;
}

[[noreturn]] void fail(const char* step, DWORD error) {
    const auto cause = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                           ? NewFileError::Cause::Exists
                       : error == ERROR_PATH_NOT_FOUND ? NewFileError::Cause::NoFolder
                                                       : NewFileError::Cause::Other;
    throw NewFileError(cause, step, systemReason(error));
}

} // namespace

std::optional<QString> readableByOthersWarning(int fd, const QString& path) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const Readers readers = othersWith(file, FILE_READ_DATA);
    if (!readers.known || readers.accounts.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 can be read by %2, as its access control list allows")
        .arg(path, readers.accounts.join(QStringLiteral(", ")));
}

SecretFileAccess secretFileAccess(const QString& path) {
    const Handle file(CreateFileW(widePath(path).c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isValid())
        return {false, false, {}, systemReason(GetLastError()), {}};
    const Readers readers = othersWith(file.value, FILE_READ_DATA | FILE_WRITE_DATA);
    if (!readers.known)
        return {false, false, {}, QStringLiteral("its access control list cannot be read"), {}};
    const QString others = readers.accounts.join(QStringLiteral(", "));
    return {true, !readers.accounts.isEmpty(), others,
            readers.accounts.isEmpty() ? QStringLiteral("its owner alone")
                                       : QStringLiteral("access control list"),
            QStringLiteral("icacls \"%1\" /inheritance:r /grant:r \"%USERNAME%\":F")
                .arg(QDir::toNativeSeparators(path))};
}

void writeOwnerOnlyFile(const QString& path, QByteArrayView data) {
    // Full access for the user alone, protected from what the folder would pass on.
    const QString sddl = QStringLiteral("D:P(A;;FA;;;%1)").arg(currentUserSid());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<const wchar_t*>(sddl.utf16()), SDDL_REVISION_1, &descriptor, nullptr))
        fail("create", GetLastError());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring name = widePath(path);
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD createError = GetLastError();
    LocalFree(descriptor);
    if (!file.isValid())
        fail("create", createError);
    DWORD written = 0;
    const char* step = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!WriteFile(file.value, data.data(), DWORD(data.size()), &written, nullptr) ||
        written != DWORD(data.size())) {
        step = "write";
        error = written != DWORD(data.size()) && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                                 : GetLastError();
    } else if (!FlushFileBuffers(file.value)) {
        step = "flush";
        error = GetLastError();
    }
    if (!CloseHandle(file.release()) && !step) {
        step = "close";
        error = GetLastError();
    }
    if (step) {
        // A key file left half written must not be taken for a key.
        DeleteFileW(name.c_str());
        fail(step, error);
    }
}

bool openRegularFile(QFile& file, QString& reason) {
    // Windows keeps pipes and devices out of the file system's folders: what is there and no
    // folder is a file.
    if (QFileInfo(file.fileName()).isDir()) {
        reason = QStringLiteral("it is a folder, not a file");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace os
