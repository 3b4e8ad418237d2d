// Claims, on Windows: a key file made for its owner is readable by nobody else as far as its
// access control list goes, and is never made over an existing file; a file whose list lets
// Everyone read it is named with that account. Mode bits play no part.
#include "platform/os/secrets.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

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

    ASSERT_TRUE(letOthersRead(path));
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
