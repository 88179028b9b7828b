// Parsing JSON sent by clients, stricter than the JSON grammar alone: a map may not name a key
// twice, integers must fit in 64 signed bits, and nesting is bounded. Maps keep the order in
// which their keys were written, and building them costs time linear in the text (appending
// to an ordered map by hand, never through its linear key search).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace grubtide::server {

using Json = nlohmann::ordered_json;

// Deepest nesting of maps and lists a body may have; deeper text is refused as it is read, so a
// hostile body cannot exhaust the stack or the memory.
inline constexpr std::size_t kMaxJsonDepth = 40;

// Parses `text` into `out`. Empty result: parsed; otherwise the message for the client
// (without any library tag) and `out` is unspecified.
[[nodiscard]] std::string ParseStrictJson(std::string_view text, Json& out);

// Adds `key` to the map `object` without looking for it first: the caller knows it is new.
void AppendMember(Json& object, std::string key, Json value);

}  // namespace grubtide::server
