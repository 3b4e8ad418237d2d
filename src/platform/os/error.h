// The error the operating system's services raise: a message naming what failed, where, and the
// system's own reason. The layers above turn it into their own kinds of error.
#pragma once

#include <QString>

#include <stdexcept>

namespace os {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The system's text for an error number of the C library (errno) or, on Windows, of
// GetLastError().
QString systemReason(unsigned long code);

} // namespace os
