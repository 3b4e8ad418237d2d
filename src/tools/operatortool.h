// What the operator programs share: the options every one of them answers (--help, --version)
// and the password key file they create.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace tools {

// The application object of an operator program (Qt's database drivers need one), with the
// options every operator program answers.
class OperatorProgram {
public:
    OperatorProgram(int& argc, char** argv, const char* name, const char* usage);

    // The arguments after the program's name.
    const QStringList& arguments() const { return m_arguments; }

    // "--help" alone prints the usage on standard output and "--version" alone the program's
    // name and version; both mean the program ends at once with the exit code returned (0).
    std::optional<int> answerStandardOption() const;

    // The usage on standard error, for a call the program does not understand; returns its exit
    // code.
    int usageError() const;

private:
    QCoreApplication m_application;
    QStringList m_arguments;
    const char* m_name;
    const char* m_usage;
};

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
