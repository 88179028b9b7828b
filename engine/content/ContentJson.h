// JSON reading for the content loader: files with line and column on syntax errors, and the
// value forms content uses (numbers, vectors, colours, layers), each strict.
// Every Read* returns an empty text on success, or the problem without any location
// ("expected an integer, got \"three\""), for the caller to prefix with file, object and field.
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine::content {

using Json = nlohmann::json;

// Parses a file. A duplicate key inside one JSON object is an error too: the second value would
// silently win otherwise.
[[nodiscard]] std::string ReadJsonFile(const std::string& path, Json& out);

// The value as written in the file, cut short if long, for "got ..." in messages.
[[nodiscard]] std::string Show(const Json& value);

// s in double quotes, as names appear in messages.
[[nodiscard]] std::string Quoted(std::string_view s);

// The first key of an object that is not in allowed, or empty.
[[nodiscard]] std::string UnknownKey(const Json& object,
                                     std::initializer_list<std::string_view> allowed);

// The file's "format": present, an integer, and one this build reads.
[[nodiscard]] std::string ReadFormat(const Json& root);

[[nodiscard]] std::string ReadInt(const Json& value, int& out);
[[nodiscard]] std::string ReadFloat(const Json& value, float& out);
[[nodiscard]] std::string ReadBool(const Json& value, bool& out);
[[nodiscard]] std::string ReadString(const Json& value, std::string& out);
// [x, y]
[[nodiscard]] std::string ReadVec2(const Json& value, Vec2& out);
// [x, y] (z = 0) or [x, y, z]
[[nodiscard]] std::string ReadVec3(const Json& value, Vec3& out);
// [x, y] or [x, y, z] (z = 1 when left out), or one number s for [s, s, 1]
[[nodiscard]] std::string ReadScale(const Json& value, Vec3& out);
// [r, g, b] or [r, g, b, a] with each in 0..1, or "#rrggbb" / "#rrggbbaa"
[[nodiscard]] std::string ReadColor(const Json& value, Color& out);
// A number 0..31 or a layer name of the project.
[[nodiscard]] std::string ReadLayer(const Json& value,
                                    const std::map<std::string, int, std::less<>>& layers,
                                    int& out);

}  // namespace engine::content
