/*
 * Turns values of the player record into 32-bit integers and writes the log lines for saves and
 * reads. Both converters hand text to ParseDecimal, so they agree on which strings are numbers and
 * differ only in how they treat other kinds of value. A value that does not fit comes back as
 * none, so callers must choose their own default.
 */
#include "game/accounts/RecordValues.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Log.h"

namespace grubtide {

namespace {

// from_chars skips no blanks and takes no plus sign, so " 42" and "+42" give none. 2147483648 is
// out of range and gives none too.
std::optional<int> ParseDecimal(const std::string& text) {
    int out = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<int> ParseRecordInt(const services::Value& value) {
    return ParseDecimal(value.ToText());
}

std::optional<int> ConvertRecordInt(const services::Value& value) {
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    if (value.IsInteger()) {
        const std::int64_t v = value.AsInteger();
        // Compared while still 64 bits wide: a cast first would let 2147483648 turn into a
        // negative number.
        if (v < kMin || v > kMax) {
            return std::nullopt;
        }
        return static_cast<int>(v);
    }
    if (value.IsDouble()) {
        // nearbyint rounds in the default mode: to the nearest, halves to even (2.5 -> 2).
        const double r = std::nearbyint(value.AsDouble());
        // The range is tested after rounding: 2147483647.4 becomes 2147483647 and fits,
        // 2147483647.5 becomes 2147483648 and does not. NaN passes both comparisons, hence
        // isfinite.
        if (!std::isfinite(r) || r < kMin || r > kMax) {
            return std::nullopt;
        }
        return static_cast<int>(r);
    }
    if (value.IsText()) {
        return ParseDecimal(value.AsText());
    }
    return std::nullopt;
}

void LogRecordSave(const services::Status& status) {
    if (status.IsOk()) {
        engine::Log::Info("Data saved successfully.");
    } else {
        engine::Log::Error("Failed to save data: " + status.Error());
    }
}

void LogRecordRead(const services::Result<services::DataSnapshot>& read) {
    if (!read.status.IsOk()) {
        engine::Log::Error("Failed to read data: " + read.status.Error());
        return;
    }
    if (!read.value.Exists()) {
        engine::Log::Warning("No data found for the user.");
        return;
    }
    const std::optional<int> score = ParseRecordInt(read.value.Child("score").GetValue());
    if (!score) {
        return;
    }
    const std::optional<int> hearts = ParseRecordInt(read.value.Child("hearts").GetValue());
    if (!hearts) {
        return;
    }
    engine::Log::Info("Data retrieved: Score = " + std::to_string(*score) +
                      ", Hearts = " + std::to_string(*hearts));
}

}  // namespace grubtide
