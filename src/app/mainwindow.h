// The main window as the process runs it: the wall (wall/verdane.h) with the start sequence on
// its startup timers and the top-level error box in front of it.
#pragma once

#include "wall/verdane.h"

#include "platform/db/connection.h"

class TVerdane1App : public TVerdane1 {
public:
    TVerdane1App();

    void StartupTimerTimer(ui::Timer& Sender);
    void TimerStartupProgressTimer(ui::Timer& Sender);
    void ReconnectTimerTimer(ui::Timer& Sender);

    // The top-level handler of errors that end a sequence.
    void ShowUnhandledError(const QString& message);
    const ui::Label* errorText() const {
        return m_errorBox && m_errorBox->isVisible() ? m_errorText : nullptr;
    }

private:
    // The step pause; raises StartAbandoned (startup.cpp) once the program is asked to end.
    void Pause();
    void StartupSequence();
    void NameSection(int code);
    // The start from its connection on: run by the first tick of StartupTimer and again by
    // ReconnectTimer, until the database answers or refuses the login; run once more at once
    // when the session ended during the lookup (`afterLostSession` for that run).
    void StartupConnection(bool afterLostSession = false);
    // The states of the start's connection, each where the screen shows it.
    void ShowConnecting();
    void ShowConnectionFailed(db::Failure failure, const QString& message);
    void ScheduleReconnect(db::Failure failure);
    void ShowSessionLost();
    void ShowLoginRefused();
    void ShowSettingError();
    void ShowConnected();
    void FinishStartup();

    int m_connectAttempt = 0; // attempts of this start so far
    QString m_lastCause;      // of the last failed attempt, in a few words

    ui::Rectangle* m_errorBox = nullptr;
    ui::Label* m_errorText = nullptr;
};
