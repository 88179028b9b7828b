/*
 * Finds request headers and builds JSON answers; ErrorResponse and Unavailable both go through
 * JsonResponse, which alone serialises the body.
 */
#include "HttpMessage.h"

#include <algorithm>

namespace grubtide::server {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // The size check must come first: std::equal reads a.size() characters from b and would run
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> Request::FindHeader(std::string_view name) const {
    for (const Header& header : headers) {
        if (EqualsIgnoreCase(header.name, name)) {
            // Points into this request's own header, so it dies with it; a header sent empty gives
            // an empty view, not nullopt.
            return std::string_view(header.value);
        }
    }
    return std::nullopt;
}

Response JsonResponse(int status, const nlohmann::ordered_json& body) {
    Response response;
    response.status = status;
    // The -1 keeps the body on one line, and false leaves non-ASCII text as UTF-8.
    response.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return response;
}

Response ErrorResponse(int status, std::string_view message) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["error"] = std::string(message);
    return JsonResponse(status, body);
}

Response Unavailable(std::string_view message) {
    // Long enough for a restarted database or a balancer's next check, short for a player.
    constexpr int kRetrySeconds = 2;
    Response refusal = ErrorResponse(503, message);
    refusal.headers.push_back({"Retry-After", std::to_string(kRetrySeconds)});
    // The refusal reason is still null here; the event loop sets "deadline" itself.
    return refusal;
}

}  // namespace grubtide::server
