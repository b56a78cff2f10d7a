// Kelvor runtime: proleptic Gregorian calendar arithmetic shared by the date functions of Sysutils
// and the time functions of Windows. Days are counted from 1970-01-01 (day 0), negative before it.
#pragma once

#include <cstdint>

namespace Calendar {

constexpr bool IsLeapYear(int64_t Year) {
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

constexpr int DaysInMonth(int64_t Year, int Month) {
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12) return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : days[Month - 1];
}

// Day number of a date (month 1..12, day 1..31; not checked).
constexpr int64_t DaysFromCivil(int64_t Year, int Month, int Day) {
    Year -= Month <= 2 ? 1 : 0;
    const int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
    const int64_t yoe = Year - era * 400;
    const int64_t doy = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Date of a day number.
constexpr void CivilFromDays(int64_t Days, int64_t& Year, int& Month, int& Day) {
    Days += 719468;
    const int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const int64_t doe = Days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    Year = yoe + era * 400 + (Month <= 2 ? 1 : 0);
}

// 0 = Sunday .. 6 = Saturday (1970-01-01 was a Thursday).
constexpr int WeekDay(int64_t Days) {
    int64_t r = (Days + 4) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r);
}

} // namespace Calendar
