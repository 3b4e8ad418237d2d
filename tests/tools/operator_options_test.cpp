// Every operator program answers --help and --version and ends with 0, and the characters of a
// new password key are drawn without bias.
#include "operatortool.h"
#include "tool_process.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(OperatorPrograms, AnswerHelpAndVersionAndEndWithZero) {
    QTemporaryDir folder;
    for (const char* program : {STORE_PASSWORD_BINARY, CHECK_BINARY}) {
        // Without ".exe" on Windows.
        const QString name = QFileInfo(QString::fromLatin1(program)).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        const ToolRun help = runTool(program, {"--help"}, cleanEnvironment(), folder.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.output.startsWith("usage: " + name + " ")) << help.output.toStdString();
        const ToolRun version = runTool(program, {"--version"}, cleanEnvironment(), folder.path());
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, name + " (Verdane) " VERDANE_VERSION "\n");
        // Anything else that starts with a dash is a mistake, not a request for help.
        const ToolRun unknown = runTool(program, {"--hepl"}, cleanEnvironment(), folder.path());
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_TRUE(unknown.output.startsWith("usage: " + name + " "));
    }
}

// Every byte value once: each of the 94 characters must come out exactly twice (the bytes 0 to
// 187), and the 68 bytes above are skipped. Taking every byte modulo 94 would give the first 68
// characters three times.
TEST(PasswordKey, EveryCharacterIsEquallyLikely) {
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(char(b));
    const QByteArray characters = tools::keyCharacters(allBytes);
    std::map<char, int> counts;
    for (const char c : characters)
        ++counts[c];
    EXPECT_EQ(characters.size(), 188);
    EXPECT_EQ(counts.size(), 94u);
    for (const auto& [c, n] : counts) {
        EXPECT_TRUE(c >= '!' && c <= '~') << int(c);
        EXPECT_EQ(n, 2) << c;
    }
    EXPECT_EQ(tools::keyCharacters(allBytes.sliced(188)), QByteArray());
}

TEST(PasswordKey, NewKeysAreFullLengthAndDiffer) {
    const QByteArray first = tools::newPasswordKey();
    const QByteArray second = tools::newPasswordKey();
    EXPECT_EQ(first.size(), tools::kPasswordKeyLength);
    EXPECT_EQ(second.size(), tools::kPasswordKeyLength);
    EXPECT_NE(first, second);
}

} // namespace
