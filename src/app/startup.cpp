// The startup sequence: overlay and progress bar, configuration, connection, naming and
// revealing the modules one by one, the overview's clocks, and the record of the start. It runs
// once, on the first tick of StartupTimer, paced by its own pauses.
#include "delay.h"
#include "siteconfig.h"
#include "status.h"
#include "verdane.h"

#include "data/datamodule.h"
#include "modules/modules.h"
#include "modules/overview.h"

#include "platform/rtl/clock.h"
#include "platform/ui/application.h"

#include <cmath>

namespace {
constexpr int kStepPauseMs = 500;
// The naming order: the wall, then the overview, then the modules in Section order.
constexpr std::array<int, kNavButtonCount> kNamingOrder{0, 16, 1,  2,  3,  4,  5,  6, 7,
                                                        8, 9,  10, 11, 12, 13, 14, 15};

void dispatchPending() {
    ui::Application::instance().processMessages();
}

template <class F> void forEachScreen(TVerdane1& main, F f) {
    for (const ModuleInfo& m : kCatalogue)
        f(main.screen(m.section));
}
} // namespace

void TVerdane1::Pause() {
    DelayWithMessages(kStepPauseMs);
}

void TVerdane1::StartupTimerTimer(ui::Timer&) {
    // Overlay and overview.
    StartupTimer->setEnabled(false);
    PanelAccess->bringToFront();
    TimerStartupProgress->setInterval(100);
    ProgressBar1->setValue(0);
    PanelAccess->setVisible(true);
    PanelZoom(kOverviewSection);
    Pause();
    FadeInPanel(*Overview1->RootPanel);

    // Configuration.
    const CommandLine cl = readCommandLine(ParamStr);
    VerdaneDB = cl.siteCode;
    VerdaneL1 = cl.number1;
    VerdaneL2 = cl.number2;
    VerdaneNM = VerdaneDB;
    const FirstPassResult config =
        firstIniPass(configFilePath(), cl.siteKey, [this](std::int32_t d) {
            ProgressBar1->setTag(d);
            const float w = ProgressBar1->width();
            ProgressBar1->setMax(w);
            TimerStartupProgress->setInterval(w > 0 ? int(std::trunc(double(d) / double(w))) : 0);
            TimerStartupProgress->setEnabled(true);
            return w;
        });
    VerdanePW = config.password;
    if (const auto site = findSite(VerdaneDB)) {
        VerdaneDB = QString::fromLatin1(site->alias);
        VerdaneNM = QString::fromLatin1(site->displayName);
        VerdaneUS = QString::fromLatin1(site->user);
    }
    Pause();

    // Connection.
    Overview1->lblDBlbl->setText(QStringLiteral("Database"));
    Overview1->lblDBName->setText(VerdaneNM + QStringLiteral(" connecting..."));
    reportStatus(QStringLiteral("connecting to ") + VerdaneDB);
    dispatchPending();
    Pause();
    try {
        Data1->Connect(VerdaneDB, VerdaneUS, VerdanePW);
    } catch (const std::exception& e) {
        Overview1->lblDBName->setText(QString::fromUtf8(e.what()));
        reportDatabaseError(QString::fromUtf8(e.what()));
    }
    Pause();
    if (!Data1->FDConnection1.connected())
        return;
    Overview1->lblDBName->setText(VerdaneNM + QStringLiteral(" connected"));
    reportStatus(QStringLiteral("connected to ") + VerdaneDB);
    dispatchPending();
    try {
        Data1->OpenModuleNames();
    } catch (const std::exception& e) {
        Overview1->lblDBName->setText(QString::fromUtf8(e.what()));
        reportDatabaseError(QString::fromUtf8(e.what()));
    }
    dispatchPending();
    Pause();

    // Naming and revealing. A search on a query that did not open raises, and ends the
    // sequence here.
    for (const int code : kNamingOrder) {
        if (Data1->LocateSection(code))
            NameSection(code);
        dispatchPending();
        Pause();
    }

    // Finish.
    PanelZoom(kOverviewSection);
    TimerStartupProgress->setEnabled(false);
    PanelAccess->setVisible(false);
    finalIniPass(configFilePath(), SystemStartTime, rtl::now());
    reportStarted();
}

// The actions of one code of the naming table; the name is read afresh for every control.
void TVerdane1::NameSection(int code) {
    auto name = [] { return Data1->QParam206RESPONSE(); };
    auto nameButtons = [&](int buttonNumber) {
        forEachScreen(*this, [&](ModuleScreen& s) {
            ui::Button& b = *s.btnNav[std::size_t(buttonNumber)];
            b.setText(name());
            b.setEnabled(true);
        });
    };
    if (code == kWallSection) {
        nameButtons(0);
        return;
    }
    const ModuleInfo& m = moduleInfo(code);
    ui::Label& label = wallLabel(code);
    if (code == kOverviewSection) {
        label.setText(name());
        Overview1->TabItem1->setText(name());
        label.setHitTest(true);
        Pause();
        Overview1->ClockTimer->setEnabled(true);
        dispatchPending();
        Pause();
        Overview1->DayTimer->setEnabled(true);
        nameButtons(m.navButton);
        return;
    }
    if (code == 1)
        PanelZoom(kWallSection); // from here on the modules appear on the wall
    ModuleScreen& s = screen(code);
    FadeInPanel(*s.RootPanel);
    label.setText(name());
    s.TabItem1->setText(name());
    label.setHitTest(true);
    sssarray[std::size_t(m.slot)] = code;
    nameButtons(m.navButton);
}

void TVerdane1::TimerStartupProgressTimer(ui::Timer&) {
    const std::int64_t elapsed = millisecondsBetween(SystemStartTime, rtl::now());
    const double duration = ProgressBar1->tag();
    ProgressBar1->setValue(float(double(elapsed) / duration * double(ProgressBar1->width())));
}
