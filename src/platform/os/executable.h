// The file a program runs from, and whether the file at its path is still that one: a package
// upgrade puts a new file there (a rename over the old one) while the running program goes on
// with the old, deleted one.
#pragma once

#include <QString>

#include <cstdint>

namespace os {

class ExecutableFile {
public:
    enum class State {
        Same,     // the path still holds the file that runs
        Replaced, // another file is at the path
        Removed,  // nothing is at the path
    };

    // The running program's own file, as the kernel has it (/proc/self/exe): the path it was
    // started from, and the file itself, which stays known even once it is replaced.
    static ExecutableFile running();
    // The file at `path` as it is now (tests watch files of their own).
    explicit ExecutableFile(QString path);

    const QString& path() const { return m_path; }
    // Looks at the path again; a path that cannot be looked at for another reason than its
    // absence (a folder without access) counts as the same file, since nothing says it changed.
    State state() const;

private:
    ExecutableFile(QString path, std::uint64_t device, std::uint64_t inode);

    QString m_path;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

} // namespace os
