// Stored passwords: AES-256-CBC from the system's cryptography, with the padding removed by our
// own rule, and a Base64 decoder that skips what is not Base64.
#include "password.h"

#include "errors.h"

#include "platform/os/cipher.h"
#include "platform/os/error.h"

namespace rtl {

namespace {

constexpr int kKeySize = 32;
constexpr int kBlockSize = 16;

// Wipes secret bytes when they go out of scope, whichever way the function is left.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { os::wipe(bytes.data(), std::size_t(bytes.size())); }
};

int base64Value(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// A lone sextet at the end carries less than a byte and is dropped.
QByteArray decodeBase64(QStringView text) {
    QByteArray out;
    unsigned int bits = 0;
    int bitCount = 0;
    for (const QChar c : text) {
        const int value = base64Value(c.unicode());
        if (value < 0)
            continue;
        bits = (bits << 6) | unsigned(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.append(char((bits >> bitCount) & 0xFF));
        }
    }
    return out;
}

// One pass of AES-256-CBC over whole blocks; the key and vector have been checked.
QByteArray runCipher(bool encrypt, QByteArrayView input, QByteArrayView key, QByteArrayView iv) {
    try {
        return os::aes256Cbc(encrypt ? os::CipherDirection::Encrypt : os::CipherDirection::Decrypt,
                             input, key, iv);
    } catch (const os::Error& e) {
        throw Error(e.message());
    }
}

} // namespace

QString decryptPassword(QStringView base64Text, QByteArrayView key) {
    if (base64Text.isEmpty())
        return {};
    const QString failure = QStringLiteral("Cannot decrypt the stored password");
    if (key.size() != kKeySize)
        throw DecryptError(QStringLiteral("%1: the password key is %2 characters long, not %3")
                               .arg(failure)
                               .arg(key.size())
                               .arg(kKeySize));
    const QByteArray data = decodeBase64(base64Text);
    const qsizetype cipherSize = data.size() - kBlockSize;
    if (cipherSize <= 0 || cipherSize % kBlockSize != 0)
        throw DecryptError(QStringLiteral("%1: it decodes to %2 bytes, not a 16-byte vector and a "
                                          "whole number of 16-byte blocks")
                               .arg(failure)
                               .arg(data.size()));
    Wiped plain{runCipher(false, QByteArrayView(data).sliced(kBlockSize), key,
                          QByteArrayView(data).first(kBlockSize))};
    // At least one block was decrypted, so a count of at most 16 never exceeds the data.
    const int count = static_cast<unsigned char>(plain.bytes.back());
    if (count > kBlockSize)
        throw DecryptError(
            QStringLiteral("%1: its padding is invalid (wrong key or damaged text)").arg(failure));
    return QString::fromUtf8(QByteArrayView(plain.bytes).chopped(count));
}

QString encryptPassword(QStringView password, QByteArrayView key, QByteArrayView iv) {
    const QString failure = QStringLiteral("Cannot encrypt the password");
    if (key.size() != kKeySize || iv.size() != kBlockSize)
        throw Error(QStringLiteral("%1: the key must be %2 bytes and the vector %3 bytes")
                        .arg(failure)
                        .arg(kKeySize)
                        .arg(kBlockSize));
    // PKCS#7: 1 to 16 bytes, each holding their count, in room made first, so that no copy of
    // the password is left behind unwiped.
    const Wiped utf8{password.toUtf8()};
    const int count = kBlockSize - int(utf8.bytes.size() % kBlockSize);
    Wiped plain;
    plain.bytes.reserve(utf8.bytes.size() + count);
    plain.bytes.append(utf8.bytes).append(count, char(count));
    const QByteArray cipher = runCipher(true, plain.bytes, key, iv);
    return QString::fromLatin1((iv.toByteArray() + cipher).toBase64());
}

QByteArray randomBytes(int count) {
    if (count < 0)
        throw Error(QStringLiteral("Cannot draw %1 random bytes").arg(count));
    try {
        return os::strongRandomBytes(count);
    } catch (const os::Error& e) {
        throw Error(e.message());
    }
}

} // namespace rtl
