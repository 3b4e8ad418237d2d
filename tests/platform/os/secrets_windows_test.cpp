// Claims, on Windows: a key file made for its owner is readable by nobody else as far as its
// access control list goes, and is never made over an existing file; a file whose list lets
// Everyone read it is named with that account. Mode bits play no part.
#include "platform/os/secrets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <aclapi.h>
#include <windows.h>

namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Adds an entry letting Everyone read the file, as a careless copy or share would.
bool letEveryoneRead(const QString& path) {
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &old, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_READ;
    access.grfAccessMode = GRANT_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
    PACL updated = nullptr;
    const bool ok = SetEntriesInAclW(1, &access, old, &updated) == ERROR_SUCCESS &&
                    SetNamedSecurityInfoW(const_cast<wchar_t*>(native(path).c_str()),
                                          SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, updated, nullptr) == ERROR_SUCCESS;
    LocalFree(updated);
    LocalFree(descriptor);
    return ok;
}

std::optional<QString> warningFor(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return os::readableByOthersWarning(file.handle(), path);
}

} // namespace

TEST(OwnerOnlyFile, IsReadableByItsOwnerAloneUntilItsListSaysOtherwise) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("password.key"));
    os::writeOwnerOnlyFile(path, "0123456789abcdef0123456789abcdef");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "0123456789abcdef0123456789abcdef");
    written.close();
    EXPECT_EQ(warningFor(path), std::nullopt) << "a false warning";
    EXPECT_FALSE(os::secretFileAccess(path).byOthers);

    ASSERT_TRUE(letEveryoneRead(path));
    const std::optional<QString> warning = warningFor(path);
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->contains(path)) << warning->toStdString();
    EXPECT_TRUE(warning->contains(QStringLiteral("Everyone"))) << warning->toStdString();
    const os::SecretFileAccess access = os::secretFileAccess(path);
    EXPECT_TRUE(access.known);
    EXPECT_TRUE(access.byOthers);
    EXPECT_TRUE(access.others.contains(QStringLiteral("Everyone"))) << access.others.toStdString();
}

TEST(OwnerOnlyFile, NeverReplacesAFileAndNeedsItsFolder) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("password.key"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    const struct {
        QString path;
        os::NewFileError::Cause cause;
    } cases[] = {
        {path, os::NewFileError::Cause::Exists},
        {folder.filePath(QStringLiteral("missing/password.key")),
         os::NewFileError::Cause::NoFolder},
    };
    for (const auto& c : cases) {
        try {
            os::writeOwnerOnlyFile(c.path, "new");
            ADD_FAILURE() << "made " << c.path.toStdString();
        } catch (const os::NewFileError& e) {
            EXPECT_EQ(e.cause, c.cause) << e.what();
        }
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}
