// Zoom and navigation: the twelve-step pan and scale of the wall between the wall view and a
// module screen, the fade that reveals a module, and the click handlers that lead there.
#include "delay.h"
#include "verdane.h"

#include "platform/ui/application.h"

namespace {
constexpr int kZoomSteps = 12;
constexpr int kZoomFrameMs = 10;
constexpr int kZoomPollMs = 30;
constexpr int kZoomPollLimit = 12;
constexpr int kWallPauseMs = 500;
constexpr int kFadeFrames = 11;
constexpr int kFadeFrameMs = 30;
constexpr float kNavColumnWidth = 100;

// One animated quantity: read back from its control at every step, advanced by an increment
// computed in double precision, stored as the control's float.
struct Animated {
    std::function<float()> get;
    std::function<void(float)> set;
    double target;
    double increment = 0;
    // Spreads what is left to the target evenly over `steps` steps.
    void aim(int steps) { increment = (target - double(get())) / steps; }
    void step() const { set(float(double(get()) + increment)); }
    void land() const { set(float(target)); }
};

Animated widthOf(ui::Control* c, double target) {
    return {[c] { return c->width(); }, [c](float v) { c->setWidth(v); }, target};
}

Animated opacityOf(ui::Control* c, double target) {
    return {[c] { return c->opacity(); }, [c](float v) { c->setOpacity(v); }, target};
}
} // namespace

QPointF TVerdane1::viewPosition(std::int32_t section) const {
    if (section == kWallSection)
        return {0, 0};
    const std::int32_t t = screen(section).RootPanel->parent()->tag();
    return {(1 - cellColumn(t)) * double(width()), (1 - cellRow(t)) * double(height())};
}

void TVerdane1::PanelZoom(std::int32_t Section) {
    const std::uint64_t asked = m_zoomGeneration;
    // A zoom running below us on the stack cannot finish while we wait, so the wait is bounded.
    for (int i = 0; i < kZoomPollLimit && CurrentlyAnimating; ++i)
        DelayWithMessages(kZoomPollMs);
    CurrentlyAnimating = false;
    // A newer zoom ran while we waited and ended on its target: the newest has the last word.
    if (m_zoomGeneration != asked || Section < kWallSection || Section > kModuleCount)
        return;
    // The section shown needs no zoom, unless a superseded zoom left the view half-way to it.
    // Still the newest word: an older zoom that waits below us gives up.
    if (Section == CurrentSec && m_viewSettled) {
        ++m_zoomGeneration;
        return;
    }
    const bool superseding = !m_viewSettled;

    ui::GridPanelLayout* outColumn = CurrentNav;
    ui::Label* outLabel = CurrentNav ? CurrentLab : nullptr;
    if (CurrentLab)
        CurrentLab->setHitTest(true);

    const QPointF target = viewPosition(Section);
    double targetScale = kWallScale;
    ui::GridPanelLayout* inColumn = nullptr;
    ui::Label* inLabel = nullptr;
    if (Section == kWallSection) {
        CurrentSec = kWallSection;
        CurrentNav = nullptr;
        CurrentLab = nullptr;
    } else {
        ModuleScreen& s = screen(Section);
        targetScale = 1;
        inColumn = s.PanelNav1;
        inLabel = &wallLabel(Section);
        CurrentSec = Section;
        CurrentNav = inColumn;
        CurrentLab = inLabel;
        s.TabControl1->setActiveTab(*s.TabItem1);
    }
    if (CurrentLab)
        CurrentLab->setHitTest(false);
    // Entering again the module a superseded zoom was entering: its column and label only go on.
    if (outColumn == inColumn) {
        outColumn = nullptr;
        outLabel = nullptr;
    }

    // The position comes first: a resize during the zoom moves its target.
    std::vector<Animated> quantities{
        {[this] { return MainGrid->x(); }, [this](float v) { MainGrid->setX(v); }, target.x()},
        {[this] { return MainGrid->y(); }, [this](float v) { MainGrid->setY(v); }, target.y()},
        {[this] { return MainGrid->scaleX(); }, [this](float v) { MainGrid->setScaleX(v); },
         targetScale},
        {[this] { return MainGrid->scaleY(); }, [this](float v) { MainGrid->setScaleY(v); },
         targetScale},
    };
    if (outColumn)
        quantities.push_back(widthOf(outColumn, 0));
    if (inColumn)
        quantities.push_back(widthOf(inColumn, kNavColumnWidth));
    if (outLabel)
        quantities.push_back(opacityOf(outLabel, UI_Label_Opacity_Visible));
    if (inLabel)
        quantities.push_back(opacityOf(inLabel, UI_Label_Opacity_Hidden));
    // The columns and labels of other modules that a superseded zoom left half-way go home too.
    if (superseding)
        for (const ModuleInfo& m : kCatalogue) {
            ui::GridPanelLayout* column = screen(m.section).PanelNav1;
            if (column != inColumn && column != outColumn && column->width() != 0)
                quantities.push_back(widthOf(column, 0));
            ui::Label* label = &wallLabel(m.section);
            if (label != inLabel && label != outLabel &&
                double(label->opacity()) != UI_Label_Opacity_Visible)
                quantities.push_back(opacityOf(label, UI_Label_Opacity_Visible));
        }
    for (Animated& q : quantities)
        q.aim(kZoomSteps);

    // A zoom from a settled view ends where its twelve increments lead; one that starts from
    // half-way, or whose targets a resize moved, ends exactly on its targets.
    bool landExactly = superseding;
    QSizeF aimedAt(width(), height());
    auto followResize = [&](int stepsLeft) {
        if (QSizeF(width(), height()) == aimedAt)
            return;
        aimedAt = QSizeF(width(), height());
        const QPointF moved = viewPosition(Section);
        quantities[0].target = moved.x();
        quantities[1].target = moved.y();
        if (stepsLeft > 0) {
            quantities[0].aim(stepsLeft);
            quantities[1].aim(stepsLeft);
        }
        landExactly = true;
    };

    const std::uint64_t mine = ++m_zoomGeneration;
    CurrentlyAnimating = true;
    m_viewSettled = false;
    for (int step = 0; step < kZoomSteps; ++step) {
        followResize(kZoomSteps - step);
        for (const Animated& q : quantities)
            q.step();
        ui::Application::instance().processMessages();
        DelayWithMessages(kZoomFrameMs);
        // A newer zoom ran inside this step and left the view on its own target.
        if (m_zoomGeneration != mine)
            return;
    }
    followResize(0);
    if (landExactly)
        for (const Animated& q : quantities)
            q.land();
    m_viewSettled = true;
    if (ScreenSaver && CurrentSec == kWallSection)
        DelayWithMessages(kWallPauseMs);
    CurrentlyAnimating = false;
}

void TVerdane1::FormResize() {
    const double oldW = double(MainGrid->width()) * kWallScale;
    const double oldH = double(MainGrid->height()) * kWallScale;
    LayOutWall();
    if (m_viewSettled) {
        const QPointF at = viewPosition(CurrentSec);
        const float scale = CurrentSec == kWallSection ? kWallScale : 1;
        MainGrid->setPosition(float(at.x()), float(at.y()));
        MainGrid->setScale(scale, scale);
        return;
    }
    // Half-way through a zoom the view keeps its place on the wall; the zoom's next step heads
    // for its target at the new size.
    if (oldW > 0 && oldH > 0)
        MainGrid->setPosition(float(MainGrid->x() * width() / oldW),
                              float(MainGrid->y() * height() / oldH));
}

void TVerdane1::FadeInPanel(ui::Control& APanel) {
    for (int i = 0; i < kFadeFrames; ++i) {
        APanel.setOpacity(float(i / 10.0));
        APanel.setVisible(true);
        ui::Application::instance().processMessages();
        DelayWithMessages(kFadeFrameMs);
    }
}

void TVerdane1::btnNav00Click(ui::Control& Sender) {
    RestartInactivityAndStopScreenSaver();
    // While a zoom is under way the tap is a request like any other, so that the last tap wins
    // even over an older one still waiting for its turn.
    if (Sender.tag() == CurrentSec && !CurrentlyAnimating)
        return;
    PanelZoom(Sender.tag());
}

void TVerdane1::Lights1LabelClick(ui::Control& Sender) {
    RestartInactivityAndStopScreenSaver();
    PanelZoom(Sender.tag());
}
