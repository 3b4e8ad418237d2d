// AES-256-CBC for stored passwords through OpenSSL's EVP interface, with the padding removed by
// our own rule, and a Base64 decoder that skips what is not Base64.
#include "password.h"

#include "errors.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace rtl {

namespace {

constexpr int kKeySize = 32;
constexpr int kBlockSize = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Wipes plaintext bytes when they go out of scope, whichever way the function is left.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size())); }
};

QString openSslReason() {
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    return QString::fromLatin1(text);
}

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

const unsigned char* bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

unsigned char* bytes(QByteArray& array) {
    return reinterpret_cast<unsigned char*>(array.data());
}

// One pass of AES-256-CBC; `padding` selects OpenSSL's PKCS#7 handling.
QByteArray runCipher(bool encrypt, bool padding, QByteArrayView input, QByteArrayView key,
                     QByteArrayView iv, const QString& failure) {
    const CipherContext context(EVP_CIPHER_CTX_new());
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    const bool ok = context &&
                    EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytes(key),
                                      bytes(iv), encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(context.get(), bytes(output), &written, bytes(input),
                                     int(input.size())) == 1 &&
                    EVP_CipherFinal_ex(context.get(), bytes(output) + written, &finalWritten) == 1;
    if (!ok) {
        OPENSSL_cleanse(output.data(), std::size_t(output.size()));
        const QString message = QStringLiteral("%1: %2").arg(failure, openSslReason());
        if (encrypt)
            throw Error(message);
        throw DecryptError(message);
    }
    output.resize(written + finalWritten);
    return output;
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
    Wiped plain{runCipher(false, false, QByteArrayView(data).sliced(kBlockSize), key,
                          QByteArrayView(data).first(kBlockSize), failure)};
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
    const Wiped plain{password.toUtf8()};
    const QByteArray cipher = runCipher(true, true, plain.bytes, key, iv, failure);
    return QString::fromLatin1((iv.toByteArray() + cipher).toBase64());
}

QByteArray randomBytes(int count) {
    if (count < 0)
        throw Error(QStringLiteral("Cannot draw %1 random bytes").arg(count));
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(out), count) != 1)
        throw Error(
            QStringLiteral("Cannot draw %1 random bytes: %2").arg(count).arg(openSslReason()));
    return out;
}

} // namespace rtl
