// The standard options of the operator programs and the making of a new password key file.
#include "operatortool.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/password.h"

#include "platform/os/console.h"
#include "platform/os/secrets.h"

#include <cstdio>

namespace tools {

namespace {

constexpr unsigned char kFirstKeyCharacter = '!';
constexpr int kKeyAlphabetSize = '~' - '!' + 1;
// Bytes from here up would make the first characters of the alphabet more likely than the rest.
constexpr int kUnbiasedLimit = 256 / kKeyAlphabetSize * kKeyAlphabetSize;

[[noreturn]] void failKeyFile(const QString& path, const os::NewFileError& e) {
    QString advice;
    if (e.cause == os::NewFileError::Cause::Exists)
        advice = QStringLiteral(" (an existing key is never replaced: the passwords stored under "
                                "it could no longer be read)");
    else if (e.cause == os::NewFileError::Cause::NoFolder)
        advice = QStringLiteral(" (make its folder first)");
    throw rtl::FileError(QStringLiteral("cannot %1 the key file %2: %3%4")
                             .arg(QString::fromLatin1(e.step), path, e.reason, advice));
}

} // namespace

OperatorProgram::OperatorProgram(int& argc, char** argv, const char* name, const char* usage)
    : m_application(argc, argv), m_arguments(QCoreApplication::arguments().mid(1)), m_name(name),
      m_usage(usage) {
    os::writeStandardStreamsAsBytes();
}

std::optional<int> OperatorProgram::answerStandardOption() const {
    if (m_arguments == QStringList{QStringLiteral("--help")}) {
        std::fputs(m_usage, stdout);
        return 0;
    }
    if (m_arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("%s (Verdane) %s\n", m_name, VERDANE_VERSION);
        return 0;
    }
    return std::nullopt;
}

int OperatorProgram::usageError() const {
    std::fputs(m_usage, stderr);
    return 2;
}

QByteArray keyCharacters(QByteArrayView randomBytes) {
    QByteArray characters;
    for (const char byte : randomBytes) {
        const int value = static_cast<unsigned char>(byte);
        if (value < kUnbiasedLimit)
            characters.append(char(kFirstKeyCharacter + value % kKeyAlphabetSize));
    }
    return characters;
}

QByteArray newPasswordKey() {
    QByteArray key;
    // Fewer than a third of the bytes are skipped, so this ends after one or two draws.
    while (key.size() < kPasswordKeyLength)
        key += keyCharacters(rtl::randomBytes(kPasswordKeyLength));
    key.truncate(kPasswordKeyLength);
    return key;
}

void writeNewPasswordKey(const QString& path) {
    QByteArray key = newPasswordKey();
    try {
        os::writeOwnerOnlyFile(path, key);
    } catch (const os::NewFileError& e) {
        key.fill('\0');
        failKeyFile(path, e);
    }
    key.fill('\0');
}

} // namespace tools
