// The system's cryptography: AES-256-CBC over whole blocks, strong random bytes, and wiping
// memory that held a secret.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

namespace os {

enum class CipherDirection { Encrypt, Decrypt };

// One pass of AES-256 in CBC mode over `input`, a whole number of 16-byte blocks, under a 32-byte
// key and a 16-byte vector (the caller checks the sizes); no padding is added or removed. Throws
// Error when the system's AES cannot be used.
QByteArray aes256Cbc(CipherDirection direction, QByteArrayView input, QByteArrayView key,
                     QByteArrayView iv);

// `count` bytes from the system's cryptographically strong generator; throws Error on failure.
QByteArray strongRandomBytes(qsizetype count);

// Overwrites `size` bytes at `data` with zeros in a way the compiler does not leave out.
void wipe(void* data, std::size_t size);

} // namespace os
