/*
 * Turns one blocking exchange over a Transport into a CallOutcome, so callers read a Status
 * instead of raw HTTP. The reply is judged in a fixed order: cut off, no answer, HTTP error, then
 * a success whose body is not a JSON object. The parsed body is handed over only when none of
 * these applies. EncodeKey stands apart and prepares a key for use in a request target.
 */
#include "ServiceCall.h"

#include "base/Hex.h"

namespace grubtide::services {

CallOutcome CallBackend(Transport& transport, std::string method, std::string target,
                        std::string bearerToken, const nlohmann::ordered_json& body) {
    TransportRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.bearerToken = std::move(bearerToken);
    if (!body.is_null()) {
        // Bytes that are not valid UTF-8 become U+FFFD here; the default error handler would throw
        // from dump instead.
        request.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    const TransportResponse response = transport.Send(request);
    CallOutcome outcome;
    outcome.httpStatus = response.status;
    // Tested before the zero status, since a cut-off exchange has no answer either and would
    // otherwise be reported as a network error.
    if (response.cutOff) {
        outcome.status = Status::Cancelled();
        return outcome;
    }
    if (response.status == 0) {
        outcome.status = Status::Failed("Network error: " + response.networkError);
        return outcome;
    }
    // With exceptions off, bad JSON gives a discarded value that is not an object, so an HTML page
    // with status 502 still ends as "Server error (HTTP 502)".
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(response.body, nullptr, false);
    const bool isObject = parsed.is_object();
    if (response.status < 200 || response.status >= 300) {
        const auto error = isObject ? parsed.find("error") : parsed.end();
        std::string why = isObject && error != parsed.end() && error->is_string()
                              ? error->get<std::string>()
                              : "Server error (HTTP " + std::to_string(response.status) + ")";
        // 401 (a session that ran out), 408 and 429 may pass on a later try; other 4xx never,
        // nor 501 (the server does not do this at all).
        const bool refused =
            (response.status >= 400 && response.status < 500 && response.status != 401 &&
             response.status != 408 && response.status != 429) ||
            response.status == 501;
        outcome.status = refused ? Status::Refused(std::move(why)) : Status::Failed(std::move(why));
        return outcome;
    }
    if (!isObject) {
        outcome.status = Status::Failed("Bad answer from the server");
        return outcome;
    }
    outcome.body = std::move(parsed);
    return outcome;
}

// Works byte by byte, so a multi-byte UTF-8 character gives several escapes: "a.b/é" becomes
// "a%2Eb%2F%C3%A9".
std::string EncodeKey(std::string_view key) {
    std::string encoded;
    encoded.reserve(key.size());
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '~';
        if (plain) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            base::AppendHexByte(encoded, byte, base::HexCase::Upper);
        }
    }
    return encoded;
}

}  // namespace grubtide::services
