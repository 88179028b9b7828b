/*
 * Turns JSON values into the flat rows of a record and rows back into JSON text. A row's path
 * string is its place in the tree; a leaf holds its JSON text, a map holds no value, and order
 * numbers carry the sequence of children. SetNode does the writing, and UpdateChildren, SetMax and
 * CreateIfAbsent go through it. Values must have passed NormalizeValue first, or nested empty maps
 * would be stored as rows. NodesToJson reads back and depends on parents coming before their
 * children, which the writers keep up by numbering from the top down.
 */
#include "RecordTree.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "PathKey.h"

namespace grubtide::server {

namespace {

bool IsEmpty(const Json& value) {
    return value.is_null() || (value.is_object() && value.empty());
}

// "/a/b" gives "b". For the root's empty path rfind finds nothing, npos + 1 wraps to 0, and the
// result is empty as well.
std::string_view KeyOf(std::string_view path) {
    return path.substr(path.rfind('/') + 1);
}

// "/a/b" gives "/a", and "/a" gives "", which is the root's path.
std::string_view ParentOf(std::string_view path) {
    return path.substr(0, path.rfind('/'));
}

// Writes `value` as the node at `path` with `order`; its children get fresh orders in the
// value's own order, parents before children.
void WriteValue(RecordRows& rows, const std::string& path, std::int64_t order, const Json& value) {
    if (!value.is_object()) {
        // Compact text with non-ASCII characters kept as they are; bytes that are not valid UTF-8
        // are replaced, where the default handler would throw.
        rows.Put({path, order, value.dump(-1, ' ', false, Json::error_handler_t::replace)});
        return;
    }
    rows.Put({path, order, std::nullopt});
    // If NextOrder hands out 6, 7 and 8, writing {"a":{"b":1},"c":2} gives 6 to a, 7 to a/b and 8
    // to c.
    for (const auto& [key, child] : value.items()) {
        std::string childPath = path;
        childPath.append(1, '/').append(key);
        WriteValue(rows, childPath, rows.NextOrder(), child);
    }
}

// Removes the node at `keys` and prunes the maps it leaves empty.
void RemoveNode(RecordRows& rows, std::span<const std::string> keys) {
    // Needed for more than speed: if "/a" holds a number, removing the missing "/a/b" would
    // otherwise go on to the loop, find "/a" without children and delete it.
    if (!rows.Find(NodePath(keys))) {
        return;
    }
    rows.RemoveSubtree(NodePath(keys));
    // Climbs from the direct parent to the root: for {"a", "b"} it looks at "/a" and then at "".
    // The first map that still has a child ends the climb, since everything above it has one too.
    for (std::size_t depth = keys.size(); depth-- > 0;) {
        const std::string parent = NodePath(keys.first(depth));
        if (rows.HasChildren(parent)) {
            return;
        }
        rows.RemoveSubtree(parent);
    }
}

// A key as a JSON string. Keys hold no control characters and no backslash (CheckKey), so a
// quote is the only character to escape; no JSON value is built for it.
void AppendQuotedKey(std::string& out, std::string_view key) {
    out += '"';
    for (const char c : key) {
        if (c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

void AppendJson(std::string& out, std::span<const RecordNode> nodes,
                const std::vector<std::vector<std::size_t>>& children, std::size_t index) {
    const RecordNode& node = nodes[index];
    if (node.value) {
        // A leaf was stored as JSON text, so it is copied without quoting or escaping.
        out += *node.value;
        return;
    }
    out += '{';
    bool first = true;
    for (const std::size_t child : children[index]) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendQuotedKey(out, KeyOf(nodes[child].path));
        out += ':';
        AppendJson(out, nodes, children, child);
    }
    out += '}';
}

}  // namespace

// Counts only the last key, not the whole path: "/a/b" holding 12 makes 1 + 2 + 4 = 7. Edit
// compares sums of record bytes with its limits, so a change here moves those limits.
std::int64_t NodeBytes(const RecordNode& node) {
    const std::int64_t value =
        node.value ? static_cast<std::int64_t>(node.value->size()) : std::int64_t{2};
    if (node.path.empty()) {
        return value;
    }
    return static_cast<std::int64_t>(KeyOf(node.path).size()) + value + 4;
}

std::string NormalizeValue(Json& value, std::size_t depthBudget) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::string:
        case Json::value_t::number_integer:
            return {};
        case Json::value_t::number_unsigned:
            // Compared before the cast, so 9223372036854775807 passes and the next integer is
            // refused. What passes is kept as a signed number, the one integer form used from here
            // on.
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
            // A map uses a level even when it is empty. With a budget of 1, {"a":1} passes, while
            // {"a":{"b":1}} fails at the inner map, which is left with 0.
            if (depthBudget == 0) {
                return "Invalid value: nested too deeply";
            }
            Json normalized = Json::object();
            for (auto& [key, child] : value.get_ref<Json::object_t&>()) {
                if (std::string problem = CheckKey(key); !problem.empty()) {
                    return problem;
                }
                if (std::string problem = NormalizeValue(child, depthBudget - 1);
                    !problem.empty()) {
                    return problem;
                }
                // The child has been normalised by now, so emptiness moves upwards: a map whose
                // children were all dropped is dropped from its own parent too.
                if (!IsEmpty(child)) {
                    AppendMember(normalized, key, std::move(child));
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

// Keys must not contain a slash, as KeyOf and ParentOf split the path at the last one.
std::string NodePath(std::span<const std::string> keys) {
    std::string path;
    for (const std::string& key : keys) {
        path += '/';
        path += key;
    }
    return path;
}

std::string NodesToJson(std::span<const RecordNode> nodes) {
    if (nodes.empty()) {
        return "null";
    }
    // Orders put every parent before its children, so one pass links each node to its parent.
    std::unordered_map<std::string_view, std::size_t> indexOf;
    // The map's keys are views of the paths in nodes, so nodes must stay unchanged while it is in
    // use.
    indexOf.reserve(nodes.size());
    std::vector<std::vector<std::size_t>> children(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        indexOf.emplace(nodes[i].path, i);
        // Row 0 is the top node of what was asked for; its own parent lies outside the list.
        if (i > 0) {
            const auto parent = indexOf.find(ParentOf(nodes[i].path));
            if (parent != indexOf.end()) {
                children[parent->second].push_back(i);
            }
        }
    }
    std::string out;
    AppendJson(out, nodes, children, 0);
    return out;
}

void SetNode(RecordRows& rows, std::span<const std::string> path, const Json& value) {
    if (IsEmpty(value)) {
        RemoveNode(rows, path);
        return;
    }
    // Visits the ancestors from the root down, for "/a/b" first "" and then "/a", so that a map
    // created on the way gets a lower order than what is put below it.
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        const std::string ancestor = NodePath(path.first(depth));
        const std::optional<RecordNode> node = rows.Find(ancestor);
        if (!node) {
            rows.Put({ancestor, rows.NextOrder(), std::nullopt});
        } else if (node->value) {
            rows.Put({ancestor, node->order, std::nullopt});  // a leaf on the way keeps its place
        }
    }
    const std::string target = NodePath(path);
    // Looked up before the removal, because the old order is needed again when the new value is
    // written: a node with order 5 keeps 5 and so its place among its siblings.
    const std::optional<RecordNode> existing = rows.Find(target);
    if (existing) {
        rows.RemoveSubtree(target);
    }
    WriteValue(rows, target, existing ? existing->order : rows.NextOrder(), value);
}

void UpdateChildren(RecordRows& rows, std::span<const std::string> path, const Json& children) {
    std::vector<std::string> childPath(path.begin(), path.end());
    // Adds one slot for the child's key; the loop overwrites it instead of building the path anew
    // each time.
    childPath.emplace_back();
    for (const auto& [key, child] : children.items()) {
        childPath.back() = key;
        SetNode(rows, childPath, child);
    }
}

MaxOutcome SetMax(RecordRows& rows, std::span<const std::string> path, std::int64_t value,
                  std::int64_t& stored) {
    if (const std::optional<RecordNode> node = rows.Find(NodePath(path))) {
        std::int64_t current = 0;
        const std::string_view text = node->value ? std::string_view(*node->value) : "";
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), current);
        // The number must fill the whole text: "12.5" stops at the point and a quoted text fails
        // at its first character. A map has no value, arrives as empty text and is also no
        // integer.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            return MaxOutcome::kNotInteger;
        }
        if (current >= value) {
            stored = current;
            return MaxOutcome::kKept;
        }
    }
    // Reached when the node is missing or lower. A missing node counts as lower than any number,
    // so even a negative value is stored.
    SetNode(rows, path, Json(value));
    stored = value;
    return MaxOutcome::kRaised;
}

bool CreateIfAbsent(RecordRows& rows, std::span<const std::string> path, const Json& value) {
    // An empty value would make SetNode remove instead of store, and the true returned below would
    // be wrong.
    if (IsEmpty(value) || rows.Find(NodePath(path))) {
        return false;
    }
    SetNode(rows, path, value);
    return true;
}

}  // namespace grubtide::server
