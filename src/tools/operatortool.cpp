// The standard options of the operator programs and the making of a new password key file.
#include "operatortool.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/password.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

constexpr unsigned char kFirstKeyCharacter = '!';
constexpr int kKeyAlphabetSize = '~' - '!' + 1;
// Bytes from here up would make the first characters of the alphabet more likely than the rest.
constexpr int kUnbiasedLimit = 256 / kKeyAlphabetSize * kKeyAlphabetSize;

// Removes the file it was given unless released: a key file left half written must not be
// taken for a key.
struct RemoveUnlessKept {
    QByteArray path;
    bool keep = false;
    ~RemoveUnlessKept() {
        if (!keep)
            ::unlink(path.constData());
    }
};

[[noreturn]] void failKeyFile(const QString& path, const char* step, int error) {
    QString advice;
    if (error == EEXIST)
        advice = QStringLiteral(" (an existing key is never replaced: the passwords stored under "
                                "it could no longer be read)");
    else if (error == ENOENT)
        advice = QStringLiteral(" (make its folder first)");
    throw rtl::FileError(QStringLiteral("cannot %1 the key file %2: %3%4")
                             .arg(QString::fromLatin1(step), path,
                                  QString::fromLocal8Bit(std::strerror(error)), advice));
}

} // namespace

OperatorProgram::OperatorProgram(int& argc, char** argv, const char* name, const char* usage)
    : m_application(argc, argv), m_arguments(QCoreApplication::arguments().mid(1)), m_name(name),
      m_usage(usage) {}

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
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        failKeyFile(path, "create", errno);
    RemoveUnlessKept created{name};
    QByteArray key = newPasswordKey();
    // The umask may have taken bits away; the mode must be exactly owner read and write.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const char* step = "set the mode of";
    int error = errno;
    if (ok) {
        step = "write";
        const ssize_t written = ::write(fd, key.constData(), std::size_t(key.size()));
        ok = written == key.size();
        // A short write of a few bytes to a regular file means the disk is full.
        error = written < 0 ? errno : ENOSPC;
    }
    if (ok) {
        step = "flush";
        ok = ::fsync(fd) == 0;
        error = errno;
    }
    key.fill('\0');
    if (::close(fd) != 0 && ok)
        failKeyFile(path, "close", errno);
    if (!ok)
        failKeyFile(path, step, error);
    created.keep = true;
}

} // namespace tools
