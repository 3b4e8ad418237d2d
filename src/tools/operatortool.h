// What the operator programs share: the options every one of them answers (--help, --version)
// and the password key file they create.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tools {

// "--help" alone prints `usage` on standard output and "--version" alone the program's name and
// version; both mean the program ends at once with the exit code returned (0). Otherwise nullopt.
std::optional<int> standardOption(const QStringList& arguments, const char* program,
                                  const char* usage);

// `usage` on standard error, for a call the program does not understand; returns its exit code.
int usageError(const char* usage);

inline constexpr int kPasswordKeyLength = 32;

// The characters of a password key drawn from `randomBytes`, in order: every byte either gives
// one of the 94 visible ASCII characters ('!' to '~') or, when it lies above the largest multiple
// of 94, is skipped, so that each character is equally likely.
QByteArray keyCharacters(QByteArrayView randomBytes);

// A fresh key of kPasswordKeyLength characters from the system's strong random source.
QByteArray newPasswordKey();

// Creates `path` with mode 0600 and writes a fresh key into it. An existing file (or link) there
// is never replaced; the folder is not created. Throws rtl::FileError naming the path.
void writeNewPasswordKey(const QString& path);

} // namespace tools
