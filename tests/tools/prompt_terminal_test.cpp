// The password prompt on a real terminal (a pseudo-terminal that is the tool's controlling
// terminal): what is typed is not echoed, and echo is back on however the tool ends, by Enter,
// by Ctrl-C or Ctrl-\ typed at the prompt, or by SIGTERM or SIGHUP sent to it.
#include "tool_process.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <string>
#include <vector>

namespace {

// The tool on a new pseudo-terminal, from fork to reaping.
class TerminalTool {
public:
    TerminalTool(const QString& folder, const std::vector<std::string>& environment) {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        const std::string program = STORE_PASSWORD_BINARY;
        const std::string directory = folder.toStdString();
        std::vector<char*> envp;
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("KPA210"), nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls that are safe after fork; no core file from the Ctrl-\ case.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (::login_tty(m_slave) != 0 || ::chdir(directory.c_str()) != 0)
                ::_exit(126);
            ::execve(program.c_str(), argv, envp.data());
            ::_exit(127);
        }
    }
    ~TerminalTool() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_master);
        ::close(m_slave);
    }
    TerminalTool(const TerminalTool&) = delete;
    TerminalTool& operator=(const TerminalTool&) = delete;

    pid_t pid() const { return m_pid; }

    // Reads what the tool writes to the terminal until `text` has appeared; false after 10 s.
    bool waitFor(const std::string& text) {
        while (m_seen.find(text) == std::string::npos) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return false;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_seen.append(buffer, std::size_t(n));
        }
        return true;
    }
    const std::string& seen() const { return m_seen; }

    void type(const std::string& keys) const {
        ASSERT_EQ(::write(m_master, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    bool echoOn() const {
        termios t{};
        EXPECT_EQ(::tcgetattr(m_slave, &t), 0);
        return (t.c_lflag & ECHO) != 0;
    }

    // The wait status once the tool has ended.
    int reap() {
        int status = 0;
        EXPECT_EQ(::waitpid(m_pid, &status, 0), m_pid);
        m_reaped = true;
        return status;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
    std::string m_seen;
};

TEST(PasswordPrompt, EchoIsRestoredHoweverTheToolEnds) {
    QTemporaryDir folder;
    writeFile(folder.filePath("password.key"), "Verdane-tool-key-0123456789abcde");
    std::vector<std::string> environment;
    for (const QString& e : cleanEnvironment().toStringList())
        environment.push_back(e.toStdString());
    environment.push_back("VERDANE_PASSWORD_KEY_FILE=" +
                          folder.filePath("password.key").toStdString());

    const struct {
        const char* name;
        const char* keys; // typed at the prompt
        int signal;       // sent to the tool afterwards; 0 for none
        int endedBy;      // the signal the tool must end by; 0: it exits with code 0
    } cases[] = {
        {"enter", "typed-secret\r", 0, 0},
        {"ctrlC", "typed-sec\x03", 0, SIGINT},
        {"ctrlBackslash", "typed-sec\x1c", 0, SIGQUIT},
        {"sigterm", "typed-sec", SIGTERM, SIGTERM},
        {"sighup", "typed-sec", SIGHUP, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalTool tool(folder.path(), environment);
        ASSERT_GT(tool.pid(), 0);
        ASSERT_TRUE(tool.waitFor("Password: ")) << tool.seen();
        EXPECT_FALSE(tool.echoOn()) << "the prompt is shown with echo off";
        tool.type(c.keys);
        // The handlers are in place before echo goes off, so the signal may come at any time.
        if (c.signal != 0) {
            ASSERT_EQ(::kill(tool.pid(), c.signal), 0);
        }
        if (c.endedBy == 0)
            tool.waitFor("stored the password");
        const int status = tool.reap();
        if (c.endedBy == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.endedBy);
        }
        EXPECT_TRUE(tool.echoOn());
        EXPECT_EQ(tool.seen().find("typed-sec"), std::string::npos) << tool.seen();
    }
}

} // namespace
