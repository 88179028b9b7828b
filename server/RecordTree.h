// The record tree's operations on one owner's record, the value of "users/<owner>", kept by the
// store as nodes (see RecordNode in Store.h).
//
// Values are integers (64-bit), finite doubles, texts and maps; a node exists when it holds one
// of those, and a map with no children does not exist (writing null or {} removes a node, and
// maps left empty are pruned). Maps keep their children in the order they were first written: a
// child that is written again keeps its place, new children go to the end, and writing a whole
// map takes the order of the map written. Reads list children in that order.
//
// Each operation touches the nodes on its path and below it, so its cost follows the size of
// the value written or read plus a few index lookups per path key, not the record's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Store.h"
#include "StrictJson.h"

namespace grubtide::server {

// Checks a value sent by a client and brings it to stored form (nested nulls and empty maps
// dropped). `depthBudget` is how many map levels it may have. Empty result: acceptable;
// otherwise the message, and `value` is unspecified.
[[nodiscard]] std::string NormalizeValue(Json& value, std::size_t depthBudget);

// The node path of `keys` below the record's root ("" for none, "/a/b" for {"a", "b"}).
[[nodiscard]] std::string NodePath(std::span<const std::string> keys);

// The JSON text of the value whose nodes `Subtree` returned (nodes by increasing order, the
// top node first); "null" when there are none.
[[nodiscard]] std::string NodesToJson(std::span<const RecordNode> nodes);

// Replaces the node at `path` (creating maps on the way, replacing non-map nodes on the way);
// a null or empty `value` removes it. `value` must be normalised.
void SetNode(RecordRows& rows, std::span<const std::string> path, const Json& value);

// Sets each listed child of the node at `path` as SetNode does and leaves the others alone.
// `children` must be a normalised map (a null child removes that child).
void UpdateChildren(RecordRows& rows, std::span<const std::string> path, const Json& children);

enum class MaxOutcome { kRaised, kKept, kNotInteger };

// Stores `value` at `path` unless an integer at least as large is stored there. A stored value
// that is not an integer is left alone (kNotInteger). `stored` gets the value there afterwards.
[[nodiscard]] MaxOutcome SetMax(RecordRows& rows, std::span<const std::string> path,
                                std::int64_t value, std::int64_t& stored);

// Stores `value` at `path` only when nothing exists there. True when it stored.
[[nodiscard]] bool CreateIfAbsent(RecordRows& rows, std::span<const std::string> path,
                                  const Json& value);

}  // namespace grubtide::server
