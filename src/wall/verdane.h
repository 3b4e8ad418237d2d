// The main window TVerdane1, which is the wall: its controls, the main window state that the
// startup sequence, the zoom, the screensaver and the overview share, and the handlers of the
// wall. The start sequence and the error box belong to the process (app/mainwindow.h).
#pragma once

#include "modules/catalogue.h"
#include "modules/modulehost.h"
#include "modules/modulescreen.h"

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

class TVerdane1 : public ui::Form, public ModuleHost {
public:
    TVerdane1();
    ~TVerdane1() override;

    // --- controls
    ui::StyleBook StyleBook1;
    ui::GridPanelLayout* MainGrid;
    ui::Panel* PanelAccess;
    ui::ProgressBar* ProgressBar1;
    // On the overlay above the bar: the connection attempts, and what an operator must do.
    ui::Label* lblStartupStatus;
    ui::Timer* StartupTimer;
    ui::Timer* UserInactivityTimer;
    ui::Timer* TimerStartupProgress;
    ui::Timer* ReconnectTimer; // one-shot: the next connection attempt of a start
    // The overview's count of current alerts, on its wall label (so it fades with the label).
    ui::Label* lblOverviewAlerts;

    // --- main window state (the period, the start time and the screensaver switch are
    // ModuleHost's, shared with the module screens)
    QString VerdaneDB;
    QString VerdaneNM;
    QString VerdaneUS;
    QString VerdanePW; // decrypted; held in memory only
    std::int32_t VerdaneL1 = 0;
    std::int32_t VerdaneL2 = 0;
    std::int32_t CurrentSec = 0;
    ui::GridPanelLayout* CurrentNav = nullptr;
    ui::Label* CurrentLab = nullptr;
    // The monotonic count at the same moment: what the start's duration and the progress bar's
    // elapsed time are measured from, so that a wall-clock change cannot move them.
    std::uint64_t SystemStartTick = 0;
    bool UI_ZoomOut = false;
    double UI_Label_Opacity_Hidden = 0;
    double UI_Label_Opacity_Visible = 0;
    bool ScreenSaver = false;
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
    void btnNav00Click(ui::Control& Sender) override;
    void Lights1LabelClick(ui::Control& Sender) override;
    void ShowCurrentAlertCount(int count) override;
    void ScreenSaverTimerTimer(ui::Timer& Sender);
    void UserInactivityTimerTimer(ui::Timer& Sender);

    // The arguments after the program path, as the startup sequence reads them.
    QStringList ParamStr;

private:
    void AssembleWall();
    // Gives the grid the size at which each cell is one window: the window's client size over
    // the wall's scale, whatever the scale is now.
    void LayOutWall();
    // Where the grid stands when `section` fills the window (the wall for 0).
    QPointF viewPosition(std::int32_t section) const;
    // What every click on a navigation button or wall label does before it zooms.
    void RestartInactivityAndStopScreenSaver();

    std::array<std::unique_ptr<ModuleScreen>, kModuleCount> m_screens;
    std::array<ui::Label*, kModuleCount> m_wallLabels{};
    std::array<ui::Panel*, kModuleCount> m_cells{}; // in wall order
    // Counts the zoom requests that had their way (a zoom began to animate, or the section
    // asked for was already shown): a zoom that finds the count moved on has been superseded.
    std::uint64_t m_zoomGeneration = 0;
    // False from the start of a zoom's steps until a zoom ends on its target: a zoom that begins
    // while the view is not settled puts right everything a superseded one left half-way.
    bool m_viewSettled = true;
};

// The one main window, reachable from every part of the system.
extern TVerdane1* Verdane1;
