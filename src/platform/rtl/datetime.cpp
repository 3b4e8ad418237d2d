// Conversions and text of DateTime values. The calendar arithmetic is done here on day numbers
// (proleptic Gregorian) rather than through QDate, so the two can check each other in tests.
#include "datetime.h"

#include "errors.h"

#include "platform/os/process.h"

#include <QByteArray>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace rtl {

namespace {

constexpr double kMsPerDay = 86'400'000.0;
constexpr long long kMsPerDayWhole = 86'400'000;
constexpr long long kFirstDay = -693'593;     // 0001-01-01
constexpr long long kLastDay = 2'958'465;     // 9999-12-31
constexpr long long kUnixEpochDay = 25'569;   // 1970-01-01
constexpr qint64 kEpochJulianDay = 2'415'019; // 1899-12-30

long long floorDiv(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

bool isValid(int year, int month, int day, int hour, int minute, int second, int msec) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 &&
           minute < 60 && second >= 0 && second < 60 && msec >= 0 && msec < 1000;
}

// Day number of a civil date, counted from 1899-12-30 (after H. Hinnant's days_from_civil).
long long dayNumber(int year, int month, int day) {
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = floorDiv(y, 400);
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468 + kUnixEpochDay;
}

struct CivilDate {
    int year, month, day;
};

CivilDate civilDate(long long dayNo) {
    const long long z = dayNo - kUnixEpochDay + 719'468;
    const long long era = floorDiv(z, 146'097);
    const long long dayOfEra = z - era * 146'097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

// 1899-12-30, day 0, was a Saturday.
int isoDayOfWeek(long long dayNo) {
    return int((dayNo % 7 + 7 + 5) % 7) + 1;
}

struct Split {
    long long day;
    int msOfDay;
};

// Rounds to whole milliseconds once, so every part read from a value agrees with the others.
Split split(DateTime value) {
    const auto outOfRange = [value] {
        return ConvertError(
            QStringLiteral("%1 is not a valid date-time value").arg(value, 0, 'g', 17));
    };
    if (!std::isfinite(value) || value < double(kFirstDay - 1) || value > double(kLastDay + 1))
        throw outOfRange();
    const long long ms = std::llround(value * kMsPerDay);
    const long long day = floorDiv(ms, kMsPerDayWhole);
    if (day < kFirstDay || day > kLastDay)
        throw outOfRange();
    return {day, int(ms - day * kMsPerDayWhole)};
}

DateTime compose(int year, int month, int day, int hour, int minute, int second, int msec) {
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return double(dayNumber(year, month, day)) + double(ms) / kMsPerDay;
}

DateParts timeParts(long long msOfDay) {
    DateParts parts{};
    parts.hour = int(msOfDay / 3'600'000);
    parts.minute = int(msOfDay / 60'000 % 60);
    parts.second = int(msOfDay / 1000 % 60);
    parts.msec = int(msOfDay % 1000);
    return parts;
}

// Appends `value` zero-padded to two digits. Written digit by digit: the overview's clocks format
// four times a second, and a formatted string per field cost more than the rest of the text.
void appendTwoDigits(QString& out, int value) {
    if (value >= 0 && value < 100) {
        out += QChar(char16_t(u'0' + value / 10));
        out += QChar(char16_t(u'0' + value % 10));
    } else {
        out += QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
}

QString fourDigitYear(int year) {
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// Shared by date-times and durations; a duration has no date, so its date elements stay text.
QString expand(QStringView pattern, const DateParts& parts, bool withDate,
               const Regional& regional) {
    QString out;
    out.reserve(pattern.size() + 8);
    qsizetype i = 0;
    const auto take = [&](QStringView element) {
        if (!pattern.sliced(i).startsWith(element))
            return false;
        i += element.size();
        return true;
    };
    while (i < pattern.size()) {
        if (withDate && (take(u"yyyy") || take(u"YYYY")))
            out += fourDigitYear(parts.year);
        else if (withDate && take(u"mmm"))
            out += regional.shortMonthNames.value(parts.month - 1);
        else if (withDate && take(u"MM"))
            appendTwoDigits(out, parts.month);
        else if (withDate && take(u"dddd"))
            out += regional.longDayNames.value(parts.dayOfWeek - 1);
        else if (withDate && take(u"ddd"))
            out += regional.shortDayNames.value(parts.dayOfWeek - 1);
        else if (withDate && take(u"dd"))
            appendTwoDigits(out, parts.day);
        else if (take(u"HH"))
            appendTwoDigits(out, parts.hour);
        else if (take(u"nn"))
            appendTwoDigits(out, parts.minute);
        else if (take(u"ss"))
            appendTwoDigits(out, parts.second);
        else if (take(u":"))
            out += regional.timeSeparator;
        else
            out += pattern[i++];
    }
    return out;
}

QString groupThousands(const QString& integerDigits, const QString& separator) {
    QString out;
    for (qsizetype i = 0; i < integerDigits.size(); ++i) {
        if (i > 0 && (integerDigits.size() - i) % 3 == 0)
            out += separator;
        out += integerDigits[i];
    }
    return out;
}

} // namespace

DateTime fromQDateTime(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    return double(QDate::fromJulianDay(kEpochJulianDay).daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / kMsPerDay;
}

// The C library's conversion keeps the zone rules it has read, so daylight saving needs no
// re-reading; Qt's has the library look at the zone file again on every call, a system call a
// second for the overview's clocks. The zone is read again when the minute changes instead: one
// set on the system while the wall runs is in force within a minute.
DateTime localDateTime(std::int64_t epochMs) {
    static long long zoneReadAt = std::numeric_limits<long long>::min();
    if (const long long minute = floorDiv(epochMs, 60'000); minute != zoneReadAt) {
        os::rereadTimeZone();
        zoneReadAt = minute;
    }
    const long long second = floorDiv(epochMs, 1000);
    const std::time_t seconds = std::time_t(second);
    std::tm local{};
    if (!os::localTime(seconds, local) ||
        !isValid(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0, 0))
        return fromQDateTime(QDateTime::fromMSecsSinceEpoch(epochMs));
    // A zone that counts leap seconds shows 23:59:60; the calendar has no such second.
    return compose(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, std::min(local.tm_sec, 59), int(epochMs - second * 1000));
}

DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    if (!isValid(year, month, day, hour, minute, second, msec))
        throw ConvertError(QStringLiteral("%1-%2-%3 %4:%5:%6.%7 is not a valid date and time")
                               .arg(year)
                               .arg(month)
                               .arg(day)
                               .arg(hour)
                               .arg(minute)
                               .arg(second)
                               .arg(msec));
    return compose(year, month, day, hour, minute, second, msec);
}

DateParts decode(DateTime value) {
    const Split s = split(value);
    DateParts parts = timeParts(s.msOfDay);
    const CivilDate date = civilDate(s.day);
    parts.year = date.year;
    parts.month = date.month;
    parts.day = date.day;
    parts.dayOfWeek = isoDayOfWeek(s.day);
    return parts;
}

QDateTime toQDateTime(DateTime value) {
    const DateParts p = decode(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

DateTime parseDateTime(QStringView text) {
    const auto invalid = [text] {
        return ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    };
    static constexpr char16_t layout[] = u"dddd-dd-dd dd:dd:dd";
    constexpr qsizetype length = sizeof(layout) / sizeof(layout[0]) - 1;
    if (text.size() != length)
        throw invalid();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        const bool ok = layout[i] == u'd' ? c >= u'0' && c <= u'9' : c == layout[i];
        if (!ok)
            throw invalid();
    }
    const auto number = [text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!isValid(year, month, day, hour, minute, second, 0))
        throw invalid();
    return compose(year, month, day, hour, minute, second, 0);
}

int isoWeek(DateTime value) {
    const long long day = split(value).day;
    // The ISO year and week of a day are those of the Thursday of its week.
    const long long thursday = day - isoDayOfWeek(day) + 4;
    const long long firstOfYear = dayNumber(civilDate(thursday).year, 1, 1);
    return int((thursday - firstOfYear) / 7 + 1);
}

int dayOfYear(DateTime value) {
    const long long day = split(value).day;
    return int(day - dayNumber(civilDate(day).year, 1, 1) + 1);
}

QString formatDateTime(QStringView pattern, DateTime value, const Regional& regional) {
    return expand(pattern, decode(value), true, regional);
}

QString formatDuration(QStringView pattern, double days, const Regional& regional) {
    if (!std::isfinite(days))
        throw ConvertError(QStringLiteral("%1 is not a valid duration").arg(days));
    // fmod is exact, so even a huge duration keeps a correct time of day.
    const double ms = std::fmod(std::fabs(std::round(days * kMsPerDay)), kMsPerDay);
    return expand(pattern, timeParts(static_cast<long long>(ms)), false, regional);
}

QString dayOfYearText(DateTime value) {
    return fourDigitYear(decode(value).year) + u'-' +
           (QStringLiteral("000") + QString::number(dayOfYear(value))).right(3);
}

long long wholeDays(double days) {
    // 9.2e18 is where long long ends; a cast beyond it would be undefined.
    if (!std::isfinite(days) || std::fabs(days) >= 9.2e18)
        throw ConvertError(QStringLiteral("%1 is not a valid duration").arg(days));
    return static_cast<long long>(std::trunc(days));
}

// Rounds the shortest decimal text that reads back as the same double, so a value that prints as
// 14.45 rounds to 14.5 even though the nearest double lies just below 14.45.
QString formatFixed(double value, int precision, int digits, const Regional& regional) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    precision = std::max(precision, 1);
    digits = std::clamp(digits, 0, 18);

    // "d.ddde+XX": the significant digits, the first of them standing for 10^exponent. Qt's
    // shortest form, not std::to_chars: the same digits, without bringing the C++ library's
    // conversion tables into memory for good.
    const std::string text =
        QByteArray::number(std::fabs(value), 'e', QLocale::FloatingPointShortest).toStdString();
    const std::size_t e = text.find('e');
    std::string significant = text.substr(0, e);
    std::erase(significant, '.');
    int exponent = std::stoi(text.substr(e + 1));

    const int keep = std::min(precision, exponent + 1 + digits);
    std::string kept;
    if (keep >= 0) {
        kept = significant.substr(0, std::size_t(keep));
        if (std::size_t(keep) < significant.size() && significant[std::size_t(keep)] >= '5') {
            int i = keep - 1;
            for (; i >= 0 && kept[std::size_t(i)] == '9'; --i)
                kept[std::size_t(i)] = '0';
            if (i >= 0) {
                ++kept[std::size_t(i)];
            } else {
                kept.insert(kept.begin(), '1');
                ++exponent;
            }
        }
    }
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (zero) {
        kept.clear();
        exponent = 0;
    }
    const QString sign = value < 0 && !zero ? QStringLiteral("-") : QString();

    if (exponent + 1 > precision) {
        const std::string mantissa = kept.substr(0, kept.find_last_not_of('0') + 1);
        QString out = sign + QChar(mantissa[0]);
        if (mantissa.size() > 1)
            out += regional.decimalSeparator + QString::fromLatin1(mantissa.substr(1));
        return out + QStringLiteral("E+%1").arg(exponent);
    }

    const auto digitAt = [&](int power) {
        const long long index = exponent - power;
        return index >= 0 && index < static_cast<long long>(kept.size())
                   ? QChar(kept[std::size_t(index)])
                   : QChar(u'0');
    };
    QString integer;
    for (int power = std::max(exponent, 0); power >= 0; --power)
        integer += digitAt(power);
    QString out = sign + groupThousands(integer, regional.thousandSeparator);
    if (digits > 0) {
        out += regional.decimalSeparator;
        for (int power = -1; power >= -digits; --power)
            out += digitAt(power);
    }
    return out;
}

} // namespace rtl
