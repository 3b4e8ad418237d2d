// verdane-store-password: stores a site's database password in VerdaneDB.ini, encrypted under
// the configured password key with a fresh random vector, in the format the dashboard reads; and
// makes a new password key file.
// The password comes from standard input (not echoed on a terminal), never from the arguments.
#include "operatortool.h"

#include "app/siteconfig.h"

#include "platform/os/console.h"
#include "platform/os/secrets.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/password.h"

#include <cstdio>
#include <string>

namespace {

constexpr auto kProgram = "verdane-store-password";
constexpr auto kUsage =
    "usage: verdane-store-password SITE-CODE [INI-FILE]\n"
    "       verdane-store-password --new-key KEY-FILE\n"
    "       verdane-store-password --help | --version\n"
    "Reads the password from standard input and stores it, encrypted, under\n"
    "[Databases] SITE-CODE in INI-FILE (default: VerdaneDB.ini in the current\n"
    "folder). The key comes from VERDANE_PASSWORD_KEY_FILE, then\n"
    "$CREDENTIALS_DIRECTORY/verdane-password-key, then\n"
    "~/.config/verdane/password.key.\n"
    "--new-key writes a fresh random 32-character key to KEY-FILE, created with\n"
    "mode 0600; an existing file is never replaced.\n";

std::string readLine() {
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(char(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// One line from standard input; on a terminal the typed characters are not echoed.
QString readPassword() {
    std::string line;
    if (os::inputIsTerminal()) {
        // Echo goes off before the prompt appears, so nothing typed after it is shown.
        const os::EchoOff silent;
        std::fputs("Password: ", stderr);
        line = readLine();
        std::fputs("\n", stderr);
    } else {
        line = readLine();
    }
    QString password = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

int storePassword(const QString& site, const QString& path) {
    const QByteArray key = loadPasswordKey();
    QString password = readPassword();
    if (password.isEmpty()) {
        std::fputs("verdane-store-password: no password given on standard input; nothing "
                   "stored\n",
                   stderr);
        return 1;
    }
    const QString stored = rtl::encryptPassword(password, key, rtl::randomBytes(16));
    password.fill(QChar(0));
    rtl::IniFile ini(path);
    ini.load();
    ini.writeString(QStringLiteral("Databases"), site, stored);
    ini.save();
    std::fprintf(stderr, "stored the password of %s in %s\n", qUtf8Printable(site),
                 qUtf8Printable(path));
    return 0;
}

int newKey(const QString& path) {
    tools::writeNewPasswordKey(path);
    std::fprintf(stderr,
                 "wrote a new password key to %s (mode 0600); passwords stored under another key "
                 "must be stored again under this one\n",
                 qUtf8Printable(path));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    os::disableCoreDumps(); // the process will hold the password typed in and the key
    const tools::OperatorProgram program(argc, argv, kProgram, kUsage);
    if (const auto code = program.answerStandardOption())
        return *code;
    const QStringList& args = program.arguments();
    const bool makingKey = args.value(0) == QLatin1String("--new-key");
    const bool understood =
        makingKey ? args.size() == 2 && !args[1].startsWith(QLatin1Char('-'))
                  : (args.size() == 1 || args.size() == 2) && !args[0].startsWith(QLatin1Char('-'));
    if (!understood)
        return program.usageError();
    try {
        if (makingKey)
            return newKey(args[1]);
        return storePassword(args[0],
                             args.size() == 2 ? args[1] : QString::fromLatin1(kConfigFileName));
    } catch (const rtl::Error& e) {
        std::fprintf(stderr, "verdane-store-password: %s\n", e.what());
        return 1;
    }
}
