// What the Windows implementations share: paths and texts as the wide calls take them, and the
// system's own text for an error.
#pragma once

#include <QDir>
#include <QString>

#include <string>
#include <utility>

#include <windows.h>

namespace os {

// A path as Windows' wide calls take it: backslashes, NUL-terminated UTF-16.
inline std::wstring widePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Closes a kernel handle when it goes out of scope.
struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h) {}
    ~Handle() {
        if (isValid())
            CloseHandle(value);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool isValid() const { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    HANDLE release() { return std::exchange(value, INVALID_HANDLE_VALUE); }
};

} // namespace os
