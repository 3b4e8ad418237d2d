// What the file replacement means on every system: the names of its temporary files and of the
// lock file, and where a symbolic link leads.
#include "fileupdate.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace os {

bool isTemporaryOf(const QString& name, const QString& fileName) {
    constexpr int kDigits = 16;
    const QString prefix = u'.' + fileName + u'.';
    const QString suffix = QStringLiteral(".tmp");
    if (name.size() != prefix.size() + kDigits + suffix.size() || !name.startsWith(prefix) ||
        !name.endsWith(suffix))
        return false;
    const QStringView digits = QStringView(name).sliced(prefix.size(), kDigits);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QString newTemporaryName(const QString& folder, const QString& fileName) {
    return folder + QStringLiteral("/.") + fileName + u'.' +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                    QLatin1Char('0')) +
           QStringLiteral(".tmp");
}

QString replacedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString UpdateLock::lockFileOf(const QString& file) {
    const QFileInfo info(replacedFile(file));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

} // namespace os
