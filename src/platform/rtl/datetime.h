// Date-time values as the screens use them: a double counting days since 1899-12-30 00:00 local
// wall-clock time, the fraction being the time of day. The difference of two is a number of days.
//
// Before 1899-12-30 the value is still days plus a positive fraction (1899-12-29 06:00 is -0.75),
// so values and differences stay plain arithmetic. Valid values lie from 0001-01-01 to
// 9999-12-31 23:59:59.999; conversions outside that throw ConvertError.
#pragma once

#include "regional.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace rtl {

using DateTime = double;

// Local wall-clock date and time of a QDateTime as a DateTime (milliseconds kept).
DateTime fromQDateTime(const QDateTime& value);
// Local wall-clock date and time of an instant (milliseconds since 1970-01-01 UTC) in the zone
// in force, read again once a minute.
DateTime localDateTime(std::int64_t epochMs);

// Throws ConvertError when a part is out of its range (month 13, 30 February, hour 24...).
DateTime encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int msec = 0);

struct DateParts {
    int year, month, day, hour, minute, second, msec;
    int dayOfWeek; // 1 = Monday ... 7 = Sunday
};

// The value is rounded to whole milliseconds first, so 23:59:59.9996 is the next day's 00:00:00.
DateParts decode(DateTime value);

// The same wall-clock time as a local QDateTime.
QDateTime toQDateTime(DateTime value);

// Reads exactly "yyyy-mm-dd hh:nn:ss" (colons, 24-hour clock); throws ConvertError naming the text
// for anything else or for a date or time that does not exist.
DateTime parseDateTime(QStringView text);

// ISO 8601 week number, 1 to 53: weeks begin on Monday, week 1 holds the year's first Thursday.
int isoWeek(DateTime value);

// 1 for 1 January.
int dayOfYear(DateTime value);

// Expands "yyyy"/"YYYY" (year, four digits), "MM" (month, two digits), "mmm" (short month name),
// "dd" (day, two digits), "ddd" (short day name), "dddd" (long day name), "HH" (hour 00-23),
// "nn" (minute), "ss" (second) and ":" (the regional time separator); every other character,
// "-" included, is copied as it stands.
QString formatDateTime(QStringView pattern, DateTime value,
                       const Regional& regional = Regional::current());

// The same pattern applied to a duration in days: only its time of day is shown. The duration is
// rounded to whole milliseconds, its magnitude taken modulo one day, so whole days and the sign
// are dropped. Only "HH", "nn", "ss" and ":" expand; date elements are copied as text.
QString formatDuration(QStringView pattern, double days,
                       const Regional& regional = Regional::current());

// The year, "-", then the day of the year in three digits: 2019-005, 2019-125.
QString dayOfYearText(DateTime value);

// A duration truncated toward zero to whole days: -1.25 gives -1.
long long wholeDays(double days);

// A number rounded once, half away from zero, to at most `precision` significant digits and
// `digits` decimals, written with exactly `digits` decimals, the regional decimal separator and
// thousands separators from 1000 on. A value with more than `precision` integer digits is written
// in scientific form (1.2346E+5); NaN and infinities as NAN, INF and -INF.
QString formatFixed(double value, int precision, int digits,
                    const Regional& regional = Regional::current());

} // namespace rtl
