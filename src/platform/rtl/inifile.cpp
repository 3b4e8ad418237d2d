// The INI file over SimpleIni, and its crash-safe write-back with POSIX calls.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "inifile.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rtl {

// SimpleIni keeps the comments in front of sections and keys but drops those after the last entry,
// so that tail is kept here and appended on saving.
struct IniFile::Content {
    CSimpleIniA ini{/*isUtf8=*/false, /*multiKey=*/false, /*multiLine=*/false};
    std::string tail;

    Content() { ini.SetSpaces(false); }
};

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == line.npos;
}

bool isCommentOrBlank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == line.npos || line[first] == ';' || line[first] == '#';
}

// The comment lines after the last section header or key, without the blank lines around them.
std::string trailingComments(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::size_t end = lines.size();
    while (end > 0 && isBlank(lines[end - 1]))
        --end;
    std::size_t begin = end;
    while (begin > 0 && isCommentOrBlank(lines[begin - 1]))
        --begin;
    // A file of comments only has no entry to hang them on; SimpleIni keeps them as its header.
    if (begin == 0)
        return {};
    while (begin < end && isBlank(lines[begin]))
        ++begin;
    std::string tail;
    for (std::size_t i = begin; i < end; ++i) {
        std::string line(lines[i]);
        std::erase(line, '\r');
        tail += line + '\n';
    }
    return tail;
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

void checkText(const QString& text, QStringView forbidden, const QString& what,
               const QString& path) {
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar(0) || forbidden.contains(c))
            throw Error(QStringLiteral("Cannot write %1 to '%2': it holds a character that an "
                                       "INI file cannot store there")
                            .arg(what, path));
    }
}

// Writes `data` to a new file next to `target` and renames it over `target`.
class AtomicWrite {
public:
    explicit AtomicWrite(const QString& target) : m_target(target) {}
    ~AtomicWrite() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_tempName.isEmpty())
            ::unlink(QFile::encodeName(m_tempName).constData());
    }
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    void run(const std::string& data) {
        const QByteArray target = QFile::encodeName(m_target);
        const QString folder = QFileInfo(m_target).absolutePath();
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

        createTemporary(folder, QFileInfo(m_target).fileName());
        // A new file is created under the umask; an existing file keeps its own permission bits,
        // which may be tighter (a file holding encrypted passwords) or looser than the default.
        check(!exists || ::fchmod(m_fd, old.st_mode & 07777) == 0, "setting the permissions of",
              m_tempName);
        writeAll(data);
        check(::fsync(m_fd) == 0, "flushing", m_tempName);
        const int fd = std::exchange(m_fd, -1);
        check(::close(fd) == 0, "closing", m_tempName);
        check(::rename(QFile::encodeName(m_tempName).constData(), target.constData()) == 0,
              "renaming over it", m_tempName);
        m_tempName.clear();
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
            const QString name =
                QStringLiteral("%1/.%2.%3.tmp")
                    .arg(folder, fileName)
                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
            m_fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_tempName = name;
                return;
            }
            error = errno;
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

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)), m_content(std::make_unique<Content>()) {}

IniFile::~IniFile() = default;

void IniFile::load() {
    const std::optional<std::string> data = readWholeFile(m_path);
    auto content = std::make_unique<Content>();
    if (data) {
        if (content->ini.LoadData(data->data(), data->size()) < 0)
            throw FileError(QStringLiteral("Cannot read '%1': out of memory").arg(m_path));
        content->tail = trailingComments(*data);
    }
    m_content = std::move(content);
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const char* value =
        m_content->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    checkText(section, u"]", QStringLiteral("section '%1'").arg(section), m_path);
    checkText(key, u"=", QStringLiteral("key '%1'").arg(key), m_path);
    const QString trimmedKey = key.trimmed();
    if (trimmedKey != key || key.isEmpty() || key.startsWith(u'[') || key.startsWith(u';') ||
        key.startsWith(u'#'))
        throw Error(QStringLiteral("Cannot write key '%1' to '%2': a key must not be empty, begin "
                                   "or end with a blank, or begin with [ ; #")
                        .arg(key, m_path));
    checkText(value, u"", QStringLiteral("the value of key '%1'").arg(key), m_path);
    if (m_content->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(),
                                value.toUtf8().constData()) < 0)
        throw Error(QStringLiteral("Cannot write key '%1' of section '%2' to '%3'")
                        .arg(key, section, m_path));
}

void IniFile::save() const {
    std::string data;
    if (m_content->ini.Save(data, /*addSignature=*/false) < 0)
        throw FileError(QStringLiteral("Cannot save '%1': out of memory").arg(m_path));
    if (!m_content->tail.empty())
        data += (data.empty() ? "" : "\n") + m_content->tail;

    AtomicWrite(writeTarget(m_path)).run(data);
}

} // namespace rtl
