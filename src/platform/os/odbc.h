// The ODBC headers of the system's driver manager, with what they need first: on Windows they
// use the types of <windows.h> without including it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
