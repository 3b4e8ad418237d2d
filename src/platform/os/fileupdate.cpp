// What the file replacement means on every system: the names of its temporary files and of the
// lock file, where a symbolic link leads, and the bounded wait for the lock.
#include "fileupdate.h"

#include "error.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <thread>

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

void UpdateLock::waitFor(const QString& file, const QString& lockFile, int waitMs,
                         const std::function<Try()>& tryOnce) {
    // A round of another program holds the lock for a few milliseconds.
    constexpr int kIntervalMs = 5;
    for (int waited = 0;; waited += kIntervalMs) {
        const Try attempt = tryOnce();
        if (attempt.taken)
            return;
        if (attempt.error != 0)
            throw Error(QStringLiteral("Cannot update '%1': locking '%2' failed: %3")
                            .arg(file, lockFile, systemReason(attempt.error)));
        if (waited >= waitMs)
            throw Error(QStringLiteral("Cannot update '%1': another program has held its lock "
                                       "file '%2' for %3 s; try again once it has ended")
                            .arg(file, lockFile)
                            .arg(double(waitMs) / 1000.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(kIntervalMs));
    }
}

} // namespace os
