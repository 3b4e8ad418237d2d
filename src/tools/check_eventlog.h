// The check's step for the event log on the overview: off unless the site switches it on, and
// then whether the wall can read it: the table is there, the query runs, and how many entries
// of the last seven days it returns.
#pragma once

#include <QString>

#include <functional>

namespace rtl {
class IniFile;
}
class TData1;

enum class EventLogVerdict { Ok, Warning, Failed };
using EventLogReport =
    std::function<void(EventLogVerdict verdict, const QString& what, const QString& fix)>;

// Reports one line. False when the display settings would end the wall's start; a log the wall
// cannot read is a warning: the wall starts and its tabs say why they are empty.
bool checkEventLog(const rtl::IniFile& ini, TData1& data, const QString& user, int timeoutSeconds,
                   const EventLogReport& report);
