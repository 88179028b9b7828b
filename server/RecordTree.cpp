#include "RecordTree.h"

#include <cmath>
#include <limits>

#include "PathKey.h"

namespace grubtide::server {

namespace {

bool IsEmpty(const Json& value) {
    return value.is_null() || (value.is_object() && value.empty());
}

// Removes the node at path[0..] below `node`, pruning maps that end up empty.
void RemoveNode(Json& node, std::span<const std::string> path) {
    if (!node.is_object()) {
        return;
    }
    const auto child = node.find(path.front());
    if (child == node.end()) {
        return;
    }
    if (path.size() == 1) {
        node.erase(child);
        return;
    }
    RemoveNode(child.value(), path.subspan(1));
    if (IsEmpty(child.value())) {
        node.erase(child);
    }
}

}  // namespace

std::string NormalizeValue(Json& value, std::size_t depthBudget) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::string:
        case Json::value_t::number_integer:
            return {};
        case Json::value_t::number_unsigned:
            if (value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return "Invalid value: integers must fit in 64 signed bits";
            }
            value = static_cast<std::int64_t>(value.get<std::uint64_t>());
            return {};
        case Json::value_t::number_float:
            if (!std::isfinite(value.get<double>())) {
                return "Invalid value: numbers must be finite";
            }
            return {};
        case Json::value_t::object: {
            if (depthBudget == 0) {
                return "Invalid value: nested too deeply";
            }
            Json normalized = Json::object();
            for (auto& [key, child] : value.items()) {
                if (std::string problem = CheckKey(key); !problem.empty()) {
                    return problem;
                }
                if (std::string problem = NormalizeValue(child, depthBudget - 1);
                    !problem.empty()) {
                    return problem;
                }
                if (!IsEmpty(child)) {
                    normalized[key] = std::move(child);
                }
            }
            value = std::move(normalized);
            return {};
        }
        case Json::value_t::boolean:
            return "Invalid value: true and false are not stored; use 1 and 0";
        case Json::value_t::array:
            return "Invalid value: lists are not stored; use a map";
        default:
            return "Invalid value: unsupported type";
    }
}

const Json* FindNode(const Json& document, std::span<const std::string> path) {
    const Json* node = &document;
    for (const std::string& key : path) {
        if (!node->is_object()) {
            return nullptr;
        }
        const auto child = node->find(key);
        if (child == node->end()) {
            return nullptr;
        }
        node = &child.value();
    }
    return IsEmpty(*node) ? nullptr : node;
}

void SetNode(Json& document, std::span<const std::string> path, Json value) {
    if (path.empty()) {
        document = IsEmpty(value) ? Json() : std::move(value);
        return;
    }
    if (IsEmpty(value)) {
        RemoveNode(document, path);
        if (IsEmpty(document)) {
            document = Json();
        }
        return;
    }
    Json* node = &document;
    for (const std::string& key : path) {
        if (!node->is_object()) {
            *node = Json::object();
        }
        node = &(*node)[key];  // an existing child keeps its place in the order
    }
    *node = std::move(value);
}

void UpdateChildren(Json& document, std::span<const std::string> path, const Json& children) {
    std::vector<std::string> childPath(path.begin(), path.end());
    childPath.emplace_back();
    for (const auto& [key, child] : children.items()) {
        childPath.back() = key;
        SetNode(document, childPath, child);
    }
}

MaxOutcome SetMax(Json& document, std::span<const std::string> path, std::int64_t value) {
    if (const Json* stored = FindNode(document, path)) {
        if (!stored->is_number_integer()) {
            return MaxOutcome::kNotInteger;
        }
        if (stored->get<std::int64_t>() >= value) {
            return MaxOutcome::kKept;
        }
    }
    SetNode(document, path, value);
    return MaxOutcome::kRaised;
}

bool CreateIfAbsent(Json& document, std::span<const std::string> path, Json value) {
    if (FindNode(document, path) != nullptr || IsEmpty(value)) {
        return false;
    }
    SetNode(document, path, std::move(value));
    return true;
}

}  // namespace grubtide::server
