// Zoom and navigation on the manual clock: the geometry of every view, the twelve increments,
// the state after each kind of move, clicks through the window, and re-entrancy.
#include "system_fixture.h"

#include "modules/modules.h"
#include "modules/overview.h"

#include <random>

namespace {

class WallViewTest : public SystemTest {
protected:
    explicit WallViewTest(QSize size = QSize(1920, 1080)) : SystemTest(size) { revealAll(); }
    ui::Label& label(int section) { return main.wallLabel(section); }
    ui::Button& navButton(int onSection, int toSection) {
        return *main.screen(onSection).btnNav[std::size_t(moduleInfo(toSection).navButton)];
    }
    ui::Button& wallButton(int onSection) { return *main.screen(onSection).btnNav[0]; }
    QPointF gridPosition() const { return main.MainGrid->position(); }

    // The whole control tree at rest on `section` at the window's present size: the grid laid
    // out with one cell per window and standing on the section, only its column unfolded, every
    // other label visible and touchable, its first tab shown.
    void expectViewOn(int section, double positionTolerance = 0) {
        SCOPED_TRACE(testing::Message() << "view on " << section << " at " << window.size().width()
                                        << "x" << window.size().height());
        const double w = window.size().width(), h = window.size().height();
        EXPECT_FALSE(main.CurrentlyAnimating);
        EXPECT_EQ(main.CurrentSec, section);
        EXPECT_EQ(main.MainGrid->width(), 4 * w);
        EXPECT_EQ(main.MainGrid->height(), 4 * h);
        QPointF at(0, 0);
        if (section != 0) {
            const int cellTag = moduleInfo(section).cellTag;
            at = QPointF((1 - cellColumn(cellTag)) * w, (1 - cellRow(cellTag)) * h);
        }
        EXPECT_NEAR(gridPosition().x(), at.x(), positionTolerance);
        EXPECT_NEAR(gridPosition().y(), at.y(), positionTolerance);
        const float scale = section == 0 ? 0.25f : 1.0f;
        EXPECT_EQ(main.MainGrid->scaleX(), scale);
        EXPECT_EQ(main.MainGrid->scaleY(), scale);
        for (const ModuleInfo& m : kCatalogue) {
            const bool shown = m.section == section;
            EXPECT_NEAR(main.screen(m.section).PanelNav1->width(), shown ? 100 : 0, 1e-4) << m.stem;
            EXPECT_NEAR(label(m.section).opacity(), shown ? 0 : 0.75, 1e-6) << m.stem;
            EXPECT_EQ(label(m.section).hitTest(), !shown) << m.stem;
        }
        if (section != 0) {
            const ModuleScreen& s = main.screen(section);
            EXPECT_EQ(s.TabControl1->activeTab(), s.TabItem1);
        }
    }

    // A tap, as a hand would make it, on one of the wall labels and navigation buttons that the
    // window shows at this moment, chosen by `pick`.
    void tapSomethingShown(std::uint32_t pick) {
        main.layoutIfNeeded();
        const QRectF inside(QPointF(), QSizeF(window.size()));
        std::vector<QPointF> targets;
        auto consider = [&](const ui::Control& c) {
            const QPointF at = c.windowRect().center();
            if (inside.contains(at) && window.controlAt(at) == &c && c.isEnabledInTree())
                targets.push_back(at);
        };
        for (const ModuleInfo& m : kCatalogue) {
            consider(label(m.section));
            for (const ui::Button* b : main.screen(m.section).btnNav)
                consider(*b);
        }
        if (!targets.empty())
            window.click(targets[pick % targets.size()]);
    }

    // Every tap on a wall label or navigation button from here on is recorded before it acts.
    void recordTaps() {
        auto record = [this](ui::Control& c) {
            c.onClick = [this, original = c.onClick](ui::Control& sender) {
                lastTapped = sender.tag();
                tapsDuringZooms += main.CurrentlyAnimating ? 1 : 0;
                original(sender);
            };
        };
        for (const ModuleInfo& m : kCatalogue) {
            record(label(m.section));
            for (ui::Button* b : main.screen(m.section).btnNav)
                record(*b);
        }
    }

    int lastTapped = -1;
    int tapsDuringZooms = 0;
};

using ZoomTest = WallViewTest;

TEST_F(ZoomTest, EachModuleIsReachedAtItsCellsPositionAtScaleOne) {
    const struct {
        int cellTag;
        QPointF position;
    } cases[] = {
        {11, {0, 0}}, {44, {-3.0 * W, -3.0 * H}}, {23, {-2.0 * W, -1.0 * H}}, {41, {0, -3.0 * H}}};
    for (const auto& c : cases) {
        const int section = moduleInCell(c.cellTag).section;
        main.PanelZoom(section);
        EXPECT_EQ(gridPosition(), c.position) << c.cellTag;
        EXPECT_EQ(main.MainGrid->scaleX(), 1.0f);
        EXPECT_EQ(main.MainGrid->scaleY(), 1.0f);
        EXPECT_EQ(main.CurrentSec, section);
    }
}

TEST_F(ZoomTest, WallToModuleAdvancesInTwelveEqualIncrements) {
    // Imaging, cell 23: every frame is checked from inside the paced wait.
    std::vector<float> scales, columns, opacities;
    ui::Timer& probe = main.addTimer("probe", 10, true);
    ModuleScreen& imaging = main.screen(7);
    probe.onTimer = [&](ui::Timer&) {
        if (main.CurrentlyAnimating) {
            scales.push_back(main.MainGrid->scaleX());
            columns.push_back(imaging.PanelNav1->width());
            opacities.push_back(label(7).opacity());
        }
    };
    main.PanelZoom(7);
    probe.setEnabled(false);
    ASSERT_GE(scales.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(scales[i], 0.25 + 0.0625 * double(i + 1), 1e-6) << i;
        EXPECT_NEAR(columns[i], 100.0 / 12 * double(i + 1), 1e-4) << i;
        EXPECT_NEAR(opacities[i], 0.75 - 0.0625 * double(i + 1), 1e-6) << i;
    }
    EXPECT_EQ(main.MainGrid->scaleX(), 1.0f);
    EXPECT_EQ(gridPosition(), QPointF(-2 * W, -H));
    EXPECT_NEAR(imaging.PanelNav1->width(), 100, 1e-4);
    EXPECT_NEAR(label(7).opacity(), 0, 1e-6);
    EXPECT_FALSE(label(7).hitTest());
    EXPECT_FALSE(main.CurrentlyAnimating);
    EXPECT_EQ(main.CurrentNav, imaging.PanelNav1);
    EXPECT_EQ(main.CurrentLab, &label(7));
    // The zoom takes twelve 10 ms frames and nothing more.
    EXPECT_EQ(time.elapsed(), 120u);
}

TEST_F(ZoomTest, ModuleToModuleByNavigationButtonKeepsScaleOne) {
    click(label(1)); // Lights, cell 12
    ASSERT_EQ(main.CurrentSec, 1);
    click(navButton(1, 10)); // to Alarms, cell 13, from the Lights screen's column
    EXPECT_EQ(main.CurrentSec, 10);
    EXPECT_EQ(gridPosition(), QPointF(-2 * W, 0));
    EXPECT_EQ(main.MainGrid->scaleX(), 1.0f);
    EXPECT_NEAR(main.screen(1).PanelNav1->width(), 0, 1e-4);
    EXPECT_NEAR(main.screen(10).PanelNav1->width(), 100, 1e-4);
    EXPECT_NEAR(label(1).opacity(), 0.75, 1e-6);
    EXPECT_TRUE(label(1).hitTest());
    EXPECT_NEAR(label(10).opacity(), 0, 1e-6);
    EXPECT_FALSE(label(10).hitTest());
}

TEST_F(ZoomTest, ModuleToWallFoldsTheColumnAndBringsTheLabelBack) {
    click(label(6)); // Labour, cell 44
    click(wallButton(6));
    EXPECT_EQ(main.CurrentSec, 0);
    EXPECT_EQ(gridPosition(), QPointF(0, 0));
    EXPECT_EQ(main.MainGrid->scaleX(), 0.25f);
    EXPECT_NEAR(main.screen(6).PanelNav1->width(), 0, 1e-4);
    EXPECT_NEAR(label(6).opacity(), 0.75, 1e-6);
    EXPECT_TRUE(label(6).hitTest());
    EXPECT_EQ(main.CurrentNav, nullptr);
    EXPECT_EQ(main.CurrentLab, nullptr);
}

// A zoom back to the wall draws its texts shrunk from larger images for most of its frames:
// each of its twelve steps paints one frame, not a second one to sharpen them, and a moment
// after its last frame the wall shows them as sharp as before the zoom.
TEST_F(ZoomTest, ZoomToTheWallPaintsOneFrameAStepAndEndsSharp) {
    const QImage before = window.image();
    main.PanelZoom(7);
    const auto frames = window.framesPainted();
    main.PanelZoom(kWallSection);
    EXPECT_EQ(window.framesPainted() - frames, 12u);
    app.runFor(1000);
    EXPECT_TRUE(window.image() == before) << "the wall differs from the wall before the zoom";
}

TEST_F(ZoomTest, UnfoldedColumnNarrowsTheTabControlByItsWidth) {
    click(label(3));
    main.layoutIfNeeded();
    EXPECT_NEAR(main.screen(3).TabControl1->width(), W - 10 - 100, 1e-3);
}

TEST_F(ZoomTest, ZoomingInBringsTheFirstTabBack) {
    click(label(16));
    ui::TabControl& tabs = *Overview1->TabControl1;
    tabs.setTabIndex(1);
    click(wallButton(16));
    EXPECT_EQ(tabs.tabIndex(), 1) << "leaving a module keeps its tab";
    click(label(16));
    EXPECT_EQ(tabs.tabIndex(), 0);
}

TEST_F(ZoomTest, ButtonOfTheShownSectionRestartsTheCountdownWithoutZooming) {
    click(label(5));
    time.clock.advance(100'000);
    const auto before = time.elapsed();
    click(navButton(5, 5));
    EXPECT_EQ(time.elapsed(), before) << "no zoom ran";
    EXPECT_EQ(main.CurrentSec, 5);
    // The countdown restarted at the click: nothing at 180 s after the first click.
    app.runFor(179'999);
    EXPECT_TRUE(main.UserInactivityTimer->isEnabled());
    app.runFor(1);
    EXPECT_FALSE(main.UserInactivityTimer->isEnabled());
}

TEST_F(ZoomTest, ZoomToTheShownSectionChangesNothing) {
    main.PanelZoom(0);
    EXPECT_EQ(time.elapsed(), 0u);
    EXPECT_FALSE(main.CurrentlyAnimating);
}

TEST_F(ZoomTest, DisabledButtonsAndUntouchableLabelsDoNotReact) {
    ui::Button& button = navButton(1, 2);
    click(label(1));
    button.setEnabled(false);
    click(button);
    EXPECT_EQ(main.CurrentSec, 1);
    click(wallButton(1));
    label(2).setHitTest(false);
    click(label(2));
    EXPECT_EQ(main.CurrentSec, 0);
}

TEST_F(ZoomTest, ClickDuringAZoomSupersedesItAfterABoundedWait) {
    // A click on the Lights column's Packing button 60 ms into the zoom from the wall to
    // Lights: it waits 12 x 30 ms for the running zoom, then makes its own zoom completely.
    std::uint64_t nestedStart = 0, nestedEnd = 0;
    ui::Button& toPacking = navButton(1, 2);
    toPacking.onClick = [&](ui::Control& sender) {
        nestedStart = time.elapsed();
        main.btnNav00Click(sender);
        nestedEnd = time.elapsed();
    };
    // The click lands wherever the half-unfolded column shows the button at that moment.
    clickLater(60, toPacking);
    main.PanelZoom(1);
    EXPECT_EQ(nestedStart, 60u);
    EXPECT_EQ(nestedEnd, 60u + 12 * 30 + 120);
    // The interrupted zoom took no further step: the view is exactly Packing's.
    EXPECT_EQ(time.elapsed(), nestedEnd);
    expectViewOn(2);
    EXPECT_EQ(main.screen(1).PanelNav1->width(), 0.0f) << "the half-unfolded column folded";
    EXPECT_EQ(main.screen(2).PanelNav1->width(), 100.0f);
}

TEST_F(ZoomTest, NewerTapWinsOverAnOlderOneStillWaiting) {
    // During the zoom to Lights a tap asks for Packing and waits; inside its wait a tap on the
    // Lights column's own button asks for Lights again: the view ends on Lights.
    clickLater(60, navButton(1, 2));
    clickLater(200, navButton(1, 1));
    recordTaps();
    main.PanelZoom(1);
    EXPECT_EQ(lastTapped, 1);
    expectViewOn(1);
}

// Bursts of taps on a window a quarter of the design size: its frames cost a quarter to paint,
// and its navigation buttons are still large enough to be tapped.
class TapBurstTest : public WallViewTest {
protected:
    TapBurstTest() : WallViewTest(QSize(960, 540)) { recordTaps(); }
};

TEST_F(TapBurstTest, BurstsOfTapsAtRandomMomentsEndExactlyOnTheLastTappedSection) {
    for (const std::uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const std::uint64_t start = time.clock.tickCount();
        std::uint64_t at = 0;
        for (int i = 0; i < 40; ++i) {
            // Double taps 80 ms apart among single taps anywhere in the course of a zoom.
            at += random() % 3 == 0 ? 80 : random() % 400;
            app.postAt(start + at,
                       [this, pick = std::uint32_t(random())] { tapSomethingShown(pick); });
        }
        app.runFor(at + 40 * 500);
        expectViewOn(lastTapped);
    }
    EXPECT_GT(tapsDuringZooms, 30) << "the bursts interrupted zooms";
}

TEST_F(TapBurstTest, TapDuringAScreensaverTickEndsExactlyOnTheTappedSection) {
    // With a module shown the first tick zooms out (190 000 to 190 120), pauses at the wall
    // (to 190 620) and zooms in (to 190 740).
    for (const std::uint64_t offset : {30u, 400u, 650u, 700u}) {
        SCOPED_TRACE(offset);
        main.ScreenSaverEnabled = true;
        main.PanelZoom(0);
        const std::uint64_t tick = time.clock.tickCount() + 190'000;
        click(label(5));
        const int before = tapsDuringZooms;
        app.postAt(tick + offset, [this] { tapSomethingShown(3); });
        app.runFor(tick + 30'000 - time.clock.tickCount());
        EXPECT_EQ(tapsDuringZooms, before + 1) << "the tap came during the tick's zooms";
        EXPECT_FALSE(main.ScreenSaver);
        expectViewOn(lastTapped);
    }
}

TEST_F(ZoomTest, ResizeKeepsTheViewAndTheWallCoversTheNewSize) {
    const struct {
        int section;
        QSize size;
    } cases[] = {{7, {1919, 1080}}, {0, {1280, 720}}, {6, {1280, 720}},
                 {0, {1366, 768}},  {16, {800, 600}}, {3, {1920, 1080}}};
    for (const auto& c : cases) {
        // At odd sizes the twelve increments of a zoom land within float rounding.
        main.PanelZoom(c.section);
        expectViewOn(c.section, 1e-3);
        window.resize(c.size);
        app.processMessages();
        expectViewOn(c.section);
        for (std::int32_t tag : kWallOrder) {
            const ui::Panel& cell = main.cell(tag);
            EXPECT_EQ(QSizeF(cell.width(), cell.height()), QSizeF(c.size)) << tag;
        }
        // The window's far corners show the cells, not the grey ground around them.
        main.layoutIfNeeded();
        app.processMessages();
        const int w = c.size.width(), h = c.size.height();
        for (const QPoint p : {QPoint(w - 1, h - 1), QPoint(w - 1, 0), QPoint(0, h - 1)})
            EXPECT_EQ(window.image().pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
    }
}

TEST_F(ZoomTest, ResizeDuringAZoomEndsOnItsTargetForTheNewSize) {
    const struct {
        int from, to;
        std::uint64_t resizeAfterMs;
        QSize size;
    } cases[] = {{0, 7, 50, {1280, 720}},
                 {7, 6, 115, {1366, 768}},
                 {6, 0, 5, {1919, 1079}},
                 {0, 16, 65, {1920, 1080}}};
    for (const auto& c : cases) {
        main.PanelZoom(c.from);
        app.postAt(time.clock.tickCount() + c.resizeAfterMs, [&] { window.resize(c.size); });
        main.PanelZoom(c.to);
        expectViewOn(c.to);
    }
}

TEST_F(ZoomTest, FadeInShowsThePanelTransparentFirstAndOpaqueLast) {
    ui::Panel& panel = *main.screen(9).RootPanel;
    panel.setVisible(false);
    std::vector<float> seen;
    ui::Timer& probe = main.addTimer("probe", 30, true);
    probe.onTimer = [&](ui::Timer&) { seen.push_back(panel.opacity()); };
    main.FadeInPanel(panel);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.opacity(), 1.0f);
    EXPECT_EQ(time.elapsed(), 11u * 30);
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front(), 0.0f);
}

TEST_F(ZoomTest, ZoomedModuleFillsTheWindowWithItsColumn) {
    click(label(1));
    app.processMessages();
    // Lights fills the window: its black frame at the edges, the red buttons in the column.
    EXPECT_EQ(pixel(2, H / 2), QColor(Qt::black));
    const QColor button = pixel(W - 92, 36); // beside the caption
    EXPECT_GT(button.red(), 150);
    EXPECT_LT(button.green(), 60);
}

} // namespace
