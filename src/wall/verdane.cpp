// The main window: its declared controls, and the first half of its creation handler, which
// puts the main window state into its initial values. The start sequence's timers are created
// here with the other controls; their handlers are the process's (app/mainwindow.h).
#include "verdane.h"

#include "modules/modules.h"
#include "theme/stylebook.h"

#include "platform/rtl/clock.h"
#include "platform/rtl/random.h"

TVerdane1* Verdane1 = nullptr;

TVerdane1::TVerdane1() : ui::Form(QStringLiteral("Verdane1")) {
    Verdane1 = this;
    setCaption(QStringLiteral("Verdane 1.0"));
    setFill(QColor::fromRgba(0xFF808080));
    setStyleLookup(QStringLiteral("panelblank"));
    fillStyleBook(StyleBook1);
    setStyleBook(&StyleBook1);

    MainGrid = &add<ui::GridPanelLayout>(QStringLiteral("MainGrid"));
    // Not aligned: the wall lays the grid out itself (LayOutWall), since an aligned grid would be
    // laid out again at the window's size over the scale of the moment, at the window's corner.
    MainGrid->setUniform(4, 4);
    for (std::size_t k = 0; k < kWallOrder.size(); ++k) {
        const std::int32_t tag = kWallOrder[k];
        auto& cell = MainGrid->add<ui::Panel>(QStringLiteral("Panel_%1").arg(tag));
        cell.setStyleLookup(QStringLiteral("panelblack"));
        cell.setTag(tag);
        MainGrid->setCell(cell, cellColumn(tag) - 1, cellRow(tag) - 1);
        m_cells[k] = &cell;
    }
    for (const ModuleInfo& m : kCatalogue) {
        auto& label = cell(m.cellTag).add<ui::Label>(m.wallLabelName());
        label.setAlign(ui::Align::Client);
        label.setScale(16, 16);
        ui::TextSettings text;
        text.color = QColor::fromRgba(0xFFC0C0C0);
        text.horizontal = Qt::AlignHCenter;
        text.vertical = Qt::AlignVCenter;
        label.setTextSettings(text);
        label.setStyledSettings(ui::Styled::Family | ui::Styled::Size | ui::Styled::FontStyle);
        label.onClick = [this](ui::Control& sender) { Lights1LabelClick(sender); };
        m_wallLabels[std::size_t(m.section - 1)] = &label;
    }
    // In the label's own units, 1/16 of the cell's: across the room on the wall.
    lblOverviewAlerts =
        &wallLabel(kOverviewSection).add<ui::Label>(QStringLiteral("lblOverviewAlerts"));
    lblOverviewAlerts->setAlign(ui::Align::Bottom);
    lblOverviewAlerts->setHeight(16);
    ui::TextSettings alerts;
    alerts.size = 7;
    alerts.bold = true;
    alerts.color = QColor::fromRgba(0xFFFF5A4A);
    alerts.horizontal = Qt::AlignHCenter;
    lblOverviewAlerts->setTextSettings(alerts);
    lblOverviewAlerts->setStyledSettings(ui::Styled::Family);
    lblOverviewAlerts->setHitTest(false);
    lblOverviewAlerts->setVisible(false);

    PanelAccess = &add<ui::Panel>(QStringLiteral("PanelAccess"));
    PanelAccess->setStyleLookup(QStringLiteral("panelblank"));
    ProgressBar1 = &PanelAccess->add<ui::ProgressBar>(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAlign(ui::Align::Bottom);
    ProgressBar1->setMargins({250, 0, 250, 50});
    ProgressBar1->setHeight(50);
    lblStartupStatus = &PanelAccess->add<ui::Label>(QStringLiteral("lblStartupStatus"));
    lblStartupStatus->setAlign(ui::Align::Bottom);
    lblStartupStatus->setMargins({250, 0, 250, 10});
    lblStartupStatus->setHeight(40);
    ui::TextSettings statusText;
    statusText.size = 20;
    statusText.bold = true;
    statusText.color = QColor::fromRgba(0xFFFFFFFF);
    statusText.horizontal = Qt::AlignHCenter;
    lblStartupStatus->setTextSettings(statusText);
    lblStartupStatus->setStyledSettings(ui::Styled::Family);

    StartupTimer = &addTimer(QStringLiteral("StartupTimer"), 1000, true);
    ScreenSaverTimer = &addTimer(QStringLiteral("ScreenSaverTimer"), 10000, false);
    ScreenSaverTimer->onTimer = [this](ui::Timer& t) { ScreenSaverTimerTimer(t); };
    UserInactivityTimer = &addTimer(QStringLiteral("UserInactivityTimer"), 180000, true);
    UserInactivityTimer->onTimer = [this](ui::Timer& t) { UserInactivityTimerTimer(t); };
    TimerStartupProgress = &addTimer(QStringLiteral("TimerStartupProgress"), 100, false);
    ReconnectTimer = &addTimer(QStringLiteral("ReconnectTimer"), 5000, false);
    onResize = [this](ui::Form&) { FormResize(); };

    FormCreate();
}

TVerdane1::~TVerdane1() {
    // The password is wiped before its memory is released.
    VerdanePW.fill(QChar(0));
    if (Verdane1 == this)
        Verdane1 = nullptr;
}

ui::Panel& TVerdane1::cell(std::int32_t cellTag) const {
    for (ui::Panel* c : m_cells)
        if (c->tag() == cellTag)
            return *c;
    return *m_cells[0]; // unreachable for the sixteen tags of the wall
}

void TVerdane1::FormCreate() {
    // Conversions between text and date-time use the fixed "yyyy-mm-dd hh:nn:ss" form where
    // they occur, so no process-wide format is set here; names and separators stay the locale's.
    SystemStartTime = rtl::now();
    SystemStartTick = rtl::clock().tickCount();
    CurrentlyAnimating = false;
    rtl::random().randomize();
    CurrentPeriodStart = rtl::parseDateTime(u"2019-01-17 08:00:00");
    CurrentPeriodEnd = rtl::parseDateTime(u"2019-05-25 16:00:00");
    MainGrid->setPosition(0, 0);
    MainGrid->setScale(kWallScale, kWallScale);
    UI_ZoomOut = false;
    UI_Label_Opacity_Hidden = 0.0;
    UI_Label_Opacity_Visible = 0.75;
    PanelAccess->setVisible(false);
    PanelAccess->setPosition(0, 0);
    PanelAccess->setWidth(1920);
    PanelAccess->setHeight(1080);
    PanelAccess->bringToFront();
    sssarray.fill(-1);
    ScreenSaver = false;
    ScreenSaverEnabled = false;

    for (const ModuleInfo& m : kCatalogue)
        m_screens[std::size_t(m.section - 1)] = createModuleScreen(m.section, *this, &StyleBook1);
    CurrentSec = 0;
    CurrentNav = nullptr;
    CurrentLab = nullptr;
    AssembleWall();
}
