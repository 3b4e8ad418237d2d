// Starting the real program beside its reference.
#include "real_program.h"

#include "screen_checks.h"

namespace {
// A generous bound for a loaded machine and the sanitizer build; the start itself takes ~20 s.
constexpr int kStartTimeoutMs = 120000;
} // namespace

void RealProgramTest::startProgram(QSize windowed) {
    ASSERT_TRUE(folder.isValid() && referenceFolder.isValid());
    prepareDemoFolder(folder.path());
    prepareDemoFolder(referenceFolder.path());
    display = std::make_unique<XDisplay>();
    QProcessEnvironment settings;
    if (windowed.isValid()) {
        settings.insert(QStringLiteral("VERDANE_WINDOWED"),
                        QStringLiteral("%1x%2").arg(windowed.width()).arg(windowed.height()));
        // One pixel per unit, as the reference beside it draws: what a resize must keep is the
        // view in the window's units, whatever the scale.
        settings.insert(QStringLiteral("VERDANE_SCALE"), QStringLiteral("off"));
    }
    program = std::make_unique<DemoProgram>(folder.path(), *display, DemoProgram::kDemoArguments,
                                            settings);
    iniBefore = program->iniText();
    // Built while the real program starts; its own start runs in virtual time.
    reference = std::make_unique<ReferenceScreen>(
        referenceFolder.path(),
        windowed.isValid() ? windowed : QSize(XDisplay::kWidth, XDisplay::kHeight));
    QString seen;
    ASSERT_TRUE(program->waitForStart(kStartTimeoutMs, seen))
        << seen.toStdString() << "\nthe screen is kept in "
        << keepScreenshot(display->screenshot(), QStringLiteral("start")).toStdString();
}
