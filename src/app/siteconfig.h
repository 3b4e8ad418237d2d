// Site selection and the configuration file: the fixed site table, the command-line read, the
// two passes over "VerdaneDB.ini" and where the password key comes from.
#pragma once

#include "platform/rtl/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace rtl {
class IniFile;
}

struct SiteRow {
    const char* code;
    const char* alias;
    const char* displayName;
    const char* user;
};

// The first row whose code equals `upperCode` exactly, if any.
std::optional<SiteRow> findSite(const QString& upperCode);
// Every row, in the order they are compared (for the documents that list them).
std::span<const SiteRow> siteTable();

// ASCII letters a to z turned to upper case; every other character unchanged.
QString upperCaseAscii(const QString& text);

struct CommandLine {
    QString siteKey;  // argument 1 as typed: the key of the password in the file
    QString siteCode; // argument 1 upper-cased
    std::int32_t number1 = 0;
    std::int32_t number2 = 0;
};

// Reads the three arguments; a second or third argument that is not a decimal 32-bit integer
// raises rtl::ConvertError naming the argument.
CommandLine readCommandLine(const QStringList& arguments);

// The 32-byte password key from the file $VERDANE_PASSWORD_KEY_FILE, or, when that is unset, from
// the first that exists of $CREDENTIALS_DIRECTORY/verdane-password-key and
// ~/.config/verdane/password.key. A key of any length but 32, a named file that cannot be read,
// or no key found raises rtl::DecryptError naming the places looked at. A key file that its group
// or others can read is used all the same, with a warning on standard error naming it and its
// mode.
// Where loadPasswordKey() tells that the key file can be read by its group or others (the
// warning names the file and its mode): standard error, unless a program that reports it in
// its own words (the check command) puts its own here.
extern std::function<void(const QString& warning)> keyFileWarning;
QByteArray loadPasswordKey();
// The file loadPasswordKey() reads, found the same way; raises its error when there is none.
QString passwordKeyFile();

inline constexpr auto kConfigFileName = "VerdaneDB.ini";
// The configuration file in the current folder, as an absolute path, so that every message about
// it says which folder it was looked for in.
QString configFilePath();
// The configuration file of the wall that the user unit verdane@SITE runs: its working folder
// is ~/.config/verdane/SITE, $XDG_CONFIG_HOME in place of ~/.config where that is set, as
// systemd has it. `siteKey` is the site code as the unit's instance names it.
QString unitConfigFilePath(const QString& siteKey);

// Steps of the first pass on a loaded file, also run alone by the check command. The expected
// startup time, "[Startup] Milliseconds" with the default 90000; the site's entry in
// "[Databases]" as stored; and that entry decrypted (empty when nothing is stored, and then no
// key is looked for). Errors name the file and the key.
std::int32_t expectedDuration(const rtl::IniFile& ini);
QString storedPassword(const rtl::IniFile& ini, const QString& siteKey);
QString decryptSitePassword(const rtl::IniFile& ini, const QString& siteKey);

// The optional settings of section "Display"; each is absent when the file does not give it, and
// what the program has from its creation then stays.
struct DisplaySettings {
    std::optional<rtl::DateTime> periodStart; // "PeriodStart", yyyy-mm-dd hh:nn:ss
    std::optional<rtl::DateTime> periodEnd;   // "PeriodEnd", the same
    std::optional<bool> screenSaver;          // "ScreenSaver": 1 enabled, 0 disabled
    // "Screen": the screen the wall is shown on, by the names of VERDANE_SCREEN, which wins.
    // An empty value is the same as none: the primary screen.
    std::optional<QString> screen;
    // The event log on the overview: "EventLog" 1 shows it, 0 (as absence) never reads it;
    // "AlertLevels" the group-205 codes that count as alerts, separated by commas.
    std::optional<bool> eventLog;
    std::optional<QList<int>> alertLevels;
};

struct FirstPassResult {
    std::int32_t duration; // the expected startup time in milliseconds
    QString password;      // decrypted
    DisplaySettings display;
};

// The first pass: reads the expected duration, calls `setUpProgress(duration)` at once (it
// returns the progress bar's width), records the bar width and tick interval, reads and
// decrypts the site's password, reads the display settings, and writes the file back, also when
// a step failed. Errors of the steps name the file and the key they read; a display setting that
// is present must be well-formed, and a period given whole must not end before it starts.
FirstPassResult firstIniPass(const QString& path, const QString& siteKey,
                             const std::function<float(std::int32_t)>& setUpProgress);
// The steps of the first pass on a file loaded already, without the write-back: what the check
// command runs, so that it refuses exactly what the start refuses.
FirstPassResult firstPassSteps(rtl::IniFile& ini, const QString& siteKey,
                               const std::function<float(std::int32_t)>& setUpProgress);

// The screen the wall is shown on, by its name: VERDANE_SCREEN, else "[Display] Screen" of the
// file at `path`; empty for the primary screen. Read before the window opens, so a file that
// cannot be read gives the primary screen here and its error at the first pass.
QString wallScreen(const QString& path);

// The final pass of a complete start: "Started" and "Finished" as local wall-clock stamps, and
// "Milliseconds", the start's duration measured on the monotonic clock: wall-clock time may
// step back during a start (a daylight-saving change, an NTP step), and a negative value would
// be refused by every later start.
void finalIniPass(const QString& path, rtl::DateTime started, rtl::DateTime finished,
                  std::uint64_t milliseconds);

// "yyyy-MM-dd HH:nn:ss" with the regional time separator.
QString formatStamp(rtl::DateTime value);
