// What the remote status costs the real program on an X server, side by side in one run: the
// program with [Remote] off and with it listening on loopback (and, when given, a build from
// before the remote status existed), each started on the same demo folder and measured from
// outside through /proc: resident memory once the start has finished, CPU over IDLE seconds of
// the overview with its clocks, the sockets it holds open; then, for the one that listens, the
// CPU that one request costs it: screenshots at 1920 x 1080 (one a second, as it allows),
// /status and /metrics.
//   remote_bench IDLE-SECONDS VERDANE DEMO-FOLDER [EARLIER-VERDANE]
// DISPLAY names the X server (1920 x 1080). Run it on a core of its own, as bench/run runs the
// other X server figures:
//   taskset -c 13 build/release/bench/remote_bench 60 build/release/src/app/verdane DEMO
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kSettleMs = 5000;
constexpr int kStartTimeoutMs = 120000;
constexpr int kScreenshots = 20;
constexpr int kStatusRequests = 200;

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QByteArray proc(qint64 pid, const QString& name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read /proc/%1/%2").arg(pid).arg(name));
    return file.readAll();
}

// A "Name:   123 kB" line, in megabytes.
double megabytes(const QByteArray& text, const char* name) {
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(qstrlen(name) + 1).trimmed().split(' ').first().toDouble() / 1024;
    fail(QStringLiteral("no %1 in /proc").arg(QLatin1String(name)));
}

// Seconds the scheduler has run all threads of the process so far.
double ranSeconds(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double total = 0;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().split(' ').first().toDouble() / 1e9;
    }
    return total;
}

// Open sockets among the process's file descriptors.
int socketCount(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    int n = 0;
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        n += QFile::symLinkTarget(fds.filePath(fd)).contains(QLatin1String("socket:"));
    return n;
}

// One GET over loopback, answered whole; the status code, 0 for none.
int get(quint16 port, const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// Milliseconds of the program's CPU per request of `path`, `count` times `spacingMs` apart,
// less what it spends idle in the same time.
Spread requestCost(qint64 pid, quint16 port, const QByteArray& path, int count, int spacingMs,
                   double idleShare) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QThread::msleep(spacingMs);
        const double before = ranSeconds(pid), start = realSeconds();
        if (get(port, path) != 200)
            fail(QStringLiteral("GET %1 was not answered with 200").arg(QLatin1String(path)));
        const double spent = ranSeconds(pid) - before, real = realSeconds() - start;
        ms.push_back(1000 * (spent - idleShare * real));
    }
    return spreadOf(ms);
}

void measure(const char* who, const QString& verdane, const QString& folder,
             const QByteArray& remote, quint16 port, int idleSeconds) {
    QFile ini(folder + QStringLiteral("/VerdaneDB.ini"));
    if (!ini.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no VerdaneDB.ini in %1").arg(folder));
    QByteArray text = ini.readAll();
    ini.close();
    const qsizetype section = text.indexOf("\n[Remote]");
    if (section >= 0)
        text.truncate(section + 1);
    if (!remote.isEmpty())
        text += "\n[Remote]\n" + remote;
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(text) != text.size())
        fail(QStringLiteral("cannot write %1").arg(ini.fileName()));
    ini.close();

    QProcess program;
    program.setProcessEnvironment(demoEnvironment(folder));
    program.setWorkingDirectory(folder);
    program.setStandardErrorFile(QProcess::nullDevice());
    const QByteArray finishedBefore = finishedLine(folder);
    program.start(verdane, {QStringLiteral("KPA210"), QStringLiteral("0"), QStringLiteral("0")});
    if (!program.waitForStarted())
        fail(QStringLiteral("cannot start %1").arg(verdane));
    const qint64 pid = program.processId();
    const double launched = realSeconds();
    while (finishedLine(folder).isEmpty() || finishedLine(folder) == finishedBefore) {
        if ((realSeconds() - launched) * 1000 > kStartTimeoutMs ||
            program.state() != QProcess::Running)
            fail(QStringLiteral("%1: the start did not finish").arg(QLatin1String(who)));
        QThread::msleep(100);
    }
    QThread::msleep(kSettleMs);
    const QByteArray status = proc(pid, QStringLiteral("status"));
    const QByteArray rollup = proc(pid, QStringLiteral("smaps_rollup"));
    std::printf("%s, after the start: VmRSS %.2f MB (anon %.2f, file %.2f), Pss %.2f MB; %d "
                "sockets open\n",
                who, megabytes(status, "VmRSS"), megabytes(status, "RssAnon"),
                megabytes(status, "RssFile"), megabytes(rollup, "Pss"), socketCount(pid));
    const double before = ranSeconds(pid), start = realSeconds();
    QThread::sleep(idleSeconds);
    const double idleShare = (ranSeconds(pid) - before) / (realSeconds() - start);
    std::printf("%s, idle %d s: %.4f %% of one core\n", who, idleSeconds, 100 * idleShare);
    std::printf("%s, after the idle stretch: VmRSS %.2f MB\n", who,
                megabytes(proc(pid, QStringLiteral("status")), "VmRSS"));
    if (port) {
        const Spread shot =
            requestCost(pid, port, "/screenshot.png", kScreenshots, 1100, idleShare);
        std::printf("%s, GET /screenshot.png x %d: CPU %.1f / %.1f / %.1f ms (min / median / "
                    "max)\n",
                    who, kScreenshots, shot.min, shot.median, shot.max);
        const Spread st = requestCost(pid, port, "/status", kStatusRequests, 5, idleShare);
        std::printf("%s, GET /status x %d: CPU %.3f / %.3f / %.3f ms\n", who, kStatusRequests,
                    st.min, st.median, st.max);
        const Spread m = requestCost(pid, port, "/metrics", kStatusRequests, 5, idleShare);
        std::printf("%s, GET /metrics x %d: CPU %.3f / %.3f / %.3f ms\n", who, kStatusRequests,
                    m.min, m.median, m.max);
        std::printf("%s, after the requests: VmRSS %.2f MB\n", who,
                    megabytes(proc(pid, QStringLiteral("status")), "VmRSS"));
    }
    program.kill();
    program.waitForFinished();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: remote_bench IDLE-SECONDS VERDANE DEMO-FOLDER "
                             "[EARLIER-VERDANE]\n");
        return 2;
    }
    const int idle = QByteArray(argv[1]).toInt();
    const QString verdane = QString::fromLocal8Bit(argv[2]);
    const QString folder = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    try {
        if (argc == 5)
            measure("earlier build", QString::fromLocal8Bit(argv[4]), folder, {}, 0, idle);
        measure("remote off", verdane, folder, {}, 0, idle);
        const quint16 port = 19000 + quint16(QCoreApplication::applicationPid() % 1000);
        measure("remote on", verdane, folder, "Listen=127.0.0.1:" + QByteArray::number(port) + "\n",
                port, idle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "remote_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
