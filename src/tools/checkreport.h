// The verdict of one line of verdane-check's report, shared by its own steps and by the parts it
// hands a step to (the event log, a running wall asked from afar).
#pragma once

#include <QString>

#include <functional>

namespace tools {

enum class Verdict { Ok, Warning, Failed };

// One line of the report: the verdict, the step, what was found and what to do about it.
using ReportLine = std::function<void(Verdict verdict, const QString& step, const QString& what,
                                      const QString& fix)>;

} // namespace tools
