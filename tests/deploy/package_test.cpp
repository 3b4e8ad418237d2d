// The package as a facility's IT person meets it: what `cmake --install` puts in place, the
// .deb's files and dependencies, its unit accepted by systemd, and its program run from a
// scratch root where the .deb was unpacked: it answers --version, starts on the demo database
// and paints. The files are made once by the package_build fixture (make_package.cmake).
#include "demo_program.h"
#include "notify_socket.h"
#include "xdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kOut = QStringLiteral(PACKAGE_OUT);
const QString kRoot = kOut + QStringLiteral("/root");

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

Output runTool(const QString& program, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Output o;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " did not end: " << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
    }
    o.exitCode = p.exitCode();
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// The files (not folders) under `root`, as absolute paths of the installed system.
QSet<QString> filesUnder(const QString& root) {
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(it.next().mid(root.size()));
    return files;
}

const QStringList kRequired{
    "/usr/bin/verdane", "/usr/bin/verdane-store-password", "/usr/lib/systemd/user/verdane@.service",
    "/usr/share/man/man1/verdane.1.gz", "/usr/share/man/man1/verdane-check.1.gz",
    "/usr/share/man/man1/verdane-store-password.1.gz",
    "/usr/share/doc/verdane/examples/VerdaneDB.ini", "/usr/share/doc/verdane/changelog.gz",
    "/usr/share/doc/verdane/copyright",
    // The remote status's server, loaded only when the configuration asks for it.
    "/usr/lib/verdane/verdane-remote.so",
    // The licence of the font built into the program goes with it.
    "/usr/share/doc/verdane/inter-font-copyright"};
// Where the package may put files at all.
const QStringList kPlaces{"/usr/bin/verdane", "/usr/lib/systemd/user/verdane", "/usr/lib/verdane/",
                          "/usr/share/man/man1/", "/usr/share/doc/verdane/"};

void expectInstalledSet(const QSet<QString>& files, const char* where) {
    for (const QString& f : kRequired)
        EXPECT_TRUE(files.contains(f)) << where << " lacks " << f.toStdString();
    for (const QString& f : files) {
        const bool placed = std::any_of(kPlaces.begin(), kPlaces.end(),
                                        [&](const QString& p) { return f.startsWith(p); });
        EXPECT_TRUE(placed) << where << " holds " << f.toStdString();
        for (const char* build : {"test", "bench", "gtest", "CMake", ".a", ".h"})
            EXPECT_FALSE(f.contains(QLatin1String(build)))
                << where << " holds something of the build: " << f.toStdString();
    }
}

TEST(Package, InstallPutsTheProgramsTheUnitManPagesAndExamplesInPlaceAndNothingElse) {
    expectInstalledSet(filesUnder(kOut + "/destdir"), "the DESTDIR install");
}

TEST(Package, DebHoldsTheInstalledFilesAndNamesWhatTheProgramLoads) {
    const Output list = runTool("dpkg-deb", {"-c", kOut + "/verdane.deb"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    QSet<QString> files;
    for (const QString& line : list.out.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('d'))
            files.insert(line.section(' ', -1).mid(1)); // "./usr/bin/verdane"
    expectInstalledSet(files, "the .deb");
    EXPECT_EQ(files, filesUnder(kOut + "/destdir")) << "the .deb is what cmake --install makes";

    const Output info = runTool("dpkg-deb", {"-I", kOut + "/verdane.deb"});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(" Package: verdane\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(" Version: " VERDANE_VERSION "\n")) << info.out.toStdString();
    const QString depends = info.out.section(" Depends: ", 1).section('\n', 0, 0);
    // The libraries dpkg-shlibdeps finds, and the plugins, tools and fonts it cannot see.
    for (const char* p :
         {"libqt6core6", "libqt6gui6", "libqt6sql6 ", "libqt6network6", "libnettle8",
          "libqt6sql6-odbc", "libqt6sql6-sqlite", "unixodbc", "fontconfig"})
        EXPECT_TRUE(depends.contains(QLatin1String(p))) << p << " in: " << depends.toStdString();
    // The wall's font is built in; the whole font only serves names in other scripts.
    for (const char* p : {"gtest", "benchmark", "postgresql", "xvfb", "-dev", "fonts-inter"})
        EXPECT_FALSE(depends.contains(QLatin1String(p))) << p << " in: " << depends.toStdString();
    EXPECT_EQ(info.out.section(" Recommends: ", 1).section('\n', 0, 0),
              QStringLiteral("fonts-inter"))
        << info.out.toStdString();
}

// What Debian's own check of a package finds: no error, and none of the faults a package built
// by hand has (no changelog or copyright file, uncompressed manual pages, a made-up mail host).
TEST(Package, LintianFindsNoError) {
    const Output lintian = runTool("lintian", {"--tag-display-limit", "0", kOut + "/verdane.deb"});
    const QString report = lintian.out + lintian.err;
    EXPECT_EQ(lintian.exitCode, 0) << report.toStdString();
    EXPECT_FALSE(report.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)))
        << report.toStdString();
    for (const char* tag :
         {"no-changelog", "no-copyright-file", "uncompressed-manual-page", "bogus-mail-host"})
        EXPECT_FALSE(report.contains(QLatin1String(tag))) << report.toStdString();
}

// Every program of the package is built with the distribution's hardening: a position-
// independent executable, its relocations read-only after start-up with every symbol bound
// then, the stack protector and the checked forms of the C library's functions in use.
TEST(Package, ProgramsAreHardened) {
    const QStringList programs = QDir(kRoot + "/usr/bin").entryList(QDir::Files);
    ASSERT_GE(programs.size(), 3) << programs.join(' ').toStdString();
    for (const QString& name : programs) {
        SCOPED_TRACE(name.toStdString());
        const QString program = kRoot + "/usr/bin/" + name;
        const Output header = runTool("readelf", {"--file-header", "--wide", program});
        EXPECT_TRUE(header.out.contains(QRegularExpression("Type:\\s+DYN"))) << "not PIE";
        const Output dynamic = runTool("readelf", {"--dynamic", "--wide", program});
        EXPECT_TRUE(dynamic.out.contains(QRegularExpression("\\(FLAGS_1\\)\\s+Flags:.* NOW")))
            << dynamic.out.toStdString();
        EXPECT_TRUE(dynamic.out.contains(QRegularExpression("\\(FLAGS_1\\)\\s+Flags:.* PIE")))
            << dynamic.out.toStdString();
        EXPECT_TRUE(dynamic.out.contains(QRegularExpression("\\(FLAGS\\)\\s+BIND_NOW")))
            << dynamic.out.toStdString();
        const Output segments = runTool("readelf", {"--program-headers", "--wide", program});
        EXPECT_TRUE(segments.out.contains("GNU_RELRO")) << segments.out.toStdString();
        const Output symbols = runTool("readelf", {"--dyn-syms", "--wide", program});
        EXPECT_TRUE(symbols.out.contains(" __stack_chk_fail@")) << "no stack protector";
        EXPECT_TRUE(symbols.out.contains(QRegularExpression(" __\\w+_chk@")))
            << "no fortified function";
    }
}

TEST(Package, UnitStartsTheInstalledProgramAndSystemdAcceptsIt) {
    QFile unit(kRoot + "/usr/lib/systemd/user/verdane@.service");
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    EXPECT_TRUE(text.contains("\nExecStart=/usr/bin/verdane %i 0 0\n")) << text.toStdString();
    // The wall's folder is the same on every systemd version: %E, never StateDirectory= or %S,
    // which moved from ~/.config to ~/.local/state between versions.
    EXPECT_TRUE(text.contains("\nWorkingDirectory=%E/verdane/%i\n")) << text.toStdString();
    for (const QString& line : text.split('\n')) {
        if (!line.startsWith('#')) {
            EXPECT_FALSE(line.contains("%S") || line.contains("StateDirectory"))
                << line.toStdString();
        }
    }

    // systemd checks that the program exists: the copy names it in the scratch root. A user
    // manager's runtime folder is all the check needs, no running systemd.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile copy(folder.filePath("verdane@KPA210.service"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(QString(text).replace("=/usr/bin/", "=" + kRoot + "/usr/bin/").toUtf8());
    copy.close();
    const QString runtime = folder.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    const Output verify =
        runTool("systemd-analyze", {"--user", "--man=no", "verify", copy.fileName()}, env);
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    EXPECT_EQ(verify.out + verify.err, QString()) << "warnings are faults of the unit too";
}

TEST(Package, InstalledProgramAnswersItsVersionAndStartsAndPaints) {
    const Output version = runTool(kRoot + "/usr/bin/verdane", {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "verdane " VERDANE_VERSION "\n");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    prepareDemoFolder(folder.path()); // with the installed verdane-store-password
    // A white root: the first frame, which is mostly black, shows against it.
    XDisplay display(QSize(XDisplay::kWidth, XDisplay::kHeight), {QStringLiteral("-wr")});
    const QImage before = display.screenshot();
    NotifySocket socket;
    DemoProgram program(folder.path(), display);
    QByteArrayList seen;
    ASSERT_TRUE(socket.waitFor("READY=1", 60000, seen))
        << seen.join(" | ").toStdString() << program.errors().toStdString();
    // Ready means painted: the first frame is on the screen where the bare server was.
    EXPECT_NE(display.screenshot(), before) << "ready, but nothing painted";
    ASSERT_TRUE(socket.waitFor("STATUS=connecting to KPA210", 60000, seen))
        << seen.join(" | ").toStdString() << program.errors().toStdString();
    EXPECT_TRUE(program.isRunning()) << program.errors().toStdString();
}

} // namespace
