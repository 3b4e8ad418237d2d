// Windows has no notification socket: the task that supervises the wall watches the process
// itself, so there is nobody to tell.
#include "servicenotify.h"

namespace os {

bool serviceNotify(const QByteArray&) {
    return false;
}

std::uint64_t serviceWatchdogMs() {
    return 0;
}

} // namespace os
