// Echo through termios, put back from a signal handler too: each of the ending signals would
// otherwise leave the terminal without echo for the shell that comes back.
#include "console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace os {

namespace {

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

termios savedTerminal{};
volatile sig_atomic_t echoIsOff = 0;
std::array<struct sigaction, kEndingSignals.size()> previousActions{};

extern "C" void restoreTerminalAndEnd(int signal) {
    if (echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // The default action, so the caller sees the program ended by this signal; it is delivered
    // as soon as this handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void writeStandardStreamsAsBytes() {}

bool inputIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

EchoOff::EchoOff() {
    m_active = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (!m_active)
        return;
    struct sigaction action {};
    action.sa_handler = restoreTerminalAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int s : kEndingSignals)
        sigaddset(&action.sa_mask, s);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        // A signal the caller ignores (nohup) stays ignored.
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction(kEndingSignals[i], &action, nullptr);
    }
    termios quiet = savedTerminal;
    quiet.c_lflag &= tcflag_t(~ECHO);
    echoIsOff = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

EchoOff::~EchoOff() {
    if (!m_active)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    echoIsOff = 0;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        sigaction(kEndingSignals[i], &previousActions[i], nullptr);
}

} // namespace os
