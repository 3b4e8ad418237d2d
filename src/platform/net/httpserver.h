// A small read-only HTTP/1.1 server in the caller's event loop: GET and HEAD of fixed paths,
// every request held to hard limits (size of the head and the body, number of connections,
// time to arrive and to be read), an optional bearer token compared in constant time, and a
// minimum interval per path for answers that are costly to make. One request per connection:
// every answer closes it, so nothing waits between requests.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace net {

struct HttpLimits {
    int maxConnections = 16;
    // The request line and the headers together, with their line ends.
    qsizetype maxHeadBytes = 8192;
    int maxHeaders = 64;
    // A GET carries no body; a small one is read and ignored, a larger one refused.
    qsizetype maxBodyBytes = 1024;
    // The whole request must have arrived this long after the connection was taken.
    int requestTimeoutMs = 5000;
    // The answer must have been read by the client this long after it was written.
    int sendTimeoutMs = 10000;
};

struct HttpRequest {
    QByteArray method; // GET or HEAD
    QByteArray path;   // without the query
    QByteArray query;  // after "?", undecoded
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    // A short plain-text answer naming the status ("404 Not Found").
    static HttpResponse plain(int status, const QByteArray& detail = {});
};

// The reason phrase of a status code this server gives.
QByteArray reasonPhrase(int status);

class HttpServer : public QObject {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(HttpLimits limits = {});
    ~HttpServer() override;

    // Every request must then carry "Authorization: Bearer TOKEN"; only a digest of the token
    // is kept.
    void requireToken(const QByteArray& token);
    // Answers GET and HEAD of `path` with `handler`. With `minIntervalMs` above 0 the handler
    // runs at most once in that time; requests in between get 429.
    void route(const QByteArray& path, Handler handler, int minIntervalMs = 0);

    // Starts listening; false with the system's reason in `error`.
    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const;
    // Connections open now (for tests and benchmarks).
    int connectionCount() const { return int(m_connections.size()); }

private:
    struct Route {
        Handler handler;
        std::chrono::milliseconds minInterval;
        std::optional<std::chrono::steady_clock::time_point> lastServed;
    };
    struct Connection;

    void takeConnections();
    void readFrom(Connection& c);
    HttpResponse answer(const QByteArray& head, qsizetype& bodyLength);
    HttpResponse dispatch(const HttpRequest& request);
    void send(Connection& c, const HttpResponse& response, bool withBody);
    void drop(QTcpSocket* socket);

    HttpLimits m_limits;
    std::unique_ptr<QTcpServer> m_server;
    std::optional<QByteArray> m_tokenDigest;
    std::map<QByteArray, Route> m_routes;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
};

// "127.0.0.1:9180", "[::1]:9180", "localhost:9180", "0.0.0.0:9180": an address literal (or
// localhost) and a port from 1 to 65535; nullopt for anything else.
std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text);

} // namespace net
