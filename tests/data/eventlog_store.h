// The event log as the tests keep it: verdane.eventlog and the lookup table in an SQLite file or
// on the PostgreSQL test server, written by the tests' own connection while the wall reads.
#pragma once

#include "luts_fixture.h"

#include "platform/db/connection.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct Event {
    int minutesAgo; // before the real clock's now: the database compares with its own
    QString user;
    std::optional<int> level;
    std::optional<int> module;
    QString detail;
};

// Local time `minutesAgo` before now, as the tables keep it: "yyyy-MM-dd HH:mm:ss".
QString eventTimeText(int minutesAgo);

class EventStore {
public:
    virtual ~EventStore() = default;
    // Points the connection at the store, as the data module would.
    virtual void configure(db::Connection& connection) const = 0;
    virtual void fillLuts(const std::vector<LutsRow>& rows) = 0;
    virtual void createTable() = 0;
    virtual void dropTable() = 0;
    virtual void insert(const std::vector<Event>& events) = 0;
};

std::unique_ptr<EventStore> makeSqliteStore(const QString& path);
std::unique_ptr<EventStore> makePostgresStore();

// Levels 1 "Information", 2 "Warning", 3 "Error", 4 "Alarm" and the names of sections 1 to 16.
std::vector<LutsRow> eventLuts();
