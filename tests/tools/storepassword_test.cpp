// verdane-store-password as an operator runs it, in its own process: the password comes from
// standard input and nowhere else, the stored value decrypts back under the key, and the INI file
// keeps everything the tool does not write; a new key file is made alone, with mode 0600, and
// never replaces a file.
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/password.h"

#include "tool_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test runs the tool in a fresh temporary folder through run(), then looks at its exit code,
// its output and the files it left. Stored passwords are read back with the program's own IniFile
// and decryptPassword, so the tool and its reader must agree on the format. Exit code 1 stands for
// a task that could not be done, 2 for wrong arguments. This key has the full 32 characters; tests
// that need a bad one cut it to 31.
const QByteArray kKey = "Verdane-tool-key-0123456789abcde";

// Holds the folder that serves as the tool's working directory and its HOME. Runs within one test
// share it, so an INI file or key left by one run is there for the next.
class StorePasswordTest : public ::testing::Test {
protected:
    // Runs the tool in the folder with `input` on standard input. The file password.key holds
    // `key` (none: there is no such file), and VERDANE_PASSWORD_KEY_FILE names it when `named`.
    ToolRun run(const QStringList& arguments, const QByteArray& input,
                const std::optional<QByteArray>& key = kKey, bool named = true) const {
        // Without a key the file is left as it stands, not removed. A test that needs it absent
        // removes it first, and one that has written its own key passes nullopt to keep it.
        if (key)
            write(path("password.key"), *key);
        QProcessEnvironment environment = cleanEnvironment();
        if (named)
            environment.insert("VERDANE_PASSWORD_KEY_FILE", path("password.key"));
        // Points into the folder at a place that no test here creates, so a key from the machine's
        // own credentials is never found.
        environment.insert("CREDENTIALS_DIRECTORY", path("credentials"));
        // The key lookup under .config/verdane then stays inside the folder and cannot reach the
        // key of whoever runs the tests.
        environment.insert("HOME", m_folder.path());
        return runTool(QStringLiteral(STORE_PASSWORD_BINARY), arguments, environment,
                       m_folder.path(), input);
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString iniPath() const { return path("VerdaneDB.ini"); }

    static void write(const QString& file, const QByteArray& bytes) { writeFile(file, bytes); }
    static QByteArray read(const QString& file) { return readFile(file); }
    static QString stored(const QString& file, const QString& site) {
        // A new IniFile for each call reads what is on disk now. A site without an entry gives an
        // empty string.
        rtl::IniFile ini(file);
        ini.load();
        return ini.readString("Databases", site, QString());
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(StorePasswordTest, StoredValueDecryptsBackToTheLineOnStandardInput) {
    // The cases share one INI file, so each run after the first also replaces an existing value.
    // The 16-character password has no line end, which shows that the last line counts without one
    // and that a full block comes back unchanged.
    const struct {
        const char* name;
        QByteArray input;
        QString password;
    } cases[] = {
        {"plain", "Secret-Pa55word\n", "Secret-Pa55word"},
        {"utf8AndSeparators", QString::fromUtf8("Grün;{pw}=€ 1\n").toUtf8(),
         QString::fromUtf8("Grün;{pw}=€ 1")},
        {"exactlyOneBlock", "0123456789ABCDEF", "0123456789ABCDEF"},
        {"windowsLineEnding", "crlf-pw\r\n", "crlf-pw"},
        {"onlyTheFirstLine", "first-line\nsecond-line\n", "first-line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run({"KPA210"}, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        const QString value = stored(iniPath(), "KPA210");
        EXPECT_EQ(rtl::decryptPassword(value, kKey).toStdString(), c.password.toStdString());
        // The password must appear neither in what the tool prints nor readable in the stored
        // value.
        EXPECT_FALSE(r.output.contains(c.password)) << r.output.toStdString();
        EXPECT_FALSE(value.contains(c.password));
    }

    // A fresh vector every time: the same password is stored as a different text.
    ASSERT_EQ(run({"KPA210"}, "same\n").exitCode, 0);
    const QString first = stored(iniPath(), "KPA210");
    ASSERT_EQ(run({"KPA210"}, "same\n").exitCode, 0);
    const QString second = stored(iniPath(), "KPA210");
    EXPECT_NE(first, second);
    EXPECT_EQ(rtl::decryptPassword(second, kKey), "same");
    // The vector is the first 16 bytes of the decoded value. Comparing it alone shows that the
    // vector itself changed, not just the text behind it.
    EXPECT_NE(QByteArray::fromBase64(first.toLatin1()).left(16),
              QByteArray::fromBase64(second.toLatin1()).left(16));
}

TEST_F(StorePasswordTest, GivenFileIsWrittenInsteadOfTheOneInTheCurrentFolder) {
    ASSERT_TRUE(QDir(path(".")).mkdir("site"));
    const ToolRun r = run({"RB5", path("site/VerdaneDB.ini")}, "rb5-pw\n");
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(rtl::decryptPassword(stored(path("site/VerdaneDB.ini"), "RB5"), kKey), "rb5-pw");
    // Naming a file must leave the default one in the working folder unmade.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(StorePasswordTest, PasswordIsNeverTakenFromTheArguments) {
    // The last call has two arguments, just as a site and a file would be, so it is the leading
    // dash that must get it refused.
    const QList<QStringList> calls{
        {},
        {"KPA210", "VerdaneDB.ini", "secret-arg"},
        {"--password=secret-arg"},
        {"-p", "secret-arg"},
    };
    for (const QStringList& arguments : calls) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // A good key and a password on standard input are both supplied, which leaves the
        // arguments as the only reason to refuse.
        const ToolRun r = run(arguments, "from-stdin\n");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.output.startsWith("usage: verdane-store-password")) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains("secret-arg"));
        EXPECT_FALSE(QFile::exists(iniPath()));
    }
}

TEST_F(StorePasswordTest, EmptyStandardInputStoresNothing) {
    // The key is good here, so the missing password alone causes the failure.
    const ToolRun r = run({"KPA210"}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("no password given")) << r.output.toStdString();
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(StorePasswordTest, OtherSectionsKeysCommentsAndPermissionsSurvive) {
    // The entry is written kpa210 while the tool is asked for KPA210, and comments and other
    // sections stand on both sides of it.
    const QByteArray before = "; written by the operator\n"
                              "[Startup]\n"
                              "Milliseconds=81234\n"
                              "\n"
                              "[Databases]\n"
                              "; one line per site\n"
                              "kpa210=b2xkLXZhbHVl\n"
                              "RB=c3RheXMtYXMtaXQtaXM=\n"
                              "\n"
                              "[Operator]\n"
                              "Note=do not touch\n"
                              "# the end\n";
    write(iniPath(), before);
    // A file made anew under the common umask 022 would get 0644, so the check for 0600 at the end
    // would notice that the mode was lost.
    ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0600), 0);
    const ToolRun r = run({"KPA210"}, "new-pw\n");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();

    const QByteArray after = read(iniPath());
    for (const char* kept :
         {"; written by the operator\n", "[Startup]\nMilliseconds=81234\n", "; one line per site\n",
          "RB=c3RheXMtYXMtaXQtaXM=\n", "[Operator]\nNote=do not touch\n", "# the end\n"})
        EXPECT_TRUE(after.contains(kept)) << kept << " lost from\n" << after.toStdString();
    // The key is matched without regard to case and replaced where it stood.
    EXPECT_FALSE(after.contains("b2xkLXZhbHVl"));
    EXPECT_FALSE(after.contains("KPA210=")) << after.toStdString();
    // Together with the check above, this shows that the old line was reused in its own spelling
    // and no second entry was added.
    EXPECT_EQ(after.count("kpa210="), 1) << after.toStdString();
    EXPECT_EQ(rtl::decryptPassword(stored(iniPath(), "kpa210"), kKey), "new-pw");
    EXPECT_EQ(fileMode(iniPath()), 0600);
}

TEST_F(StorePasswordTest, WithoutAUsableKeyNothingIsWritten) {
    const struct {
        const char* name;
        std::optional<QByteArray> key; // in password.key
        bool named;                    // VERDANE_PASSWORD_KEY_FILE names password.key
        QStringList places;            // where the message says it looked, in the folder
        QString detail;
    } cases[] = {
        {"noKeyAnywhere",
         std::nullopt,
         false,
         {"credentials/verdane-password-key", ".config/verdane/password.key"},
         "no password key"},
        // The key at home must not stand in for the file the setting names.
        {"namedFileMissing", std::nullopt, true, {"password.key"}, "VERDANE_PASSWORD_KEY_FILE"},
        {"keyOf31Characters", kKey.left(31), true, {"password.key"}, "31"},
    };
    const QByteArray before = "[Databases]\nKPA210=b2xkLXZhbHVl\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(iniPath(), before);
        // run() does not remove the file when the case has no key, so it is done here.
        QFile::remove(path("password.key"));
        // With the setting given, a good key at home must be ignored.
        if (c.named) {
            QDir(path(".")).mkpath(".config/verdane");
            // If the tool fell back to this key, it would succeed and exit with 0, and the case
            // would fail.
            write(path(".config/verdane/password.key"), kKey);
        } else {
            QFile::remove(path(".config/verdane/password.key"));
        }
        const ToolRun r = run({"KPA210"}, "new-pw\n", c.key, c.named);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.output.contains(c.detail)) << r.output.toStdString();
        for (const QString& place : c.places)
            EXPECT_TRUE(r.output.contains(path(place))) << r.output.toStdString();
        // The first 31 characters are part of both the full and the shortened key, so one check
        // covers the two.
        EXPECT_FALSE(r.output.contains(QString::fromLatin1(kKey.left(31))));
        // Compares every byte: a failed run must not even rewrite the file.
        EXPECT_EQ(read(iniPath()), before);
    }
}

// The folder's entries, so a test sees that nothing else was made.
QStringList entries(const QString& folder) {
    // Hidden brings in dot files, such as a leftover temporary one. System is needed for links
    // whose target is missing, which Qt otherwise leaves out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

TEST_F(StorePasswordTest, NewKeyIsAFileOfItsOwnWithMode0600WhateverTheUmask) {
    ASSERT_TRUE(QDir(path(".")).mkdir("keys"));
    QByteArray previous;
    // With mask 0 a file created with a wide mode would stay open to others. With 0277 a file
    // created with 0600 ends up as 0400 (0600 without the bits of 0277), so the mode must also be
    // set after creation.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const QString keyFile = path("keys/new.key");
        // The tool refuses a file that exists, so the key of the previous round has to go.
        QFile::remove(keyFile);
        // A child process inherits the umask. It is put back before the first ASSERT, which would
        // leave the test and pass the mask on to later ones.
        const mode_t saved = ::umask(mask);
        const ToolRun r = run({"--new-key", keyFile}, {}, std::nullopt, false);
        ::umask(saved);
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(fileMode(keyFile), 0600);
        // No temporary file may stay beside the key.
        EXPECT_EQ(entries(path("keys")), QStringList{"new.key"});
        const QByteArray key = read(keyFile);
        ASSERT_EQ(key.size(), 32);
        for (const char c : key)
            EXPECT_TRUE(c >= '!' && c <= '~') << int(c);
        EXPECT_FALSE(r.output.contains(QString::fromLatin1(key))) << r.output.toStdString();
        EXPECT_NE(key, previous);
        previous = key;
    }

    // The dashboard's key lookup takes the new file as it is.
    write(path("password.key"), previous);
    // The nullopt keeps run() from writing kKey over the new key.
    ASSERT_EQ(run({"KPA210"}, "with-new-key\n", std::nullopt).exitCode, 0);
    EXPECT_EQ(rtl::decryptPassword(stored(iniPath(), "KPA210"), previous), "with-new-key");
}

TEST_F(StorePasswordTest, NewKeyNeverReplacesOrFollowsAFile) {
    write(path("existing.key"), kKey);
    // The link's target does not exist, so a check that follows links would report the name as
    // free and creating the file would make elsewhere.key.
    ASSERT_EQ(::symlink(QFile::encodeName(path("elsewhere.key")).constData(),
                        QFile::encodeName(path("dangling.key")).constData()),
              0);
    const struct {
        const char* name;
        QString file;
        QString detail;
    } cases[] = {
        {"existingFile", path("existing.key"), "never replaced"},
        {"danglingLink", path("dangling.key"), "never replaced"},
        {"missingFolder", path("no-such-folder/new.key"), "make its folder first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = entries(path("."));
        const ToolRun r = run({"--new-key", c.file}, {}, std::nullopt, false);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.output.contains(c.file) && r.output.contains(c.detail))
            << r.output.toStdString();
        // The dangling link is in both lists, so its removal would show as well.
        EXPECT_EQ(entries(path(".")), before);
    }
    EXPECT_EQ(read(path("existing.key")), kKey);
    EXPECT_FALSE(QFile::exists(path("elsewhere.key")));
}

TEST_F(StorePasswordTest, NewKeyWantsExactlyOneFileName) {
    // A name with a leading dash counts as a mistaken option, not as a file to create.
    for (const QStringList& arguments :
         QList<QStringList>{{"--new-key"}, {"--new-key", "a.key", "b.key"}, {"--new-key", "-f"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun r = run(arguments, {}, std::nullopt, false);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.output.startsWith("usage: verdane-store-password")) << r.output.toStdString();
        // run() writes no key file in this call, so the folder must still be empty.
        EXPECT_EQ(entries(path(".")), QStringList{});
    }
}

} // namespace
