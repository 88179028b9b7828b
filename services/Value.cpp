/*
 * Implements a variant-backed value tree and its conversion to and from JSON. Maps are plain
 * vectors of pairs, so Find and Set scan from the front, and Set is what keeps keys unique in the
 * maps that MapOf and FromJson build. ToJson and FromJson recurse through nested maps, and ToText
 * goes through ToJson for a map.
 */
#include "Value.h"

#include <limits>

#include "base/Check.h"
#include "base/Text.h"

namespace grubtide::services {

Value Value::MapOf(std::initializer_list<std::pair<std::string, Value>> entries) {
    Value map{Map{}};
    for (const auto& [key, value] : entries) {
        map.Set(key, value);
    }
    return map;
}

// Does not convert: a value holding the double 2.0 fails the check, so callers test the type
// first.
std::int64_t Value::AsInteger() const {
    BASE_CHECK(IsInteger(), "Value::AsInteger on a value that is not an integer");
    return std::get<std::int64_t>(data_);
}

double Value::AsDouble() const {
    BASE_CHECK(IsDouble(), "Value::AsDouble on a value that is not a double");
    return std::get<double>(data_);
}

const std::string& Value::AsText() const {
    BASE_CHECK(IsText(), "Value::AsText on a value that is not a text");
    return std::get<std::string>(data_);
}

const Value::Map& Value::AsMap() const {
    BASE_CHECK(IsMap(), "Value::AsMap on a value that is not a map");
    return std::get<Map>(data_);
}

// The pointer leads into this map's own storage, so a later Set on the same map may leave it
// dangling.
const Value* Value::Find(std::string_view key) const {
    if (!IsMap()) {
        return nullptr;
    }
    for (const auto& [entryKey, entryValue] : std::get<Map>(data_)) {
        if (entryKey == key) {
            return &entryValue;
        }
    }
    return nullptr;
}

void Value::Set(std::string key, Value value) {
    // Whatever a non-map held, a number or text included, is dropped here.
    if (!IsMap()) {
        data_ = Map{};
    }
    Map& map = std::get<Map>(data_);
    for (auto& [entryKey, entryValue] : map) {
        if (entryKey == key) {
            entryValue = std::move(value);
            return;
        }
    }
    map.emplace_back(std::move(key), std::move(value));
}

std::string Value::ToText() const {
    switch (GetType()) {
        case Type::kNull:
            return {};
        case Type::kInteger:
            return std::to_string(AsInteger());
        case Type::kDouble: {
            return base::ShortestText(AsDouble());
        }
        case Type::kText:
            return AsText();
        case Type::kMap:
            return ToJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    return {};
}

nlohmann::ordered_json Value::ToJson() const {
    switch (GetType()) {
        case Type::kNull:
            return nullptr;
        case Type::kInteger:
            return AsInteger();
        case Type::kDouble:
            return AsDouble();
        case Type::kText:
            return AsText();
        case Type::kMap: {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (const auto& [key, value] : AsMap()) {
                // An ordered_json object appends new keys at its end, so the map's order carries
                // over.
                object[key] = value.ToJson();
            }
            return object;
        }
    }
    return nullptr;
}

Value Value::FromJson(const nlohmann::ordered_json& json) {
    using Kind = nlohmann::ordered_json::value_t;
    switch (json.type()) {
        case Kind::number_integer:
            return Value(json.get<std::int64_t>());
        // The JSON parser stores non-negative whole numbers as unsigned, so a plain 5 arrives here
        // and not in the case above.
        case Kind::number_unsigned: {
            const auto number = json.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return Value(static_cast<std::int64_t>(number));
            }
            // Too big for a signed 64-bit integer: 9223372036854775808, one past the maximum,
            // becomes a double, and larger values may lose low digits.
            return Value(static_cast<double>(number));
        }
        case Kind::number_float:
            return Value(json.get<double>());
        case Kind::string:
            return Value(json.get<std::string>());
        case Kind::boolean:
            return Value(json.get<bool>() ? 1 : 0);
        case Kind::object: {
            Value map{Map{}};
            for (const auto& [key, child] : json.items()) {
                map.Set(key, FromJson(child));
            }
            return map;
        }
        case Kind::array: {
            Value map{Map{}};
            for (std::size_t i = 0; i < json.size(); ++i) {
                // The list [7, true] becomes a map with "0" set to 7 and "1" set to 1.
                map.Set(std::to_string(i), FromJson(json[i]));
            }
            return map;
        }
        // JSON null ends here, and so does a discarded parse result.
        default:
            return Value();
    }
}

}  // namespace grubtide::services
