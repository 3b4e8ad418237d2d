// The INI file held as its lines, exactly as read, with each line's role (section header, key,
// or anything else) beside it; and its crash-safe write-back with POSIX calls.
#include "inifile.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rtl {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == text.npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Line {
    enum class Kind { Other, Section, Key };
    std::string text;   // without its line ending
    std::string ending; // "\n" or "\r\n"; empty for a last line that has none
    Kind kind = Kind::Other;
    QString name;               // of the section or key, as spelled in the file
    std::size_t valueStart = 0; // key lines: where the value begins in `text`
};

// Every byte of the file is in `byteOrderMark` and the lines' text and endings, so writing them
// out again gives the file back unchanged; a write changes the text of one line or adds lines.
struct Document {
    std::string byteOrderMark;
    std::vector<Line> lines;
};

// Why a line cannot be read as a blank line, a comment, a section header or a key; empty when
// it can, and then its kind, name and value are filled in.
QString classify(Line& line) {
    const std::string_view text = trimmed(line.text);
    if (line.text.find('\r') != std::string::npos)
        return QStringLiteral("it holds a carriage return that does not end the line");
    if (line.text.find('\0') != std::string::npos)
        return QStringLiteral("it holds a NUL character");
    if (text.empty() || text.front() == ';' || text.front() == '#') {
        line.kind = Line::Kind::Other;
        return {};
    }
    // Comments stand on lines of their own, so a header is "[", the name and "]", nothing more.
    const auto quoted = [&text] {
        constexpr std::size_t kShown = 40;
        return QString::fromUtf8(text.substr(0, kShown)) +
               (text.size() > kShown ? QStringLiteral("...") : QString());
    };
    if (text.front() == '[') {
        if (text.back() != ']')
            return QStringLiteral("the section header %1 does not end with ']'").arg(quoted());
        const std::string_view name = trimmed(text.substr(1, text.size() - 2));
        if (name.empty())
            return QStringLiteral("the section header %1 has no name").arg(quoted());
        line.kind = Line::Kind::Section;
        line.name = QString::fromUtf8(name);
        return {};
    }
    // The text of a line that is no header may be a value, even a stored password: not shown.
    const std::size_t equals = line.text.find('=');
    if (equals == std::string::npos)
        return QStringLiteral("it is no section header, comment or key=value line");
    const std::string_view key = trimmed(std::string_view(line.text).substr(0, equals));
    if (key.empty())
        return QStringLiteral("it has no key in front of '='");
    line.kind = Line::Kind::Key;
    line.name = QString::fromUtf8(key);
    line.valueStart = line.text.find_first_not_of(kBlanks, equals + 1);
    if (line.valueStart == std::string::npos)
        line.valueStart = line.text.size();
    return {};
}

Line classified(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    classify(line);
    return line;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Nothing for a missing file; any other failure throws.
std::optional<std::string> readWholeFile(const QString& path) {
    const auto failure = [&path](int error) {
        return FileError(QStringLiteral("Cannot read '%1': %2").arg(path, systemReason(error)));
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return std::nullopt;
    if (fd < 0)
        throw failure(errno);
    std::string data;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw failure(error);
        }
        if (n == 0)
            break;
        data.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return data;
}

// A line that is not understood is refused with the whole file rather than kept: kept, the keys
// under a broken "[Databases" would silently count as the section above it, and a mistyped
// setting would silently take its default. So is a key given twice in one section, since
// nothing tells which of the two is meant.
Document parse(std::string_view data, const QString& path) {
    Document document;
    if (data.starts_with(kByteOrderMark)) {
        document.byteOrderMark = kByteOrderMark;
        data.remove_prefix(kByteOrderMark.size());
    }
    QSet<QString> keys;
    QString section;
    for (std::size_t number = 1; !data.empty(); ++number) {
        const std::size_t end = data.find('\n');
        std::string_view text = data.substr(0, end);
        std::string_view ending = end == data.npos ? std::string_view() : data.substr(end, 1);
        data.remove_prefix(text.size() + ending.size());
        if (!ending.empty() && text.ends_with('\r')) {
            text.remove_suffix(1);
            ending = "\r\n";
        }
        Line line;
        line.text = text;
        line.ending = ending;
        QString fault = classify(line);
        if (fault.isEmpty() && line.kind == Line::Kind::Section)
            section = line.name.toCaseFolded();
        if (fault.isEmpty() && line.kind == Line::Kind::Key) {
            const QString id = section + QChar(0) + line.name.toCaseFolded();
            if (keys.contains(id))
                fault = QStringLiteral("the key %1 is given a second time in its section")
                            .arg(line.name);
            keys.insert(id);
        }
        if (!fault.isEmpty())
            throw FileError(QStringLiteral("Cannot read '%1': line %2: %3; the file is left as "
                                           "it is")
                                .arg(path)
                                .arg(number)
                                .arg(fault));
        document.lines.push_back(std::move(line));
    }
    return document;
}

void checkText(const QString& text, QStringView forbidden, const QString& what,
               const QString& path) {
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar(0) || forbidden.contains(c))
            throw Error(QStringLiteral("Cannot write %1 to '%2': it holds a character that an "
                                       "INI file cannot store there")
                            .arg(what, path));
    }
}

// A name that would read back otherwise (blanks around it), or not at all.
void checkName(const QString& name, QStringView badStart, const QString& what,
               const QString& path) {
    if (name.isEmpty() || name.trimmed() != name || badStart.contains(name.front()))
        throw Error(QStringLiteral("Cannot write %1 to '%2': a name must not be empty or begin or "
                                   "end with a blank%3")
                        .arg(what, path,
                             badStart.isEmpty()
                                 ? QString()
                                 : QStringLiteral(", nor begin with one of %1").arg(badStart)));
}

// The write-back's temporary files: "." + the file's name + "." + 16 hex digits + ".tmp".
constexpr int kTemporaryDigits = 16;
const QString kTemporarySuffix = QStringLiteral(".tmp");

QString temporaryPrefix(const QString& fileName) {
    return u'.' + fileName + u'.';
}

bool isTemporaryOf(const QString& entry, const QString& fileName) {
    const QString prefix = temporaryPrefix(fileName);
    if (entry.size() != prefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
        !entry.startsWith(prefix) || !entry.endsWith(kTemporarySuffix))
        return false;
    const QStringView digits = QStringView(entry).sliced(prefix.size(), kTemporaryDigits);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

// A write-back killed before its rename leaves its temporary file behind. Every write-back
// holds a lock on its temporary file from creation to rename, so one that can be locked was left
// by a process that has ended; one still locked is another write-back at work and stays. Only
// regular files are removed, and only the one that was locked (the name may have been replaced
// since). Failures leave the file: the write-back itself does not depend on this.
void removeLeftovers(const QString& folder, const QString& fileName) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int folderFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(QFile::decodeName(entry->d_name), fileName))
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat locked {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
            S_ISREG(locked.st_mode) &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Writes `data` to a new file next to `target` and renames it over `target`.
class AtomicWrite {
public:
    explicit AtomicWrite(const QString& target) : m_target(target) {}
    ~AtomicWrite() {
        if (!m_tempName.isEmpty())
            ::unlink(QFile::encodeName(m_tempName).constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    void run(const std::string& data) {
        const QByteArray target = QFile::encodeName(m_target);
        const QString folder = QFileInfo(m_target).absolutePath();
        const QString fileName = QFileInfo(m_target).fileName();
        struct stat old {};
        const bool exists = ::stat(target.constData(), &old) == 0;
        check(exists || errno == ENOENT, "looking it up");
        if (exists && !S_ISREG(old.st_mode))
            throw FileError(
                QStringLiteral("Cannot save '%1': it is not a regular file").arg(m_target));
        // Renaming needs only the folder to be writable; a file made read-only must still refuse
        // the write, as it would to a process writing it in place.
        check(!exists || ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0,
              "checking that it is writable");

        removeLeftovers(folder, fileName);
        createTemporary(folder, fileName);
        // A new file is created under the umask; an existing file keeps its own permission bits,
        // which may be tighter (a file holding encrypted passwords) or looser than the default.
        check(!exists || ::fchmod(m_fd, old.st_mode & 07777) == 0, "setting the permissions of",
              m_tempName);
        writeAll(data);
        check(::fsync(m_fd) == 0, "flushing", m_tempName);
        // Renamed while still open, so its lock keeps other write-backs from taking it for a
        // leftover until it has its final name.
        check(::rename(QFile::encodeName(m_tempName).constData(), target.constData()) == 0,
              "renaming over it", m_tempName);
        m_tempName.clear();
        const int fd = std::exchange(m_fd, -1);
        check(::close(fd) == 0, "closing", m_target);
        syncFolder(folder);
    }

private:
    // Reads errno first thing, before anything else can change it.
    void check(bool ok, const char* step, const QString& subject = {}) const {
        if (ok)
            return;
        const int error = errno;
        const QString what = subject.isEmpty() ? QString::fromLatin1(step)
                                               : QString::fromLatin1(step) + u' ' + subject;
        throw FileError(QStringLiteral("Cannot save '%1': %2 failed: %3")
                            .arg(m_target, what, systemReason(error)));
    }

    void createTemporary(const QString& folder, const QString& fileName) {
        // O_EXCL with a random name: never reuse or follow a file someone else left there.
        int error = EEXIST;
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            const QString name = folder + u'/' + temporaryPrefix(fileName) +
                                 QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(),
                                                          kTemporaryDigits, 16, QLatin1Char('0')) +
                                 kTemporarySuffix;
            const int fd = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = errno;
                continue;
            }
            // Another write-back may have taken the new file for a leftover between the open and
            // the lock, and removed it: then it has no name left, and another is drawn.
            struct stat st {};
            const bool held = ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0;
            error = held ? EEXIST : errno;
            if (held && st.st_nlink > 0) {
                m_fd = fd;
                m_tempName = name;
                return;
            }
            ::close(fd);
        }
        errno = error;
        check(false, "creating a temporary file in", folder);
    }

    void writeAll(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            check(n >= 0, "writing", m_tempName);
            done += std::size_t(n);
        }
    }

    // The rename is durable only once the folder's entry is on disk. Some file systems cannot sync
    // a folder (EINVAL); the file itself is already synced, so that is no failure.
    void syncFolder(const QString& folder) const {
        const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(fd >= 0, "opening the folder", folder);
        const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(fd);
        errno = error;
        check(synced, "flushing the folder", folder);
    }

    QString m_target;
    QString m_tempName;
    int m_fd = -1;
};

// Replacing a symbolic link would cut it off from the file it points to: write the file instead,
// through every link of a chain, or where a dangling link points.
QString writeTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// The key line of `key` in `section`, if there is one.
std::optional<std::size_t> findKey(const Document& document, const QString& section,
                                   const QString& key) {
    bool inSection = false;
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        const Line& line = document.lines[i];
        if (line.kind == Line::Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Line::Kind::Key && sameName(line.name, key))
            return i;
    }
    return std::nullopt;
}

// The line ending new lines get: the file's own, "\n" in a file that has none yet.
std::string endingOf(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        if (!line.ending.empty())
            return line.ending;
    return "\n";
}

} // namespace

struct IniFile::Content {
    Document document;
    // Why the file could not be read, if it could not: then it is never written.
    QString refusal;
};

IniFile::IniFile(QString path) : m_path(std::move(path)), m_content(std::make_unique<Content>()) {}

IniFile::~IniFile() = default;

void IniFile::load() {
    const std::optional<std::string> data = readWholeFile(m_path);
    try {
        m_content = std::make_unique<Content>(data ? parse(*data, m_path) : Document());
    } catch (const FileError& e) {
        m_content = std::make_unique<Content>(Document(), e.message());
        throw;
    }
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Document& document = m_content->document;
    const std::optional<std::size_t> i = findKey(document, section, key);
    if (!i)
        return defaultValue;
    const Line& line = document.lines[*i];
    const std::string_view value = trimmed(std::string_view(line.text).substr(line.valueStart));
    // A key that is present reads as a string that is not null, even when its value is empty.
    return value.empty() ? QStringLiteral("") : QString::fromUtf8(value);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    checkText(section, u"]", QStringLiteral("section '%1'").arg(section), m_path);
    checkName(section, u"", QStringLiteral("section '%1'").arg(section), m_path);
    checkText(key, u"=", QStringLiteral("key '%1'").arg(key), m_path);
    checkName(key, u"[;#", QStringLiteral("key '%1'").arg(key), m_path);
    checkText(value, u"", QStringLiteral("the value of key '%1'").arg(key), m_path);

    // Blanks around a value are no part of it when it is read, so they are none when it is
    // written either: kept, a leading one would join the blanks after "=" and one more would be
    // added at every write-back of the same value.
    const std::string stored(trimmed(value.toStdString()));
    std::vector<Line>& lines = m_content->document.lines;
    if (const std::optional<std::size_t> i = findKey(m_content->document, section, key)) {
        Line& line = lines[*i];
        line.text = line.text.substr(0, line.valueStart) + stored;
        return;
    }
    const std::string ending = endingOf(lines);
    const std::string entry = (key + u'=').toStdString() + stored;
    // A new key goes after the section's last key (or its header), ahead of the blank lines and
    // comments that lead to the next section; a new section goes at the end.
    std::optional<std::size_t> lastKey;
    std::optional<std::size_t> lastHeader;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::Section) {
            inSection = sameName(lines[i].name, section);
            if (inSection)
                lastHeader = i;
        } else if (inSection && lines[i].kind == Line::Kind::Key) {
            lastKey = i;
        }
    }
    const std::optional<std::size_t> after = lastKey ? lastKey : lastHeader;
    std::vector<Line> added;
    if (!after) {
        if (!lines.empty() && !trimmed(lines.back().text).empty())
            added.push_back(classified({}, ending));
        added.push_back(classified(('[' + section + u']').toStdString(), ending));
    }
    added.push_back(classified(entry, ending));
    const std::size_t at = after ? *after + 1 : lines.size();
    if (at > 0 && lines[at - 1].ending.empty())
        lines[at - 1].ending = ending;
    lines.insert(lines.begin() + std::ptrdiff_t(at), added.begin(), added.end());
}

void IniFile::save() const {
    if (!m_content->refusal.isEmpty())
        throw FileError(m_content->refusal);
    std::string data = m_content->document.byteOrderMark;
    for (const Line& line : m_content->document.lines)
        data += line.text + line.ending;
    AtomicWrite(writeTarget(m_path)).run(data);
}

} // namespace rtl
