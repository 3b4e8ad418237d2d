// The HTTP server against a real client over loopback: what it answers to well-formed and to
// hostile requests, the token, the minimum interval of a path, and the bounds on connections
// and on clients that are slow to send.
#include "platform/net/httpserver.h"

#include "support/http_client.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Runs `client` on a thread of its own while this thread's loop serves, and returns its result.
template <class F> auto whileServing(F client) {
    decltype(client()) result{};
    std::atomic<bool> done = false;
    std::thread t([&] {
        result = client();
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    t.join();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return result;
}

class HttpServerTest : public ::testing::Test {
protected:
    void start(net::HttpLimits limits = {}) {
        server = std::make_unique<net::HttpServer>(limits);
        server->route("/a", [](const net::HttpRequest& r) {
            net::HttpResponse response;
            response.contentType = "text/plain";
            response.body = "a:" + r.query;
            return response;
        });
        server->route("/throws", [](const net::HttpRequest&) -> net::HttpResponse {
            throw std::runtime_error("secret detail");
        });
        server->route(
            "/slow", [](const net::HttpRequest&) { return net::HttpResponse::plain(200); }, 60000);
        QString error;
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
        port = server->port();
    }
    HttpReply exchange(const QByteArray& request) {
        return whileServing([&] { return httpExchange(port, request); });
    }
    HttpReply get(const QByteArray& path, const QByteArray& headers = {}) {
        return whileServing([&] { return httpGet(port, path, headers); });
    }
    // Serves until no connection is left open, within `ms`.
    bool drained(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (server->connectionCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return server->connectionCount() == 0;
    }

    std::unique_ptr<net::HttpServer> server;
    quint16 port = 0;
};

struct RequestCase {
    const char* name;
    QByteArray request;
    int status;
};

TEST_F(HttpServerTest, AnswersEachRequestByWhatItIs) {
    start();
    const QByteArray longLine = "GET /" + QByteArray(9000, 'x') + " HTTP/1.1\r\nHost: h\r\n\r\n";
    const QByteArray longHeader =
        "GET /a HTTP/1.1\r\nHost: h\r\nX: " + QByteArray(9000, 'x') + "\r\n\r\n";
    QByteArray manyHeaders = "GET /a HTTP/1.1\r\nHost: h\r\n";
    for (int i = 0; i < 70; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": 1\r\n";
    manyHeaders += "\r\n";
    const RequestCase cases[] = {
        {"get", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n", 200},
        {"version 1.0 needs no host", "GET /a HTTP/1.0\r\n\r\n", 200},
        {"bare line feeds", "GET /a HTTP/1.1\nHost: h\n\n", 200},
        {"a small body is read and ignored",
         "GET /a HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc", 200},
        {"unknown path", "GET /b HTTP/1.1\r\nHost: h\r\n\r\n", 404},
        {"path with a dot segment", "GET /a/../a HTTP/1.1\r\nHost: h\r\n\r\n", 404},
        {"post", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n", 405},
        {"delete", "DELETE /a HTTP/1.1\r\nHost: h\r\n\r\n", 405},
        {"no host in 1.1", "GET /a HTTP/1.1\r\n\r\n", 400},
        {"two hosts", "GET /a HTTP/1.1\r\nHost: h\r\nHost: i\r\n\r\n", 400},
        {"not http", "hello\r\n\r\n", 400},
        {"double blank", "GET  /a HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"target without slash", "GET a HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"absolute form", "GET http://h/a HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"other version", "GET /a HTTP/2.0\r\nHost: h\r\n\r\n", 505},
        {"header without colon", "GET /a HTTP/1.1\r\nHost: h\r\nbroken\r\n\r\n", 400},
        {"blank before colon", "GET /a HTTP/1.1\r\nHost : h\r\n\r\n", 400},
        {"folded header", "GET /a HTTP/1.1\r\nHost: h\r\n  folded\r\n\r\n", 400},
        {"control character", QByteArray("GET /a HTTP/1.1\r\nHost: h\r\nX: a\x01z\r\n\r\n"), 400},
        {"carriage return inside a line", "GET /a HTTP/1.1\r\nHost: h\rX: y\r\n\r\n", 400},
        {"chunked body", "GET /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"malformed length", "GET /a HTTP/1.1\r\nHost: h\r\nContent-Length: 1x\r\n\r\n", 400},
        {"two lengths",
         "GET /a HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"large body", "GET /a HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n", 413},
        {"long request line", longLine, 414},
        {"long header", longHeader, 431},
        {"many headers", manyHeaders, 431},
        {"handler fails", "GET /throws HTTP/1.1\r\nHost: h\r\n\r\n", 500},
    };
    for (const RequestCase& c : cases) {
        const HttpReply reply = exchange(c.request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.header("Connection"), QByteArray("close")) << c.name;
        EXPECT_FALSE(reply.body.contains("secret")) << c.name;
        if (c.status == 405) {
            EXPECT_EQ(reply.header("Allow"), QByteArray("GET, HEAD")) << c.name;
        }
    }
    EXPECT_TRUE(drained(5000));
}

TEST_F(HttpServerTest, HeadAndQueryAreAnsweredAsGet) {
    start();
    const HttpReply get = exchange("GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "a:x=1");
    const HttpReply head = exchange("HEAD /a HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), QByteArray("2"));
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(HttpServerTest, TokenIsRequiredOfEveryRequest) {
    start();
    server->requireToken("0123456789abcdefXYZ");
    const struct {
        const char* name;
        QByteArray header;
        int status;
    } cases[] = {
        {"none", {}, 401},
        {"right", "Authorization: Bearer 0123456789abcdefXYZ\r\n", 200},
        {"scheme in other case", "Authorization: bearer 0123456789abcdefXYZ\r\n", 200},
        {"wrong last character", "Authorization: Bearer 0123456789abcdefXYz\r\n", 401},
        {"prefix", "Authorization: Bearer 0123456789abcdef\r\n", 401},
        {"longer", "Authorization: Bearer 0123456789abcdefXYZ0\r\n", 401},
        {"empty", "Authorization: Bearer \r\n", 401},
        {"basic", "Authorization: Basic MDEyMzQ1Njc4OWFiY2RlZlhZWg==\r\n", 401},
        {"token without scheme", "Authorization: 0123456789abcdefXYZ\r\n", 401},
    };
    for (const auto& c : cases) {
        const HttpReply reply = get("/a", c.header);
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.status == 401) {
            EXPECT_EQ(reply.header("WWW-Authenticate"), QByteArray("Bearer")) << c.name;
            EXPECT_FALSE(reply.body.contains("0123")) << c.name;
        }
    }
    // Unauthenticated, not even the paths are told apart.
    EXPECT_EQ(get("/nothing-here").status, 401);
}

TEST_F(HttpServerTest, PathWithAnIntervalAnswersOnceWithinIt) {
    start();
    EXPECT_EQ(get("/slow").status, 200);
    const HttpReply again = get("/slow");
    EXPECT_EQ(again.status, 429);
    const int retry = again.header("Retry-After").value_or("0").toInt();
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 60);
    EXPECT_EQ(get("/a").status, 200) << "other paths are not held back";
}

TEST_F(HttpServerTest, ConnectionsPastTheLimitAreRefusedAndSlowOnesTimedOut) {
    net::HttpLimits limits;
    limits.maxConnections = 2;
    limits.requestTimeoutMs = 300;
    start(limits);
    // Two clients that send half a request and then nothing.
    HeldConnection slow1(port), slow2(port);
    ASSERT_TRUE(slow1.send("GET /a HTTP/1.1\r\n"));
    ASSERT_TRUE(slow2.send("GET /a HT"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server->connectionCount() < 2 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_EQ(server->connectionCount(), 2);
    // A third is told the server is busy and let go, without waiting for the slow ones.
    const HttpReply third = whileServing([&] { return httpGet(port, "/a", {}, 2000); });
    EXPECT_EQ(third.status, 503);
    // The slow ones get their time-out answer and are closed; then the server takes requests.
    const QByteArray answer1 = whileServing([&] { return slow1.readToEnd(5000); });
    const QByteArray answer2 = whileServing([&] { return slow2.readToEnd(5000); });
    EXPECT_TRUE(answer1.startsWith("HTTP/1.1 408 ")) << answer1.toStdString();
    EXPECT_TRUE(answer2.startsWith("HTTP/1.1 408 ")) << answer2.toStdString();
    EXPECT_TRUE(drained(5000));
    EXPECT_EQ(get("/a").status, 200);
}

TEST_F(HttpServerTest, ManyRequestsLeaveNoConnectionBehind) {
    start();
    const int ok = whileServing([&] {
        int n = 0;
        for (int i = 0; i < 300; ++i)
            n += httpGet(port, "/a").status == 200;
        return n;
    });
    EXPECT_EQ(ok, 300);
    EXPECT_TRUE(drained(5000));
}

TEST(ListenAddress, IsAnAddressLiteralAndAPort) {
    const struct {
        const char* text;
        std::optional<std::pair<QHostAddress, quint16>> parsed;
    } cases[] = {
        {"127.0.0.1:9180", std::pair(QHostAddress("127.0.0.1"), quint16(9180))},
        {"[::1]:80", std::pair(QHostAddress("::1"), quint16(80))},
        {"localhost:9180", std::pair(QHostAddress(QHostAddress::LocalHost), quint16(9180))},
        {"0.0.0.0:65535", std::pair(QHostAddress("0.0.0.0"), quint16(65535))},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:+80", std::nullopt},
        {"127.0.0.1:http", std::nullopt},
        {"::1:9180", std::nullopt},
        {"wall.example:9180", std::nullopt},
        {":9180", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(net::parseListenAddress(QString::fromLatin1(c.text)), c.parsed) << c.text;
}

} // namespace
