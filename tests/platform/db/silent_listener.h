// A database server that takes the connection and never answers: a loopback socket that
// listens and is never read, so the kernel completes every connection and the client waits.
#pragma once

#include <QString>

namespace testsupport {
class PostgresServer;
}

class SilentListener {
public:
    // Listens on a free loopback port; fails the test when it cannot.
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // Registers a psqlODBC data source `name` for this listener beside the server's own, in the
    // server's private odbc.ini (before the first connection that uses it).
    void addDataSource(const testsupport::PostgresServer& server, const QString& name) const;

private:
    int m_socket = -1;
    int m_port = 0;
};
