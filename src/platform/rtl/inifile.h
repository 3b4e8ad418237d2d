// An INI file held whole in memory: read once, values got and set by section and key without
// regard to letter case, written back whole so that nothing else in the file is lost: a write-back
// changes only the lines of the keys written (or adds them), every other byte stays as it was.
//
// The format: lines of "[section]", "key=value" (blanks around the key and the value are not part
// of them), comments (";" or "#" first) and blank lines, ended by LF or CR LF. Comments stand on
// lines of their own: "key=1 ; note" is the value "1 ; note".
#pragma once

#include <QString>

#include <memory>

namespace os {
class UpdateLock;
}

namespace rtl {

class IniFile {
public:
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return m_path; }

    // Update takes the file's update lock (a lock file beside it) and holds it until save() or the
    // end of the object, so that the load, the changes and the write-back of one program never
    // interleave with another's and no change is lost; a lock held elsewhere is waited for up to
    // kLockWaitMs, then FileError names the file. ReadOnly takes no lock and writes nothing.
    enum class Access { Update, ReadOnly };
    static constexpr int kLockWaitMs = 5000;

    // Replaces the content with the file's. A missing file reads as empty; a file that exists but
    // cannot be read, or is no regular file (a folder, a FIFO, a device: refused at once, never
    // waited on), throws FileError naming the path and the reason. So does a file
    // with a line that is none of the above (a header without its "]" or without a name, a line
    // without "=", a carriage return inside a line, a NUL) or with a key given twice in one
    // section, naming the line by its number; the content is then empty, and save() throws the
    // same error rather than overwrite the file.
    void load(Access access = Access::Update);

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // A section or key that matches an existing one without regard to case keeps the spelling it
    // has in the file; a new key goes after the last key of its section, a new section at the
    // end. Text that would change the file's structure (a line break, a key holding "=", a
    // section holding "]", an empty name or one with blanks around it) throws Error, so a value
    // can never add lines of its own.
    void writeString(const QString& section, const QString& key, const QString& value);

    // Writes the whole content back so that a crash or power cut leaves either the old file or the
    // new one: a temporary file in the same folder, synced, given the old file's permission bits,
    // renamed over the old file, then the folder synced. On failure the temporary file is removed,
    // the old file is untouched, and FileError names the path and the system's reason.
    // Temporary files of this file left by a write-back that was killed are removed first. The
    // update lock is held for the write (taken for it when load() did not) and released after.
    void save();

private:
    struct Content;

    QString m_path;
    std::unique_ptr<Content> m_content;
    std::unique_ptr<os::UpdateLock> m_lock;
};

} // namespace rtl
