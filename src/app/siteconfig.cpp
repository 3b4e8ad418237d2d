// The site table, the command line and the configuration file passes.
#include "siteconfig.h"

#include "platform/os/process.h"
#include "platform/os/secrets.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/password.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::array<SiteRow, 11> kSites{{
    {"KPA210", "KPA210", "Lakemont/KPA210", "Verdane"},
    {"KPB210", "KPB210", "Cellhouse/KPB210", "Verdane"},
    {"RB", "TMRX", "Stonebay/RB", "Verdane"},
    {"TMRX", "TMRX", "Stonebay/RB", "Verdane"},
    {"RB3", "RB3", "RBHQ512/RB3", "Verdane"},
    {"RB4", "RB4", "RBHQ513/RB4", "Verdane"},
    {"RB5", "RB5", "RBHQ515/RB", "Verdane"},
    {"RB7", "RB7", "RBHQ514/RB7", "Verdane"},
    {"GLN", "GLN", "GLN-TC-01/GLN", "Verdane"},
    {"ODEN", "ODEN", "Fenno/ODEN", "Verdane"},
    {"ODENJB", "ODENJB", "FennoJB/ODENJB", "Verdane"},
}};

const QString kStartup = QStringLiteral("Startup");
const QString kDatabases = QStringLiteral("Databases");
const QString kDisplay = QStringLiteral("Display");
const QString kScreen = QStringLiteral("Screen");
constexpr int kKeyLength = 32;
constexpr auto kKeyFileSetting = "VERDANE_PASSWORD_KEY_FILE";
// The next start reads the duration as a 32-bit integer; a start that waited weeks for its
// database must not write a value that every later start refuses.
constexpr std::uint64_t kLongestDuration = std::numeric_limits<std::int32_t>::max();

// Writes the file back whatever happens in `steps`; an error of the steps wins over one of the
// write-back, which would only hide the cause.
template <class F> auto withWriteBack(rtl::IniFile& ini, F steps) {
    try {
        auto result = steps();
        ini.save();
        return result;
    } catch (...) {
        try {
            ini.save();
        } catch (const rtl::Error&) {
        }
        throw;
    }
}

// Runs a step whose error of kind E would not say where it happened, and puts `where` in front.
template <class E, class F> auto naming(const QString& where, F step) {
    try {
        return step();
    } catch (const E& e) {
        throw E(where + QStringLiteral(": ") + e.message());
    }
}

std::int32_t argumentNumber(const QStringList& arguments, int number) {
    return naming<rtl::ConvertError>(QStringLiteral("command-line argument %1").arg(number),
                                     [&] { return rtl::strToInt(arguments.value(number - 1)); });
}

// The key in `place`; `namedBy` says where the name came from, for the message.
QByteArray readPasswordKey(const QString& place, const QString& namedBy) {
    QFile file(place);
    QString reason;
    if (!os::openRegularFile(file, reason))
        throw rtl::DecryptError(QStringLiteral("cannot read the password key file %1%2: %3")
                                    .arg(place, namedBy, reason));
    if (const std::optional<QString> warning = os::readableByOthersWarning(file.handle(), place))
        keyFileWarning(*warning);
    QByteArray key = file.readAll();
    // One line ending, as an editor leaves it, is not part of the key.
    if (key.endsWith('\n'))
        key.chop(1);
    if (key.endsWith('\r'))
        key.chop(1);
    if (key.size() != kKeyLength)
        throw rtl::DecryptError(
            QStringLiteral("the password key in %1 has %2 characters; it must have %3")
                .arg(place)
                .arg(key.size())
                .arg(kKeyLength));
    return key;
}

// How an error names the setting it is about: the file, the section and the key.
QString settingName(const QString& path, const QString& section, const QString& key) {
    return QStringLiteral("%1, [%2] %3").arg(path, section, key);
}

// A setting of the display section, converted by `convert` when it is present.
template <class F>
auto displaySetting(const rtl::IniFile& ini, const QString& key, F convert)
    -> std::optional<decltype(convert(QString()))> {
    const QString text = ini.readString(kDisplay, key, {});
    if (text.isNull())
        return std::nullopt;
    return naming<rtl::ConvertError>(settingName(ini.path(), kDisplay, key),
                                     [&] { return convert(text); });
}

bool zeroOrOne(const QString& text) {
    if (text != u"0" && text != u"1")
        throw rtl::ConvertError(QStringLiteral("'%1' is neither 0 nor 1").arg(text));
    return text == u"1";
}

// "3, 4,7": whole numbers separated by commas; an empty text is the empty list.
QList<int> codeList(const QString& text) {
    QList<int> codes;
    if (text.trimmed().isEmpty())
        return codes;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok)
            throw rtl::ConvertError(
                QStringLiteral("'%1' is not a list of whole numbers separated by commas")
                    .arg(text));
        codes.append(code);
    }
    return codes;
}

DisplaySettings readDisplaySettings(const rtl::IniFile& ini) {
    const auto dateTime = [](const QString& text) { return rtl::parseDateTime(text); };
    DisplaySettings display{
        displaySetting(ini, QStringLiteral("PeriodStart"), dateTime),
        displaySetting(ini, QStringLiteral("PeriodEnd"), dateTime),
        displaySetting(ini, QStringLiteral("ScreenSaver"), zeroOrOne),
        displaySetting(ini, kScreen, [](const QString& text) { return text; }),
        displaySetting(ini, QStringLiteral("EventLog"), zeroOrOne),
        displaySetting(ini, QStringLiteral("AlertLevels"), codeList),
    };
    if (display.periodStart && display.periodEnd && *display.periodEnd < *display.periodStart)
        throw rtl::ConvertError(
            QStringLiteral("%1: %2 is before PeriodStart %3: the period ends before it starts")
                .arg(settingName(ini.path(), kDisplay, QStringLiteral("PeriodEnd")),
                     ini.readString(kDisplay, QStringLiteral("PeriodEnd"), {}),
                     ini.readString(kDisplay, QStringLiteral("PeriodStart"), {})));
    return display;
}

} // namespace

std::optional<SiteRow> findSite(const QString& upperCode) {
    for (const SiteRow& row : kSites)
        if (upperCode == QLatin1String(row.code))
            return row;
    return std::nullopt;
}

std::span<const SiteRow> siteTable() {
    return kSites;
}

QString upperCaseAscii(const QString& text) {
    QString r = text;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

CommandLine readCommandLine(const QStringList& arguments) {
    CommandLine cl;
    cl.siteKey = arguments.value(0);
    cl.siteCode = upperCaseAscii(cl.siteKey);
    cl.number1 = argumentNumber(arguments, 2);
    cl.number2 = argumentNumber(arguments, 3);
    return cl;
}

QString passwordKeyFile() {
    // A file named by the setting is the only place looked at: a mistyped name must fail, not
    // pick up a key from another place, which would encrypt or decrypt under the wrong key.
    if (const QString named = qEnvironmentVariable(kKeyFileSetting); !named.isEmpty())
        return named;
    QStringList places;
    if (const QString d = qEnvironmentVariable("CREDENTIALS_DIRECTORY"); !d.isEmpty())
        places << QDir(d).filePath(QStringLiteral("verdane-password-key"));
    places << QDir(os::userSettingsFolder()).filePath(QStringLiteral("verdane/password.key"));
    for (const QString& place : places)
        if (QFile::exists(place))
            return place;
    throw rtl::DecryptError(QStringLiteral("no password key found; looked for %1")
                                .arg(places.join(QStringLiteral(", "))));
}

std::function<void(const QString&)> keyFileWarning = [](const QString& warning) {
    std::fprintf(stderr,
                 "warning: the password key file %s; make it readable by its owner only "
                 "(chmod 600)\n",
                 qUtf8Printable(warning));
};

QByteArray loadPasswordKey() {
    return readPasswordKey(passwordKeyFile(),
                           qEnvironmentVariableIsEmpty(kKeyFileSetting)
                               ? QString()
                               : QStringLiteral(" (named by VERDANE_PASSWORD_KEY_FILE)"));
}

QString configFilePath() {
    return QDir::current().absoluteFilePath(QString::fromLatin1(kConfigFileName));
}

QString unitConfigFilePath(const QString& siteKey) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("verdane/%1/%2").arg(siteKey, kConfigFileName));
}

std::int32_t expectedDuration(const rtl::IniFile& ini) {
    // The leading "0" makes a present but empty value read as 0.
    return naming<rtl::ConvertError>(
        settingName(ini.path(), kStartup, QStringLiteral("Milliseconds")), [&] {
            return rtl::strToInt(QLatin1Char('0') + ini.readString(kStartup,
                                                                   QStringLiteral("Milliseconds"),
                                                                   QStringLiteral("90000")));
        });
}

QString storedPassword(const rtl::IniFile& ini, const QString& siteKey) {
    return ini.readString(kDatabases, siteKey, {});
}

QString decryptSitePassword(const rtl::IniFile& ini, const QString& siteKey) {
    const QString stored = storedPassword(ini, siteKey);
    if (stored.isEmpty())
        return {};
    return naming<rtl::DecryptError>(
        QStringLiteral("the password of site %1 in %2, [Databases]").arg(siteKey, ini.path()),
        [&] { return rtl::decryptPassword(stored, loadPasswordKey()); });
}

FirstPassResult firstPassSteps(rtl::IniFile& ini, const QString& siteKey,
                               const std::function<float(std::int32_t)>& setUpProgress) {
    const std::int32_t duration = expectedDuration(ini);
    const float width = setUpProgress(duration);
    ini.writeString(kStartup, QStringLiteral("ProgressBar"),
                    QString::number(std::int64_t(std::trunc(width))));
    const double interval = width > 0 ? std::trunc(double(duration) / double(width)) : 0;
    ini.writeString(kStartup, QStringLiteral("ProgressTime"),
                    QString::number(std::int64_t(interval)));
    FirstPassResult result{duration, decryptSitePassword(ini, siteKey), {}};
    result.display = readDisplaySettings(ini);
    return result;
}

FirstPassResult firstIniPass(const QString& path, const QString& siteKey,
                             const std::function<float(std::int32_t)>& setUpProgress) {
    rtl::IniFile ini(path);
    ini.load();
    return withWriteBack(ini, [&] { return firstPassSteps(ini, siteKey, setUpProgress); });
}

QString wallScreen(const QString& path) {
    if (const QString named = qEnvironmentVariable("VERDANE_SCREEN"); !named.isEmpty())
        return named;
    rtl::IniFile ini(path);
    try {
        ini.load();
    } catch (const rtl::Error&) {
        return {};
    }
    return ini.readString(kDisplay, kScreen, {});
}

void finalIniPass(const QString& path, rtl::DateTime started, rtl::DateTime finished,
                  std::uint64_t milliseconds) {
    rtl::IniFile ini(path);
    ini.load();
    withWriteBack(ini, [&] {
        ini.writeString(kStartup, QStringLiteral("Started"), formatStamp(started));
        ini.writeString(kStartup, QStringLiteral("Finished"), formatStamp(finished));
        ini.writeString(kStartup, QStringLiteral("Milliseconds"),
                        QString::number(std::min<std::uint64_t>(milliseconds, kLongestDuration)));
        return true;
    });
}

QString formatStamp(rtl::DateTime value) {
    return rtl::formatDateTime(u"yyyy-MM-dd HH:nn:ss", value);
}
