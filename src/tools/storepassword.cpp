// verdane-store-password: stores a site's database password in VerdaneDB.ini, encrypted under
// the configured password key with a fresh random vector, in the format the dashboard reads.
// The password comes from standard input (not echoed on a terminal), never from the arguments.
#include "app/siteconfig.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/password.h"
#include "platform/rtl/secrets.h"

#include <QCoreApplication>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void usage() {
    std::fputs("usage: verdane-store-password SITE-CODE [INI-FILE]\n"
               "Reads the password from standard input and stores it, encrypted, under\n"
               "[Databases] SITE-CODE in INI-FILE (default: VerdaneDB.ini in the current\n"
               "folder). The key comes from VERDANE_PASSWORD_KEY_FILE, then\n"
               "$CREDENTIALS_DIRECTORY/verdane-password-key, then\n"
               "~/.config/verdane/password.key.\n",
               stderr);
}

// One line from standard input; on a terminal the typed characters are not echoed.
QString readPassword() {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::fputs("Password: ", stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(char(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    QString password = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

} // namespace

int main(int argc, char** argv) {
    rtl::disableCoreDumps(); // the process will hold the password typed in and the key
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 1 || args.size() > 2 || args[0].startsWith(QLatin1Char('-'))) {
        usage();
        return 2;
    }
    const QString site = args[0];
    const QString path = args.size() == 2 ? args[1] : QString::fromLatin1(kConfigFileName);
    try {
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
    } catch (const rtl::Error& e) {
        std::fprintf(stderr, "verdane-store-password: %s\n", e.what());
        return 1;
    }
}
