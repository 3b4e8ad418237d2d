// Claims, on Windows: the write-back keeps the file's access control list and every byte it does
// not change (CR LF stays CR LF), refuses a file marked read-only and leaves it as it was, and
// removes the temporary files of a killed write-back but not one that a write-back at work holds.
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

using rtl::IniFile;

namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// The file's access control list in its text form.
QString accessList(const QString& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    QString sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        sddl = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

bool setAccessList(const QString& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    const bool ok =
        SetFileSecurityW(native(path).c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    LocalFree(descriptor);
    return ok;
}

void writeKey(const QString& path, const QString& value) {
    IniFile ini(path);
    ini.load();
    ini.writeString(QStringLiteral("Startup"), QStringLiteral("Milliseconds"), value);
    ini.save();
}

class IniFileWindows : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("VerdaneDB.ini")) const {
        return m_dir.filePath(name);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(IniFileWindows, SaveKeepsTheAccessListAndTheLineEnds) {
    writeFile(path(), "; kept\r\n[Startup]\r\nMilliseconds=1\r\n");
    // Protected, so that only what is set here applies: Everyone, and the Users reading.
    ASSERT_TRUE(setAccessList(path(), L"D:P(A;;FA;;;WD)(A;;FR;;;BU)"));
    const QString before = accessList(path());
    ASSERT_FALSE(before.isEmpty());
    writeKey(path(), QStringLiteral("2"));
    EXPECT_EQ(readFile(path()), "; kept\r\n[Startup]\r\nMilliseconds=2\r\n");
    EXPECT_EQ(accessList(path()), before);
}

TEST_F(IniFileWindows, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    writeFile(path(), "[Startup]\r\nMilliseconds=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(native(path()).c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        writeKey(path(), QStringLiteral("2"));
        ADD_FAILURE() << "wrote a read-only file";
    } catch (const rtl::FileError& e) {
        EXPECT_TRUE(e.message().contains(path())) << e.what();
    }
    SetFileAttributesW(native(path()).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readFile(path()), "[Startup]\r\nMilliseconds=1\r\n");
}

TEST_F(IniFileWindows, LeftoversGoButOneAtWorkStays) {
    writeFile(path(), "[Startup]\r\nMilliseconds=1\r\n");
    const QString left = path(QStringLiteral(".VerdaneDB.ini.0123456789abcdef.tmp"));
    const QString atWork = path(QStringLiteral(".VerdaneDB.ini.fedcba9876543210.tmp"));
    writeFile(left, "left by a power cut");
    writeFile(atWork, "another write-back at work");
    // Held as a write-back holds its temporary file: without delete sharing.
    const HANDLE held = CreateFileW(native(atWork).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    writeKey(path(), QStringLiteral("2"));
    CloseHandle(held);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(atWork));
    EXPECT_EQ(readFile(path()), "[Startup]\r\nMilliseconds=2\r\n");
}
