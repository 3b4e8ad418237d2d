// The real program started offscreen in a folder of its own, with a notification socket of its
// own, for tests that signal it at a chosen step of its start and watch how it ends.
#pragma once

#include "notify_socket.h"

#include <QProcess>
#include <QString>

class SignalledProgram {
public:
    // Starts `verdane` with `arguments` in `folder`, the variables of `settings` added to this
    // process's environment and NOTIFY_SOCKET pointing at this object's socket.
    SignalledProgram(const QString& folder, const QStringList& arguments,
                     const QProcessEnvironment& settings);
    ~SignalledProgram();
    SignalledProgram(const SignalledProgram&) = delete;
    SignalledProgram& operator=(const SignalledProgram&) = delete;

    // Waits up to `timeoutMs` for a message holding `text`; everything received is kept.
    bool waitFor(const QByteArray& text, int timeoutMs);
    void signal(int number);
    // Waits until the program has ended: true, with its exit code (-1 when a signal ended it).
    bool waitForExit(int timeoutMs, int& exitCode);
    // Every message received so far, and what the program wrote to standard error.
    const QByteArrayList& messages();
    QString errors();

private:
    NotifySocket m_socket;
    QProcess m_process;
    QByteArrayList m_messages;
    QByteArray m_errors;
};
