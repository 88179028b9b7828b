// The headless run's final state as JSON, byte-identical for equal runs:
//
//   {
//     "frame": 600,
//     "scene": "TestScene",
//     "timeScale": 1.000,
//     "objects": [
//       {"id": 1, "name": "Main Camera", "tag": "MainCamera", "layer": 0, "active": true,
//        "x": 540.000, "y": 960.000, "scale": 1.000},
//       ...
//     ],
//     "state": {"score": 120, ...}
//   }
//
// "objects" lists every live object, active or not, sorted by id (one per line); "active" is the
// object's own flag, "x" and "y" its world position in world units, "scale" the x of its world
// scale. "state" merges what each component writes in WriteState, walking objects in id order
// and each object's components in order, so a later writer of the same key wins.
// Numbers: integers as integers; every other number with exactly 3 decimals ("-0.000" is
// written "0.000"; NaN and infinities as null). Object keys: the fixed order above, and sorted
// within "state". Strings are JSON-escaped; invalid UTF-8 becomes U+FFFD.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace engine {

class Engine;

// Serializes the engine's current state as above. Main thread, between frames.
[[nodiscard]] std::string StateDumpText(const Engine& engine);
// Writes DumpState to path. False with a message naming the file if it cannot be written.
[[nodiscard]] bool WriteStateDump(const Engine& engine, const std::string& path,
                                  std::string* error);

// The serializer underneath, for any JSON value: objects and arrays are indented by 2 spaces
// per level starting at indentLevel; empty ones print as {} and [].
void AppendJson(std::string& out, const nlohmann::json& value, int indentLevel = 0);
// A number with 3 decimals, "0.000" for -0, "null" for NaN and infinities.
[[nodiscard]] std::string FormatDecimal(double value);
// A JSON string literal with quotes.
[[nodiscard]] std::string QuoteJson(std::string_view text);

}  // namespace engine
