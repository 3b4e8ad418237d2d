// The store of data_postgres_tests: the PostgreSQL test server, reached through psqlODBC.
#include "eventlog_store.h"

std::unique_ptr<EventStore> makeStore(const QString&) {
    return makePostgresStore();
}
