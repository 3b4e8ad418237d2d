// Configuration files and whether the wall's first pass over them lets the start go on: the
// start's tests and the check command's tests both run every row, so the check says what the
// wall does. No row stores a password: the password's own cases are tested apart.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <ostream>

struct FirstPassCase {
    const char* name;
    QByteArray ini;
    QStringList refusal; // what the error names; empty when the start goes on
};

inline void PrintTo(const FirstPassCase& c, std::ostream* out) {
    *out << c.name;
}

inline const FirstPassCase kFirstPassCases[] = {
    {"NothingButTheDuration", "[Startup]\nMilliseconds=1000\n", {}},
    {"EveryDisplaySetting",
     "[Startup]\nMilliseconds=1000\n[Display]\nPeriodStart=2026-11-02 06:00:00\n"
     "PeriodEnd=2027-03-28 18:00:00\nScreenSaver=1\nScreen=HDMI-1\n",
     {}},
    {"EmptyDurationAndScreen", "[Startup]\nMilliseconds=\n[Display]\nScreen=\n", {}},
    {"NegativeDuration", "[Startup]\nMilliseconds=-5\n", {"[Startup] Milliseconds", "0-5"}},
    {"PeriodStartYesterday",
     "[Display]\nPeriodStart=yesterday\n",
     {"[Display] PeriodStart", "yesterday"}},
    {"PeriodStartWithoutTime",
     "[Display]\nPeriodStart=2026-11-02\n",
     {"[Display] PeriodStart", "2026-11-02"}},
    {"PeriodEndOnADayThatDoesNotExist",
     "[Display]\nPeriodEnd=2027-02-30 18:00:00\n",
     {"[Display] PeriodEnd", "2027-02-30 18:00:00"}},
    {"PeriodEndEmpty", "[Display]\nPeriodEnd=\n", {"[Display] PeriodEnd"}},
    {"PeriodEndBeforePeriodStart",
     "[Display]\nPeriodStart=2027-03-28 18:00:00\nPeriodEnd=2026-11-02 06:00:00\n",
     {"[Display] PeriodEnd", "ends before it starts"}},
    {"ScreenSaverYes", "[Display]\nScreenSaver=yes\n", {"[Display] ScreenSaver", "yes"}},
    {"ScreenSaverEmpty", "[Display]\nScreenSaver=\n", {"[Display] ScreenSaver"}},
    {"LineWithoutEquals", "[Display]\nScreenSaver\n", {"line 2"}},
    {"KeyGivenTwice", "[Display]\nScreenSaver=1\nscreensaver=0\n", {"line 3"}},
};
