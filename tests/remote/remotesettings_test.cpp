// The [Remote] settings: off without Listen, the address forms, the token that any address
// beyond loopback needs, and the token file checked as the password key's file is.
#include "remote/remotesettings.h"

#include "platform/os/secrets.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RemoteSettingsTest : public ::testing::Test {
protected:
    std::optional<RemoteSettings> read(const QByteArray& remoteSection) {
        const QString path = dir.filePath("VerdaneDB.ini");
        writeFile(path, "[Startup]\nMilliseconds=1\n\n[Remote]\n" + remoteSection);
        rtl::IniFile ini(path);
        ini.load();
        warnings.clear();
        return readRemoteSettings(ini, [this](const QString& w) { warnings << w; });
    }
    QString token(const QByteArray& text,
                  QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) {
        const QString path = dir.filePath("token");
        QFile::remove(path);
        // Made for its owner alone as the wall's user makes it; on Windows mode bits are not
        // who may read it, its access list is.
        os::writeOwnerOnlyFile(path, text);
        if (mode & QFile::ReadOther) {
            EXPECT_TRUE(letOthersRead(path));
        }
        QFile::setPermissions(path, mode);
        return path;
    }
    // The error's message, or empty when there is none.
    QString errorOf(const QByteArray& remoteSection) {
        try {
            read(remoteSection);
        } catch (const rtl::Error& e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir tmp;
    QDir dir{tmp.path()};
    QStringList warnings;
};

TEST_F(RemoteSettingsTest, OffWithoutListen) {
    EXPECT_FALSE(read(""));
    EXPECT_FALSE(read("TokenFile=token\n"));
}

TEST_F(RemoteSettingsTest, LoopbackNeedsNoToken) {
    for (const char* listen : {"127.0.0.1:9180", "127.8.9.10:9180", "[::1]:9180", "localhost:1"}) {
        const auto s = read(QByteArray("Listen=") + listen + "\n");
        ASSERT_TRUE(s) << listen;
        EXPECT_TRUE(s->address.isLoopback()) << listen;
        EXPECT_FALSE(s->token) << listen;
    }
}

TEST_F(RemoteSettingsTest, MistakesNameTheFileAndTheKey) {
    token("0123456789abcdef\n");
    const struct {
        QByteArray section;
        const char* key;
        const char* says;
    } cases[] = {
        {"Listen=9180\n", "[Remote] Listen", "ADDRESS:PORT"},
        {"Listen=wall:9180\n", "[Remote] Listen", "ADDRESS:PORT"},
        {"Listen=0.0.0.0:9180\n", "[Remote] Listen", "not a loopback address"},
        {"Listen=192.168.1.20:9180\n", "[Remote] Listen", "TokenFile"},
        {"Listen=0.0.0.0:9180\nTokenFile=missing\n", "[Remote] TokenFile", "cannot read"},
    };
    for (const auto& c : cases) {
        const QString error = errorOf(c.section);
        EXPECT_TRUE(error.contains(dir.filePath("VerdaneDB.ini"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.key))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST_F(RemoteSettingsTest, TokenIsTheFirstLineOfItsFile) {
    const QString path = token("0123456789abcdefGHIJ\r\nsecond line\n");
    const auto s = read("Listen=0.0.0.0:9180\nTokenFile=token\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token, QByteArray("0123456789abcdefGHIJ"));
    EXPECT_TRUE(warnings.isEmpty());
    // Absolute names are taken as given.
    const auto absolute = read("Listen=127.0.0.1:9180\nTokenFile=" + path.toUtf8() + "\n");
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->token, QByteArray("0123456789abcdefGHIJ"));
}

TEST_F(RemoteSettingsTest, ShortTokenIsRefusedWithoutShowingIt) {
    token("short-secret\n");
    const QString error = errorOf("Listen=0.0.0.0:9180\nTokenFile=token\n");
    EXPECT_TRUE(error.contains("12 characters")) << error.toStdString();
    EXPECT_FALSE(error.contains("short-secret")) << error.toStdString();
}

TEST_F(RemoteSettingsTest, TokenReadableByOthersIsUsedWithAWarning) {
    token("0123456789abcdefGHIJ\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const auto s = read("Listen=127.0.0.1:9180\nTokenFile=token\n");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->token);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QSysInfo::kernelType() == u"winnt" ? "Everyone" : "0604"))
        << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains("0123456789")) << warnings[0].toStdString();
}

} // namespace
