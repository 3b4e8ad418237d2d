// Claims: stored passwords decrypt exactly as OpenSSL's own command encrypts them, the padding is
// judged by its last byte only, malformed input fails with DecryptError, and encryptPassword makes
// the same stored text the command does; the cipher's library is mapped only while a pass runs.
#include "platform/rtl/errors.h"
#include "platform/rtl/password.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace rtl;

namespace {

const QByteArray kKey = "Verdane-test-key-0123456789abcde";
const QByteArray kIv = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// Each vector was made once with the OpenSSL command line, the vector in front of the ciphertext:
//   KEY=56657264616e652d746573742d6b65792d303132333435363738396162636465   (kKey in hex)
//   IV=00112233445566778899aabbccddeeff
//   ( printf '%s' $IV | xxd -r -p; printf 'TEXT' | openssl enc -aes-256-cbc -K $KEY -iv $IV ) |
//   base64 -w0
// with TEXT as in the comment; those marked -nopad add -nopad to openssl, so that the last block
// carries a chosen final byte instead of PKCS#7 padding.
const QString kAscii =
    QStringLiteral("ABEiM0RVZneImaq7zN3u/7C2wZj05bscHIPpe0D3mnQ="); // Secret-Pa55word
// Pässwörd€✓ in UTF-8 (18 bytes, two blocks)
const QString kUtf8 =
    QStringLiteral("ABEiM0RVZneImaq7zN3u/6rJ/1WsBJ/I5DUdsF5cO4tAj9a0AiSuXUIpGrHmro5z");
// 0123456789ABCDEF: a whole block of text, so a whole block of padding (32 bytes of ciphertext)
const QString kOneBlock =
    QStringLiteral("ABEiM0RVZneImaq7zN3u/z36ZB4t6zwbKp9B+1sLpOPO3fWj2RJsMTlG2QEe8pJ7");
// -nopad, 'ABCDEFGHIJKLMNO ': last byte 0x20, a padding count of 32
const QString kCountAbove16 = QStringLiteral("ABEiM0RVZneImaq7zN3u/zewL7JdEfbHGCt7CACSnxY=");
// -nopad, 'ABCDEFGHIJKLM\001\002\003': count 3 though the bytes are not PKCS#7 padding
const QString kLooseCount = QStringLiteral("ABEiM0RVZneImaq7zN3u/ytf+forCj/QQXBkT0pftfI=");
// -nopad, 'ABCDEFGHIJKLMNO\000': count 0
const QString kCountZero = QStringLiteral("ABEiM0RVZneImaq7zN3u/+V29FwFgqRi1TMft+b0iqo=");

const QString kAsciiPlain = QStringLiteral("Secret-Pa55word");
const QString kUtf8Plain = QStringLiteral(u"Pässwörd€✓");

} // namespace

TEST(DecryptPassword, MatchesTheOpenSslCommand) {
    const struct {
        QString stored;
        QString plain;
    } cases[] = {
        {kAscii, kAsciiPlain},
        {kUtf8, kUtf8Plain},
        {kOneBlock, QStringLiteral("0123456789ABCDEF")},
        // Only the count is read: malformed padding bytes do not make an error.
        {kLooseCount, QStringLiteral("ABCDEFGHIJKLM")},
        // A count of 0 removes nothing.
        {kCountZero, QStringLiteral("ABCDEFGHIJKLMNO") + QChar(0)},
        // Line breaks, blanks and other non-alphabet characters are skipped.
        {QStringLiteral("ABEiM0RVZneI\r\nmaq7zN3u /7C2wZj0*5bscHIPpe0D3mnQ"), kAsciiPlain},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decryptPassword(c.stored, kKey), c.plain) << c.stored.toStdString();
}

TEST(DecryptPassword, EmptyTextNeedsNoKey) {
    EXPECT_EQ(decryptPassword(u"", ""), QString());
}

TEST(DecryptPassword, MalformedInputIsADecryptErrorWithoutSecrets) {
    const struct {
        QString stored;
        QByteArray key;
    } cases[] = {
        {kCountAbove16, kKey},
        {kAscii.left(kAscii.size() - 4), kKey},             // 30 bytes: 14 of ciphertext
        {kOneBlock + QStringLiteral("QUJD"), kKey},         // three bytes past the last block
        {QStringLiteral("ABEiM0RVZneImaq7zN3u/w=="), kKey}, // a vector and no ciphertext
        {QStringLiteral("QUJD"), kKey},                     // shorter than a vector
        {QStringLiteral("***"), kKey},                      // nothing Base64 at all
        {kAscii, kKey.left(31)},
        {kAscii, kKey + "f"},
    };
    for (const auto& c : cases) {
        try {
            decryptPassword(c.stored, c.key);
            ADD_FAILURE() << "decrypted " << c.stored.toStdString();
        } catch (const DecryptError& e) {
            EXPECT_FALSE(e.message().contains(QString::fromLatin1(c.key))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("ABCDEFGHIJKLMNO"))) << e.what();
            EXPECT_FALSE(e.message().contains(kAsciiPlain)) << e.what();
        }
    }
}

TEST(DecryptPassword, WrongKeyGivesAWrongPasswordUnlessTheCountExceeds16) {
    // With these wrong keys the last decrypted byte of kOneBlock is 0x0a and 0x26, as
    //   ... | openssl enc -d -aes-256-cbc -nopad -K <wrong key in hex> -iv $IV | tail -c 1
    // shows. Only the count is judged, so the first is a wrong password, the second an error.
    QByteArray wrongKey = kKey;
    wrongKey.replace(0, 2, "WD");
    const QString wrong = decryptPassword(kOneBlock, wrongKey);
    EXPECT_NE(wrong, QStringLiteral("0123456789ABCDEF"));
    EXPECT_FALSE(wrong.isEmpty());
    wrongKey.replace(0, 2, "WA");
    EXPECT_THROW(decryptPassword(kOneBlock, wrongKey), DecryptError);
}

TEST(EncryptPassword, MakesTheStoredFormOfTheOpenSslCommand) {
    EXPECT_EQ(encryptPassword(kAsciiPlain, kKey, kIv), kAscii);
    EXPECT_EQ(encryptPassword(kUtf8Plain, kKey, kIv), kUtf8);
    EXPECT_EQ(encryptPassword(u"0123456789ABCDEF", kKey, kIv), kOneBlock);

    const QByteArray iv = randomBytes(16);
    ASSERT_EQ(iv.size(), 16);
    for (const QString& plain : {QString(), QStringLiteral("a;b}c"), kUtf8Plain,
                                 QStringLiteral("exactly 32 characters of secret!")}) {
        const QString stored = encryptPassword(plain, kKey, iv);
        EXPECT_TRUE(QByteArray::fromBase64(stored.toLatin1()).startsWith(iv));
        EXPECT_EQ(decryptPassword(stored, kKey), plain);
    }
    EXPECT_THROW(encryptPassword(u"x", kKey.left(31), kIv), Error);
    EXPECT_THROW(encryptPassword(u"x", kKey, kIv.left(15)), Error);
}

// A program that decrypts its password once at its start holds none of the library's pages
// afterwards.
TEST(Password, CipherLibraryIsMappedOnlyDuringAPass) {
    const auto nettleMapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
        return maps.readAll().contains("libnettle");
    };
    ASSERT_FALSE(nettleMapped()) << "the test program maps Nettle by itself";
    EXPECT_EQ(decryptPassword(kAscii, kKey), kAsciiPlain);
    EXPECT_FALSE(nettleMapped()) << "after a decryption";
    EXPECT_EQ(encryptPassword(kAsciiPlain, kKey, kIv), kAscii);
    EXPECT_FALSE(nettleMapped()) << "after an encryption";
}

TEST(RandomBytes, DrawsFreshBytes) {
    EXPECT_EQ(randomBytes(0), QByteArray());
    EXPECT_NE(randomBytes(32), randomBytes(32)); // equal by chance once in 2^256
    EXPECT_THROW(randomBytes(-1), Error);
}
