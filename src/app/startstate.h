// What the start is doing, kept for readers outside the wall (the remote status): each change
// of state is noted here by the code that shows it on the screen, with the text the screen
// shows. Nothing here holds a secret: the texts are the ones the wall itself shows.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

enum class StartPhase { Starting, Connecting, WaitingToReconnect, Started, Failed };

struct StartState {
    StartPhase phase = StartPhase::Starting;
    int attempt = 0;                         // connection attempts of the start so far
    std::uint64_t nextAttemptTick = 0;       // while waiting to reconnect, on rtl::clock()
    QString failure;                         // the message of a failed start, as the wall shows it
    QString databaseError;                   // the database's last error, as the wall shows it
    std::optional<std::uint64_t> durationMs; // of the start, once it is complete

    void connecting(int attempts);
    void waitingToReconnect(int attempts, std::uint64_t nextTick);
    void connected();
    void started(std::uint64_t ms);
    // An error that ended the start; one that comes after a complete start is kept as the
    // message without making the wall a failed one.
    void failed(const QString& message);
};

// The one record of the program's start.
StartState& startState();
