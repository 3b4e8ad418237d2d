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
// computed once in double precision, stored as the control's float.
struct Animated {
    std::function<float()> get;
    std::function<void(float)> set;
    double increment;
    void step() const { set(float(double(get()) + increment)); }
};
} // namespace

void TVerdane1::PanelZoom(std::int32_t Section) {
    // A zoom running below us on the stack cannot finish while we wait, so the wait is bounded.
    for (int i = 0; i < kZoomPollLimit && CurrentlyAnimating; ++i)
        DelayWithMessages(kZoomPollMs);
    CurrentlyAnimating = false;
    if (Section == CurrentSec || Section < kWallSection || Section > kModuleCount)
        return;

    const auto W = double(width());
    const auto H = double(height());
    const double hidden = UI_Label_Opacity_Hidden;
    const double visible = UI_Label_Opacity_Visible;
    const double startX = MainGrid->x(), startY = MainGrid->y();
    const double startScaleX = MainGrid->scaleX(), startScaleY = MainGrid->scaleY();

    ui::GridPanelLayout* outColumn = CurrentNav;
    ui::Label* outLabel = CurrentNav ? CurrentLab : nullptr;
    if (CurrentLab)
        CurrentLab->setHitTest(true);

    double targetX = 0, targetY = 0, targetScale = 0.25;
    ui::GridPanelLayout* inColumn = nullptr;
    ui::Label* inLabel = nullptr;
    if (Section == kWallSection) {
        CurrentSec = kWallSection;
        CurrentNav = nullptr;
        CurrentLab = nullptr;
    } else {
        ModuleScreen& s = screen(Section);
        const std::int32_t t = s.RootPanel->parent()->tag();
        targetX = (1 - cellColumn(t)) * W;
        targetY = (1 - cellRow(t)) * H;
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

    std::vector<Animated> quantities{
        {[this] { return MainGrid->x(); }, [this](float v) { MainGrid->setX(v); },
         (targetX - startX) / kZoomSteps},
        {[this] { return MainGrid->y(); }, [this](float v) { MainGrid->setY(v); },
         (targetY - startY) / kZoomSteps},
        {[this] { return MainGrid->scaleX(); }, [this](float v) { MainGrid->setScaleX(v); },
         (targetScale - startScaleX) / kZoomSteps},
        {[this] { return MainGrid->scaleY(); }, [this](float v) { MainGrid->setScaleY(v); },
         (targetScale - startScaleY) / kZoomSteps},
    };
    auto animWidth = [](ui::Control* c) -> Animated {
        return {[c] { return c->width(); }, [c](float v) { c->setWidth(v); }, 0};
    };
    auto animOpacity = [](ui::Control* c) -> Animated {
        return {[c] { return c->opacity(); }, [c](float v) { c->setOpacity(v); }, 0};
    };
    if (outColumn) {
        quantities.push_back(animWidth(outColumn));
        quantities.back().increment = (0 - double(outColumn->width())) / kZoomSteps;
    }
    if (inColumn) {
        quantities.push_back(animWidth(inColumn));
        quantities.back().increment = (kNavColumnWidth - double(inColumn->width())) / kZoomSteps;
    }
    if (outLabel) {
        quantities.push_back(animOpacity(outLabel));
        quantities.back().increment = (visible - double(outLabel->opacity())) / kZoomSteps;
    }
    if (inLabel) {
        quantities.push_back(animOpacity(inLabel));
        quantities.back().increment = (hidden - double(inLabel->opacity())) / kZoomSteps;
    }

    CurrentlyAnimating = true;
    for (int step = 0; step < kZoomSteps; ++step) {
        for (const Animated& q : quantities)
            q.step();
        ui::Application::instance().processMessages();
        DelayWithMessages(kZoomFrameMs);
    }
    if (ScreenSaver && CurrentSec == kWallSection)
        DelayWithMessages(kWallPauseMs);
    CurrentlyAnimating = false;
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
    if (Sender.tag() == CurrentSec)
        return;
    PanelZoom(Sender.tag());
}

void TVerdane1::Lights1LabelClick(ui::Control& Sender) {
    RestartInactivityAndStopScreenSaver();
    PanelZoom(Sender.tag());
}
