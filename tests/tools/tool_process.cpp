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
    tool.start(program, arguments);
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
