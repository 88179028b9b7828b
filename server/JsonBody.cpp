/*
 * Turns request bytes into a JSON object and reads typed fields from it, reporting bad input as a
 * 400 Response inside the Outcome. ParseObjectBody comes first, since the field readers look names
 * up as members of an object.
 */
#include "JsonBody.h"

#include <limits>

namespace grubtide::server {

Outcome<Json> ParseObjectBody(const Request& request) {
    if (request.body.empty()) {
        return ErrorResponse(400, "Request body must be a JSON object");
    }
    Json body;
    if (std::string problem = ParseStrictJson(request.body, body); !problem.empty()) {
        return ErrorResponse(400, "Malformed JSON: " + problem);
    }
    if (!body.is_object()) {
        return ErrorResponse(400, "Request body must be a JSON object");
    }
    return body;
}

Outcome<std::string> TextField(const Json& body, std::string_view name) {
    const auto field = body.find(name);
    if (field == body.end() || !field->is_string()) {
        return ErrorResponse(400, "Field \"" + std::string(name) + "\" must be a text");
    }
    return field->get<std::string>();
}

Outcome<std::string> OptionalTextField(const Json& body, std::string_view name) {
    const auto field = body.find(name);
    // An explicit null counts as absent; another wrong type still gets TextField's error.
    if (field == body.end() || field->is_null()) {
        return std::string();
    }
    return TextField(body, name);
}

Outcome<std::int64_t> IntegerField(const Json& body, std::string_view name) {
    const auto field = body.find(name);
    // An unsigned value can exceed the signed range: 9223372036854775807 passes,
    // 9223372036854775808 is refused instead of wrapping to a negative number. A value such as 5.0
    // is a float and is refused too.
    if (field == body.end() || !field->is_number_integer() ||
        (field->is_number_unsigned() &&
         field->get<std::uint64_t>() >
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return ErrorResponse(400, "Field \"" + std::string(name) + "\" must be an integer");
    }
    return field->get<std::int64_t>();
}

}  // namespace grubtide::server
