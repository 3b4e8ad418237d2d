// The notification datagram and the watchdog settings of the environment.
#include "servicenotify.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {
bool parseUnsigned(const char* text, unsigned long long& value) {
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *end == '\0';
}
} // namespace

bool serviceNotify(const QByteArray& message) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(path);
    // A path in the file system, or "@name" in the abstract namespace (no trailing zero there).
    if ((path[0] != '/' && path[0] != '@') || length < 2 || length >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path, length);
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    const auto addressLength =
        socklen_t(offsetof(sockaddr_un, sun_path) + length + (path[0] == '/' ? 1 : 0));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent =
        ::sendto(fd, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), addressLength);
    ::close(fd);
    return sent == ssize_t(message.size());
}

std::uint64_t serviceWatchdogMs() {
    unsigned long long usec = 0;
    if (!parseUnsigned(std::getenv("WATCHDOG_USEC"), usec) || usec == 0)
        return 0;
    // The variables are inherited by children; only the process they were set for answers.
    if (const char* pid = std::getenv("WATCHDOG_PID")) {
        unsigned long long value = 0;
        if (!parseUnsigned(pid, value) || value != (unsigned long long)(::getpid()))
            return 0;
    }
    return usec < 1000 ? 1 : usec / 1000;
}

bool standardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    std::uintmax_t device = 0, inode = 0;
    char rest = 0;
    if (!stream || std::sscanf(stream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2)
        return false;
    // The variable is inherited by everything the service starts, and a redirection replaces
    // the stream: only the stream it names is the journal.
    struct stat status {};
    return ::fstat(STDERR_FILENO, &status) == 0 && std::uintmax_t(status.st_dev) == device &&
           std::uintmax_t(status.st_ino) == inode;
}

} // namespace os
