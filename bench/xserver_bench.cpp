// Resident memory and idle CPU of the real program on an X server, seen from outside through
// /proc, beside a bare Qt window of the same size (baseline_window) that runs on an X server of
// its own from before the program starts to the end, repainting one label a second, and is
// measured in the same seconds as the program each time: a machine whose speed moves from one
// minute to the next moves both alike. The real program on a demo folder: its memory once the
// start has finished (the overview shown, both clocks running), its CPU over IDLE seconds of
// that overview and its memory again; then, after the start's inactivity countdown has run out,
// "Start Screensaver" clicked on the overview's "Quick Actions" tab and its memory once a whole
// tour cycle (fifteen modules, each followed by the overview, ten seconds apiece) has been shown;
// then the tour stopped on the overview by a touch on its own navigation button, CPU over IDLE
// seconds and memory once more.
//   xserver_bench IDLE-SECONDS CYCLE-SECONDS VERDANE BASELINE DEMO-FOLDER
// A CYCLE-SECONDS of 0 stops after the first idle stretch of the program: the idle figures
// alone, in a third of the time.
// DISPLAY names the program's X server, BASELINE_DISPLAY a second one of the same size for the
// bare window. The click points come from the same main window laid out offscreen in this
// process at the X server's size, as the real window shows it.
#include "measure.h"
#include "wall_fixture.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include <QDir>
#include <QFile>
#include <QHash>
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
    double heap = 0; // the [heap] mapping's resident part, in use by malloc or not
};

Memory memoryOf(qint64 pid) {
    const QByteArray status = procFile(pid, "status");
    const QByteArray rollup = procFile(pid, "smaps_rollup");
    return {fieldMb(status, "VmRSS"),
            fieldMb(status, "RssAnon"),
            fieldMb(status, "RssFile"),
            fieldMb(status, "RssShmem"),
            fieldMb(rollup, "Pss"),
            fieldMb(rollup, "Pss_Anon"),
            fieldMb(rollup, "Pss_File"),
            fieldMb(rollup, "Pss_Shmem"),
            double(heapResidentKb(long(pid))) / 1024};
}

void printMemory(const char* who, const char* when, const Memory& m) {
    std::printf("%s, %s: VmRSS %.1f MB (anon %.1f, of it [heap] %.2f, file %.1f, shmem %.1f); Pss "
                "%.1f MB (anon %.1f, file %.1f, shmem %.1f)\n",
                who, when, m.rss, m.anon, m.heap, m.file, m.shmem, m.pss, m.pssAnon, m.pssFile,
                m.pssShmem);
}

// Nanoseconds the scheduler has run each thread of the process: the first field of its
// schedstat. The X connection's reader and Qt's pool threads count too; pool threads that end
// take their time with them, so a stretch counts the threads alive at its end.
using Runtimes = QHash<QString, std::uint64_t>;

Runtimes runtimesOf(qint64 pid) {
    Runtimes r;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (file.open(QIODevice::ReadOnly))
            r.insert(tid, file.readAll().split(' ').first().toULongLong());
    }
    return r;
}

// Seconds run between two readings, by every thread and by the main thread alone.
struct Ran {
    double all = 0, main = 0;
};

Ran ranBetween(qint64 pid, const Runtimes& before, const Runtimes& after) {
    Ran ran;
    for (auto i = after.cbegin(); i != after.cend(); ++i) {
        const double s = double(i.value() - before.value(i.key(), 0)) / 1e9;
        ran.all += s;
        if (i.key() == QString::number(pid))
            ran.main = s;
    }
    return ran;
}

// Percent of one core over the same `seconds` of the program and the baseline left alone.
struct Idle {
    Ran program, baseline;
};

Idle idleOf(qint64 program, qint64 baseline, int seconds) {
    const Runtimes programBefore = runtimesOf(program);
    const Runtimes baselineBefore = runtimesOf(baseline);
    const double start = realSeconds();
    QThread::sleep(seconds);
    const double spent = realSeconds() - start;
    const Ran p = ranBetween(program, programBefore, runtimesOf(program));
    const Ran b = ranBetween(baseline, baselineBefore, runtimesOf(baseline));
    return {{100.0 * p.all / spent, 100.0 * p.main / spent},
            {100.0 * b.all / spent, 100.0 * b.main / spent}};
}

void printIdle(const char* what, int seconds, const Idle& i) {
    std::printf("verdane, %s, %d s: %.4f %% of one core (main thread %.4f %%); baseline, one label "
                "a second, the same seconds: %.4f %% (main thread %.4f %%); ratio %.2f\n",
                what, seconds, i.program.all, i.program.main, i.baseline.all, i.baseline.main,
                i.program.all / i.baseline.all);
}

class Child {
public:
    // On the X server `display` names, where it is given.
    Child(const QString& program, const QStringList& arguments, const QString& folder,
          const QString& display = {}) {
        QProcessEnvironment environment = demoEnvironment(folder);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        // Both channels go straight on: one held in a pipe nobody reads while the bench sleeps
        // would stop the program at its first 64 kB of messages.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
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
            fail(
                QStringLiteral("%1 ended early (its messages are above)").arg(m_process.program()));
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

// What xdotool prints for `args`; fails when it cannot run.
QByteArray xdotool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        fail(QStringLiteral("xdotool failed: %1")
                 .arg(QString::fromLocal8Bit(tool.readAllStandardError())));
    return tool.readAllStandardOutput();
}

void xdotoolClick(QPointF at) {
    xdotool({QStringLiteral("mousemove"), QString::number(int(at.x())),
             QString::number(int(at.y())), QStringLiteral("click"), QStringLiteral("1")});
}

// The size of the program's X server, in pixels.
QSize screenPixels() {
    const QList<QByteArray> wh = xdotool({QStringLiteral("getdisplaygeometry")}).split(' ');
    const QSize size = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].trimmed().toInt()) : QSize();
    if (size.isEmpty())
        fail(QStringLiteral("xdotool getdisplaygeometry gave no size"));
    return size;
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
// overview as a start leaves it, and the overview's own navigation button, which stops a tour
// without zooming: in the X server's pixels, the form laid out as the program lays it out there
// (its design size fitted to the screen).
struct ClickPoints {
    QPointF quickActions, startScreensaver, ownButton;
};

ClickPoints clickPoints() {
    const QSize pixels = screenPixels();
    WallFixture f;
    // The fixture's window shows the form at its design size, one pixel per unit.
    const qreal scale = ui::fitScale(pixels, f.window.size());
    f.window.resize(pixels, scale);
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
    const ui::Control& own =
        *Overview1->btnNav[std::size_t(moduleInfo(kOverviewSection).navButton)];
    points.ownButton = reaching(f, own, own.windowRect().center());
    for (QPointF* p : {&points.quickActions, &points.startScreensaver, &points.ownButton})
        *p *= scale;
    return points;
}

int run(int idleSeconds, int cycleSeconds, const QString& verdane, const QString& baseline,
        const QString& folder) {
    const ClickPoints points = clickPoints();

    const QString bareDisplay = qEnvironmentVariable("BASELINE_DISPLAY");
    if (bareDisplay.isEmpty() || bareDisplay == qEnvironmentVariable("DISPLAY"))
        fail(QStringLiteral("BASELINE_DISPLAY must name a second X server of the same size: under "
                            "the program's window the bare window is hidden and costs less"));
    Child bare(baseline, {}, folder, bareDisplay);
    bare.waitUntil(kSettleMs);
    printMemory("baseline", "window shown", memoryOf(bare.pid()));
    // Both read at the same moment: the baseline's file pages move with what the machine has
    // read lately, as the program's do.
    auto compare = [&](const char* when, qint64 program) {
        const Memory p = memoryOf(program), b = memoryOf(bare.pid());
        printMemory("verdane", when, p);
        std::printf("%s: VmRSS %.1f MB against the baseline's %.1f MB: %+.1f MB, ratio %.2f; Pss "
                    "%+.1f MB, ratio %.2f\n",
                    when, p.rss, b.rss, p.rss - b.rss, p.rss / b.rss, p.pss - b.pss, p.pss / b.pss);
    };

    // A folder used before already records a start: this one's is the next "Finished=".
    const QByteArray finishedBefore = finishedLine(folder);
    Child program(verdane, {QStringLiteral("KPA210"), QStringLiteral("0"), QStringLiteral("0")},
                  folder);
    const double launched = realSeconds();
    for (QByteArray now = finishedBefore; now.isEmpty() || now == finishedBefore;
         now = finishedLine(folder)) {
        if ((realSeconds() - launched) * 1000 > kStartTimeoutMs)
            fail(QStringLiteral("the start did not finish"));
        program.pid();
        QThread::msleep(100);
    }
    std::printf("verdane: start finished %.1f s after launch\n", realSeconds() - launched);
    QThread::msleep(kSettleMs);
    compare("after the start", program.pid());
    const Idle idle = idleOf(program.pid(), bare.pid(), idleSeconds);
    printIdle("overview, both clocks", idleSeconds, idle);
    compare("after the start and the idle stretch", program.pid());
    if (cycleSeconds == 0) {
        std::printf("idle: %.4f %% against the baseline's %.4f %% of one core: ratio %.2f, "
                    "difference %.4f %% (target: ratio <= 1.3)\n",
                    idle.program.all, idle.baseline.all, idle.program.all / idle.baseline.all,
                    idle.program.all - idle.baseline.all);
        return 0;
    }

    program.waitUntil(kInactivityMs + kSettleMs);
    xdotoolClick(points.quickActions);
    QThread::msleep(1000);
    const Runtimes tourStart = runtimesOf(program.pid());
    xdotoolClick(points.startScreensaver);
    QThread::sleep(cycleSeconds);
    const double tourCpu = ranBetween(program.pid(), tourStart, runtimesOf(program.pid())).all;
    std::printf("verdane: cpu over the %d s of the tour %.2f s\n", cycleSeconds, tourCpu);
    // The tour zooms 30 times; a click that missed leaves only the clocks' cost.
    if (tourCpu < 5 * idle.program.all / 100 * cycleSeconds)
        fail(QStringLiteral("the tour did not run: no more cpu than idle"));
    compare("after a tour cycle", program.pid());
    // The tour ended its cycle on the overview; a touch there stops it where it is.
    xdotoolClick(points.ownButton);
    const Idle idleAfter = idleOf(program.pid(), bare.pid(), idleSeconds);
    printIdle("overview after the tour, both clocks", idleSeconds, idleAfter);
    compare("after a tour cycle and the idle stretch", program.pid());
    std::printf("idle: %.4f %% and %.4f %% (after the tour) against the baseline's %.4f %% and "
                "%.4f %% of one core in the same seconds: ratios %.2f and %.2f (target: ratio "
                "<= 1.3)\n",
                idle.program.all, idleAfter.program.all, idle.baseline.all, idleAfter.baseline.all,
                idle.program.all / idle.baseline.all,
                idleAfter.program.all / idleAfter.baseline.all);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 6 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) < 0) {
        std::fprintf(stderr,
                     "usage: xserver_bench IDLE-SECONDS CYCLE-SECONDS VERDANE BASELINE "
                     "DEMO-FOLDER   (DISPLAY and BASELINE_DISPLAY: two X servers of one size)\n");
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
