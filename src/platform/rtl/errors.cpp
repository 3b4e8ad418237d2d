// Errors of the run-time layer and the strict integer conversion.
#include "errors.h"

#include <limits>

namespace rtl {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

QString Error::message() const {
    return QString::fromUtf8(what());
}

int strToInt(QStringView text) {
    const auto invalid = [text] {
        return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        i = 1;
    if (i == text.size())
        throw invalid();
    // One past INT_MAX is the magnitude of INT_MIN; accumulate no further than that so a long run
    // of digits can never overflow the accumulator.
    constexpr long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throw invalid();
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            throw invalid();
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        throw invalid();
    return static_cast<int>(value);
}

} // namespace rtl
