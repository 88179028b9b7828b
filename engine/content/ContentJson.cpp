/*
 * Parses content files and converts single JSON values to engine types, checking kind, count and
 * range on the way. Every reader returns a problem text that is empty on success and delivers its
 * value through an out parameter. The single-value readers assign it only once all checks have
 * passed, so a failure leaves the caller's value alone. The texts name no file or field;
 * FieldReader puts those in front.
 */
#include "engine/content/ContentJson.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "base/Hex.h"
#include "engine/content/Content.h"

namespace engine::content {

namespace {

// nlohmann says "[json.exception.parse_error.101] parse error at line 2, column 7: syntax
// error ..."; keep the position and the reason, drop the library's prefix.
std::string SyntaxProblem(const std::string& what) {
    // Without a position in the message the whole text is kept, so the reason is not lost.
    const size_t at = what.find("at line ");
    if (at == std::string::npos) {
        return "broken JSON: " + what;
    }
    return "broken JSON " + what.substr(at);
}

// Reads 2..max numbers from an array into out; n is how many were given.
std::string ReadNumbers(const Json& value, size_t minCount, size_t maxCount, const char* form,
                        float* out, size_t& n) {
    if (!value.is_array()) {
        return std::string("expected ") + form + ", got " + Show(value);
    }
    // The count is checked before anything is written, because out has room for maxCount floats
    // only.
    n = value.size();
    if (n < minCount || n > maxCount) {
        return std::string("expected ") + form + ", got " + std::to_string(n) +
               (n == 1 ? " number" : " numbers");
    }
    for (size_t i = 0; i < n; ++i) {
        if (!value[i].is_number()) {
            return std::string("expected numbers in ") + form + ", got " + Show(value[i]);
        }
        // A number can fit a double and still be too large for a float: 1e39 turns into infinity
        // here and is refused.
        out[i] = static_cast<float>(value[i].get<double>());
        if (!std::isfinite(out[i])) {
            return Show(value[i]) + " is out of range";
        }
    }
    return {};
}

}  // namespace

// On any parse problem or duplicate key, out is reset to null, so no partial document is left in
// it. Duplicates need the callback because the parser itself accepts a repeated key without
// complaint.
std::string ReadJsonFile(const std::string& path, Json& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot open the file";
    }
    std::stringstream text;
    text << in.rdbuf();
    // A stack, because a key may recur in a nested object. In {"a": {"a": 1}, "a": 2} the inner
    // "a" goes into its own set, which is popped at the closing brace; the last "a" then collides
    // with the first.
    std::vector<std::set<std::string>> keys;  // one set per open JSON object
    std::string duplicate;
    auto onEvent = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == Json::parse_event_t::object_end && !keys.empty()) {
            keys.pop_back();
        } else if (event == Json::parse_event_t::key && !keys.empty()) {
            const std::string key = parsed.get<std::string>();
            if (!keys.back().insert(key).second && duplicate.empty()) {
                duplicate = key;
            }
        }
        // True tells the parser to keep the value; false would discard it.
        return true;
    };
    try {
        out = Json::parse(text.str(), onEvent);
    } catch (const Json::parse_error& e) {
        out = Json();
        return SyntaxProblem(e.what());
    } catch (const Json::exception& e) {
        // A number too large for a double ("1e999") is out_of_range, not a parse error.
        out = Json();
        const std::string what = e.what();
        const size_t reason = what.find("] ");
        return "broken JSON: " + (reason == std::string::npos ? what : what.substr(reason + 2));
    }
    // Looked at only after parsing has finished, so a syntax error takes precedence over a
    // duplicate key.
    if (!duplicate.empty()) {
        out = Json();
        return "duplicate key \"" + duplicate + "\" in one JSON object";
    }
    return {};
}

// Gives a short excerpt for messages. The replace handler matters because dump by default throws
// on invalid UTF-8, which would turn a report into an exception.
std::string Show(const Json& value) {
    std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr size_t kMax = 40;
    if (s.size() > kMax) {
        // 37 bytes plus the three dots make 40 at most. If byte 37 continues a character that
        // began at byte 36, the cut moves back to 36 and drops that character whole.
        size_t cut = kMax - 3;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a UTF-8 sequence
        }
        s = s.substr(0, cut) + "...";
    }
    return s;
}

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

// Returns the first key outside the allowed set. Absent keys go unnoticed, so callers check for
// those themselves.
std::string UnknownKey(const Json& object, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (std::string_view a : allowed) {
            known = known || key == a;
        }
        if (!known) {
            return key;
        }
    }
    return {};
}

std::string ReadFormat(const Json& root) {
    if (!root.is_object()) {
        return "expected a JSON object at the top, got " + Show(root);
    }
    auto it = root.find("format");
    if (it == root.end()) {
        return "missing \"format\" (this build reads format " + std::to_string(kContentFormat) +
               ")";
    }
    int format = 0;
    // The kind is tested first, so 1.0 is refused although its value is whole; ReadInt then
    // refuses integers that don't fit an int.
    if (!it->is_number_integer() || !ReadInt(*it, format).empty()) {
        return "\"format\" must be an integer, got " + Show(*it);
    }
    if (format != kContentFormat) {
        return "format " + std::to_string(format) + " is not supported (this build reads format " +
               std::to_string(kContentFormat) + ")";
    }
    return {};
}

std::string ReadInt(const Json& value, int& out) {
    if (!value.is_number_integer()) {
        return "expected an integer, got " + Show(value);
    }
    // The parser stores non-negative integers as unsigned and negative ones as signed. Comparing
    // each in its own type keeps a huge value from wrapping into range: 2147483648 is refused
    // here, not read as a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) {
            return Show(value) + " is out of range for an integer";
        }
        out = static_cast<int>(u);
        return {};
    }
    const auto i = value.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) {
        return Show(value) + " is out of range for an integer";
    }
    out = static_cast<int>(i);
    return {};
}

// Integers are accepted as well, so 3 and 3.0 read the same.
std::string ReadFloat(const Json& value, float& out) {
    if (!value.is_number()) {
        return "expected a number, got " + Show(value);
    }
    const auto f = static_cast<float>(value.get<double>());
    if (!std::isfinite(f)) {
        return Show(value) + " is out of range for a number";
    }
    out = f;
    return {};
}

std::string ReadBool(const Json& value, bool& out) {
    if (!value.is_boolean()) {
        return "expected true or false, got " + Show(value);
    }
    out = value.get<bool>();
    return {};
}

std::string ReadString(const Json& value, std::string& out) {
    if (!value.is_string()) {
        return "expected a string, got " + Show(value);
    }
    out = value.get<std::string>();
    return {};
}

std::string ReadVec2(const Json& value, Vec2& out) {
    float v[2] = {0.0f, 0.0f};
    size_t n = 0;
    std::string problem = ReadNumbers(value, 2, 2, "[x, y]", v, n);
    if (problem.empty()) {
        out = {v[0], v[1]};
    }
    return problem;
}

// Two numbers set z to 0 instead of keeping the z that out had.
std::string ReadVec3(const Json& value, Vec3& out) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    size_t n = 0;
    std::string problem = ReadNumbers(value, 2, 3, "[x, y] or [x, y, z]", v, n);
    if (problem.empty()) {
        out = {v[0], v[1], v[2]};
    }
    return problem;
}

// The z scale defaults to 1, not 0: a plain 2 gives (2, 2, 1) and [2, 3] gives (2, 3, 1).
std::string ReadScale(const Json& value, Vec3& out) {
    if (value.is_number()) {
        float s = 1.0f;
        std::string problem = ReadFloat(value, s);
        if (problem.empty()) {
            out = {s, s, 1.0f};
        }
        return problem;
    }
    float v[3] = {1.0f, 1.0f, 1.0f};
    size_t n = 0;
    std::string problem = ReadNumbers(value, 2, 3, "[x, y], [x, y, z] or a number", v, n);
    if (problem.empty()) {
        out = {v[0], v[1], v[2]};
    }
    return problem;
}

std::string ReadColor(const Json& value, Color& out) {
    constexpr const char* kForms = "[r, g, b], [r, g, b, a] or \"#rrggbb(aa)\"";
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
            return std::string("expected ") + kForms + ", got " + Show(value);
        }
        float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Each step reads the two digits after position i. "#ff8000" gives 255, 128 and 0, stored
        // as 1, about 0.502 and 0, and alpha stays 1. The nine-character form runs a fourth step,
        // which fills alpha.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = base::HexValue(s[i + 1]);
            const int lo = i + 2 < s.size() ? base::HexValue(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                return "expected hex digits in " + Show(value);
            }
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return {};
    }
    if (!value.is_array()) {
        return std::string("expected ") + kForms + ", got " + Show(value);
    }
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    size_t n = 0;
    std::string problem = ReadNumbers(value, 3, 4, "[r, g, b] or [r, g, b, a]", c, n);
    if (!problem.empty()) {
        return problem;
    }
    // Array parts are fractions, so [255, 128, 0] is refused at its first part instead of being
    // scaled down as the hex form is.
    for (size_t i = 0; i < n; ++i) {
        if (c[i] < 0.0f || c[i] > 1.0f) {
            return "colour parts must be in 0..1, got " + Show(value[i]);
        }
    }
    out = {c[0], c[1], c[2], c[3]};
    return {};
}

// A string is always looked up as a name, even "3". A number needs no entry in the layers map,
// only a value in range.
std::string ReadLayer(const Json& value, const std::map<std::string, int, std::less<>>& layers,
                      int& out) {
    if (value.is_string()) {
        auto it = layers.find(value.get_ref<const std::string&>());
        if (it == layers.end()) {
            return "unknown layer " + Show(value) + " (not in project.json)";
        }
        out = it->second;
        return {};
    }
    if (!value.is_number_integer()) {
        return "expected a layer number or name, got " + Show(value);
    }
    int layer = -1;
    if (!ReadInt(value, layer).empty() || layer < 0 || layer > 31) {
        return "layer " + Show(value) + " is out of range 0..31";
    }
    out = layer;
    return {};
}

}  // namespace engine::content
