// The process's services with glibc and POSIX: mallopt and malloc_trim, tzset and localtime_r,
// dlopen without loading, sysconf, and SIGALRM for the deadline.
#include "process.h"

#include <QDir>

#include <dlfcn.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

namespace os {

void tuneAllocatorForOneThread() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

void returnFreedMemory() {
    malloc_trim(0);
}

QString userSettingsFolder() {
    return QDir::home().filePath(QStringLiteral(".config"));
}

long long heapBytesInUse() {
    return (long long)mallinfo2().uordblks;
}

void rereadTimeZone() {
    tzset();
}

bool localTime(std::time_t seconds, std::tm& local) {
    return localtime_r(&seconds, &local) != nullptr;
}

void* loadedLibraryFunction(const char* library, const char* function) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* symbol = dlsym(handle, function);
    // Only the reference taken here goes: the library stays loaded by whoever loaded it.
    dlclose(handle);
    return symbol;
}

long largestCacheBytes() {
    const long bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return bytes > 0 ? bytes : 0;
}

namespace {

QByteArray g_lastWords;

extern "C" void deadlinePassed(int) {
    [[maybe_unused]] const ssize_t written =
        ::write(STDOUT_FILENO, g_lastWords.constData(), std::size_t(g_lastWords.size()));
    _exit(1);
}

} // namespace

Deadline::Deadline(int seconds, QByteArray lastWords) {
    g_lastWords = std::move(lastWords);
    struct sigaction action {};
    action.sa_handler = deadlinePassed;
    sigaction(SIGALRM, &action, nullptr);
    ::alarm(unsigned(seconds));
}

Deadline::~Deadline() {
    ::alarm(0);
}

} // namespace os
