/*
 * Walks a value tree that has already been read, handing out children as independent snapshots,
 * each with its own key and value.
 */
#include "DataSnapshot.h"

namespace grubtide::services {

DataSnapshot::DataSnapshot(std::string key, Value value)
    : key_(std::move(key)), value_(std::move(value)) {}

DataSnapshot DataSnapshot::Child(std::string_view path) const {
    const Value* node = &value_;
    std::string_view lastKey = path;
    // The walk stops at the first missing key, which then names the result: with no "a", "a/b"
    // gives a non-existing snapshot keyed "a". An empty path returns this node under an empty key.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        lastKey = path.substr(0, slash);
        node = node->Find(lastKey);
        if (node == nullptr) {
            return DataSnapshot(std::string(lastKey), Value());
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return DataSnapshot(std::string(lastKey), *node);
}

std::vector<DataSnapshot> DataSnapshot::Children() const {
    std::vector<DataSnapshot> children;
    if (!value_.IsMap()) {
        return children;
    }
    children.reserve(value_.AsMap().size());
    for (const auto& [key, value] : value_.AsMap()) {
        children.emplace_back(key, value);
    }
    return children;
}

}  // namespace grubtide::services
