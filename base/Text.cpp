/*
 * Trims, lowercases and groups digits, and converts doubles to and from text. The number functions
 * exist twice, chosen at compile time: one set wraps from_chars and to_chars, the other checks the
 * spelling by hand and then relies on strtod and snprintf. Both sets must accept and print the
 * same forms, so a change to one usually needs its match in the other.
 */
#include "base/Text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace base {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string WithThousands(std::int64_t count) {
    std::string digits = std::to_string(count);
    // Keeps a comma from landing right after the sign: "-123456" gets one at 4, then at is 1 and
    // the loop stops, giving "-123,456".
    const int first = digits.starts_with('-') ? 1 : 0;
    for (int at = static_cast<int>(digits.size()) - 3; at > first; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

#if defined(__cpp_lib_to_chars)

bool ParseDouble(std::string_view text, double* out) {
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "1.5x" succeeds with p short of
    // the end and is refused here. *out is untouched on failure.
    if (text.empty() || ec != std::errc() || p != end) {
        return false;
    }
    *out = value;
    return true;
}

std::string ShortestText(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::size_t ShortestScientific(double value, char (&out)[kShortestScientificSize]) {
    const auto [end, ec] =
        std::to_chars(out, out + sizeof out, value, std::chars_format::scientific);
    // to_chars writes no terminating zero, so this length is the only mark of where the text ends.
    return ec == std::errc() ? static_cast<std::size_t>(end - out) : 0;
}

#else

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The shape from_chars accepts (besides "inf" and "nan", which callers refuse anyway).
bool LooksDecimal(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') {
        ++i;
    }
    size_t digits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && IsDigit(t[i]); ++i) {
            ++digits;
        }
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        const size_t start = i;
        for (; i < t.size() && IsDigit(t[i]); ++i) {
        }
        // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
        if (i == start) {
            return false;
        }
    }
    return i == t.size();
}

}  // namespace

bool ParseDouble(std::string_view text, double* out) {
    if (!LooksDecimal(text)) {
        return false;
    }
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || (errno == ERANGE && std::isinf(value))) {
        return false;
    }
    *out = value;
    return true;
}

std::string ShortestText(double value) {
    char buffer[32];
    // Tries ever more digits until the text reads back as the same double. 0.5 stops at one digit;
    // 17 are enough for any finite double.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

std::size_t ShortestScientific(double value, char (&out)[kShortestScientificSize]) {
    int length = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        // %e counts only the digits after the point, hence digits - 1: 600 matches at the first
        // try as "6e+02".
        length = std::snprintf(out, sizeof out, "%.*e", digits - 1, value);
        if (std::strtod(out, nullptr) == value) {
            break;
        }
    }
    return length > 0 && static_cast<std::size_t>(length) < sizeof out
               ? static_cast<std::size_t>(length)
               : 0;
}

#endif

std::string ShortestScientific(double value) {
    char buffer[kShortestScientificSize];
    // The inner call fills buffer before the string is built from it; a length of 0 gives an empty
    // string.
    return std::string(buffer, ShortestScientific(value, buffer));
}

}  // namespace base
