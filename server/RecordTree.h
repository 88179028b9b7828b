// The record tree's operations on one owner's document: the JSON value of "users/<owner>".
//
// Values are integers (64-bit), finite doubles, texts and maps; a node exists when it holds one
// of those, and a map with no children does not exist (writing null or {} removes a node, and
// maps left empty are pruned). Maps keep their children in the order they were first written: a
// child that is written again keeps its place, new children go to the end, and writing a whole
// map takes the order of the map written. Reads list children in that order.
//
// All functions are pure: they change only the document they are given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace grubtide::server {

using Json = nlohmann::ordered_json;

// Checks a value sent by a client and brings it to stored form (non-negative integers stored as
// signed, nested nulls and empty maps dropped). `depthBudget` is how many map levels it may
// have. Empty result: acceptable; otherwise the message, and `value` is unspecified.
[[nodiscard]] std::string NormalizeValue(Json& value, std::size_t depthBudget);

// The node at `path` below the document's root; nullptr when it does not exist.
[[nodiscard]] const Json* FindNode(const Json& document, std::span<const std::string> path);

// Replaces the node at `path` (creating maps on the way, replacing non-map nodes on the way);
// a null or empty `value` removes it. `value` must be normalised.
void SetNode(Json& document, std::span<const std::string> path, Json value);

// Sets each listed child of the node at `path` as SetNode does and leaves the others alone.
// `children` must be a normalised map (a null child removes that child).
void UpdateChildren(Json& document, std::span<const std::string> path, const Json& children);

enum class MaxOutcome { kRaised, kKept, kNotInteger };

// Stores `value` at `path` unless an integer at least as large is stored there. A stored value
// that is not an integer is left alone (kNotInteger).
[[nodiscard]] MaxOutcome SetMax(Json& document, std::span<const std::string> path,
                                std::int64_t value);

// Stores `value` at `path` only when nothing exists there. True when it stored.
[[nodiscard]] bool CreateIfAbsent(Json& document, std::span<const std::string> path, Json value);

}  // namespace grubtide::server
