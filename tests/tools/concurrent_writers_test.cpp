// Claims: writers of one INI file at the same moments lose none of each other's keys: two
// operator tools storing passwords of different sites 200 times each, and a tool against the
// start's two passes, which write their own keys at every start. Every key written is there at
// the end, and every tool that said it stored a password did.
#include "tool_process.h"

#include "app/siteconfig.h"
#include "platform/rtl/inifile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <thread>

namespace {

constexpr int kRounds = 200;
const QByteArray kKey = "0123456789abcdef0123456789abcdef";

class ConcurrentWriters : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(m_dir.filePath(QStringLiteral("password.key")), kKey);
        writeFile(ini(), "[Startup]\nMilliseconds=1\n");
        m_environment = cleanEnvironment();
        m_environment.insert(QStringLiteral("VERDANE_PASSWORD_KEY_FILE"),
                             m_dir.filePath(QStringLiteral("password.key")));
    }

    QString ini() const { return m_dir.filePath(QStringLiteral("VerdaneDB.ini")); }

    // Stores a password for the sites prefix0 ... prefix199, one tool run each; the number of
    // runs that did not end with 0.
    int storeSites(const QString& prefix) const {
        int failed = 0;
        for (int round = 0; round < kRounds; ++round)
            failed += runTool(QStringLiteral(STORE_PASSWORD_BINARY),
                              {prefix + QString::number(round), ini()}, m_environment, m_dir.path(),
                              "secret\n")
                          .exitCode != 0;
        return failed;
    }

    // How many of the sites prefix0 ... prefix199 have no stored password.
    int missingSites(const rtl::IniFile& file, const QString& prefix) const {
        int missing = 0;
        for (int round = 0; round < kRounds; ++round)
            missing +=
                file.readString(QStringLiteral("Databases"), prefix + QString::number(round), {})
                    .isEmpty();
        return missing;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

} // namespace

TEST_F(ConcurrentWriters, TwoToolsAtOnceLoseNoPassword) {
    int failedA = 0;
    int failedB = 0;
    {
        std::jthread a([&] { failedA = storeSites(QStringLiteral("A")); });
        std::jthread b([&] { failedB = storeSites(QStringLiteral("B")); });
    }
    EXPECT_EQ(failedA + failedB, 0);
    rtl::IniFile file(ini());
    file.load(rtl::IniFile::Access::ReadOnly);
    EXPECT_EQ(missingSites(file, QStringLiteral("A")) + missingSites(file, QStringLiteral("B")), 0)
        << "of " << 2 * kRounds << " passwords stored";
}

TEST_F(ConcurrentWriters, AToolAgainstTheStartsPassesLosesNothing) {
    int failed = 0;
    std::uint64_t lastDuration = 0;
    {
        std::jthread tool([&] { failed = storeSites(QStringLiteral("T")); });
        for (int round = 0; round < kRounds; ++round) {
            firstIniPass(ini(), QStringLiteral("KPA210"), [](std::int32_t) { return 500.0f; });
            lastDuration = 20'000 + std::uint64_t(round);
            finalIniPass(ini(), 46'000.0, 46'000.5, lastDuration);
        }
    }
    EXPECT_EQ(failed, 0);
    rtl::IniFile file(ini());
    file.load(rtl::IniFile::Access::ReadOnly);
    EXPECT_EQ(missingSites(file, QStringLiteral("T")), 0) << "of " << kRounds;
    EXPECT_EQ(file.readString(QStringLiteral("Startup"), QStringLiteral("Milliseconds"), {}),
              QString::number(lastDuration));
    EXPECT_EQ(file.readString(QStringLiteral("Startup"), QStringLiteral("ProgressBar"), {}),
              u"500");
}
