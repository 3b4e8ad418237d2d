// verdane-check through ODBC as in production, on the test PostgreSQL server over psqlODBC, with
// an odbc.ini of its own: a data source or driver that is not there, a server that refuses or
// never answers, a wrong password, a database without the table or without the right to read
// it, and the data source that works.
#include "check_rig.h"

#include "luts_fixture.h"
#include "support/postgres_server.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kRolePassword = QString::fromUtf8("Check;{pw}=ü 9");

// A loopback socket bound to a port of its own: listening, it accepts connections (the kernel
// does) and never answers; not listening, it refuses them.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        const bool ok =
            m_socket >= 0 &&
            ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            (!listening || ::listen(m_socket, 8) == 0);
        EXPECT_TRUE(ok) << "cannot set up a loopback port";
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackPort() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

class CheckPostgresTest : public CheckRig {
protected:
    void SetUp() override {
        server = &testsupport::PostgresServer::instance();
        static bool created = false;
        if (!created) {
            server->createLoginRole("Verdane", kRolePassword);
            created = true;
        }
        const QString odbcIni = QString::fromUtf8(readFile(server->odbcIniPath()));
        const QRegularExpressionMatch driver =
            QRegularExpression("^Driver=(.*)$", QRegularExpression::MultilineOption).match(odbcIni);
        ASSERT_TRUE(driver.hasMatch()) << odbcIni.toStdString();
        m_driver = driver.captured(1).trimmed();
    }

    void fillDatabase() const {
        fillPostgresLuts(*server, sectionNames(allSections()));
        server->runSql("grant usage on schema refstore to \"Verdane\";\n"
                       "grant select on refstore.luts to \"Verdane\";\n");
    }

    // A data source of the check's own odbc.ini; `port` 0 is the server's.
    QString dataSource(const QString& name, int port = 0, const QString& database = "verdane",
                       const QString& driver = {}) const {
        return QStringLiteral("[%1]\nDriver=%2\nServername=127.0.0.1\nPort=%3\nDatabase=%4\n\n")
            .arg(name, driver.isEmpty() ? m_driver : driver)
            .arg(port == 0 ? server->port() : port)
            .arg(database);
    }

    testsupport::PostgresServer* server = nullptr;
    QString m_driver;
};

TEST_F(CheckPostgresTest, EachDatabaseStepReportsItsFailureAndTheMend) {
    const LoopbackPort refusing(false);
    const LoopbackPort silent(true);
    // Site codes of the site table, each on a data source set up for one case; RB's alias
    // TMRX has none.
    // Beside the check's folder, which every case empties.
    const QTemporaryDir odbcFolder;
    const QString odbcIni = odbcFolder.filePath("odbc.ini");
    writeFile(odbcIni, (dataSource("KPA210") + dataSource("GLN") + dataSource("ODEN") +
                        dataSource("RB3", refusing.port()) + dataSource("RB4", 0, "postgres") +
                        dataSource("RB5", 0, "verdane", "/nonexistent/libdb2o.so") +
                        dataSource("RB7", silent.port()))
                           .toUtf8());
    const QMap<QString, QString> settings{
        {"ODBCINI", odbcIni}, {"ODBCSYSINI", QFileInfo(server->odbcIniPath()).absolutePath()}};
    const QString wrong = "Wrong;pw-4711";

    const Row rows[] = {
        {"success", "KPA210", {}, {}, 0, "ok   connect: ", {"connected to KPA210 as Verdane"}},
        {"missingDataSource",
         "RB",
         {},
         {},
         1,
         "FAIL data source: ",
         {"no ODBC data source TMRX in " + odbcIni, "add [TMRX]"}},
        {"missingDriver",
         "RB5",
         {},
         {},
         1,
         "FAIL data source: ",
         {"/nonexistent/libdb2o.so does not exist", "IBM Data Server Driver for ODBC and CLI"}},
        {"refusedConnection",
         "RB3",
         {},
         {},
         1,
         "FAIL connect: ",
         {"to RB3 as Verdane", "Connection refused", "cannot be reached"}},
        {"noAnswer",
         "RB7",
         {},
         {{"VERDANE_DATABASE_TIMEOUT", "1"}},
         1,
         "FAIL connect: ",
         {"to RB7 as Verdane: no answer from the database within 1 s", "VERDANE_DATABASE_TIMEOUT"}},
        {"wrongPassword",
         "GLN",
         [&] {
             reset({{"GLN", wrong}});
         },
         {},
         1,
         "FAIL connect: ",
         {"password authentication failed", "verdane-store-password GLN"}},
        {"missingTable",
         "RB4",
         {},
         {},
         1,
         "FAIL lookup: ",
         {"does not exist", "no table REFSTORE.LUTS"}},
        {"noRightToRead",
         "ODEN",
         [&] { server->runSql("revoke select on refstore.luts from \"Verdane\";\n"); },
         {},
         1,
         "FAIL lookup: ",
         {"permission denied", "GRANT SELECT ON REFSTORE.LUTS TO USER Verdane"}},
    };
    for (const Row& row : rows) {
        fillDatabase();
        reset({{row.site, kRolePassword}});
        expectRow(row, settings, {kRolePassword, wrong});
    }
}

} // namespace
