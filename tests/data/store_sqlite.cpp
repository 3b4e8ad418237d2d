// The store of data_tests: an SQLite file in the test's folder.
#include "eventlog_store.h"

std::unique_ptr<EventStore> makeStore(const QString& folder) {
    return makeSqliteStore(folder + QStringLiteral("/refstore.db"));
}
