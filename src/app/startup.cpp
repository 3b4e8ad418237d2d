// The startup sequence: overlay and progress bar, configuration, connection, naming and
// revealing the modules one by one, the overview's clocks, and the record of the start. It runs
// once, on the first tick of StartupTimer, paced by its own pauses. When the database cannot be
// reached, the sequence returns to the loop and a one-shot timer runs its connection part again
// later, with growing pauses, until the database answers.
#include "mainwindow.h"
#include "siteconfig.h"
#include "status.h"
#include "wall/delay.h"

#include "data/datamodule.h"
#include "modules/modules.h"
#include "modules/overview.h"
#include "modules/overview_eventlog.h"

#include "platform/db/connection.h"
#include "platform/rtl/clock.h"
#include "platform/ui/application.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kStepPauseMs = 500;
constexpr std::int64_t kFirstRetryMs = 5'000;
constexpr std::int64_t kLongestRetryMs = 300'000;
// The naming order: the wall, then the overview, then the modules in Section order.
constexpr std::array<int, kNavButtonCount> kNamingOrder{0, 16, 1,  2,  3,  4,  5,  6, 7,
                                                        8, 9,  10, 11, 12, 13, 14, 15};

void dispatchPending() {
    ui::Application::instance().processMessages();
}

db::Failure failureOf(const std::exception& e) {
    const auto* error = dynamic_cast<const db::Error*>(&e);
    return error ? db::classifyFailure(error->message()) : db::Failure::Other;
}

template <class F> void forEachScreen(TVerdane1& main, F f) {
    for (const ModuleInfo& m : kCatalogue)
        f(main.screen(m.section));
}
} // namespace

TVerdane1App::TVerdane1App() {
    StartupTimer->onTimer = [this](ui::Timer& t) { StartupTimerTimer(t); };
    TimerStartupProgress->onTimer = [this](ui::Timer& t) { TimerStartupProgressTimer(t); };
    ReconnectTimer->onTimer = [this](ui::Timer& t) { ReconnectTimerTimer(t); };
}

void TVerdane1App::Pause() {
    DelayWithMessages(kStepPauseMs);
}

void TVerdane1App::StartupTimerTimer(ui::Timer&) {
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
    // Applied before the clocks start, so the tiles never show the built-in period.
    if (config.display.periodStart)
        CurrentPeriodStart = *config.display.periodStart;
    if (config.display.periodEnd)
        CurrentPeriodEnd = *config.display.periodEnd;
    if (config.display.screenSaver)
        Overview1->SetScreenSaverEnabled(*config.display.screenSaver);
    // The event log: only when switched on, so that without it nothing is added or read.
    if (config.display.eventLog.value_or(false) && !Overview1->EventLogView)
        Overview1->EventLogView = std::make_unique<OverviewEventLog>(
            *Overview1, config.display.alertLevels.value_or(QList<int>()));
    if (const auto site = findSite(VerdaneDB)) {
        VerdaneDB = QString::fromLatin1(site->alias);
        VerdaneNM = QString::fromLatin1(site->displayName);
        VerdaneUS = QString::fromLatin1(site->user);
    }
    Pause();
    m_connectAttempt = 0;
    StartupConnection();
}

void TVerdane1App::ReconnectTimerTimer(ui::Timer&) {
    ReconnectTimer->setEnabled(false);
    StartupConnection();
}

void TVerdane1App::StartupConnection() {
    // Connection.
    ++m_connectAttempt;
    ShowConnecting();
    dispatchPending();
    Pause();
    db::Failure failure = db::Failure::Other;
    try {
        Data1->Connect(VerdaneDB, VerdaneUS, VerdanePW);
    } catch (const std::exception& e) {
        failure = failureOf(e);
        ShowConnectionFailed(QString::fromUtf8(e.what()));
    }
    Pause();
    if (!Data1->FDConnection1.connected()) {
        if (failure == db::Failure::Transient)
            ScheduleReconnect();
        else if (failure == db::Failure::LoginRefused)
            ShowLoginRefused();
        return;
    }
    ShowConnected();
    dispatchPending();
    failure = db::Failure::Other;
    try {
        Data1->OpenModuleNames();
    } catch (const std::exception& e) {
        failure = failureOf(e);
        ShowConnectionFailed(QString::fromUtf8(e.what()));
    }
    dispatchPending();
    Pause();
    // A line that broke or a server that stopped answering after the login is an outage like
    // one before it; a query that cannot run at all (a missing table) is not, and its first
    // lookup below ends the start.
    if (!Data1->QParam206.active() && failure == db::Failure::Transient) {
        Data1->FDConnection1.setConnected(false);
        ScheduleReconnect();
        return;
    }

    // Naming and revealing. A search on a query that did not open raises, and ends the
    // sequence here.
    for (const int code : kNamingOrder) {
        if (Data1->LocateSection(code))
            NameSection(code);
        dispatchPending();
        Pause();
    }
    FinishStartup();
}

void TVerdane1App::ShowConnecting() {
    Overview1->lblDBlbl->setText(QStringLiteral("Database"));
    Overview1->setDatabaseText(VerdaneNM + QStringLiteral(" connecting..."));
    lblStartupStatus->setText(m_connectAttempt > 1
                                  ? QStringLiteral("Connecting, attempt %1").arg(m_connectAttempt)
                                  : QString());
    reportStatus(QStringLiteral("connecting to ") + VerdaneDB);
}

void TVerdane1App::ShowConnectionFailed(const QString& message) {
    Overview1->setDatabaseText(message);
    reportDatabaseError(message);
    // What comes next, if anything, is said once the failure is understood.
    lblStartupStatus->setText(QString());
}

void TVerdane1App::ScheduleReconnect() {
    // 5 s after the first failure, doubling up to 5 minutes: an outage of hours costs a try
    // every few minutes, a short one is bridged at once.
    std::int64_t delay = kFirstRetryMs;
    for (int n = 1; n < m_connectAttempt && delay < kLongestRetryMs; ++n)
        delay *= 2;
    delay = std::min(delay, kLongestRetryMs);
    ReconnectTimer->setInterval(int(delay));
    ReconnectTimer->setEnabled(true);
    const rtl::DateTime next = rtl::now() + double(delay) / 86'400'000.0;
    reportStatus(QStringLiteral("attempt %1 to connect to %2 at %3")
                     .arg(m_connectAttempt + 1)
                     .arg(VerdaneDB, rtl::formatDateTime(u"HH:nn:ss", next)));
    lblStartupStatus->setText(QStringLiteral("No connection to the database (attempt %1); "
                                             "attempt %2 at %3")
                                  .arg(m_connectAttempt)
                                  .arg(m_connectAttempt + 1)
                                  .arg(rtl::formatDateTime(u"HH:nn:ss", next)));
    // The wall keeps telling the time while it waits for its database.
    Overview1->ClockTimer->setEnabled(true);
    Overview1->DayTimer->setEnabled(true);
}

void TVerdane1App::ShowLoginRefused() {
    // Not tried again: repeated failed logins lock the account on the server.
    reportStatus(
        QStringLiteral("login refused by %1: not tried again until restarted").arg(VerdaneDB));
    lblStartupStatus->setText(
        QStringLiteral("The database refused the user name or password: correct the password "
                       "in VerdaneDB.ini, then restart Verdane"));
}

void TVerdane1App::ShowConnected() {
    Overview1->setDatabaseText(VerdaneNM + QStringLiteral(" connected"));
    lblStartupStatus->setText(QString());
    reportStatus(QStringLiteral("connected to ") + VerdaneDB);
}

void TVerdane1App::FinishStartup() {
    PanelZoom(kOverviewSection);
    TimerStartupProgress->setEnabled(false);
    PanelAccess->setVisible(false);
    const std::uint64_t milliseconds = rtl::clock().tickCount() - SystemStartTick;
    finalIniPass(configFilePath(), SystemStartTime, rtl::now(), milliseconds);
    reportStarted(milliseconds);
    if (Overview1->EventLogView)
        Overview1->EventLogView->start(Data1->FDConnection1, Data1->QEventlog_Recent.sql());
}

// The actions of one code of the naming order; the name is read afresh for every control.
void TVerdane1App::NameSection(int code) {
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

void TVerdane1App::TimerStartupProgressTimer(ui::Timer&) {
    const std::uint64_t elapsed = rtl::clock().tickCount() - SystemStartTick;
    const double duration = ProgressBar1->tag();
    ProgressBar1->setValue(float(double(elapsed) / duration * double(ProgressBar1->width())));
    // A full bar shows nothing new at later ticks; a start stopped under the overlay would
    // otherwise wake the wall many times a second for as long as it stands there.
    if (ProgressBar1->value() >= ProgressBar1->max())
        TimerStartupProgress->setEnabled(false);
}
