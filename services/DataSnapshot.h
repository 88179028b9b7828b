// What a one-time read of the cloud database returns: the node's key, whether it exists, its
// value, and its children in the order the database lists them (the order they were first
// written; see Value).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Value.h"

namespace grubtide::services {

class DataSnapshot {
public:
    DataSnapshot() = default;
    // `value` null means the node does not exist.
    DataSnapshot(std::string key, Value value);

    [[nodiscard]] const std::string& Key() const { return key_; }
    [[nodiscard]] bool Exists() const { return !value_.IsNull(); }
    // Null when the node does not exist.
    [[nodiscard]] const Value& GetValue() const { return value_; }

    // The child at `path` ("score", or "a/b" for deeper nodes); a snapshot that does not exist
    // when there is none.
    [[nodiscard]] DataSnapshot Child(std::string_view path) const;
    [[nodiscard]] bool HasChild(std::string_view path) const { return Child(path).Exists(); }

    // The children of a map in listed order; empty for a leaf or a missing node.
    [[nodiscard]] std::vector<DataSnapshot> Children() const;

private:
    std::string key_;
    Value value_;
};

}  // namespace grubtide::services
