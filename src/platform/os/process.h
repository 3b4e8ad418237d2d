// Services of the process itself: the memory allocator, the local time of the system's zone,
// libraries already loaded, and a deadline that ends the process.
#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>

namespace os {

// One user-interface thread needs one allocator arena, and a fixed threshold for mapping large
// blocks keeps freed images going back to the system instead of raising the threshold with
// every one freed. Call once, first thing; where the allocator has no such settings, nothing.
void tuneAllocatorForOneThread();

// Gives memory freed inside the allocator back to the system, where it keeps any.
void returnFreedMemory();

// The folder of the user's own settings: ~/.config on POSIX, %APPDATA% on Windows.
QString userSettingsFolder();

// Bytes the allocator has handed out and not had back, for measuring what a piece of work
// leaves allocated.
long long heapBytesInUse();

// Reads the system's time zone again (a zone changed while the program runs).
void rereadTimeZone();

// The local time of `seconds` in the zone last read; false when the system cannot give it.
bool localTime(std::time_t seconds, std::tm& local);

// A function of a library that the process has already loaded (by its file name, e.g. the
// driver manager that Qt's driver loaded), or null when that library is not loaded or has no
// such function. The library is not loaded by this, and stays loaded only as long as its user
// keeps it.
void* loadedLibraryFunction(const char* library, const char* function);

// Bytes a process may expect to have for itself in the processor's largest cache; 0 when the
// system does not say.
long largestCacheBytes();

// Ends the process with exit code 1 after `seconds`, having written `lastWords` to standard
// output, unless the object is gone by then: a call that may never come back (a driver's) is
// cut short. One at a time.
class Deadline {
public:
    Deadline(int seconds, QByteArray lastWords);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

} // namespace os
