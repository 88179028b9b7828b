#include "JsonBody.h"

#include <limits>

namespace grubtide::server {

namespace {

// Deepest bracket nesting outside strings; stops counting once past the limit.
std::size_t NestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJsonDepth) {
                return deepest;
            }
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; clients need the rest.
std::string WithoutExceptionTag(std::string_view message) {
    if (!message.empty() && message.front() == '[') {
        const std::size_t end = message.find("] ");
        if (end != std::string_view::npos) {
            message.remove_prefix(end + 2);
        }
    }
    return std::string(message);
}

}  // namespace

Outcome<Json> ParseObjectBody(const Request& request) {
    if (request.body.empty()) {
        return ErrorResponse(400, "Request body must be a JSON object");
    }
    if (NestingDepth(request.body) > kMaxJsonDepth) {
        return ErrorResponse(
            400, "Malformed JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    Json body;
    try {
        body = Json::parse(request.body);
    } catch (const Json::exception& error) {
        return ErrorResponse(400, "Malformed JSON: " + WithoutExceptionTag(error.what()));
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
    if (field == body.end() || field->is_null()) {
        return std::string();
    }
    return TextField(body, name);
}

Outcome<std::int64_t> IntegerField(const Json& body, std::string_view name) {
    const auto field = body.find(name);
    if (field == body.end() || !field->is_number_integer() ||
        (field->is_number_unsigned() &&
         field->get<std::uint64_t>() >
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return ErrorResponse(400, "Field \"" + std::string(name) + "\" must be an integer");
    }
    return field->get<std::int64_t>();
}

}  // namespace grubtide::server
