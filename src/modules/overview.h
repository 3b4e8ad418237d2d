// The overview module screen: the dashboard of time tiles, overview tiles, quick actions and
// the About tab, with the two clocks that keep the tiles current.
#pragma once

#include "modulescreen.h"
#include "overview_tile.h"

#include "platform/ui/label.h"
#include "platform/ui/rectangle.h"
#include "platform/ui/timer.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

class OverviewEventLog;

class TOverview1 : public TModuleScreen<kOverviewSection> {
public:
    TOverview1(ModuleHost& host, const ui::StyleBook* styleBook);
    ~TOverview1() override;

    // --- "Overview" tab: the row of time tiles
    ui::GridPanelLayout* GridPanelTimes;
    TilePanel* PanelWeekNumber;
    TilePanel* Panel1;
    TilePanel* PanelPeriodStart;
    TilePanel* PanelPeriodElapsed;
    TilePanel* PanelPeriodRemain;
    ui::Panel* Panel18;
    TilePanel* PanelPeriodEnd;
    TilePanel* PanelSystemStart;
    TilePanel* PanelSystemRun;
    ui::TabControl* TabControlRound;
    ui::TabControl* TabControl2;
    ui::TabControl* TabControl4;
    ui::TabControl* TabControl5;
    ui::TabControl* TabControl6;
    ui::TabControl* TabControl7;
    ui::TabControl* TabControl8;
    ui::TabControl* TabControl9;
    ui::TabItem* TabItemRound;
    ui::TabItem* TabItem4;
    ui::TabItem* TabItem6;
    ui::TabItem* TabItem7;
    ui::TabItem* TabItem8;
    ui::TabItem* TabItem9;
    ui::TabItem* TabItem10;
    ui::TabItem* TabItem11;
    ui::Label* WeekDate;
    ui::Label* WeekTime;
    ui::Label* Weekinfo;
    ui::Label* ClockDate;
    ui::Label* ClockTime;
    ui::Label* ClockInfo;
    ui::Label* PeriodStartDate;
    ui::Label* PeriodStartTime;
    ui::Label* PeriodStartInfo;
    ui::Label* PeriodElapsedDate;
    ui::Label* PeriodElapsedTime;
    ui::Label* PeriodElapsedInfo;
    ui::Label* PeriodRemainDate;
    ui::Label* PeriodRemainTime;
    ui::Label* PeriodRemainInfo;
    ui::Label* PeriodEndDate;
    ui::Label* PeriodEndTime;
    ui::Label* PeriodEndInfo;
    ui::Label* SystemStartDate;
    ui::Label* SystemStartTime;
    ui::Label* SystemStartInfo;
    ui::Label* SystemRunDate;
    ui::Label* SystemRunTime;
    ui::Label* SystemRunInfo;

    // --- "Overview" tab: the six larger tiles
    ui::GridPanelLayout* GridPanelOverview;
    TilePanel* PanelRecentActivities;
    TilePanel* PanelCurrentSettings;
    TilePanel* Panel2;
    TilePanel* Panel3;
    TilePanel* Panel4;
    TilePanel* Panel5;
    ui::TabControl* TabControl10;
    ui::TabControl* TabControl11;
    ui::TabControl* TabControl3;
    ui::TabControl* TabControl12;
    ui::TabControl* TabControl13;
    ui::TabControl* TabControl14;
    ui::TabItem* TabItem12;
    ui::TabItem* TabItem17;
    ui::TabItem* TabItem13;
    ui::TabItem* TabItem5;
    ui::TabItem* TabItem19;
    ui::TabItem* TabItem14;
    ui::TabItem* TabItem18;
    ui::TabItem* TabItem15;
    ui::TabItem* TabItem16;
    ui::TabItem* TabItem20;
    ui::TabItem* TabItem21;
    ui::Label* Label5;
    ui::Label* Label1;
    ui::Label* Label2;
    ui::Label* Label3;
    ui::Label* Label6;
    ui::Label* Label4;

    // --- the "Current Settings" tile
    ui::Rectangle* Rectangle9;
    ui::Panel* S;
    ui::Panel* Panel7;
    ui::Panel* Panel8;
    ui::Rectangle* CorporateLogo;
    ui::Panel* Panel10;
    ui::Rectangle* Rectangle14;
    ui::Panel* Panel12;
    ui::Panel* Panel9;
    ui::Label* Label12;
    ui::Label* Label13;
    ui::Label* Label15;
    ui::Label* Label14;
    ui::Label* lblDBlbl;
    ui::Label* Label7;
    ui::Label* Label8;
    ui::Label* Label10;
    ui::Label* Label9;
    ui::Label* lblDBName;
    // Shows the database line whole: a long connection error wraps, the card grows down the
    // tile to hold it, and its font shrinks only where the tile is too short.
    void setDatabaseText(const QString& text);

    // --- "Quick Actions" tab
    ui::TabItem* TabItem2;
    ui::GridPanelLayout* GridPanelLayout2;
    ui::Button* btnScreenSaverStart;
    ui::Button* btnScreenSaverStatus;
    ui::Button* btnShutdownVerdane;

    // --- "About Verdane" tab
    ui::TabItem* TabItem3;
    ui::Rectangle* Rectangle13;
    ui::GridPanelLayout* GridPanelLayout1;
    ui::Panel* Panel6;
    ui::Panel* Panel11;

    // --- the clocks; created disabled, enabled by the startup sequence
    ui::Timer* ClockTimer;
    ui::Timer* DayTimer;

    // The event log's lists and title line; made by the startup sequence only when the site
    // switches the event log on, so that without it the screen stays as it was.
    std::unique_ptr<OverviewEventLog> EventLogView;
    int CurrentAlertCount() const;
    // Seconds since the event rows shown were read, for a status report; none while the event
    // log is off or nothing has been read yet.
    std::optional<double> EventLogAgeSeconds() const;

    // What the day-length estimate reads besides its parameters; DayTimerTimer sets them just
    // before it calls ShowDayLength.
    std::uint16_t Month = 0; // 1 to 12
    std::uint16_t Day = 0;   // 1 to 31
    double TimeZone = 0;     // hours from universal time, standard time

    // --- handlers
    void btnScreenSaverStartClick(ui::Control& Sender);
    void btnScreenSaverStatusClick(ui::Control& Sender);
    [[noreturn]] void btnShutdownVerdaneClick(ui::Control& Sender);
    // Whether the screensaver may start, in the main window's flag and in the status button's
    // caption, which is that state as the user sees it.
    void SetScreenSaverEnabled(bool enabled);
    void ClockTimerTimer(ui::Timer& Sender);
    void DayTimerTimer(ui::Timer& Sender);
    // Sets DayTimer to its minute interval and writes the hours of daylight into ClockInfo.
    void ShowDayLength(double latitude, double longitude);
    static double Tangent(double x);

    // What a text of the clock tick that seldom changes was last written from: it is formatted
    // again only when that changed, or when something else wrote the label since.
    struct WrittenFrom {
        double value = std::numeric_limits<double>::quiet_NaN();
        QString separator;
        std::uint64_t writes = std::numeric_limits<std::uint64_t>::max();
    };

private:
    WrittenFrom m_weekFrom, m_periodStartFrom, m_periodEndFrom, m_systemStartFrom;

    void buildTimeTiles();
    void buildOverviewTiles();
    void buildCurrentSettings();
    void buildQuickActions();
    void buildAbout();
};
