// The daily challenge: "TestScene" played from a seed that the UTC date gives, so every player
// gets the same game that day, with a board per day and a best of the day on the device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/SeededRandom.h"

namespace engine {
class Settings;
}

namespace grubtide {

// Today's UTC date as "YYYY-MM-DD". $GRUBTIDE_TODAY, when it holds such a date, stands in for
// the clock (tests, and headless runs that must replay the same on any day).
[[nodiscard]] std::string TodayUtc();

// Whether `date` is a real date written YYYY-MM-DD (years from 2000).
[[nodiscard]] bool IsDate(std::string_view date);

// The generator state the day's game starts from: the same for everyone on that date.
[[nodiscard]] base::SeededRandom::StateWords DailyRandomState(std::string_view date);

// The device's best daily score of `date` (0 when it holds none for that day), and storing a
// new one (it replaces the best of an earlier day).
[[nodiscard]] int DailyBest(const engine::Settings& settings, std::string_view date);
void StoreDailyBest(engine::Settings& settings, std::string_view date, int score);

inline constexpr const char* kDailyBestKey = "High Score Daily";
inline constexpr const char* kDailyBestDayKey = "High Score Daily Day";  // YYYYMMDD

}  // namespace grubtide
