// The real program on the demo database: the demo folder made by the README's script, the
// program started in it on a private X server, and its INI file read as plain text.
#pragma once

#include <QDateTime>
#include <QProcess>
#include <QSize>
#include <QString>

#include <optional>

class XDisplay;

// Makes a demo folder in `folder` with `scripts/demo --prepare`; raises std::runtime_error with
// the script's own output when it fails.
void prepareDemoFolder(const QString& folder);

// A value in the text of an INI file, sections and keys matched without regard to case. Read
// line by line on its own, so the program's INI code is not what checks the program's file.
std::optional<QString> iniValue(const QByteArray& text, const QString& section, const QString& key);

class DemoProgram {
public:
    // Starts `verdane KPA210 0 0` in `folder` on `display`, as the demo script does, or with
    // other `arguments`, and with the variables of `settings` added to the environment.
    static inline const QStringList kDemoArguments{QStringLiteral("KPA210"), QStringLiteral("0"),
                                                   QStringLiteral("0")};
    DemoProgram(const QString& folder, const XDisplay& display,
                const QStringList& arguments = kDemoArguments,
                const QProcessEnvironment& settings = {});
    ~DemoProgram();
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

    // The INI file as it is now.
    QByteArray iniText() const;
    std::optional<QString> ini(const QString& section, const QString& key) const {
        return iniValue(iniText(), section, key);
    }
    // When the program was started, to the second as the INI file records it.
    const QDateTime& launched() const { return m_launched; }

    // Waits until the INI file holds a "Finished" other than the one before the start; on
    // failure says what was seen instead.
    bool waitForStart(int timeoutMs, QString& seen);
    // Waits until the program has ended; true with its exit code, or -1 when it crashed.
    bool waitForExit(int timeoutMs, int& exitCode);
    bool isRunning();
    // Asks the program to end, as a service manager stops it.
    void terminate() { m_process.terminate(); }
    // What the program wrote to standard error so far.
    QString errors() const;

private:
    QString m_folder;
    std::optional<QString> m_finishedBefore;
    QDateTime m_launched;
    QProcess m_process;
};
