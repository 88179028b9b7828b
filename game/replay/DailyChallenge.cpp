/*
 * Ties the daily game to a date: a checked date text, a generator state hashed from it, and a
 * stored best tagged with its day. The best is kept in the settings, and its functions expect a
 * date that IsDate accepts.
 */
#include "game/replay/DailyChallenge.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/Checksum.h"
#include "engine/settings/Settings.h"

namespace grubtide {

namespace {

int DayNumber(std::string_view date) {
    // YYYYMMDD of a date IsDate accepted.
    int n = 0;
    for (const char c : date) {
        if (c != '-') {
            n = n * 10 + (c - '0');
        }
    }
    return n;
}

}  // namespace

bool IsDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return false;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') {
            return false;
        }
    }
    // 2026-12-30 becomes 20261230, which splits into 2026, 12 and 30.
    const int y = DayNumber(date) / 10000;
    const int m = DayNumber(date) / 100 % 100;
    const int d = DayNumber(date) % 100;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes kDays. February gains a day in leap years: 2000 and
    // 2024 allow the 29th, 2100 does not.
    return y >= 2000 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap);
}

std::string TodayUtc() {
    // A value that is not a real date is ignored and the clock is used.
    if (const char* fixed = std::getenv("GRUBTIDE_TODAY"); fixed != nullptr && IsDate(fixed)) {
        return fixed;
    }
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day ymd{days};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

base::SeededRandom::StateWords DailyRandomState(std::string_view date) {
    // The hash covers the exact text, so changing the prefix would change the seed of the dates.
    const base::SeededRandom random(base::Fnv1a64("Grubtide daily " + std::string(date)));
    return random.State();
}

int DailyBest(const engine::Settings& settings, std::string_view date) {
    // A best stored for another day reads as 0, so nothing has to be reset at midnight.
    return settings.GetInt(kDailyBestDayKey, 0) == DayNumber(date)
               ? settings.GetInt(kDailyBestKey, 0)
               : 0;
}

// Replaces the stored score without comparing, even a higher one of the same day.
void StoreDailyBest(engine::Settings& settings, std::string_view date, int score) {
    (void)settings.SetInt(kDailyBestDayKey, DayNumber(date));
    (void)settings.SetInt(kDailyBestKey, score);
}

}  // namespace grubtide
