// The real program with its remote status on, asked over loopback as IT would ask it: every
// endpoint while the wall starts, while it waits to reconnect and once it has started; the
// screenshot against the X server's own picture; the token; hostile and slow clients, with
// the wall's clocks still ticking and its memory flat; and the check tool asking from afar.
#include "demo_program.h"
#include "screen_checks.h"
#include "xdisplay.h"

#include "support/files.h"
#include "support/http_client.h"
#include "support/promtool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

constexpr int kStartTimeoutMs = 120000;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false; // the sanitizer keeps freed memory in quarantine
#else
constexpr bool kMemoryIsMeasurable = true;
#endif
const QByteArray kToken = "f00d-cafe-0123456789-wall";

// Pixel for pixel, by colour alone: the two PNG files may name their colour spaces apart.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) ^ b.pixel(x, y)) & 0x00FFFFFFu)
                return false;
    return true;
}

// The process whose working folder is `folder` (the program started there), or 0.
qint64 processWorkingIn(const QString& folder) {
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 n = pid.toLongLong(&number);
        if (number &&
            QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath() == wanted)
            return n;
    }
    return 0;
}

struct Tool {
    int exitCode = -1;
    QString output;
};

Tool runCheck(const QStringList& arguments) {
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(VERDANE_CHECK), arguments);
    check.waitForFinished(60000);
    return {check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1,
            QString::fromUtf8(check.readAll())};
}

class RemoteStatusTest : public ::testing::Test {
protected:
    // The demo folder with `remote` as its [Remote] section, and the program started on it.
    void launch(const QByteArray& remote, const QProcessEnvironment& settings = {}) {
        ASSERT_TRUE(folder.isValid());
        prepareDemoFolder(folder.path());
        const QString ini = QDir(folder.path()).filePath("VerdaneDB.ini");
        writeFile(ini, readFile(ini) + "\n[Remote]\n" + remote);
        if (!display)
            display = std::make_unique<XDisplay>();
        program = std::make_unique<DemoProgram>(folder.path(), *display,
                                                DemoProgram::kDemoArguments, settings);
    }
    QByteArray listenLine() {
        port = freeLoopbackPort();
        return "Listen=127.0.0.1:" + QByteArray::number(port) + "\n";
    }
    // Waits until the program's standard error holds `text`, within a bound.
    bool waitForLog(const QString& text) {
        QElapsedTimer waited;
        waited.start();
        while (!program->errors().contains(text) && waited.elapsed() < 30000 &&
               program->isRunning())
            QThread::msleep(100);
        return program->errors().contains(text);
    }
    // Asks until the server answers (it opens as the window does), within a bound.
    HttpReply firstAnswer(const QByteArray& path, const QByteArray& headers = {}) {
        QElapsedTimer waited;
        waited.start();
        HttpReply reply;
        while (waited.elapsed() < 30000 && program->isRunning()) {
            reply = httpGet(port, path, headers);
            if (reply.status != 0)
                break;
            QThread::msleep(50);
        }
        return reply;
    }
    QJsonObject status(const QByteArray& headers = {}) {
        const HttpReply reply = httpGet(port, "/status", headers);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("application/json"));
        return QJsonDocument::fromJson(reply.body).object();
    }
    // Waits until the status says `state`, within a bound; the last status seen.
    QJsonObject waitForState(const QString& state, int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        QJsonObject s = status();
        while (s["start"].toObject()["state"].toString() != state && waited.elapsed() < timeoutMs &&
               program->isRunning()) {
            QThread::msleep(200);
            s = status();
        }
        return s;
    }
    // The screenshot endpoint once its interval has passed since the last one.
    HttpReply screenshot() {
        QThread::msleep(1100);
        return httpGet(port, "/screenshot.png");
    }
    void expectValidMetrics(const QByteArray& mustHold) {
        const HttpReply reply = httpGet(port, "/metrics");
        ASSERT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.header("Content-Type").value_or("").startsWith("text/plain"));
        EXPECT_EQ(promtoolProblems(reply.body), QString()) << reply.body.toStdString();
        EXPECT_TRUE(reply.body.contains("\n" + mustHold + "\n"))
            << mustHold.toStdString() << " in\n"
            << reply.body.toStdString();
    }
    void expectScreenshot() {
        const HttpReply reply = screenshot();
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("image/png"));
        const QImage image = QImage::fromData(reply.body, "PNG");
        EXPECT_EQ(image.size(), QSize(XDisplay::kWidth, XDisplay::kHeight));
    }

    QTemporaryDir folder;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<DemoProgram> program;
    quint16 port = 0;
};

TEST_F(RemoteStatusTest, EveryEndpointWhileStartingAndOnceStarted) {
    launch(listenLine());
    const HttpReply early = firstAnswer("/status");
    ASSERT_EQ(early.status, 200) << program->errors().toStdString();
    const QJsonObject during = QJsonDocument::fromJson(early.body).object();
    EXPECT_TRUE(QStringList({"starting", "connecting"})
                    .contains(during["start"].toObject()["state"].toString()))
        << early.body.toStdString();
    EXPECT_TRUE(during["start"].toObject()["duration_seconds"].isNull());
    EXPECT_EQ(during["site"].toObject()["code"].toString(), "KPA210");
    EXPECT_EQ(during["site"].toObject()["display_name"].toString(), "Lakemont/KPA210");
    expectValidMetrics("verdane_started 0");
    expectScreenshot();

    QString seen;
    ASSERT_TRUE(program->waitForStart(kStartTimeoutMs, seen)) << seen.toStdString();
    const QJsonObject after = waitForState("started", 10000);
    const QJsonObject start = after["start"].toObject();
    EXPECT_EQ(start["state"].toString(), "started");
    EXPECT_EQ(start["attempt"].toInt(), 1);
    EXPECT_GT(start["duration_seconds"].toDouble(), 12.0) << "at least the start's pauses";
    EXPECT_EQ(qint64(start["duration_seconds"].toDouble() * 1000 + 0.5),
              program->ini("Startup", "Milliseconds").value_or("").toLongLong())
        << "the duration the wall records";
    EXPECT_TRUE(after["database"].toObject()["connected"].toBool());
    EXPECT_GE(after["uptime_seconds"].toDouble(), start["duration_seconds"].toDouble());
    EXPECT_EQ(after["section"].toObject()["number"].toInt(), 16);
    EXPECT_EQ(after["screen"].toObject()["width"].toInt(), XDisplay::kWidth);
    EXPECT_EQ(after["screen"].toObject()["height"].toInt(), XDisplay::kHeight);
    EXPECT_GT(after["frames"].toDouble(), 0);
    EXPECT_GT(after["resident_memory_bytes"].toDouble(), 1 << 20);
    // The demo switches the event log on: its rows' age appears once the first reading is in.
    EXPECT_TRUE(after["event_log"].toObject()["on"].toBool());
    QJsonObject logged = after;
    QElapsedTimer waited;
    waited.start();
    while (logged["event_log"].toObject()["rows_age_seconds"].isNull() &&
           waited.elapsed() < 10000) {
        QThread::msleep(200);
        logged = status();
    }
    const QJsonValue age = logged["event_log"].toObject()["rows_age_seconds"];
    ASSERT_TRUE(age.isDouble()) << QJsonDocument(logged).toJson().toStdString();
    EXPECT_GE(age.toDouble(), 0.0);
    EXPECT_LT(age.toDouble(), 70.0) << "read at the end of the start and every minute";
    expectValidMetrics("verdane_started 1");
    expectValidMetrics("verdane_database_connected 1");

    // The screenshot is the screen: the X server's picture just before or just after it (the
    // clocks may tick between the two).
    bool same = false;
    QImage shot, before, later;
    for (int attempt = 0; attempt < 4 && !same; ++attempt) {
        QThread::msleep(1100);
        before = display->screenshot();
        const HttpReply reply = httpGet(port, "/screenshot.png");
        later = display->screenshot();
        ASSERT_EQ(reply.status, 200);
        shot = QImage::fromData(reply.body, "PNG").convertToFormat(QImage::Format_RGB32);
        same = samePixels(shot, before) || samePixels(shot, later);
    }
    if (!same) {
        keepScreenshot(shot, "remote-screenshot");
        keepScreenshot(before, "remote-screen-before");
        keepScreenshot(later, "remote-screen-after");
    }
    EXPECT_TRUE(same) << "the screenshot differs from the screen";
    EXPECT_EQ(httpGet(port, "/screenshot.png").status, 429) << "one a second";

    const Tool check = runCheck({"--remote", QStringLiteral("http://127.0.0.1:%1").arg(port)});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("ok   state: started")) << check.output.toStdString();
}

TEST_F(RemoteStatusTest, EveryEndpointWhileWaitingToReconnect) {
    // No data source of the site's alias: the driver manager's IM002, an outage the start
    // waits out.
    QProcessEnvironment odbc;
    odbc.insert("VERDANE_DATABASE", "");
    odbc.insert("ODBCSYSINI", folder.path());
    odbc.insert("ODBCINI", QDir(folder.path()).filePath("odbc.ini"));
    launch(listenLine(), odbc);
    writeFile(QDir(folder.path()).filePath("odbc.ini"), "");
    writeFile(QDir(folder.path()).filePath("odbcinst.ini"), "");
    ASSERT_EQ(firstAnswer("/status").status, 200) << program->errors().toStdString();
    const QJsonObject s = waitForState("waiting to reconnect", 60000);
    const QJsonObject start = s["start"].toObject();
    ASSERT_EQ(start["state"].toString(), "waiting to reconnect")
        << QJsonDocument(s).toJson().toStdString();
    EXPECT_GE(start["attempt"].toInt(), 1);
    const double wait = start["next_attempt_in_seconds"].toDouble(-1);
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, 300);
    const QDateTime next = QDateTime::fromString(start["next_attempt"].toString(), Qt::ISODate);
    EXPECT_TRUE(next.isValid()) << start["next_attempt"].toString().toStdString();
    EXPECT_FALSE(s["database"].toObject()["connected"].toBool(true));
    EXPECT_TRUE(s["database"].toObject()["last_error"].toString().contains("IM002") ||
                s["database"].toObject()["last_error"].toString().contains("not found"))
        << QJsonDocument(s).toJson().toStdString();
    expectValidMetrics("verdane_waiting_to_reconnect 1");
    expectValidMetrics("verdane_started 0");
    expectScreenshot();

    const Tool check = runCheck({"--remote", QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    EXPECT_EQ(check.exitCode, 1) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("warn state: waiting to reconnect"))
        << check.output.toStdString();
}

TEST_F(RemoteStatusTest, TokenIsNeededAndNeverShown) {
    const QString tokenFile = QDir(folder.path()).filePath("remote.token");
    writeFile(tokenFile, kToken + "\n");
    QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner);
    launch(listenLine() + "TokenFile=remote.token\n");
    const QByteArray right = "Authorization: Bearer " + kToken + "\r\n";
    ASSERT_EQ(firstAnswer("/status", right).status, 200) << program->errors().toStdString();
    for (const QByteArray& path : {QByteArray("/status"), QByteArray("/metrics")}) {
        EXPECT_EQ(httpGet(port, path).status, 401) << path.toStdString();
        EXPECT_EQ(httpGet(port, path, "Authorization: Bearer " + kToken + "x\r\n").status, 401);
        const HttpReply ok = httpGet(port, path, right);
        EXPECT_EQ(ok.status, 200) << path.toStdString();
        EXPECT_FALSE(ok.body.contains(kToken)) << path.toStdString();
    }
    const Tool without = runCheck({"--remote", QStringLiteral("http://127.0.0.1:%1").arg(port)});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_TRUE(without.output.contains("FAIL remote:") &&
                without.output.contains("without the wall's token"))
        << without.output.toStdString();
    const QString wrongFile = QDir(folder.path()).filePath("wrong.token");
    writeFile(wrongFile, kToken + "x\n");
    const Tool wrong = runCheck(
        {"--remote", QStringLiteral("http://127.0.0.1:%1").arg(port), "--token-file", wrongFile});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.output.contains("FAIL remote:") &&
                wrong.output.contains("refused the token in " + wrongFile))
        << wrong.output.toStdString();
    EXPECT_FALSE(wrong.output.contains(kToken)) << wrong.output.toStdString();
    const Tool with = runCheck(
        {"--remote", QStringLiteral("http://127.0.0.1:%1").arg(port), "--token-file", tokenFile});
    EXPECT_TRUE(with.output.contains("ok   remote:")) << with.output.toStdString();
    EXPECT_FALSE(with.output.contains(kToken));
    EXPECT_FALSE(program->errors().contains(kToken));
}

TEST_F(RemoteStatusTest, WithoutListenNothingIsLoadedOrOpened) {
    launch({});
    ASSERT_TRUE(waitForLog("status: starting")) << program->errors().toStdString();
    QThread::msleep(500);
    const qint64 pid = processWorkingIn(folder.path());
    ASSERT_NE(pid, 0);
    const QByteArray maps = readFile(QStringLiteral("/proc/%1/maps").arg(pid));
    ASSERT_FALSE(maps.isEmpty());
    EXPECT_FALSE(maps.contains("libQt6Network")) << "a network library is mapped";
    EXPECT_FALSE(maps.contains("verdane-remote")) << "the remote status module is mapped";
    EXPECT_FALSE(program->errors().contains("remote:")) << program->errors().toStdString();
}

TEST_F(RemoteStatusTest, AddressBeyondLoopbackWithoutTokenOpensNothing) {
    port = freeLoopbackPort();
    launch("Listen=0.0.0.0:" + QByteArray::number(port) + "\n");
    ASSERT_TRUE(waitForLog("remote:")) << program->errors().toStdString();
    EXPECT_TRUE(program->errors().contains("remote: not started:") &&
                program->errors().contains("[Remote] TokenFile"))
        << program->errors().toStdString();
    EXPECT_EQ(httpGet(port, "/status", {}, 2000).status, 0) << "nothing listens";
    EXPECT_TRUE(program->isRunning()) << "the wall runs on without it";
}

TEST_F(RemoteStatusTest, FloodAndSlowClientsLeaveTheWallTickingAndItsMemoryFlat) {
    launch(listenLine());
    QString seen;
    ASSERT_TRUE(program->waitForStart(kStartTimeoutMs, seen)) << seen.toStdString();
    ASSERT_EQ(waitForState("started", 10000)["start"].toObject()["state"].toString(), "started");

    const QList<QByteArray> requests{
        "GET /status HTTP/1.1\r\nHost: h\r\n\r\n",
        "GET /metrics HTTP/1.1\r\nHost: h\r\n\r\n",
        "GET /screenshot.png HTTP/1.1\r\nHost: h\r\n\r\n",
        "POST /status HTTP/1.1\r\nHost: h\r\nContent-Length: 2000\r\n\r\n",
        "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n",
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http\r\n\r\n",
    };
    // Requests back to back for `ms`, beside a few clients that send half a request and wait;
    // returns how many got no answer at all.
    auto flood = [&](int ms) {
        int unanswered = 0;
        std::vector<std::unique_ptr<HeldConnection>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<HeldConnection>(port));
            slow.back()->send("GET /status HTTP/1.1\r\nHost: h\r\n");
        }
        QElapsedTimer t;
        t.start();
        for (int i = 0; t.elapsed() < ms; ++i)
            unanswered += httpExchange(port, requests[i % requests.size()]).status == 0;
        for (auto& c : slow)
            unanswered += !c->readToEnd(15000).startsWith("HTTP/1.1 408 ");
        return unanswered;
    };
    EXPECT_EQ(flood(1500), 0) << "warming up";
    const double residentBefore = status()["resident_memory_bytes"].toDouble();

    // The clock tiles along the top change while the flood goes on.
    int unanswered = -1;
    std::thread client([&] { unanswered = flood(6000); });
    QThread::msleep(1000);
    const QRect clocks(0, 40, XDisplay::kWidth, 140);
    const QImage first = display->screenshot().copy(clocks);
    QThread::msleep(2500);
    const QImage second = display->screenshot().copy(clocks);
    client.join();
    EXPECT_NE(first, second) << "the clocks stood still under the flood";
    EXPECT_EQ(unanswered, 0);

    const double residentAfter = status()["resident_memory_bytes"].toDouble();
    if (kMemoryIsMeasurable) {
        EXPECT_LT(residentAfter - residentBefore, 2.0 * 1024 * 1024)
            << "before " << residentBefore << ", after " << residentAfter;
    }
    EXPECT_TRUE(program->isRunning());
}

} // namespace
