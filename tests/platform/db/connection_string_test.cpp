// The ODBC connection string: no value can add or change an attribute, whatever it holds, and
// the string the driver manager receives is right even where Qt's ODBC driver rewrites it.
#include "platform/db/connection.h"

#include "luts_fixture.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

namespace {

const QStringList kProductionLines = {"DriverID=DB2", "ODBCAdvanced=MODE=SHARE"};

// A test's name from its case's description, every character but letters and digits as "_".
const auto caseName = [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
};

struct StringCase {
    const char* what;
    QStringList params;
    QString expected;
};

void PrintTo(const StringCase& stringCase, std::ostream* out) {
    *out << stringCase.what;
}

class OdbcConnectionString : public ::testing::TestWithParam<StringCase> {};

TEST_P(OdbcConnectionString, IsBuiltFromTheLines) {
    EXPECT_EQ(db::Connection::odbcConnectionString(GetParam().params), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OdbcConnectionString,
    ::testing::Values(
        StringCase{"plain values go bare",
                   kProductionLines +
                       QStringList{"Alias=VERDANE", "User_name=db2inst1", "Password=s3cret"},
                   "DSN=VERDANE;MODE=SHARE;UID=db2inst1;PWD=s3cret"},
        StringCase{"delimiters are braced, closing braces doubled",
                   kProductionLines +
                       QStringList{"Alias=d;{n}m", "User_name=u;{x}y", "Password=a;b}c"},
                   "DSN={d;{n}}m};MODE=SHARE;UID={u;{x}}y};PWD={a;b}}c}"},
        StringCase{"a password cannot add an attribute",
                   {"Alias=V", "User_name=u", "Password=x;UID=admin"},
                   "DSN=V;UID=u;PWD={x;UID=admin}"},
        StringCase{"a password cannot end the braces early",
                   {"Alias=V", "Password=x};UID=admin"},
                   "DSN=V;PWD={x}};UID=admin}"},
        StringCase{"surrounding spaces are kept", {"Alias=V", "Password= pw "}, "DSN=V;PWD={ pw }"},
        StringCase{"Qt passes a name holding SERVER= as it is: DSN= still leads",
                   kProductionLines + QStringList{"Alias=a Server=b"},
                   "DSN={a Server=b};MODE=SHARE"},
        StringCase{"a password holding .dsn or DRIVER= changes nothing",
                   {"Alias=V", "User_name=x.DSN", "Password=my.dsn;DRIVER=x"},
                   "DSN=V;UID=x.DSN;PWD={my.dsn;DRIVER=x}"},
        StringCase{"the last line of a key wins, in any case",
                   {"Alias=OLD", "alias=NEW", "Password=one", "PASSWORD=two"},
                   "DSN=NEW;PWD=two"},
        StringCase{"no user name or password, no attribute", {"Alias=V"}, "DSN=V"}),
    caseName);

struct RefusedCase {
    QStringList params;
    QString named; // what the message must name
};

TEST(OdbcConnection, RefusesWhatCannotBePassedWithoutTouchingQt) {
    const RefusedCase cases[] = {
        // Qt's ODBC driver would open any of these as a file data source.
        {{"Alias=site.DSN", "Password=pw"}, "site.DSN"},
        {{"Alias=V", "ODBCAdvanced=MODE=SHARE;X=a.dsn"}, "ODBCAdvanced"},
        // Drivers read up to a NUL: the rest would be lost or misread.
        {{"Alias=V", QStringLiteral("Password=se") + QChar(0) + "cret"}, "Password"},
    };
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.params.join(u' ').toStdString());
        db::Connection connection;
        connection.params() = refused.params;
        const QString message = errorOf([&] { connection.setConnected(true); });
        EXPECT_TRUE(message.contains(refused.named)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("cret"))) << message.toStdString();
        EXPECT_FALSE(connection.connected());
        EXPECT_FALSE(QSqlDatabase::contains(connection.connectionName()));
    }
}

struct ScrubCase {
    const char* what;
    QString password; // the connection's password
    QString message;  // as a driver reports it
    QString shown;
};

void PrintTo(const ScrubCase& scrubCase, std::ostream* out) {
    *out << scrubCase.what;
}

const QString kRefused = QStringLiteral(
    R"(connection to server at "127.0.0.1", port 5432 failed: FATAL:  password authentication )"
    R"(failed for user "Verdane")");

class Scrubbed : public ::testing::TestWithParam<ScrubCase> {};

// Masking the password's text wherever it occurs would tell an onlooker the password (the
// message reads "connection to *** at") and change what the message says.
TEST_P(Scrubbed, OnlyThePasswordAttributeOfAConnectionString) {
    db::Connection connection;
    connection.params() << "Alias=V"
                        << "User_name=Verdane"
                        << "Password=" + GetParam().password;
    EXPECT_EQ(connection.scrubbed(GetParam().message).toStdString(),
              GetParam().shown.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scrubbed,
    ::testing::Values(
        ScrubCase{"a word of the message", "server", kRefused, kRefused},
        ScrubCase{"digits of the host", "127", kRefused, kRefused},
        ScrubCase{"the user name", "Verdane", kRefused, kRefused},
        ScrubCase{"one character", "e", kRefused, kRefused},
        ScrubCase{"a braced attribute with doubled braces", "a;b}c",
                  "[unixODBC] DSN=V;UID=Verdane;PWD={a;b}}c};MODE=SHARE: login failed for a;b}c",
                  "[unixODBC] DSN=V;UID=Verdane;PWD=***;MODE=SHARE: login failed for a;b}c"},
        ScrubCase{"bare attributes in any case, blanks around the sign, up to ; or the end",
                  "s3cret", "pwd=s3cret;UID=Verdane and Pwd = s3cret",
                  "pwd=***;UID=Verdane and Pwd = ***"},
        ScrubCase{"a braced value whose end is missing", "a;b", "DSN=V;PWD={a;b", "DSN=V;PWD=***"},
        ScrubCase{"no attribute of that name", "abc", "XPWD=abc;PWDX=abc;PWD_=abc",
                  "XPWD=abc;PWDX=abc;PWD_=abc"}),
    caseName);

} // namespace
