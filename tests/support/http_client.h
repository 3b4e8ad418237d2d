// A blocking HTTP client over loopback for the tests of the remote status: one request written
// as raw bytes (so malformed ones can be sent too), the answer read until the server closes.
// Plain POSIX sockets, so it can run on a thread of its own while the server's loop turns.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

struct HttpReply {
    int status = 0; // 0: no answer could be read
    QByteArray head;
    QByteArray body;
    // A header field's value, the name matched without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// Sends `request` whole to 127.0.0.1:`port` and reads until the server closes or `timeoutMs`
// passes.
HttpReply httpExchange(quint16 port, const QByteArray& request, int timeoutMs = 10000);
// "GET path HTTP/1.1" with a Host and the given extra header lines (each ending in CR LF).
HttpReply httpGet(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {},
                  int timeoutMs = 10000);

// A connection held open: bytes sent when asked, the answer read later (a slow client).
class HeldConnection {
public:
    explicit HeldConnection(quint16 port);
    ~HeldConnection();
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    bool connected() const { return m_fd >= 0; }
    bool send(const QByteArray& bytes);
    // Reads until the server closes or `timeoutMs` passes; what came.
    QByteArray readToEnd(int timeoutMs);

private:
    int m_fd = -1;
};

// A loopback port that was free a moment ago.
quint16 freeLoopbackPort();
