// The package's unit under a real systemd user manager, as a wall PC runs it: the manager of a
// scratch home is started as root in a mount namespace of its own, where /run/systemd/system
// exists for it alone (a user manager wants to see a booted systemd). The unit runs the program
// of the package in ~/.config/verdane/SITE, where the README and verdane-check look; an upgrade
// that replaces the program brings the new one up by itself; after a removal the unit stops.
#include "demo_program.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

const QString kRoot = QStringLiteral(PACKAGE_OUT) + QStringLiteral("/root");
const QString kUnit = QStringLiteral("verdane@KPA210.service");

QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            int* exitCode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

bool waitUntil(int timeoutMs, const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

class UserManager {
public:
    explicit UserManager(const QString& home, const QString& runtime) : m_runtime(runtime) {
        QProcessEnvironment env;
        env.insert("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("LANG", "C.UTF-8");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                                    "mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && "
                                    "exec /lib/systemd/systemd --user"});
        m_started = m_process.waitForStarted() &&
                    waitUntil(20000,
                              [&] {
                                  return QFileInfo::exists(runtime + "/systemd/private") ||
                                         m_process.state() == QProcess::NotRunning;
                              }) &&
                    m_process.state() == QProcess::Running;
    }
    ~UserManager() {
        systemctl({"exit"});
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    bool started() const { return m_started; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

    QString systemctl(const QStringList& args, int* exitCode = nullptr) const {
        QProcessEnvironment env;
        env.insert("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        return run("systemctl", QStringList{"--user"} + args, env, exitCode);
    }
    QString property(const QString& unit, const QString& name) const {
        return systemctl({"show", "--value", "-p", name, unit}).trimmed();
    }

private:
    QString m_runtime;
    QProcess m_process;
    bool m_started = false;
};

TEST(UserManager, UnitRunsTheWallInTheDocumentedFolderComesBackAfterAnUpgradeAndStopsAfterRemoval) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user manager in a mount namespace of its own needs root";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString home = scratch.filePath("home");
    const QString runtime = scratch.filePath("runtime");
    const QString demo = scratch.filePath("demo");
    const QString program = scratch.filePath("bin/verdane");
    const QString folder = home + "/.config/verdane/KPA210";
    for (const QString& d :
         {home + "/.config/systemd/user", runtime, folder, demo, scratch.filePath("bin")})
        ASSERT_TRUE(QDir().mkpath(d));
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Set up as the README says: the key, then the site's INI file in the unit's folder.
    prepareDemoFolder(demo);
    ASSERT_TRUE(QFile::copy(demo + "/password.key", home + "/.config/verdane/password.key"));
    ASSERT_TRUE(QFile::copy(demo + "/VerdaneDB.ini", folder + "/VerdaneDB.ini"));
    ASSERT_TRUE(QFile::copy(kRoot + "/usr/bin/verdane", program));
    // The unit as installed, but for the program's place, which the test replaces and removes.
    QFile installed(kRoot + "/usr/lib/systemd/user/verdane@.service");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QString unitText =
        QString::fromUtf8(installed.readAll()).replace("/usr/bin/verdane", program);
    QFile unit(home + "/.config/systemd/user/verdane@.service");
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.write(unitText.toUtf8());
    unit.close();

    UserManager manager(home, runtime);
    ASSERT_TRUE(manager.started()) << manager.output().toStdString();
    manager.systemctl({"set-environment", "QT_QPA_PLATFORM=offscreen",
                       "VERDANE_DATABASE=sqlite:" + demo + "/refstore.db"});
    int code = -1;
    const QString started = manager.systemctl({"start", kUnit}, &code);
    ASSERT_EQ(code, 0) << started.toStdString() << manager.output().toStdString();

    // The folder: what systemd resolves, where the program runs, and where it writes.
    EXPECT_EQ(manager.property(kUnit, "WorkingDirectory"), folder);
    const QString firstPid = manager.property(kUnit, "MainPID");
    ASSERT_NE(firstPid, "0");
    EXPECT_EQ(QFileInfo("/proc/" + firstPid + "/cwd").symLinkTarget(), folder);
    EXPECT_TRUE(waitUntil(60000,
                          [&] {
                              QFile ini(folder + "/VerdaneDB.ini");
                              return ini.open(QIODevice::ReadOnly) &&
                                     ini.readAll().contains("\nFinished=");
                          }))
        << "the start did not complete in " << folder.toStdString();
    QStringList inis;
    for (QDirIterator it(home, {"VerdaneDB.ini"}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        inis << it.next();
    EXPECT_EQ(inis, QStringList{folder + "/VerdaneDB.ini"}) << "one file, in the unit's folder";
    // verdane-check, run as the README says (no --ini), reads the same file.
    QProcessEnvironment checkEnv;
    checkEnv.insert("PATH", "/usr/bin:/bin");
    checkEnv.insert("HOME", home);
    checkEnv.insert("VERDANE_DATABASE", "sqlite:" + demo + "/refstore.db");
    const QString check = run(kRoot + "/usr/bin/verdane-check", {"KPA210"}, checkEnv, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    EXPECT_TRUE(check.contains("ok   configuration: " + folder + "/VerdaneDB.ini"))
        << check.toStdString();

    // An upgrade: the new program renamed over the old one, as dpkg does.
    ASSERT_TRUE(QFile::copy(kRoot + "/usr/bin/verdane", program + ".dpkg-new"));
    ASSERT_EQ(std::rename(QFile::encodeName(program + ".dpkg-new").constData(),
                          QFile::encodeName(program).constData()),
              0);
    QString secondPid;
    EXPECT_TRUE(waitUntil(90000,
                          [&] {
                              secondPid = manager.property(kUnit, "MainPID");
                              return secondPid != firstPid && secondPid != "0" &&
                                     manager.property(kUnit, "ActiveState") == "active";
                          }))
        << "still " << firstPid.toStdString();
    EXPECT_EQ(manager.property(kUnit, "NRestarts"), "1");
    EXPECT_EQ(QFileInfo("/proc/" + secondPid + "/exe").symLinkTarget(), program)
        << "the new program runs, not the deleted one";

    // A removal: the program ends, the unit tries once more, finds no program and stays down.
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_TRUE(waitUntil(90000, [&] {
        return manager.property(kUnit, "ActiveState") == "inactive" &&
               manager.property(kUnit, "ConditionResult") == "no";
    })) << manager.property(kUnit, "ActiveState").toStdString();
    const QString restarts = manager.property(kUnit, "NRestarts");
    QThread::msleep(7000); // longer than RestartSec
    EXPECT_EQ(manager.property(kUnit, "ActiveState"), "inactive");
    EXPECT_EQ(manager.property(kUnit, "NRestarts"), restarts) << "it is not tried again";
}

} // namespace
