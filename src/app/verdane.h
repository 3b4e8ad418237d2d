// The main window TVerdane1: its controls, the main window state that the startup sequence, the
// zoom, the screensaver and the overview share, and the handlers of the wall.
#pragma once

#include "modules/modulescreen.h"
#include "wall/catalogue.h"

#include "platform/rtl/datetime.h"
#include "platform/ui/form.h"
#include "platform/ui/gridpanellayout.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/rectangle.h"
#include "platform/ui/style.h"
#include "platform/ui/timer.h"

#include <array>
#include <cstdint>
#include <memory>

class TVerdane1 : public ui::Form {
public:
    TVerdane1();
    ~TVerdane1() override;

    // --- controls
    ui::StyleBook StyleBook1;
    ui::GridPanelLayout* MainGrid;
    ui::Panel* PanelAccess;
    ui::ProgressBar* ProgressBar1;
    ui::Timer* StartupTimer;
    ui::Timer* ScreenSaverTimer;
    ui::Timer* UserInactivityTimer;
    ui::Timer* TimerStartupProgress;

    // --- main window state
    QString VerdaneDB;
    QString VerdaneNM;
    QString VerdaneUS;
    QString VerdanePW; // decrypted; held in memory only
    std::int32_t VerdaneL1 = 0;
    std::int32_t VerdaneL2 = 0;
    std::int32_t CurrentSec = 0;
    ui::GridPanelLayout* CurrentNav = nullptr;
    ui::Label* CurrentLab = nullptr;
    rtl::DateTime CurrentPeriodStart = 0;
    rtl::DateTime CurrentPeriodEnd = 0;
    rtl::DateTime SystemStartTime = 0;
    bool UI_ZoomOut = false;
    double UI_Label_Opacity_Hidden = 0;
    double UI_Label_Opacity_Visible = 0;
    bool ScreenSaver = false;
    bool ScreenSaverEnabled = false;
    std::array<std::int32_t, 15> sssarray{};
    bool CurrentlyAnimating = false;

    // --- the wall, by catalogue
    ModuleScreen& screen(int section) const { return *m_screens[std::size_t(section - 1)]; }
    ui::Label& wallLabel(int section) const { return *m_wallLabels[std::size_t(section - 1)]; }
    ui::Panel& cell(std::int32_t cellTag) const;

    // --- handlers
    void FormCreate();
    void FormShow();
    void FormResize();
    void PanelZoom(std::int32_t Section);
    void FadeInPanel(ui::Control& APanel);
    void btnNav00Click(ui::Control& Sender);
    void Lights1LabelClick(ui::Control& Sender);
    void StartupTimerTimer(ui::Timer& Sender);
    void TimerStartupProgressTimer(ui::Timer& Sender);
    void ScreenSaverTimerTimer(ui::Timer& Sender);
    void UserInactivityTimerTimer(ui::Timer& Sender);

    // The arguments after the program path, as the startup sequence reads them.
    QStringList ParamStr;
    // The top-level handler of errors that end a sequence.
    void ShowUnhandledError(const QString& message);
    const ui::Label* errorText() const {
        return m_errorBox && m_errorBox->isVisible() ? m_errorText : nullptr;
    }

private:
    void AssembleWall();
    // Gives the grid the size at which each cell is one window: the window's client size over
    // the wall's scale, whatever the scale is now.
    void LayOutWall();
    // Where the grid stands when `section` fills the window (the wall for 0).
    QPointF viewPosition(std::int32_t section) const;
    void Pause();
    void NameSection(int code);
    // Steps 1 and 2 of every click on a navigation button or wall label.
    void RestartInactivityAndStopScreenSaver();

    std::array<std::unique_ptr<ModuleScreen>, kModuleCount> m_screens;
    std::array<ui::Label*, kModuleCount> m_wallLabels{};
    std::array<ui::Panel*, kModuleCount> m_cells{}; // in wall order
    ui::Rectangle* m_errorBox = nullptr;
    ui::Label* m_errorText = nullptr;
    // Counts the zoom requests that had their way (a zoom began to animate, or the section
    // asked for was already shown): a zoom that finds the count moved on has been superseded.
    std::uint64_t m_zoomGeneration = 0;
    // False from the start of a zoom's steps until a zoom ends on its target: a zoom that begins
    // while the view is not settled puts right everything a superseded one left half-way.
    bool m_viewSettled = true;
};

// The one main window, reachable from every part of the system.
extern TVerdane1* Verdane1;
