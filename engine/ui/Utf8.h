// Small UTF-8 helpers for text entry: counting, stepping and cutting at character boundaries.
// A "character" is a code point. Malformed bytes never split: a stray continuation byte stays
// with the character before it, so cuts always land on a lead byte or the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// True when byte offset i starts a character (or is the end).
[[nodiscard]] bool IsBoundary(std::string_view s, size_t i);
// Number of characters.
[[nodiscard]] size_t Length(std::string_view s);
// Byte offset where character `index` starts (s.size() past the end).
[[nodiscard]] size_t OffsetOf(std::string_view s, size_t index);
// The boundary after / before byte offset i (clamped to 0..size).
[[nodiscard]] size_t Next(std::string_view s, size_t i);
[[nodiscard]] size_t Prev(std::string_view s, size_t i);
// The nearest boundary at or before byte offset i.
[[nodiscard]] size_t Floor(std::string_view s, size_t i);
// The first maxChars characters.
[[nodiscard]] std::string_view Truncate(std::string_view s, size_t maxChars);

}  // namespace engine::utf8
