// The INI file held as its lines, exactly as read, with each line's role (section header, key,
// or anything else) beside it. Reading, locking and replacing the file are the system's.
#include "inifile.h"

#include "errors.h"

#include "platform/os/error.h"
#include "platform/os/fileupdate.h"

#include <QSet>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

namespace {

// The system's errors are this layer's file errors, with the same message.
template <class F> auto fileStep(F step) {
    try {
        return step();
    } catch (const os::Error& e) {
        throw FileError(e.message());
    }
}

} // namespace

void IniFile::load(Access access) {
    try {
        m_lock.reset();
        const std::optional<std::string> data = fileStep([&] {
            // A folder, FIFO or device is refused before a lock file is made beside it.
            os::refuseUnlessRegular(m_path);
            if (access == Access::Update)
                m_lock = std::make_unique<os::UpdateLock>(m_path, kLockWaitMs);
            return os::readRegularFile(m_path);
        });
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

    std::vector<Line>& lines = m_content->document.lines;
    if (const std::optional<std::size_t> i = findKey(m_content->document, section, key)) {
        Line& line = lines[*i];
        line.text = line.text.substr(0, line.valueStart) + value.toStdString();
        return;
    }
    const std::string ending = endingOf(lines);
    const std::string entry = (key + u'=' + value).toStdString();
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

void IniFile::save() {
    // Released however the write ends: the round of this program is over.
    const std::unique_ptr<os::UpdateLock> lock = std::move(m_lock);
    if (!m_content->refusal.isEmpty())
        throw FileError(m_content->refusal);
    std::string data = m_content->document.byteOrderMark;
    for (const Line& line : m_content->document.lines)
        data += line.text + line.ending;
    fileStep([&] {
        const QString target = os::replacedFile(m_path);
        const std::unique_ptr<os::UpdateLock> forTheWrite =
            lock ? nullptr : std::make_unique<os::UpdateLock>(m_path, kLockWaitMs);
        os::replaceFile(target, data);
    });
}

} // namespace rtl
