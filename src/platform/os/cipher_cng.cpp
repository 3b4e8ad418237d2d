// AES and random bytes from Windows' own cryptography (CNG, bcrypt.dll), a part of the system:
// nothing to ship beside the program.
#include "cipher.h"

#include "error.h"
#include "win32.h"

#include <bcrypt.h>

#include <vector>

namespace os {

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

[[noreturn]] void fail(const char* step, NTSTATUS status) {
    throw Error(QStringLiteral("Cannot use the system's AES: %1 failed (status 0x%2)")
                    .arg(QString::fromLatin1(step))
                    .arg(quint32(status), 8, 16, QLatin1Char('0')));
}

struct Algorithm {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~Algorithm() {
        if (handle)
            BCryptCloseAlgorithmProvider(handle, 0);
    }
};

// The key object holds the key schedule, as secret as the key: wiped before it is let go.
struct Key {
    BCRYPT_KEY_HANDLE handle = nullptr;
    std::vector<UCHAR> object;
    ~Key() {
        if (handle)
            BCryptDestroyKey(handle);
        wipe(object.data(), object.size());
    }
};

} // namespace

QByteArray aes256Cbc(CipherDirection direction, QByteArrayView input, QByteArrayView key,
                     QByteArrayView iv) {
    Algorithm aes;
    NTSTATUS status = BCryptOpenAlgorithmProvider(&aes.handle, BCRYPT_AES_ALGORITHM, nullptr, 0);
    if (!succeeded(status))
        fail("opening AES", status);
    static const wchar_t kChaining[] = BCRYPT_CHAIN_MODE_CBC;
    status = BCryptSetProperty(aes.handle, BCRYPT_CHAINING_MODE,
                               reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(kChaining)),
                               sizeof kChaining, 0);
    if (!succeeded(status))
        fail("choosing CBC", status);
    DWORD objectSize = 0;
    ULONG got = 0;
    status = BCryptGetProperty(aes.handle, BCRYPT_OBJECT_LENGTH,
                               reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize, &got, 0);
    if (!succeeded(status))
        fail("sizing the key", status);
    Key schedule;
    schedule.object.resize(objectSize);
    status = BCryptGenerateSymmetricKey(
        aes.handle, &schedule.handle, schedule.object.data(), objectSize,
        reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())), ULONG(key.size()), 0);
    if (!succeeded(status))
        fail("setting the key", status);
    QByteArray chain = iv.toByteArray(); // CBC moves it along as it goes
    QByteArray output(input.size(), Qt::Uninitialized);
    const auto in = reinterpret_cast<PUCHAR>(const_cast<char*>(input.data()));
    const auto out = reinterpret_cast<PUCHAR>(output.data());
    const auto vector = reinterpret_cast<PUCHAR>(chain.data());
    ULONG written = 0;
    // No flags: whole blocks, no padding added or removed.
    status = direction == CipherDirection::Encrypt
                 ? BCryptEncrypt(schedule.handle, in, ULONG(input.size()), nullptr, vector,
                                 ULONG(chain.size()), out, ULONG(output.size()), &written, 0)
                 : BCryptDecrypt(schedule.handle, in, ULONG(input.size()), nullptr, vector,
                                 ULONG(chain.size()), out, ULONG(output.size()), &written, 0);
    if (!succeeded(status))
        fail(direction == CipherDirection::Encrypt ? "encrypting" : "decrypting", status);
    return output;
}

QByteArray strongRandomBytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                                            ULONG(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!succeeded(status))
        throw Error(QStringLiteral("Cannot draw %1 random bytes: status 0x%2")
                        .arg(count)
                        .arg(quint32(status), 8, 16, QLatin1Char('0')));
    return out;
}

void wipe(void* data, std::size_t size) {
    SecureZeroMemory(data, size);
}

} // namespace os
