// The process's services on Windows: the C runtime's heap and zone, modules already loaded, the
// processor's caches, and a timer-queue timer for the deadline.
#include "process.h"

#include "win32.h"

#include <malloc.h>

#include <cstdio>
#include <vector>

namespace os {

// The runtime's heap has no arenas or thresholds to set.
void tuneAllocatorForOneThread() {}

void returnFreedMemory() {
    _heapmin();
}

QString userSettingsFolder() {
    const QString roaming = qEnvironmentVariable("APPDATA");
    return roaming.isEmpty() ? QDir::home().filePath(QStringLiteral("AppData/Roaming"))
                             : QDir::fromNativeSeparators(roaming);
}

long long heapBytesInUse() {
    long long bytes = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            bytes += (long long)entry._size;
    return bytes;
}

// The C runtime reads TZ when it has the form "EST5EDT", else the zone Windows is set to.
void rereadTimeZone() {
    _tzset();
}

bool localTime(std::time_t seconds, std::tm& local) {
    return localtime_s(&local, &seconds) == 0;
}

void* loadedLibraryFunction(const char* library, const char* function) {
    const HMODULE module = GetModuleHandleA(library);
    return module ? reinterpret_cast<void*>(GetProcAddress(module, function)) : nullptr;
}

long largestCacheBytes() {
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (entries.empty() || !GetLogicalProcessorInformation(entries.data(), &bytes))
        return 0;
    long largest = 0;
    int deepest = 0;
    for (const auto& entry : entries)
        if (entry.Relationship == RelationCache && entry.Cache.Level > deepest) {
            deepest = entry.Cache.Level;
            largest = long(entry.Cache.Size);
        }
    return largest;
}

namespace {

QByteArray g_lastWords;
HANDLE g_timer = nullptr;

void CALLBACK deadlinePassed(void*, BOOLEAN) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), g_lastWords.constData(), DWORD(g_lastWords.size()),
              &written, nullptr);
    // What the main thread has buffered goes with it: the lines of the steps before.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 1);
}

} // namespace

Deadline::Deadline(int seconds, QByteArray lastWords) {
    g_lastWords = std::move(lastWords);
    CreateTimerQueueTimer(&g_timer, nullptr, deadlinePassed, nullptr, DWORD(seconds) * 1000, 0,
                          WT_EXECUTEONLYONCE);
}

Deadline::~Deadline() {
    // Waits for a callback that already runs, which ends the process anyway.
    if (g_timer)
        DeleteTimerQueueTimer(nullptr, std::exchange(g_timer, nullptr), INVALID_HANDLE_VALUE);
}

} // namespace os
