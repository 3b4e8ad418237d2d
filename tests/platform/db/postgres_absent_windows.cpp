// The Windows build has no PostgreSQL test server (its harness is POSIX's): the lookup cases are
// instantiated there for SQLite only, so nothing reaches these, and were anything to, it would
// fail with the reason rather than pass.
#include "luts_fixture.h"

#include "support/postgres_server.h"

#include <stdexcept>

namespace {

[[noreturn]] void absent() {
    throw std::runtime_error("the Windows build starts no PostgreSQL test server");
}

} // namespace

testsupport::PostgresServer& testsupport::PostgresServer::instance() {
    absent();
}

QStringList testsupport::PostgresServer::odbcParams() const {
    absent();
}

QString testsupport::PostgresServer::runSql(const QString&, const QString&) const {
    absent();
}

void fillPostgresLuts(const testsupport::PostgresServer&, const std::vector<LutsRow>&) {
    absent();
}
