// AES-256-CBC for stored passwords through Nettle's AES and CBC, with the padding removed by our
// own rule, and a Base64 decoder that skips what is not Base64. Nettle rather than a larger
// library, and loaded only for the time of one pass: the wall decrypts one password at its start
// and would otherwise hold the library's resident pages for months afterwards.
#include "password.h"

#include "errors.h"

#include <dlfcn.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <string.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace rtl {

namespace {

constexpr int kKeySize = AES256_KEY_SIZE;
constexpr int kBlockSize = AES_BLOCK_SIZE;

// Wipes secret bytes when they go out of scope, whichever way the function is left.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { explicit_bzero(bytes.data(), std::size_t(bytes.size())); }
};

// The key schedule is as secret as the key.
struct WipedKey {
    aes256_ctx context;
    ~WipedKey() { explicit_bzero(&context, sizeof(context)); }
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

const std::uint8_t* bytes(QByteArrayView view) {
    return reinterpret_cast<const std::uint8_t*>(view.data());
}

std::uint8_t* bytes(QByteArray& array) {
    return reinterpret_cast<std::uint8_t*>(array.data());
}

// Nettle's functions of one pass, loaded for that pass and unloaded after it; the declarations
// of its headers give their types.
class Nettle {
    struct Close {
        void operator()(void* library) const { dlclose(library); }
    };
    // First: the functions below are resolved from it as they are made.
    const std::unique_ptr<void, Close> m_library{
        dlopen(VERDANE_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL)};

    template <typename Function> Function resolve(const char* name) const {
        void* symbol = m_library ? dlsym(m_library.get(), name) : nullptr;
        if (!symbol)
            throw Error(QStringLiteral("Cannot load the AES library: %1")
                            .arg(QString::fromLocal8Bit(dlerror())));
        return reinterpret_cast<Function>(symbol);
    }

public:
    using SetKey = decltype(&nettle_aes256_set_encrypt_key);
    using Cipher = decltype(&nettle_aes256_encrypt);
    using Chain = decltype(&nettle_cbc_encrypt);
    const SetKey setEncryptKey = resolve<SetKey>("nettle_aes256_set_encrypt_key");
    const SetKey setDecryptKey = resolve<SetKey>("nettle_aes256_set_decrypt_key");
    const Cipher encrypt = resolve<Cipher>("nettle_aes256_encrypt");
    const Cipher decrypt = resolve<Cipher>("nettle_aes256_decrypt");
    const Chain cbcEncrypt = resolve<Chain>("nettle_cbc_encrypt");
    const Chain cbcDecrypt = resolve<Chain>("nettle_cbc_decrypt");
};

// Nettle's CBC calls the block cipher through this type; the context carries the pass's
// functions with the key schedule.
struct Pass {
    const Nettle& nettle;
    WipedKey schedule;
};

void encryptBlocks(const void* context, std::size_t length, std::uint8_t* out,
                   const std::uint8_t* in) {
    const Pass& pass = *static_cast<const Pass*>(context);
    pass.nettle.encrypt(&pass.schedule.context, length, out, in);
}

void decryptBlocks(const void* context, std::size_t length, std::uint8_t* out,
                   const std::uint8_t* in) {
    const Pass& pass = *static_cast<const Pass*>(context);
    pass.nettle.decrypt(&pass.schedule.context, length, out, in);
}

// One pass of AES-256-CBC over whole blocks; the key and vector have been checked.
QByteArray runCipher(bool encrypt, QByteArrayView input, QByteArrayView key, QByteArrayView iv) {
    const Nettle nettle;
    Pass pass{nettle, {}};
    QByteArray chain = iv.toByteArray(); // CBC moves it along as it goes
    QByteArray output(input.size(), Qt::Uninitialized);
    if (encrypt) {
        nettle.setEncryptKey(&pass.schedule.context, bytes(key));
        nettle.cbcEncrypt(&pass, encryptBlocks, kBlockSize, bytes(chain), std::size_t(input.size()),
                          bytes(output), bytes(input));
    } else {
        nettle.setDecryptKey(&pass.schedule.context, bytes(key));
        nettle.cbcDecrypt(&pass, decryptBlocks, kBlockSize, bytes(chain), std::size_t(input.size()),
                          bytes(output), bytes(input));
    }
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
    QByteArray out(count, Qt::Uninitialized);
    // The kernel's generator; a read may be cut short by a signal or for a large count.
    for (qsizetype done = 0; done < count;) {
        const ssize_t got = getrandom(out.data() + done, std::size_t(count - done), 0);
        if (got < 0 && errno != EINTR)
            throw Error(QStringLiteral("Cannot draw %1 random bytes: %2")
                            .arg(count)
                            .arg(QString::fromLocal8Bit(strerror(errno))));
        if (got > 0)
            done += got;
    }
    return out;
}

} // namespace rtl
