// Reading request bodies: one JSON object, bounded in nesting, with typed field access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ApiContext.h"
#include "StrictJson.h"

namespace grubtide::server {

// The body as a JSON object (parsed strictly, see StrictJson.h), or a 400 that says what is
// wrong with it.
[[nodiscard]] Outcome<Json> ParseObjectBody(const Request& request);

// The text field `name`, or a 400 naming the field.
[[nodiscard]] Outcome<std::string> TextField(const Json& body, std::string_view name);

// The text field `name` when present (empty when absent), or a 400 when it is not a text.
[[nodiscard]] Outcome<std::string> OptionalTextField(const Json& body, std::string_view name);

// The integer field `name`, or a 400 naming the field.
[[nodiscard]] Outcome<std::int64_t> IntegerField(const Json& body, std::string_view name);

}  // namespace grubtide::server
