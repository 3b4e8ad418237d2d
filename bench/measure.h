// What the benchmarks read from the process and the machine: CPU time, resident memory, heap in
// use, a monotonic real-time clock, and simple statistics over repeated samples.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <cstddef>
#include <vector>

// CPU time of this process (all threads, user and system), in seconds, at nanosecond
// resolution: getrusage() counts in scheduler ticks, too coarse for a few milliseconds a minute.
double cpuSeconds();
// Seconds on a monotonic clock, for real (wall) time.
double realSeconds();
// Resident memory (VmRSS) in kilobytes, or -1 when /proc cannot be read.
long residentKb();
// Resident kilobytes of the [heap] mapping of process `pid` (0: this one): what malloc holds of
// the system outside its own mappings for large blocks, in use or not; 0 without one, -1 when
// /proc cannot be read.
long heapResidentKb(long pid = 0);
// Bytes handed out by malloc and not yet freed: a leak shows here long before it moves the
// resident figure, which grows in whole pages and rarely shrinks.
std::size_t heapInUse();

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};
// Minimum, median and maximum; an empty list gives zeros.
Spread spreadOf(std::vector<double> samples);

// The environment of the real program on the X server, on the demo folder `folder`: its SQLite
// database and password key, full screen.
QProcessEnvironment demoEnvironment(const QString& folder);
// The "Finished=" line of the INI file in `folder`, which every complete start writes anew;
// empty when there is none.
QByteArray finishedLine(const QString& folder);

// Chooses the offscreen Qt platform unless the caller asked for another; call before the
// QGuiApplication is made.
void preferOffscreenPlatform();
