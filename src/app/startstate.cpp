// The record of the program's start.
#include "startstate.h"

void StartState::connecting(int attempts) {
    phase = StartPhase::Connecting;
    attempt = attempts;
}

void StartState::waitingToReconnect(int attempts, std::uint64_t nextTick) {
    phase = StartPhase::WaitingToReconnect;
    attempt = attempts;
    nextAttemptTick = nextTick;
}

void StartState::connected() {
    phase = StartPhase::Starting;
}

void StartState::started(std::uint64_t ms) {
    phase = StartPhase::Started;
    durationMs = ms;
}

void StartState::failed(const QString& message) {
    if (phase != StartPhase::Started)
        phase = StartPhase::Failed;
    failure = message;
}

StartState& startState() {
    static StartState state;
    return state;
}
