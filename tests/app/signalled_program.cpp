// Starting, signalling and reaping the real program.
#include "signalled_program.h"

#include <csignal>

SignalledProgram::SignalledProgram(const QString& folder, const QStringList& arguments,
                                   const QProcessEnvironment& settings) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("NOTIFY_SOCKET", m_socket.path());
    env.remove("WATCHDOG_USEC");
    env.remove("JOURNAL_STREAM");
    env.insert(settings);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder);
    m_process.start(QStringLiteral(VERDANE_BINARY), arguments);
}

SignalledProgram::~SignalledProgram() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool SignalledProgram::waitFor(const QByteArray& text, int timeoutMs) {
    return m_socket.waitFor(text, timeoutMs, m_messages);
}

void SignalledProgram::signal(int number) {
    ::kill(pid_t(m_process.processId()), number);
}

bool SignalledProgram::waitForExit(int timeoutMs, int& exitCode) {
    if (!m_process.waitForFinished(timeoutMs))
        return false;
    exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    return true;
}

const QByteArrayList& SignalledProgram::messages() {
    m_messages.append(m_socket.receive());
    return m_messages;
}

QString SignalledProgram::errors() {
    m_errors += m_process.readAllStandardError();
    return QString::fromUtf8(m_errors);
}
