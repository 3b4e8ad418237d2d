// The example display session (doc/examples/xsession) run as a display manager runs it, with
// the systemctl and xset it calls standing in as scripts that write down how they were called:
// the session starts the unit, and stops it when it is ended, so the wall does not go on
// restarting against a display that is gone.
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ExampleSession, StartsTheUnitAndStopsItWhenTheSessionIsEnded) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString calls = folder.filePath("calls");
    for (const char* tool : {"systemctl", "xset"}) {
        const QString path = folder.filePath(tool);
        writeFile(path, QByteArray("#!/bin/sh\necho \"") + tool + " $*\" >> '" +
                            QFile::encodeName(calls) + "'\n");
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        QFile::remove(calls);
        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", folder.path() + ":/usr/bin:/bin");
        session.setProcessEnvironment(env);
        session.start("sh", {QStringLiteral(VERDANE_EXAMPLES) + "/xsession"});
        ASSERT_TRUE(session.waitForStarted());
        for (int i = 0; i < 100 && !readFile(calls).contains("start"); ++i)
            QThread::msleep(50);
        ASSERT_EQ(readFile(calls), "xset s off -dpms\n"
                                   "systemctl --user import-environment DISPLAY XAUTHORITY\n"
                                   "systemctl --user start verdane@KPA210.service\n");
        ::kill(pid_t(session.processId()), signal);
        ASSERT_TRUE(session.waitForFinished(10000)) << "the session did not end";
        EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(readFile(calls).endsWith("systemctl --user stop verdane@KPA210.service\n"))
            << readFile(calls).toStdString();
    }
}

} // namespace
