// Filling REFSTORE.LUTS on the PostgreSQL test server.
#include "luts_fixture.h"

#include "support/postgres_server.h"

void fillPostgresLuts(const testsupport::PostgresServer& server, const std::vector<LutsRow>& rows) {
    const QString role = testsupport::PostgresServer::quoteIdentifier(server.userName());
    QString sql = QStringLiteral("create schema if not exists refstore;\n"
                                 "grant usage on schema refstore to %1;\n"
                                 "drop table if exists refstore.luts;\n%2;\n"
                                 "grant select on refstore.luts to %1;\n")
                      .arg(role, kCreateLutsTable.arg(QStringLiteral("refstore.luts")));
    for (const LutsRow& row : rows)
        sql += QStringLiteral("insert into refstore.luts values (%1, %2, %3, %4);\n")
                   .arg(row.groupType)
                   .arg(row.lookup)
                   .arg(row.sortOrder)
                   .arg(testsupport::PostgresServer::quoteLiteral(row.response));
    server.runSql(sql);
}
