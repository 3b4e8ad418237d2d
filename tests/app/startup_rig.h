// The startup sequence under test: the main window on the manual clock in a small offscreen
// window, started from a fresh current folder that holds VerdaneDB.ini, the password key and the
// database, with every setting outside the INI file pointed into that folder.
#pragma once

#include "luts_fixture.h"
#include "support/files.h"
#include "system_fixture.h"

#include "data/datamodule.h"

#include "platform/rtl/regional.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// An environment variable given a value (or removed) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void set(const std::optional<QByteArray>& value);

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

inline const QByteArray kPasswordKey = "Verdane-test-key-0123456789abcde";
inline const QStringList kKpa210Arguments{"KPA210", "0", "0"};

// The name the test database gives a code of group 206; non-ASCII, so that a lost encoding shows.
QString sectionName(int code);
// Every code the startup looks up: 0 (the wall) and 1 to 16.
std::set<int> allCodes();
// Rows of group 206 named by sectionName, and rows of group 205 with the same codes, which must
// name nothing.
std::vector<LutsRow> moduleNameRows(const std::set<int>& codes);
// The virtual length of a run that names `codes`: the second before the first tick, 24 pauses
// (two fewer without the overview), a fade per revealed screen and a zoom per change of view.
std::uint64_t expectedRunMs(const std::set<int>& codes);

// The stored form of a password, made by the openssl command (an independent implementation).
QString opensslStoredPassword(const QString& password, const QByteArray& key);

class StartupRig : public SystemTest {
protected:
    // A small window for long timelines; the design size where pixels are looked at.
    explicit StartupRig(QSize size = QSize(480, 270));
    ~StartupRig() override;

    QString folderPath(const QString& name) const { return m_folder.filePath(name); }
    QString iniPath() const { return folderPath(QStringLiteral("VerdaneDB.ini")); }
    // A value of the INI file as the system reads it; a null string when it is absent.
    QString iniValue(const QString& section, const QString& key) const;
    // The key file that VERDANE_PASSWORD_KEY_FILE names.
    QString keyPath() const { return folderPath(QStringLiteral("password.key")); }
    void writeKey(const QByteArray& key) const { writeFile(keyPath(), key); }
    // VERDANE_DATABASE for an SQLite file in the folder holding rows.
    QString sqliteDatabase(const std::vector<LutsRow>& rows) const;
    QString missingSqliteDatabase() const;

    // Creates the data module under the database setting (ODBC when none), gives the arguments
    // and lets the first tick of StartupTimer run the sequence; returns when it has returned.
    void runStartup(const QStringList& arguments, const std::optional<QString>& database);
    // Runs virtual time until `ms` after the main window was created.
    void runUntil(std::uint64_t ms) { app.runFor(ms - time.elapsed()); }

    // Each code of the naming order shows its name (`names` overrides sectionName) when it is in
    // `named`, and its blank initial state when it is not.
    void expectNamed(const std::set<int>& named, const std::map<int, QString>& names = {}) const;
    // The state a complete run leaves, with the record of the start in the INI file; the wall
    // clock was stepped by `wallStepMs` during the run.
    void expectCompleteRun(const std::set<int>& named, std::int64_t wallStepMs = 0) const;
    // The overlay over the overview, nothing revealed, no record of the start.
    void expectStoppedUnderTheOverlay() const;
    // Each sampled bar value was E / D x W for a tick E no older than the tick interval.
    void expectProgressFollowsTheClock() const;
    // The connection failed: its message replaced "connecting...", and the sequence stopped after
    // the pause that follows, without an error for the top-level handler.
    void expectConnectionFailureShown() const;
    // However many attempts it took: every module named, the overlay gone, the database shown
    // connected and the start recorded, with no error on the way.
    void expectStartedAfterAll() const;
    // Runs on to 95 s: the bar fills by the clock and stays full, the overlay stays.
    void expectBarFillsUnderTheOverlay();

    std::vector<QString> errors;              // what reached the top-level handler
    std::vector<std::int32_t> views;          // CurrentSec each time it changed, from the wall
    std::vector<std::pair<int, int>> reveals; // (section, CurrentSec) as root panels appeared
    std::vector<std::pair<std::uint64_t, float>> progress; // (elapsed, value) as the bar moved
    QStringList dbTexts;                                   // lblDBName as it changed
    std::vector<int> namedOrder;     // codes in the order their names appeared
    std::uint64_t endOfSequence = 0; // virtual ms after creation when the sequence returned

private:
    void sample();

    QTemporaryDir m_folder;
    QString m_savedCurrent;
    ScopedEnv m_keyFile;
    ScopedEnv m_credentials;
    ScopedEnv m_home;
    ScopedEnv m_database;
    rtl::Regional m_savedRegional;
    std::unique_ptr<TData1> m_data;
    ui::Timer* m_probe = nullptr;
};

// Captures what the process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Stops capturing and returns what was written.
    QString finish();

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
