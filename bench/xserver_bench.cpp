// Resident memory and idle CPU of the real program on an X server, seen from outside through
// /proc, beside a bare Qt window of the same size measured in the same run (baseline_window).
// The baseline: its memory once its window is shown, its CPU over IDLE seconds of repainting
// one label a second, its memory again. Then the real program on a demo folder: its memory once
// the start has finished (the overview shown, both clocks running), its CPU over IDLE seconds of
// that overview, then, after the start's inactivity countdown has run out, "Start Screensaver"
// clicked on the overview's "Quick Actions" tab and its memory once a whole tour cycle (fifteen
// modules, each followed by the overview, ten seconds apiece) has been shown.
//   xserver_bench IDLE-SECONDS CYCLE-SECONDS VERDANE BASELINE DEMO-FOLDER
// DISPLAY names the X server (1920 x 1080). The click points come from the same main window
// laid out offscreen in this process, as the real window shows it.
#include "measure.h"
#include "wall_fixture.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSettleMs = 5000;
constexpr int kStartTimeoutMs = 120000;
// The countdown the program starts when its window is made; once it has run out, clicking
// "Start Screensaver" is the only thing that starts a tour, so the cycle is not begun again.
constexpr int kInactivityMs = 180000;

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QByteArray procFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read /proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.readAll();
}

// A "Name:   123 kB" field of /proc/PID/status or smaps_rollup, in megabytes.
double fieldMb(const QByteArray& text, const char* name) {
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024;
    fail(QStringLiteral("no %1 in /proc").arg(QLatin1String(name)));
}

struct Memory {
    double rss = 0, anon = 0, file = 0, shmem = 0; // VmRSS and its parts
    double pss = 0, pssAnon = 0, pssFile = 0, pssShmem = 0;
};

Memory memoryOf(qint64 pid) {
    const QByteArray status = procFile(pid, "status");
    const QByteArray rollup = procFile(pid, "smaps_rollup");
    return {fieldMb(status, "VmRSS"),    fieldMb(status, "RssAnon"),  fieldMb(status, "RssFile"),
            fieldMb(status, "RssShmem"), fieldMb(rollup, "Pss"),      fieldMb(rollup, "Pss_Anon"),
            fieldMb(rollup, "Pss_File"), fieldMb(rollup, "Pss_Shmem")};
}

void printMemory(const char* who, const char* when, const Memory& m) {
    std::printf("%s, %s: VmRSS %.1f MB (anon %.1f, file %.1f, shmem %.1f); Pss %.1f MB (anon "
                "%.1f, file %.1f, shmem %.1f)\n",
                who, when, m.rss, m.anon, m.file, m.shmem, m.pss, m.pssAnon, m.pssFile, m.pssShmem);
}

// Nanoseconds the scheduler has run the process: the first field of each thread's schedstat
// (the X connection's reader and Qt's pool threads count too), and of the main thread alone.
struct Runtime {
    std::uint64_t all = 0, main = 0;
};

Runtime runtimeOf(qint64 pid) {
    Runtime r;
    r.main = procFile(pid, "schedstat").split(' ').first().toULongLong();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (file.open(QIODevice::ReadOnly))
            r.all += file.readAll().split(' ').first().toULongLong();
    }
    return r;
}

// Percent of one core over `seconds` of the process left alone.
struct Idle {
    double all = 0, main = 0;
};

Idle idleOf(qint64 pid, int seconds) {
    const Runtime before = runtimeOf(pid);
    const double start = realSeconds();
    QThread::sleep(seconds);
    const double spent = realSeconds() - start;
    const Runtime after = runtimeOf(pid);
    return {100.0 * double(after.all - before.all) / 1e9 / spent,
            100.0 * double(after.main - before.main) / 1e9 / spent};
}

void printIdle(const char* who, const char* what, int seconds, const Idle& i) {
    std::printf("%s, %s, %d s: %.4f %% of one core (main thread %.4f %%)\n", who, what, seconds,
                i.all, i.main);
}

class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QString& folder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VERDANE_DATABASE"),
                   QStringLiteral("sqlite:") + folder + QStringLiteral("/refstore.db"));
        env.insert(QStringLiteral("VERDANE_PASSWORD_KEY_FILE"),
                   folder + QStringLiteral("/password.key"));
        env.remove(QStringLiteral("VERDANE_WINDOWED"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted())
            fail(QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString()));
        m_started = realSeconds();
    }
    ~Child() {
        m_process.kill();
        m_process.waitForFinished();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    qint64 pid() {
        if (m_process.state() != QProcess::Running)
            fail(QStringLiteral("%1 ended early: %2")
                     .arg(m_process.program(),
                          QString::fromLocal8Bit(m_process.readAllStandardError())));
        return m_process.processId();
    }
    // Sleeps until `ms` after the start.
    void waitUntil(int ms) const {
        const double left = m_started + ms / 1000.0 - realSeconds();
        if (left > 0)
            QThread::usleep(static_cast<unsigned long>(left * 1e6));
    }

private:
    QProcess m_process;
    double m_started = 0;
};

bool startFinished(const QString& folder) {
    QFile ini(folder + QStringLiteral("/VerdaneDB.ini"));
    if (!ini.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : ini.readAll().split('\n'))
        if (line.trimmed().toLower().startsWith("finished="))
            return true;
    return false;
}

void xdotoolClick(QPointF at) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(int(at.x())),
                QString::number(int(at.y())), QStringLiteral("click"), QStringLiteral("1")});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        fail(QStringLiteral("xdotool failed: %1")
                 .arg(QString::fromLocal8Bit(tool.readAllStandardError())));
}

QPointF reaching(const WallFixture& f, const ui::Control& control, QPointF at) {
    if (f.window.controlAt(at) != &control)
        fail(QStringLiteral("a click at (%1, %2) does not reach %3")
                 .arg(at.x())
                 .arg(at.y())
                 .arg(control.name()));
    return at;
}

// Where the "Quick Actions" tab header and then its "Start Screensaver" button are on the
// overview as a start leaves it.
struct ClickPoints {
    QPointF quickActions, startScreensaver;
};

ClickPoints clickPoints() {
    WallFixture f;
    f.revealAll();
    f.main.PanelZoom(kOverviewSection);
    f.main.layoutIfNeeded();
    const ui::TabItem& tab = *Overview1->TabItem2;
    ClickPoints points;
    points.quickActions =
        reaching(f, tab, tab.parent()->transformToWindow().mapRect(tab.headerRect()).center());
    f.window.click(points.quickActions);
    f.app.processMessages();
    const ui::Control& button = *Overview1->btnScreenSaverStart;
    points.startScreensaver = reaching(f, button, button.windowRect().center());
    return points;
}

void printComparison(const char* when, const Memory& program, const Memory& baseline) {
    std::printf("%s: VmRSS %.1f MB against the baseline's %.1f MB: +%.1f MB, ratio %.2f; Pss "
                "+%.1f MB, ratio %.2f\n",
                when, program.rss, baseline.rss, program.rss - baseline.rss,
                program.rss / baseline.rss, program.pss - baseline.pss, program.pss / baseline.pss);
}

int run(int idleSeconds, int cycleSeconds, const QString& verdane, const QString& baseline,
        const QString& folder) {
    const ClickPoints points = clickPoints();

    Memory baseStart, baseEnd;
    Idle baseIdle;
    {
        Child bare(baseline, {}, folder);
        bare.waitUntil(kSettleMs);
        baseStart = memoryOf(bare.pid());
        printMemory("baseline", "window shown", baseStart);
        baseIdle = idleOf(bare.pid(), idleSeconds);
        printIdle("baseline", "one label a second", idleSeconds, baseIdle);
        baseEnd = memoryOf(bare.pid());
        printMemory("baseline", "at the end", baseEnd);
    }

    Child program(verdane, {QStringLiteral("KPA210"), QStringLiteral("0"), QStringLiteral("0")},
                  folder);
    const double launched = realSeconds();
    while (!startFinished(folder)) {
        if ((realSeconds() - launched) * 1000 > kStartTimeoutMs)
            fail(QStringLiteral("the start did not finish"));
        program.pid();
        QThread::msleep(100);
    }
    std::printf("verdane: start finished %.1f s after launch\n", realSeconds() - launched);
    QThread::msleep(kSettleMs);
    const Memory afterStart = memoryOf(program.pid());
    printMemory("verdane", "after the start", afterStart);
    const Idle idle = idleOf(program.pid(), idleSeconds);
    printIdle("verdane", "overview, both clocks", idleSeconds, idle);

    program.waitUntil(kInactivityMs + kSettleMs);
    xdotoolClick(points.quickActions);
    QThread::msleep(1000);
    const Runtime tourStart = runtimeOf(program.pid());
    xdotoolClick(points.startScreensaver);
    QThread::sleep(cycleSeconds);
    const Runtime tourEnd = runtimeOf(program.pid());
    const double tourCpu = double(tourEnd.all - tourStart.all) / 1e9;
    std::printf("verdane: cpu over the %d s of the tour %.2f s\n", cycleSeconds, tourCpu);
    // The tour zooms 30 times; a click that missed leaves only the clocks' cost.
    if (tourCpu < 5 * idle.all / 100 * cycleSeconds)
        fail(QStringLiteral("the tour did not run: no more cpu than idle"));
    const Memory afterCycle = memoryOf(program.pid());
    printMemory("verdane", "after a tour cycle", afterCycle);

    printComparison("after the start", afterStart, baseStart);
    printComparison("after a tour cycle", afterCycle, baseEnd);
    std::printf("idle: %.4f %% against the baseline's %.4f %% of one core: ratio %.2f (target "
                "<= 0.05 %%)\n",
                idle.all, baseIdle.all, idle.all / baseIdle.all);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: xserver_bench IDLE-SECONDS CYCLE-SECONDS VERDANE BASELINE "
                             "DEMO-FOLDER   (DISPLAY: an X server of 1920 x 1080)\n");
        return 2;
    }
    // The click points are laid out offscreen; the programs measured get the X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        return run(std::atoi(argv[1]), std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]),
                   QString::fromLocal8Bit(argv[4]),
                   QDir(QString::fromLocal8Bit(argv[5])).absolutePath());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xserver_bench: %s\n", e.what());
        return 1;
    }
}
