// What the Windows build does not test, and why: each test file named here is built on Linux
// only, where its subject exists; the Windows counterparts that do exist run in its place.
#include <gtest/gtest.h>

namespace {

struct Skipped {
    const char* what;
    const char* why;
};

class LeftOutOnWindows : public ::testing::TestWithParam<Skipped> {};

TEST_P(LeftOutOnWindows, Because) {
    GTEST_SKIP() << GetParam().what << ": " << GetParam().why;
}

const Skipped kSkipped[] = {
    {"tests/platform/os/secrets_test.cpp",
     "core size limits, the dumpable flag and mode bits are POSIX's; "
     "secrets_windows_test.cpp checks the access control list instead"},
    {"tests/platform/rtl/inifile_test.cpp",
     "fork, the file-size limit, flock and the umask are POSIX's; inifile_windows_test.cpp "
     "checks the replacement's Windows side (access list kept, read-only refused, bytes kept)"},
    {"tests/app/core_dump_test.cpp", "core dumps and their size limit are POSIX's"},
    {"tests/app/siteconfig_test.cpp",
     "built on a file-size limit (RLIMIT_FSIZE) and mode bits, which Windows has not"},
    {"tests/tools/storepassword_test.cpp", "the umask and the key file's mode bits are POSIX's"},
    {"tests/tools/prompt_terminal_test.cpp", "needs a pseudo-terminal and POSIX signals"},
    {"tests/app/termination_test.cpp",
     "POSIX termination signals and the service manager's socket; Windows ends the program "
     "by console control events and window messages"},
    {"tests/platform/net (net_tests)",
     "the HTTP client of the tests speaks through POSIX sockets; the server itself is built "
     "and its module loaded on Windows too"},
    {"tests/deploy", "the service manager's socket and the Debian package are Linux's"},
    {"tests/e2e", "drives the program with X tools (xdotool, import); scripts/windows runs the "
                  "demo under wine and takes its screenshots"},
    {"integration tests (db_postgres_tests, app_postgres_tests, tools_postgres_tests)",
     "the PostgreSQL test server is started with POSIX calls by the test itself; "
     "scripts/windows starts the demo over ODBC instead"},
};

INSTANTIATE_TEST_SUITE_P(Files, LeftOutOnWindows, ::testing::ValuesIn(kSkipped),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
