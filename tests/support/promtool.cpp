// promtool over a pipe.
#include "promtool.h"

#include <QProcess>

QString promtoolProblems(const QByteArray& metrics) {
    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral("promtool"),
                   {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted(10000))
        return QStringLiteral("promtool did not start (package prometheus): ") +
               promtool.errorString();
    promtool.write(metrics);
    promtool.closeWriteChannel();
    promtool.waitForFinished(30000);
    const QString said = QString::fromUtf8(promtool.readAll());
    return promtool.exitCode() == 0 && said.trimmed().isEmpty() ? QString() : said;
}
