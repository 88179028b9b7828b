// A value of the cloud database: nothing (null), a 64-bit integer, a double, a text, or a map
// from text keys to values. Maps keep their entries in the order they were set, which is also
// the order the database lists a record's children in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace grubtide::services {

class Value {
public:
    using Map = std::vector<std::pair<std::string, Value>>;
    enum class Type { kNull, kInteger, kDouble, kText, kMap };

    Value() = default;
    Value(std::int64_t integer) : data_(integer) {}  // NOLINT: values convert implicitly
    Value(int integer) : data_(static_cast<std::int64_t>(integer)) {}  // NOLINT
    Value(double number) : data_(number) {}                            // NOLINT
    Value(std::string text) : data_(std::move(text)) {}                // NOLINT
    Value(const char* text) : data_(std::string(text)) {}              // NOLINT
    Value(Map map) : data_(std::move(map)) {}                          // NOLINT

    // A map from entries in the order given; a repeated key keeps its first place, last value.
    [[nodiscard]] static Value MapOf(std::initializer_list<std::pair<std::string, Value>> entries);

    [[nodiscard]] Type GetType() const { return static_cast<Type>(data_.index()); }
    [[nodiscard]] bool IsNull() const { return GetType() == Type::kNull; }
    [[nodiscard]] bool IsInteger() const { return GetType() == Type::kInteger; }
    [[nodiscard]] bool IsDouble() const { return GetType() == Type::kDouble; }
    [[nodiscard]] bool IsText() const { return GetType() == Type::kText; }
    [[nodiscard]] bool IsMap() const { return GetType() == Type::kMap; }

    // Each accessor requires the matching type (asserted).
    [[nodiscard]] std::int64_t AsInteger() const;
    [[nodiscard]] double AsDouble() const;
    [[nodiscard]] const std::string& AsText() const;
    [[nodiscard]] const Map& AsMap() const;

    // The entry `key` of a map; nullptr when absent or when this is not a map.
    [[nodiscard]] const Value* Find(std::string_view key) const;

    // Sets `key` in a map (a null value becomes an empty map first): an existing key keeps its
    // place, a new one goes to the end.
    void Set(std::string key, Value value);

    // The text form: an integer in decimal, a double in its shortest round-trip form ("2.5"),
    // a text as it is, a map as JSON, null as an empty text.
    [[nodiscard]] std::string ToText() const;

    [[nodiscard]] nlohmann::ordered_json ToJson() const;
    // Integers, doubles, texts and maps convert as they are; true/false become 1/0 and lists
    // become maps keyed "0", "1", ... (the server stores neither).
    [[nodiscard]] static Value FromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Map> data_;
};

}  // namespace grubtide::services
