// The HTTP server: request heads parsed by hand against the limits, answers written whole and
// the connection closed after each.
#include "httpserver.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace net {

namespace {

QByteArray digestOf(const QByteArray& token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

// The digests have one length whatever was sent, and every byte is compared: the time taken
// says nothing about how much of a guess was right.
bool sameDigest(const QByteArray& a, const QByteArray& b) {
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0, n = std::min(a.size(), b.size()); i < n; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII only: no blanks, controls or bytes above 0x7E in a request target.
bool isTarget(QByteArrayView text) {
    return text.startsWith('/') &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Header values may hold blanks, tabs and bytes above 0x7F, but no other control characters.
bool isFieldValue(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7F);
    });
}

std::optional<qsizetype> contentLength(QByteArrayView value) {
    if (value.isEmpty() || value.size() > 18 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return qsizetype(QByteArray(value.data(), value.size()).toLongLong());
}

// Where the head ends (after its empty line), searched from `from`; bare LF line ends are
// taken as well as CR LF.
std::optional<qsizetype> headEnd(const QByteArray& buffer, qsizetype from) {
    for (qsizetype i = std::max<qsizetype>(from, 1); i < buffer.size(); ++i) {
        if (buffer[i] != '\n')
            continue;
        if (buffer[i - 1] == '\n')
            return i + 1;
        if (i >= 2 && buffer[i - 1] == '\r' && buffer[i - 2] == '\n')
            return i + 1;
    }
    return std::nullopt;
}

struct ParsedHead {
    std::optional<HttpResponse> refusal;
    HttpRequest request;
    qsizetype bodyLength = 0;
    std::optional<QByteArray> authorization;
};

ParsedHead parseHead(QByteArrayView head, int maxHeaders) {
    ParsedHead parsed;
    auto refuse = [&](int status, const QByteArray& detail) {
        parsed.refusal = HttpResponse::plain(status, detail);
        return parsed;
    };
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0; start < head.size();) {
        const qsizetype end = head.indexOf('\n', start);
        QByteArrayView line = head.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r'))
            return refuse(400, "carriage return inside a line");
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    if (lines.empty())
        return refuse(400, "no request line");

    const QByteArrayView requestLine = lines.front();
    const qsizetype sp1 = requestLine.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : requestLine.indexOf(' ', sp1 + 1);
    if (sp1 <= 0 || sp2 < 0 || requestLine.indexOf(' ', sp2 + 1) >= 0)
        return refuse(400, "the request line is not METHOD TARGET VERSION");
    const QByteArrayView method = requestLine.first(sp1);
    const QByteArrayView target = requestLine.sliced(sp1 + 1, sp2 - sp1 - 1);
    const QByteArrayView version = requestLine.sliced(sp2 + 1);
    if (!isToken(method) || !isTarget(target))
        return refuse(400, "malformed method or target");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return version.startsWith("HTTP/") ? refuse(505, {})
                                           : refuse(400, "malformed protocol version");

    if (qsizetype(lines.size()) - 1 > maxHeaders)
        return refuse(431, "too many header fields");
    bool host = false;
    std::optional<qsizetype> length;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon)))
            return refuse(400, "malformed header field");
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (!isFieldValue(value))
            return refuse(400, "control character in a header field");
        if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            if (host)
                return refuse(400, "Host given twice");
            host = true;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const std::optional<qsizetype> n = contentLength(value);
            if (!n || (length && *length != *n))
                return refuse(400, "malformed Content-Length");
            length = n;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // A body of unannounced length is never taken: the limit could not be told in
            // advance, and a length given beside it would make the request ambiguous.
            return refuse(400, "Transfer-Encoding is not accepted");
        } else if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
            if (parsed.authorization)
                return refuse(400, "Authorization given twice");
            parsed.authorization = QByteArray(value.data(), value.size());
        }
    }
    if (version == "HTTP/1.1" && !host)
        return refuse(400, "no Host header field");

    const qsizetype query = target.indexOf('?');
    parsed.request.method = method.toByteArray();
    parsed.request.path = (query < 0 ? target : target.first(query)).toByteArray();
    parsed.request.query = query < 0 ? QByteArray() : target.sliced(query + 1).toByteArray();
    parsed.bodyLength = length.value_or(0);
    return parsed;
}

QByteArray serialise(const HttpResponse& response, bool withBody) {
    QByteArray out;
    out.reserve(256 + (withBody ? response.body.size() : 0));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
           "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (withBody)
        out += response.body;
    return out;
}

} // namespace

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

HttpResponse HttpResponse::plain(int status, const QByteArray& detail) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = QByteArray::number(status) + ' ' + reasonPhrase(status) +
             (detail.isEmpty() ? QByteArray() : ": " + detail) + '\n';
    return r;
}

struct HttpServer::Connection {
    QTcpSocket* socket = nullptr;
    QTimer* deadline = nullptr; // a child of the socket, so it goes with it
    QByteArray buffer;
    qsizetype searched = 0; // how far the buffer was looked through for the head's end
    bool answered = false;
};

HttpServer::HttpServer(HttpLimits limits) : m_limits(limits) {}

HttpServer::~HttpServer() {
    for (auto& [socket, connection] : m_connections)
        socket->disconnect(this);
}

void HttpServer::requireToken(const QByteArray& token) {
    m_tokenDigest = digestOf(token);
}

void HttpServer::route(const QByteArray& path, Handler handler, int minIntervalMs) {
    m_routes[path] = Route{std::move(handler), std::chrono::milliseconds(minIntervalMs), {}};
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, QString& error) {
    m_server = std::make_unique<QTcpServer>();
    // Taken at once and refused at once past the limit, rather than left in the queue.
    m_server->setMaxPendingConnections(m_limits.maxConnections + 1);
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] { takeConnections(); });
    if (m_server->listen(address, port))
        return true;
    error = m_server->errorString();
    m_server.reset();
    return false;
}

quint16 HttpServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void HttpServer::takeConnections() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (int(m_connections.size()) >= m_limits.maxConnections) {
            // Told why in a few bytes the socket's buffer takes at once, then let go.
            HttpResponse busy = HttpResponse::plain(503);
            busy.headers.emplace_back("Retry-After", "1");
            socket->write(serialise(busy, true));
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(m_limits.sendTimeoutMs, socket, [socket] { socket->abort(); });
            socket->disconnectFromHost();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        Connection& c = *connection;
        c.socket = socket;
        // Qt reads no more from the system than one request may hold; the rest waits in the
        // kernel's buffers, and the sender is slowed by the protocol itself.
        socket->setReadBufferSize(m_limits.maxHeadBytes + m_limits.maxBodyBytes + 1);
        c.deadline = new QTimer(socket);
        c.deadline->setSingleShot(true);
        connect(c.deadline, &QTimer::timeout, this, [this, socket] {
            auto it = m_connections.find(socket);
            if (it == m_connections.end())
                return;
            if (it->second->answered) {
                socket->abort();
                drop(socket);
            } else {
                send(*it->second, HttpResponse::plain(408), true);
            }
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            auto it = m_connections.find(socket);
            if (it != m_connections.end())
                readFrom(*it->second);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            // The peer went away or reset: nothing more can be sent to it.
            socket->abort();
            drop(socket);
        });
        c.deadline->start(m_limits.requestTimeoutMs);
        m_connections.emplace(socket, std::move(connection));
        readFrom(c);
    }
}

void HttpServer::drop(QTcpSocket* socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

void HttpServer::readFrom(Connection& c) {
    QTcpSocket* socket = c.socket;
    if (c.answered) {
        // What comes after the request is not read; it is thrown away so it holds no memory.
        socket->skip(socket->bytesAvailable());
        return;
    }
    const qsizetype limit = m_limits.maxHeadBytes + m_limits.maxBodyBytes + 1;
    c.buffer += socket->read(std::max<qsizetype>(0, limit - c.buffer.size()));
    const std::optional<qsizetype> end = headEnd(c.buffer, c.searched);
    if (!end || *end > m_limits.maxHeadBytes) {
        c.searched = std::max<qsizetype>(0, c.buffer.size() - 3);
        if (c.buffer.size() > m_limits.maxHeadBytes) {
            const qsizetype firstLineEnd = c.buffer.indexOf('\n');
            send(c,
                 HttpResponse::plain(
                     firstLineEnd < 0 || firstLineEnd > m_limits.maxHeadBytes ? 414 : 431),
                 true);
        }
        return;
    }
    ParsedHead parsed = parseHead(QByteArrayView(c.buffer).first(*end), m_limits.maxHeaders);
    if (parsed.refusal) {
        send(c, *parsed.refusal, true);
        return;
    }
    if (parsed.bodyLength > m_limits.maxBodyBytes) {
        send(c, HttpResponse::plain(413), true);
        return;
    }
    if (c.buffer.size() < *end + parsed.bodyLength)
        return; // the body is still on its way
    const bool head = parsed.request.method == "HEAD";
    if (m_tokenDigest) {
        static constexpr QByteArrayView kScheme = "Bearer ";
        const QByteArray& given = parsed.authorization.value_or(QByteArray());
        const bool bearer = QByteArrayView(given)
                                    .first(std::min(given.size(), kScheme.size()))
                                    .compare(kScheme, Qt::CaseInsensitive) == 0 &&
                            given.size() > kScheme.size();
        if (!bearer || !sameDigest(digestOf(given.mid(kScheme.size()).trimmed()), *m_tokenDigest)) {
            HttpResponse refused = HttpResponse::plain(401);
            refused.headers.emplace_back("WWW-Authenticate", "Bearer");
            send(c, refused, !head);
            return;
        }
    }
    send(c, dispatch(parsed.request), !head);
}

HttpResponse HttpServer::dispatch(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r = HttpResponse::plain(405);
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    auto it = m_routes.find(request.path);
    if (it == m_routes.end())
        return HttpResponse::plain(404);
    Route& route = it->second;
    const auto now = std::chrono::steady_clock::now();
    if (route.minInterval.count() > 0 && route.lastServed &&
        now - *route.lastServed < route.minInterval) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            route.minInterval - (now - *route.lastServed));
        HttpResponse r = HttpResponse::plain(429);
        r.headers.emplace_back(
            "Retry-After", QByteArray::number(std::max<qint64>(1, (wait.count() + 999) / 1000)));
        return r;
    }
    route.lastServed = now;
    try {
        return route.handler(request);
    } catch (const std::exception&) {
        // The handler's own words stay inside: they are not for whoever asked.
        return HttpResponse::plain(500);
    }
}

void HttpServer::send(Connection& c, const HttpResponse& response, bool withBody) {
    c.answered = true;
    c.buffer.clear();
    c.buffer.squeeze();
    c.socket->write(serialise(response, withBody));
    c.deadline->start(m_limits.sendTimeoutMs);
    c.socket->disconnectFromHost();
}

std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    const QString portText = text.mid(colon + 1);
    bool number = false;
    const uint port = portText.toUInt(&number);
    if (!number || port == 0 || port > 65535 || portText.startsWith(QLatin1Char('+')))
        return std::nullopt;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return std::nullopt; // an IPv6 address needs its brackets before a port
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return std::pair(QHostAddress(QHostAddress::LocalHost), quint16(port));
    QHostAddress address;
    if (!address.setAddress(host))
        return std::nullopt;
    return std::pair(address, quint16(port));
}

} // namespace net
