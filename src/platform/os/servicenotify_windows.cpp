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

// No journal reads standard error there: the launcher appends it to a plain log, where a
// priority prefix would only be noise.
bool standardErrorIsJournal() {
    return false;
}

} // namespace os
