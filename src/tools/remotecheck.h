// verdane-check --remote URL: asks a running wall for its status over HTTP and reports it in
// the check's own lines, one per part of the status.
#pragma once

#include "checkreport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tools {

// True when the arguments ask for the remote check (they hold --remote).
bool asksRemoteCheck(const QStringList& arguments);

// "--remote URL [--token-file FILE]": asks the wall at URL (its /status, or URL itself when it
// names a path) and reports it through `report`. Returns the exit code: 0 when the wall has
// started, 1 otherwise, or nullopt for arguments it does not understand.
std::optional<int> checkRemote(const QStringList& arguments, const ReportLine& report);

} // namespace tools
