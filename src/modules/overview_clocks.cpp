// The overview's two clocks: the time labels every second, the date and info labels every
// minute, and the estimate of the hours of daylight at the site.
#include "overview.h"

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

#include <cmath>

namespace {

constexpr double kSiteLatitude = 49.26;
constexpr double kSiteLongitude = -123.14;
constexpr double kSiteTimeZone = -8.0;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDeclinationAmplitude = -23.5;
constexpr double kDayFactor = 0.988;
constexpr double kDayOffset = 10;
constexpr double kLatitudeCorrection = 0.033;
constexpr double kDegreesPerHour = 15;
constexpr double kDayHours = 24;
constexpr int kMinuteInterval = 60000;
// January to November of a common year; February always counts 28.
constexpr std::int32_t kMonthLength[11] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};

constexpr const char16_t* kTimePattern = u"HH:nn:ss";
constexpr const char16_t* kDatePattern = u"YYYY-mmm-dd-ddd";

// The tiles are refreshed for months: a label that already shows its text is only compared,
// so it is neither written nor repainted.
void writeIfChanged(ui::Label& label, const QString& text) {
    if (label.text() != text)
        label.setText(text);
}

// Written on every tick. A label sized to its text is measured again when the text changed.
void writeAlways(ui::Label& label, const QString& text) {
    const bool changed = label.text() != text;
    label.setText(text);
    if (changed)
        refitToText(label);
}

// Writes what `format` gives, unless the label shows what it gave for the same value and
// separator, written by us.
template <class F>
void writeUnlessSame(ui::Label& label, double value, const QString& separator,
                     TOverview1::WrittenFrom& from, F format) {
    if (value == from.value && separator == from.separator && label.textWrites() == from.writes)
        return;
    writeIfChanged(label, format());
    from = {value, separator, label.textWrites()};
}

QString wholeDaysText(double days, const char* suffix) {
    return QString::number(rtl::wholeDays(days)) + QLatin1String(suffix);
}

} // namespace

// The time is read once a tick: each reading converts to local time, and one reading keeps the
// clock, elapsed, remaining and running times of a tick in step with each other.
void TOverview1::ClockTimerTimer(ui::Timer&) {
    const ModuleHost& main = host();
    const rtl::DateTime now = rtl::now();
    const QString& separator = rtl::Regional::current().timeSeparator;
    const rtl::DateParts today = rtl::decode(now);
    writeUnlessSame(*WeekTime, today.year * 10000.0 + today.month * 100 + today.day, {}, m_weekFrom,
                    [&] {
                        return rtl::formatDateTime(u"yyyy", now) + QStringLiteral("-W") +
                               QString::number(rtl::isoWeek(now));
                    });
    writeIfChanged(*ClockTime, rtl::formatDateTime(kTimePattern, now));
    const auto timeOf = [](rtl::DateTime value) {
        return [value] { return rtl::formatDateTime(kTimePattern, value); };
    };
    writeUnlessSame(*PeriodStartTime, main.CurrentPeriodStart, separator, m_periodStartFrom,
                    timeOf(main.CurrentPeriodStart));
    writeIfChanged(*PeriodElapsedTime,
                   rtl::formatDuration(kTimePattern, now - main.CurrentPeriodStart));
    writeIfChanged(*PeriodRemainTime,
                   rtl::formatDuration(kTimePattern, main.CurrentPeriodEnd - now));
    writeUnlessSame(*PeriodEndTime, main.CurrentPeriodEnd, separator, m_periodEndFrom,
                    timeOf(main.CurrentPeriodEnd));
    writeUnlessSame(*SystemStartTime, main.SystemStartTime, separator, m_systemStartFrom,
                    timeOf(main.SystemStartTime));
    writeIfChanged(*SystemRunTime, rtl::formatDuration(kTimePattern, now - main.SystemStartTime));
}

void TOverview1::DayTimerTimer(ui::Timer&) {
    const ModuleHost& main = host();
    const rtl::DateTime now = rtl::now();
    const rtl::DateParts today = rtl::decode(now);
    Month = std::uint16_t(today.month);
    Day = std::uint16_t(today.day);
    TimeZone = kSiteTimeZone;
    ShowDayLength(kSiteLatitude, kSiteLongitude);

    writeAlways(*Weekinfo, rtl::dayOfYearText(now));
    writeIfChanged(*WeekDate, rtl::formatDateTime(u"dddd", now));
    writeIfChanged(*ClockDate, rtl::formatDateTime(kDatePattern, now));
    writeAlways(*PeriodStartInfo, rtl::dayOfYearText(main.CurrentPeriodStart));
    writeIfChanged(*PeriodStartDate, rtl::formatDateTime(kDatePattern, main.CurrentPeriodStart));
    writeAlways(*PeriodElapsedInfo, QStringLiteral("ThisCycle=24.0h"));
    writeIfChanged(*PeriodElapsedDate, wholeDaysText(now - main.CurrentPeriodStart, " cycles"));
    writeAlways(*PeriodRemainInfo, QStringLiteral("NextCycle=24.0h"));
    // " cylces" is the text the remaining tile has always shown.
    writeIfChanged(*PeriodRemainDate, wholeDaysText(main.CurrentPeriodEnd - now, " cylces"));
    writeAlways(*PeriodEndInfo, rtl::dayOfYearText(main.CurrentPeriodEnd));
    writeIfChanged(*PeriodEndDate, rtl::formatDateTime(kDatePattern, main.CurrentPeriodEnd));
    writeAlways(*SystemStartInfo, QStringLiteral("Dodadider, BC"));
    writeIfChanged(*SystemStartDate, rtl::formatDateTime(kDatePattern, main.SystemStartTime));
    writeIfChanged(*SystemRunDate, wholeDaysText(now - main.SystemStartTime, " days"));
}

// Solar declination from the day number, hour angle from declination and latitude, sunrise and
// sunset in local standard time. Each step keeps its order of operations: the figure must match
// the one the site has always been shown, to the last bit.
void TOverview1::ShowDayLength(double latitude, double longitude) {
    DayTimer->setInterval(kMinuteInterval);
    const double L = -longitude;
    const double P = latitude * kPi / 180;

    std::int32_t N = 0;
    for (int month = 1; month < Month; ++month)
        N += kMonthLength[month - 1];
    N += Day;

    const double D = std::cos((N * kDayFactor + kDayOffset) * kDegree) * kDeclinationAmplitude;
    const double F = Tangent(D * kDegree) * Tangent(P - kLatitudeCorrection);
    const double H = (kHalfPi - std::atan(F / std::sqrt(1 - F * F))) / kDegree;

    const auto wrap = [](double hour) {
        if (hour > kDayHours)
            hour -= kDayHours;
        if (hour < 0)
            hour += kDayHours;
        return hour;
    };
    const double sunrise = wrap(L / kDegreesPerHour + H / kDegreesPerHour + TimeZone);
    const double sunset = wrap(L / kDegreesPerHour - H / kDegreesPerHour + TimeZone);

    writeAlways(*ClockInfo, QStringLiteral("Daylight=") + rtl::formatFixed(sunset - sunrise, 5, 1) +
                                QStringLiteral("h"));
}

double TOverview1::Tangent(double x) {
    return std::sin(x) / std::cos(x);
}
