// The check's step for the event log on the overview: off unless the site switches it on, and
// then whether the wall can read it: the table is there, the query runs, and how many entries
// of the last seven days it returns.
#pragma once

#include "checkreport.h"

#include <QString>

#include <functional>

struct DisplaySettings;
class TData1;

using EventLogReport =
    std::function<void(tools::Verdict verdict, const QString& what, const QString& fix)>;

// Reports one line, on display settings the start takes. A log the wall cannot read is a
// warning: the wall starts and its tabs say why they are empty.
void checkEventLog(const DisplaySettings& display, TData1& data, const QString& user,
                   int timeoutSeconds, const EventLogReport& report);
