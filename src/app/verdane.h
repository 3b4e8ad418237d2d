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
    // On the overlay above the bar: the connection attempts, and what an operator must do.
    ui::Label* lblStartupStatus;
    ui::Timer* StartupTimer;
    ui::Timer* ScreenSaverTimer;
    ui::Timer* UserInactivityTimer;
    ui::Timer* TimerStartupProgress;
    ui::Timer* ReconnectTimer; // one-shot: the next connection attempt of a start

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
    // The monotonic count at the same moment: what the start's duration and the progress bar's
    // elapsed time are measured from, so that a wall-clock change cannot move them.
    std::uint64_t SystemStartTick = 0;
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
    void PanelZoom(std::int32_t Section);
    void FadeInPanel(ui::Control& APanel);
    void btnNav00Click(ui::Control& Sender);
    void Lights1LabelClick(ui::Control& Sender);
    void StartupTimerTimer(ui::Timer& Sender);
    void TimerStartupProgressTimer(ui::Timer& Sender);
    void ReconnectTimerTimer(ui::Timer& Sender);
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
    void Pause();
    void NameSection(int code);
    // The start from its connection on: run by the first tick of StartupTimer and again by
    // ReconnectTimer, until the database answers or refuses the login.
    void StartupConnection();
    // The states of the start's connection, each where the screen shows it.
    void ShowConnecting();
    void ShowConnectionFailed(const QString& message);
    void ScheduleReconnect();
    void ShowLoginRefused();
    void ShowConnected();
    void FinishStartup();

    int m_connectAttempt = 0; // attempts of this start so far
    // Steps 1 and 2 of every click on a navigation button or wall label.
    void RestartInactivityAndStopScreenSaver();

    std::array<std::unique_ptr<ModuleScreen>, kModuleCount> m_screens;
    std::array<ui::Label*, kModuleCount> m_wallLabels{};
    std::array<ui::Panel*, kModuleCount> m_cells{}; // in wall order
    ui::Rectangle* m_errorBox = nullptr;
    ui::Label* m_errorText = nullptr;
};

// The one main window, reachable from every part of the system.
extern TVerdane1* Verdane1;
