// The real program on the demo database, in a real X window, on the system clock, touched
// with a real pointer: its start ends on the overview filling the window and is recorded in the
// INI file, a touch on a wall label zooms into that module with its navigation column, and
// "Shutdown Verdane" ends the process at once with exit code 0.
#include "real_program.h"
#include "screen_checks.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include <QDir>

#include <memory>

namespace {

// A generous bound for a loaded machine and the sanitizer build.
constexpr int kExitTimeoutMs = 10000;

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGreen = 0xFF355E3B;
constexpr QRgb kTabBody = 0xFF303030;

// A point on a tile's card in its lower left corner, where no text is drawn.
QPointF cardPoint(const ui::Control& tab) {
    const QRectF r = tab.windowRect();
    return {r.left() + 10, r.bottom() - 5};
}

// Beside the caption of a button, on its own colour.
QPointF besideCaption(const ui::Control& button) {
    const QRectF r = button.windowRect();
    return {r.left() + 6, r.center().y()};
}

class RealProgram : public RealProgramTest {
protected:
    void SetUp() override { startProgram(); }

    TOverview1& overview() const { return *Overview1; }
    ModuleScreen& screen(int section) const { return reference->main.screen(section); }

    // Clicks a control on the real screen where the reference shows it, after the reference.
    void click(const ui::Control& control) { display->click(reference->click(control)); }

    // What every module screen that fills the window shows: nothing of the window behind it,
    // a black frame, its name on the first tab, and all seventeen navigation buttons unfolded
    // at the right edge.
    std::vector<ScreenCheck> moduleChecks(const ModuleScreen& s) const {
        const QRectF w(0, 0, XDisplay::kWidth, XDisplay::kHeight);
        std::vector<ScreenCheck> checks{nothingUncovered()};
        checks.push_back(sameText(reference->image(), reference->imageWithoutText(*s.TabItem1),
                                  ReferenceScreen::headerRect(*s.TabItem1),
                                  QStringLiteral("the first tab \"%1\"").arg(s.TabItem1->text())));
        for (const QPointF at :
             {QPointF(2, w.center().y()), QPointF(w.center().x(), 2),
              QPointF(w.center().x(), w.bottom() - 3), QPointF(w.right() - 3, w.center().y())})
            checks.push_back(colourNear(at, kBlack, 2, QStringLiteral("the black frame")));
        const QRectF column = s.PanelNav1->windowRect();
        EXPECT_NEAR(column.right(), w.right() - s.RootPanel->padding().right, 1)
            << s.name().toStdString();
        EXPECT_NEAR(column.width(), 100, 1) << s.name().toStdString();
        for (const ui::Button* b : s.btnNav)
            checks.push_back(enabledRed(besideCaption(*b),
                                        QStringLiteral("%1 \"%2\"").arg(b->name(), b->text())));
        return checks;
    }

    // The overview after the start: its tiles in their colours, the database named
    // connected, the progress bar gone.
    std::vector<ScreenCheck> overviewChecks() const {
        const TOverview1& o = overview();
        std::vector<ScreenCheck> checks = moduleChecks(o);
        const struct {
            const ui::TabItem* tab;
            QRgb fill;
        } tiles[] = {
            {o.TabItemRound, kWhite}, {o.TabItem4, kWhite},      {o.TabItem6, kGreen},
            {o.TabItem7, kGreen},     {o.TabItem8, kGreen},      {o.TabItem9, kGreen},
            {o.TabItem10, kWhite},    {o.TabItem11, kWhite},     {o.TabItem12, 0xFF483D8B},
            {o.TabItem13, kWhite},    {o.TabItem5, 0xFF8B0000},  {o.TabItem14, 0xFF2F4F4F},
            {o.TabItem15, kGreen},    {o.TabItem16, 0xFF2F4F4F},
        };
        for (const auto& t : tiles)
            checks.push_back(colourNear(cardPoint(*t.tab), t.fill, 2,
                                        QStringLiteral("the card of \"%1\"").arg(t.tab->text())));
        checks.push_back(
            sameText(reference->image(), reference->imageWithoutText(*o.lblDBName),
                     o.lblDBName->windowRect(),
                     QStringLiteral("the database line \"%1\"").arg(o.lblDBName->text())));
        const QPointF bar = reference->main.ProgressBar1->windowRect().center();
        checks.push_back(colourNear(bar, reference->image().pixel(bar.toPoint()), 2,
                                    QStringLiteral("where the progress bar was")));
        return checks;
    }
};

TEST_F(RealProgram, StartEndsOnTheOverviewFillingTheWindowAndIsRecorded) {
    EXPECT_TRUE(screenShows(*display, overviewChecks(), QStringLiteral("overview")));

    const QString startup = QStringLiteral("Startup");
    const auto value = [&](const char* key) {
        return program->ini(startup, QString::fromLatin1(key)).value_or(QStringLiteral("(none)"));
    };
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime started = QDateTime::fromString(value("Started"), format);
    const QDateTime finished = QDateTime::fromString(value("Finished"), format);
    ASSERT_TRUE(started.isValid()) << value("Started").toStdString();
    ASSERT_TRUE(finished.isValid()) << value("Finished").toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_LE(program->launched(), started);
    EXPECT_LE(started, finished);
    EXPECT_LE(finished, now);
    bool number = false;
    const qint64 ms = value("Milliseconds").toLongLong(&number);
    ASSERT_TRUE(number) << value("Milliseconds").toStdString();
    // The stamps are whole seconds; the duration is to the millisecond.
    EXPECT_NEAR(double(ms), double(started.msecsTo(finished)), 1000.0);
    EXPECT_GE(ms, 12000) << "the start's own pauses alone take 12 s";
    EXPECT_LE(ms, program->launched().msecsTo(now) + 1000);

    // The bar was paced by the duration the file held before this start (90 s when none).
    const int barWidth = int(reference->main.ProgressBar1->width());
    const qint64 paced = ("0" + iniValue(iniBefore, startup, QStringLiteral("Milliseconds"))
                                    .value_or(QStringLiteral("90000")))
                             .toLongLong();
    EXPECT_EQ(value("ProgressBar"), QString::number(barWidth));
    EXPECT_EQ(value("ProgressTime"), QString::number(paced / barWidth));

    const QString databases = QStringLiteral("Databases");
    const QString site = QStringLiteral("KPA210");
    ASSERT_TRUE(iniValue(iniBefore, databases, site).has_value());
    EXPECT_EQ(program->ini(databases, site), iniValue(iniBefore, databases, site))
        << "the stored password survives the write-back";
    EXPECT_FALSE(program->iniText().contains("demo-password")) << "no password in clear";
    EXPECT_TRUE(program->isRunning()) << program->errors().toStdString();
}

TEST_F(RealProgram, WallLabelZoomsIntoItsModuleWithTheNavigationColumnUnfolded) {
    ASSERT_TRUE(screenShows(*display, overviewChecks(), QStringLiteral("overview")));

    // The overview's first navigation button leads to the wall: sixteen cells, each named.
    click(*overview().btnNav[0]);
    std::vector<ScreenCheck> wall{nothingUncovered()};
    for (const ModuleInfo& m : kCatalogue) {
        ui::Label& label = reference->main.wallLabel(m.section);
        const QRectF cell = label.windowRect();
        const QString what = QStringLiteral("the cell of %1").arg(label.text());
        wall.push_back(sameText(reference->image(), reference->imageWithoutText(label), cell,
                                QStringLiteral("the name on ") + what));
        wall.push_back(colourNear({cell.left(), cell.center().y()}, kBlack, 8,
                                  QStringLiteral("the left edge of ") + what));
        wall.push_back(colourNear({cell.center().x(), cell.top()}, kBlack, 8,
                                  QStringLiteral("the top edge of ") + what));
        const QPointF body(cell.left() + cell.width() / 10, cell.bottom() - cell.height() / 10);
        wall.push_back(colourNear(body, reference->image().pixel(body.toPoint()), 3,
                                  QStringLiteral("the screen in ") + what));
    }
    ASSERT_TRUE(screenShows(*display, wall, QStringLiteral("wall")));

    // A touch on the Lights cell: its screen fills the window, its body plain.
    click(reference->main.wallLabel(1));
    const ModuleScreen& lights = screen(1);
    std::vector<ScreenCheck> module = moduleChecks(lights);
    const QRectF body = lights.TabControl1->windowRect().adjusted(40, 60, -40, -40);
    for (const QPointF at : {body.topLeft(), body.center(), body.bottomRight()})
        module.push_back(colourNear(at, kTabBody, 2, QStringLiteral("the body of Lights")));
    ASSERT_TRUE(screenShows(*display, module, QStringLiteral("lights")));

    // Its navigation column leads on to the overview.
    click(*lights.btnNav[std::size_t(moduleInfo(kOverviewSection).navButton)]);
    EXPECT_TRUE(screenShows(*display, overviewChecks(), QStringLiteral("overview-again")));
    EXPECT_TRUE(program->isRunning()) << program->errors().toStdString();
}

TEST_F(RealProgram, ShutdownButtonEndsTheProcessAtOnceWithExitCodeZero) {
    TOverview1& o = overview();
    display->click(reference->clickHeader(*o.TabItem2));
    std::vector<ScreenCheck> quickActions;
    for (const ui::Button* b :
         {o.btnScreenSaverStart, o.btnScreenSaverStatus, o.btnShutdownVerdane}) {
        const QPointF at = besideCaption(*b);
        quickActions.push_back(colourNear(at, reference->image().pixel(at.toPoint()), 3,
                                          QStringLiteral("the button \"%1\"").arg(b->text())));
    }
    ASSERT_TRUE(screenShows(*display, quickActions, QStringLiteral("quick-actions")));
    const QByteArray iniAtShutdown = program->iniText();

    // Not replayed in the reference: there it would end the test.
    display->click(reference->pointOf(*o.btnShutdownVerdane));
    int exitCode = -1;
    ASSERT_TRUE(program->waitForExit(kExitTimeoutMs, exitCode))
        << "still running; standard error: " << program->errors().toStdString();
    EXPECT_EQ(exitCode, 0) << program->errors().toStdString();
    EXPECT_EQ(program->iniText(), iniAtShutdown) << "the shutdown writes nothing";
}

} // namespace
