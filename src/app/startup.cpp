// The startup sequence: overlay and progress bar, configuration, connection, naming and
// revealing the modules one by one, the overview's clocks, and the record of the start. It runs
// once, on the first tick of StartupTimer, paced by its own pauses. When the database cannot be
// reached or its lookup fails, the sequence returns to the loop and a one-shot timer runs its
// connection part again later, with growing pauses, until the database answers; only a refused
// login is not tried again. Asked to end, the sequence stops at its next pause.
#include "mainwindow.h"
#include "siteconfig.h"
#include "startstate.h"
#include "status.h"
#include "wall/delay.h"

#include "data/datamodule.h"
#include "modules/modules.h"
#include "modules/overview.h"
#include "modules/overview_eventlog.h"

#include "platform/db/connection.h"
#include "platform/os/servicenotify.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/errors.h"
#include "platform/ui/application.h"

#include <QFileInfo>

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

// Thrown where the sequence may stop once the program has been asked to end (a termination
// signal, the window closed): not a std::exception, so that none of the sequence's own handlers
// takes it for an error; the tick handlers catch it and return to the loop, which then ends.
struct StartAbandoned {};

void stopIfEnding() {
    if (ui::Application::instance().quitRequested())
        throw StartAbandoned{};
}

template <class F> void unlessEnding(F&& part) {
    try {
        part();
    } catch (const StartAbandoned&) {
    }
}

db::Failure failureOf(const std::exception& e) {
    const auto* error = dynamic_cast<const db::Error*>(&e);
    return error ? db::classifyFailure(error->message()) : db::Failure::Transient;
}

// What the operator has to install or register, after the driver manager's own words.
QString withWhatToInstall(const QString& message, const QString& alias) {
    if (message.contains(QLatin1String("Can't open lib"), Qt::CaseInsensitive))
        return message + QStringLiteral(" - install the database's ODBC driver (on DB2 the IBM "
                                        "Data Server Driver for ODBC and CLI), or correct the "
                                        "path in Driver= of its entry in odbcinst.ini");
    return message + QStringLiteral(" - register the data source %1 in odbc.ini and its driver "
                                    "in odbcinst.ini (odbcinst -q -s and odbcinst -q -d list "
                                    "them; on DB2 install the IBM Data Server Driver for ODBC "
                                    "and CLI first)")
                         .arg(alias);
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
    stopIfEnding();
}

void TVerdane1App::StartupTimerTimer(ui::Timer&) {
    unlessEnding([this] { StartupSequence(); });
}

void TVerdane1App::StartupSequence() {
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
    const QString iniPath = configFilePath();
    const bool iniExisted = QFileInfo::exists(iniPath);
    const FirstPassResult config = firstIniPass(iniPath, cl.siteKey, [this](std::int32_t d) {
        ProgressBar1->setTag(d);
        const float w = ProgressBar1->width();
        ProgressBar1->setMax(w);
        TimerStartupProgress->setInterval(w > 0 ? int(std::trunc(double(d) / double(w))) : 0);
        TimerStartupProgress->setEnabled(true);
        return w;
    });
    reportNote(iniExisted ? QStringLiteral("configuration read from ") + iniPath
                          : QStringLiteral("configuration file created: ") + iniPath);
    if (config.password.isEmpty())
        reportWarning(QStringLiteral("%1 holds no password for site %2 under [Databases]: the "
                                     "login goes out with an empty password")
                          .arg(iniPath, cl.siteKey));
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
    // A login that waits longer than the watchdog allows gets the wall killed in a loop.
    if (const QString conflict = Data1->watchdogConflict(os::serviceWatchdogMs());
        !conflict.isEmpty())
        throw rtl::Error(conflict);
    Pause();
    m_connectAttempt = 0;
    StartupConnection();
}

void TVerdane1App::ReconnectTimerTimer(ui::Timer&) {
    ReconnectTimer->setEnabled(false);
    unlessEnding([this] { StartupConnection(); });
}

void TVerdane1App::StartupConnection(bool afterLostSession) {
    // Connection.
    ++m_connectAttempt;
    ShowConnecting();
    dispatchPending();
    Pause();
    std::optional<db::Failure> failure;
    try {
        Data1->Connect(VerdaneDB, VerdaneUS, VerdanePW);
    } catch (const std::exception& e) {
        failure = failureOf(e);
        ShowConnectionFailed(*failure, QString::fromUtf8(e.what()));
    }
    Pause();
    if (!Data1->FDConnection1.connected()) {
        // A setting the data module does not understand stays so until it is corrected.
        if (!Data1->settingError().isEmpty())
            ShowSettingError();
        else if (failure == db::Failure::LoginRefused)
            ShowLoginRefused();
        else
            ScheduleReconnect(failure.value_or(db::Failure::Transient));
        return;
    }
    ShowConnected();
    dispatchPending();
    stopIfEnding();
    failure.reset();
    try {
        Data1->OpenModuleNames();
    } catch (const std::exception& e) {
        failure = failureOf(e);
        ShowConnectionFailed(*failure, QString::fromUtf8(e.what()));
    }
    dispatchPending();
    Pause();
    // The lookup did not run: the server ended the session, the line broke, the server did not
    // answer in time, the table is not there or not readable yet. Each may pass; a session that
    // went away is made again at once, once, the rest after the pause of an attempt.
    if (failure) {
        Data1->FDConnection1.setConnected(false);
        if (failure == db::Failure::SessionLost && !afterLostSession) {
            ShowSessionLost();
            StartupConnection(true);
        } else {
            ScheduleReconnect(*failure);
        }
        return;
    }

    // Naming and revealing.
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
    lblStartupStatus->setText(
        m_lastCause.isEmpty()
            ? QStringLiteral("Connecting to the database (attempt %1)").arg(m_connectAttempt)
            : QStringLiteral("Connecting to the database (attempt %1; "
                             "attempt %2: %3)")
                  .arg(m_connectAttempt)
                  .arg(m_connectAttempt - 1)
                  .arg(m_lastCause));
    reportStatus(QStringLiteral("connecting to ") + VerdaneDB);
    startState().connecting(m_connectAttempt);
}

void TVerdane1App::ShowConnectionFailed(db::Failure failure, const QString& message) {
    const QString shown =
        failure == db::Failure::NotInstalled ? withWhatToInstall(message, VerdaneDB) : message;
    Overview1->setDatabaseText(shown);
    reportDatabaseError(shown);
    m_lastCause = db::failureCause(message);
    lblStartupStatus->setText(
        QStringLiteral("Attempt %1 failed: %2").arg(m_connectAttempt).arg(m_lastCause));
}

void TVerdane1App::ScheduleReconnect(db::Failure failure) {
    // 5 s after the first failure, doubling up to 5 minutes: an outage of hours costs a try
    // every few minutes, a short one is bridged at once. Software to install takes longer than
    // an outage: that is looked for again at the longest pause only.
    std::int64_t delay = kFirstRetryMs;
    for (int n = 1; n < m_connectAttempt && delay < kLongestRetryMs; ++n)
        delay *= 2;
    delay =
        failure == db::Failure::NotInstalled ? kLongestRetryMs : std::min(delay, kLongestRetryMs);
    ReconnectTimer->setInterval(int(delay));
    ReconnectTimer->setEnabled(true);
    startState().waitingToReconnect(m_connectAttempt, ReconnectTimer->due());
    const rtl::DateTime next = rtl::now() + double(delay) / 86'400'000.0;
    const QString at = rtl::formatDateTime(u"HH:nn:ss", next);
    reportStatus(QStringLiteral("attempt %1 to connect to %2 at %3")
                     .arg(m_connectAttempt + 1)
                     .arg(VerdaneDB, at));
    // In one pass, so that a "%1" in the driver's words or the alias stays as it is.
    const QString attempt = QString::number(m_connectAttempt);
    const QString nextAttempt = QString::number(m_connectAttempt + 1);
    lblStartupStatus->setText(
        failure == db::Failure::NotInstalled
            ? QStringLiteral("The ODBC driver or data source %1 is not installed (attempt %2: "
                             "%3); attempt %4 at %5")
                  .arg(VerdaneDB, attempt, m_lastCause, nextAttempt, at)
            : QStringLiteral("No connection to the database (attempt %1: %2); attempt %3 at %4")
                  .arg(attempt, m_lastCause, nextAttempt, at));
    // The wall keeps telling the time while it waits for its database.
    Overview1->ClockTimer->setEnabled(true);
    Overview1->DayTimer->setEnabled(true);
}

void TVerdane1App::ShowSessionLost() {
    reportStatus(QStringLiteral("the session with %1 ended during the lookup: connecting again")
                     .arg(VerdaneDB));
    lblStartupStatus->setText(QStringLiteral("The database ended the session (attempt %1: %2); "
                                             "connecting again")
                                  .arg(m_connectAttempt)
                                  .arg(m_lastCause));
}

void TVerdane1App::ShowLoginRefused() {
    // Not tried again: repeated failed logins lock the account on the server.
    reportStatus(
        QStringLiteral("login refused by %1: not tried again until restarted").arg(VerdaneDB));
    lblStartupStatus->setText(QStringLiteral("The database refused the user name or password "
                                             "(attempt %1): correct the password in "
                                             "VerdaneDB.ini, then restart Verdane")
                                  .arg(m_connectAttempt));
    startState().failed(lblStartupStatus->text());
}

void TVerdane1App::ShowSettingError() {
    reportStatus(QStringLiteral("database setting not understood: not tried again until "
                                "restarted"));
    lblStartupStatus->setText(QStringLiteral("A database setting is not understood (see Current "
                                             "Settings): correct it, then restart Verdane"));
    startState().failed(lblStartupStatus->text());
}

void TVerdane1App::ShowConnected() {
    Overview1->setDatabaseText(VerdaneNM + QStringLiteral(" connected"));
    lblStartupStatus->setText(QString());
    m_lastCause.clear();
    reportStatus(QStringLiteral("connected to ") + VerdaneDB);
    startState().connected();
}

void TVerdane1App::FinishStartup() {
    PanelZoom(kOverviewSection);
    stopIfEnding();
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
