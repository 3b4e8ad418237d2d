// A service manager's end of the notification protocol, for tests: a unix datagram socket in
// a temporary folder of its own, and NOTIFY_SOCKET of this process pointing at it while it
// lives (a child started meanwhile inherits it).
#pragma once

#include <QByteArrayList>
#include <QTemporaryDir>

class NotifySocket {
public:
    NotifySocket();
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    const QString& path() const { return m_path; }
    // The messages that have arrived since the last call, in order.
    QByteArrayList receive();
    // Waits up to `timeoutMs` for a message holding `text`; everything received on the way
    // is added to `seen`.
    bool waitFor(const QByteArray& text, int timeoutMs, QByteArrayList& seen);

private:
    QTemporaryDir m_folder;
    QString m_path;
    QByteArray m_previous;
    bool m_hadPrevious = false;
    int m_fd = -1;
};
