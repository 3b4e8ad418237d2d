// Reading a file whole and replacing it whole, so that a crash or power cut leaves either the old
// file or the new one, and the lock that keeps two programs from updating one file at once.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace os {

// The bytes of `path`; nothing when there is no such file. A path that is no regular file (a
// folder, a FIFO, a device) is refused before it is read, so a reader never waits on it; that and
// every failure to read throw Error naming the path and the reason.
std::optional<std::string> readRegularFile(const QString& path);

// Throws the error readRegularFile() would for a path that is there but no regular file, without
// opening it; nothing for a regular file or none.
void refuseUnlessRegular(const QString& path);

// The file a write to `path` is meant for: where a symbolic link points (through a chain, or
// where a dangling link points), else `path` itself. Replacing the link would cut it off.
QString replacedFile(const QString& path);

// Holds the update lock of one file, from its load to its replacement, for the whole life of
// the object. Every program that updates the file takes it, so no two read-change-write rounds
// overlap and none writes back a copy that misses another's change. The lock is a file beside
// it, "." + its name + ".lock", which stays there (removing it would let a program that waits
// lock a file nobody else sees). A lock held by another program is waited for up to `waitMs`;
// then, or when the lock file cannot be made, Error names the file and why.
class UpdateLock {
public:
    UpdateLock(const QString& file, int waitMs);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    static QString lockFileOf(const QString& file);

private:
    struct Held;
    std::unique_ptr<Held> m_held;

    // One try at the lock without waiting: taken, held by another (error 0), or failed with the
    // system's error code.
    struct Try {
        bool taken;
        unsigned long error;
    };
    // Neither system's lock call waits with a bound: tried again at short intervals until
    // `waitMs` has passed.
    static void waitFor(const QString& file, const QString& lockFile, int waitMs,
                        const std::function<Try()>& tryOnce);
};

// Replaces `target` by `data`: a temporary file in the same folder
// ("." + its name + "." + 16 hex digits + ".tmp"), flushed to disk, given the old file's
// permissions (mode bits, or the access control list), renamed over the old file, and the folder
// flushed. An existing target must be a regular file its caller may write. On failure the
// temporary file is removed, the old file is untouched, and Error names the target, the step and
// the system's reason. Temporary files of this target left by a replacement that was killed are
// removed first; those of a replacement at work are not.
void replaceFile(const QString& target, const std::string& data);

// A fresh random name of a temporary file of `fileName` in `folder`.
QString newTemporaryName(const QString& folder, const QString& fileName);

// Whether this process may write the existing file `path`, and create files in `folder`, as
// the system decides for its user (permission bits, or the access control list); nothing is
// written to find out.
bool mayWriteFile(const QString& path);
bool mayCreateFilesIn(const QString& folder);

// True when `name` is a temporary file of a replacement of the file `fileName`.
bool isTemporaryOf(const QString& name, const QString& fileName);

} // namespace os
