// What the ODBC driver manager (unixODBC) knows of data sources and drivers, asked the way a
// connection would find them: user data sources from $ODBCINI (or ~/.odbc.ini), system ones and
// the drivers from $ODBCSYSINI (or /etc).
#pragma once

#include <QString>

#include <optional>

namespace tools {

struct OdbcDataSource {
    QString name;   // as the file spells it
    QString driver; // its Driver= value: a registered driver's name or a library path
};

// The data source called `name` (compared without regard to case, as the driver manager
// does), if any. Throws rtl::Error when the driver manager cannot be asked.
std::optional<OdbcDataSource> findOdbcDataSource(const QString& name);

// Why `driver` (a data source's Driver= value) cannot be loaded, or nullopt when it is a
// registered driver whose library exists or a library file that exists. Names that the loader
// searches for (no "/") are taken as they are.
std::optional<QString> odbcDriverProblem(const QString& driver);

// The files the driver manager reads, for messages: "user odbc.ini, system odbc.ini" and the
// system odbcinst.ini.
QString odbcIniFiles();
QString odbcInstIniFile();

} // namespace tools
