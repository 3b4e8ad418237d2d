// The notification datagram and the watchdog settings of the environment.
#include "servicenotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace rtl {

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

} // namespace rtl
