// Request handling from hostile clients: Backend::Handle answers every request with a status and
// a JSON object, and every refusal carries {"error": message}.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzTargets.h"
#include "Placeholders.h"
#include "TestServer.h"

namespace grubtide::fuzz {
namespace {

using server::Request;
using server::Response;

// The backend with a principal of each kind signed in, so fuzzed requests reach past the
// authentication check.
// Runs of the build "fuzz" are taken (no verifier replays them here), and the queue never fills.
server::BackendConfig FuzzConfig() {
    server::BackendConfig config;
    config.runs.acceptedVersion = "fuzz";
    // Runs pile up over all inputs of the process, since nothing here finishes them; a small limit
    // would soon turn every later run away at the queue.
    config.runs.maxUnfinished = 1'000'000;
    config.runs.perIdentity = {};
    config.runs.perAddress = {};
    return config;
}

// Built once and kept for the process. The constructor already sends requests, which works because
// server is a member and so is ready before the constructor's body runs.
struct Fixture {
    Fixture() : server(false, FuzzConfig()) {
        const Response account =
            Post("/v1/accounts", R"({"email":"fuzz@example.com","password":"fuzz fuzz fuzz"})");
        const auto accountBody = nlohmann::json::parse(account.body);
        accountToken = accountBody["token"];
        uid = accountBody["user"]["uid"];
        const std::string secret(40, 's');
        // The raw strings stop inside the JSON: the first ends with the opening quote of the
        // secret, and the closing quote and brace are added after it.
        const auto device = nlohmann::json::parse(
            Post("/v1/devices/session", R"({"deviceId":"fuzz-device","secret":")" + secret + "\"}")
                .body);
        deviceToken = device["token"];
        const auto player = nlohmann::json::parse(
            Post("/v1/games/players/session",
                 R"({"playerId":"fuzz-player","secret":")" + secret + R"(","displayName":"Fuzz"})")
                .body);
        playerToken = player["token"];
    }

    // Hands the request straight to the backend without a socket or headers, so only routes that
    // need no token can be used here.
    Response Post(const std::string& target, std::string body) {
        Request request;
        request.method = "POST";
        request.target = target;
        request.body = std::move(body);
        return server.Backend().Handle(request);
    }

    // Replaces the placeholders by the fixture's ids and tokens.
    [[nodiscard]] std::string Expand(std::string_view text) const {
        // $DEVICE is the beginning of $DEVICE_TOKEN, so the longer name is listed first. Matched
        // the other way round, $DEVICE_TOKEN would turn into fuzz-device_TOKEN.
        const std::pair<std::string_view, std::string_view> values[] = {
            {"$UID", uid},
            {"$DEVICE_TOKEN", deviceToken},
            {"$DEVICE", deviceId},
            {"$ACCOUNT_TOKEN", accountToken},
            {"$PLAYER_TOKEN", playerToken}};
        return ReplacePlaceholders(text, values);
    }

    testing::TestServer server;
    std::string uid;
    std::string deviceId = "fuzz-device";
    std::string accountToken;
    std::string deviceToken;
    std::string playerToken;
};

// Cuts one line off the front of rest and drops a trailing carriage return: "GET /x\r\nA: b" gives
// "GET /x" and leaves "A: b". The line is a view into the input, not a copy.
std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without a newline the rest must become empty. npos + 1 wraps to 0, which would hand back the
    // same text and keep the header loop running forever.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

// The fixture is shared by all inputs, so what one request stores is seen by the next, and a
// finding may need the inputs before it to show again.
std::string FuzzBackend(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    std::string_view rest(reinterpret_cast<const char*>(data), size);

    Request request;
    const std::string_view first = NextLine(rest);
    const std::size_t space = first.find(' ');
    // Without a space the whole line is the method and the target stays empty; the backend has to
    // cope with both.
    request.method = std::string(first.substr(0, space));
    if (space != std::string_view::npos) {
        request.target = fixture.Expand(first.substr(space + 1));
    }
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        if (line.empty()) {
            break;
        }
        // A line without a colon is passed on as a header name with an empty value rather than
        // dropped.
        const std::size_t colon = line.find(':');
        std::string_view value =
            colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        request.headers.push_back({std::string(line.substr(0, colon)), fixture.Expand(value)});
    }
    // Whatever follows the empty line, line breaks included; empty if the input ended within the
    // headers.
    request.body = fixture.Expand(rest);

    const Response response = fixture.server.Backend().Handle(request);
    if (response.status < 200 || response.status > 599) {
        return "status out of range: " + std::to_string(response.status);
    }
    if (response.status >= 500) {
        return "server error " + std::to_string(response.status) + ": " + response.body;
    }
    // Looked at before the JSON check, which an HTML page would fail.
    for (const auto& header : response.headers) {
        // The public leaderboard page is the one answer of HTML: whole, and never a refusal.
        if (header.name == "Content-Type" && header.value.starts_with("text/html")) {
            return response.status == 200 && response.body.starts_with("<!DOCTYPE html>")
                       ? ""
                       : "an HTML answer that is no whole page: " + response.body.substr(0, 80);
        }
    }
    nlohmann::json body;
    try {
        body = nlohmann::json::parse(response.body);
    } catch (const nlohmann::json::exception& e) {
        return std::string("response is not JSON: ") + e.what();
    }
    if (!body.is_object()) {
        return "response is not a JSON object: " + response.body;
    }
    if (response.status >= 400) {
        const auto error = body.find("error");
        // The order matters: the end check guards the dereference, and the type check guards get,
        // which would throw outside the try block above.
        if (error == body.end() || !error->is_string() || error->get<std::string>().empty()) {
            return "refusal " + std::to_string(response.status) +
                   " without a message: " + response.body;
        }
    }
    return "";
}

}  // namespace grubtide::fuzz
