// One JSON call to the backend with the error texts every service reports: the server's own
// message for a refusal, "Network error: ..." when no answer came. Internal to the services.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Status.h"
#include "Transport.h"

namespace grubtide::services {

struct CallOutcome {
    Status status = Status::Ok();
    int httpStatus = 0;
    nlohmann::ordered_json body;  // the answer's JSON (an object) when the status is ok
};

// `body` null sends no body.
[[nodiscard]] CallOutcome CallBackend(Transport& transport, std::string method, std::string target,
                                      std::string bearerToken,
                                      const nlohmann::ordered_json& body = nullptr);

// Percent-encodes every byte but A-Z a-z 0-9 - _ ~, for one path key.
[[nodiscard]] std::string EncodeKey(std::string_view key);

}  // namespace grubtide::services
