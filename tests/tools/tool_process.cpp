// The helpers of tool_process.h.
#include "tool_process.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, const QString& folder,
                const QByteArray& input) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // Under wine a process now and then is not created at all ("Internal error"); a program
    // that never started wrote nothing, so its start is tried again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        tool.start(program, arguments);
        if (tool.waitForStarted() || tool.error() != QProcess::FailedToStart)
            break;
    }
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString()
                      << " did not finish: " << tool.errorString().toStdString();
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
}

QProcessEnvironment cleanEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        if (name.startsWith(QLatin1String("VERDANE_")))
            environment.remove(name);
    environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    return environment;
}
