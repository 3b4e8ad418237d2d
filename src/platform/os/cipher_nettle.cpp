// AES through Nettle's AES and CBC, loaded only for the time of one pass: the wall decrypts one
// password at its start and would otherwise hold the library's resident pages for months
// afterwards. Random bytes from the kernel's generator.
#include "cipher.h"

#include "error.h"

#include <dlfcn.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <string.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace os {

namespace {

static_assert(AES256_KEY_SIZE == 32 && AES_BLOCK_SIZE == 16);

// The key schedule is as secret as the key.
struct WipedKey {
    aes256_ctx context;
    ~WipedKey() { wipe(&context, sizeof(context)); }
};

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

} // namespace

QByteArray aes256Cbc(CipherDirection direction, QByteArrayView input, QByteArrayView key,
                     QByteArrayView iv) {
    const Nettle nettle;
    Pass pass{nettle, {}};
    QByteArray chain = iv.toByteArray(); // CBC moves it along as it goes
    QByteArray output(input.size(), Qt::Uninitialized);
    if (direction == CipherDirection::Encrypt) {
        nettle.setEncryptKey(&pass.schedule.context, bytes(key));
        nettle.cbcEncrypt(&pass, encryptBlocks, AES_BLOCK_SIZE, bytes(chain),
                          std::size_t(input.size()), bytes(output), bytes(input));
    } else {
        nettle.setDecryptKey(&pass.schedule.context, bytes(key));
        nettle.cbcDecrypt(&pass, decryptBlocks, AES_BLOCK_SIZE, bytes(chain),
                          std::size_t(input.size()), bytes(output), bytes(input));
    }
    return output;
}

QByteArray strongRandomBytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    // The kernel's generator; a read may be cut short by a signal or for a large count.
    for (qsizetype done = 0; done < count;) {
        const ssize_t got = getrandom(out.data() + done, std::size_t(count - done), 0);
        if (got < 0 && errno != EINTR)
            throw Error(QStringLiteral("Cannot draw %1 random bytes: %2")
                            .arg(count)
                            .arg(systemReason(errno)));
        if (got > 0)
            done += got;
    }
    return out;
}

void wipe(void* data, std::size_t size) {
    explicit_bzero(data, size);
}

} // namespace os
