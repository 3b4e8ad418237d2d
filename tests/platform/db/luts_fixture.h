// The lookup table REFSTORE.LUTS as the tests fill it, in an SQLite file or on the PostgreSQL
// test server, and the module-name query that reads it.
#pragma once

#include "platform/db/error.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {
class PostgresServer;
}

struct LutsRow {
    int groupType;
    int lookup;
    int sortOrder;
    QString response;
};

// The module names: group 206 in the order of code, sort order and text.
extern const QStringList kModuleNameSql;

// The table's definition, "%1" standing for its name.
extern const QString kCreateLutsTable;

// Creates the file with a table LUTS holding rows.
void writeSqliteLuts(const QString& path, const std::vector<LutsRow>& rows);
// Replaces refstore.luts on the server with rows, readable by the server's login role (in
// luts_postgres.cpp, which only the targets that start the server build).
void fillPostgresLuts(const testsupport::PostgresServer& server, const std::vector<LutsRow>& rows);

// The message of the db::Error that call throws; a test failure when it throws none.
template <class Call> QString errorOf(Call&& call) {
    try {
        call();
    } catch (const db::Error& error) {
        return error.message();
    }
    ADD_FAILURE() << "no db::Error was thrown";
    return {};
}
