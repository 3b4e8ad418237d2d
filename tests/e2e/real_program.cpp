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
    program = std::make_unique<DemoProgram>(folder.path(), *display, windowed);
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
