// The SQL quoting of the test server's statements, apart from the server itself: the SQLite
// stores quote their statements the same way, also in the Windows build, which has no server.
#include "support/postgres_server.h"

namespace testsupport {

QString PostgresServer::quoteIdentifier(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString PostgresServer::quoteLiteral(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace testsupport
