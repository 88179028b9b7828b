// The request and response the backend handles: plain data, no transport attached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace grubtide::server {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method;  // "GET", "PUT", "PATCH", "POST", ...
    std::string target;  // path with an optional "?query", still percent-encoded as received
    std::vector<Header> headers;
    std::string body;  // JSON text, or empty
    // Who sent it, as limits count clients: the peer's address, or the address a trusted proxy
    // forwarded, an IPv6 one as its /64 (AddressGroup); empty in-process.
    std::string clientAddress;

    // First header of that name, compared without regard to case.
    [[nodiscard]] std::optional<std::string_view> FindHeader(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string body;             // always a JSON object
    std::vector<Header> headers;  // extra headers such as Retry-After
    // Why a limit, a deadline or the store refused the request, for the metrics ("address-rate",
    // "store-unavailable", ...; a static text); never sent. Null for every other answer.
    const char* refusal = nullptr;
};

// A response whose body is `body` serialised; invalid UTF-8 in texts is replaced, never thrown.
[[nodiscard]] Response JsonResponse(int status, const nlohmann::ordered_json& body);

// {"error": message}: the form every refusal takes.
[[nodiscard]] Response ErrorResponse(int status, std::string_view message);

// 503 with Retry-After: the store, or the server, cannot take the request now.
[[nodiscard]] Response Unavailable(std::string_view message);

// Case-insensitive ASCII comparison, for header names and tokens.
[[nodiscard]] bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace grubtide::server
